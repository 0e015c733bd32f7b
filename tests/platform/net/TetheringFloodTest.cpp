// Attacks on discovery over loopback, by the Python peer: floods of queries
// at a manager's discovery port, and a rogue that answers for a real peer
// from transports it never used before.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/TetheringPeers.h"
#include "platform/net/TetheringProtocol.h"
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
// query asked after the flood is answered, each within a second (beyond twice
// the longest wait of the same queries before the flood, on this machine as
// loaded as it is). The attacks run at once, each at a manager and port of
// its own.
TEST(TetheringQueryFlood, QueriesAfterAFloodAreAnsweredWithinASecond) {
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
    ASSERT_EQ(t.Before, 20) << out;
    ASSERT_EQ(t.BeforeAnswered, t.Before) << out;
    const double boundMs = 1000 + 2 * t.BeforeWorstMs;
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

// A discovery is answered by a burst of 300 answers at once, again 0.1 s
// later, and then by one more manager: all are read while the discovery
// runs, and the last one is listed.
TEST(TetheringQueryFlood, AnAnswerAfterBurstsOfAnswersIsListed) {
  const uint16_t port = FreeUdpPort();
  Node a(u"Tessaro", u"K7M-code-42", port, {u"P"}, [](TTetheringSettings& s) {
    s.DiscoveryTimeoutMs = 2500;
    s.RediscoverForMs = 0;
  });
  const tether::TId real = tether::RandomId();
  PyPeer bursts({"--port", std::to_string(port), "--mode", "bursts", "--target", ToUtf8(a.Manager.Identifier()),
                 "--count", "300", "--real", tether::IdText(real)});
  ASSERT_EQ(bursts.WaitLine("ready"), "ready") << bursts.Finish(1000);
  a.Manager.DiscoverManagers();
  ASSERT_TRUE(WaitFor([&] { return a.Discovered; }, 20000));
  const std::string out = bursts.Finish(5000);
  ASSERT_TRUE(Has(out, "sent")) << out;
  const UString id = FromUtf8(tether::IdText(real));
  EXPECT_TRUE(std::any_of(a.Found.begin(), a.Found.end(), [&](const auto& m) { return m.ManagerIdentifier == id; }))
      << a.Found.size() << " listed";
}

// A rogue that learned B's id by asking answers A's every query 1,024 times
// with that id, each time from transports it never used before (512 new
// addresses, two ports each), before B does; each of them answers the hello
// with a challenge under B's id shortly before A would give up on it (0.8 s)
// and takes A's proof. B is idle: it answers and waits. Each discovery's
// answers go before those left from earlier ones, but B's place, found
// before, moves to the discovery it answered again: A links to B within 20 s
// (beyond the time the pair takes without the rogue, on this machine as
// loaded as it is).
TEST(TetheringRogueTransports, AnIdlePeerAnsweringAgainIsTriedBeforeARoguesNewTransports) {
  const uint16_t port = FreeUdpPort();
  // A stretches the code for each fake that answered its hello: on a busy
  // machine its proof to B can come later than B's budget for an address's
  // unpaired time (3 s a minute), which would turn A away for the minute.
  // That is B's defence, not A's queue, which this test measures.
  Node b(u"Tessaro", u"K7M-code-42", port, {u"P"}, [](TTetheringSettings& s) { s.PendingBudgetMs = 20000; });
  PyPeer rogue({"--port", std::to_string(port), "--mode", "shadow", "--crowd", "1024", "--delay", "0.8",
                "--hold", "45"});
  // The pair without the rogue, on a port of its own, while the rogue starts.
  const qint64 quietMs = [] {
    const uint16_t quiet = FreeUdpPort();
    Node qb(u"Tessaro", u"K7M-code-42", quiet), qa(u"Tessaro", u"K7M-code-42", quiet);
    PairWithEveryManagerFound(qa);
    QElapsedTimer clock;
    clock.start();
    qa.Manager.DiscoverManagers();
    return WaitFor([&] { return LinkedTo(qa, qb); }, 20000) ? clock.elapsed() : -1;
  }();
  ASSERT_GE(quietMs, 0) << "no link without the rogue";
  ASSERT_EQ(rogue.WaitLine("shadowing"), "shadowing " + ToUtf8(b.Manager.Identifier())) << rogue.Finish(1000);
  Node a(u"Tessaro", u"K7M-code-42", port);
  PairWithEveryManagerFound(a);
  QElapsedTimer clock;
  clock.start();
  a.Manager.DiscoverManagers();
  // B shares this loop: the rogue's answers come first.
  ASSERT_EQ(rogue.WaitLineAlone("crowded"), "crowded 1024") << rogue.Finish(1000);
  const qint64 boundMs = 20000 + quietMs;
  const bool linked = WaitFor([&] { return LinkedTo(a, b); }, static_cast<int>(boundMs + 5000));
  const qint64 took = clock.elapsed();
  std::map<std::string, int> reasons;
  std::string withB;  // the fakes carry B's id: B's failures are those at its address
  for (const TPairingFailure& f : a.FailureList) {
    ++reasons[ToUtf8(f.Reason)];
    if (f.Address == u"127.0.0.1") withB += "; " + ToUtf8(f.Reason);
  }
  EXPECT_TRUE(linked) << "after " << took << " ms; with B" << withB;
  EXPECT_LE(took, boundMs);
  // The rogue was there: its transports were tried and given up.
  EXPECT_GT(a.Failures, 0);
  std::cout << "linked after " << took << " ms (" << quietMs << " ms without the rogue); failed pairings:";
  for (const auto& [reason, n] : reasons) std::cout << " " << n << " " << reason << ";";
  std::cout << "\n";
}

}  // namespace
}  // namespace plat
