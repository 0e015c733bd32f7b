// LAN tethering between managers in this process, over loopback only: the
// discovery target is 127.255.255.255 and every port is one the test found
// free.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QProcess>
#include <QTcpSocket>
#include <QUdpSocket>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "platform/net/EventLoopWait.h"
#include "platform/net/TetheringPeers.h"
#include "platform/net/TetheringProtocol.h"
#include "platform/net/tethering/TetheringManager.h"
#include "support/FreePort.h"

namespace plat {
namespace {

using namespace tether;
using namespace tethertest;

// A message of the paired protocol as a plain frame.
std::vector<uint8_t> Framed(const std::vector<uint8_t>& message) {
  return Frame(FrameType(message), std::span(message).subspan(1));
}

// ---- the protocol without sockets

TEST(TetheringProtocol, FramesAreCutAtTheirLengthAndLimited) {
  TFrameReader reader(16);
  std::vector<uint8_t> a = Framed(EncodeConnect(TId{1}, TId{2}));  // 1 + 32 bytes: above 16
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

  // A frame the total limit does not admit is refused on its length, before
  // room is made for it; one admitted is held until read.
  TFrameReader counted(1 << 20);
  std::vector<size_t> asked;
  counted.Admit = [&](size_t length) {
    asked.push_back(length);
    return length < 1000;
  };
  std::vector<uint8_t> small = Framed(EncodeConnect(TId{1}, TId{2}));
  counted.Feed(std::span(small).first(10));
  EXPECT_FALSE(counted.Next(frame));
  EXPECT_EQ(counted.Held(), small.size());
  counted.Feed(std::span(small).subspan(10));
  ASSERT_TRUE(counted.Next(frame));
  EXPECT_EQ(asked, std::vector<size_t>({small.size()}));
  uint8_t declared[4] = {0x00, 0x00, 0x01, 0x00};  // 65536 bytes
  counted.Feed(declared);
  EXPECT_THROW(counted.Next(frame), EProtocolError);
  EXPECT_EQ(asked.back(), 65540u);
}

// A large frame's part is handed over without a copy; what followed it stays.
TEST(TetheringProtocol, ALargeFramesPartIsTakenAndTheNextFrameStillReads) {
  std::vector<uint8_t> big(3 << 20);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
  std::vector<uint8_t> bytes = Frame(TMessageType::Resource, big);
  const std::vector<uint8_t> next = Framed(EncodeConnect(TId{5}, TId{6}));
  bytes.insert(bytes.end(), next.begin(), next.begin() + 10);  // the next frame, cut
  TFrameReader reader(4 << 20);
  for (size_t at = 0; at < bytes.size(); at += 65536)
    reader.Feed(std::span(bytes).subspan(at, std::min<size_t>(65536, bytes.size() - at)));
  std::span<uint8_t> frame;
  ASSERT_TRUE(reader.Next(frame));
  const std::span<const uint8_t> part = std::span<const uint8_t>(frame).subspan(1 + 100, big.size() - 300);
  const std::vector<uint8_t> taken = reader.Take(part);
  EXPECT_TRUE(std::equal(taken.begin(), taken.end(), big.begin() + 100, big.begin() + 100 + taken.size()));
  EXPECT_EQ(taken.size(), big.size() - 300);
  EXPECT_LT(reader.Held(), size_t{1} << 20);
  reader.Feed(std::span(next).subspan(10));
  ASSERT_TRUE(reader.Next(frame));
  EXPECT_EQ(DecodeConnect(frame).second, TId{6});
}

TEST(TetheringProtocol, MessagesRoundTripAndDamageIsRefused) {
  THello h;
  h.ManagerId = RandomId();
  h.Text = u"Tessaro \u00e9";
  h.Nonce = RandomNonce();
  h.Salt = RandomSalt();
  std::vector<uint8_t> f = EncodeHello(TMessageType::Challenge, h);
  std::vector<uint8_t> body(f.begin() + 4, f.end());
  THello back = DecodeHello(body);
  EXPECT_EQ(back.ManagerId, h.ManagerId);
  EXPECT_EQ(back.Text, h.Text);
  EXPECT_EQ(back.Nonce, h.Nonce);
  EXPECT_EQ(back.Salt, h.Salt);
  // Hello and challenge carry public values only: no proof.
  EXPECT_EQ(f.size(), 4 + 1 + 2 + kIdSize + 2 + ToUtf8(h.Text).size() + kNonceSize + kSaltSize);
  std::vector<uint8_t> hello = EncodeHello(TMessageType::Hello, h);
  EXPECT_EQ(hello.size(), 4 + 1 + 2 + kIdSize + 2 + ToUtf8(h.Text).size() + kNonceSize);
  EXPECT_EQ(DecodeHello(std::span(hello).subspan(4)).Salt, TSalt{});
  for (size_t cut = 1; cut < body.size(); ++cut)
    EXPECT_THROW(DecodeHello(std::span(body).first(cut)), EProtocolError) << cut;
  EXPECT_THROW(DecodeProof(body), EProtocolError);
  // Proof and confirm: one MAC each, and neither is taken for the other.
  const TMac mac{7, 7, 7};
  const std::vector<uint8_t> proof = EncodeProof(mac), confirm = EncodeProof(mac, TMessageType::Confirm);
  EXPECT_EQ(DecodeProof(std::span(proof).subspan(4)), mac);
  EXPECT_EQ(DecodeProof(std::span(confirm).subspan(4), TMessageType::Confirm), mac);
  EXPECT_THROW(DecodeProof(std::span(confirm).subspan(4)), EProtocolError);
  EXPECT_THROW(DecodeProof(std::span(proof).subspan(4), TMessageType::Confirm), EProtocolError);

  TResourceHeader r{TId{3}, TId{4}, u"Picture"};
  const uint8_t data[] = {9, 8, 7};
  body = EncodeResource(r, data);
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

TEST(TetheringProtocol, TheCodeIsStretchedAndTheProofsBindBothSides) {
  EXPECT_GE(kPairingIterations, 100000);
  // The key against Python's own PBKDF2 with the iteration count the
  // protocol note gives: salt and the initiator's nonce.
  const TSalt salt = RandomSalt();
  const TNonce nonce = RandomNonce();
  auto hex = [](std::span<const uint8_t> bytes) {
    std::string out;
    for (uint8_t b : bytes) out += "0123456789abcdef"[b >> 4], out += "0123456789abcdef"[b & 15];
    return out;
  };
  QProcess py;
  py.start("/usr/bin/python3", {"-c",
                                "import hashlib,sys;print(hashlib.pbkdf2_hmac('sha256',b'K7M-code',b'DVXT-pair'+"
                                "bytes.fromhex(sys.argv[1]),100000,32).hex())",
                                QString::fromStdString(hex(salt) + hex(nonce))});
  ASSERT_TRUE(py.waitForFinished(30000));
  const TKey key = PairingKey("K7M-code", salt, nonce);
  EXPECT_EQ(py.readAllStandardOutput().trimmed().toStdString(), hex(key));
  // The same salt with another initiator's nonce stretches to another key:
  // a salt the responder chose serves one exchange only.
  TNonce otherNonce = nonce;
  otherNonce[31] ^= 1;
  EXPECT_NE(PairingKey("K7M-code", salt, otherNonce), key);

  TTranscript t{nonce, RandomNonce(), RandomId(), RandomId(), salt};
  const TMac m = PairingProof(true, key, t);
  EXPECT_TRUE(SameMac(m, PairingProof(true, key, t)));
  EXPECT_FALSE(SameMac(m, PairingProof(true, PairingKey("K7M-codf", salt, nonce), t)));
  EXPECT_FALSE(SameMac(m, PairingProof(false, key, t)));
  for (int field = 0; field < 5; ++field) {
    TTranscript other = t;
    switch (field) {
      case 0: other.InitiatorNonce[0] ^= 1; break;
      case 1: other.ResponderNonce[0] ^= 1; break;
      case 2: other.InitiatorId[0] ^= 1; break;
      case 3: other.ResponderId[0] ^= 1; break;
      case 4: other.Salt[0] ^= 1; break;
    }
    EXPECT_FALSE(SameMac(m, PairingProof(true, key, other))) << field;
  }
  const TChannelKeys k = ChannelKeys(key, t);
  EXPECT_NE(k.InitiatorToResponder, k.ResponderToInitiator);
  EXPECT_NE(k.InitiatorToResponder, key);
  EXPECT_EQ(IdFromText(IdText(t.InitiatorId)), t.InitiatorId);
  EXPECT_FALSE(IdFromText("xyz"));
}

TEST(TetheringProtocol, SealedFramesOpenOnceInOrderAndNeverWhenChanged) {
  const TKey key{1, 2, 3};
  auto open = [](TSealer& in, std::vector<uint8_t> sealed) {
    TFrameReader reader(1 << 20);
    reader.Feed(sealed);
    std::span<uint8_t> f;
    if (!reader.Next(f)) throw EProtocolError(std::string_view("cut"));
    auto m = in.Open(f);
    return std::vector<uint8_t>(m.begin(), m.end());
  };
  TSealer out(key), in(key);
  const std::vector<uint8_t> a = EncodeConnect(TId{1}, TId{2}), b = EncodeConnect(TId{3}, TId{4});
  const std::vector<uint8_t> sa = out.Seal(a), sb = out.Seal(b);
  EXPECT_EQ(sa.size(), TSealer::SealedSize(a.size()));
  EXPECT_EQ(std::search(sa.begin(), sa.end(), a.begin() + 1, a.begin() + 17), sa.end());  // not in the clear
  EXPECT_EQ(open(in, sa), a);
  EXPECT_EQ(open(in, sb), b);
  {  // a replay, or frames out of order, do not open
    TSealer again(key);
    EXPECT_EQ(open(again, sa), a);
    EXPECT_THROW(open(again, sa), EProtocolError);
    TSealer swapped(key);
    EXPECT_THROW(open(swapped, sb), EProtocolError);
  }
  for (size_t at = 0; at < sa.size(); ++at) {  // every bit of every byte, the length included
    for (int bit = 0; bit < 8; ++bit) {
      std::vector<uint8_t> damaged = sa;
      damaged[at] ^= static_cast<uint8_t>(1 << bit);
      TSealer fresh(key);
      EXPECT_THROW(open(fresh, damaged), EProtocolError) << at << " " << bit;
    }
  }
  TSealer wrongKey(TKey{9});
  EXPECT_THROW(open(wrongKey, sa), EProtocolError);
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
  // A copy: the list itself goes with the pairing.
  const std::vector<TTetheringProfileInfo> remote = a.Manager.RemoteProfiles();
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
      {"resource first", Framed(EncodeResource({TId{1}, RandomId(), u"Text"}, std::vector<uint8_t>{1}))},
      {"profiles first", Framed(EncodeProfiles({{TId{1}, u"TessaroApp1:x", u"a"}}))},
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

// ---- attacks over loopback, by the Python peer

TEST(TetheringAttack, APeerWithTheCodePairsOverTheSealedChannel) {
  const uint16_t port = FreeUdpPort();
  Node b(u"Tessaro", u"K7M-code-42", port);
  PyPeer py({"--connect", PortText(b), "--password", "K7M-code-42", "--resource", "Textfrom python=hello"});
  const std::string out = py.Finish();
  EXPECT_TRUE(Has(out, "paired")) << out;
  ASSERT_TRUE(WaitFor([&] { return b.Received.size() == 1; })) << out;
  EXPECT_EQ(b.Received[0].first, u"Textfrom python");
  EXPECT_EQ(b.Received[0].second, TBytes({'h', 'e', 'l', 'l', 'o'}));
}

// Anyone can connect and say hello: what comes back must not let a code be
// checked offline. The reply is the challenge of public values and nothing
// else; the right code, tried against every 32 bytes of it, matches no proof.
TEST(TetheringAttack, AHelloGetsNothingToCheckACodeAgainst) {
  const uint16_t port = FreeUdpPort();
  const std::string code = "K7M-code-42";
  Node b(u"Tessaro", FromUtf8(code), port);
  PyPeer probe({"--connect", PortText(b), "--mode", "probe"});
  probe.Finish();
  auto hex = [&](const std::string& prefix) {
    std::vector<uint8_t> bytes;
    for (const std::string& line : probe.Lines())
      if (line.rfind(prefix, 0) == 0)
        for (size_t i = prefix.size(); i + 1 < line.size(); i += 2)
          bytes.push_back(static_cast<uint8_t>(std::stoi(line.substr(i, 2), nullptr, 16)));
    return bytes;
  };
  const std::vector<uint8_t> hello = hex("hello "), reply = hex("reply ");
  ASSERT_FALSE(hello.empty());
  ASSERT_EQ(reply.size(), 4 + 1 + 2 + kIdSize + 2 + 7 + kNonceSize + kSaltSize);
  const THello h = DecodeHello(std::span(hello).subspan(4));
  const THello c = DecodeHello(std::span(reply).subspan(4));
  EXPECT_EQ(FrameType(std::span(reply).subspan(4)), TMessageType::Challenge);
  const TTranscript t{h.Nonce, c.Nonce, h.ManagerId, c.ManagerId, c.Salt};
  const TKey key = PairingKey(code, c.Salt, h.Nonce);
  for (const TMac& derived : {PairingProof(true, key, t), PairingProof(false, key, t)})
    EXPECT_EQ(std::search(reply.begin(), reply.end(), derived.begin(), derived.end()), reply.end());
  Settle();
  EXPECT_EQ(b.Failures, 0);  // a hello alone is no attempt
}

// The side that connects proves first, so a rogue responder that answered
// a discovery receives the proof: each guess against it costs a full
// stretch of the code, and the pairing fails without a confirmation.
TEST(TetheringAttack, ARogueResponderGetsOneStretchedProofAndNoPairing) {
  const uint16_t port = FreeUdpPort();
  Node a(u"Tessaro", u"K7M-code-42", port);
  PyPeer rogue({"--mode", "rogue"});
  const std::string listening = rogue.WaitLine("listening ");
  ASSERT_FALSE(listening.empty());
  a.Manager.PairManager({u"", u"Tessaro", FromUtf8("127.0.0.1:" + listening.substr(10))});
  const std::string out = rogue.Finish();
  EXPECT_TRUE(Has(out, "hello 1 " + std::to_string(2 + kIdSize + 2 + 7 + kNonceSize))) << out;
  EXPECT_TRUE(Has(out, "frame 3 " + std::to_string(kMacSize))) << out;
  EXPECT_TRUE(Has(out, "closed")) << out;
  EXPECT_GE(kPairingIterations, 100000);
  ASSERT_TRUE(WaitFor([&] { return a.Failures == 1; }, 10000));
  EXPECT_TRUE(a.Manager.PairedManagers().empty());
}

// A rogue responder that gives every initiator the same salt gains nothing
// from it: the initiator's nonce is stretched with the code, so a table of
// codes stretched for that salt checks no proof, and the two exchanges
// stretch the right code to two different keys.
TEST(TetheringAttack, ARogueSaltServesOneExchangeOnly) {
  const uint16_t port = FreeUdpPort();
  const std::string code = "K7M-code-42";
  Node a(u"Tessaro", FromUtf8(code), port);
  PyPeer rogue({"--mode", "rogue", "--salt", "00112233445566778899aabbccddeeff", "--password", code});
  const std::string listening = rogue.WaitLine("listening ");
  ASSERT_FALSE(listening.empty());
  const TTetheringManagerInfo info{u"", u"Tessaro", FromUtf8("127.0.0.1:" + listening.substr(10))};
  for (int exchange = 1; exchange <= 2; ++exchange) {
    a.Manager.PairManager(info);
    ASSERT_TRUE(WaitFor([&] { return a.Failures == exchange; }, 15000)) << exchange;
  }
  const std::string out = rogue.Finish();
  std::vector<std::string> keys;
  int table = 0;
  for (const std::string& line : rogue.Lines()) {
    if (line.rfind("table ", 0) == 0) {
      ++table;
      EXPECT_EQ(line, "table no") << out;
    }
    if (line.rfind("exchange ", 0) == 0) {
      EXPECT_TRUE(line.ends_with(" yes")) << out;  // the proof is the code's, stretched for this exchange
      keys.push_back(line.substr(9, 64));
    }
  }
  EXPECT_EQ(table, 2) << out;
  ASSERT_EQ(keys.size(), 2u) << out;
  EXPECT_NE(keys[0], keys[1]);
  EXPECT_TRUE(a.Manager.PairedManagers().empty());
}

TEST(TetheringAttack, ReplaysAndChangedBitsEndTheConnection) {
  const uint16_t port = FreeUdpPort();
  Node b(u"Tessaro", u"K7M-code-42", port);
  std::string out = PyPeer({"--connect", PortText(b), "--password", "K7M-code-42", "--mode", "replay"}).Finish();
  EXPECT_TRUE(Has(out, "paired")) << out;
  EXPECT_TRUE(Has(out, "\nclosed")) << out;         // the sealed frame sent again
  EXPECT_TRUE(Has(out, "replay closed")) << out;   // the old hello and proof
  out = PyPeer({"--connect", PortText(b), "--password", "K7M-code-42", "--mode", "flip", "--resource",
                "Textafter=never taken"})
            .Finish();
  EXPECT_TRUE(Has(out, "paired")) << out;
  EXPECT_TRUE(Has(out, "closed")) << out;
  Settle();
  EXPECT_TRUE(b.Received.empty());
  EXPECT_TRUE(b.Manager.PairedManagers().empty());
}

TEST(TetheringAttack, WrongCodesAreTurnedAwayForLongerEachTime) {
  const double slow = RunSlowness();
  const int delay = Times(300, slow);
  const uint16_t port = FreeUdpPort();
  Node b(u"Tessaro", u"K7M-code-42", port, {u"P"}, [&](TTetheringSettings& s) {
    SlowDown(s, slow);
    s.FailureDelayMs = delay;
  });
  PyPeer py({"--connect", PortText(b), "--password", "wrong", "--mode", "guess", "--tries", "20", "--gap",
             std::to_string(0.1 * slow)});
  py.Finish();
  std::vector<double> failed;
  int refused = 0;
  for (const std::string& line : py.Lines()) {
    if (line.rfind("failed ", 0) == 0) failed.push_back(std::stod(line.substr(7)));
    if (line.rfind("refused ", 0) == 0) ++refused;
    EXPECT_EQ(line.find("paired"), std::string::npos);
  }
  ASSERT_GE(failed.size(), 7u);
  EXPECT_EQ(failed.size() + refused, 20u);
  EXPECT_GT(refused, 0);
  ASSERT_TRUE(WaitFor([&] { return b.Failures == static_cast<int>(failed.size()); }));
  // Five tries are free; then each failure turns the address away twice as long.
  for (size_t i = 0; i < failed.size(); ++i) {
    EXPECT_EQ(b.FailureList[i].Address, u"127.0.0.1");
    EXPECT_EQ(b.FailureList[i].RetryDelayMs, i < 4 ? 0 : delay << (i - 4)) << i;
  }
  for (size_t i = 5; i < failed.size(); ++i)
    EXPECT_GE(failed[i] - failed[i - 1], delay / 1000.0 * (1 << (i - 5)) * 0.95) << i;
  EXPECT_TRUE(b.Manager.PairedManagers().empty());
}

TEST(TetheringAttack, AFloodOfConnectionsLeavesRoomForRealPeers) {
  const double slow = RunSlowness();
  const auto slower = [slow](TTetheringSettings& s) { SlowDown(s, slow); };
  const uint16_t port = FreeUdpPort();
  Node b(u"Tessaro", u"K7M-code-42", port, {u"P"}, slower), a(u"Tessaro", u"K7M-code-42", port, {u"P"}, slower),
      c(u"Tessaro", u"K7M-code-42", port, {u"P"}, slower);
  const TTetheringManagerInfo toB = [&] {
    c.Discover(u"Tessaro");
    for (const auto& m : c.Found)
      if (m.ManagerIdentifier == b.Manager.Identifier()) return m;
    return TTetheringManagerInfo{};
  }();
  c.Manager.PairManager(toB);  // paired before the flood
  ASSERT_TRUE(WaitFor([&] { return b.Manager.PairedManagers().size() == 1; }));

  std::string sources;
  for (int i = 2; i <= 11; ++i) sources += (sources.empty() ? "" : ",") + ("127.0.0." + std::to_string(i));
  PyPeer flood(
      {"--connect", PortText(b), "--mode", "flood", "--count", "200", "--sources", sources, "--hold", HoldFor(4, slow)});
  const std::string held = flood.WaitLine("held ");
  ASSERT_FALSE(held.empty());
  // Most were turned away at once: the responder holds its pool of pending
  // handshakes (16) and, while it is busy, what waits in its accept queue.
  EXPECT_LT(std::stoi(held.substr(5)), 100);
  // While 200 connections knock, a real peer pairs and the paired one stays.
  a.Manager.PairManager(toB);
  EXPECT_TRUE(
      WaitFor([&] { return b.Manager.PairedManagers().size() == 2 && a.ProfileLists > 0; }, Times(4000, slow)));
  flood.Finish();
  EXPECT_EQ(c.Manager.PairedManagers().size(), 1u);
}

// Sixteen addresses each hold one silent connection and open it again as
// soon as it is closed: a peer with the code still pairs, each time within
// its normal time, and the connections turned away are reported.
TEST(TetheringAttack, SilentConnectionsFromManyAddressesLockNobodyOut) {
  const double slow = RunSlowness();
  const auto slower = [slow](TTetheringSettings& s) { SlowDown(s, slow); };
  const uint16_t port = FreeUdpPort();
  Node b(u"Tessaro", u"K7M-code-42", port, {u"P"}, slower), a(u"Tessaro", u"K7M-code-42", port, {u"P"}, slower);
  TRefusedConnections refused;
  b.Manager.OnConnectionsRefused = [&](TTetheringManager&, const TRefusedConnections& r) { refused = r; };
  const TTetheringManagerInfo toB = [&] {
    a.Discover(u"Tessaro");
    for (const auto& m : a.Found)
      if (m.ManagerIdentifier == b.Manager.Identifier()) return m;
    return TTetheringManagerInfo{};
  }();
  std::string sources;
  for (int i = 2; i <= 17; ++i) sources += (sources.empty() ? "" : ",") + ("127.0.0." + std::to_string(i));
  PyPeer hold(
      {"--connect", PortText(b), "--mode", "hold", "--sources", sources, "--hold", HoldFor(25, slow), "--count", "4000"});
  ASSERT_EQ(hold.WaitLine("holding "), "holding 16");
  Settle(300);  // every place of the pool is taken
  int paired = 0;
  for (int i = 0; i < 10; ++i) {
    a.Manager.PairManager(toB);
    if (WaitFor([&] { return a.Manager.PairedManagers().size() == 1; }, Times(3000, slow))) ++paired;
    if (!a.Manager.PairedManagers().empty()) a.Manager.UnPairManager(a.Manager.PairedManagers()[0]);
    WaitFor([&] { return b.Manager.PairedManagers().empty(); }, Times(2000, slow));
  }
  EXPECT_EQ(paired, 10);
  EXPECT_TRUE(WaitFor([&] { return refused.Count >= 16; }, Times(5000, slow))) << refused.Count;
  EXPECT_TRUE(refused.LastAddress.starts_with(u"127.0.0.")) << ToUtf8(refused.LastAddress);
}

// Addresses 127.0.1.1 to 127.0.1.n (loopback aliases), joined with commas.
std::string AliasSources(int n) {
  std::string sources;
  for (int i = 1; i <= n; ++i) sources += (sources.empty() ? "" : ",") + ("127.0.1." + std::to_string(i));
  return sources;
}

// 250 addresses each send a hello and a random proof in one write, and
// again as soon as the connection closes: every proof costs a stretch of the
// code, far more than the responder can do. Proofs wait one for each address
// and are checked fairly across addresses, so a peer with the code still
// pairs within 30 s (on an unloaded machine), while the flood goes on.
TEST(TetheringAttack, AFloodOfProofsFromManyAddressesLocksNobodyOut) {
  const double slow = RunSlowness();
  const auto slower = [slow](TTetheringSettings& s) { SlowDown(s, slow); };
  const uint16_t port = FreeUdpPort();
  Node b(u"Tessaro", u"K7M-code-42", port, {u"P"}, slower), a(u"Tessaro", u"K7M-code-42", port, {u"P"}, slower);
  const TTetheringManagerInfo toB = [&] {
    a.Discover(u"Tessaro");
    for (const auto& m : a.Found)
      if (m.ManagerIdentifier == b.Manager.Identifier()) return m;
    return TTetheringManagerInfo{};
  }();
  PyPeer flood(
      {"--connect", PortText(b), "--mode", "proofs", "--sources", AliasSources(250), "--hold", HoldFor(40, slow),
       "--count", "60000"});
  ASSERT_EQ(flood.WaitLine("flooding"), "flooding");
  QElapsedTimer clock;
  clock.start();
  Settle(Times(1000, slow));  // the flood has filled the queue of proofs
  const int bound = Times(30000, slow);
  int tries = 0;
  bool paired = false;
  while (!paired && clock.elapsed() < bound) {
    ++tries;
    const int failures = a.Failures;
    a.Manager.PairManager(toB);
    WaitFor([&] { return !a.Manager.PairedManagers().empty() || a.Failures > failures; }, Times(8000, slow));
    paired = !a.Manager.PairedManagers().empty();
    if (!paired) Settle(300);  // and tries again, as a user would
  }
  const qint64 took = clock.elapsed();
  std::string why;
  for (const TPairingFailure& f : a.FailureList) why += ToUtf8(f.Reason) + "; ";
  EXPECT_TRUE(paired) << tries << " tries in " << took << " ms: " << why;
  EXPECT_LT(took, bound) << tries << " tries";
  // The flood was real: many of its proofs were stretched and failed.
  EXPECT_GT(b.Failures, 10);
  std::cout << "paired after " << took << " ms, " << tries << " tries (" << why << "); " << b.Failures
            << " failed proofs\n";
}

// A rogue answers a discovery with 256 fake managers: most accept and say
// nothing, one in 32 answers the hello and then says nothing (each of those
// costs this side a stretch of the code). Tried a few at a time, each with a
// short time to answer, they hold up a pairing only a while: the real
// manager, asked for last, pairs within 30 s (on an unloaded machine).
TEST(TetheringAttack, FakeDiscoveryAnswersDoNotKeepTheRealPeerAway) {
  // The fakes hold the pairings up by the managers' times to answer, not by
  // work: those stay as they are, and only the bound grows with the load.
  const double slow = RunSlowness();
  const uint16_t port = FreeUdpPort();
  Node b(u"Tessaro", u"K7M-code-42", port);
  PyPeer rogue({"--port", std::to_string(port), "--mode", "fakes", "--count", "256", "--answering", "32", "--hold",
                HoldFor(40, slow)});
  ASSERT_EQ(rogue.WaitLine("ready"), "ready");
  // A asks no more while it pairs: B answering a later discovery would take
  // a place ahead of the fakes (the rogue transports' suite tests that), and
  // this case holds B to the last place, behind every fake.
  Node a(u"Tessaro", u"K7M-code-42", port, {u"P"}, [](TTetheringSettings& s) { s.RediscoverForMs = 0; });
  for (int i = 0; i < 5 && a.Found.size() != 257; ++i) {  // a busy machine answers late
    a.Discovered = false;
    a.Manager.DiscoverManagers(Times(2000, slow));
    ASSERT_TRUE(WaitFor([&] { return a.Discovered; }, Times(15000, slow)));
  }
  ASSERT_EQ(a.Found.size(), 257u);
  std::vector<TTetheringManagerInfo> order;
  for (const auto& m : a.Found)
    if (m.ManagerIdentifier != b.Manager.Identifier()) order.push_back(m);
  for (const auto& m : a.Found)
    if (m.ManagerIdentifier == b.Manager.Identifier()) order.push_back(m);
  ASSERT_EQ(order.back().ManagerIdentifier, b.Manager.Identifier());
  QElapsedTimer clock;
  clock.start();
  for (const auto& m : order) a.Manager.PairManager(m);  // as the program does, in list order
  EXPECT_TRUE(WaitFor([&] { return !a.Manager.PairedManagers().empty(); }, Times(30000, slow)));
  const qint64 took = clock.elapsed();
  EXPECT_LT(took, Times(30000, slow));
  ASSERT_EQ(a.Manager.PairedManagers().size(), 1u);
  EXPECT_EQ(a.Manager.PairedManagers()[0].ManagerIdentifier, b.Manager.Identifier());
  EXPECT_GE(a.Failures, 200);  // the fakes before it were tried and given up
  std::cout << "paired after " << took << " ms; " << a.Failures << " fakes given up\n";
}

// A copy starts while a rogue answers every discovery with 1,024 made-up
// managers, each of which answers a hello with a valid challenge and takes
// the proof without ever confirming it (a stretch of the code each). The
// answers of the burst are not lost before they are read; the real peer's
// comes last, and when a list has no room for it the copy finds it when it
// asks again (it does while it has paired with nobody) and tries it before
// the fakes still waiting. It tries no fake twice and pairs with the real
// peer within 15 s (on an unloaded machine), in each of five starts: each a
// case of its own, so that they run side by side. A rogue with an address of
// its own (another machine) gets one place in the copy's list before the
// real peer's answer, however many it sends.
class TetheringAttackBurst : public ::testing::TestWithParam<std::tuple<int, int>> {};  // (rogue, start)

TEST_P(TetheringAttackBurst, ABurstOfFakeAnswersAtTheStartHidesNoPeer) {
#if defined(__SANITIZE_ADDRESS__)
  // Under the sanitizer the event loop turns several times slower: the real
  // peer's connection waits longer than its time to pair and its address is
  // turned away, so the 15 s bound says nothing about the program.
  GTEST_SKIP() << "a bound on time, for the program as built for use";
#endif
  const std::string code = "K7M-code-42";
  int64_t systemMax = 0;
  std::ifstream("/proc/sys/net/core/rmem_max") >> systemMax;
  const struct {
    const char* what;
    std::string source;  // the rogue's address; empty: the discovery port's, as the real peer's
  } cases[] = {{"from the real peer's address", ""}, {"from an address of its own", "127.0.0.2"}};
  const auto& c = cases[std::get<0>(GetParam())];
  const int run = std::get<1>(GetParam());
  SCOPED_TRACE(std::string(c.what) + ", start " + std::to_string(run));
  const double slow = RunSlowness();
  const auto slower = [slow](TTetheringSettings& s) { SlowDown(s, slow); };
  const uint16_t port = FreeUdpPort();
  Node b(u"Tessaro", FromUtf8(code), port, {u"P"}, slower);
  std::vector<std::string> args = {"--port",      std::to_string(port), "--mode", "fakes",          "--count", "1024",
                                    "--answering", "1",                  "--hold", HoldFor(30, slow)};
  if (!c.source.empty()) args.insert(args.end(), {"--source", c.source});
  PyPeer rogue(args);
  ASSERT_EQ(rogue.WaitLine("ready"), "ready") << rogue.Finish(1000);
  TRefusedConnections refusedByB;
  b.Manager.OnConnectionsRefused = [&](TTetheringManager&, const TRefusedConnections& r) { refusedByB = r; };
  Node a(u"Tessaro", FromUtf8(code), port, {u"P"}, slower);
  std::vector<std::vector<TTetheringManagerInfo>> lists;
  a.Manager.OnEndManagersDiscovery = [&](TTetheringManager& m, const std::vector<TTetheringManagerInfo>& list) {
    lists.push_back(list);
    for (const auto& info : list)  // as the program does, in list order
      if (info.ManagerText == u"Tessaro") m.PairManager(info);
  };
  QElapsedTimer clock;
  clock.start();
  a.Manager.DiscoverManagers();
  // The window is still being built: for a while nothing is read, and
  // the burst lands in the socket before the real peer (which shares
  // this loop) answers.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const bool paired =
      WaitFor([&] { return !a.Manager.PairedManagers().empty(); }, static_cast<int>(Times(15000, slow) - clock.elapsed()));
  const qint64 took = clock.elapsed();
  EXPECT_TRUE(paired) << lists.size() << " discoveries, " << a.Failures << " failed pairings" << [&] {
    std::string why;
    for (const TPairingFailure& f : a.FailureList)
      if (f.ManagerIdentifier == b.Manager.Identifier()) why += "; with the real peer: " + ToUtf8(f.Reason);
    for (const TPairingFailure& f : b.FailureList) why += "; the real peer's: " + ToUtf8(f.Reason);
    if (refusedByB.Count > 0)
      why += "; the real peer turned away " + std::to_string(refusedByB.Count) + ", the last: " +
             ToUtf8(refusedByB.LastReason);
    return why;
  }();
  ASSERT_FALSE(lists.empty());
  EXPECT_EQ(rogue.WaitLine("answered"), "answered 1024");
  if (paired) {
    ASSERT_EQ(a.Manager.PairedManagers().size(), 1u);
    EXPECT_EQ(a.Manager.PairedManagers()[0].ManagerIdentifier, b.Manager.Identifier());
  }
  const auto& first = lists.front();
  const auto real = std::find_if(first.begin(), first.end(),
                                 [&](const auto& m) { return m.ManagerIdentifier == b.Manager.Identifier(); });
  // Where the system allows the buffer asked for, none of the 1,025
  // answers is lost before it is read: as many are kept as a list holds.
  if (systemMax >= 2 << 20) {
    EXPECT_EQ(first.size(), 1024u);
  }
  if (!c.source.empty()) {
    ASSERT_NE(real, first.end());
    EXPECT_LT(real - first.begin(), 2);
  }
  // No fake that took a proof was tried twice.
  std::map<UString, int> tries;
  for (const TPairingFailure& f : a.FailureList) ++tries[f.ManagerIdentifier];
  for (const auto& [id, n] : tries) EXPECT_EQ(n, 1) << ToUtf8(id);
  std::cout << c.what << ", start " << run << ": paired after " << took << " ms, the real peer's answer "
            << (real == first.end() ? std::string("not") : std::to_string(real - first.begin() + 1) + " of")
            << " the first list's " << first.size() << ", " << a.Failures << " fakes given up, " << lists.size()
            << " discoveries\n";
}

INSTANTIATE_TEST_SUITE_P(FiveStarts, TetheringAttackBurst,
                         ::testing::Combine(::testing::Values(0, 1), ::testing::Range(1, 6)),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
                           return std::string(std::get<0>(info.param) == 0 ? "FromTheRealPeersAddress"
                                                                           : "FromAnAddressOfItsOwn") +
                                  std::to_string(std::get<1>(info.param));
                         });

// With nobody to pair with, a copy asks again for a while: a manager that
// took its proof and never confirmed it is not tried again in that time,
// one that was busy (accepted the connection and did not answer in time) is.
// Then the copy stops asking.
TEST(TetheringAttack, ASearchTriesBusyManagersAgainButNotThoseThatTookAProof) {
  const uint16_t port = FreeUdpPort();
  const double slow = RunSlowness();
  PyPeer rogue({"--port", std::to_string(port), "--mode", "fakes", "--count", "8", "--answering", "2", "--hold",
                HoldFor(15, slow)});
  ASSERT_EQ(rogue.WaitLine("ready"), "ready") << rogue.Finish(1000);
  std::map<UString, std::string> kind;  // fake id -> challenge | silent
  for (const std::string& line : rogue.Lines())
    if (line.rfind("fake ", 0) == 0) kind[FromUtf8(line.substr(5, 32))] = line.substr(38);
  ASSERT_EQ(kind.size(), 8u);
  Node a(u"Tessaro", u"K7M-code-42", port, {u"P"}, [&](TTetheringSettings& s) {
    s.RediscoverFirstMs = 300;
    s.RediscoverMaxMs = 600;
    s.RediscoverForMs = 7000;
    s.HandshakeTimeoutMs = 1500;
    SlowDown(s, slow);
  });
  int discoveries = 0;
  a.Manager.OnEndManagersDiscovery = [&](TTetheringManager& m, const std::vector<TTetheringManagerInfo>& list) {
    ++discoveries;
    for (const auto& info : list) m.PairManager(info);
  };
  a.Manager.DiscoverManagers();
  Settle(Times(9000, slow));
  const int asked = discoveries;
  EXPECT_GE(asked, 4);
  Settle(Times(1500, slow));
  EXPECT_EQ(discoveries, asked) << "asked again after the search's time";
  std::map<UString, int> tries;
  for (const TPairingFailure& f : a.FailureList) ++tries[f.ManagerIdentifier];
  for (const auto& [id, k] : kind) {
    if (k == "challenge") {
      EXPECT_EQ(tries[id], 1) << ToUtf8(id) << " took a proof";
    } else {
      EXPECT_GE(tries[id], 2) << ToUtf8(id) << " was busy";
    }
  }
}


// A rogue that learned B's id by asking, as anyone may, answers A's every
// query with that id and a port of its own before B does, answers the hello
// with a challenge under B's id, takes A's proof and closes. A still pairs
// with B: what a search leaves out is the transport that took the proof, not
// the id it was announced with. The rogue that knows it answers from a new
// port each time: each is tried once, and B still pairs.
TEST(TetheringAttack, ARogueAnsweringWithARealPeersIdKeepsThatPeerOutOfNoSearch) {
  for (const bool fresh : {false, true}) {
    SCOPED_TRACE(fresh ? "a new port for each answer" : "one port");
    const uint16_t port = FreeUdpPort();
    Node b(u"Tessaro", u"K7M-code-42", port);
    std::vector<std::string> args = {"--port", std::to_string(port), "--mode", "shadow", "--hold", "40"};
    if (fresh) args.push_back("--fresh");
    PyPeer rogue(args);
    // The rogue asks; B answers on this loop.
    EXPECT_EQ(rogue.WaitLine("shadowing"), "shadowing " + ToUtf8(b.Manager.Identifier())) << rogue.Finish(1000);
    Node a(u"Tessaro", u"K7M-code-42", port, {u"P"}, [](TTetheringSettings& s) {
      s.RediscoverFirstMs = 500;
      s.RediscoverMaxMs = 1000;
    });
    PairWithEveryManagerFound(a);
    QElapsedTimer clock;
    clock.start();
    a.Manager.DiscoverManagers();
    // B shares this loop: the rogue's answer comes first.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const bool paired = WaitFor([&] { return LinkedTo(a, b); }, 25000);
    EXPECT_TRUE(paired) << "after " << clock.elapsed() << " ms, " << a.Failures << " failed pairings"
                        << FailuresWith(a, b);
    EXPECT_FALSE(rogue.WaitLine("proof", 1000).empty()) << "the rogue was never tried";
    std::cout << (fresh ? "new ports" : "one port") << ": paired after " << clock.elapsed() << " ms, "
              << a.Failures << " failed pairings\n";
  }
}

// One process sends discovery answers, 25,000 a second (and 60,000), each
// with an id of its own, from 4,096 addresses, from A's first query on,
// while A searches (it asks again while it has paired with nobody).
// Meanwhile A's discovery port is asked every 200 ms: A answers every query
// soon, the answers of the flood cost it little each and its reading leaves
// the loop its turn however fast they come.
TEST(TetheringAttack, AFloodOfAnswersDuringASearchLeavesTheLoopFree) {
  for (const char* rate : {"25000", "60000"}) {
    SCOPED_TRACE(std::string(rate) + " answers a second");
    const uint16_t port = FreeUdpPort();
    Node a(u"Tessaro", u"K7M-code-42", port);
    PairWithEveryManagerFound(a);  // the fakes' transports say nothing: each pairing gives up soon
    PyPeer flood({"--port", std::to_string(port), "--mode", "answers", "--target", ToUtf8(a.Manager.Identifier()),
                  "--count", "4096", "--rate", rate, "--hold", "10"});
    ASSERT_EQ(flood.WaitLine("ready", 30000), "ready") << flood.Finish(1000);
    a.Manager.DiscoverManagers();
    const std::string out = flood.Finish(60000);
    int probes = 0, lost = 0;
    double median = -1, worst = -1;
    for (const std::string& line : flood.Lines())
      if (line.rfind("probes ", 0) == 0)
        std::sscanf(line.c_str(), "probes %d lost %d median %lf worst %lf", &probes, &lost, &median, &worst);
    // Bounds for a loaded machine; without the flood the answers take a few
    // ms. (Under the address sanitizer the loop turns several times slower:
    // a probe lost, 2 s, stays the bound of the worst.)
#if defined(__SANITIZE_ADDRESS__)
    constexpr double kWorstMs = 2000;
#else
    constexpr double kWorstMs = 1000;
#endif
    EXPECT_GE(probes, 30) << out;
    EXPECT_LE(lost, 1) << out;
    EXPECT_LT(median, 250) << out;
    EXPECT_LT(worst, kWorstMs) << out;
    EXPECT_TRUE(a.Discovered) << "no discovery ended";
    std::cout << rate << " a second: " << out;
  }
}

// A rogue answers every query with 1,024 made-up managers, each of which
// answers a hello with a valid challenge and takes the proof without ever
// confirming it. A starts while B is asking too: both try every fake (a
// stretch of the code each), and each must still check the other's proof
// before the other stops waiting for the confirmation. The two link (within
// 40 s on an unloaded machine), and the link holds while the pairings still
// waiting behind it are tried (among them the second connection between the
// two, which must not close the link): until each side has given up every
// fake it was asked to pair with, and a connection's time to pair after
// that.
TEST(TetheringAttack, ABurstOfFakeAnswersAtBothEndsLeavesTheRealPairLinked) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a bound on time, for the program as built for use";
#endif
  const double slow = RunSlowness();
  // A time to pair that a user may set on a quick network: each side must
  // check the other's proof within it while its own fakes wait to be
  // stretched, and every fake that took a proof is given up after it.
  const auto quick = [slow](TTetheringSettings& s) {
    s.HandshakeTimeoutMs = 2000;
    SlowDown(s, slow);
  };
  const uint16_t port = FreeUdpPort();
  Node b(u"Tessaro", u"K7M-code-42", port, {u"P"}, quick), a(u"Tessaro", u"K7M-code-42", port, {u"P"}, quick);
  PyPeer rogue({"--port", std::to_string(port), "--mode", "fakes", "--count", "1024", "--answering", "1", "--hold",
                HoldFor(60, slow)});
  ASSERT_EQ(rogue.WaitLine("ready"), "ready") << rogue.Finish(1000);
  // Pairs with every manager a discovery lists, as the program does, and
  // keeps the fakes' ids.
  std::set<UString> fakesOf[2];
  const auto pairWithEveryone = [&](Node& n, Node& other, std::set<UString>& fakes) {
    n.Manager.OnEndManagersDiscovery = [&](TTetheringManager& m, const std::vector<TTetheringManagerInfo>& list) {
      n.Found = list;
      n.Discovered = true;
      for (const auto& info : list) {
        if (info.ManagerText != u"Tessaro") continue;
        m.PairManager(info);
        if (info.ManagerIdentifier != other.Manager.Identifier()) fakes.insert(info.ManagerIdentifier);
      }
    };
  };
  pairWithEveryone(a, b, fakesOf[0]);
  pairWithEveryone(b, a, fakesOf[1]);
  const auto gaveUpEveryFake = [](const Node& n, const std::set<UString>& fakes) {
    std::set<UString> given;
    for (const TPairingFailure& f : n.FailureList) given.insert(f.ManagerIdentifier);
    return std::includes(given.begin(), given.end(), fakes.begin(), fakes.end());
  };
  int shutdowns = 0;
  for (Node* n : {&a, &b})
    n->Manager.OnRemoteManagerShutdown = [&](TTetheringManager&, const UString&) { ++shutdowns; };
  QElapsedTimer clock;
  clock.start();
  b.Manager.DiscoverManagers();
  a.Manager.DiscoverManagers();
  // A's window is still being built: the burst lands before B's answer.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // The test's thread rests while it watches: the stretch threads of both
  // sides are what the burst loads.
  const bool linked = nettest::RestUntil([&] { return LinkedTo(a, b) && LinkedTo(b, a); }, Times(40000, slow));
  const qint64 took = clock.elapsed();
  ASSERT_TRUE(linked) << took << " ms: A's failures with B" << FailuresWith(a, b) << "; B's with A"
                      << FailuresWith(b, a);
  int samples = 0, broken = 0;
  const int before = shutdowns;
  QElapsedTimer held;
  held.start();
  // Every fake given up on both sides (they are tried a few at a time), then
  // a connection's time to pair: no pairing asked for is left after it. The
  // rogue holds its fakes for 60 s: so long at most.
  const int afterLast = a.Manager.Settings.HandshakeTimeoutMs, most = Times(60000, slow) - static_cast<int>(took);
  qint64 allGivenUp = -1;
  while (held.elapsed() < most && (allGivenUp < 0 || held.elapsed() < allGivenUp + afterLast)) {
    nettest::RestInEvents(100);
    ++samples;
    if (!LinkedTo(a, b) || !LinkedTo(b, a)) ++broken;
    if (allGivenUp < 0 && gaveUpEveryFake(a, fakesOf[0]) && gaveUpEveryFake(b, fakesOf[1])) allGivenUp = held.elapsed();
  }
  EXPECT_GE(allGivenUp, 0) << "fakes left untried after " << held.elapsed() << " ms: " << a.Failures << " of "
                           << fakesOf[0].size() << " and " << b.Failures << " of " << fakesOf[1].size() << " given up";
  EXPECT_EQ(broken, 0) << "of " << samples << " samples";
  EXPECT_EQ(shutdowns, before);
  EXPECT_TRUE(LinkedTo(a, b) && LinkedTo(b, a));
  std::cout << "linked after " << took << " ms; " << a.Failures << " of " << fakesOf[0].size() << " and " << b.Failures
            << " of " << fakesOf[1].size() << " fakes given up " << allGivenUp << " ms after; held for " << samples
            << " samples (" << held.elapsed() << " ms)\n";
}

TEST(TetheringAttack, StreamsPastTheTotalLimitAreRefused) {
  const uint16_t port = FreeUdpPort();
  Node b(u"Tessaro", u"K7M-code-42", port, {u"P"}, [](TTetheringSettings& s) {
    s.MaxStreamSize = 8 << 20;
    s.MaxTotalStreamBytes = 12 << 20;
  });
  PyPeer py({"--connect", PortText(b), "--password", "K7M-code-42", "--mode", "stream", "--count", "4", "--size",
             std::to_string(7 << 20)});
  const std::string out = py.Finish(60000);
  int sent = 0, refused = 0;
  for (const std::string& line : py.Lines()) {
    sent += line == "stream-sent";
    refused += line == "stream-refused";
  }
  // Each alone is within the stream limit; two at once are above the total.
  EXPECT_EQ(sent, 1) << out;
  EXPECT_EQ(refused, 3) << out;
  ASSERT_TRUE(WaitFor([&] { return b.Received.size() == 1; }));
  EXPECT_EQ(b.Received[0].second.size(), size_t{7} << 20);
}

// The resident memory of this process, and its peak since the last reset,
// in bytes (from /proc/self/status).
int64_t StatusBytes(const char* field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field, 0) == 0) return std::stoll(line.substr(std::strlen(field))) * 1024;
  return -1;
}

