#pragma once
// The wire protocol of LAN tethering between running copies of the program
// (and any other peer that speaks it). This header is its description; the
// functions below encode and decode it without touching a socket.
//
// Integers are little-endian. A string is a u16 byte count and that many
// bytes of UTF-8. An id is 16 random bytes, chosen by each manager when it
// is created. Protocol version: kProtocolVersion (4). Both sides send it in
// every datagram and in hello and challenge; a manager ignores datagrams and
// closes connections of any other version, so copies that speak different
// versions neither find nor pair with each other.
//
// Discovery (UDP, one datagram each, at most 1024 bytes):
//   query   "DVXT" u16 version  u8 1  id(manager)
//   answer  "DVXT" u16 version  u8 2  id(manager)  string text  u16 tcp-port
// A manager listens on the discovery port (a setting, shared by every copy
// on the machine) and answers each query that is not its own, by unicast to
// the address and port the query came from. A querying manager sends its
// query to the discovery port of each target address (by default the
// broadcast address of every IPv4 interface that is up) and gathers answers
// until its time-out; while it has paired with nobody it asks again, less
// often each time, for a while. Datagrams of another form are ignored.
//
// Transport (TCP to the answer's address and tcp-port): frames of
//   u32 length  then length bytes: u8 type, then the message body.
// length is at least 1. Until the pairing is proved a frame may be at most
// kHandshakeFrameLimit bytes and only the handshake messages are read;
// anything else closes the connection. The one who connects (I, the one
// that discovered) and the one who accepts (R, the one that answered the
// discovery) run, in this order:
//   1 hello      I->R  u16 version  id(I)  string text  nonce(I)
//   2 challenge  R->I  u16 version  id(R)  string text  nonce(R)  salt(16)
//   3 proof      I->R  mac(I)
//   4 confirm    R->I  mac(R)
// with
//   K      = PBKDF2-HMAC-SHA-256(code, "DVXT-pair" | salt | nonce(I), kPairingIterations, 32 bytes)
//   T      = nonce(I) | nonce(R) | id(I) | id(R) | salt
//   mac(I) = HMAC-SHA-256(K, "DVXT-I" | T)
//   mac(R) = HMAC-SHA-256(K, "DVXT-R" | T)
// R chooses a fresh salt and nonce for every connection, and I's fresh
// nonce is stretched with the code too: a responder that picks the salt
// cannot stretch guesses once for every initiator, each guess at a proof
// it was sent serves that exchange only. The side that connects proves
// first: anyone on the network can connect to a responder,
// so a responder sends nothing derived from the code (hello and challenge
// are public values) until the initiator's proof has checked. I checks R's
// proof before it sends or takes anything else, and connects only to
// managers that answered its own discovery, a few at a time, each given a
// short time to send its challenge (anyone may answer a discovery, for as
// many managers as it likes). The code is never sent. A side
// that receives a wrong proof, another version or its own id closes the
// connection. A responder counts the failed pairings of each address and,
// after a few, turns that address away for a time that doubles each time.
// It checks proofs (a stretch each) fairly across addresses: one proof of
// an address waits at a time (a newer one closes the connection of the
// older), and the address that had the fewest checked goes first. A manager
// that also asked for pairings stretches for its own proofs and checks
// others' in turn, and confirms no proof checked past its time.
// Version 2 had R prove first in its challenge (and no confirm message);
// version 3 stretched the code with the salt alone. The versions do not pair
// with each other.
//
// After message 4 every frame is sealed:
//   u32 length  then AES-256-GCM(u8 type, body) and its 16-byte tag,
// the length (4 bytes as sent) being the additional data, the nonce 4 zero
// bytes and a u64 count of the frames sent before in that direction. The
// keys are HKDF-SHA-256(K, salt = nonce(I) | nonce(R), info = "DVXT-channel" | T):
// 64 bytes, the first 32 for I->R, the others for R->I. A frame that does
// not open closes the connection. The paired messages:
//   5 profiles   u16 count, then count x (id(profile) string text string group)
//   6 connect    id(from profile) id(to profile)
//   8 resource   id(from profile) id(to profile) string hint  u32 size  size bytes
// Each side sends its profile list at once, and again when it changes.
// A resource is taken only from a profile the sender listed, for a profile of
// the receiver with the same group, after that profile sent "connect" to it.
// Frames of a paired connection are at most the stream limit (a setting,
// 256 MiB by default) plus kFrameOverhead; a larger length closes the
// connection before its body is read, and so does one that would take the
// bytes held for all incoming frames above their total limit. Unknown
// message types of a paired connection are skipped. Limits: text, group and
// hint at most kMaxTextBytes bytes of UTF-8 each, at most kMaxProfiles
// profiles in a list.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/rtl/Exception.h"
#include "platform/rtl/UString.h"

