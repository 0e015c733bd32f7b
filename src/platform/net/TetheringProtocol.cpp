/*
 * Encodes and decodes the messages of a LAN tethering protocol: UDP discovery datagrams,
 * length-prefixed stream frames, a pairing handshake and a sealed channel. Integers are
 * little-endian, and strings are a 16-bit byte count followed by UTF-8. TFrameReader splits the
 * incoming byte stream into frames, and the Encode and Decode pairs build and check frame bodies.
 * During pairing, PairingKey stretches a code with PBKDF2, PairingProof signs the shared
 * transcript with a role label, and ChannelKeys derives one key per direction. TSealer then seals
 * and opens frames with AES-256-GCM using counter nonces, so frames must be opened in exactly the
 * order they were sealed.
 */
#include "platform/net/TetheringProtocol.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstring>

#include "platform/rtl/BinaryIO.h"

namespace plat::tether {

namespace {

// A four-byte tag at the start of every discovery datagram; DecodeDatagram ignores any datagram
// that lacks it.
constexpr char kMagic[4] = {'D', 'V', 'X', 'T'};

void Random(uint8_t* out, size_t n) {
  // A failure of OpenSSL's generator throws, so ids, nonces and salts are never left unfilled.
  if (RAND_bytes(out, static_cast<int>(n)) != 1) throw Exception(std::string_view("no random bytes available"));
}

// Little-endian appenders.
void PutU8(std::vector<uint8_t>& b, uint8_t v) { b.push_back(v); }
// Low byte first; e.g. 0x1234 is written as 34 12.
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
  // The prefix is 16 bits, so text above kMaxTextBytes is refused before the cast could truncate
  // it. The limit counts UTF-8 bytes, not characters.
  if (u.size() > kMaxTextBytes) throw EProtocolError(std::string_view("text too long to send"));
  PutU16(b, static_cast<uint16_t>(u.size()));
  b.insert(b.end(), u.begin(), u.end());
}

// The one thrower of EProtocolError here; [[noreturn]] lets callers use it without a following
// return.
[[noreturn]] void Broken(const char* what) { throw EProtocolError(std::string_view(what)); }

UString GetString(ByteReader& r) {
  uint16_t n = r.U16();
  // The reader applies the same limit as PutString, so text one side can send is text the other
  // side accepts.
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
  // The first byte must be the expected message type; the body reader sees only the bytes after
  // it.
  if (frame.empty() || frame[0] != static_cast<uint8_t>(type)) Broken("unexpected message");
  ByteReader r(frame.subspan(1));
  // Running out of bytes raises a plain Exception from the reader, which is reported as "message
  // cut short". Protocol errors are rethrown unchanged so their own text survives.
  try {
    auto result = body(r);
    // A body must use every byte of its frame; any extra byte fails the whole message.
    if (!r.AtEnd()) Broken("trailing bytes in a message");
    return result;
  } catch (const EProtocolError&) {
    throw;
  } catch (const Exception&) {
    Broken("message cut short");
  }
}

// Produces only the type byte and body, without a length prefix, unlike Frame.
std::vector<uint8_t> Message(TMessageType type, std::span<const uint8_t> body) {
  std::vector<uint8_t> m;
  m.reserve(1 + body.size());
  PutU8(m, static_cast<uint8_t>(type));
  PutBytes(m, body);
  return m;
}

uint32_t LengthAt(const uint8_t* p) {
  // E.g. bytes 05 00 00 00 give 5.
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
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

TSalt RandomSalt() {
  TSalt s;
  Random(s.data(), s.size());
  return s;
}

std::string IdText(const TId& id) {
  // Lowercase hex, high nibble first; e.g. the byte 0xA7 gives "a7".
  static const char kHex[] = "0123456789abcdef";
  std::string s;
  for (uint8_t b : id) {
    s += kHex[b >> 4];
    s += kHex[b & 15];
  }
  return s;
}

std::optional<TId> IdFromText(std::string_view text) {
  // Accepts either case of hex digit, so it reads anything IdText writes. A wrong length or any
  // non-hex character gives nullopt.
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
  // Layout: tag, u16 version, u8 kind, manager id, and for an Answer also the text and the TCP
  // port.
  std::vector<uint8_t> b(kMagic, kMagic + 4);
  PutU16(b, d.Version);
  PutU8(b, static_cast<uint8_t>(d.Kind));
  PutBytes(b, d.ManagerId);
  if (d.Kind == TDatagramKind::Answer) {
    PutString(b, d.Text);
    PutU16(b, d.TcpPort);
  }
  // The size is checked after building because the text is the only part whose length varies.
  if (b.size() > kMaxDatagram) throw EProtocolError(std::string_view("manager text too long"));
  return std::string(b.begin(), b.end());
}

std::optional<TDiscoveryDatagram> DecodeDatagram(std::span<const uint8_t> data) {
  // This function never throws: a malformed datagram of any kind gives nullopt. The size is
  // checked before any parsing starts.
  if (data.size() > kMaxDatagram || data.size() < 4 || std::memcmp(data.data(), kMagic, 4) != 0) return std::nullopt;
  try {
    ByteReader r(data.subspan(4));
    TDiscoveryDatagram d;
    d.Version = r.U16();
    uint8_t kind = r.U8();
    // Only the two known kinds are accepted, so the cast to TDatagramKind never holds another
    // value.
    if (kind != 1 && kind != 2) return std::nullopt;
    d.Kind = static_cast<TDatagramKind>(kind);
    d.ManagerId = GetArray<kIdSize>(r);
    if (d.Kind == TDatagramKind::Answer) {
      d.Text = GetString(r);
      d.TcpPort = r.U16();
      // An answer must name a usable port, so port 0 is rejected.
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
  // Room made for a large frame is given back once it has been read.
  if (buffer_.empty() && buffer_.capacity() > (size_t{1} << 20)) std::vector<uint8_t>().swap(buffer_);
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

bool TFrameReader::Next(std::vector<uint8_t>& frame) {
  std::span<uint8_t> f;
  if (!Next(f)) return false;
  // Copies the frame, so the result stays valid after later Feed or Take calls.
  frame.assign(f.begin(), f.end());
  return true;
}

bool TFrameReader::Next(std::span<const uint8_t>& frame) {
  std::span<uint8_t> f;
  if (!Next(f)) return false;
  frame = f;
  return true;
}

bool TFrameReader::Next(std::span<uint8_t>& frame) {
  if (Buffered() < 4) return false;
  uint8_t* p = buffer_.data() + start_;
  const uint32_t length = LengthAt(p);
  // A frame needs at least its type byte, so a length of 0 is broken.
  if (length == 0) Broken("empty frame");
  if (length > limit_) Broken("frame above the limit");
  // admitted_ remembers a length already passed to Admit, so calls repeated while the body is
  // still arriving count the frame only once.
  if (admitted_ != length) {
    if (Admit && !Admit(4 + size_t{length})) Broken("frame above the total limit");
    admitted_ = length;
  }
  // E.g. length 10 with 8 bytes buffered leaves 4 of the 10 body bytes present, so this returns
  // false. The reserve keeps later Feeds of that frame from reallocating again and again.
  if (Buffered() - 4 < length) {
    buffer_.reserve(start_ + 4 + length);
    return false;
  }
  // The span points into buffer_ and stays valid only until the next Feed or Take.
  frame = std::span<uint8_t>(p + 4, length);
  start_ += 4 + size_t{length};
  admitted_ = 0;
  return true;
}

std::vector<uint8_t> TFrameReader::Take(std::span<const uint8_t> part) {
  const uint8_t* base = buffer_.data();
  // Parts under 1 MiB, and parts not lying in the already consumed region, are simply copied.
  if (part.size() < (size_t{1} << 20) || part.data() < base || part.data() + part.size() > base + start_)
    return std::vector<uint8_t>(part.begin(), part.end());
  const size_t from = static_cast<size_t>(part.data() - base);
  // Unread bytes move to a new buffer, and the old storage, which holds the large part, becomes
  // the result. This reuses that allocation instead of making a second large one.
  std::vector<uint8_t> rest(buffer_.begin() + static_cast<std::ptrdiff_t>(start_), buffer_.end());
  std::vector<uint8_t> out = std::move(buffer_);
  buffer_ = std::move(rest);
  start_ = 0;
  out.resize(from + part.size());
  out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(from));
  return out;
}

size_t TFrameReader::Held() const {
  // Frames read but not yet dropped are still held.
  return std::max(buffer_.size(), admitted_ == 0 ? size_t{0} : start_ + 4 + admitted_);
}

std::vector<uint8_t> Frame(TMessageType type, std::span<const uint8_t> body) {
  std::vector<uint8_t> f;
  f.reserve(5 + body.size());
  // The length covers the type byte plus the body; e.g. a 3-byte body gives 04 00 00 00, the type,
  // then the body.
  PutU32(f, static_cast<uint32_t>(1 + body.size()));
  PutU8(f, static_cast<uint8_t>(type));
  PutBytes(f, body);
  return f;
}

std::vector<uint8_t> EncodeHello(TMessageType type, const THello& h) {
  std::vector<uint8_t> b;
  PutU16(b, h.Version);
  PutBytes(b, h.ManagerId);
  PutString(b, h.Text);
  PutBytes(b, h.Nonce);
  // Only a Challenge carries the salt; DecodeHello reads it under the same condition.
  if (type == TMessageType::Challenge) PutBytes(b, h.Salt);
  return Frame(type, b);
}

std::vector<uint8_t> EncodeProof(const TMac& mac, TMessageType type) {
  if (type != TMessageType::Proof && type != TMessageType::Confirm) Broken("not a proof");
  return Frame(type, mac);
}

std::vector<uint8_t> EncodeProfiles(const std::vector<TProfileEntry>& profiles) {
  // The count is written as a u16, so it is capped by kMaxProfiles before the cast.
  if (profiles.size() > kMaxProfiles) throw EProtocolError(std::string_view("too many profiles"));
  std::vector<uint8_t> b;
  PutU16(b, static_cast<uint16_t>(profiles.size()));
  for (const TProfileEntry& p : profiles) {
    PutBytes(b, p.Id);
    PutString(b, p.Text);
    PutString(b, p.Group);
  }
  return Message(TMessageType::Profiles, b);
}

std::vector<uint8_t> EncodeConnect(const TId& from, const TId& to) {
  std::vector<uint8_t> b;
  PutBytes(b, from);
  PutBytes(b, to);
  return Message(TMessageType::Connect, b);
}

std::vector<uint8_t> EncodeResourceHead(const TResourceHeader& h, size_t size) {
  // Keeps the size, plus frame overhead, within the 32-bit frame length.
  if (size > UINT32_MAX - kFrameOverhead) throw EProtocolError(std::string_view("stream too large"));
  std::vector<uint8_t> head;
  PutU8(head, static_cast<uint8_t>(TMessageType::Resource));
  PutBytes(head, h.From);
  PutBytes(head, h.To);
  PutString(head, h.Hint);
  // The data itself is not part of the head, so a caller can send a large payload after it without
  // joining the two.
  PutU32(head, static_cast<uint32_t>(size));
  return head;
}

std::vector<uint8_t> EncodeResource(const TResourceHeader& h, std::span<const uint8_t> data) {
  std::vector<uint8_t> m = EncodeResourceHead(h, data.size());
  PutBytes(m, data);
  return m;
}

TMessageType FrameType(std::span<const uint8_t> frame) {
  if (frame.empty()) Broken("empty frame");
  // Only checks that a type byte exists, not that the byte is a known type.
  return static_cast<TMessageType>(frame[0]);
}

THello DecodeHello(std::span<const uint8_t> frame) {
  TMessageType type = FrameType(frame);
  // The type is checked first because the body lambda reads the salt depending on it.
  if (type != TMessageType::Hello && type != TMessageType::Challenge) Broken("unexpected message");
  return Decode(frame, type, [type](ByteReader& r) {
    THello h;
    h.Version = r.U16();
    h.ManagerId = GetArray<kIdSize>(r);
    h.Text = GetString(r);
    h.Nonce = GetArray<kNonceSize>(r);
    if (type == TMessageType::Challenge) h.Salt = GetArray<kSaltSize>(r);
    return h;
  });
}

TMac DecodeProof(std::span<const uint8_t> frame, TMessageType type) {
  if (type != TMessageType::Proof && type != TMessageType::Confirm) Broken("not a proof");
  return Decode(frame, type, [](ByteReader& r) { return GetArray<kMacSize>(r); });
}

std::vector<TProfileEntry> DecodeProfiles(std::span<const uint8_t> frame) {
  return Decode(frame, TMessageType::Profiles, [](ByteReader& r) {
    uint16_t n = r.U16();
    // The count is checked before the loop, so a bad count fails at once instead of after many
    // reads.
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
    // `data` points into `frame` and is valid only while the frame is. The size must equal the
    // remaining bytes, since Decode rejects trailing bytes.
    data = r.Bytes(size);
    return h;
  });
}

TKey PairingKey(std::string_view code, const TSalt& salt, const TNonce& initiatorNonce) {
  std::vector<uint8_t> saltIn;
  static const char kLabel[] = "DVXT-pair";
  // Salt input: the label without its terminating NUL, then the salt and the initiator's nonce, so
  // each handshake gets its own key.
  saltIn.insert(saltIn.end(), kLabel, kLabel + sizeof kLabel - 1);
  PutBytes(saltIn, salt);
  PutBytes(saltIn, initiatorNonce);
  TKey key{};
  static const char kNone[1] = {0};
  // An empty view may have a null data(), so a one-byte buffer is passed with length 0 instead.
  if (PKCS5_PBKDF2_HMAC(code.empty() ? kNone : code.data(), static_cast<int>(code.size()), saltIn.data(),
                        static_cast<int>(saltIn.size()), kPairingIterations, EVP_sha256(), static_cast<int>(key.size()),
                        key.data()) != 1)
    throw Exception(std::string_view("PBKDF2 failed"));
  return key;
}

namespace {

std::vector<uint8_t> TranscriptBytes(const TTranscript& t) {
  std::vector<uint8_t> b;
  // Both sides must fill the transcript with identical values in this fixed order, or their proofs
  // and keys will differ.
  PutBytes(b, t.InitiatorNonce);
  PutBytes(b, t.ResponderNonce);
  PutBytes(b, t.InitiatorId);
  PutBytes(b, t.ResponderId);
  PutBytes(b, t.Salt);
  return b;
}

}  // namespace

TMac PairingProof(bool initiator, const TKey& key, const TTranscript& t) {
  std::vector<uint8_t> msg;
  // Each label is 6 bytes. Different labels per role mean the initiator's proof never equals the
  // responder's.
  const char* label = initiator ? "DVXT-I" : "DVXT-R";
  msg.insert(msg.end(), label, label + 6);
  PutBytes(msg, TranscriptBytes(t));
  TMac mac{};
  unsigned int len = 0;
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), msg.data(), msg.size(), mac.data(), &len) ||
      len != kMacSize)
    throw Exception(std::string_view("HMAC-SHA-256 failed"));
  return mac;
}

TChannelKeys ChannelKeys(const TKey& key, const TTranscript& t) {
  // HKDF salt is both nonces; info is the label plus the transcript.
  std::vector<uint8_t> salt;
  PutBytes(salt, t.InitiatorNonce);
  PutBytes(salt, t.ResponderNonce);
  std::vector<uint8_t> info;
  static const char kLabel[] = "DVXT-channel";
  info.insert(info.end(), kLabel, kLabel + sizeof kLabel - 1);
  PutBytes(info, TranscriptBytes(t));
  std::array<uint8_t, 2 * kKeySize> out{};
  size_t outLen = out.size();
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr);
  const bool ok = ctx && EVP_PKEY_derive_init(ctx) == 1 && EVP_PKEY_CTX_set_hkdf_md(ctx, EVP_sha256()) == 1 &&
                  EVP_PKEY_CTX_set1_hkdf_salt(ctx, salt.data(), static_cast<int>(salt.size())) == 1 &&
                  EVP_PKEY_CTX_set1_hkdf_key(ctx, key.data(), static_cast<int>(key.size())) == 1 &&
                  EVP_PKEY_CTX_add1_hkdf_info(ctx, info.data(), static_cast<int>(info.size())) == 1 &&
                  EVP_PKEY_derive(ctx, out.data(), &outLen) == 1 && outLen == out.size();
  // Freed on both the success and the failure path before any throw.
  EVP_PKEY_CTX_free(ctx);
  if (!ok) throw Exception(std::string_view("HKDF failed"));
  TChannelKeys k;
  // First half is the initiator-to-responder key, second half the responder-to-initiator key;
  // `out` is wiped afterwards.
  std::memcpy(k.InitiatorToResponder.data(), out.data(), kKeySize);
  std::memcpy(k.ResponderToInitiator.data(), out.data() + kKeySize, kKeySize);
  OPENSSL_cleanse(out.data(), out.size());
  return k;
}

