// bench-libs: plat_net plat_rtl
// Mail messages: building and parsing a message with a 10 MB attachment,
// beside Python's email package doing the same (bench/mail_message_bench.py,
// reported as the counters python_build_s and python_parse_s of its run);
// listing 1,000 headers (TOP n 0) from the local POP3 test server.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/net/MailClients.h"
#include "platform/net/MailMessage.h"

#define DVX_TEST_DATA_DIR DVX_SHARE_DIR "/../../tests/data"
#include "../tests/platform/net/MailServers.h"

namespace {

// Builds 10 MiB of repeatable bytes. Because 7919 is odd, the low byte of i*7919 runs through all
// 256 values in every block of 256. For example, i = 1 gives 7919 & 0xFF = 239.
std::string BigData() {
  std::string data(size_t{10} << 20, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 7919) & 0xFF);
  return data;
}

plat::TMailMessage BigMessage() {
  // The attachment file is written only on the first call. Later calls reuse it and build a fresh
  // message around it.
  static const std::filesystem::path file = [] {
    auto p = std::filesystem::temp_directory_path() / ("dvx-bench-mail-" + std::to_string(::getpid()) + ".bin");
    std::ofstream(p, std::ios::binary) << BigData();
    return p;
  }();
  plat::TMailMessage m;
  m.From = {u"", u"me@example.org"};
  m.Recipients = {{u"", u"a@example.org"}};
  m.Subject = u"Grüße";
  m.Body = {u"Hello,", u"the file is attached."};
  m.AddAttachment(file);
  return m;
}

void BM_BuildMessage10MB(benchmark::State& state) {
  const plat::TMailMessage m = BigMessage();
  for (auto _ : state) benchmark::DoNotOptimize(m.SaveToBytes());
  // Bytes processed counts only the 10 MiB attachment, not the size of the saved message.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (int64_t{10} << 20));
}
BENCHMARK(BM_BuildMessage10MB)->Unit(benchmark::kMillisecond);

void BM_ParseMessage10MB(benchmark::State& state) {
  // The raw message is built once, so only LoadFromBytes is timed.
  const std::string raw = BigMessage().SaveToBytes();
  for (auto _ : state) {
    plat::TMailMessage m;
    m.LoadFromBytes(raw);
    benchmark::DoNotOptimize(m.MessageParts.size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (int64_t{10} << 20));
}
BENCHMARK(BM_ParseMessage10MB)->Unit(benchmark::kMillisecond);

// Python's email on the same task, timed by the script itself.
void BM_PythonEmail10MB(benchmark::State& state) {
  // These hold the values from the last run. They are reported as counters after the loop.
  double build = 0, parse = 0;
  for (auto _ : state) {
    FILE* p = ::popen("/usr/bin/python3 '" DVX_SHARE_DIR "/../../bench/mail_message_bench.py'", "r");
    // Reads two numbers, the build seconds and the parse seconds, from the script's standard
    // output. Their sum becomes the manual iteration time.
    if (!p || std::fscanf(p, "%lf %lf", &build, &parse) != 2) state.SkipWithError("python3 failed");
    if (p) ::pclose(p);
    state.SetIterationTime(build + parse);
  }
  state.counters["python_build_s"] = build;
  state.counters["python_parse_s"] = parse;
}
BENCHMARK(BM_PythonEmail10MB)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ListHeaders1000(benchmark::State& state) {
  const auto certs = nettest::CertDir();
  const auto log = std::filesystem::temp_directory_path() / ("dvx-bench-pop3-" + std::to_string(::getpid()) + ".log");
  nettest::TScriptServer server("pop3_server.py", {"--tls", "stls", "--cert", (certs / "server.pem").string(), "--key",
                                                  (certs / "server.key").string(), "--log", log.string(),
                                                  "--messages", "1000", "--lifetime", "600"});
  // A port of 0 means the test server did not start. Its reason is reported and the benchmark ends
  // before any client work.
  if (server.Port() == 0) {
    state.SkipWithError(server.Reason().c_str());
    return;
  }
  plat::TPop3Client pop;
  pop.Settings.Host = "127.0.0.1";
  pop.Settings.Port = static_cast<uint16_t>(server.Port());
  pop.Settings.UserName = "me";
  pop.Settings.Password = "secret";
  pop.Settings.CAFile = (certs / "ca.pem").string();
  // Each iteration connects, counts the messages, fetches every header and disconnects. The timed
  // work therefore includes connection and TLS setup.
  for (auto _ : state) {
    pop.Connect();
    const int32_t count = pop.CheckMessages();
    plat::TMailMessage m;
    // One message object is reused for every RetrieveHeader call.
    for (int32_t n = 1; n <= count; ++n) pop.RetrieveHeader(n, m);
    pop.Disconnect();
  }
  // Items processed is fixed at 1000, the message count passed to the server, not the count
  // returned.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1000);
}
BENCHMARK(BM_ListHeaders1000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