namespace plat::tether {

// A message of a peer that breaks the protocol; the connection is closed.
DVX_DECLARE_EXCEPTION(EProtocolError, Exception);

inline constexpr uint16_t kProtocolVersion = 4;
inline constexpr size_t kIdSize = 16;
inline constexpr size_t kNonceSize = 32;
inline constexpr size_t kSaltSize = 16;
inline constexpr size_t kMacSize = 32;
inline constexpr size_t kKeySize = 32;
inline constexpr size_t kTagSize = 16;
// PBKDF2 rounds that stretch the pairing code: every guess at a code costs
// an attacker as much.
inline constexpr int kPairingIterations = 100000;
inline constexpr size_t kMaxDatagram = 1024;
inline constexpr size_t kHandshakeFrameLimit = 1024;
inline constexpr size_t kMaxTextBytes = 4096;
inline constexpr size_t kMaxProfiles = 64;
// Room for the resource header (ids, hint, size) and the seal's tag above
// the stream limit.
inline constexpr size_t kFrameOverhead = 64 + kMaxTextBytes + kTagSize;
inline constexpr int64_t kDefaultStreamLimit = int64_t{256} << 20;

using TId = std::array<uint8_t, kIdSize>;
using TNonce = std::array<uint8_t, kNonceSize>;
using TSalt = std::array<uint8_t, kSaltSize>;
using TMac = std::array<uint8_t, kMacSize>;
using TKey = std::array<uint8_t, kKeySize>;

enum class TMessageType : uint8_t {
  Hello = 1,
  Challenge = 2,
  Proof = 3,
  Confirm = 4,
  Profiles = 5,
  Connect = 6,
  Resource = 8,
};

// Random bytes from the system's generator.
TId RandomId();
TNonce RandomNonce();
TSalt RandomSalt();
// The id as 32 lower-case hexadecimal digits.
std::string IdText(const TId& id);
// The id of such a text; empty when it is not 32 hexadecimal digits.
std::optional<TId> IdFromText(std::string_view text);

// ---- discovery

enum class TDatagramKind : uint8_t { Query = 1, Answer = 2 };

struct TDiscoveryDatagram {
  TDatagramKind Kind = TDatagramKind::Query;
  uint16_t Version = kProtocolVersion;
  TId ManagerId{};
  UString Text;          // answers only
  uint16_t TcpPort = 0;  // answers only
};

std::string EncodeDatagram(const TDiscoveryDatagram& d);
// Empty when the datagram is not one of ours (or is damaged).
std::optional<TDiscoveryDatagram> DecodeDatagram(std::span<const uint8_t> data);

// ---- transport

// Gathers the bytes of a connection and cuts them into frames (type and
// body, without the length). The limit may change between frames.
class TFrameReader {
 public:
  explicit TFrameReader(size_t limit) : limit_(limit) {}
  void SetLimit(size_t limit) { limit_ = limit; }
  // Asked once for each frame, as soon as its length is there and before
  // room is made for it; false refuses the frame (EProtocolError).
  std::function<bool(size_t length)> Admit;
  void Feed(std::span<const uint8_t> bytes);
  // The next whole frame; false when more bytes are needed. The span stays
  // valid until the next call to Feed, and may be changed in place. Throws
  // EProtocolError for a length of 0, above the limit or not admitted, as
  // soon as the length is there. The length itself is the 4 bytes before
  // the frame.
  bool Next(std::span<uint8_t>& frame);
  bool Next(std::span<const uint8_t>& frame);
  bool Next(std::vector<uint8_t>& frame);
  // The bytes of part, a part of the frame Next gave last, as a vector of
  // their own. A large frame is not copied: the reader gives its buffer away
  // (cut to part) and keeps what followed the frame in a new one, so a
  // stream is held once, not twice.
  std::vector<uint8_t> Take(std::span<const uint8_t> part);
  size_t Buffered() const { return buffer_.size() - start_; }
  // The bytes this reader holds or has admitted: what is buffered, or the
  // whole frame that is arriving when that is more.
  size_t Held() const;

