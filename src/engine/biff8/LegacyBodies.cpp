/*
 * Builds little-endian record bodies in a zero-filled buffer of fixed size, where Byte, Word,
 * DWord and Copy drop any write past the end and only Append grows it. It reads bytes and words
 * back with 0 for positions past the end. BIFF8 strings come whole from the core string type,
 * sized by its TotalSize.
 */
#include "engine/biff8/LegacyBodies.h"

#include <algorithm>

#include "engine/core/Biff8Strings.h"

namespace dzv {

TBodyBuilder& TBodyBuilder::Byte(size_t pos, uint32_t value) {
  if (pos < bytes_.size()) bytes_[pos] = static_cast<uint8_t>(value);
  return *this;
}

// Low byte first: Word(0, 0x1234) puts 0x34 at 0 and 0x12 at 1, and a word at the last byte keeps
// only its low half.
TBodyBuilder& TBodyBuilder::Word(size_t pos, uint32_t value) {
  Byte(pos, value);
  return Byte(pos + 1, value >> 8);
}

TBodyBuilder& TBodyBuilder::DWord(size_t pos, uint32_t value) {
  Word(pos, value & 0xFFFF);
  return Word(pos + 2, value >> 16);
}

TBodyBuilder& TBodyBuilder::Copy(size_t pos, const plat::TBytes& source, size_t from, size_t count) {
  for (size_t i = 0; i < count && from + i < source.size(); ++i) Byte(pos + i, source[from + i]);
  return *this;
}

TBodyBuilder& TBodyBuilder::Append(const plat::TBytes& more) {
  bytes_.insert(bytes_.end(), more.begin(), more.end());
  return *this;
}

plat::TBytes Biff8StringBytes(plat::UStringView text, int32_t lengthSize) {
  const TExcelString s = TExcelString::Create(lengthSize, plat::UString(text));
  plat::TBytes out(static_cast<size_t>(s.TotalSize()), 0);
  s.CopyToBytes(out, 0);
  return out;
}

uint32_t ByteAt(const plat::TBytes& body, size_t pos) { return pos < body.size() ? body[pos] : 0; }

uint32_t WordAt(const plat::TBytes& body, size_t pos) { return ByteAt(body, pos) | (ByteAt(body, pos + 1) << 8); }

}  // namespace dzv