// A stream at the 256 MiB limit is held once on its way in: the peak of the
// receiving process rises by at most the stream and 32 MiB. (The Python
// peer seals the stream a piece at a time, as it sends it.)
TEST(TetheringAttack, AStreamAtTheLimitIsHeldOnce) {
  constexpr int64_t kSize = int64_t{256} << 20;
  const uint16_t port = FreeUdpPort();
  Node b(u"Tessaro", u"K7M-code-42", port, {u"P"}, [](TTetheringSettings& s) { s.MaxStreamSize = kSize; });
  int64_t received = -1;
  b.Profiles[0]->OnResourceReceived = [&](TTetheringAppProfile&, TRemoteResource& r) { received = r.Stream.Size(); };
  // The Python peer is told how slow the machine runs: measured now, so that
  // the threads that measure it are not counted in the peak.
  RunSlowness();
  Settle(100);
  // The peak is counted from here on.
  {
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5";
  }
  const int64_t before = StatusBytes("VmRSS:");
  ASSERT_GT(before, 0);
  ASSERT_LE(StatusBytes("VmHWM:"), before + (int64_t{4} << 20)) << "the peak could not be reset";
  PyPeer py({"--connect", PortText(b), "--password", "K7M-code-42", "--fill", std::to_string(kSize)});
  ASSERT_TRUE(WaitFor([&] { return received >= 0; }, 300000)) << py.Finish();
  EXPECT_EQ(received, kSize);
  const int64_t rise = StatusBytes("VmHWM:") - before;
#if defined(__SANITIZE_ADDRESS__)
  // The address sanitizer holds freed blocks back in its quarantine (256 MiB
  // by default) before they are used again.
  constexpr int64_t kHeldBack = int64_t{256} << 20;
#else
  constexpr int64_t kHeldBack = 0;
#endif
  EXPECT_LE(rise, kSize + (int64_t{32} << 20) + kHeldBack) << (rise >> 20) << " MiB";
  EXPECT_GE(rise, kSize / 2) << (rise >> 20) << " MiB";  // the stream was in memory at all
}

}  // namespace
}  // namespace plat