 private:
  size_t limit_;
  std::vector<uint8_t> buffer_;
  size_t start_ = 0;
  size_t admitted_ = 0;  // the length of the arriving frame, once admitted
};

// A whole frame (length included) of type and body.
std::vector<uint8_t> Frame(TMessageType type, std::span<const uint8_t> body);

struct THello {  // hello and challenge: public values only
  uint16_t Version = kProtocolVersion;
  TId ManagerId{};
  UString Text;
  TNonce Nonce{};
  TSalt Salt{};  // challenge only
};

struct TProfileEntry {
  TId Id{};
  UString Text;
  UString Group;
};

struct TResourceHeader {
  TId From{}, To{};
  UString Hint;
};

// Handshake messages as whole frames.
std::vector<uint8_t> EncodeHello(TMessageType type, const THello& h);
// A proof (type Proof, the initiator's) or confirm (type Confirm, the responder's).
std::vector<uint8_t> EncodeProof(const TMac& mac, TMessageType type = TMessageType::Proof);
// Paired messages: type and body, to be sealed (TSealer).
std::vector<uint8_t> EncodeProfiles(const std::vector<TProfileEntry>& profiles);
std::vector<uint8_t> EncodeConnect(const TId& from, const TId& to);
// The start of a resource message (type and header) that size bytes of
// data follow, or the whole message with the data.
std::vector<uint8_t> EncodeResourceHead(const TResourceHeader& h, size_t size);
std::vector<uint8_t> EncodeResource(const TResourceHeader& h, std::span<const uint8_t> data);

// Decoders take a message (type byte first: a frame that TFrameReader gave,
// opened when it was sealed) and throw EProtocolError when it is not a
// well-formed message of that type.
TMessageType FrameType(std::span<const uint8_t> frame);
THello DecodeHello(std::span<const uint8_t> frame);
TMac DecodeProof(std::span<const uint8_t> frame, TMessageType type = TMessageType::Proof);
std::vector<TProfileEntry> DecodeProfiles(std::span<const uint8_t> frame);
std::pair<TId, TId> DecodeConnect(std::span<const uint8_t> frame);
// The header, and the data as a part of frame.
TResourceHeader DecodeResource(std::span<const uint8_t> frame, std::span<const uint8_t>& data);

// ---- pairing and the sealed channel

// What both proofs and the channel keys are bound to.
struct TTranscript {
  TNonce InitiatorNonce{}, ResponderNonce{};
  TId InitiatorId{}, ResponderId{};
  TSalt Salt{};
};

// The code stretched with PBKDF2-HMAC-SHA-256 (kPairingIterations rounds),
// bound to the responder's salt and the initiator's nonce.
TKey PairingKey(std::string_view code, const TSalt& salt, const TNonce& initiatorNonce);
// The proof of one side ("DVXT-I" for the initiator, "DVXT-R" for the
// responder) and its check in constant time.
TMac PairingProof(bool initiator, const TKey& key, const TTranscript& t);
bool SameMac(const TMac& a, const TMac& b);

struct TChannelKeys {
  TKey InitiatorToResponder{}, ResponderToInitiator{};
};
TChannelKeys ChannelKeys(const TKey& key, const TTranscript& t);

// One direction of a sealed channel: AES-256-GCM with a counter nonce.
class TSealer {
 public:
  explicit TSealer(const TKey& key);
  ~TSealer();
  TSealer(const TSealer&) = delete;
  TSealer& operator=(const TSealer&) = delete;
  // A whole sealed frame (length included) of the message head followed by
  // tail, written into out (resized).
  template <typename Bytes>
  void Seal(std::span<const uint8_t> head, std::span<const uint8_t> tail, Bytes& out) {
    out.resize(SealedSize(head.size() + tail.size()));
    SealInto(head, tail, reinterpret_cast<uint8_t*>(out.data()));
  }
  std::vector<uint8_t> Seal(std::span<const uint8_t> message) {
    std::vector<uint8_t> out;
    Seal(message, {}, out);
    return out;
  }
  // Opens a frame that TFrameReader gave, in place; the message is its
  // start. Throws EProtocolError when the frame does not open.
  std::span<uint8_t> Open(std::span<uint8_t> frame);
  static size_t SealedSize(size_t messageSize);

 private:
  void SealInto(std::span<const uint8_t> head, std::span<const uint8_t> tail, uint8_t* out);
  void NextNonce(uint8_t* nonce);
  TKey key_;
  uint64_t counter_ = 0;
  void* ctx_ = nullptr;  // EVP_CIPHER_CTX
};

}  // namespace plat::tether
