/*
 * Reads and writes the body of HLINK records: a cell range, a class id, option flags at byte 28
 * and, from byte 32, counted strings and at most one moniker. These map to and from a THyperLink
 * with a link type. THLinkReader and THLinkWriter do the little-endian field work, and the reader
 * stops for good at the first field that does not fit. A screen tip record, when present, is owned
 * by its link and copied, sized and saved with it. THLinkList keeps a sheet's links, saves them
 * ordered by first row and column, and moves, copies or deletes them as ranges are inserted or
 * deleted.
 */
#include "legacyxls/XlsHyperlinks.h"

#include "legacyxls/DzvMessages.h"

#include <algorithm>
#include <cstring>

namespace legacyxls {

namespace {

// {79EAC9D0-BAF9-11CE-8C82-00AA004BA90B}
constexpr uint8_t kHLinkClsid[16] = {0xD0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
                                     0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
// {79EAC9E0-BAF9-11CE-8C82-00AA004BA90B}
constexpr uint8_t kUrlMonikerClsid[16] = {0xE0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
                                          0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
// {00000303-0000-0000-C000-000000000046}
constexpr uint8_t kFileMonikerClsid[16] = {0x03, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                           0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// Option flag bits of the dword at byte 28; the set bits decide both which fields are present and
// the link type.
constexpr uint16_t kHasMoniker = 0x0001, kAbsolute = 0x0002, kSiteName = 0x0004, kHasLocation = 0x0008,
                   kHasDisplay = 0x0010, kHasGuid = 0x0020, kHasTime = 0x0040, kHasFrame = 0x0080,
                   kMonikerString = 0x0100;

// Keeps the text up to the first NUL; text without one is returned whole.
plat::UString CutAtNul(plat::UString s) {
  size_t z = s.find(u'\0');
  if (z != plat::UString::npos) s.resize(z);
  return s;
}

// Reads the hyperlink stream inside one body; a field that runs past the
// body stops the reading for good (Failed), giving empty values.
class THLinkReader {
 public:
  THLinkReader(std::span<const uint8_t> d, size_t pos) : FData(d), FPos(pos) {}
  bool Failed() const { return FFailed; }
  // Written as FPos <= size - n so the test cannot overflow. After one failure every check is
  // false.
  bool Has(size_t n) const { return !FFailed && n <= FData.size() && FPos <= FData.size() - n; }
  uint32_t U32() {
    // On failure the comma expression records it and returns 0, and the position does not move.
    if (!Has(4)) return Fail(), 0;
    uint32_t v = GetCardinal(FData, FPos);
    FPos += 4;
    return v;
  }
  uint16_t U16() {
    if (!Has(2)) return Fail(), 0;
    uint16_t v = GetWord(FData, FPos);
    FPos += 2;
    return v;
  }
  bool Skip(size_t n) {
    if (!Has(n)) return Fail(), false;
    FPos += n;
    return true;
  }
  bool Matches(const uint8_t (&id)[16]) const { return Has(16) && std::memcmp(FData.data() + FPos, id, 16) == 0; }
  plat::UString Utf16(size_t chars) {
    // Testing chars against size/2 first keeps chars*2 from overflowing.
    if (chars > FData.size() / 2 || !Has(chars * 2)) return Fail(), plat::UString();
    plat::UString s(chars, u'\0');
    for (size_t i = 0; i < chars; ++i) s[i] = static_cast<char16_t>(GetWord(FData, FPos + 2 * i));
    FPos += chars * 2;
    return s;
  }
  // A 32-bit character count including the NUL, then the characters.
  plat::UString HLinkString() {
    // A count of 0 or a body too short yields empty text.
    uint32_t n = U32();
    return CutAtNul(Utf16(n));
  }
  const uint8_t* Here() const { return FData.data() + FPos; }

 private:
  void Fail() { FFailed = true; }
  std::span<const uint8_t> FData;
  size_t FPos;
  bool FFailed = false;
};

class THLinkWriter {
 public:
  explicit THLinkWriter(TRecordBytes& d) : FData(d) {}
  void U16(uint16_t v) {
    FData.push_back(static_cast<uint8_t>(v));
    FData.push_back(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
  }
  void Bytes(const uint8_t* p, size_t n) { FData.insert(FData.end(), p, p + n); }
  void Zeros(size_t n) { FData.insert(FData.end(), n, 0); }
  void Utf16(plat::UStringView s) {
    for (char16_t c : s) U16(c);
  }
  // The count includes the NUL written after the text: "ab" writes 3, then a, b and 0.
  void HLinkString(plat::UStringView s) {
    U32(static_cast<uint32_t>(s.size() + 1));
    Utf16(s);
    U16(0);
  }

 private:
  TRecordBytes& FData;
};

// Three characters, matching remove_prefix(3) when writing.
constexpr char16_t kUpDir[] = u"..\\";
constexpr size_t kMaxRecordBody = 8224;

// True when a1..a2 lies wholly within b1..b2.
bool Inside(int32_t a1, int32_t a2, int32_t b1, int32_t b2) { return a1 >= b1 && a2 <= b2; }

}  // namespace

// --- TScreenTipRecord

std::unique_ptr<TScreenTipRecord> TScreenTipRecord::CreateNew(plat::UStringView aDescription) {
  // The body starts empty and SetText builds it whole.
  auto r = std::make_unique<TScreenTipRecord>(recid::HLinkTooltip, plat::TBytes{});
  r->SetText(aDescription);
  return r;
}

// Words 2, 4, 6 and 8 hold top, bottom, left and right; word 0 holds the record id.
void TScreenTipRecord::SetRange(const TXlsCellRange& r) {
  // A damaged tip too short for its range is written back as read.
  if (Data.size() < 10) return;
  SetWordAt(2, static_cast<uint16_t>(r.Top));
  SetWordAt(4, static_cast<uint16_t>(r.Bottom));
  SetWordAt(6, static_cast<uint16_t>(r.Left));
  SetWordAt(8, static_cast<uint16_t>(r.Right));
}

plat::UString TScreenTipRecord::Text() const {
  // The text starts at byte 10, and the last two bytes are left out: a 20-byte body gives 4
  // characters.
  if (Data.size() < 12) return {};
  size_t n = (Data.size() - 12) / 2;
  plat::UString s(n, u'\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char16_t>(Word(10 + 2 * i));
  return s;
}

// The limit is (8224-12)/2 = 4106 characters, which gives exactly 8224 bytes.
void TScreenTipRecord::SetText(plat::UStringView aText) {
  // A record body holds at most 8224 bytes.
  if (aText.size() > (kMaxRecordBody - 12) / 2)
    RaiseXls(msg::ErrTooManyEntries, {static_cast<int64_t>(12 + 2 * aText.size()), int64_t{kMaxRecordBody}});
  // The trailing 2 bytes stay zero.
  plat::TBytes d(12 + 2 * aText.size(), 0);
  SetWord(d, 0, recid::HLinkTooltip);
  for (size_t i = 0; i < aText.size(); ++i) SetWord(d, 10 + 2 * i, aText[i]);
  Data = std::move(d);
}

// --- THLinkRecord

THLinkRecord::~THLinkRecord() = default;

std::unique_ptr<THLinkRecord> THLinkRecord::CreateNew(const TXlsCellRange& CellRange, const THyperLink& HLink) {
  // 32 fixed bytes: the range words, the class id at 8, the value 2 at 24 and the flag dword at
  // 28, which SetProperties fills.
  plat::TBytes d(32, 0);
  std::memcpy(d.data() + 8, kHLinkClsid, 16);
  SetCardinal(d, 24, 2);
  auto r = std::make_unique<THLinkRecord>(recid::HLink, std::move(d));
  r->SetCellRange(CellRange);
  r->SetProperties(HLink);
  return r;
}

TXlsCellRange THLinkRecord::GetCellRange() const {
  TXlsCellRange r;
  r.Left = FirstCol();
  r.Top = FirstRow();
  r.Right = LastCol();
  r.Bottom = LastRow();
  return r;
}

void THLinkRecord::SetCellRange(const TXlsCellRange& CellRange) {
  SetWordAt(0, static_cast<uint16_t>(CellRange.Top));
  SetWordAt(2, static_cast<uint16_t>(CellRange.Bottom));
  SetWordAt(4, static_cast<uint16_t>(CellRange.Left));
  SetWordAt(6, static_cast<uint16_t>(CellRange.Right));
}

THyperLink THLinkRecord::GetProperties() const {
  THyperLink r;
  const uint16_t f = OptionFlags();
  // Fields follow byte 32 in a fixed order: display text, frame, moniker, then location. Each is
  // read only when its flag says it is there, so this order must match SetProperties.
  THLinkReader in(Data, 32);
  if (f & kHasDisplay) r.Description = in.HLinkString();
  if (f & kHasFrame) r.TargetFrame = in.HLinkString();
  // URL and file monikers need the GUID, time and moniker-string flags all clear.
  const bool plain = (f & (kHasGuid | kHasTime | kMonikerString)) == 0;
  if ((f & kHasMoniker) && (f & kAbsolute) && plain && in.Matches(kUrlMonikerClsid)) {
    r.LinkType = THyperLinkType::hl_URL;
    in.Skip(16);
    // len counts bytes including the NUL: 12 gives 5 characters, and the 2 bytes left over are
    // skipped.
    uint32_t len = in.U32();
    size_t chars = len >= 2 ? (len - 2) / 2 : 0;
    plat::UString s = in.Utf16(chars);
    if (len > chars * 2) in.Skip(len - chars * 2);
    r.Text = CutAtNul(std::move(s));
  } else if ((f & kHasMoniker) && plain && in.Matches(kFileMonikerClsid)) {
    r.LinkType = THyperLinkType::hl_LocalFile;
    in.Skip(16);
    // cAnti counts leading "..\" parts, which are put back in front of the path below.
    uint16_t cAnti = in.U16();
    uint32_t ansiLength = in.U32();
    plat::UString path;
    if (in.Has(ansiLength)) {
      const uint8_t* p = in.Here();
      // The ANSI length includes the NUL, so its last byte is left out; each byte becomes one
      // character.
      for (uint32_t i = 0; i + 1 < ansiLength; ++i) path.push_back(static_cast<char16_t>(p[i]));
    }
    in.Skip(ansiLength);
    // These 24 bytes match what the writer puts there: two words, 16 zeros and a dword.
    in.Skip(24);
    uint32_t cbUnicodePathSize = in.U32();
    // After any failed read the text stays empty.
    if (!in.Failed()) {
      for (uint16_t i = 0; i < cAnti; ++i) r.Text += kUpDir;
      // Size 0 means there is no Unicode copy, so the ANSI path is used. Otherwise a byte count, a
      // 2-byte word and the UTF-16 path follow.
      if (cbUnicodePathSize == 0) {
        r.Text += path;
      } else {
        uint32_t bytes = in.U32();
        in.U16();
        r.Text += in.Utf16(bytes / 2);
      }
    }
  } else if ((f & kHasMoniker) && (f & kAbsolute) && (f & kMonikerString) && (f & (kHasGuid | kHasTime)) == 0) {
    // A UNC link stores its path as a plain counted string.
    r.LinkType = THyperLinkType::hl_UNC;
    r.Text = in.HLinkString();
  } else {
    // Without a matching moniker the link is typed as current workbook, leaving only the location
    // text.
    r.LinkType = THyperLinkType::hl_CurrentWorkbook;
  }
  // Read after the moniker because it follows the moniker in the body.
  if (f & kHasLocation) r.TextMark = in.HLinkString();
  if (FHint) r.Hint = FHint->Text();
  return r;
}

void THLinkRecord::SetProperties(const THyperLink& value) {
  // Refuses a body shorter than the 32 fixed bytes. The hint length is checked before anything
  // changes, so a refusal leaves the record as it was.
  if (Data.size() < 32) RaiseInvalidRecords();
  if (value.Hint.size() > (kMaxRecordBody - 12) / 2)
    RaiseXls(msg::ErrTooManyEntries, {static_cast<int64_t>(12 + 2 * value.Hint.size()), int64_t{kMaxRecordBody}});
  // Copy of the body, restored if the new body proves too large.
  TRecordBytes before = Data;
  // Keeps the range and class id and drops the old variable fields. The flags are cleared here and
  // written at the end, once known.
  Data.resize(32);
  SetCardinal(Data, 28, 0);
  uint16_t f = 0;
  THLinkWriter out(Data);
  if (!value.Description.empty()) {
    out.HLinkString(value.Description);
    // A description sets the site-name bit as well as the display bit.
    f |= kHasDisplay | kSiteName;
  }
  if (!value.TargetFrame.empty()) {
    out.HLinkString(value.TargetFrame);
    f |= kHasFrame;
  }
  switch (value.LinkType) {
    case THyperLinkType::hl_URL:
      f |= kHasMoniker | kAbsolute;
      out.Bytes(kUrlMonikerClsid, 16);
      // Byte length including the NUL: "ab" gives 6.
      out.U32(static_cast<uint32_t>(2 * value.Text.size() + 2));
      out.Utf16(value.Text);
      out.U16(0);
      break;
    case THyperLinkType::hl_LocalFile: {
      f |= kHasMoniker;
      plat::UStringView path = value.Text;
      uint16_t cAnti = 0;
      // Each leading "..\" adds one to cAnti: "..\..\a.xls" gives 2 and path "a.xls", written with
      // ANSI length 6.
      while (path.starts_with(kUpDir)) {
        path.remove_prefix(3);
        ++cAnti;
      }
      bool wide = false;
      out.Bytes(kFileMonikerClsid, 16);
      out.U16(cAnti);
      out.U32(static_cast<uint32_t>(path.size() + 1));
      for (char16_t c : path) {
        // A character above 255 is written as '?' in the ANSI copy and makes a UTF-16 copy follow.
        if (c > 255) wide = true;
        Data.push_back(c > 255 ? static_cast<uint8_t>('?') : static_cast<uint8_t>(c));
      }
      Data.push_back(0);
      out.U16(0xFFFF);
      out.U16(0xDEAD);
      out.Zeros(16);
      out.U32(0);
      if (!wide) {
        out.U32(0);
      } else {
        // The size counts the byte-count dword, the word 3 and the text: 6 plus 2 per character.
        out.U32(static_cast<uint32_t>(6 + 2 * path.size()));
        out.U32(static_cast<uint32_t>(2 * path.size()));
        out.U16(3);
        out.Utf16(path);
      }
      break;
    }
    case THyperLinkType::hl_UNC:
      f |= kHasMoniker | kAbsolute | kMonikerString;
      out.HLinkString(value.Text);
      break;
    case THyperLinkType::hl_CurrentWorkbook:
      break;
  }
  if (!value.TextMark.empty()) {
    out.HLinkString(value.TextMark);
    f |= kHasLocation;
  }
  // Written last, after every field has been appended.
  SetWordAt(28, f);
  // An HLINK record has no CONTINUE: texts that do not fit one record are
  // refused, and the link keeps what it held.
  if (Data.size() > kMaxRecordBody) {
    const int64_t size = static_cast<int64_t>(Data.size());
    Data = std::move(before);
    RaiseXls(msg::ErrTooManyEntries, {size, int64_t{kMaxRecordBody}});
  }
  // The tip changes only after the body was accepted, so a refused link also keeps its hint.
  if (value.Hint.empty())
    FHint.reset();
  else if (FHint)
    FHint->SetText(value.Hint);
  else
    FHint = TScreenTipRecord::CreateNew(value.Hint);
}

// Only a screen tip may follow a link; anything else raises and is freed with aRecord. release
// hands ownership to FHint only after the type check.
void THLinkRecord::TakeFollowing(std::unique_ptr<TBaseRecord> aRecord) {
  auto* tip = dynamic_cast<TScreenTipRecord*>(aRecord.get());
  if (!tip) RaiseInvalidRecords();
  aRecord.release();
  FHint.reset(tip);
}

// The base copy does not carry the tip, so the tip is copied separately and given to the new link.
std::unique_ptr<TBaseRecord> THLinkRecord::DoCopyTo() const {
  std::unique_ptr<TBaseRecord> copy = TBaseRecord::DoCopyTo();
  if (FHint) {
    std::unique_ptr<TBaseRecord> tip = FHint->DoCopyTo();
    static_cast<THLinkRecord*>(copy.get())->FHint.reset(static_cast<TScreenTipRecord*>(tip.release()));
  }
  return copy;
}

void THLinkRecord::SaveToStream(TOle2File& Workbook) const {
  TBaseRecord::SaveToStream(Workbook);
  // The tip takes the link's current range before it is written, so moves of the link reach it.
  if (FHint) {
    FHint->SetRange(GetCellRange());
    FHint->SaveToStream(Workbook);
  }
}

// Sizes count the tip as part of the link.
int64_t THLinkRecord::TotalSize() const { return TBaseRecord::TotalSize() + (FHint ? FHint->TotalSize() : 0); }

int64_t THLinkRecord::TotalSizeNoHeaders() const {
  return TBaseRecord::TotalSizeNoHeaders() + (FHint ? FHint->TotalSizeNoHeaders() : 0);
}

// True when the two ranges share at least one cell.
bool THLinkRecord::Intersects(const TXlsCellRange& r) const {
  return FirstRow() <= r.Bottom && LastRow() >= r.Top && FirstCol() <= r.Right && LastCol() >= r.Left;
}

void THLinkRecord::SaveRangeToStream(TOle2File& Workbook, const TXlsCellRange& CellRange) const {
  if (Intersects(CellRange)) SaveToStream(Workbook);
}

int64_t THLinkRecord::TotalRangeSize(const TXlsCellRange& CellRange) const {
  return Intersects(CellRange) ? TotalSize() : 0;
}

// Each sum is cast to 16 bits.
THLinkRecord& THLinkRecord::Offset(int32_t DeltaRow, int32_t DeltaCol) {
  SetWordAt(0, static_cast<uint16_t>(FirstRow() + DeltaRow));
  SetWordAt(2, static_cast<uint16_t>(LastRow() + DeltaRow));
  SetWordAt(4, static_cast<uint16_t>(FirstCol() + DeltaCol));
  SetWordAt(6, static_cast<uint16_t>(LastCol() + DeltaCol));
  return *this;
}

void THLinkRecord::ArrangeInsertRange(const TXlsCellRange& CellRange, int32_t aRowCount, int32_t aColCount,
                                      const TSheetInfo& SheetInfo) {
  // Only insertions on the link's own sheet move it.
  if (SheetInfo.InsSheet < 0 || SheetInfo.InsSheet != SheetInfo.FormulaSheet) return;
  // Rows shift only for a link whose columns lie within the inserted columns. Example: inserted
  // rows 5-6 (height 2) times 3 gives shift 6. A link on rows 7-9 moves to 13-15, and one on rows
  // 3-8 keeps 3 and ends at 14.
  if (aRowCount != 0 && Inside(FirstCol(), LastCol(), CellRange.Left, CellRange.Right)) {
    int32_t shift = aRowCount * (CellRange.Bottom - CellRange.Top + 1);
    if (FirstRow() >= CellRange.Top) IncWordChecked(Data, 0, shift, 65535);
    if (LastRow() >= CellRange.Top) IncWordChecked(Data, 2, shift, 65535);
  }
  if (aColCount != 0 && Inside(FirstRow(), LastRow(), CellRange.Top, CellRange.Bottom)) {
    int32_t shift = aColCount * (CellRange.Right - CellRange.Left + 1);
    // The column limit is 255 and the row limit 65535, both passed to IncWordChecked.
    if (FirstCol() >= CellRange.Left) IncWordChecked(Data, 4, shift, 255);
    if (LastCol() >= CellRange.Left) IncWordChecked(Data, 6, shift, 255);
  }
}

// --- THLinkList

int32_t THLinkList::Add(std::unique_ptr<THLinkRecord> aRecord) {
  // A new link may break the order, so the list is marked unsorted.
  FSorted = false;
  return TTypedRecordList::Add(std::move(aRecord));
}

void THLinkList::Insert(int32_t Index, std::unique_ptr<THLinkRecord> aRecord) {
  TTypedRecordList::Insert(Index, std::move(aRecord));
}

// The sort is stable, so links starting at the same cell keep their list order.
std::vector<int32_t> THLinkList::SortedOrder() const {
  std::vector<int32_t> order(static_cast<size_t>(Count()));
  for (int32_t i = 0; i < Count(); ++i) order[static_cast<size_t>(i)] = i;
  std::stable_sort(order.begin(), order.end(), [this](int32_t a, int32_t b) {
    const THLinkRecord* x = Items(a);
    const THLinkRecord* y = Items(b);
    if (x->FirstRow() != y->FirstRow()) return x->FirstRow() < y->FirstRow();
    return x->FirstCol() < y->FirstCol();
  });
  return order;
}

void THLinkList::Sort() {
  std::vector<int32_t> order = SortedOrder();
  std::vector<std::unique_ptr<TBaseRecord>> held;
  while (Count() > 0) held.push_back(Extract(0));
  // The base Add keeps this list's Add from marking the list unsorted again.
  for (int32_t i : order) TBaseRecordList::Add(std::move(held[static_cast<size_t>(i)]));
  FSorted = true;
}

void THLinkList::CopyFrom(const THLinkList* aHLinkList) {
  if (!aHLinkList) return;
  for (int32_t i = 0; i < aHLinkList->Count(); ++i) {
    std::unique_ptr<TBaseRecord> c = TBaseRecord::CopyTo(aHLinkList->Items(i));
    Add(std::unique_ptr<THLinkRecord>(static_cast<THLinkRecord*>(c.release())));
  }
}

void THLinkList::CopyObjectsFrom(const THLinkList* aHLinkList, const TXlsCellRange& CopyRange, int32_t RowOfs,
                                 int32_t ColOfs) {
  if (!aHLinkList) return;
  for (int32_t i = 0; i < aHLinkList->Count(); ++i) {
    const THLinkRecord* r = aHLinkList->Items(i);
    // Only links wholly inside CopyRange are copied, moved by RowOfs and ColOfs.
    if (!Inside(r->FirstRow(), r->LastRow(), CopyRange.Top, CopyRange.Bottom) ||
        !Inside(r->FirstCol(), r->LastCol(), CopyRange.Left, CopyRange.Right))
      continue;
    std::unique_ptr<TBaseRecord> c = TBaseRecord::CopyTo(r);
    auto* link = static_cast<THLinkRecord*>(c.release());
    link->Offset(RowOfs, ColOfs);
    Add(std::unique_ptr<THLinkRecord>(link));
  }
}

void THLinkList::SaveToStream(TOle2File& DataStream) const {
  // Writes in sorted order without reordering the list itself.
  for (int32_t i : SortedOrder()) Items(i)->SaveToStream(DataStream);
}

void THLinkList::SaveRangeToStream(TOle2File& DataStream, const TXlsCellRange& CellRange) const {
  for (int32_t i : SortedOrder()) Items(i)->SaveRangeToStream(DataStream, CellRange);
}

int64_t THLinkList::TotalRangeSize(const TXlsCellRange& CellRange) const {
  int64_t r = 0;
  for (int32_t i = 0; i < Count(); ++i) r += Items(i)->TotalRangeSize(CellRange);
  return r;
}

void THLinkList::InsertAndCopyRange(const TXlsCellRange& SourceRange, int32_t DestRow, int32_t DestCol,
                                    int32_t aRowCount, int32_t aColCount, const TSheetInfo& SheetInfo) {
  // Existing links are moved first, and each size change is passed on through AdaptSize.
  const int32_t h = SourceRange.Bottom - SourceRange.Top + 1;
  const int32_t w = SourceRange.Right - SourceRange.Left + 1;
  const TXlsCellRange inserted = OffsetCellRange(SourceRange, DestRow - SourceRange.Top, DestCol - SourceRange.Left);
  for (int32_t i = 0; i < Count(); ++i) {
    int64_t before = Items(i)->TotalSize();
    Items(i)->ArrangeInsertRange(inserted, aRowCount, aColCount, SheetInfo);
    AdaptSize(Items(i)->TotalSize() - before);
  }
  // Nothing is copied without a positive count.
  if (aRowCount <= 0 && aColCount <= 0) return;
  TXlsCellRange located = SourceRange;
  // The source moved if it lay at or after the insertion: source rows 10-11 with DestRow 4 and
  // aRowCount 2 now sit at 14-15.
  if (SourceRange.Top >= DestRow) located = OffsetCellRange(located, aRowCount * h, 0);
  if (SourceRange.Left >= DestCol) located = OffsetCellRange(located, 0, aColCount * w);
  // The count is fixed before the loop, so copies added inside it are not copied again.
  const int32_t existing = Count();
  for (int32_t i = 0; i < existing; ++i) {
    const THLinkRecord* r = Items(i);
    if (!Inside(r->FirstRow(), r->LastRow(), located.Top, located.Bottom) ||
        !Inside(r->FirstCol(), r->LastCol(), located.Left, located.Right))
      continue;
    auto copyMoved = [&](int32_t dr, int32_t dc) {
      std::unique_ptr<TBaseRecord> c = TBaseRecord::CopyTo(Items(i));
      auto* link = static_cast<THLinkRecord*>(c.release());
      link->Offset(dr, dc);
      Add(std::unique_ptr<THLinkRecord>(link));
    };
    // Row copies stack downward from DestRow by the source height; in the example above, a link on
    // rows 14-15 is copied to 4-5 and 6-7. Column copies step rightward by the width.
    for (int32_t k = 0; k < aRowCount; ++k) copyMoved(DestRow + k * h - located.Top, DestCol - located.Left);
    for (int32_t k = 0; k < aColCount; ++k) copyMoved(DestRow - located.Top, DestCol + k * w - located.Left);
  }
}

void THLinkList::DeleteRange(const TXlsCellRange& CellRange, int32_t aRowCount, int32_t aColCount,
                             const TSheetInfo& SheetInfo) {
  const int32_t h = CellRange.Bottom - CellRange.Top + 1;
  const int32_t w = CellRange.Right - CellRange.Left + 1;
  const bool ownSheet = SheetInfo.InsSheet >= 0 && SheetInfo.InsSheet == SheetInfo.FormulaSheet;
  // Walked backward so Delete does not shift links not yet visited.
  for (int32_t i = Count() - 1; i >= 0; --i) {
    THLinkRecord* r = Items(i);
    // The deleted block spans aRowCount heights and aColCount widths, at least one each: rows 5-6
    // with count 3 end at row 10.
    const int32_t rowEnd = CellRange.Bottom + std::max(aRowCount - 1, 0) * h;
    const int32_t colEnd = CellRange.Right + std::max(aColCount - 1, 0) * w;
    // Links wholly inside the block are deleted on any sheet; the others move only on the link's
    // own sheet.
    if (r->FirstRow() >= CellRange.Top && r->LastRow() <= rowEnd && r->FirstCol() >= CellRange.Left &&
        r->LastCol() <= colEnd) {
      Delete(i);
      continue;
    }
    if (!ownSheet) continue;
    if (aRowCount > 0 && Inside(r->FirstCol(), r->LastCol(), CellRange.Left, CellRange.Right)) {
      const int32_t shift = h * aRowCount;
      int32_t first = r->FirstRow(), last = r->LastRow();
      // A start at or after Top moves up by the deleted rows but not above Top, and the end stays
      // at or after the new start. Rows 5-6 deleted once (shift 2): a link on 8-9 becomes 6-7, and
      // one on 4-10 becomes 4-8.
      if (first >= CellRange.Top) first = std::max(first - shift, CellRange.Top);
      if (last >= CellRange.Top) last = std::max(last - shift, first);
      r->SetCellRange({r->FirstCol(), first, r->LastCol(), last});
    }
    if (aColCount > 0 && Inside(r->FirstRow(), r->LastRow(), CellRange.Top, CellRange.Bottom)) {
      const int32_t shift = w * aColCount;
      int32_t first = r->FirstCol(), last = r->LastCol();
      if (first >= CellRange.Left) first = std::max(first - shift, CellRange.Left);
      if (last >= CellRange.Left) last = std::max(last - shift, first);
      r->SetCellRange({first, r->FirstRow(), last, r->LastRow()});
    }
  }
}

}  // namespace legacyxls
