/*
 * Builds, reads and writes workbook cell styles: the names and default formats of built-in styles
 * by id, the STYLE record with its STYLEEX extension, and the list that keeps styles sorted by
 * name. Ids 0..28 and 53 come from a table, 29..52 are accent styles derived from the id, and ids
 * 1 and 2 carry an outline level appended to their name. TStyleRecordList mirrors its items in a
 * case-insensitive name index and a pointer to the style on XF 0. The OnInsert and OnDelete hooks
 * keep both up to date, so any change to a record's name or XF must pass through them.
 */
#include "engine/core/StyleRecord.h"

#include "engine/core/Biff8Strings.h"
#include "engine/core/Biff8XFMap.h"
#include "engine/core/ByteRoutines.h"
#include "engine/core/DataStream.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/SaveData.h"
#include "engine/core/StringComparers.h"
#include "engine/core/StrUtils.h"
#include "engine/core/XFRecordList.h"
#include "engine/core/XlsMessages.h"
#include "platform/rtl/Exception.h"

namespace dzv {
namespace {

constexpr int32_t kMaxStyleName = 255;

// Category is the value BuiltInStyleCategory reports for the style.
struct BuiltIn {
  const char16_t* Name;
  int32_t Category;
};

// Ids 0..53; 1 and 2 take the outline level after the name; 33..52 are built below.
constexpr BuiltIn kBuiltInStyles[29] = {
    {u"Normal", 1},         {u"RowLevel_", 2},      {u"ColLevel_", 2},
    {u"Comma", 5},          {u"Currency", 5},       {u"Percent", 5},
    {u"Comma [0]", 5},      {u"Currency [0]", 5},   {u"Hyperlink", 2},
    {u"Followed Hyperlink", 2}, {u"Note", 2},       {u"Warning Text", 2},
    {u"Emphasis 1 (obsolete)", 4}, {u"Emphasis 2 (obsolete)", 4}, {u"Emphasis 3 (obsolete)", 4},
    {u"Title", 3},          {u"Heading 1", 3},      {u"Heading 2", 3},
    {u"Heading 3", 3},      {u"Heading 4", 3},      {u"Input", 2},
    {u"Output", 2},         {u"Calculation", 2},    {u"Check Cell", 2},
    {u"Linked Cell", 2},    {u"Total", 3},          {u"Good", 1},
    {u"Bad", 1},            {u"Neutral", 1},
};

// Ids 29..52 come in groups of four per accent: 29 is "Accent1", then 30..32 are "20% - Accent1"
// through "60% - Accent1", and 33 is "Accent2". Id 52 ends at "60% - Accent6". Callers keep id
// within 0..53.
plat::UString BaseName(int32_t id) {
  if (id < 29) return kBuiltInStyles[id].Name;
  if (id == 53) return u"Explanatory Text";
  const int32_t k = (id - 29) / 4;
  const plat::UString accent = u"Accent" + plat::IntToStr(k + 1);
  static const char16_t* kPrefix[4] = {u"", u"20% - ", u"40% - ", u"60% - "};
  return kPrefix[(id - 29) % 4] + accent;
}

// Ignores case through the shared comparer's lower-casing; copies are made because Equals takes
// strings.
bool SameText(plat::UStringView a, plat::UStringView b) {
  return GetOrdinalIgnoreCaseComparer()->Equals(plat::UString(a), plat::UString(b));
}

// Forces full opacity onto a 24-bit RGB value.
TExcelColor Rgb(uint32_t rgb) { return TExcelColor::FromArgb(0xFF000000u | rgb); }
TExcelColor Theme(int32_t theme, double tint = 0) { return TExcelColor::FromTheme(theme, tint); }

void FourBorders(TDzvFormat& f, TDzvBorderStyle style, const TExcelColor& c) {
  for (TDzvOneBorder* l : {&f.Borders.Left, &f.Borders.Right, &f.Borders.Top, &f.Borders.Bottom})
    *l = TDzvOneBorder::Create(style, c);
}

void SolidFill(TDzvFormat& f, const TExcelColor& c) {
  f.FillPattern = TDzvFillPattern::Init();
  f.FillPattern.Pattern = TDzvPatternStyle::Solid;
  f.FillPattern.FgColor = c;
}

// A size20 of 0 keeps the standard font size. Every heading gets the same theme colour and bold.
void HeadingFont(TDzvFormat& f, int32_t size20) {
  if (size20 > 0) f.Font.Size20 = size20;
  f.Font.Color = Theme(259);
  f.Font.Style |= FsBold;
}

}  // namespace

// raise chooses between raising the core error and returning an empty string, which callers such
// as GetStyleIndex read as invalid. A name of 1..255 units is returned unchanged, with no
// trimming.
plat::UString ValidateStyleName(plat::UStringView name, bool raise) {
  if (name.empty()) {
    if (raise) DzvRaiseCoreError(155);
    return u"";
  }
  if (name.size() > kMaxStyleName) {
    if (raise) DzvRaiseCoreError(156, {kMaxStyleName});
    return u"";
  }
  return plat::UString(name);
}

plat::UString BuiltInStyleName(int32_t id, int32_t level) {
  // The outline number in the name counts from 1 while level counts from 0, so id 1 with level 0
  // gives "RowLevel_1".
  if (id == 1 || id == 2) return BaseName(id) + plat::IntToStr(level + 1);
  if (id >= 0 && id < kBuiltInStyleCount) return BaseName(id);
  // Ids from kBuiltInStyleCount to 255 get a placeholder name, and any other id raises a range
  // error.
  if (id >= kBuiltInStyleCount && id <= 255) return u"INTERNAL__" + plat::IntToStr(id);
  throw plat::ERangeError("Range check error");
}

// Reverses BuiltInStyleName after trimming the input. It tries "Normal", then exact
// case-insensitive names for ids 3 onward, then "RowLevel_n" or "ColLevel_n" with a single digit
// 1..9, which sets level to n-1. Anything else, "RowLevel_10" included, gives -1 with level -1.
int32_t ParseBuiltInStyleName(plat::UStringView name, int32_t& level) {
  level = -1;
  const plat::UString n = plat::Trim(name);
  if (SameText(n, u"Normal")) return 0;
  for (int32_t id = 3; id < kBuiltInStyleCount; ++id)
    if (SameText(n, BaseName(id))) return id;
  for (int32_t id : {1, 2}) {
    const plat::UString prefix = BaseName(id);
    if (n.size() == prefix.size() + 1 && SameText(plat::UStringView(n).substr(0, prefix.size()), prefix)) {
      const char16_t d = n.back();
      if (d >= u'1' && d <= u'9') {
        level = d - u'1';
        return id;
      }
    }
  }
  return -1;
}

// Out-of-range ids give category 0, ids 29..52 give 4, and 53 gives 2.
int32_t BuiltInStyleCategory(int32_t id) {
  if (id < 0 || id >= kBuiltInStyleCount) return 0;
  if (id < 29) return kBuiltInStyles[id].Category;
  return id == 53 ? 2 : 4;
}

// Starts from the standard format marked as a style and overlays only what the built-in changes.
// Ids 0..2, 12..14 and ids without a case keep the standard look, and a negative id gives the null
// format.
TDzvFormat BuiltInStyleFormat(int32_t id) {
  if (id < 0) return TDzvFormat::Null();
  TDzvFormat f = TDzvFormat::CreateStandard();
  f.IsStyle = true;
  switch (id) {
    case 3: f.Format = u"_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"?\?_);_(@_)"; break;
    case 4: f.Format = u"_(\"$\"\\ * #,##0.00_);_(\"$\"\\ * \\(#,##0.00\\);_(\"$\"\\ * \"-\"?\?_);_(@_)"; break;
    case 5: f.Format = u"0%"; break;
    case 6: f.Format = u"_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)"; break;
    case 7: f.Format = u"_(\"$\"\\ * #,##0_);_(\"$\"\\ * \\(#,##0\\);_(\"$\"\\ * \"-\"_);_(@_)"; break;
    case 8:
    case 9:
      // The two hyperlink styles differ only in their theme colour index.
      f.Font.Color = Theme(id == 8 ? 10 : 11);
      f.Font.Underline = TDzvUnderline::Single;
      f.VAlignment = TVDzvAlignment::Top;
      f.Locked = false;
      break;
    case 10:
      FourBorders(f, TDzvBorderStyle::Thin, Rgb(0xB2B2B2));
      SolidFill(f, Rgb(0xFFFFCC));
      break;
    case 11: f.Font.Color = Rgb(0xFF0000); break;
    case 15:
      f.Font.Name = u"Cambria";
      HeadingFont(f, 360);
      f.Font.Scheme = TFontScheme::Major;
      break;
    case 16:
      HeadingFont(f, 300);
      f.Borders.Bottom = TDzvOneBorder::Create(TDzvBorderStyle::Thick, Theme(4));
      break;
    case 17:
      HeadingFont(f, 260);
      f.Borders.Bottom = TDzvOneBorder::Create(TDzvBorderStyle::Thick, Theme(4, 0.499984740745262));
      break;
    case 18:
      HeadingFont(f, 0);
      f.Borders.Bottom = TDzvOneBorder::Create(TDzvBorderStyle::Medium, Theme(4, 0.399975585192419));
      break;
    case 19: HeadingFont(f, 0); break;
    case 20:
      f.Font.Color = Rgb(0x3F3F76);
      FourBorders(f, TDzvBorderStyle::Thin, Rgb(0x7F7F7F));
      SolidFill(f, Rgb(0xFFCC99));
      break;
    case 21:
      f.Font.Color = Rgb(0x3F3F3F);
      f.Font.Style |= FsBold;
      FourBorders(f, TDzvBorderStyle::Thin, Rgb(0x3F3F3F));
      SolidFill(f, Rgb(0xF2F2F2));
      break;
    case 22:
      f.Font.Color = Rgb(0xFA7D00);
      f.Font.Style |= FsBold;
      FourBorders(f, TDzvBorderStyle::Thin, Rgb(0x7F7F7F));
      SolidFill(f, Rgb(0xF2F2F2));
      break;
    case 23:
      f.Font.Color = Theme(256);
      f.Font.Style |= FsBold;
      FourBorders(f, TDzvBorderStyle::Double, Rgb(0x3F3F3F));
      SolidFill(f, Rgb(0xA5A5A5));
      break;
    case 24:
      f.Font.Color = Rgb(0xFA7D00);
      f.Borders.Bottom = TDzvOneBorder::Create(TDzvBorderStyle::Double, Rgb(0xFF8001));
      break;
    case 25:
      f.Font.Style |= FsBold;
      f.Borders.Top = TDzvOneBorder::Create(TDzvBorderStyle::Thin, Theme(4));
      f.Borders.Bottom = TDzvOneBorder::Create(TDzvBorderStyle::Double, Theme(4));
      break;
    case 26:
      f.Font.Color = Rgb(0x006100);
      SolidFill(f, Rgb(0xC6EFCE));
      break;
    case 27:
      f.Font.Color = Rgb(0x9C0006);
      SolidFill(f, Rgb(0xFFC7CE));
      break;
    case 28:
      f.Font.Color = Rgb(0x9C6500);
      SolidFill(f, Rgb(0xFFEB9C));
      break;
    case 53:
      f.Font.Color = Rgb(0x7F7F7F);
      f.Font.Style |= FsItalic;
      break;
    default:
      // Accent styles use theme 4 + k as the accent colour and take the tint from the position in
      // the group of four. Positions 0 and 3 also set the font colour. Example: id 34 has k 1 and
      // position 1, so it gets a solid fill of Theme(5, 0.7999…).
      if (id >= 29 && id <= 52) {
        const int32_t k = (id - 29) / 4;
        switch ((id - 29) % 4) {
          case 0:
            f.Font.Color = Theme(256);
            SolidFill(f, Theme(4 + k));
            break;
          case 1: SolidFill(f, Theme(4 + k, 0.799981688894314)); break;
          case 2: SolidFill(f, Theme(4 + k, 0.599993896298105)); break;
          default:
            f.Font.Color = Theme(256);
            SolidFill(f, Theme(4 + k, 0.399975585192419));
            break;
        }
      }
      break;
  }
  return f;
}

