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
#include <chrono>
#include <ctime>
#include <iostream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include "platform/net/EventLoopWait.h"
#include "platform/net/TetheringProtocol.h"
#include "platform/net/tethering/TetheringManager.h"
#include "support/FreePort.h"

namespace plat::tethertest {

inline QCoreApplication& App() {
  static int argc = 1;
  static char name[] = "test_plat_net";
  static char* argv[] = {name, nullptr};
  static auto* app = new QCoreApplication(argc, argv);
  return *app;
}

using testsupport::FreeUdpPort;

using nettest::WaitFor;
inline void Settle(int ms = 300) { nettest::Settle(ms); }

// How many times slower than unloaded this machine runs now: the wall time
// of stretching a code over the CPU time the stretch took, on three threads
// at once (as many as the stretches and the loop of an attack), six times
// each; the upper quartile, at least 1. The load of a busy machine comes and
// goes: a quiet moment must not stand for the minutes after it. An attack's
// bound of time is the bound of an unloaded machine taken this many times,
// and so are the managers' own times (to answer, to pair, to be turned
// away): the attack meets the odds it meets on a quiet machine, measured
// against its own baseline in the same test.
inline double Slowness() {
  std::vector<double> ratios[3];
  std::vector<std::thread> threads;
  for (std::vector<double>& mine : ratios)
    threads.emplace_back([&mine] {
      for (int i = 0; i < 6; ++i) {
        timespec cpuFrom{}, cpuTo{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuFrom);
        const auto wallFrom = std::chrono::steady_clock::now();
        tether::PairingKey("K7M-code-42", tether::RandomSalt(), tether::RandomNonce());
        const double wallMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallFrom).count();
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuTo);
        const double cpuMs = static_cast<double>(cpuTo.tv_sec - cpuFrom.tv_sec) * 1e3 +
                             static_cast<double>(cpuTo.tv_nsec - cpuFrom.tv_nsec) / 1e6;
        mine.push_back(wallMs / std::max(cpuMs, 0.1));
      }
    });
  for (std::thread& t : threads) t.join();
  std::vector<double> all;
  for (const std::vector<double>& mine : ratios) all.insert(all.end(), mine.begin(), mine.end());
  std::sort(all.begin(), all.end());
  const double slowness = std::clamp(all[all.size() * 3 / 4], 1.0, 10.0);
  std::cout << "the machine runs " << slowness << " times slower than unloaded\n";
  return slowness;
}

// The slowness of this run, measured when first asked: each attack runs as a
// process of its own (see cmake/TestSuitesDiscover.cmake).
inline double RunSlowness() {
  static const double slowness = Slowness();
  return slowness;
}

inline int Times(int ms, double slowness) { return static_cast<int>(ms * slowness); }

// The managers' times, as many times longer.
inline void SlowDown(TTetheringSettings& s, double slowness) {
  for (int* ms : {&s.DiscoveryTimeoutMs, &s.RediscoverFirstMs, &s.RediscoverMaxMs, &s.RediscoverForMs,
                  &s.HandshakeTimeoutMs, &s.AnswerTimeoutMs, &s.PendingBudgetMs, &s.PendingBudgetWindowMs,
                  &s.FailureDelayMs})
    *ms = Times(*ms, slowness);
}

// A Python peer's --hold of seconds, as many times longer (it holds 180 s at most).
inline std::string HoldFor(int seconds, double slowness) {
  return std::to_string(std::min(180, Times(seconds, slowness)));
}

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
// goes on; its output is read as it comes. Its own waits for the other side
// are taken as many times longer as this machine runs slower (--slowness).
class PyPeer {
 public:
  explicit PyPeer(const std::vector<std::string>& args) {
    App();  // its output is read through the event loop, in a case that starts it before any manager too
    QStringList list = {QString::fromUtf8(DVX_TEST_DATA_DIR "/net/tether_peer.py")};
    for (const std::string& a : args) list << QString::fromStdString(a);
    list << "--slowness" << QString::number(RunSlowness(), 'f', 3);
    process_.start("/usr/bin/python3", list);
  }
  ~PyPeer() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(3000);
    }
  }
  // Waits for a line that begins with prefix (ms on an unloaded machine); the
  // line, or empty.
  std::string WaitLine(const std::string& prefix, int ms = 20000) {
    ms = Times(ms, RunSlowness());
    std::string found;
    WaitFor([&] { return Came(prefix, found); }, ms);
    return found;
  }
  // The same without running the event loop meanwhile: the managers of this
  // thread read and answer nothing until the line has come.
  std::string WaitLineAlone(const std::string& prefix, int ms = 20000) {
    ms = Times(ms, RunSlowness());
    std::string found;
    QDeadlineTimer deadline(ms);
    while (!Came(prefix, found) && !deadline.hasExpired())
      process_.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
    return found;
  }
  std::string Finish(int ms = 40000) {
    ms = Times(ms, RunSlowness());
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
