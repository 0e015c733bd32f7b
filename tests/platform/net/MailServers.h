#pragma once
// Local mail servers of the mail tests (tests/data/net/*_server.py), started
// on 127.0.0.1 and stopped by the object; and the test certificates.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TestServer.h"

extern char** environ;

namespace nettest {

class TScriptServer {
 public:
  // Runs /usr/bin/python3 script args...; the first line it prints is the
  // port, or "0 reason" when it could not bind.
  TScriptServer(const std::string& script, std::vector<std::string> args) {
    args.insert(args.begin(), {"/usr/bin/python3", std::string(DVX_TEST_DATA_DIR "/net/") + script});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    if (::pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string line;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(fds[0]);
    port_ = std::atoi(line.c_str());
    if (const size_t sp = line.find(' '); sp != std::string::npos) reason_ = line.substr(sp + 1);
  }
  ~TScriptServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  TScriptServer(const TScriptServer&) = delete;
  TScriptServer& operator=(const TScriptServer&) = delete;

  int Port() const { return port_; }
  // Why the server could not start (its port is 0 then).
  const std::string& Reason() const { return reason_; }

 private:
  pid_t pid_ = 0;
  int port_ = 0;
  std::string reason_ = "the server did not start";
};

// A message file as Python's email reads it (tests/data/net/mail_tool.py), as JSON.
inline std::string ReadWithPython(const std::filesystem::path& file) {
  return RunCommand("/usr/bin/python3 '" DVX_TEST_DATA_DIR "/net/mail_tool.py' read '" + file.string() + "'");
}

// The folder of the test certificates, made once per test program.
inline const std::filesystem::path& CertDir() {
  static const std::filesystem::path dir = [] {
    const auto d = std::filesystem::temp_directory_path() / ("dvx-mail-certs-" + std::to_string(::getpid()));
    const std::string command = "bash '" DVX_TEST_DATA_DIR "/net/make_mail_certs.sh' '" + d.string() + "'";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "making the test certificates failed\n");
    return d;
  }();
  return dir;
}

}  // namespace nettest