// Range-checked read of one byte of the record body.
uint8_t TStyleExRecord::Byte(int32_t pos) const {
  if (pos < 0 || pos >= DataSize()) throw plat::ERangeError("Range check error");
  return Data[static_cast<size_t>(pos)];
}

// Built-in entries rebuild their name from id and level. Other entries keep a 16-bit count at
// offset 16, followed by that many UTF-16 units from offset 18, and these must fit in the data.
plat::UString TStyleExRecord::Name() const {
  if (IsBuiltIn()) return BuiltInStyleName(BuiltInId(), Level());
  const int32_t n = GetUInt16(16);
  if (18 + 2 * static_cast<int64_t>(n) > DataSize()) throw plat::ERangeError("Range check error");
  plat::UString name(static_cast<size_t>(n), u'\0');
  for (int32_t i = 0; i < n; ++i) name[static_cast<size_t>(i)] = static_cast<char16_t>(GetUInt16(18 + 2 * i));
  return name;
}

plat::TBytes TStyleExRecord::XFProps() const {
  // The XF properties follow the name. A tail of 0 bytes, or of 7000 bytes or more, counts as
  // absent.
  const int64_t start = 18 + 2 * static_cast<int64_t>(GetUInt16(16));
  const int64_t n = DataSize() - start;
  if (n < 1 || n > 6999) return {};
  return plat::TBytes(Data.begin() + start, Data.end());
}

