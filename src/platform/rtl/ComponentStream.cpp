/*
 * Encodes and decodes the TPF0 component record. TComponentWriter gathers one record in buf_:
 * BeginRecord restarts it with the signature and names, each Write call appends a property name, a
 * value tag and its payload, and EndRecord closes both lists and hands the whole buffer to the
 * target stream, so calls must come in that order. TComponentReader walks a record with a
 * ByteReader, with ReadComponent recursing into children and ReadValue into lists and collections,
 * both under a depth limit. CountItem charges every list entry against one budget shared by the
 * whole input.
 */
#include "platform/rtl/ComponentStream.h"

#include <cmath>
#include <cstring>

#include "platform/rtl/Exception.h"

namespace plat {

namespace {

// Starts every record: BeginRecord writes it and ReadRecord checks for it.
constexpr uint8_t kSignature[4] = {'T', 'P', 'F', '0'};
// Nesting of child components and of list values.
constexpr int kMaxDepth = 32;

// Structural damage throws here; running out of bytes throws from ByteReader instead.
[[noreturn]] void Damaged() { throw EReadError(kInvalidPropertyValue); }

bool IsAscii(UStringView s) {
  for (char16_t c : s)
    if (c > 0x7F) return false;
  return true;
}

}  // namespace

bool TStreamValue::IsInteger() const {
  switch (Type) {
    case TValueType::vaInt8:
    case TValueType::vaInt16:
    case TValueType::vaInt32:
    case TValueType::vaInt64:
      return true;
    default:
      return false;
  }
}

bool TStreamValue::IsString() const {
  switch (Type) {
    case TValueType::vaString:
    case TValueType::vaLString:
    case TValueType::vaWString:
    case TValueType::vaUTF8String:
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------- writer

void TComponentWriter::Name(std::string_view name) {
  // One length byte, then the bytes. An empty name is a lone 0 byte, the same byte that ends a
  // property list or a set.
  if (name.size() > 255) throw EWriteError("Name longer than 255 bytes");
  buf_.push_back(static_cast<uint8_t>(name.size()));
  buf_.insert(buf_.end(), name.begin(), name.end());
}

void TComponentWriter::BeginRecord(std::string_view className, std::string_view name) {
  // assign, not insert: anything left from a record that was never ended is dropped.
  buf_.assign(std::begin(kSignature), std::end(kSignature));
  Name(className);
  Name(name);
}

void TComponentWriter::WriteInteger(std::string_view prop, int64_t value) {
  Name(prop);
  ByteWriter w(buf_);
  // Picks the smallest tag that holds the value: 100 takes vaInt8, 200 and -129 take vaInt16, and
  // 40000 takes vaInt32.
  if (value >= -128 && value <= 127) {
    w.U8(static_cast<uint8_t>(TValueType::vaInt8));
    w.I8(static_cast<int8_t>(value));
  } else if (value >= -32768 && value <= 32767) {
    w.U8(static_cast<uint8_t>(TValueType::vaInt16));
    w.I16(static_cast<int16_t>(value));
  } else if (value >= INT32_MIN && value <= INT32_MAX) {
    w.U8(static_cast<uint8_t>(TValueType::vaInt32));
    w.I32(static_cast<int32_t>(value));
  } else {
    w.U8(static_cast<uint8_t>(TValueType::vaInt64));
    w.I64(value);
  }
}

void TComponentWriter::WriteString(std::string_view prop, UStringView value) {
  Name(prop);
  ByteWriter w(buf_);
  if (IsAscii(value)) {
    if (value.size() <= 255) {
      w.U8(static_cast<uint8_t>(TValueType::vaString));
      w.U8(static_cast<uint8_t>(value.size()));
    } else {
      w.U8(static_cast<uint8_t>(TValueType::vaLString));
      w.U32(static_cast<uint32_t>(value.size()));
    }
    for (char16_t c : value) w.U8(static_cast<uint8_t>(c));
    return;
  }
  std::string utf8 = ToUtf8(value);
  // For ten code units containing one é, UTF-8 takes 11 bytes, fewer than 20, so UTF-8 is written.
  // Ten CJK characters take 30 bytes and go out as UTF-16. The UTF-8 length counts bytes and the
  // UTF-16 length counts code units.
  if (utf8.size() < 2 * value.size()) {
    w.U8(static_cast<uint8_t>(TValueType::vaUTF8String));
    w.U32(static_cast<uint32_t>(utf8.size()));
    w.Bytes(utf8.data(), utf8.size());
  } else {
    w.U8(static_cast<uint8_t>(TValueType::vaWString));
    w.U32(static_cast<uint32_t>(value.size()));
    w.Utf16(value);
  }
}

void TComponentWriter::WriteIdent(std::string_view prop, std::string_view ident) {
  Name(prop);
  buf_.push_back(static_cast<uint8_t>(TValueType::vaIdent));
  Name(ident);
}

void TComponentWriter::WriteBoolean(std::string_view prop, bool value) {
  Name(prop);
  buf_.push_back(static_cast<uint8_t>(value ? TValueType::vaTrue : TValueType::vaFalse));
}

void TComponentWriter::WriteSet(std::string_view prop, const std::vector<std::string_view>& members) {
  Name(prop);
  buf_.push_back(static_cast<uint8_t>(TValueType::vaSet));
  for (std::string_view m : members) Name(m);
  // A zero length byte ends the member list; the reader stops on the empty name it reads there.
  buf_.push_back(0);
}

void TComponentWriter::WriteBinary(std::string_view prop, std::span<const uint8_t> data) {
  Name(prop);
  ByteWriter w(buf_);
  w.U8(static_cast<uint8_t>(TValueType::vaBinary));
  w.U32(static_cast<uint32_t>(data.size()));
  w.Bytes(data);
}

void TComponentWriter::EndRecord() {
  buf_.push_back(0);  // end of properties
  buf_.push_back(0);  // end of children
  // The target gets the record in one call, and clearing leaves the writer ready for the next
  // BeginRecord.
  target_.WriteBuffer(buf_.data(), static_cast<int64_t>(buf_.size()));
  buf_.clear();
}

// ---------------------------------------------------------------- reader

void TComponentReader::CountItem() {
  // itemBudget_ starts at kSpareItems plus one per 8 input bytes, so an 8000-byte input allows
  // 5096 list and collection entries in all before the record counts as damaged.
  if (itemBudget_ == 0) Damaged();
  --itemBudget_;
}

std::string TComponentReader::ReadShortName() {
  // A length byte of 0 yields an empty string, which set values treat as their end.
  uint8_t n = r_.U8();
  auto b = r_.Bytes(n);
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

TStreamComponent TComponentReader::ReadRecord() {
  // Checking Remaining() first makes short input report a bad format rather than a read error.
  // Bytes(4) also consumes the signature.
  if (r_.Remaining() < 4 || std::memcmp(r_.Bytes(4).data(), kSignature, 4) != 0)
    throw EReadError(kInvalidStreamFormat);
  return ReadComponent(0, false);
}

TStreamComponent TComponentReader::ReadComponent(int depth, bool child) {
  // The depth limit keeps deeply nested children or values from exhausting the call stack.
  if (depth > kMaxDepth) Damaged();
  TStreamComponent c;
  if (child) {
    // A child may carry a prefix byte: F0 plus its filer flags, then its
    // creation order when the child-position flag is set.
    size_t at = r_.Position();
    uint8_t b = r_.U8();
    // A first byte without F in its high nibble is the length of the class name, so the reader
    // rewinds to it.
    if ((b & 0xF0) == 0xF0) {
      c.Flags = b & 0x0F;
      if (c.Flags & 0x02) {
        TStreamValue pos = ReadValue(depth + 1);
        // The creation order must be an integer and is then dropped.
        if (!pos.IsInteger()) Damaged();
      }
    } else {
      r_.Seek(at);
    }
  }
  c.ClassName = ReadShortName();
  c.Name = ReadShortName();
  for (;;) {
    // Peek: a 0 byte ends the properties. Any other byte is the name's length and is unread so
    // that ReadShortName sees it.
    if (r_.U8() == 0) break;
    r_.Seek(r_.Position() - 1);
    TStreamProperty p;
    p.Name = ReadShortName();
    p.Value = ReadValue(depth + 1);
    c.Properties.push_back(std::move(p));
  }
  for (;;) {
    if (r_.U8() == 0) break;
    r_.Seek(r_.Position() - 1);
    // Children follow the same peek rule and may carry the prefix byte, hence child is true.
    c.Children.push_back(ReadComponent(depth + 1, true));
  }
  return c;
}

TStreamValue TComponentReader::ReadValue(int depth) {
  if (depth > kMaxDepth) Damaged();
  TStreamValue v;
  v.Type = static_cast<TValueType>(r_.U8());
  switch (v.Type) {
    case TValueType::vaInt8:
      v.Int = r_.I8();
      break;
    case TValueType::vaInt16:
      v.Int = r_.I16();
      break;
    case TValueType::vaInt32:
      v.Int = r_.I32();
      break;
    case TValueType::vaInt64:
      v.Int = r_.I64();
      break;
    case TValueType::vaExtended: {
      // 80-bit extended: 64-bit mantissa with explicit integer bit, then
      // sign and 15-bit exponent.
      uint64_t mant = r_.U64();
      uint16_t se = r_.U16();
      int exp = se & 0x7FFF;
      double d = 0;
      // An all-zero value stays 0. Otherwise mant is scaled by 2 to the power exp - 16383 - 63:
      // 1.0 is stored as mant 0x8000000000000000 with exp 16383, giving 2^63 * 2^-63 = 1.
      if (exp != 0 || mant != 0) d = std::ldexp(static_cast<double>(mant), exp - 16383 - 63);
      v.Float = (se & 0x8000) ? -d : d;
      break;
    }
    case TValueType::vaSingle:
      v.Float = r_.F32();
      break;
    case TValueType::vaDouble:
    case TValueType::vaDate:
      v.Float = r_.F64();
      break;
    case TValueType::vaCurrency:
      // Fixed point with four decimals: a stored 15000 reads as 1.5.
      v.Float = static_cast<double>(r_.I64()) / 10000.0;
      break;
    case TValueType::vaString:
    case TValueType::vaLString: {
      // 8-bit strings are in the ANSI code page.
      const uint32_t n = v.Type == TValueType::vaString ? r_.U8() : r_.U32();
      auto b = r_.Bytes(n);
      v.Str = FromAnsi(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
      break;
    }
    case TValueType::vaUTF8String: {
      uint32_t n = r_.U32();
      auto b = r_.Bytes(n);
      v.Str = FromUtf8(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
      break;
    }
    case TValueType::vaWString: {
      uint32_t n = r_.U32();
      v.Str = r_.Utf16(n);
      break;
    }
    case TValueType::vaIdent:
      v.Ident = ReadShortName();
      break;
    case TValueType::vaFalse:
    case TValueType::vaTrue:
    case TValueType::vaNil:
    case TValueType::vaNull:
      break;
    case TValueType::vaSet:
      for (;;) {
        std::string m = ReadShortName();
        if (m.empty()) break;
        v.Members.push_back(std::move(m));
      }
      break;
    case TValueType::vaBinary: {
      uint32_t n = r_.U32();
      auto b = r_.Bytes(n);
      v.Binary.assign(b.begin(), b.end());
      break;
    }
    case TValueType::vaList:
      for (;;) {
        // A 0 byte (vaNull) ends the list; otherwise the tag byte is unread for ReadValue.
        if (r_.U8() == 0) break;
        r_.Seek(r_.Position() - 1);
        CountItem();
        v.Items.push_back(ReadValue(depth + 1));
      }
      break;
    case TValueType::vaCollection:
      // Items, each an optional order value, then properties up to an empty
      // name; the collection ends with vaNull. Item properties are kept as a
      // list of values (names are not needed by any reader of ours).
      for (;;) {
        uint8_t b = r_.U8();
        if (b == 0) break;
        r_.Seek(r_.Position() - 1);
        CountItem();
        TStreamValue item;
        item.Type = TValueType::vaList;
        // An item starting with vaList has no order value; anything else must first decode to an
        // integer.
        if (b != static_cast<uint8_t>(TValueType::vaList)) {
          TStreamValue order = ReadValue(depth + 1);
          if (!order.IsInteger()) Damaged();
        }
        // After the optional order value, the item's property list must open with vaList.
        if (r_.U8() != static_cast<uint8_t>(TValueType::vaList)) Damaged();
        for (;;) {
          if (r_.U8() == 0) break;
          r_.Seek(r_.Position() - 1);
          ReadShortName();
          // Each property of an item costs one unit of the budget, as the item itself did.
          CountItem();
          item.Items.push_back(ReadValue(depth + 1));
        }
        v.Items.push_back(std::move(item));
      }
      break;
    default:
      // Any tag byte outside the enum lands here.
      Damaged();
  }
  return v;
}

}  // namespace plat