// Takes the same time wherever the MACs differ, unlike memcmp.
bool SameMac(const TMac& a, const TMac& b) { return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0; }

// ---- the sealed channel

TSealer::TSealer(const TKey& key) : key_(key), ctx_(EVP_CIPHER_CTX_new()) {
  if (!ctx_) throw Exception(std::string_view("no cipher context"));
}

TSealer::~TSealer() {
  EVP_CIPHER_CTX_free(static_cast<EVP_CIPHER_CTX*>(ctx_));
  // Wipes this object's copy of the key when it is destroyed.
  OPENSSL_cleanse(key_.data(), key_.size());
}

// The 4-byte length prefix, then the ciphertext, then the tag.
size_t TSealer::SealedSize(size_t messageSize) { return 4 + messageSize + kTagSize; }

void TSealer::NextNonce(uint8_t* nonce) {
  // Refusing the last counter value means no nonce is ever used twice under one key.
  if (counter_ == UINT64_MAX) throw EProtocolError(std::string_view("channel worn out"));
  // Nonce layout: 4 zero bytes, then the counter as 8 little-endian bytes. The counter advances on
  // every seal and open.
  std::memset(nonce, 0, 4);
  for (int i = 0; i < 8; ++i) nonce[4 + i] = static_cast<uint8_t>(counter_ >> (8 * i));
  ++counter_;
}

