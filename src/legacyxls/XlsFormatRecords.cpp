/*
 * Converts between the API's TDzvFont and TDzvFormat and the byte bodies of FONT, FORMAT and XF
 * records, packing and unpacking the fields at fixed offsets and bit positions. Creating an XF
 * adds its font and number format to their lists through AddFont and AddFormat, which first return
 * an existing equal record. Number format ids are looked up by binary search over a
 * FormatId-sorted list that is sorted on first use. An id with no record falls back to the
 * built-in table, whose date patterns follow the locale settings. The XF list also reports which
 * palette entries are used by borders, fills and fonts.
 */
#include "legacyxls/XlsFormatRecords.h"

#include <algorithm>

#include "legacyxls/DzvMessages.h"
#include "legacyxls/ExcelString.h"
#include "platform/rtl/DateTime.h"

namespace legacyxls {

namespace xlsformatrecords {

// The lowest id AddFormat gives a new FORMAT record; a higher one is used when the list already
// holds ids at or above it.
constexpr int32_t kFirstUserFormat = 164;

// The font index of list position p (the number 4 is skipped).
int32_t FontIndexOfPosition(int32_t p) { return p <= 3 ? p : p + 1; }

// A border colour as stored: API index + 7, held to 8..64.
uint32_t StoredBorderColor(int32_t api) {
  // The mask comes before the clamp. API 57 stores 64, and API 0 stores 7, which is raised to 8.
  uint32_t c = static_cast<uint32_t>(api + 7) & 0x7F;
  return std::clamp<uint32_t>(c, 8, 64);
}

// Unlike StoredBorderColor this is not clamped, so API -7 stores 0. It is used for fill colours
// and the diagonal border colour.
uint32_t StoredColor(int32_t api) { return static_cast<uint32_t>(api + 7) & 0x7F; }

// The first y, m or d letter (either case) in ShortDateFormat chooses the order. For example,
// "d.M.yyyy" with '.' gives "dd.mm.YYYY". Without any such letter, as with an empty format, the
// fallback is returned unchanged.
plat::UString DatePattern(const plat::TFormatSettings& s, const char16_t* fallback) {
  for (char16_t ch : s.ShortDateFormat) {
    const plat::UString sep(1, s.DateSeparator);
    switch (ch) {
      case u'y':
      case u'Y': return u"YYYY" + sep + u"mm" + sep + u"dd";
      case u'm':
      case u'M': return u"mm" + sep + u"dd" + sep + u"YYYY";
      case u'd':
      case u'D': return u"dd" + sep + u"mm" + sep + u"YYYY";
      default: break;
    }
  }
  return fallback;
}

}  // namespace xlsformatrecords

using namespace xlsformatrecords;

// ---- FONT ----

std::unique_ptr<TFontRecord> TFontRecord::CreateFromDzvFont(const TDzvFont& aFont) {
  // The name length is stored in the single byte at 14, so longer names are cut to 255 characters.
  const size_t n = std::min<size_t>(aFont.Name.size(), 255);
  // A 16-byte fixed part, then the name as two-byte characters at offset 16.
  plat::TBytes b(16 + 2 * n);
  SetWord(b, 0, aFont.Size20);
  uint16_t options = 0;
  if (aFont.Style.Contains(TDzvFontStyle::flsItalic)) options |= 2;
  if (aFont.Style.Contains(TDzvFontStyle::flsStrikeOut)) options |= 8;
  SetWord(b, 2, options);
  SetWord(b, 4, static_cast<uint16_t>(aFont.ColorIndex + 7));
  // Style() reads bold back only when the weight is exactly 700, so other weights read from a file
  // lose bold.
  SetWord(b, 6, aFont.Style.Contains(TDzvFontStyle::flsBold) ? 700 : 400);
  uint16_t esc = 0;
  // When both are set, subscript wins over superscript.
  if (aFont.Style.Contains(TDzvFontStyle::flsSubscript))
    esc = 2;
  else if (aFont.Style.Contains(TDzvFontStyle::flsSuperscript))
    esc = 1;
  SetWord(b, 8, esc);
  static constexpr uint8_t kUnderline[] = {0, 1, 2, 0x21, 0x22};
  // The table is indexed by the TDzvUnderline value, so its order must match the cases that
  // Underline() maps back.
  SetByte(b, 10, kUnderline[static_cast<int>(aFont.Underline)]);
  SetByte(b, 11, aFont.Family);
  SetByte(b, 12, aFont.CharSet);
  SetByte(b, 14, static_cast<uint8_t>(n));
  SetByte(b, 15, 1);
  for (size_t i = 0; i < n; ++i) SetWord(b, 16 + 2 * i, aFont.Name[i]);
  return std::make_unique<TFontRecord>(kId, std::move(b));
}

plat::UString TFontRecord::Name() const {
  int64_t size = 0;
  plat::UString v;
  // Reads the name starting at the length byte at 14 that CreateFromDzvFont writes.
  ReadBiff8String(false, Data, 14, size, v);
  return v;
}

TDzvFontStyles TFontRecord::Style() const {
  TDzvFontStyles s;
  if (Word(6) == 700) s.Include(TDzvFontStyle::flsBold);
  if (Word(2) & 2) s.Include(TDzvFontStyle::flsItalic);
  if (Word(2) & 8) s.Include(TDzvFontStyle::flsStrikeOut);
  if (Word(8) == 1) s.Include(TDzvFontStyle::flsSuperscript);
  if (Word(8) == 2) s.Include(TDzvFontStyle::flsSubscript);
  return s;
}

TDzvUnderline TFontRecord::Underline() const {
  switch (GetByte(Data, 10)) {
    case 1: return TDzvUnderline::fu_Single;
    case 2: return TDzvUnderline::fu_Double;
    case 0x21: return TDzvUnderline::fu_SingleAccounting;
    case 0x22: return TDzvUnderline::fu_DoubleAccounting;
    default: return TDzvUnderline::fu_None;
  }
}

TDzvFont TFontRecord::DzvFont() const {
  TDzvFont f;
  f.Name = Name();
  f.Size20 = Height();
  // This undoes the +7 of CreateFromDzvFont, so a font written and read back keeps its ColorIndex.
  // The ColorIndex() getter subtracts 8 instead.
  f.ColorIndex = Word(4) - 7;
  f.Style = Style();
  f.Underline = Underline();
  f.Family = Family();
  f.CharSet = Charset();
  return f;
}

// ---- FORMAT ----

std::unique_ptr<TFormatRecord> TFormatRecord::CreateFromData(plat::UStringView Fmt, int32_t NewID) {
  const TExcelString s(2, Fmt);
  // Two bytes for the format id, followed by the encoded text.
  plat::TBytes b(2 + static_cast<size_t>(s.TotalSize()));
  SetWord(b, 0, static_cast<uint16_t>(NewID));
  s.CopyToPtr(b, 2);
  return std::make_unique<TFormatRecord>(kId, std::move(b));
}

plat::UString TFormatRecord::Value() const {
  int64_t size = 0;
  plat::UString v;
  ReadBiff8String(true, Data, 2, size, v);
  return v;
}

// ---- XF ----

int32_t TXFRecord::GetActualFontIndex(const TFontRecordList& FontList) const {
  int32_t i = FontIndex();
  // Font index 4 has no record, so indexes above 3 are one past their list position: index 5 is
  // position 4. Out-of-range indexes fall back to position 0.
  if (i > 3) --i;
  return (i < 0 || i >= FontList.Count()) ? 0 : i;
}

int32_t TXFRecord::GetBorderStyle(size_t aPos, int FirstBit) const { return (GetByte(Data, aPos) >> FirstBit) & 0x0F; }

int32_t TXFRecord::GetBorderStyleExt(size_t aPos, int FirstBit) const {
  return static_cast<int32_t>((GetCardinal(Data, aPos) >> FirstBit) & 0x0F);
}

namespace xlsformatrecords {
// Stored values 0..7 have no API equivalent and read back as 1.
int32_t ApiBorderColor(uint32_t stored) { return stored > 7 ? static_cast<int32_t>(stored) - 7 : 1; }
}  // namespace xlsformatrecords

int32_t TXFRecord::GetBorderColorIndex(size_t aPos, int FirstBit) const {
  // The word at 12 holds the left colour in bits 0-6 and the right in bits 7-13.
  return ApiBorderColor((Word(aPos) >> FirstBit) & 0x7F);
}

int32_t TXFRecord::GetBorderColorIndexExt(size_t aPos, int FirstBit) const {
  return ApiBorderColor((GetCardinal(Data, aPos) >> FirstBit) & 0x7F);
}

THDzvAlignment TXFRecord::HAlign() const { return static_cast<THDzvAlignment>(Word(6) & 7); }

TVDzvAlignment TXFRecord::VAlign() const { return static_cast<TVDzvAlignment>((Word(6) >> 4) & 7); }

void TXFRecord::FillMisc(TDzvFormat& Fmt) const {
  const uint16_t prot = Word(4);
  Fmt.Locked = (prot & 1) != 0;
  Fmt.Hidden = (prot & 2) != 0;
  Fmt.Parent = prot & 0xFFF0;
  Fmt.WrapText = WrapText();
  Fmt.ShrinkToFit = (Word(8) & 0x10) != 0;
  Fmt.Rotation = Rotation();
  Fmt.Indent = static_cast<uint8_t>(Word(8) & 0x0F);
}

// Codes beyond the named ones (a horizontal "distributed" 7, say) are kept
// as they stand in the enumerations, so a format read and written back
// keeps them.
TDzvFormat TXFRecord::DzvFormat(const TFontRecordList& FontList, const TFormatRecordList& FormatList) const {
  TDzvFormat f;
  // With an empty font list the default-constructed font is kept.
  if (FontList.Count() > 0) f.Font = FontList.Items(GetActualFontIndex(FontList))->DzvFont();
  TDzvBorders& b = f.Borders;
  b.Left.Style = static_cast<TDzvBorderStyle>(GetBorderStyle(10, 0));
  b.Right.Style = static_cast<TDzvBorderStyle>(GetBorderStyle(10, 4));
  b.Top.Style = static_cast<TDzvBorderStyle>(GetBorderStyle(11, 0));
  b.Bottom.Style = static_cast<TDzvBorderStyle>(GetBorderStyle(11, 4));
  b.Left.ColorIndex = GetBorderColorIndex(12, 0);
  b.Right.ColorIndex = GetBorderColorIndex(12, 7);
  b.Top.ColorIndex = GetBorderColorIndexExt(14, 0);
  b.Bottom.ColorIndex = GetBorderColorIndexExt(14, 7);
  b.Diagonal.Style = static_cast<TDzvBorderStyle>(GetBorderStyleExt(14, 21));
  b.Diagonal.ColorIndex = GetBorderColorIndexExt(14, 14);
  b.DiagonalStyle = DiagonalStyle();
  f.Format = FormatList.GetFormat(FormatIndex());
  // The stored pattern is 0-based and the API pattern 1-based; CreateFromFormat subtracts the 1
  // again.
  f.FillPattern.Pattern = static_cast<TDzvPatternStyle>(CellPattern() + 1);
  f.FillPattern.FgColorIndex = CellFgColorIndex();
  f.FillPattern.BgColorIndex = CellBgColorIndex();
  f.HAlignment = HAlign();
  f.VAlignment = VAlign();
  FillMisc(f);
  return f;
}

std::unique_ptr<TXFRecord> TXFRecord::CreateFromFormat(const TDzvFormat& Fmt, TFontRecordList& FontList,
                                                       TFormatRecordList& FormatList) {
  plat::TBytes d(20);
  // These calls may append records, so creating an XF can grow both lists.
  SetWord(d, 0, static_cast<uint16_t>(FontList.AddFont(Fmt.Font)));
  SetWord(d, 2, static_cast<uint16_t>(FormatList.AddFormat(Fmt.Format)));
  SetWord(d, 4, static_cast<uint16_t>((Fmt.Locked ? 1 : 0) | (Fmt.Hidden ? 2 : 0)));
  // The layout matches the getters: bits 0-2 horizontal alignment, bit 3 wrap, bits 4-6 vertical
  // alignment, bits 8-15 rotation.
  SetWord(d, 6,
          static_cast<uint16_t>(static_cast<int>(Fmt.HAlignment) + (Fmt.WrapText ? 8 : 0) +
                                static_cast<int>(Fmt.VAlignment) * 16 + Fmt.Rotation * 256));
  // Indent keeps its low 4 bits and shrink-to-fit is bit 4. Bits 10-15 are always set here, and
  // FillMisc does not read them.
  SetWord(d, 8, static_cast<uint16_t>((Fmt.Indent & 15) + (Fmt.ShrinkToFit ? 16 : 0) + 0xFC00));
  const TDzvBorders& b = Fmt.Borders;
  SetWord(d, 10,
          static_cast<uint16_t>(static_cast<int>(b.Left.Style) + static_cast<int>(b.Right.Style) * 16 +
                                static_cast<int>(b.Top.Style) * 256 + static_cast<int>(b.Bottom.Style) * 4096));
  SetWord(d, 12,
          static_cast<uint16_t>(StoredBorderColor(b.Left.ColorIndex) + StoredBorderColor(b.Right.ColorIndex) * 128 +
                                static_cast<uint32_t>(b.DiagonalStyle) * 16384));
  // The dword at 14 has top colour in bits 0-6, bottom 7-13, diagonal colour 14-20, diagonal style
  // 21-24 and pattern 26-31, as read by the Ext getters and CellPattern.
  const uint32_t v14 = StoredBorderColor(b.Top.ColorIndex) + (StoredBorderColor(b.Bottom.ColorIndex) << 7) +
                       (StoredColor(b.Diagonal.ColorIndex) << 14) +
                       ((static_cast<uint32_t>(b.Diagonal.Style) & 0x0F) << 21) +
                       ((static_cast<uint32_t>(Fmt.FillPattern.Pattern - 1) & 0x3F) << 26);
  SetCardinal(d, 14, v14);
  SetWord(d, 18,
          static_cast<uint16_t>(StoredColor(Fmt.FillPattern.FgColorIndex) +
                                StoredColor(Fmt.FillPattern.BgColorIndex) * 128));
  return std::make_unique<TXFRecord>(kId, std::move(d));
}

void TXFRecord::FillUsedColors(BooleanArray& UsedColors, const TFontRecordList& FontList) const {
  // Colour indexes outside the array are ignored rather than marked.
  auto mark = [&](int32_t i) {
    if (i >= 0 && i < static_cast<int32_t>(UsedColors.size())) UsedColors[static_cast<size_t>(i)] = true;
  };
  if (GetBorderStyle(10, 0) != 0) mark(GetBorderColorIndex(12, 0));
  if (GetBorderStyle(10, 4) != 0) mark(GetBorderColorIndex(12, 7));
  if (GetBorderStyle(11, 0) != 0) mark(GetBorderColorIndexExt(14, 0));
  if (GetBorderStyle(11, 4) != 0) mark(GetBorderColorIndexExt(14, 7));
  if (GetBorderStyleExt(14, 21) != 0) mark(GetBorderColorIndexExt(14, 14));
  const int32_t pattern = CellPattern();
  if (pattern != 0) mark(CellFgColorIndex());
  // Pattern 1 marks only the foreground colour; the background is marked only for other non-zero
  // patterns.
  if (pattern != 0 && pattern != 1) mark(CellBgColorIndex());
  // ColorIndex() + 1 equals the BIFF index minus 7, the same API scale as the other colours here.
  if (FontList.Count() > 0) mark(FontList.Items(GetActualFontIndex(FontList))->ColorIndex() + 1);
}

// ---- lists ----

bool TXFRecordList::FindFormat(const TXFRecord& XF, int32_t& Index) const {
  for (int32_t i = 0; i < Count(); ++i) {
    const TXFRecord* r = Items(i);
    // This is a prefix test, so a longer record that starts with XF's bytes also matches. The
    // first such record wins.
    if (r && r->Data.size() >= XF.Data.size() && std::equal(XF.Data.begin(), XF.Data.end(), r->Data.begin())) {
      Index = i;
      return true;
    }
  }
  Index = -1;
  return false;
}

BooleanArray TXFRecordList::GetUsedColors(int32_t ColorCount, const TFontRecordList& FontList) const {
  // A negative ColorCount gives an empty array, and then nothing gets marked.
  BooleanArray used(static_cast<size_t>(std::max(ColorCount, 0)), false);
  for (int32_t i = 0; i < Count(); ++i)
    if (const TXFRecord* r = Items(i)) r->FillUsedColors(used, FontList);
  return used;
}

int32_t TFontRecordList::AddFont(const TDzvFont& aFont) {
  std::unique_ptr<TFontRecord> candidate = TFontRecord::CreateFromDzvFont(aFont);
  for (int32_t p = 0; p < Count(); ++p)
    if (const TFontRecord* r = Items(p); r && r->Data == candidate->Data) return FontIndexOfPosition(p);
  return FontIndexOfPosition(Add(std::move(candidate)));
}

void TFormatRecordList::Sort() {
  auto& items = ItemSlots();
  std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
    // Null slots sort after all records, and the stable sort keeps records with equal ids in their
    // order.
    if (!a || !b) return a && !b;
    return static_cast<const TFormatRecord*>(a.get())->FormatId() <
           static_cast<const TFormatRecord*>(b.get())->FormatId();
  });
  Sorted = true;
}

