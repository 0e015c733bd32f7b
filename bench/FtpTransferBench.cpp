// bench-libs: plat_net
// A 100 MB download and upload through the FTP client, each beside the curl
// program on the same file and the same local server (pyftpdlib on 127.0.0.1).
#include <benchmark/benchmark.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/net/FtpClient.h"

namespace {

namespace fs = std::filesystem;

// Shared by all four benchmarks through Server(); the process id in the directory name keeps two
// runs at once from sharing files.
struct TServer {
  fs::path dir = fs::temp_directory_path() / ("dvx-ftp-bench-" + std::to_string(::getpid()));
  FILE* pipe = nullptr;
  int port = 0, pid = 0;

  // Writes the 100 MB served file, copies it as the upload source, then starts the server script
  // through popen and reads its port and process id from the script's output.
  TServer() {
    fs::create_directories(dir / "root");
    {
      std::ofstream big(dir / "root" / "big.bin", std::ios::binary);
      std::string block(1 << 20, '\0');
      for (int i = 0; i < 100; ++i) {
        // Each 1 MiB block differs from the others: byte j of block i is (i*131 + j*7) & 0xFF, so
        // block 1, byte 2 is 131 + 14 = 145.
        for (size_t j = 0; j < block.size(); ++j) block[j] = static_cast<char>((i * 131 + j * 7) & 0xFF);
        big.write(block.data(), static_cast<std::streamsize>(block.size()));
      }
    }
    // The upload source lies outside the served root, so uploads never overwrite the file being
    // read.
    fs::copy_file(dir / "root" / "big.bin", dir / "upload.bin", fs::copy_options::overwrite_existing);
    const std::string command = "/usr/bin/python3 '" DVX_SHARE_DIR "/../../tests/data/net/ftp_server.py' --root '" +
                                (dir / "root").string() + "' --user tester --password s3cret --lifetime 600 2>/dev/null";
    pipe = ::popen(command.c_str(), "r");
    // Anything other than two integers leaves port at 0, and Host() then names port 0.
    if (pipe && std::fscanf(pipe, "%d %d", &port, &pid) != 2) port = 0;
  }
  // The server is stopped by its pid before pclose, which waits for the child; remove_all takes an
  // error_code so a failed cleanup cannot throw from the destructor.
  ~TServer() {
    if (pid > 0) ::kill(pid, SIGTERM);
    if (pipe) ::pclose(pipe);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string Host() const { return "127.0.0.1:" + std::to_string(port); }
};

TServer& Server() {
  // Built on the first call and destroyed at program exit, after all benchmarks.
  static TServer server;
  return server;
}

// One client serves every benchmark; it logs in only while not connected, so later calls reuse the
// same session.
plat::TFtpClient& Client() {
  static plat::TFtpClient ftp;
  if (!ftp.Connected()) {
    ftp.Host = Server().Host();
    ftp.Username = "tester";
    ftp.Password = "s3cret";
    ftp.Connect();
  }
  return ftp;
}

// The server, its files and the client's login come before the timing.
void BM_FtpClientDownload(benchmark::State& state) {
  Client();
  const fs::path target = Server().dir / "got.bin";
  for (auto _ : state) {
    // Each Get writes a fresh file; remove returns false without throwing when the file is absent
    // on the first pass.
    fs::remove(target);
    Client().Get("big.bin", target.string());
  }
  // 100 << 20 = 104,857,600 bytes, the size of big.bin, once per iteration.
  state.SetBytesProcessed(state.iterations() * (int64_t{100} << 20));
}

void BM_CurlDownload(benchmark::State& state) {
  // Even the curl benchmark calls this first, so starting the server is never timed inside curl's
  // loop.
  Client();
  const fs::path target = Server().dir / "got-curl.bin";
  const std::string command = "curl -s --user tester:s3cret -o '" + target.string() + "' 'ftp://" + Server().Host() +
                              "/big.bin'";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
  state.SetBytesProcessed(state.iterations() * (int64_t{100} << 20));
}

void BM_FtpClientUpload(benchmark::State& state) {
  Client();
  for (auto _ : state) Client().Put((Server().dir / "upload.bin").string(), "up.bin");
  state.SetBytesProcessed(state.iterations() * (int64_t{100} << 20));
}

void BM_CurlUpload(benchmark::State& state) {
  Client();
  // curl uploads under its own name, so it never writes the same file as BM_FtpClientUpload.
  const std::string command = "curl -s --user tester:s3cret -T '" + (Server().dir / "upload.bin").string() +
                              "' 'ftp://" + Server().Host() + "/up-curl.bin'";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
  state.SetBytesProcessed(state.iterations() * (int64_t{100} << 20));
}

// Wall time is needed because curl's work runs in child processes and the transfers mostly wait on
// sockets, neither of which this process's CPU time counts.
BENCHMARK(BM_FtpClientDownload)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CurlDownload)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_FtpClientUpload)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CurlUpload)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