// The low 12 bits of the first word hold the file's XF index, mapped to the internal style XF when
// a map is given. Bit 15 marks a built-in, with its id in byte 2 and its outline level in byte 3;
// 0xFF there becomes -1.
std::unique_ptr<TStyleRecord> TStyleRecord::CreateFromBytes(std::span<const uint8_t> body,
                                                            const TDzvEncoding* encoding, const TBiff8XFMap* map) {
  const uint16_t w = BytesGetUInt16(body, 0);
  const int32_t fileXF = w & 0xFFF;
  const int32_t styleXF = map ? map->StyleXF(fileXF) : fileXF;
  if (w & 0x8000) {
    if (body.size() < 4) throw plat::ERangeError("Range check error");
    const int32_t level = body[3] == 0xFF ? -1 : body[3];
    return CreateBuiltIn(body[2], styleXF, level);
  }
  plat::UString name;
  int64_t size = 0;
  // With an encoding, the name is read as an old-BIFF byte string; otherwise it is read as a BIFF8
  // Unicode string.
  if (encoding)
    name = ReadOldBiffString(false, body, 2, encoding, size);
  else
    ReadBiff8UnicodeString(true, body, 2, size, name);
  return CreateUser(name, styleXF);
}

std::unique_ptr<TStyleRecord> TStyleRecord::CreateBuiltIn(int32_t id, int32_t styleXF, int32_t level) {
  return CreateGeneral(u"", styleXF, id, false, false, level);
}