void TSealer::SealInto(std::span<const uint8_t> head, std::span<const uint8_t> tail, uint8_t* out) {
  const size_t size = head.size() + tail.size();
  // The size must fit in both the 32-bit prefix and the int length OpenSSL takes. An empty message
  // is refused.
  if (size == 0 || size > UINT32_MAX - kTagSize || size > size_t{INT32_MAX} - kTagSize)
    throw EProtocolError(std::string_view("message too large to seal"));
  // E.g. a 100-byte message gets the length 100 + kTagSize. `out` must hold SealedSize(size)
  // bytes.
  const uint32_t length = static_cast<uint32_t>(size + kTagSize);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(length >> (8 * i));
  uint8_t nonce[12];
  NextNonce(nonce);
  auto* ctx = static_cast<EVP_CIPHER_CTX*>(ctx_);
  int len = 0;
  bool ok = EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key_.data(), nonce) == 1 &&
            EVP_EncryptUpdate(ctx, nullptr, &len, out, 4) == 1;
  uint8_t* at = out + 4;
  // Head and tail are encrypted back to back as one message, so a header and a payload can be
  // sealed without first being joined.
  if (ok && !head.empty()) {
    ok = EVP_EncryptUpdate(ctx, at, &len, head.data(), static_cast<int>(head.size())) == 1;
    at += len;
  }
  if (ok && !tail.empty()) {
    ok = EVP_EncryptUpdate(ctx, at, &len, tail.data(), static_cast<int>(tail.size())) == 1;
    at += len;
  }
  ok = ok && EVP_EncryptFinal_ex(ctx, at, &len) == 1;
  at += len;
  ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), at) == 1;
  if (!ok) throw Exception(std::string_view("AES-256-GCM failed"));
}

