#pragma once
// Managers and the Python peer for the LAN tethering tests: every manager
// listens on loopback only, its discovery target is 127.255.255.255 and
// every port is one the test found free.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QProcess>
#include <QUdpSocket>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/net/EventLoopWait.h"
#include "platform/net/tethering/TetheringManager.h"

namespace plat::tethertest {

inline QCoreApplication& App() {
  static int argc = 1;
  static char name[] = "test_plat_net";
  static char* argv[] = {name, nullptr};
  static auto* app = new QCoreApplication(argc, argv);
  return *app;
}

// A UDP port free for the discovery port of a test's managers, taken from
// below the range the system hands to sockets bound to port 0: the floods
// of the Python peers (this test's or another's at the same time) bind
// thousands of those, and one of them could take the port between this
// check and the managers' bind.
inline uint16_t FreeUdpPort() {
  int handedOut = 32768;
  std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> handedOut;
  static std::mt19937 random(std::random_device{}());
  for (int i = 0; handedOut > 20000 && i < 100; ++i) {
    const auto port = static_cast<uint16_t>(std::uniform_int_distribution<int>(10000, handedOut - 1)(random));
    QUdpSocket s;
    if (s.bind(QHostAddress::AnyIPv4, port)) return port;
  }
  QUdpSocket s;
  s.bind(QHostAddress::LocalHost, 0);
  return s.localPort();
}

using nettest::WaitFor;
inline void Settle(int ms = 300) { nettest::Settle(ms); }

inline TTetheringSettings LoopbackSettings(uint16_t port) {
  TTetheringSettings s;
  s.DiscoveryTargets = {"127.255.255.255"};
  s.DiscoveryPort = port;
  s.DiscoveryTimeoutMs = 400;
  s.ListenAddress = "127.0.0.1";
  s.MaxStreamSize = 1 << 20;
  return s;
}

struct Node {
  TTetheringManager Manager;
  std::vector<std::unique_ptr<TTetheringAppProfile>> Profiles;
  std::vector<TTetheringManagerInfo> Found;
  bool Discovered = false;
  int ProfileLists = 0;
  int Failures = 0;
  std::vector<TPairingFailure> FailureList;
  std::vector<std::pair<UString, TBytes>> Received;

  Node(const UString& text, const UString& password, uint16_t port, std::vector<UString> profiles = {u"P"},
       const std::function<void(TTetheringSettings&)>& adjust = {}) {
    App();
    Manager.Text = text;
    Manager.Password = password;
    Manager.Settings = LoopbackSettings(port);
    if (adjust) adjust(Manager.Settings);
    Manager.OnEndManagersDiscovery = [this](TTetheringManager&, const std::vector<TTetheringManagerInfo>& list) {
      Found = list;
      Discovered = true;
    };
    Manager.OnEndProfilesDiscovery = [this](TTetheringManager&, const std::vector<TTetheringProfileInfo>&) {
      ++ProfileLists;
    };
    Manager.OnPairingFailed = [this](TTetheringManager&, const TPairingFailure& f) {
      ++Failures;
      FailureList.push_back(f);
    };
    for (const UString& t : profiles) {
      auto p = std::make_unique<TTetheringAppProfile>(Manager);
      p->Text = t;
      p->Group = u"a";
      p->OnResourceReceived = [this](TTetheringAppProfile&, TRemoteResource& r) {
        Received.emplace_back(r.Hint, r.Stream.Bytes());
      };
      p->SetEnabled(true);
      Profiles.push_back(std::move(p));
    }
    Manager.SetEnabled(true);
  }

  TTetheringManagerInfo Discover(const UString& text) {
    Discovered = false;
    Manager.DiscoverManagers();
    EXPECT_TRUE(WaitFor([this] { return Discovered; }));
    for (const auto& m : Found)
      if (m.ManagerText == text) return m;
    ADD_FAILURE() << "not discovered: " << ToUtf8(text);
    return {};
  }
};

// The Python peer (tests/data/net/tether_peer.py), run while the event loop
// goes on; its output is read as it comes.
class PyPeer {
 public:
  explicit PyPeer(const std::vector<std::string>& args) {
    QStringList list = {QString::fromUtf8(DVX_TEST_DATA_DIR "/net/tether_peer.py")};
    for (const std::string& a : args) list << QString::fromStdString(a);
    process_.start("/usr/bin/python3", list);
  }
  ~PyPeer() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(3000);
    }
  }
  // Waits for a line that begins with prefix; the line, or empty.
  std::string WaitLine(const std::string& prefix, int ms = 20000) {
    std::string found;
    WaitFor([&] { return Came(prefix, found); }, ms);
    return found;
  }
  // The same without running the event loop meanwhile: the managers of this
  // thread read and answer nothing until the line has come.
  std::string WaitLineAlone(const std::string& prefix, int ms = 20000) {
    std::string found;
    QDeadlineTimer deadline(ms);
    while (!Came(prefix, found) && !deadline.hasExpired())
      process_.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
    return found;
  }
  std::string Finish(int ms = 40000) {
    EXPECT_TRUE(WaitFor([&] { return process_.state() == QProcess::NotRunning; }, ms));
    Settle(200);
    Gather();
    return out_;
  }
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    std::istringstream in(out_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  // Whether a line that begins with prefix came (found: the line) or the peer ended.
  bool Came(const std::string& prefix, std::string& found) {
    Gather();
    std::istringstream in(out_);
    for (std::string line; std::getline(in, line);)
      if (line.rfind(prefix, 0) == 0) {
        found = line;
        return true;
      }
    return process_.state() == QProcess::NotRunning;
  }
  void Gather() {
    out_ += process_.readAllStandardOutput().toStdString();
    out_ += process_.readAllStandardError().toStdString();
  }
  QProcess process_;
  std::string out_;
};

inline std::string PortText(const Node& n) { return std::to_string(n.Manager.TransportPort()); }

inline bool Has(const std::string& out, const std::string& what) { return out.find(what) != std::string::npos; }

// Pairs with every manager a discovery lists, in list order, as the program does.
inline void PairWithEveryManagerFound(Node& n) {
  n.Manager.OnEndManagersDiscovery = [&n](TTetheringManager& m, const std::vector<TTetheringManagerInfo>& list) {
    n.Found = list;
    n.Discovered = true;
    for (const auto& info : list)
      if (info.ManagerText == u"Tessaro") m.PairManager(info);
  };
}

inline bool LinkedTo(const Node& n, const Node& other) {
  const auto& paired = n.Manager.PairedManagers();
  return std::any_of(paired.begin(), paired.end(),
                     [&](const auto& m) { return m.ManagerIdentifier == other.Manager.Identifier(); });
}

inline std::string FailuresWith(const Node& n, const Node& other) {
  std::string why;
  for (const TPairingFailure& f : n.FailureList)
    if (f.ManagerIdentifier == other.Manager.Identifier()) why += "; " + ToUtf8(f.Reason);
  return why;
}

}  // namespace plat::tethertest
