#pragma once
// The tests' private database servers (tests/support/db/dbserver.sh): one server
// of each kind for the whole test run when scripts/test names a pool folder
// (DVX_DB_POOL), else one started by this test program and stopped when it ends.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "support/Shell.h"

namespace testsupport {

struct TDbServer {
  bool Running = false;
  std::string Reason;                         // why it did not start, in the server's own words
  std::map<std::string, std::string> Values;  // what the script printed: socket, user, database, ...
  std::string Password;                       // the test user's generated password

  std::string Value(const std::string& key) const {
    auto it = Values.find(key);
    return it == Values.end() ? std::string() : it->second;
  }
};

inline std::string DbServerScript() { return DVX_SOURCE_DIR "/tests/support/db/dbserver.sh"; }

inline std::string DbPool() {
  // Never destroyed: the servers are stopped after the statics are gone.
  static std::string* own = nullptr;
  static const std::string pool = [] {
    if (const char* named = std::getenv("DVX_DB_POOL"); named && *named) return std::string(named);
    std::string dir = (std::filesystem::temp_directory_path() / "dvx-db-XXXXXX").string();
    if (!::mkdtemp(dir.data())) return std::string();
    own = new std::string(dir);
    std::atexit([] { Shell(DbServerScript() + " stop '" + *own + "' 2>&1"); });
    return dir;
  }();
  return pool;
}

// The server of the kind ("mariadb", "firebird"), started on first use.
inline const TDbServer& DbServer(const std::string& kind) {
  static std::map<std::string, TDbServer> servers;
  auto [it, made] = servers.try_emplace(kind);
  TDbServer& s = it->second;
  if (!made) return s;
  std::string out;
  if (DbPool().empty()) {
    s.Reason = "no temporary folder for the server";
    return s;
  }
  const int status = ShellStatus(DbServerScript() + " " + kind + " '" + DbPool() + "'", out);
  if (status != 0) {
    s.Reason = out.empty() ? "the server script failed" : out;
    while (!s.Reason.empty() && (s.Reason.back() == '\n' || s.Reason.back() == ' ')) s.Reason.pop_back();
    return s;
  }
  size_t at = 0;
  while (at < out.size()) {
    size_t end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(at, end - at);
    if (const size_t eq = line.find('='); eq != std::string::npos) s.Values[line.substr(0, eq)] = line.substr(eq + 1);
    at = end + 1;
  }
  std::ifstream(s.Value("password_file")) >> s.Password;
  s.Running = !s.Password.empty();
  if (!s.Running) s.Reason = "the server gave no password file";
  return s;
}

}  // namespace testsupport