std::span<uint8_t> TSealer::Open(std::span<uint8_t> frame) {
  // `frame` is the bytes after the length prefix: ciphertext then tag. It must hold at least one
  // plaintext byte.
  if (frame.size() <= kTagSize || frame.size() > INT32_MAX) Broken("sealed frame too short");
  const size_t size = frame.size() - kTagSize;
  uint8_t lengthBytes[4];
  const auto length = static_cast<uint32_t>(frame.size());
  // Rebuilds the prefix from the frame size, matching the associated data SealInto authenticated.
  for (int i = 0; i < 4; ++i) lengthBytes[i] = static_cast<uint8_t>(length >> (8 * i));
  uint8_t nonce[12];
  NextNonce(nonce);
  auto* ctx = static_cast<EVP_CIPHER_CTX*>(ctx_);
  int len = 0;
  const bool ok = EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key_.data(), nonce) == 1 &&
                  EVP_DecryptUpdate(ctx, nullptr, &len, lengthBytes, 4) == 1 &&
                  EVP_DecryptUpdate(ctx, frame.data(), &len, frame.data(), static_cast<int>(size)) == 1 &&
                  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), frame.data() + size) == 1 &&
                  EVP_DecryptFinal_ex(ctx, frame.data() + size, &len) == 1;
  if (!ok) Broken("a sealed frame did not open");
  // The plaintext is the leading part of the same buffer, without the tag.
  return frame.first(size);
}

}  // namespace plat::tether
