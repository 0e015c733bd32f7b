// Attacks on discovery over loopback, by the Python peer: floods of queries
// at a manager's discovery port, and a rogue that answers for a real peer
// from transports it never used before.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/TetheringPeers.h"
#include "platform/net/tethering/TetheringManager.h"

namespace plat {
namespace {

using namespace tethertest;

// What the Python peer measured of one flood of queries: the queries asked
// before it and after it, how many were answered, and the waits.
struct TQueryTimes {
  int Before = -1, BeforeAnswered = -1, After = -1, AfterAnswered = -1;
  double BeforeWorstMs = -1, FirstAfterEndMs = -1, AfterWorstMs = -1;
};

TQueryTimes QueryTimes(PyPeer& peer) {
  TQueryTimes t;
  for (const std::string& line : peer.Lines()) {
    std::sscanf(line.c_str(), "before %d answered %d worst %lf", &t.Before, &t.BeforeAnswered, &t.BeforeWorstMs);
    std::sscanf(line.c_str(), "after %d answered %d first %lf worst %lf", &t.After, &t.AfterAnswered,
                &t.FirstAfterEndMs, &t.AfterWorstMs);
  }
  return t;
}

// A manager's discovery port is flooded with queries, from 4,096 addresses
// for 4 s, or in one burst from one socket, more than its socket holds. Every
// query asked after the flood is answered, each within a second (beyond what
// the same query took before the flood, on this machine as loaded as it is).
// The attacks run at once, each at a manager and port of its own.
TEST(TetheringFlood, QueriesAfterAFloodOfQueriesAreAnsweredWithinASecond) {
  const struct {
    const char* what;
    std::vector<std::string> args;
  } cases[] = {
      {"4,096 addresses for 4 s", {"--count", "4096", "--hold", "4"}},
      {"a burst of 300 from one socket", {"--burst", "300"}},
      {"a burst of 2,000 from one socket", {"--burst", "2000"}},
  };
  std::vector<std::unique_ptr<Node>> managers;
  std::vector<std::unique_ptr<PyPeer>> floods;
  for (const auto& c : cases) {
    const uint16_t port = FreeUdpPort();
    managers.push_back(std::make_unique<Node>(u"Tessaro", u"K7M-code-42", port));
    std::vector<std::string> args = {"--port", std::to_string(port), "--mode", "queries", "--target",
                                     ToUtf8(managers.back()->Manager.Identifier())};
    args.insert(args.end(), c.args.begin(), c.args.end());
    floods.push_back(std::make_unique<PyPeer>(args));
  }
  for (size_t i = 0; i < floods.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    const std::string out = floods[i]->Finish(60000);
    const TQueryTimes t = QueryTimes(*floods[i]);
    // Before the flood the manager answers: the queries after it say something.
    ASSERT_EQ(t.Before, 10) << out;
    ASSERT_EQ(t.BeforeAnswered, t.Before) << out;
    const double boundMs = 1000 + t.BeforeWorstMs;
    EXPECT_EQ(t.After, 20) << out;
    EXPECT_EQ(t.AfterAnswered, t.After) << out;
    EXPECT_GE(t.AfterWorstMs, 0) << out;
    EXPECT_LE(t.AfterWorstMs, boundMs) << out;
    // The first query went 0.1 s after the flood's end.
    EXPECT_GE(t.FirstAfterEndMs, 0) << out;
    EXPECT_LE(t.FirstAfterEndMs, 100 + boundMs) << out;
    std::cout << cases[i].what << ": " << out;
  }
}

// A rogue that learned B's id by asking answers A's every query 1,024 times
// with that id, each time from transports it never used before (512 new
// addresses, two ports each), before B does; each of them answers the hello
// with a challenge under B's id shortly before A would give up on it (0.8 s)
// and takes A's proof. B is idle: it answers and waits. Each discovery's answers go before those left from earlier
// ones, but B's place, found before, moves to the discovery it answered
// again: A links to B within 20 s (beyond the time the pair takes without
// the rogue, on this machine as loaded as it is).
TEST(TetheringFlood, ARogueAnsweringForAnIdlePeerFromNewTransportsEachTimeKeepsItOutBriefly) {
  qint64 quietMs = 0;
  {
    const uint16_t port = FreeUdpPort();
    Node b(u"Tessaro", u"K7M-code-42", port), a(u"Tessaro", u"K7M-code-42", port);
    PairWithEveryManagerFound(a);
    QElapsedTimer clock;
    clock.start();
    a.Manager.DiscoverManagers();
    ASSERT_TRUE(WaitFor([&] { return LinkedTo(a, b); }, 20000)) << "without a rogue";
    quietMs = clock.elapsed();
  }
  const uint16_t port = FreeUdpPort();
  Node b(u"Tessaro", u"K7M-code-42", port);
  PyPeer rogue({"--port", std::to_string(port), "--mode", "shadow", "--crowd", "1024", "--delay", "0.8",
                "--hold", "45"});
  ASSERT_EQ(rogue.WaitLine("shadowing"), "shadowing " + ToUtf8(b.Manager.Identifier())) << rogue.Finish(1000);
  Node a(u"Tessaro", u"K7M-code-42", port);
  PairWithEveryManagerFound(a);
  QElapsedTimer clock;
  clock.start();
  a.Manager.DiscoverManagers();
  // B shares this loop: the rogue's answers come first.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  const qint64 boundMs = 20000 + quietMs;
  const bool linked = WaitFor([&] { return LinkedTo(a, b); }, static_cast<int>(boundMs + 5000));
  const qint64 took = clock.elapsed();
  EXPECT_TRUE(linked) << "after " << took << " ms, " << a.Failures << " failed pairings" << FailuresWith(a, b);
  EXPECT_LE(took, boundMs) << a.Failures << " failed pairings";
  // The rogue was there: its transports were tried, and dropped.
  EXPECT_EQ(rogue.WaitLine("crowded"), "crowded 1024");
  EXPECT_GT(a.Failures, 0);
  std::map<std::string, int> reasons;
  for (const TPairingFailure& f : a.FailureList) ++reasons[ToUtf8(f.Reason)];
  std::cout << "linked after " << took << " ms (" << quietMs << " ms without the rogue), " << a.Failures
            << " failed pairings:";
  for (const auto& [reason, n] : reasons) std::cout << " " << n << " " << reason << ";";
  std::cout << "\n";
}

}  // namespace
}  // namespace plat