std::unique_ptr<TStyleRecord> TStyleRecord::CreateUser(plat::UStringView name, int32_t styleXF) {
  return CreateGeneral(name, styleXF, -1, false, false, -1);
}

std::unique_ptr<TStyleRecord> TStyleRecord::CreateGeneral(plat::UStringView name, int32_t styleXF, int32_t id,
                                                          bool hidden, bool custom, int32_t level) {
  auto r = std::make_unique<TStyleRecord>();
  // Built-ins take their canonical name and ignore the name argument. Validation raises for an
  // empty or over-long name.
  r->Name = ValidateStyleName(id >= 0 ? plat::UString(BuiltInStyleName(id, level)) : plat::UString(name), true);
  r->Category = BuiltInStyleCategory(id);
  r->StyleXF = styleXF;
  r->BuiltInId = id;
  // The level is kept only for the outline ids 1 and 2.
  r->Level = id == 1 || id == 2 ? level : -1;
  r->Hidden = hidden;
  r->Custom = custom;
  return r;
}

void TStyleRecord::ApplyStyleExt(const TStyleExRecord& ext) {
  // Applies only when the extension names this very style, compared exactly with case.
  if (ext.Name() != Name) return;
  Hidden = ext.Hidden();
  Custom = ext.Custom();
  Category = ext.Category();
  BuiltInId = ext.IsBuiltIn() ? ext.BuiltInId() : -1;
  XFProps = ext.XFProps();
}

