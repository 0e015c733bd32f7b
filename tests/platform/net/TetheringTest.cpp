// LAN tethering between managers in this process, over loopback only: the
// discovery target is 127.255.255.255 and every port is one the test found
// free.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QUdpSocket>

#include <functional>
#include <memory>

#include "platform/net/EventLoopWait.h"
#include "platform/net/TetheringProtocol.h"
#include "platform/net/tethering/TetheringManager.h"

namespace plat {
namespace {

using namespace tether;

QCoreApplication& App() {
  static int argc = 1;
  static char name[] = "test_plat_net";
  static char* argv[] = {name, nullptr};
  static auto* app = new QCoreApplication(argc, argv);
  return *app;
}

uint16_t FreeUdpPort() {
  QUdpSocket s;
  s.bind(QHostAddress::LocalHost, 0);
  return s.localPort();
}

using nettest::WaitFor;
void Settle(int ms = 300) { nettest::Settle(ms); }

TTetheringSettings LoopbackSettings(uint16_t port) {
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
  std::vector<std::pair<UString, TBytes>> Received;

  Node(const UString& text, const UString& password, uint16_t port, std::vector<UString> profiles = {u"P"}) {
    App();
    Manager.Text = text;
    Manager.Password = password;
    Manager.Settings = LoopbackSettings(port);
    Manager.OnEndManagersDiscovery = [this](TTetheringManager&, const std::vector<TTetheringManagerInfo>& list) {
      Found = list;
      Discovered = true;
    };
    Manager.OnEndProfilesDiscovery = [this](TTetheringManager&, const std::vector<TTetheringProfileInfo>&) {
      ++ProfileLists;
    };
    Manager.OnPairingFailed = [this](TTetheringManager&, const UString&) { ++Failures; };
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

// ---- the protocol without sockets

TEST(TetheringProtocol, FramesAreCutAtTheirLengthAndLimited) {
  TFrameReader reader(16);
  std::vector<uint8_t> a = EncodeConnect(TId{1}, TId{2});  // 1 + 32 bytes: above 16
  std::vector<uint8_t> frame;
  reader.Feed(std::span(a).first(4));
  EXPECT_THROW(reader.Next(frame), EProtocolError);  // refused on the length alone

  TFrameReader big(1 << 20);
  std::vector<uint8_t> two = a;
  two.insert(two.end(), a.begin(), a.end());
  for (uint8_t b : two) {
    big.Feed(std::span(&b, 1));
  }
  ASSERT_TRUE(big.Next(frame));
  EXPECT_EQ(DecodeConnect(frame).second, TId{2});
  ASSERT_TRUE(big.Next(frame));
  EXPECT_FALSE(big.Next(frame));

  TFrameReader zero(16);
  uint8_t empty[4] = {0, 0, 0, 0};
  zero.Feed(empty);
  EXPECT_THROW(zero.Next(frame), EProtocolError);
}

TEST(TetheringProtocol, MessagesRoundTripAndDamageIsRefused) {
  THello h;
  h.ManagerId = RandomId();
  h.Text = u"Tessaro \u00e9";
  h.Nonce = RandomNonce();
  std::vector<uint8_t> f = EncodeHello(TMessageType::Challenge, h);
  std::vector<uint8_t> body(f.begin() + 4, f.end());
  THello back = DecodeHello(body);
  EXPECT_EQ(back.ManagerId, h.ManagerId);
  EXPECT_EQ(back.Text, h.Text);
  EXPECT_EQ(back.Nonce, h.Nonce);
  for (size_t cut = 1; cut < body.size(); ++cut)
    EXPECT_THROW(DecodeHello(std::span(body).first(cut)), EProtocolError) << cut;
  EXPECT_THROW(DecodeProof(body), EProtocolError);

  TResourceHeader r{TId{3}, TId{4}, u"Picture"};
  const uint8_t data[] = {9, 8, 7};
  f = EncodeResource(r, data);
  body.assign(f.begin() + 4, f.end());
  std::span<const uint8_t> got;
  EXPECT_EQ(DecodeResource(body, got).Hint, u"Picture");
  EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.end()), std::vector<uint8_t>({9, 8, 7}));
  body.push_back(0);
  EXPECT_THROW(DecodeResource(body, got), EProtocolError);

  TDiscoveryDatagram d{TDatagramKind::Answer, kProtocolVersion, RandomId(), u"Tessaro", 4321};
  std::string bytes = EncodeDatagram(d);
  auto decoded = DecodeDatagram(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->TcpPort, 4321);
  EXPECT_EQ(decoded->Text, u"Tessaro");
  bytes[0] = 'X';
  EXPECT_FALSE(DecodeDatagram(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())));
}

TEST(TetheringProtocol, ProofsDependOnPasswordSideAndNonces) {
  TNonce ni = RandomNonce(), nr = RandomNonce();
  TId a = RandomId(), b = RandomId();
  TMac m = PairingProof(true, "8063", ni, nr, a, b);
  EXPECT_TRUE(SameMac(m, PairingProof(true, "8063", ni, nr, a, b)));
  EXPECT_FALSE(SameMac(m, PairingProof(true, "8064", ni, nr, a, b)));
  EXPECT_FALSE(SameMac(m, PairingProof(false, "8063", ni, nr, a, b)));
  EXPECT_FALSE(SameMac(m, PairingProof(true, "8063", nr, ni, a, b)));
  EXPECT_EQ(IdFromText(IdText(a)), a);
  EXPECT_FALSE(IdFromText("xyz"));
}

// ---- managers over loopback

TEST(Tethering, ManagersOnOnePortFindEachOtherButNotThemselves) {
  const uint16_t port = FreeUdpPort();
  Node a(u"Tessaro", u"8063", port), b(u"Tessaro", u"8063", port), c(u"Other", u"8063", port);
  TTetheringManagerInfo found = a.Discover(u"Other");
  EXPECT_EQ(found.ManagerIdentifier, c.Manager.Identifier());
  EXPECT_EQ(found.ConnectionString, u"127.0.0.1:" + FromUtf8(std::to_string(c.Manager.TransportPort())));
  EXPECT_EQ(a.Found.size(), 2u);
  for (const auto& m : a.Found) EXPECT_NE(m.ManagerIdentifier, a.Manager.Identifier());
}

TEST(Tethering, PairingWithTheSamePasswordListsProfilesOnBothSides) {
  const uint16_t port = FreeUdpPort();
  Node a(u"Tessaro", u"8063", port, {u"TessaroApp1:A 1"});
  Node b(u"Tessaro", u"8063", port, {u"Other", u"TessaroApp1:B 2"});
  a.Manager.PairManager(a.Discover(u"Tessaro"));
  ASSERT_TRUE(WaitFor([&] { return a.ProfileLists > 0 && b.ProfileLists > 0; }));
  ASSERT_EQ(a.Manager.PairedManagers().size(), 1u);
  EXPECT_EQ(a.Manager.PairedManagers()[0].ManagerIdentifier, b.Manager.Identifier());
  ASSERT_EQ(b.Manager.PairedManagers().size(), 1u);
  const auto& remote = a.Manager.RemoteProfiles();
  ASSERT_EQ(remote.size(), 2u);
  EXPECT_EQ(remote[0].ProfileText, u"Other");
  EXPECT_EQ(remote[1].ProfileText, u"TessaroApp1:B 2");
  ASSERT_EQ(b.Manager.RemoteProfiles().size(), 1u);
  EXPECT_EQ(b.Manager.RemoteProfiles()[0].ProfileText, u"TessaroApp1:A 1");

  // A stream goes only to a profile it connected to.
  TMemoryStream s(TBytes{1, 2, 3, 4});
  s.SetPosition(4);
  EXPECT_FALSE(a.Profiles[0]->SendStream(remote[1], u"Picture", s));
  ASSERT_TRUE(a.Profiles[0]->Connect(remote[1]));
  ASSERT_TRUE(a.Profiles[0]->SendStream(remote[1], u"Picturex|y", s));
  ASSERT_TRUE(WaitFor([&] { return !b.Received.empty(); }));
  EXPECT_EQ(b.Received[0].first, u"Picturex|y");
  EXPECT_EQ(b.Received[0].second, TBytes({1, 2, 3, 4}));

  // Above the stream limit nothing is sent.
  TMemoryStream huge(TBytes((1 << 20) + 1, 7));
  EXPECT_FALSE(a.Profiles[0]->SendStream(remote[1], u"Big", huge));

  // Unpairing drops the remote profiles on both sides.
  a.Manager.UnPairManager(a.Manager.PairedManagers()[0]);
  EXPECT_TRUE(a.Manager.RemoteProfiles().empty());
  EXPECT_TRUE(WaitFor([&] { return b.Manager.PairedManagers().empty(); }));
  EXPECT_FALSE(a.Profiles[0]->SendStream(remote[1], u"Picture", s));
}

TEST(Tethering, PairingBothWaysAtOnceKeepsOneConnection) {
  const uint16_t port = FreeUdpPort();
  Node a(u"Tessaro", u"8063", port), b(u"Tessaro", u"8063", port);
  TTetheringManagerInfo toB = a.Discover(u"Tessaro"), toA = b.Discover(u"Tessaro");
  a.Manager.PairManager(toB);
  b.Manager.PairManager(toA);
  ASSERT_TRUE(WaitFor([&] { return a.ProfileLists > 0 && b.ProfileLists > 0; }));
  Settle();
  ASSERT_EQ(a.Manager.RemoteProfiles().size(), 1u);
  ASSERT_EQ(b.Manager.RemoteProfiles().size(), 1u);
  TMemoryStream s(TBytes{5});
  const TTetheringProfileInfo target = a.Manager.RemoteProfiles()[0];
  ASSERT_TRUE(a.Profiles[0]->Connect(target));
  ASSERT_TRUE(a.Profiles[0]->SendStream(target, u"Text", s));
  ASSERT_TRUE(WaitFor([&] { return b.Received.size() == 1; }));
}

TEST(Tethering, AnotherPasswordPairsNeitherSide) {
  const uint16_t port = FreeUdpPort();
  Node a(u"Tessaro", u"8063", port), b(u"Tessaro", u"1234", port);
  a.Manager.PairManager(a.Discover(u"Tessaro"));
  ASSERT_TRUE(WaitFor([&] { return a.Failures > 0 && b.Failures > 0; }));
  Settle();
  EXPECT_TRUE(a.Manager.PairedManagers().empty());
  EXPECT_TRUE(b.Manager.PairedManagers().empty());
  EXPECT_EQ(a.ProfileLists + b.ProfileLists, 0);
}

TEST(Tethering, AnEmptyPasswordPairsWithNobody) {
  const uint16_t port = FreeUdpPort();
  Node a(u"Tessaro", u"", port), b(u"Tessaro", u"", port);
  a.Manager.PairManager(a.Discover(u"Tessaro"));
  ASSERT_TRUE(WaitFor([&] { return a.Failures > 0; }));
  EXPECT_TRUE(b.Manager.PairedManagers().empty());
}

// A raw peer that skips the handshake is dropped before anything is read.
TEST(Tethering, NothingButTheHandshakeIsReadBeforePairing) {
  const uint16_t port = FreeUdpPort();
  Node b(u"Tessaro", u"8063", port);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"resource first", EncodeResource({TId{1}, RandomId(), u"Text"}, std::vector<uint8_t>{1})},
      {"profiles first", EncodeProfiles({{TId{1}, u"TessaroApp1:x", u"a"}})},
      {"a large frame", {0x00, 0x10, 0x00, 0x00, 8}},
  };
  for (const Case& c : cases) {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, b.Manager.TransportPort());
    ASSERT_TRUE(WaitFor([&] { return s.state() == QAbstractSocket::ConnectedState; })) << c.what;
    s.write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<qint64>(c.bytes.size()));
    EXPECT_TRUE(WaitFor([&] { return s.state() == QAbstractSocket::UnconnectedState; })) << c.what;
  }
  Settle();
  EXPECT_TRUE(b.Received.empty());
  EXPECT_TRUE(b.Manager.PairedManagers().empty());
}

}  // namespace
}  // namespace plat