bool TFormatRecordList::Find(int32_t aItem, int32_t& Index) {
  if (!Sorted) Sort();
  int32_t low = 0, high = Count() - 1;
  while (low <= high) {
    const int32_t middle = (low + high) / 2;
    const TFormatRecord* r = Items(middle);
    // A null slot counts as the largest id, consistent with where Sort places it.
    const int32_t id = r ? r->FormatId() : INT32_MAX;
    if (id < aItem) {
      low = middle + 1;
    } else {
      high = middle - 1;
      if (id == aItem) {
        Index = middle;
        return true;
      }
    }
  }
  // On a miss, low is the insertion point. For example, with ids 164, 165, 170, searching for 166
  // gives Index 2.
  Index = low;
  return false;
}

int32_t TFormatRecordList::AddFormat(plat::UStringView Fmt) {
  // Text already in the list reuses that record's id. Next come built-in ids 0..49, compared under
  // the default settings. Only after that is a new record added.
  for (int32_t i = 0; i < Count(); ++i)
    if (const TFormatRecord* r = Items(i); r && r->Value() == Fmt) return r->FormatId();
  for (int32_t n = 0; n <= 49; ++n)
    if (GetBuiltInFormat(n) == Fmt) return n;
  if (!Sorted) Sort();
  // The new id is one past the highest existing id but at least 164. For example, ids 164 and 170
  // give 171.
  int32_t id = kFirstUserFormat;
  for (int32_t i = 0; i < Count(); ++i)
    if (const TFormatRecord* r = Items(i)) id = std::max(id, r->FormatId() + 1);
  Add(TFormatRecord::CreateFromData(Fmt, id));
  return id;
}

