#pragma once
// Values of OLE property sets as the property-set reader and writer hold
// them, and the lazy decoding of their 8-bit strings.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/DudoZovTypes.h"
#include "engine/core/Encodings.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/UString.h"

namespace dzv {

// Decodes 8-bit strings in a property set's code page, creating the decoder
// only for the first string that is not plain ASCII.
class LazyEncoding : public TDudoZovObject {
 public:
  explicit LazyEncoding(int32_t codePage) : CodePage(codePage) {}
  plat::UString GetString(const uint8_t* bytes, size_t count);
  plat::UString GetString(const plat::TBytes& bytes) { return GetString(bytes.data(), bytes.size()); }
  bool IsUnicode() const { return CodePage == 1200; }
  bool HasDecoder() const { return decoder_.has_value(); }

  const int32_t CodePage;

 private:
  std::optional<TDzvEncoding> decoder_;
};

struct TUnconvertedString {
  plat::TBytes Bytes;  // as stored in the property set
  bool IsUnicode = false;  // UTF-16LE, else 8-bit in the set's code page

  // Trailing zero bytes (zero code units for UTF-16) are not part of the text.
  plat::UString ToString(LazyEncoding& encoding) const;
};

struct TOlePropertyName {
  int64_t Id = 0;
  plat::UString Name;
};

struct TUnconvertedOlePropertyName {
  uint32_t Id = 0;
  TUnconvertedString Name;
  TOlePropertyName ToPropertyName(LazyEncoding& encoding) const { return {Id, Name.ToString(encoding)}; }
};

struct TOleProperty {
  enum : int32_t { kEmpty = 0, kText = 1, kInteger = 2, kNumber = 3, kDateTime = 4, kBoolean = 5, kBytes = 6, kName = 7 };

  int32_t Kind = kEmpty;
  plat::UString String;
  plat::TBytes Bytes;  // undecoded text (Unconverted) or a block of bytes
  bool IsUnicode = false;
  bool Unconverted = false;
  bool IsName = false;
  int64_t Id = 0;  // of a dictionary entry
  int64_t Integer = 0;
  double Number = 0;  // also the date-time value
  bool Boolean = false;

  static TOleProperty FromString(plat::UString value);
  static TOleProperty FromUnconverted(TUnconvertedString value);
  static TOleProperty FromInteger(int64_t value);
  static TOleProperty FromDouble(double value);
  static TOleProperty FromSingle(float value) { return FromDouble(static_cast<double>(value)); }
  static TOleProperty FromDateTime(plat::TDateTime value);
  static TOleProperty FromBoolean(bool value);
  static TOleProperty FromBytes(plat::TBytes value);
  static TOleProperty FromName(TOlePropertyName value);
  static TOleProperty FromUnconvertedName(TUnconvertedOlePropertyName value);

  // The value as text; empty for empty values, byte blocks, undecoded text
  // and dictionary entries.
  plat::UString ToText() const;
};

struct TOleValAndType {
  uint32_t Type = 0;  // as stored in the set
  std::vector<TOleProperty> Values;  // one for a scalar, several for a vector

  TOleValAndType() = default;
  TOleValAndType(uint32_t type, std::vector<TOleProperty> values) : Type(type), Values(std::move(values)) {}
  void Clear() {
    Type = 0;
    Values.clear();
  }
};

}  // namespace dzv
