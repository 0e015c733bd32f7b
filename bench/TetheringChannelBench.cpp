// bench-libs: plat_net Qt6::Network
// LAN tethering on loopback: pairing two managers, and a 100 MB picture
// stream from one profile to the other. Each beside its reference in the
// same run: the earlier handshake (one HMAC of the code each way, nothing
// stretched) and the earlier plain framing (the stream written as it is,
// cut into frames and copied into the received stream), over the same
// kind of Qt sockets.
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

using namespace plat;
using namespace plat::tether;

// 100 << 20 is 104,857,600 bytes.
constexpr size_t kStreamSize = size_t{100} << 20;

// Qt keeps argc and argv for the application's whole life, so they are static. The application is
// made once and never deleted.
QCoreApplication& App() {
  static int argc = 1;
  static char name[] = "bench_tethering";
  static char* argv[] = {name, nullptr};
  static auto* app = new QCoreApplication(argc, argv);
  return *app;
}

// Pumps Qt events for at most 5 ms per poll so both nodes' callbacks run here. Returns false only
// when ms milliseconds pass without done holding.
bool WaitFor(const std::function<bool()>& done, int ms = 60000) {
  QDeadlineTimer deadline(ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// One endpoint with a manager and one profile, both enabled. ProfileLists counts profile-list
// rounds, Received counts streams received, and ReceivedBytes holds the size of the latest stream.
struct Node {
  TTetheringManager Manager;
  TTetheringAppProfile Profile{Manager};
  int ProfileLists = 0;
  size_t ReceivedBytes = 0;
  int Received = 0;

  explicit Node(uint16_t port) {
    App();
    Manager.Text = u"Tessaro";
    Manager.Password = u"K7M2-bench-code";
    Manager.Settings.DiscoveryTargets = {"127.255.255.255"};
    Manager.Settings.DiscoveryPort = port;
    Manager.Settings.ListenAddress = "127.0.0.1";
    // Both limits are set above the 100 MiB stream: 128 MiB for one stream and 256 MiB in total.
    Manager.Settings.MaxStreamSize = int64_t{128} << 20;
    Manager.Settings.MaxTotalStreamBytes = int64_t{256} << 20;
    Manager.OnEndProfilesDiscovery = [this](TTetheringManager&, const std::vector<TTetheringProfileInfo>&) {
      ++ProfileLists;
    };
    Profile.Text = u"TessaroApp1:bench";
    Profile.Group = u"a";
    Profile.OnResourceReceived = [this](TTetheringAppProfile&, TRemoteResource& r) {
      // Overwritten by each stream, so it holds only the size of the latest one.
      ReceivedBytes = static_cast<size_t>(r.Stream.Size());
      ++Received;
    };
    Profile.SetEnabled(true);
    Manager.SetEnabled(true);
  }
};

// Binds to port 0 so the system picks an unused UDP port, then returns that number once the socket
// closes.
uint16_t FreeUdpPort() {
  QUdpSocket s;
  s.bind(QHostAddress::LocalHost, 0);
  return s.localPort();
}

// Builds b's address by hand from its identifier and transport port, so pairing needs no
// discovery.
TTetheringManagerInfo InfoOf(const Node& n) {
  return {n.Manager.Identifier(), u"Tessaro", FromUtf8("127.0.0.1:" + std::to_string(n.Manager.TransportPort()))};
}

void Pair(Node& a, Node& b) {
  // Recorded before pairing, so the wait ends only on a profile list that arrives after this call.
  const int before = a.ProfileLists;
  a.Manager.PairManager(InfoOf(b));
  // Waits until a has a new profile list and b lists a as paired.
  WaitFor([&] { return a.ProfileLists > before && !b.Manager.PairedManagers().empty(); });
}

void Unpair(Node& a, Node& b) {
  a.Manager.UnPairManager(InfoOf(b));
  // Waits until b has dropped a, so that the next Pair starts from unpaired managers.
  WaitFor([&] { return b.Manager.PairedManagers().empty(); });
}

// ---- now

void BM_PairNow(benchmark::State& state) {
  const uint16_t port = FreeUdpPort();
  Node a(port), b(port);
  for (auto _ : state) {
    Pair(a, b);
    // Unpairing is left out of the timing; only Pair is measured.
    state.PauseTiming();
    Unpair(a, b);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PairNow)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_Transfer100MBNow(benchmark::State& state) {
  const uint16_t port = FreeUdpPort();
  Node a(port), b(port);
  // Pairing and connecting happen once, outside the loop, so only the streams are timed.
  Pair(a, b);
  const TTetheringProfileInfo target = a.Manager.RemoteProfiles().at(0);
  a.Profile.Connect(target);
  TMemoryStream picture(TBytes(kStreamSize, 0x5A));
  for (auto _ : state) {
    const int before = b.Received;
    a.Profile.SendStream(target, u"Picturebench|", picture);
    // Each stream fires one callback, so a rise in the count marks one stream received.
    WaitFor([&] { return b.Received > before; });
  }
  // Checks only the size of the last stream.
  if (b.ReceivedBytes != kStreamSize) state.SkipWithError("stream lost");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kStreamSize));
}
BENCHMARK(BM_Transfer100MBNow)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// ---- the reference: the earlier handshake and framing on bare sockets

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

// HMAC-SHA256 with the same code as the nodes' Password. It runs over the six label bytes, then
// both nonces, then both ids, initiator first.
TMac EarlierProof(const char* label, const TNonce& ni, const TNonce& nr, const TId& ii, const TId& ir) {
  std::vector<uint8_t> msg(label, label + 6);
  msg.insert(msg.end(), ni.begin(), ni.end());
  msg.insert(msg.end(), nr.begin(), nr.end());
  msg.insert(msg.end(), ii.begin(), ii.end());
  msg.insert(msg.end(), ir.begin(), ir.end());
  TMac mac{};
  unsigned len = 0;
  static const char kCode[] = "K7M2-bench-code";
  // The key length leaves out the terminating zero.
  HMAC(EVP_sha256(), kCode, sizeof kCode - 1, msg.data(), msg.size(), mac.data(), &len);
  return mac;
}

// Reads one frame of a socket into a reader, waiting for it.
std::vector<uint8_t> ReadFrame(QTcpSocket& s, TFrameReader& reader) {
  std::vector<uint8_t> frame;
  // Drains whatever has arrived into this side's reader on each poll, and stops once the reader
  // yields a whole frame.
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

void BM_PairEarlierReference(benchmark::State& state) {
  for (auto _ : state) {
    // A new link per iteration, so connection setup is timed with the handshake.
    TRawLink link;
    TFrameReader atR(kHandshakeFrameLimit), atI(kHandshakeFrameLimit);
    THello hi{kProtocolVersion, RandomId(), u"Tessaro", RandomNonce()};
    THello hr{kProtocolVersion, RandomId(), u"Tessaro", RandomNonce()};
    // Hello each way; then the initiator's proof is sent and checked, then the responder's.
    Write(link.client, EncodeHello(TMessageType::Hello, hi));
    ReadFrame(*link.accepted, atR);
    Write(*link.accepted, EncodeHello(TMessageType::Hello, hr));
    ReadFrame(link.client, atI);
    Write(link.client, EncodeProof(EarlierProof("DVXT-I", hi.Nonce, hr.Nonce, hi.ManagerId, hr.ManagerId)));
    const auto pi = ReadFrame(*link.accepted, atR);
    // The comparison goes through DoNotOptimize so that the check stays in the timed work.
    benchmark::DoNotOptimize(SameMac(DecodeProof(pi), EarlierProof("DVXT-I", hi.Nonce, hr.Nonce, hi.ManagerId, hr.ManagerId)));
    Write(*link.accepted, EncodeProof(EarlierProof("DVXT-R", hi.Nonce, hr.Nonce, hi.ManagerId, hr.ManagerId)));
    const auto pr = ReadFrame(link.client, atI);
    benchmark::DoNotOptimize(SameMac(DecodeProof(pr), EarlierProof("DVXT-R", hi.Nonce, hr.Nonce, hi.ManagerId, hr.ManagerId)));
  }
}
BENCHMARK(BM_PairEarlierReference)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_Transfer100MBEarlierReference(benchmark::State& state) {
  TRawLink link;
  TBytes picture(kStreamSize, 0x5A);
  // The limit is the payload plus the framing overhead, enough for the whole stream in one frame.
  TFrameReader reader(kStreamSize + kFrameOverhead);
  size_t received = 0;
  for (auto _ : state) {
    const std::vector<uint8_t> head = EncodeResourceHead({RandomId(), RandomId(), u"Picturebench|"}, picture.size());
    std::vector<uint8_t> length(4);
    const auto n = static_cast<uint32_t>(head.size() + picture.size());
    // Little-endian length of the head plus the picture. For example 0x06400064 is sent as 64 00
    // 40 06.
    for (int i = 0; i < 4; ++i) length[i] = static_cast<uint8_t>(n >> (8 * i));
    Write(link.client, length);
    Write(link.client, head);
    link.client.write(reinterpret_cast<const char*>(picture.data()), static_cast<qint64>(picture.size()));
    const std::vector<uint8_t> frame = ReadFrame(*link.accepted, reader);
    std::span<const uint8_t> data;
    DecodeResource(frame, data);
    TMemoryStream stream;
    // The received data is copied into a memory stream inside the timed loop.
    stream.Bytes().assign(data.begin(), data.end());
    received = static_cast<size_t>(stream.Size());
  }
  if (received != kStreamSize) state.SkipWithError("stream lost");
  // Reports iterations × 104,857,600 bytes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kStreamSize));
}
BENCHMARK(BM_Transfer100MBEarlierReference)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