plat::UString TFormatRecordList::GetFormat(int32_t FormatId) const {
  // The lookup sorts a list that is not sorted yet; the order of the
  // records is not part of the list's value.
  int32_t index = 0;
  if (const_cast<TFormatRecordList*>(this)->Find(FormatId, index)) return Items(index)->Value();
  return GetBuiltInFormat(FormatId);
}

plat::UString GetBuiltInFormat(int32_t id, const plat::TFormatSettings& Settings) {
  // Ids not listed here, such as 0, 5-8, 23-36 and 41-44, return an empty string.
  switch (id) {
    case 1: return u"0";
    case 2: return u"0.00";
    case 3: return u"#,##0";
    case 4: return u"#,##0.00";
    case 9: return u"0%";
    case 10: return u"0.00%";
    case 11: return u"0.00E+00";
    case 12: return u"?/?";
    case 13: return u"# ?\?/?\?";  // escaped: no trigraph
    case 14: return DatePattern(Settings, u"mm/dd/YYYY");
    case 15: return u"DD-MMM-YY";
    case 16: return u"DD-MMM";
    case 17: return u"MMM-YY";
    case 18: return u"h:mm AM/PM";
    case 19: return u"h:mm:ss AM/PM";
    case 20: return u"hh:mm";
    case 21: return u"hh:mm:ss";
    case 22: {
      // The empty fallback signals that no date letter was found, in which case the fixed pattern
      // is used instead.
      const plat::UString d = DatePattern(Settings, u"");
      if (d.empty()) return u"mm/dd/YYYY hh:mm";
      return d + u" hh" + plat::UString(1, Settings.TimeSeparator) + u"mm";
    }
    case 37: return u"#,##0 _$;-#,##0 _$";
    case 38: return u"#,##0 _$;[Red]-#,##0 _$";
    case 39: return u"#,##0.00 _$;-#,##0.00 _$";
    case 40: return u"#,##0.00 _$;[Red]-#,##0.00 _$";
    case 45: return u"mm:ss";
    case 46: return u"[h]:mm:ss";
    case 47: return u"mm:ss,0";
    case 48: return u"##0.0E+0";
    case 49: return u"@";
    default: return u"";
  }
}

plat::UString GetBuiltInFormat(int32_t id) { return GetBuiltInFormat(id, DefaultLocaleFormatSettings()); }

}  // namespace legacyxls
