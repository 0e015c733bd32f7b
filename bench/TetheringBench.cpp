// bench-libs: plat_net Qt6::Network
// LAN tethering between two managers in this process over loopback: a 50 MB
// stream from one profile to the other (MB/s), and the time from a discovery
// to a listed remote profile (discovery time-out 200 ms included).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QUdpSocket>

#include <functional>
#include <memory>

#include "platform/net/tethering/TetheringManager.h"

namespace {

QCoreApplication& App() {
  static int argc = 1;
  static char name[] = "bench_tethering";
  static char* argv[] = {name, nullptr};
  static auto* app = new QCoreApplication(argc, argv);
  return *app;
}

bool WaitFor(const std::function<bool()>& done, int ms = 60000) {
  QDeadlineTimer deadline(ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

uint16_t FreePort() {
  QUdpSocket s;
  s.bind(QHostAddress::LocalHost, 0);
  return s.localPort();
}

struct Side {
  plat::TTetheringManager Manager;
  plat::TTetheringAppProfile Profile{Manager};
  std::vector<plat::TTetheringManagerInfo> Found;
  bool Discovered = false;
  size_t Received = 0;

  explicit Side(uint16_t port) {
    App();
    Manager.Text = u"Tessaro";
    Manager.Password = u"8063";
    Manager.Settings.DiscoveryTargets = {"127.255.255.255"};
    Manager.Settings.DiscoveryPort = port;
    Manager.Settings.DiscoveryTimeoutMs = 200;
    Manager.Settings.ListenAddress = "127.0.0.1";
    Manager.OnEndManagersDiscovery = [this](plat::TTetheringManager&, const auto& list) {
      Found = list;
      Discovered = true;
    };
    Profile.Text = u"TessaroApp1:bench";
    Profile.Group = u"a";
    Profile.OnResourceReceived = [this](plat::TTetheringAppProfile&, plat::TRemoteResource& r) {
      Received += r.Stream.Bytes().size();
    };
    Profile.SetEnabled(true);
    Manager.SetEnabled(true);
  }

  // Discovers, pairs with the first manager found and waits for its profiles.
  bool Pair() {
    Discovered = false;
    Manager.DiscoverManagers();
    if (!WaitFor([this] { return Discovered; }) || Found.empty()) return false;
    Manager.PairManager(Found[0]);
    return WaitFor([this] { return !Manager.RemoteProfiles().empty(); });
  }
};

void BM_Stream50MB(benchmark::State& state) {
  const uint16_t port = FreePort();
  Side a(port), b(port);
  if (!a.Pair() || !a.Profile.Connect(a.Manager.RemoteProfiles()[0])) {
    state.SkipWithError("no pairing");
    return;
  }
  const plat::TTetheringProfileInfo target = a.Manager.RemoteProfiles()[0];
  plat::TMemoryStream stream(plat::TBytes(size_t{50} << 20, 0x5A));
  for (auto _ : state) {
    const size_t before = b.Received;
    if (!a.Profile.SendStream(target, u"Picturebench|", stream) ||
        !WaitFor([&] { return b.Received == before + stream.Bytes().size(); })) {
      state.SkipWithError("stream lost");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stream.Bytes().size()));
}
BENCHMARK(BM_Stream50MB)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_DiscoveryToListedProfile(benchmark::State& state) {
  const uint16_t port = FreePort();
  Side a(port), b(port);
  for (auto _ : state) {
    for (const auto& m : std::vector(a.Manager.PairedManagers())) a.Manager.UnPairManager(m);
    if (!a.Pair()) {
      state.SkipWithError("no pairing");
      return;
    }
  }
}
BENCHMARK(BM_DiscoveryToListedProfile)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