// Emits STYLE and optionally STYLEEX, each as a 4-byte header (id and body length) followed by a
// body. Only ids 0..9 use the compact built-in form; other built-ins are written by name.
plat::TBytes TStyleRecord::WriteRecords(int32_t fileIndex) const {
  if (NotSaved) return {};
  CheckBiff8XF(fileIndex);
  plat::TBytes out(4);
  BytesSetUInt16(out, 0, kId);
  const bool builtInRecord = BuiltInId >= 0 && BuiltInId <= 9;
  if (builtInRecord) {
    out.resize(8);
    BytesSetUInt16(out, 4, static_cast<uint32_t>(fileIndex) | 0x8000u);
    out[6] = static_cast<uint8_t>(BuiltInId);
    out[7] = static_cast<uint8_t>(Level < 0 ? 0xFF : Level);
  } else {
    const TExcelString name(2, Name, false);
    out.resize(static_cast<size_t>(6 + name.TotalSize()));
    BytesSetUInt16(out, 4, static_cast<uint32_t>(fileIndex));
    name.CopyToBytes(out, 6);
  }
  // The STYLE body length is patched in once its size is known and does not count any STYLEEX that
  // follows.
  BytesSetUInt16(out, 2, static_cast<uint32_t>(out.size() - 4));
  if (WritesStyleExt()) {
    const size_t start = out.size();
    out.resize(start + 4 + 18 + 2 * Name.size());
    BytesSetUInt16(out, static_cast<int64_t>(start), TStyleExRecord::kId);
    // The STYLEEX body repeats the record id in its first two bytes; the bytes up to offset 12
    // stay zero.
    const int64_t b = static_cast<int64_t>(start) + 4;
    BytesSetUInt16(out, b, TStyleExRecord::kId);
    // Flag bits: 1 for built-in, 2 for hidden, 4 for custom.
    out[static_cast<size_t>(b + 12)] = (BuiltInId >= 0 ? 1 : 0) | (Hidden ? 2 : 0) | (Custom ? 4 : 0);
    out[static_cast<size_t>(b + 13)] = static_cast<uint8_t>(Category);
    out[static_cast<size_t>(b + 14)] = static_cast<uint8_t>(BuiltInId);
    out[static_cast<size_t>(b + 15)] = static_cast<uint8_t>(Level < 0 ? 0xFF : Level);
    BytesSetUInt16(out, b + 16, static_cast<uint32_t>(Name.size()));
    for (size_t i = 0; i < Name.size(); ++i) BytesSetUInt16(out, b + 18 + 2 * static_cast<int64_t>(i), Name[i]);
    // Without stored XF properties, four zero bytes are appended after the name.
    if (XFProps.empty())
      out.resize(out.size() + 4);
    else
      out.insert(out.end(), XFProps.begin(), XFProps.end());
    // The length covers everything after the STYLEEX header, XF properties included.
    BytesSetUInt16(out, static_cast<int64_t>(start + 2), static_cast<uint32_t>(out.size() - start - 4));
  }
  return out;
}

// Serializes with index 0, whose value does not change the length, and subtracts the first 4-byte
// header.
int32_t TStyleRecord::TotalSizeNoHeaders() const {
  if (NotSaved) return 0;
  const plat::TBytes r = WriteRecords(0);
  return static_cast<int32_t>(r.size()) - 4;
}

