// bench-libs: plat_net Qt6::Network
// LAN tethering between two managers in this process over loopback: a 50 MB
// and a 100 MB stream from one profile to the other (MB/s), the time from a
// discovery to a listed remote profile (discovery time-out 200 ms included),
// and pairing alone. The 100 MB stream and the pairing each run beside their
// reference: the earlier handshake (one HMAC of the code each way, nothing
// stretched) and the earlier plain framing (the stream written as it is, cut
// into frames and copied into the received stream) over the same Qt sockets.
#include <benchmark/benchmark.h>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include <functional>
#include <memory>

#include "platform/net/TetheringProtocol.h"
#include "platform/net/tethering/TetheringManager.h"

namespace {

// Makes the process's one QCoreApplication on first use and never deletes it. Qt requires argc and
// argv to stay valid for the application's whole life, which is why they are static. Every Side
// and TRawLink calls this before touching sockets.
QCoreApplication& App() {
  static int argc = 1;
  static char name[] = "bench_tethering";
  static char* argv[] = {name, nullptr};
  static auto* app = new QCoreApplication(argc, argv);
  return *app;
}

// Polls done and pumps Qt events for at most 5 ms between checks, so the socket and timer
// callbacks of both managers run on this one thread. Returns true as soon as done holds, and false
// once ms milliseconds (one minute by default) pass without it. A predicate that is already true
// returns at once, without processing any events.
bool WaitFor(const std::function<bool()>& done, int ms = 60000) {
  QDeadlineTimer deadline(ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// Binds to port 0 on loopback so the system picks an unused UDP port, then reads which port it
// chose. The socket closes on return, and the number is handed to both Sides as their shared
// discovery port.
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
    // Runs when a discovery round ends, after the 200 ms time-out. Pair waits on Discovered rather
    // than on Found, so a round that finds nothing still ends the wait.
    Manager.OnEndManagersDiscovery = [this](plat::TTetheringManager&, const auto& list) {
      Found = list;
      Discovered = true;
    };
    Profile.Text = u"TessaroApp1:bench";
    Profile.Group = u"a";
    Profile.OnResourceReceived = [this](plat::TTetheringAppProfile&, plat::TRemoteResource& r) {
      // Adds rather than replaces. A caller compares Received with the value it had before a send
      // to tell that one whole stream arrived.
      Received += r.Stream.Bytes().size();
    };
    Profile.SetEnabled(true);
    Manager.SetEnabled(true);
  }

  // Discovers, pairs with the first manager found and waits for its profiles.
  bool Pair() {
    // Cleared before asking, so a flag left over from an earlier round cannot end the wait at
    // once.
    Discovered = false;
    Manager.DiscoverManagers();
    // Fails when the round finds nothing or the minute runs out. Otherwise the first manager found
    // is taken as the peer.
    if (!WaitFor([this] { return Discovered; }) || Found.empty()) return false;
    Manager.PairManager(Found[0]);
    // Pairing counts as done once the peer's profiles are listed, which is what the callers then
    // use.
    return WaitFor([this] { return !Manager.RemoteProfiles().empty(); });
  }
};

void BM_Stream(benchmark::State& state) {
  const uint16_t port = FreePort();
  Side a(port), b(port);
  // The sender must be paired and also connected to the peer's first profile before any stream is
  // timed.
  if (!a.Pair() || !a.Profile.Connect(a.Manager.RemoteProfiles()[0])) {
    state.SkipWithError("no pairing");
    return;
  }
  const plat::TTetheringProfileInfo target = a.Manager.RemoteProfiles()[0];
  // The argument is in MiB: 100 << 20 gives 104,857,600 bytes, all 0x5A.
  plat::TMemoryStream stream(plat::TBytes(static_cast<size_t>(state.range(0)) << 20, 0x5A));
  for (auto _ : state) {
    const size_t before = b.Received;
    if (!a.Profile.SendStream(target, u"Picturebench|", stream) ||
        !WaitFor([&] { return b.Received == before + stream.Bytes().size(); })) {
      state.SkipWithError("stream lost");
      return;
    }
  }
  // For Arg(100) run 5 times this reports 5 × 104,857,600 bytes, and the framework turns that into
  // a byte rate.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stream.Bytes().size()));
}
// Argument: the stream's size in MB.
BENCHMARK(BM_Stream)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_DiscoveryToListedProfile(benchmark::State& state) {
  const uint16_t port = FreePort();
  Side a(port), b(port);
  for (auto _ : state) {
    // The paired list is copied first, so the loop walks a snapshot. Unpairing everything makes
    // each iteration pay for a full discovery, time-out included.
    for (const auto& m : std::vector(a.Manager.PairedManagers())) a.Manager.UnPairManager(m);
    if (!a.Pair()) {
      state.SkipWithError("no pairing");
      return;
    }
  }
}
BENCHMARK(BM_DiscoveryToListedProfile)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_PairOnly(benchmark::State& state) {
  const uint16_t port = FreePort();
  Side a(port), b(port);
  // Addresses b directly by its identifier and transport port, so this case skips discovery.
  const plat::TTetheringManagerInfo toB{b.Manager.Identifier(), u"Tessaro",
                                        plat::FromUtf8("127.0.0.1:" + std::to_string(b.Manager.TransportPort()))};
  for (auto _ : state) {
    a.Manager.PairManager(toB);
    // Done only when both sides agree: a lists b's profiles and b lists a as paired.
    if (!WaitFor([&] { return !a.Manager.RemoteProfiles().empty() && !b.Manager.PairedManagers().empty(); })) {
      state.SkipWithError("no pairing");
      return;
    }
    // Unpairing, and waiting for b to drop a, is left out of the timing so that each timed
    // iteration starts from unpaired managers.
    state.PauseTiming();
    a.Manager.UnPairManager(toB);
    WaitFor([&] { return b.Manager.PairedManagers().empty(); });
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PairOnly)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// ---- the references: the earlier handshake and framing on bare sockets

using namespace plat::tether;

// A loopback TCP pair: a server on a port the system picks, a client connected to it, and
// accepted, the server-side socket. Qt creates accepted as a child of the server.
struct TRawLink {
  QTcpServer server;
  QTcpSocket client;
  QTcpSocket* accepted = nullptr;

  TRawLink() {
    App();
    server.listen(QHostAddress::LocalHost, 0);
    client.connectToHost(QHostAddress::LocalHost, server.serverPort());
    WaitFor([&] { return server.hasPendingConnections() && client.state() == QAbstractSocket::ConnectedState; });
    accepted = server.nextPendingConnection();
  }
};

// HMAC-SHA256, keyed with the same code as the managers' Password. It runs over the six label
// bytes (the label's terminator is left out), then both nonces, then both manager ids, initiator
// first.
TMac EarlierProof(const char* label, const THello& i, const THello& r) {
  std::vector<uint8_t> msg(label, label + 6);
  msg.insert(msg.end(), i.Nonce.begin(), i.Nonce.end());
  msg.insert(msg.end(), r.Nonce.begin(), r.Nonce.end());
  msg.insert(msg.end(), i.ManagerId.begin(), i.ManagerId.end());
  msg.insert(msg.end(), r.ManagerId.begin(), r.ManagerId.end());
  TMac mac{};
  unsigned len = 0;
  static const char kCode[] = "8063";
  // sizeof minus one drops the terminating zero, so the key is only the code's characters.
  HMAC(EVP_sha256(), kCode, sizeof kCode - 1, msg.data(), msg.size(), mac.data(), &len);
  return mac;
}

// One frame of a socket, waited for.
std::vector<uint8_t> ReadFrame(QTcpSocket& s, TFrameReader& reader) {
  std::vector<uint8_t> frame;
  // Each poll drains whatever has arrived into the reader and stops once the reader yields a
  // complete frame. Each side keeps its own reader across the calls.
  WaitFor([&] {
    if (s.bytesAvailable() > 0) {
      const QByteArray b = s.readAll();
      reader.Feed(std::span(reinterpret_cast<const uint8_t*>(b.constData()), static_cast<size_t>(b.size())));
    }
    return reader.Next(frame);
  });
  return frame;
}

void Write(QTcpSocket& s, const std::vector<uint8_t>& bytes) {
  s.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

void BM_PairOnlyEarlierReference(benchmark::State& state) {
  for (auto _ : state) {
    // A new link per iteration, so connection setup counts in the reference's time.
    TRawLink link;
    TFrameReader atR(kHandshakeFrameLimit), atI(kHandshakeFrameLimit);
    THello hi{kProtocolVersion, RandomId(), u"Tessaro", RandomNonce()};
    THello hr{kProtocolVersion, RandomId(), u"Tessaro", RandomNonce()};
    // Hellos go each way first; only after both are read does the initiator send its proof.
    Write(link.client, EncodeHello(TMessageType::Hello, hi));
    ReadFrame(*link.accepted, atR);
    Write(*link.accepted, EncodeHello(TMessageType::Hello, hr));
    ReadFrame(link.client, atI);
    Write(link.client, EncodeProof(EarlierProof("DVXT-I", hi, hr)));
    // The comparison goes through DoNotOptimize so that the responder's check is not dropped from
    // the timed work.
    benchmark::DoNotOptimize(SameMac(DecodeProof(ReadFrame(*link.accepted, atR)), EarlierProof("DVXT-I", hi, hr)));
    Write(*link.accepted, EncodeProof(EarlierProof("DVXT-R", hi, hr)));
    benchmark::DoNotOptimize(SameMac(DecodeProof(ReadFrame(link.client, atI)), EarlierProof("DVXT-R", hi, hr)));
  }
}
BENCHMARK(BM_PairOnlyEarlierReference)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_Stream100MBEarlierReference(benchmark::State& state) {
  constexpr size_t kSize = size_t{100} << 20;
  TRawLink link;
  plat::TBytes picture(kSize, 0x5A);
  // The reader's limit is the payload plus the framing overhead, so the whole stream fits in one
  // frame.
  TFrameReader reader(kSize + kFrameOverhead);
  size_t received = 0;
  for (auto _ : state) {
    const std::vector<uint8_t> head = EncodeResourceHead({RandomId(), RandomId(), u"Picturebench|"}, kSize);
    std::vector<uint8_t> length(4);
    const auto n = static_cast<uint32_t>(head.size() + kSize);
    // Little-endian length of the head plus the data. For n = 104,857,700 (0x06400064) the bytes
    // are 64 00 40 06.
    for (int i = 0; i < 4; ++i) length[i] = static_cast<uint8_t>(n >> (8 * i));
    Write(link.client, length);
    Write(link.client, head);
    // The payload is written as is, after the length and the head, with no copy into a separate
    // frame buffer on the sending side.
    link.client.write(reinterpret_cast<const char*>(picture.data()), static_cast<qint64>(kSize));
    const std::vector<uint8_t> frame = ReadFrame(*link.accepted, reader);
    std::span<const uint8_t> data;
    DecodeResource(frame, data);
    plat::TMemoryStream stream;
    // This copy of the decoded data into a memory stream is part of the reference's timed work.
    stream.Bytes().assign(data.begin(), data.end());
    received = static_cast<size_t>(stream.Size());
  }
  // Only the size received in the last iteration is checked.
  if (received != kSize) state.SkipWithError("stream lost");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_Stream100MBEarlierReference)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
