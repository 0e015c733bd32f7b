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
    // The first query went 0.2 s after the flood's end (one that comes while
    // the flood still fills the socket's buffer is dropped by the system).
    EXPECT_GE(t.FirstAfterEndMs, 0) << out;
    EXPECT_LE(t.FirstAfterEndMs, 200 + boundMs) << out;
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
// before, moves to the discovery it answered again. A B that turned A's
// first pairing away (it had no code set yet) is tried again in the
// discovery it answers next, although the rogue's answers fill A's queue.
// Either way A links to B within 20 s (beyond the time the pair takes
// without the rogue, on this machine as loaded as it is). The two run at
// once, each with a rogue and port of its own.
#if defined(__SANITIZE_ADDRESS__)
// Under the address sanitizer the loop turns several times slower and a
// pairing can take longer than its time even without a rogue: the attack
// runs for 20 s, for the sanitizer's checks, and the bound on time is one for
// the program as built for use.
constexpr bool kTimed = false;
#else
constexpr bool kTimed = true;
#endif
TEST(TetheringRogueTransports, AnIdlePeerAnsweringAgainIsTriedBeforeARoguesNewTransports) {
  const std::string code = "K7M-code-42";
  struct TCase {
    const char* what;
    bool busyOnce;  // B has no code until A's first pairing with it failed
    uint16_t port = FreeUdpPort();
    std::unique_ptr<Node> b{}, a{};
    std::unique_ptr<PyPeer> rogue{};
    qint64 took = -1;
  } cases[] = {{"B ready", false}, {"B busy once", true}};
  for (TCase& c : cases) {
    // A stretches the code for each fake that answered its hello: on a busy
    // machine its proof to B can come later than B's budget for an address's
    // unpaired time (3 s a minute), which would turn A away for the minute.
    // That is B's defence, not A's queue, which this test measures.
    c.b = std::make_unique<Node>(u"Tessaro", c.busyOnce ? u"" : FromUtf8(code), c.port, std::vector<UString>{u"P"},
                                 [](TTetheringSettings& s) { s.PendingBudgetMs = 20000; });
    c.rogue = std::make_unique<PyPeer>(std::vector<std::string>{
        "--port", std::to_string(c.port), "--mode", "shadow", "--crowd", "1024", "--delay", "0.8", "--hold", "45"});
  }
  // The pair without the rogue, on a port of its own, while the rogues start.
  const qint64 quietMs = [&] {
    const uint16_t quiet = FreeUdpPort();
    Node qb(u"Tessaro", FromUtf8(code), quiet), qa(u"Tessaro", FromUtf8(code), quiet);
    PairWithEveryManagerFound(qa);
    QElapsedTimer clock;
    clock.start();
    qa.Manager.DiscoverManagers();
    return WaitFor([&] { return LinkedTo(qa, qb); }, 20000) ? clock.elapsed() : -1;
  }();
  if (kTimed) {
    ASSERT_GE(quietMs, 0) << "no link without the rogue";
  }
  for (TCase& c : cases) {
    ASSERT_EQ(c.rogue->WaitLine("shadowing"), "shadowing " + ToUtf8(c.b->Manager.Identifier()))
        << c.what << ": " << c.rogue->Finish(1000);
    // B shares A's loop, which a loaded machine can hold up for a second:
    // that must not count as B's silence.
    c.a = std::make_unique<Node>(u"Tessaro", FromUtf8(code), c.port, std::vector<UString>{u"P"},
                                 [](TTetheringSettings& s) { s.AnswerTimeoutMs = 3000; });
    PairWithEveryManagerFound(*c.a);
  }
  QElapsedTimer clock;
  clock.start();
  for (TCase& c : cases) c.a->Manager.DiscoverManagers();
  // B shares this loop: the rogue's answers come first.
  for (TCase& c : cases) ASSERT_EQ(c.rogue->WaitLineAlone("crowded"), "crowded 1024") << c.what;
  const qint64 boundMs = 20000 + std::max<qint64>(quietMs, 0);
  // A's failures with B are those at B's address: the fakes carry B's id.
  auto failedWithB = [](const Node& a) {
    return std::count_if(a.FailureList.begin(), a.FailureList.end(),
                         [](const TPairingFailure& f) { return f.Address == u"127.0.0.1"; });
  };
  WaitFor(
      [&] {
        bool all = true;
        for (TCase& c : cases) {
          if (c.busyOnce && c.b->Manager.Password.empty() && failedWithB(*c.a) > 0) c.b->Manager.Password = FromUtf8(code);
          if (c.took < 0 && LinkedTo(*c.a, *c.b)) c.took = clock.elapsed();
          all = all && c.took >= 0;
        }
        return all;
      },
      static_cast<int>(kTimed ? boundMs + 5000 : 20000));
  for (TCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::map<std::string, int> reasons;
    std::string withB;
    for (const TPairingFailure& f : c.a->FailureList) {
      ++reasons[ToUtf8(f.Reason)];
      if (f.Address == u"127.0.0.1") withB += "; " + ToUtf8(f.Reason);
    }
    // The rogue was there: its transports were tried and given up.
    EXPECT_GT(c.a->Failures, 0);
    if (kTimed) {
      EXPECT_GE(c.took, 0) << "not linked; with B" << withB;
      EXPECT_LE(c.took, boundMs);
      if (c.busyOnce) {
        EXPECT_GT(failedWithB(*c.a), 0) << "B was never turned away";
      }
    }
    std::cout << c.what << ": linked after " << c.took << " ms (" << quietMs
              << " ms without the rogue); failed pairings:";
    for (const auto& [reason, n] : reasons) std::cout << " " << n << " " << reason << ";";
    std::cout << "\n";
  }
}

}  // namespace
}  // namespace plat
