#include "engine/drawing/ShapeOptionList.h"

#include <cmath>
#include <span>

#include "engine/core/DzvMessages.h"
#include "engine/drawing/HLinkFactory.h"

namespace dzv {

namespace {

struct TIdRange {
  int16_t First, Last;
  TShapeOptionType Type;
};

constexpr TShapeOptionType F = TShapeOptionType::FixedPoint, S = TShapeOptionType::SignedInteger,
                           U = TShapeOptionType::UnsignedInteger, H = TShapeOptionType::Hyperlink,
                           B = TShapeOptionType::Boolean, T = TShapeOptionType::String,
                           C = TShapeOptionType::Complex, P = TShapeOptionType::Blip;

// Ascending and disjoint.
constexpr TIdRange kTypes[] = {
    {4, 4, F},       {119, 127, B},   {128, 137, S},   {138, 138, U},   {139, 139, S},   {187, 191, B},
    {192, 193, T},   {194, 194, U},   {195, 196, F},   {197, 197, T},   {240, 255, B},   {256, 259, F},
    {260, 260, P},   {261, 261, T},   {262, 262, S},   {263, 263, U},   {264, 267, S},   {268, 268, U},
    {272, 272, T},   {273, 273, U},   {316, 319, B},   {320, 324, S},   {325, 326, C},   {327, 336, S},
    {337, 338, C},   {339, 340, S},   {341, 343, C},   {378, 383, B},   {384, 385, U},   {386, 386, F},
    {387, 387, U},   {388, 388, F},   {389, 389, U},   {390, 390, P},   {391, 391, T},   {392, 392, U},
    {393, 394, S},   {395, 395, F},   {396, 396, S},   {397, 400, F},   {401, 404, S},   {405, 405, U},
    {406, 406, S},   {407, 407, C},   {408, 411, F},   {412, 412, U},   {443, 447, B},   {448, 448, U},
    {449, 449, S},   {450, 452, U},   {453, 453, P},   {454, 454, T},   {455, 455, U},   {456, 457, S},
    {458, 458, U},   {459, 459, S},   {460, 460, F},   {461, 462, U},   {463, 463, C},   {464, 471, U},
    {473, 473, U},   {507, 511, B},   {512, 515, U},   {516, 516, F},   {517, 520, S},   {521, 526, F},
    {527, 527, U},   {528, 529, F},   {574, 575, B},   {576, 576, U},   {577, 578, S},   {579, 584, F},
    {585, 585, U},   {586, 587, F},   {639, 639, B},   {640, 642, F},   {643, 645, S},   {646, 648, U},
    {700, 703, B},   {704, 712, F},   {713, 713, U},   {714, 720, F},   {721, 721, S},   {722, 730, F},
    {763, 767, B},   {769, 769, U},   {771, 774, U},   {780, 780, T},   {826, 831, B},   {832, 833, S},
    {834, 835, U},   {836, 837, S},   {889, 895, B},   {896, 897, T},   {898, 898, H},   {899, 899, C},
    {900, 903, S},   {904, 904, U},   {909, 909, T},   {928, 928, C},   {937, 937, C},   {944, 959, B},
    {1284, 1284, C}, {1288, 1288, C}, {1359, 1359, C}, {1423, 1423, C}, {1487, 1487, C}, {1551, 1551, C},
};

enum class TEncoding { Ascii, Utf8, Utf16 };
TEncoding EncodingOf(TShapeOption option) {
  if (option == 780) return TEncoding::Utf8;
  if (option == 193) return TEncoding::Ascii;
  return TEncoding::Utf16;
}

const char16_t* KindName(TShapeOptionValueType kind) {
  switch (kind) {
    case TShapeOptionValueType::Empty: return u"Empty";
    case TShapeOptionValueType::Number: return u"Number";
    case TShapeOptionValueType::ByteArray: return u"ByteArray";
    case TShapeOptionValueType::ImageByteArray: return u"ImageByteArray";
  }
  return u"";
}

[[noreturn]] void RaiseKind(TShapeOptionValueType is, TShapeOptionValueType wanted) {
  DzvRaiseCoreError(192, {plat::UString(KindName(is)), plat::UString(KindName(wanted))});
}

}  // namespace

TShapeOptionType ShapeOptionTypeOf(TShapeOption option) {
  for (const TIdRange& r : kTypes) {
    if (option < r.First) break;
    if (option <= r.Last) return r.Type;
  }
  return TShapeOptionType::Unknown;
}

void ShapeOptionHolder(TShapeOption option, TShapeOption& holder, int32_t& bit) {
  holder = option;
  bit = 0;
  if (ShapeOptionTypeOf(option) != TShapeOptionType::Boolean) return;
  while (ShapeOptionTypeOf(holder + 1) == TShapeOptionType::Boolean) {
    ++holder;
    ++bit;
  }
}

// ---------------------------------------------------------------------------
// TShapeOptionValue

TShapeOptionValue TShapeOptionValue::FromNumber(int64_t n) {
  TShapeOptionValue v;
  v.Kind = TShapeOptionValueType::Number;
  v.Number = n;
  return v;
}

TShapeOptionValue TShapeOptionValue::FromPictureIndex(bool isPictureIndex, int64_t n) {
  TShapeOptionValue v = FromNumber(n);
  v.IsPictureIndex = isPictureIndex;
  return v;
}

TShapeOptionValue TShapeOptionValue::FromBytes(plat::TBytes bytes, bool isImage) {
  TShapeOptionValue v;
  v.Kind = isImage ? TShapeOptionValueType::ImageByteArray : TShapeOptionValueType::ByteArray;
  v.Bytes = std::make_shared<const plat::TBytes>(std::move(bytes));
  return v;
}

TShapeOptionValue TShapeOptionValue::Copy() const {
  TShapeOptionValue v;
  v.Kind = Kind;
  v.Number = Number;
  v.Bytes = Bytes;
  return v;
}

plat::TBytes TShapeOptionValue::GetBytes() const {
  if ((IsByteArray() || IsImageByteArray()) && Bytes) return *Bytes;
  return {};
}

int64_t TShapeOptionValue::AsNumber() const {
  if (!IsNumber()) RaiseKind(Kind, TShapeOptionValueType::Number);
  return Number;
}

TDrawingHyperlink TShapeOptionValue::AsHyperLink() const {
  if (!IsByteArray()) RaiseKind(Kind, TShapeOptionValueType::ByteArray);
  plat::TBytes body(8, 0);
  if (Bytes) body.insert(body.end(), Bytes->begin(), Bytes->end());
  THyperLink link;
  THLinkFactory::Get().DecodeHyperLink(std::span<const uint8_t>(body), link);
  return TDrawingHyperlink::FromHyperLink(link);
}

bool TShapeOptionValue::Equals(const TShapeOptionValue& o) const {
  if (o.IsEmpty() || Kind != o.Kind) return false;
  if (IsNumber()) return Number == o.Number;
  return Bytes == o.Bytes;
}

// ---------------------------------------------------------------------------
// TShapeOptionList

TShapeOptionValue TShapeOptionList::GetValue(TShapeOption option) const {
  auto it = options_.find(option);
  return it == options_.end() ? TShapeOptionValue() : it->second;
}

std::vector<TShapeOption> TShapeOptionList::GetKeys() const {
  std::vector<TShapeOption> keys;
  keys.reserve(options_.size());
  for (const auto& [id, v] : options_) keys.push_back(id);
  return keys;
}

int64_t TShapeOptionList::GetNumber(TShapeOption option, int64_t defaultValue) const {
  auto it = options_.find(option);
  return it != options_.end() && it->second.IsNumber() ? it->second.Number : defaultValue;
}

void TShapeOptionList::SetNumber(TShapeOption option, int64_t value, int64_t defaultValue) {
  if (value == defaultValue)
    options_.erase(option);
  else
    options_[option] = TShapeOptionValue::FromNumber(value);
}

int32_t TShapeOptionList::GetInt(TShapeOption option, int32_t defaultValue) const {
  return static_cast<int32_t>(static_cast<uint32_t>(GetNumber(option, defaultValue)));
}

uint32_t TShapeOptionList::GetCardinal(TShapeOption option, uint32_t defaultValue) const {
  return static_cast<uint32_t>(GetNumber(option, defaultValue));
}

double TShapeOptionList::GetFixed(TShapeOption option, double defaultValue) const {
  auto it = options_.find(option);
  if (it == options_.end() || !it->second.IsNumber()) return defaultValue;
  const int32_t v = static_cast<int32_t>(static_cast<uint32_t>(it->second.Number));
  return (v & 0xFFFF) / 65536.0 + (v >> 16);
}

void TShapeOptionList::SetFixed(TShapeOption option, double value, double defaultValue) {
  if (value == defaultValue || !std::isfinite(value)) {
    options_.erase(option);
    return;
  }
  const double whole = std::floor(value);
  const int64_t fraction = static_cast<int64_t>((value - whole) * 65536);
  options_[option] = TShapeOptionValue::FromNumber(static_cast<int64_t>(whole) * 65536 + fraction);
}

bool TShapeOptionList::GetBool(TShapeOption option, bool defaultValue) const {
  TShapeOption holder = 0;
  int32_t bit = 0;
  ShapeOptionHolder(option, holder, bit);
  auto it = options_.find(holder);
  if (it == options_.end() || !it->second.IsNumber()) return defaultValue;
  const uint32_t v = static_cast<uint32_t>(it->second.Number);
  if ((v & (1u << (bit + 16))) == 0) return defaultValue;
  return (v & (1u << bit)) != 0;
}

void TShapeOptionList::SetBool(TShapeOption option, bool value) {
  TShapeOption holder = 0;
  int32_t bit = 0;
  ShapeOptionHolder(option, holder, bit);
  uint32_t v = static_cast<uint32_t>(GetNumber(holder, 0));
  v |= 1u << (bit + 16);
  if (value)
    v |= 1u << bit;
  else
    v &= ~(1u << bit);
  options_[holder] = TShapeOptionValue::FromNumber(v);
}

plat::UString TShapeOptionList::GetString(TShapeOption option, const plat::UString& defaultValue) const {
  auto it = options_.find(option);
  if (it == options_.end() || !it->second.IsByteArray() || !it->second.Bytes) return defaultValue;
  const plat::TBytes& d = *it->second.Bytes;
  plat::UString s;
  switch (EncodingOf(option)) {
    case TEncoding::Ascii:
      for (uint8_t c : d) s.push_back(static_cast<char16_t>(c));
      break;
    case TEncoding::Utf8:
      s = plat::FromUtf8(std::string_view(reinterpret_cast<const char*>(d.data()), d.size()));
      break;
    case TEncoding::Utf16:
      for (size_t i = 0; i + 1 < d.size(); i += 2) s.push_back(static_cast<char16_t>(d[i] | (d[i + 1] << 8)));
      break;
  }
  while (!s.empty() && s.back() == u'\0') s.pop_back();
  return s;
}

void TShapeOptionList::SetString(TShapeOption option, const plat::UString& text) {
  if (text.empty()) {
    options_.erase(option);
    return;
  }
  plat::UString s = text;
  s.push_back(u'\0');
  plat::TBytes bytes;
  switch (EncodingOf(option)) {
    case TEncoding::Ascii:
      for (char16_t c : s) bytes.push_back(static_cast<uint8_t>(c));
      break;
    case TEncoding::Utf8: {
      const std::string u = plat::ToUtf8(s);
      bytes.assign(u.begin(), u.end());
      break;
    }
    case TEncoding::Utf16:
      for (char16_t c : s) {
        bytes.push_back(static_cast<uint8_t>(c));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
      }
      break;
  }
  options_[option] = TShapeOptionValue::FromBytes(std::move(bytes), false);
}

plat::TBytes TShapeOptionList::GetBytes(TShapeOption option) const {
  auto it = options_.find(option);
  return it != options_.end() && it->second.IsByteArray() ? it->second.GetBytes() : plat::TBytes();
}

void TShapeOptionList::SetBytes(TShapeOption option, plat::TBytes bytes, bool isImage) {
  if (bytes.empty())
    options_.erase(option);
  else
    options_[option] = TShapeOptionValue::FromBytes(std::move(bytes), isImage);
}

TDrawingHyperlink TShapeOptionList::GetHyperlink(TShapeOption option, const TDrawingHyperlink& defaultValue) const {
  if (option == 898 && !hyperlink_.IsEmpty()) return hyperlink_;
  auto it = options_.find(option);
  if (it == options_.end() || !it->second.IsByteArray()) return defaultValue;
  return it->second.AsHyperLink();
}

void TShapeOptionList::SetExtraData(const plat::TBytes* bytes) {
  extraData_ = bytes != nullptr ? std::make_unique<plat::TBytes>(*bytes) : nullptr;
}

TShapeOptionListRef TShapeOptionList::Clone() const {
  auto c = std::make_shared<TShapeOptionList>();
  for (const auto& [id, v] : options_) c->options_[id] = v.Copy();
  c->SetExtraData(extraData_.get());
  return c;
}

bool TShapeOptionList::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TShapeOptionList*>(other);
  if (o == nullptr || o->options_.size() != options_.size()) return false;
  for (const auto& [id, v] : options_) {
    auto it = o->options_.find(id);
    if (it == o->options_.end() || !v.Equals(it->second)) return false;
  }
  if (!(hyperlink_ == o->hyperlink_)) return false;
  return GetExtraData() == o->GetExtraData();
}

}  // namespace dzv