// Copies every field, the NotSaved flag and a clone of the kept data included.
std::unique_ptr<TBaseRecord> TStyleRecord::Clone(TSheetInfo* /*sheetInfo*/) const {
  auto r = std::make_unique<TStyleRecord>();
  r->Name = Name;
  r->Category = Category;
  r->StyleXF = StyleXF;
  r->BuiltInId = BuiltInId;
  r->Level = Level;
  r->Hidden = Hidden;
  r->Custom = Custom;
  r->XFProps = XFProps;
  r->NotSaved = NotSaved;
  r->KeptData = CloneKeptData(KeptData.get());
  return r;
}

void TStyleRecord::SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t /*row*/) {
  if (NotSaved) return;
  // StyleMap turns internal XF indexes into file indexes. Without a map, or for an index outside
  // it, the internal index is written as is.
  int32_t fileIndex = StyleXF;
  if (saveData && saveData->StyleMap && StyleXF >= 0 && static_cast<size_t>(StyleXF) < saveData->StyleMap->size())
    fileIndex = (*saveData->StyleMap)[static_cast<size_t>(StyleXF)];
  WriteRecordBytes(writer, WriteRecords(fileIndex));
}

int32_t TStyleRecord::CompareTo(const TBaseRecord* other) const {
  // A record of another type compares as greater than this style. Styles compare by name ignoring
  // case, the same order SortedPosition relies on.
  const auto* o = dynamic_cast<const TStyleRecord*>(other);
  if (!o) return -1;
  return GetOrdinalIgnoreCaseComparer()->Compare(Name, o->Name);
}

// The name index ignores case, so "Good" and "good" share one entry.
TStyleRecordList::TStyleRecordList() : byName_(GetOrdinalIgnoreCaseComparer()) {}

void TStyleRecordList::OnInsert(TStyleRecord* record, int32_t /*index*/) {
  // The style on XF 0 becomes the normal style, and a later insert on XF 0 replaces it.
  if (record->StyleXF == 0) normal_ = record;
  byName_.SetItem(record->Name, record);
}

void TStyleRecordList::OnDelete(TStyleRecord* record, int32_t /*index*/) {
  if (record == normal_) normal_ = nullptr;
  // The name is removed only while it still points at this record, because SetItem lets a later
  // record with the same name take over the entry.
  TStyleRecord* const* held = byName_.Find(record->Name);
  if (held && *held == record) byName_.Remove(record->Name);
}

TStyleRecord* TStyleRecordList::TryGetStyle(plat::UStringView name) const {
  TStyleRecord* const* r = byName_.Find(plat::UString(name));
  return r ? *r : nullptr;
}

int32_t TStyleRecordList::GetStyleIndex(plat::UStringView name) const {
  const plat::UString n = ValidateStyleName(name, false);
  if (n.empty()) return -1;
  const TStyleRecord* r = TryGetStyle(n);
  return r ? r->StyleXF : -1;
}

// position is the index in the name-sorted list, not an XF.
plat::UString TStyleRecordList::GetStyleName(int32_t position) const {
  if (position < 0 || position >= Count()) DzvRaiseCoreError(157, {position});
  return GetItem(position)->Name;
}

int32_t TStyleRecordList::GetStyleXFAt(int32_t position) const {
  if (position < 0 || position >= Count()) DzvRaiseCoreError(157, {position});
  return GetItem(position)->StyleXF;
}

// XF 0 is answered from the normal style. Other XFs are scanned from the end, so the last of
// several styles on one XF wins, and the result is empty when none matches.
plat::UString TStyleRecordList::GetStyleNameOfXF(int32_t styleXF) const {
  if (styleXF == 0) return normal_ ? normal_->Name : plat::UString();
  for (int32_t i = Count() - 1; i >= 0; --i)
    if (GetItem(i)->StyleXF == styleXF) return GetItem(i)->Name;
  return u"";
}

