#pragma once
// The local conversion service of tests/data/net/conversion_server.py, started
// on 127.0.0.1 with a free port; the object waits for it to end.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace nettest {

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

}  // namespace nettest
