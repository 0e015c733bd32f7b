#pragma once
// The wire protocol of LAN tethering between running copies of the program
// (and any other peer that speaks it). This header is its description; the
// functions below encode and decode it without touching a socket.
//
// Integers are little-endian. A string is a u16 byte count and that many
// bytes of UTF-8. An id is 16 random bytes, chosen by each manager when it
// is created. Protocol version: 1.
//
// Discovery (UDP, one datagram each, at most 1024 bytes):
//   query   "DVXT" u16 version  u8 1  id(manager)
//   answer  "DVXT" u16 version  u8 2  id(manager)  string text  u16 tcp-port
// A manager listens on the discovery port (a setting, shared by every copy
// on the machine) and answers each query that is not its own, by unicast to
// the address and port the query came from. A querying manager sends its
// query to the discovery port of each target address (by default the
// broadcast address of every IPv4 interface that is up) and gathers answers
// until its time-out. Datagrams of another form are ignored.
//
// Transport (TCP to the answer's address and tcp-port): frames of
//   u32 length  then length bytes: u8 type, then the message body.
// length is at least 1. Until both sides have proved the pairing password a
// frame may be at most kHandshakeFrameLimit bytes and only the handshake
// messages are read; anything else closes the connection. The one who
// connects (I) and the one who accepts (R) then run, in this order:
//   1 hello      I->R  u16 version  id(I)  string text  nonce(32)
//   2 challenge  R->I  u16 version  id(R)  string text  nonce(32)
//   3 proof      I->R  mac(32) = HMAC-SHA-256(password, "DVXT-I" | nonce(I) | nonce(R) | id(I) | id(R))
//   4 proof      R->I  mac(32) = HMAC-SHA-256(password, "DVXT-R" | nonce(I) | nonce(R) | id(I) | id(R))
// The password is never sent. A side that receives a wrong proof, another
// version or its own id closes the connection. After message 4 both sides
// are paired; each sends its profile list at once, and again when it changes:
//   5 profiles   u16 count, then count x (id(profile) string text string group)
//   6 connect    id(from profile) id(to profile)
//   8 resource   id(from profile) id(to profile) string hint  u32 size  size bytes
// A resource is taken only from a profile the sender listed, for a profile of
// the receiver with the same group, after that profile sent "connect" to it.
// Frames of a paired connection are at most the stream limit (a setting,
// 256 MiB by default) plus kFrameOverhead; a larger length closes the
// connection before its body is read. Unknown message types of a paired
// connection are skipped. Limits: text, group and hint at most
// kMaxTextBytes bytes of UTF-8 each, at most kMaxProfiles profiles in a list.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/rtl/Exception.h"
#include "platform/rtl/UString.h"

namespace plat::tether {

// A message of a peer that breaks the protocol; the connection is closed.
DVX_DECLARE_EXCEPTION(EProtocolError, Exception);

inline constexpr uint16_t kProtocolVersion = 1;
inline constexpr size_t kIdSize = 16;
inline constexpr size_t kNonceSize = 32;
inline constexpr size_t kMacSize = 32;
inline constexpr size_t kMaxDatagram = 1024;
inline constexpr size_t kHandshakeFrameLimit = 1024;
inline constexpr size_t kMaxTextBytes = 4096;
inline constexpr size_t kMaxProfiles = 64;
// Room for the resource header (ids, hint, size) above the stream limit.
inline constexpr size_t kFrameOverhead = 64 + kMaxTextBytes;
inline constexpr int64_t kDefaultStreamLimit = int64_t{256} << 20;

using TId = std::array<uint8_t, kIdSize>;
using TNonce = std::array<uint8_t, kNonceSize>;
using TMac = std::array<uint8_t, kMacSize>;

enum class TMessageType : uint8_t {
  Hello = 1,
  Challenge = 2,
  InitiatorProof = 3,
  ResponderProof = 4,
  Profiles = 5,
  Connect = 6,
  Resource = 8,
};

// Random bytes from the system's generator.
TId RandomId();
TNonce RandomNonce();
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
  void Feed(std::span<const uint8_t> bytes);
  // The next whole frame; false when more bytes are needed. The span stays
  // valid until the next call to Feed. Throws EProtocolError for a length of
  // 0 or above the limit, as soon as the length is there.
  bool Next(std::span<const uint8_t>& frame);
  bool Next(std::vector<uint8_t>& frame);
  size_t Buffered() const { return buffer_.size() - start_; }

 private:
  size_t limit_;
  std::vector<uint8_t> buffer_;
  size_t start_ = 0;
};

// A whole frame (length included) of type and body.
std::vector<uint8_t> Frame(TMessageType type, std::span<const uint8_t> body);

struct THello {  // hello and challenge
  uint16_t Version = kProtocolVersion;
  TId ManagerId{};
  UString Text;
  TNonce Nonce{};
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

std::vector<uint8_t> EncodeHello(TMessageType type, const THello& h);
std::vector<uint8_t> EncodeProof(TMessageType type, const TMac& mac);
std::vector<uint8_t> EncodeProfiles(const std::vector<TProfileEntry>& profiles);
std::vector<uint8_t> EncodeConnect(const TId& from, const TId& to);
// The frame of a resource: its start (length, type and header), which size
// bytes of data follow, or the whole frame with the data.
std::vector<uint8_t> EncodeResourceStart(const TResourceHeader& h, size_t size);
std::vector<uint8_t> EncodeResource(const TResourceHeader& h, std::span<const uint8_t> data);

// Decoders take the frame that TFrameReader gave (type byte first) and throw
// EProtocolError when it is not a well-formed message of that type.
TMessageType FrameType(std::span<const uint8_t> frame);
THello DecodeHello(std::span<const uint8_t> frame);
TMac DecodeProof(std::span<const uint8_t> frame);
std::vector<TProfileEntry> DecodeProfiles(std::span<const uint8_t> frame);
std::pair<TId, TId> DecodeConnect(std::span<const uint8_t> frame);
// The header, and the data as a part of frame.
TResourceHeader DecodeResource(std::span<const uint8_t> frame, std::span<const uint8_t>& data);

// The proof of one side ("DVXT-I" for the initiator, "DVXT-R" for the
// responder) and its check in constant time.
TMac PairingProof(bool initiator, std::string_view password, const TNonce& initiatorNonce, const TNonce& responderNonce,
                  const TId& initiatorId, const TId& responderId);
bool SameMac(const TMac& a, const TMac& b);

}  // namespace plat::tether