// Lower-bound binary search, which relies on the list staying sorted by name ignoring case, as
// AddSorted keeps it.
int32_t TStyleRecordList::SortedPosition(plat::UStringView name) const {
  const auto cmp = GetOrdinalIgnoreCaseComparer();
  int32_t lo = 0, hi = Count();
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (cmp->Compare(GetItem(mid)->Name, name) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

void TStyleRecordList::AddSorted(std::unique_ptr<TStyleRecord> record) {
  const int32_t p = SortedPosition(record->Name);
  Insert(p, std::move(record));
}

// An existing style, found ignoring case, keeps its name and position. It leaves and re-enters the
// indexes around the XF change so normal_ follows XF 0, loses its XF properties and becomes saved
// again. A new name becomes a built-in if it parses as one, otherwise a user style, and is
// inserted in sorted order.
void TStyleRecordList::SetStyleXF(plat::UStringView name, int32_t styleXF) {
  const plat::UString n = ValidateStyleName(name, true);
  if (TStyleRecord* r = TryGetStyle(n)) {
    // Position handed to the hooks, which do not use it here.
    const int32_t index = [&] {
      for (int32_t i = 0; i < Count(); ++i)
        if (GetItem(i) == r) return i;
      return -1;
    }();
    OnDelete(r, index);
    r->StyleXF = styleXF;
    r->XFProps.clear();
    r->NotSaved = false;
    OnInsert(r, index);
    return;
  }
  int32_t level;
  const int32_t id = ParseBuiltInStyleName(n, level);
  AddSorted(id >= 0 ? TStyleRecord::CreateBuiltIn(id, styleXF, level) : TStyleRecord::CreateUser(n, styleXF));
}

// Raises, in this order, when the target name is taken (case ignored), the source is missing, the
// target is a built-in name or the source is built-in. The record keeps its place in the list.
void TStyleRecordList::RenameStyle(plat::UStringView oldName, plat::UStringView newName) {
  const plat::UString from = ValidateStyleName(oldName, true);
  const plat::UString to = ValidateStyleName(newName, true);
  if (HasStyle(to)) DzvRaiseCoreError(158, {to});
  TStyleRecord* r = TryGetStyle(from);
  if (!r) DzvRaiseCoreError(157, {from});
  if (ParseBuiltInStyleName(to) >= 0) DzvRaiseCoreError(159, {to});
  if (r->BuiltInId >= 0) DzvRaiseCoreError(159, {from});
  byName_.Remove(r->Name);
  r->Name = to;
  byName_.SetItem(to, r);
}

void TStyleRecordList::DeleteStyle(plat::UStringView name, TXFRecordList& cellXFs) {
  const plat::UString n = ValidateStyleName(name, true);
  TStyleRecord* r = TryGetStyle(n);
  if (!r) DzvRaiseCoreError(157, {n});
  // Built-in styles cannot be deleted.
  if (r->BuiltInId >= 0) DzvRaiseCoreError(160, {n});
  const int32_t styleXF = r->StyleXF;
  for (int32_t i = 0; i < Count(); ++i)
    if (GetItem(i) == r) {
      Delete(i);
      break;
    }
  // Once the record is gone, the cell XF list updates the cell XFs that referred to the deleted
  // style's XF.
  cellXFs.UpdateChangedStyleInCellXF(styleXF, nullptr, true);
}

void TStyleRecordList::ApplyStyleEx(const TStyleExRecord& ext) {
  // Extensions for unknown names are ignored. The lookup ignores case, but ApplyStyleExt then
  // requires an exact match.
  if (TStyleRecord* r = TryGetStyle(ext.Name())) r->ApplyStyleExt(ext);
}

// Adds any missing outline styles named by TXFRecordList for slots 1..14, each on a style XF equal
// to its slot. They are marked NotSaved, so they are not written until SetStyleXF assigns them.
void TStyleRecordList::EnsureOutlineStyles() {
  for (int32_t slot = 1; slot <= 14; ++slot) {
    const plat::UString name = TXFRecordList::OutlineSlotName(slot);
    if (HasStyle(name)) continue;
    int32_t level;
    const int32_t id = ParseBuiltInStyleName(name, level);
    auto r = TStyleRecord::CreateBuiltIn(id, slot, level);
    r->NotSaved = true;
    AddSorted(std::move(r));
  }
}

}  // namespace dzv
