/*
 * Holds a PALETTE record's body and keeps three views in step with it: an array of opaque colours,
 * their Lab values, and a count of how many entries hold each colour. The constructors first
 * complete a short body from the built-in default body and then rebuild the views from it.
 * SetColor writes one entry's bytes, updates all three views for that entry and increments the
 * change counter. Default() is a single instance built once from the same body that CreateDefault
 * copies, and IsDefault compares raw entries against it.
 */
#include "engine/biff8/PaletteRecord.h"

#include "engine/core/ByteRoutines.h"
#include "engine/core/XlsMessages.h"

namespace dzv {

namespace {
// The BIFF8 default colours of palette indexes 8 to 63, as 0xRRGGBB.
constexpr std::array<uint32_t, TPaletteRecord::kColorCount> kDefaultColors{
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000,
    0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF,
    0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000,
    0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966,
    0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};

// Builds the 226-byte body: a 16-bit count of 56, then four bytes per entry (red, green, blue,
// zero). For example, entry 2 (0xFF0000) lands at bytes 10..13 as FF 00 00 00.
plat::TBytes DefaultBody() {
  plat::TBytes body(TPaletteRecord::kBodySize, 0);
  BytesSetUInt16(body, 0, TPaletteRecord::kColorCount);
  for (int32_t i = 0; i < TPaletteRecord::kColorCount; ++i) {
    const uint32_t rgb = kDefaultColors[static_cast<size_t>(i)];
    body[static_cast<size_t>(2 + 4 * i)] = static_cast<uint8_t>(rgb >> 16);
    body[static_cast<size_t>(3 + 4 * i)] = static_cast<uint8_t>(rgb >> 8);
    body[static_cast<size_t>(4 + 4 * i)] = static_cast<uint8_t>(rgb);
  }
  return body;
}
}  // namespace

// Complete must run before Index, because Index reads all 56 entries at fixed offsets and a short
// body would be read past its end.
TPaletteRecord::TPaletteRecord(int32_t id, plat::TBytes data, std::unique_ptr<TContinueRecord>& continueRecord)
    : TxBaseRecord(id, std::move(data), continueRecord) {
  Complete();
  Index();
}

TPaletteRecord::TPaletteRecord(int32_t id, plat::TBytes data) : TxBaseRecord(id, std::move(data)) {
  Complete();
  Index();
}

// The derived views are copied rather than rebuilt from Data, and the change counter travels with
// the copy.
TPaletteRecord::TPaletteRecord(const TPaletteRecord& other)
    : TxBaseRecord(other.Id, other.Data),
      colors_(other.colors_),
      labs_(other.labs_),
      colorIndex_(other.colorIndex_),
      changeCount_(other.changeCount_) {}

std::unique_ptr<TPaletteRecord> TPaletteRecord::CreateDefault() {
  return std::make_unique<TPaletteRecord>(kId, DefaultBody());
}

const TPaletteRecord& TPaletteRecord::Default() {
  // Initialised once, on the first call, and shared by every later caller.
  static const TPaletteRecord palette(kId, DefaultBody());
  return palette;
}

std::unique_ptr<TBaseRecord> TPaletteRecord::ShallowClone() const { return std::make_unique<TPaletteRecord>(*this); }

void TPaletteRecord::Complete() {
  // A body is left as it is only when it has at least 226 bytes and claims at least 56 colours.
  // Otherwise every byte from the kept length onward comes from the default body, and the count is
  // forced to 56. For example, a 100-byte body keeps bytes 0..99, which are entries 0..23 and the
  // first two bytes of entry 24, and takes bytes 100..225 from the defaults.
  const int32_t count = Data.size() >= 2 ? BytesGetUInt16(Data, 0) : 0;
  if (DataSize() >= kBodySize && count >= kColorCount) return;
  const plat::TBytes defaults = DefaultBody();
  const size_t kept = std::min<size_t>(Data.size(), kBodySize);
  Data.resize(kBodySize);
  for (size_t i = kept; i < static_cast<size_t>(kBodySize); ++i) Data[i] = defaults[i];
  BytesSetUInt16(Data, 0, kColorCount);
}

// Colours are built from the three RGB bytes only, so the fourth byte of an entry never reaches
// the views. colorIndex_ counts duplicates, so a colour held by two entries stays present when one
// of them changes.
void TPaletteRecord::Index() {
  colorIndex_.clear();
  for (int32_t i = 0; i < kColorCount; ++i) {
    const size_t p = static_cast<size_t>(2 + 4 * i);
    colors_[static_cast<size_t>(i)] = TUIColor::FromRgb(Data[p], Data[p + 1], Data[p + 2]);
    labs_[static_cast<size_t>(i)] = TLabColor::FromColor(colors_[static_cast<size_t>(i)]);
    ++colorIndex_[Key(colors_[static_cast<size_t>(i)])];
  }
}

// Shared by the three readers; an index outside 0..55 raises message 31 with the index and both
// bounds.
int32_t TPaletteRecord::CheckRead(int32_t index) {
  if (index < 0 || index >= kColorCount)
    DzvRaiseXlsError(31, {index, plat::UString(u"Palette Color Index"), 0, kColorCount - 1});
  return index;
}

TUIColor TPaletteRecord::GetColor(int32_t index) const { return colors_[static_cast<size_t>(CheckRead(index))]; }

// Reads all four bytes of the entry, the fourth included, so IsDefault also compares that byte.
uint32_t TPaletteRecord::GetRawColor(int32_t index) const {
  return static_cast<uint32_t>(BytesGetUInt32(Data, 2 + 4 * CheckRead(index)));
}

TLabColor TPaletteRecord::GetLabColor(int32_t index) const { return labs_[static_cast<size_t>(CheckRead(index))]; }

// The old colour's count is decremented before colors_[i] is overwritten, because its key comes
// from the old colour. Setting an entry to the colour it already holds takes that count down and
// back up again.
void TPaletteRecord::SetColor(int32_t index, TUIColor color) {
  if (index < 0 || index >= kColorCount) DzvRaiseXlsError(1, {index, kColorCount - 1});
  const size_t i = static_cast<size_t>(index);
  const size_t p = static_cast<size_t>(2 + 4 * index);
  Data[p] = color.GetR();
  Data[p + 1] = color.GetG();
  Data[p + 2] = color.GetB();
  Data[p + 3] = 0;
  auto old = colorIndex_.find(Key(colors_[i]));
  if (old != colorIndex_.end() && --old->second <= 0) colorIndex_.erase(old);
  colors_[i] = TUIColor::FromRgb(color.GetR(), color.GetG(), color.GetB());
  labs_[i] = TLabColor::FromColor(colors_[i]);
  ++colorIndex_[Key(colors_[i])];
  ++changeCount_;  // unsigned: wraps from the largest value to 0
}

// Key forces full alpha, so a colour matches any entry with the same RGB whatever its own alpha.
bool TPaletteRecord::ContainsColor(TUIColor color) const { return colorIndex_.count(Key(color)) != 0; }

// Compares all 56 raw entries; the first difference returns false.
bool TPaletteRecord::IsDefault() const {
  const TPaletteRecord& d = Default();
  for (int32_t i = 0; i < kColorCount; ++i)
    if (GetRawColor(i) != d.GetRawColor(i)) return false;
  return true;
}

}  // namespace dzv
