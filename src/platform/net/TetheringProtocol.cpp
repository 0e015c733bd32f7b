#include "platform/net/TetheringProtocol.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cstring>

#include "platform/rtl/BinaryIO.h"

namespace plat::tether {

namespace {

constexpr char kMagic[4] = {'D', 'V', 'X', 'T'};

void Random(uint8_t* out, size_t n) {
  if (RAND_bytes(out, static_cast<int>(n)) != 1) throw Exception(std::string_view("no random bytes available"));
}

// Little-endian appenders.
void PutU8(std::vector<uint8_t>& b, uint8_t v) { b.push_back(v); }
void PutU16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void PutU32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutBytes(std::vector<uint8_t>& b, std::span<const uint8_t> s) { b.insert(b.end(), s.begin(), s.end()); }
void PutString(std::vector<uint8_t>& b, UStringView s) {
  std::string u = ToUtf8(s);
  if (u.size() > kMaxTextBytes) throw EProtocolError(std::string_view("text too long to send"));
  PutU16(b, static_cast<uint16_t>(u.size()));
  b.insert(b.end(), u.begin(), u.end());
}

[[noreturn]] void Broken(const char* what) { throw EProtocolError(std::string_view(what)); }

UString GetString(ByteReader& r) {
  uint16_t n = r.U16();
  if (n > kMaxTextBytes) Broken("text too long");
  auto b = r.Bytes(n);
  return FromUtf8(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}

template <size_t N>
std::array<uint8_t, N> GetArray(ByteReader& r) {
  std::array<uint8_t, N> a;
  auto b = r.Bytes(N);
  std::memcpy(a.data(), b.data(), N);
  return a;
}

// A reader over the body of a frame of the given type; decoding errors of
// the bounded reader become protocol errors.
template <typename F>
auto Decode(std::span<const uint8_t> frame, TMessageType type, F body) {
  if (frame.empty() || frame[0] != static_cast<uint8_t>(type)) Broken("unexpected message");
  ByteReader r(frame.subspan(1));
  try {
    auto result = body(r);
    if (!r.AtEnd()) Broken("trailing bytes in a message");
    return result;
  } catch (const EProtocolError&) {
    throw;
  } catch (const Exception&) {
    Broken("message cut short");
  }
}

std::vector<uint8_t> WithLength(TMessageType type, size_t bodySize) {
  std::vector<uint8_t> f;
  f.reserve(5 + bodySize);
  PutU32(f, static_cast<uint32_t>(1 + bodySize));
  PutU8(f, static_cast<uint8_t>(type));
  return f;
}

}  // namespace

TId RandomId() {
  TId id;
  Random(id.data(), id.size());
  return id;
}

TNonce RandomNonce() {
  TNonce n;
  Random(n.data(), n.size());
  return n;
}

std::string IdText(const TId& id) {
  static const char kHex[] = "0123456789abcdef";
  std::string s;
  for (uint8_t b : id) {
    s += kHex[b >> 4];
    s += kHex[b & 15];
  }
  return s;
}

std::optional<TId> IdFromText(std::string_view text) {
  if (text.size() != 2 * kIdSize) return std::nullopt;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  TId id;
  for (size_t i = 0; i < kIdSize; ++i) {
    int hi = nibble(text[2 * i]), lo = nibble(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    id[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  return id;
}

std::string EncodeDatagram(const TDiscoveryDatagram& d) {
  std::vector<uint8_t> b(kMagic, kMagic + 4);
  PutU16(b, d.Version);
  PutU8(b, static_cast<uint8_t>(d.Kind));
  PutBytes(b, d.ManagerId);
  if (d.Kind == TDatagramKind::Answer) {
    PutString(b, d.Text);
    PutU16(b, d.TcpPort);
  }
  if (b.size() > kMaxDatagram) throw EProtocolError(std::string_view("manager text too long"));
  return std::string(b.begin(), b.end());
}

std::optional<TDiscoveryDatagram> DecodeDatagram(std::span<const uint8_t> data) {
  if (data.size() > kMaxDatagram || data.size() < 4 || std::memcmp(data.data(), kMagic, 4) != 0) return std::nullopt;
  try {
    ByteReader r(data.subspan(4));
    TDiscoveryDatagram d;
    d.Version = r.U16();
    uint8_t kind = r.U8();
    if (kind != 1 && kind != 2) return std::nullopt;
    d.Kind = static_cast<TDatagramKind>(kind);
    d.ManagerId = GetArray<kIdSize>(r);
    if (d.Kind == TDatagramKind::Answer) {
      d.Text = GetString(r);
      d.TcpPort = r.U16();
      if (d.TcpPort == 0) return std::nullopt;
    }
    if (!r.AtEnd()) return std::nullopt;
    return d;
  } catch (const Exception&) {
    return std::nullopt;
  }
}

void TFrameReader::Feed(std::span<const uint8_t> bytes) {
  // Drop what was consumed before growing, so a long transfer does not keep
  // every frame it carried.
  if (start_ > 0 && (start_ == buffer_.size() || start_ >= buffer_.size() / 2)) {
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
    start_ = 0;
  }
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

bool TFrameReader::Next(std::vector<uint8_t>& frame) {
  std::span<const uint8_t> f;
  if (!Next(f)) return false;
  frame.assign(f.begin(), f.end());
  return true;
}

bool TFrameReader::Next(std::span<const uint8_t>& frame) {
  if (Buffered() < 4) return false;
  const uint8_t* p = buffer_.data() + start_;
  uint32_t length = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
  if (length == 0) Broken("empty frame");
  if (length > limit_) Broken("frame above the limit");
  if (Buffered() - 4 < length) {
    buffer_.reserve(start_ + 4 + length);
    return false;
  }
  frame = std::span<const uint8_t>(p + 4, length);
  start_ += 4 + size_t{length};
  return true;
}

std::vector<uint8_t> Frame(TMessageType type, std::span<const uint8_t> body) {
  std::vector<uint8_t> f = WithLength(type, body.size());
  PutBytes(f, body);
  return f;
}

std::vector<uint8_t> EncodeHello(TMessageType type, const THello& h) {
  std::vector<uint8_t> b;
  PutU16(b, h.Version);
  PutBytes(b, h.ManagerId);
  PutString(b, h.Text);
  PutBytes(b, h.Nonce);
  return Frame(type, b);
}

std::vector<uint8_t> EncodeProof(TMessageType type, const TMac& mac) { return Frame(type, mac); }

std::vector<uint8_t> EncodeProfiles(const std::vector<TProfileEntry>& profiles) {
  if (profiles.size() > kMaxProfiles) throw EProtocolError(std::string_view("too many profiles"));
  std::vector<uint8_t> b;
  PutU16(b, static_cast<uint16_t>(profiles.size()));
  for (const TProfileEntry& p : profiles) {
    PutBytes(b, p.Id);
    PutString(b, p.Text);
    PutString(b, p.Group);
  }
  return Frame(TMessageType::Profiles, b);
}

std::vector<uint8_t> EncodeConnect(const TId& from, const TId& to) {
  std::vector<uint8_t> b;
  PutBytes(b, from);
  PutBytes(b, to);
  return Frame(TMessageType::Connect, b);
}

std::vector<uint8_t> EncodeResourceStart(const TResourceHeader& h, size_t size) {
  if (size > UINT32_MAX - kFrameOverhead) throw EProtocolError(std::string_view("stream too large"));
  std::vector<uint8_t> head;
  PutBytes(head, h.From);
  PutBytes(head, h.To);
  PutString(head, h.Hint);
  PutU32(head, static_cast<uint32_t>(size));
  std::vector<uint8_t> f = WithLength(TMessageType::Resource, head.size() + size);
  PutBytes(f, head);
  return f;
}

std::vector<uint8_t> EncodeResource(const TResourceHeader& h, std::span<const uint8_t> data) {
  std::vector<uint8_t> f = EncodeResourceStart(h, data.size());
  PutBytes(f, data);
  return f;
}

TMessageType FrameType(std::span<const uint8_t> frame) {
  if (frame.empty()) Broken("empty frame");
  return static_cast<TMessageType>(frame[0]);
}

THello DecodeHello(std::span<const uint8_t> frame) {
  TMessageType type = FrameType(frame);
  if (type != TMessageType::Hello && type != TMessageType::Challenge) Broken("unexpected message");
  return Decode(frame, type, [](ByteReader& r) {
    THello h;
    h.Version = r.U16();
    h.ManagerId = GetArray<kIdSize>(r);
    h.Text = GetString(r);
    h.Nonce = GetArray<kNonceSize>(r);
    return h;
  });
}

TMac DecodeProof(std::span<const uint8_t> frame) {
  TMessageType type = FrameType(frame);
  if (type != TMessageType::InitiatorProof && type != TMessageType::ResponderProof) Broken("unexpected message");
  return Decode(frame, type, [](ByteReader& r) { return GetArray<kMacSize>(r); });
}

std::vector<TProfileEntry> DecodeProfiles(std::span<const uint8_t> frame) {
  return Decode(frame, TMessageType::Profiles, [](ByteReader& r) {
    uint16_t n = r.U16();
    if (n > kMaxProfiles) Broken("too many profiles");
    std::vector<TProfileEntry> list;
    for (uint16_t i = 0; i < n; ++i) {
      TProfileEntry e;
      e.Id = GetArray<kIdSize>(r);
      e.Text = GetString(r);
      e.Group = GetString(r);
      list.push_back(std::move(e));
    }
    return list;
  });
}

std::pair<TId, TId> DecodeConnect(std::span<const uint8_t> frame) {
  return Decode(frame, TMessageType::Connect, [](ByteReader& r) {
    TId from = GetArray<kIdSize>(r);
    TId to = GetArray<kIdSize>(r);
    return std::pair{from, to};
  });
}

TResourceHeader DecodeResource(std::span<const uint8_t> frame, std::span<const uint8_t>& data) {
  return Decode(frame, TMessageType::Resource, [&data](ByteReader& r) {
    TResourceHeader h;
    h.From = GetArray<kIdSize>(r);
    h.To = GetArray<kIdSize>(r);
    h.Hint = GetString(r);
    uint32_t size = r.U32();
    data = r.Bytes(size);
    return h;
  });
}

TMac PairingProof(bool initiator, std::string_view password, const TNonce& initiatorNonce, const TNonce& responderNonce,
                  const TId& initiatorId, const TId& responderId) {
  std::vector<uint8_t> msg;
  const char* label = initiator ? "DVXT-I" : "DVXT-R";
  msg.insert(msg.end(), label, label + 6);
  PutBytes(msg, initiatorNonce);
  PutBytes(msg, responderNonce);
  PutBytes(msg, initiatorId);
  PutBytes(msg, responderId);
  TMac mac{};
  unsigned int len = 0;
  static const char kNone[1] = {0};
  if (!HMAC(EVP_sha256(), password.empty() ? kNone : password.data(), static_cast<int>(password.size()), msg.data(), msg.size(), mac.data(),
            &len) ||
      len != kMacSize)
    throw Exception(std::string_view("HMAC-SHA-256 failed"));
  return mac;
}

bool SameMac(const TMac& a, const TMac& b) { return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0; }

}  // namespace plat::tether
