#pragma once
// Local servers of the network tests, started on 127.0.0.1 with a free port.
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>

namespace nettest {

// A fresh folder `name` below this process's folder `group` of the temporary folder.
inline std::filesystem::path TempDir(const std::string& group, const std::string& name) {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / (group + "-" + std::to_string(::getpid())) / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

inline void WriteFile(const std::filesystem::path& p, const std::string& content) {
  std::ofstream(p, std::ios::binary) << content;
}

inline std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// What a command writes to its standard output.
inline std::string RunCommand(const std::string& command) {
  std::string out;
  if (FILE* f = ::popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    ::pclose(f);
  }
  return out;
}

class TConversionServer {
 public:
  // mode "ok" or "error"; the server takes `requests` requests, or ends after
  // `lifetime` seconds.
  TConversionServer(const std::filesystem::path& answer, const std::string& key, const std::string& mode,
                    const std::filesystem::path& log, int requests = 1, int lifetime = 30) {
    const std::string command = "/usr/bin/python3 '" DVX_TEST_DATA_DIR "/net/conversion_server.py' --answer '" +
                                answer.string() + "' --key '" + key + "' --mode " + mode + " --requests " +
                                std::to_string(requests) + " --lifetime " + std::to_string(lifetime) + " --log '" +
                                log.string() + "'";
    pipe_ = ::popen(command.c_str(), "r");
    char line[64] = {};
    if (pipe_ && std::fgets(line, sizeof line, pipe_)) port_ = std::atoi(line);
  }
  ~TConversionServer() {
    if (pipe_) ::pclose(pipe_);
  }
  TConversionServer(const TConversionServer&) = delete;
  TConversionServer& operator=(const TConversionServer&) = delete;

  int Port() const { return port_; }
  std::string URL(const std::string& path = "/convert") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  FILE* pipe_ = nullptr;
  int port_ = 0;
};

// tests/data/net/ftp_server.py serving `root` to user "tester", password
// "s3cret"; TLS required when `tlsDir` is given (its cert.pem is then the
// authority to trust). Stopped when the object goes.
class TFtpServer {
 public:
  // With `log`, every command received is appended to that file.
  explicit TFtpServer(const std::filesystem::path& root, const std::filesystem::path& tlsDir = {},
                      const std::filesystem::path& log = {}) {
    std::string command = "/usr/bin/python3 '" DVX_TEST_DATA_DIR "/net/ftp_server.py' --root '" + root.string() +
                          "' --user tester --password 's3cret' --lifetime 60 2>/dev/null";
    if (!tlsDir.empty()) command += " --tls-dir '" + tlsDir.string() + "'";
    if (!log.empty()) command += " --log '" + log.string() + "'";
    pipe_ = ::popen(command.c_str(), "r");
    if (pipe_ && std::fscanf(pipe_, "%d %d", &port_, &pid_) != 2) port_ = 0;
  }
  ~TFtpServer() {
    if (pid_ > 0) ::kill(pid_, SIGTERM);
    if (pipe_) ::pclose(pipe_);
  }
  TFtpServer(const TFtpServer&) = delete;
  TFtpServer& operator=(const TFtpServer&) = delete;
  int Port() const { return port_; }
  std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  FILE* pipe_ = nullptr;
  int port_ = 0;
  int pid_ = 0;
};

// tests/data/net/storage_server.py serving `root` to the application key
// and secret given; `token` and `refresh` are accepted from the start;
// `state` holds the photo, social and mail services' contents.
// Stopped when the object goes.
class TStorageServer {
 public:
  TStorageServer(const std::filesystem::path& root, const std::filesystem::path& log, const std::string& key,
                 const std::string& secret, const std::string& token = {}, const std::string& refresh = {},
                 const std::filesystem::path& state = {}) {
    std::string command = "/usr/bin/python3 '" DVX_TEST_DATA_DIR "/net/storage_server.py' --root '" + root.string() +
                          "' --log '" + log.string() + "' --key '" + key + "' --secret '" + secret + "'";
    if (!state.empty()) command += " --state '" + state.string() + "'";
    if (!token.empty()) command += " --token '" + token + "'";
    if (!refresh.empty()) command += " --refresh '" + refresh + "'";
    pipe_ = ::popen(command.c_str(), "r");
    if (pipe_ && std::fscanf(pipe_, "%d %d", &port_, &pid_) != 2) port_ = 0;
  }
  ~TStorageServer() {
    if (pid_ > 0) ::kill(pid_, SIGTERM);
    if (pipe_) ::pclose(pipe_);
  }
  TStorageServer(const TStorageServer&) = delete;
  TStorageServer& operator=(const TStorageServer&) = delete;
  int Port() const { return port_; }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  FILE* pipe_ = nullptr;
  int port_ = 0;
  int pid_ = 0;
};

// A free TCP port of 127.0.0.1 at the time of the call.
inline int FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

}  // namespace nettest
