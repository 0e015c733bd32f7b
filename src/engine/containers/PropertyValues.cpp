/*
 * Holds OLE property-set values in one tagged struct and decodes their stored strings on demand.
 * Each factory method sets Kind together with the field that kind uses. Text may stay as raw bytes
 * until TUnconvertedString::ToString decodes it with a LazyEncoding shared across the set. That
 * encoding builds its code-page decoder only when a non-ASCII string first needs it.
 */
#include "engine/containers/PropertyValues.h"

#include "engine/core/DateTimeText.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/NumberText.h"

namespace dzv {

plat::UString LazyEncoding::GetString(const uint8_t* bytes, size_t count) {
  if (count == 0) return {};
  // Until the decoder exists, pure-ASCII strings are widened directly. Once a non-ASCII string has
  // built the decoder, every later string goes through it.
  if (!decoder_) {
    bool ascii = true;
    for (size_t i = 0; i < count && ascii; ++i) ascii = bytes[i] < 0x80;
    if (ascii) return plat::FromAscii(std::string_view(reinterpret_cast<const char*>(bytes), count));
    decoder_.emplace(static_cast<uint32_t>(CodePage), false);
  }
  return decoder_->GetString(plat::TBytes(bytes, bytes + count));
}

plat::UString TUnconvertedString::ToString(LazyEncoding& encoding) const {
  size_t n = Bytes.size();
  if (IsUnicode) {
    while (n >= 2 && Bytes[n - 1] == 0 && Bytes[n - 2] == 0) n -= 2;
    plat::UString s(n / 2, u'\0');
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char16_t>(Bytes[2 * i] | (Bytes[2 * i + 1] << 8));
    return s;
  }
  while (n > 0 && Bytes[n - 1] == 0) --n;
  return encoding.GetString(Bytes.data(), n);
}

TOleProperty TOleProperty::FromString(plat::UString value) {
  TOleProperty p;
  p.Kind = kText;
  p.String = std::move(value);
  return p;
}

TOleProperty TOleProperty::FromUnconverted(TUnconvertedString value) {
  TOleProperty p;
  p.Kind = kText;
  p.Bytes = std::move(value.Bytes);
  p.IsUnicode = value.IsUnicode;
  p.Unconverted = true;
  return p;
}

TOleProperty TOleProperty::FromInteger(int64_t value) {
  TOleProperty p;
  p.Kind = kInteger;
  p.Integer = value;
  return p;
}

TOleProperty TOleProperty::FromDouble(double value) {
  TOleProperty p;
  p.Kind = kNumber;
  p.Number = value;
  return p;
}

TOleProperty TOleProperty::FromDateTime(plat::TDateTime value) {
  TOleProperty p;
  p.Kind = kDateTime;
  // Date-times share Number with doubles; only Kind tells them apart.
  p.Number = value;
  return p;
}

TOleProperty TOleProperty::FromBoolean(bool value) {
  TOleProperty p;
  p.Kind = kBoolean;
  p.Boolean = value;
  return p;
}

TOleProperty TOleProperty::FromBytes(plat::TBytes value) {
  TOleProperty p;
  p.Kind = kBytes;
  p.Bytes = std::move(value);
  return p;
}

TOleProperty TOleProperty::FromName(TOlePropertyName value) {
  TOleProperty p;
  p.Kind = kName;
  p.IsName = true;
  p.Id = value.Id;
  p.String = std::move(value.Name);
  return p;
}

TOleProperty TOleProperty::FromUnconvertedName(TUnconvertedOlePropertyName value) {
  // Keeps the undecoded bytes and the Unconverted flag from FromUnconverted and only relabels the
  // kind as a name.
  TOleProperty p = FromUnconverted(std::move(value.Name));
  p.Kind = kName;
  p.IsName = true;
  p.Id = value.Id;
  return p;
}

plat::UString TOleProperty::ToText() const {
  switch (Kind) {
    // Undecoded text gives empty here, because it has not been through a LazyEncoding.
    case kText: return Unconverted ? plat::UString() : String;
    case kInteger: return plat::IntToStr(Integer);
    case kNumber: return DoubleToStrInvariant(Number);
    case kDateTime: return DateTimeToIsoText(Number);
    // Booleans go through FormulaTokenText, with 1 for true and 2 for false.
    case kBoolean: return FormulaTokenText(Boolean ? 1 : 2);
    default: return {};
  }
}

}  // namespace dzv
