/*
 * Keeps each distinct string once: an entry is a 14-byte header followed by the string's bytes in
 * one block, addressed by its offset, so it stays valid when the block grows or the list is
 * reordered. Load appends the file's strings with zero references and remembers their file order.
 * After Sort orders the list by size and then bytes, AddString finds or inserts a string and
 * counts a reference, as do Attach and cell copies. WriteTable fails on an entry without
 * references, so FixRefs has to drop those first; it then stamps each entry's position and saved
 * index, which WriteExtSST and the LABELSST cells read back.
 */
#include "legacyxls/XlsSST.h"

#include <algorithm>
#include <cstring>

#include "legacyxls/ExcelString.h"
#include "legacyxls/Ole2File.h"

namespace legacyxls {

namespace xlssst {

constexpr size_t kFirstBlock = 64 * 1024;
constexpr int32_t kBuffer = 8228;  // record header + 8,224 body bytes
// Byte offsets inside the 14-byte entry header, in the order the header comment lists them.
constexpr size_t kRefs = 0, kPos = 4, kOfs = 8, kIndex = 10;

// Bytes of the string at p: 2-byte count, option byte, run count, far-east
// size, characters, runs, far-east data.
uint32_t StringSize(const uint8_t* p) {
  // Example: count 3, options 0x09 (wide, runs), 2 runs gives 3 + 3 * 2 + 2 + 2 * 4 = 19 bytes.
  const uint32_t count = p[0] | (p[1] << 8);
  const uint8_t opt = p[2];
  uint32_t size = 3 + count * ((opt & 1) ? 2 : 1);
  size_t at = 3;
  if (opt & 8) {
    size += 2 + 4u * (p[at] | (p[at + 1] << 8));
    at += 2;
  }
  if (opt & 4) {
    uint32_t fe;
    std::memcpy(&fe, p + at, 4);
    size += 4 + fe;
  }
  return size;
}

}  // namespace xlssst

using namespace xlssst;

TSSTRecord::TSSTRecord(uint16_t aId, TRecordBytes aData) : TBaseRecord(aId, std::move(aData)) {
  // Bytes 4-7 hold the string count; bytes 0-3 hold the reference total, as WriteTable writes
  // them.
  Count = GetCardinal(Data, 4);
}

TSST::TSST() : FBlock(kFirstBlock) {}

uint32_t TSST::Append(const plat::TBytes& str) {
  const size_t need = kEntryHeader + str.size();
  // Grows to twice the size, or to exactly what is needed when doubling is not enough; offsets
  // handed out earlier stay valid.
  if (FUsed + need > FBlock.size()) FBlock.resize(std::max(FBlock.size() * 2, FUsed + need));
  const uint32_t at = FUsed;
  // A zeroed header means no references and no saved position yet.
  std::memset(FBlock.data() + at, 0, kEntryHeader);
  if (!str.empty()) std::memcpy(FBlock.data() + at + kEntryHeader, str.data(), str.size());
  FUsed += static_cast<uint32_t>(need);
  return at;
}

void TSST::Load(const TSSTRecord& aSSTRecord) {
  // The count comes from the file: reserve no more than the bytes present
  // can hold (3 bytes at least per string) and grow as strings arrive.
  int64_t present = 0;
  for (const TBaseRecord* r = &aSSTRecord; r; r = r->Continue()) present += r->DataSize();
  FList.reserve(FList.size() + static_cast<size_t>(std::min<int64_t>(aSSTRecord.Count, present / 3)));
  FFileOrder.reserve(FList.capacity());
  const TBaseRecord* r = &aSSTRecord;
  // Skips the two 32-bit counts at the start of the body.
  int64_t pos = 8;
  for (uint32_t i = 0; i < aSSTRecord.Count; ++i) {
    TExcelString s(2, r, pos);
    plat::TBytes b(static_cast<size_t>(s.TotalSize()));
    s.CopyToPtr(b, 0);
    // Strings are not merged here, so equal ones can hold separate entries; FFileOrder keeps the
    // file's numbering after Sort reorders FList.
    FList.push_back(Append(b));
    FFileOrder.push_back(FList.back());
  }
}

uint32_t TSST::EntrySize(uint32_t aEntry) const { return kEntryHeader + StringSize(FBlock.data() + aEntry + kEntryHeader); }

int TSST::Compare(uint32_t a, uint32_t b) const {
  const uint32_t sa = EntrySize(a), sb = EntrySize(b);
  // Orders by size first, so the order is not alphabetical; only byte-identical strings, option
  // byte and runs included, compare equal.
  if (sa != sb) return sa < sb ? -1 : 1;
  const int c = std::memcmp(FBlock.data() + a + kEntryHeader, FBlock.data() + b + kEntryHeader, sa - kEntryHeader);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool TSST::Find(uint32_t aEntry, int32_t& Index) const {
  int32_t low = 0, high = Count() - 1;
  while (low <= high) {
    const int32_t middle = (low + high) / 2;
    const int c = Compare(FList[static_cast<size_t>(middle)], aEntry);
    if (c < 0) {
      low = middle + 1;
    } else {
      high = middle - 1;
      if (c == 0) {
        Index = middle;
        return true;
      }
    }
  }
  Index = low;
  return false;
}

void TSST::Sort() {
  std::sort(FList.begin(), FList.end(), [this](uint32_t a, uint32_t b) { return Compare(a, b) < 0; });
}

int32_t TSST::AddString(plat::UStringView s, const TRTFRunList& RTFRuns) {
  const size_t n = std::min<size_t>(s.size(), 0xFFFF);
  const bool wide = IsWideText(s.substr(0, n));
  plat::TBytes b;
  b.reserve(5 + n * 2 + RTFRuns.size() * 4);
  b.push_back(static_cast<uint8_t>(n));
  b.push_back(static_cast<uint8_t>(n >> 8));
  // Bit 0 marks two-byte characters and bit 3 marks runs; the run count is written only when there
  // are runs.
  b.push_back(static_cast<uint8_t>((wide ? 1 : 0) | (RTFRuns.empty() ? 0 : 8)));
  const size_t runs = std::min<size_t>(RTFRuns.size(), 0xFFFF);
  if (runs) {
    b.push_back(static_cast<uint8_t>(runs));
    b.push_back(static_cast<uint8_t>(runs >> 8));
  }
  for (size_t i = 0; i < n; ++i) {
    b.push_back(static_cast<uint8_t>(s[i]));
    if (wide) b.push_back(static_cast<uint8_t>(s[i] >> 8));
  }
  for (size_t i = 0; i < runs; ++i)
    for (uint16_t w : {RTFRuns[i].FirstChar, RTFRuns[i].FontIndex}) {
      b.push_back(static_cast<uint8_t>(w));
      b.push_back(static_cast<uint8_t>(w >> 8));
    }
  const uint32_t before = FUsed;
  const uint32_t entry = Append(b);
  int32_t index = 0;
  // The candidate is appended first so Find can compare it in place; on a match FUsed is rolled
  // back, the next Append overwrites those bytes, and the existing entry gains the reference.
  if (Find(entry, index)) {
    FUsed = before;
    AddRef(FList[static_cast<size_t>(index)]);
  } else {
    FList.insert(FList.begin() + index, entry);
    AddRef(entry);
  }
  // A list position, which later inserts shift, so callers such as Point read Items at once.
  return index;
}

void TSST::FixRefs() {
  // Walks backwards so erasing does not skip the next entry; the bytes stay in the block and
  // FFileOrder still reaches them.
  for (int32_t i = Count() - 1; i >= 0; --i)
    if (RefCount(FList[static_cast<size_t>(i)]) == 0) FList.erase(FList.begin() + i);
}

uint32_t TSST::RefCount(uint32_t aEntry) const { return GetCardinal(FBlock, aEntry + kRefs); }

void TSST::AddRef(uint32_t aEntry) {
  const uint32_t c = RefCount(aEntry);
  // Saturates instead of wrapping to zero; DecRef stops at zero in the same way.
  if (c != UINT32_MAX) SetCardinal(FBlock, aEntry + kRefs, c + 1);
}

void TSST::DecRef(uint32_t aEntry) {
  const uint32_t c = RefCount(aEntry);
  if (c > 0) SetCardinal(FBlock, aEntry + kRefs, c - 1);
}

uint32_t TSST::SavedIndex(uint32_t aEntry) const { return GetCardinal(FBlock, aEntry + kIndex); }

plat::UString TSST::EntryText(uint32_t aEntry) const {
  int64_t size = 0;
  plat::UString v;
  ReadBiff8String(true, std::span<const uint8_t>(FBlock.data(), FUsed), aEntry + kEntryHeader, size, v);
  return v;
}

TRTFRunList TSST::EntryRuns(uint32_t aEntry) const {
  TRTFRunList runs;
  const uint8_t* p = FBlock.data() + aEntry + kEntryHeader;
  if (!(p[2] & 8)) return runs;
  const uint32_t count = p[0] | (p[1] << 8);
  const uint32_t n = p[3] | (p[4] << 8);
  // Runs follow the 5 bytes of count, options and run count, the 4-byte far-east size when bit 2
  // is set, and the characters.
  const uint8_t* r = p + 5 + ((p[2] & 4) ? 4 : 0) + count * ((p[2] & 1) ? 2 : 1);
  for (uint32_t i = 0; i < n; ++i, r += 4)
    runs.push_back({static_cast<uint16_t>(r[0] | (r[1] << 8)), static_cast<uint16_t>(r[2] | (r[3] << 8))});
  return runs;
}

void ExtSSTShape(int32_t count, int32_t& dsst, int32_t& buckets) {
  // Example: 1000 strings give dsst max(8, 8) = 8 and 999 / 8 + 1 = 125 buckets; 20 strings give
  // dsst 8 and 3 buckets; 0 strings give no buckets.
  dsst = std::max(count / 128 + 1, 8);
  buckets = count == 0 ? 0 : (count - 1) / dsst + 1;
}

int64_t TSST::WriteTable(TOle2File* DataStream) {
  uint8_t buf[kBuffer];
  int32_t used = 0;
  int64_t recStart = DataStream ? DataStream->GetPosition() : 0;
  int64_t total = 0;
  // Finishes the current record by filling its size word, then reuses the buffer for a CONTINUE
  // record, with only its 4-byte header so far.
  auto close = [&] {
    SetWord(buf, 2, static_cast<uint16_t>(used - 4));
    if (DataStream) DataStream->WriteMem(buf, used);
    total += used;
    recStart += used;
    SetWord(buf, 0, 0x003C);
    used = 4;
  };
  auto put = [&](const void* p, int32_t n) {
    std::memcpy(buf + used, p, static_cast<size_t>(n));
    used += n;
  };

  SetWord(buf, 0, 0x00FC);
  uint32_t refs = 0;
  for (size_t i = 0; i < FList.size(); ++i) {
    const uint32_t e = FList[i];
    if (DataStream) {
      // The stored index is what TLabelSSTRecord::SaveToStream writes into each cell, so cells
      // must be saved after the table to carry it; counting runs (no stream) change nothing in the
      // block.
      if (RefCount(e) == 0) RaiseAssertion(u"Refs should be >0", u"XlsSST");
      SetCardinal(FBlock, e + kIndex, static_cast<uint32_t>(i));
    }
    refs += RefCount(e);
  }
  SetCardinal(buf, 4, refs);
  SetCardinal(buf, 8, static_cast<uint32_t>(FList.size()));
  used = 12;

  for (const uint32_t e : FList) {
    const uint8_t* p = FBlock.data() + e + kEntryHeader;
    // Fewer than 32 free bytes starts a new record, so the up to 9 header bytes and some
    // characters always fit together.
    if (kBuffer - used < 32) close();
    if (DataStream) {
      // Absolute stream position and offset within the record, header included, as read by
      // WriteExtSST.
      SetCardinal(FBlock, e + kPos, static_cast<uint32_t>(recStart + used));
      SetWord(FBlock, e + kOfs, static_cast<uint16_t>(used));
    }
    const uint32_t count = p[0] | (p[1] << 8);
    const uint8_t opt = p[2];
    int32_t flagPos = used + 2;
    size_t at = 3;
    if (opt & 8) at += 2;
    if (opt & 4) at += 4;
    put(p, static_cast<int32_t>(at));
    const bool wide = (opt & 1) != 0;
    const uint8_t* chars = p + at;
    uint32_t g = 0;
    while (true) {
      const int32_t room = kBuffer - used;
      const uint32_t left = count - g;
      const uint32_t fit8 = std::min<uint32_t>(left, static_cast<uint32_t>(room));
      const uint32_t fit16 = std::min<uint32_t>(left, static_cast<uint32_t>(room / 2));
      uint32_t n = fit8;
      // For a wide string n counts the characters from g whose high byte is zero and that fit at
      // one byte each; for a narrow one n = fit8, which is never below fit16.
      if (wide) {
        n = 0;
        while (n < fit8 && chars[2 * (g + n) + 1] == 0) ++n;
      }
      // Example: 100 free bytes and 60 leading ASCII characters give fit8 100, fit16 50, n 60, so
      // 60 go one byte each; the next record then takes the wide rest.
      if (n < fit16) {
        if (wide)
          put(chars + 2 * g, static_cast<int32_t>(2 * fit16));
        // The option byte of each segment is rewritten to say how that segment was stored.
        buf[flagPos] |= 1;
        g += fit16;
      } else {
        for (uint32_t k = 0; k < n; ++k) buf[used++] = wide ? chars[2 * (g + k)] : chars[g + k];
        buf[flagPos] &= static_cast<uint8_t>(~1);
        g += n;
      }
      if (g >= count) break;
      // A character string split across records starts its CONTINUE with its own option byte.
      close();
      flagPos = used;
      buf[used++] = 0;
    }
    // Runs and far-east data, in pieces of whole 4-byte units.
    size_t tail = at + static_cast<size_t>(count) * (wide ? 2 : 1);
    const size_t end = StringSize(p);
    while (tail < end) {
      // When not even 4 bytes fit, piece is 0 and the record is closed first.
      const int32_t piece = static_cast<int32_t>(std::min<size_t>(end - tail, static_cast<size_t>((kBuffer - used) / 4 * 4)));
      if (piece == 0) {
        close();
        continue;
      }
      put(p + tail, piece);
      tail += static_cast<size_t>(piece);
    }
  }
  // The last record is finished here because close would start another.
  SetWord(buf, 2, static_cast<uint16_t>(used - 4));
  if (DataStream) DataStream->WriteMem(buf, used);
  total += used;
  return total;
}

int64_t TSST::TotalSize() const {
  int32_t dsst = 0, buckets = 0;
  ExtSSTShape(Count(), dsst, buckets);
  // Adds the EXTSST: 4-byte header, 2-byte dsst and 8 bytes per bucket; a counting run with no
  // stream leaves the block unchanged, so the const_cast changes nothing.
  return const_cast<TSST*>(this)->WriteTable(nullptr) + 6 + 8 * static_cast<int64_t>(buckets);
}

void TSST::SaveToStream(TOle2File& DataStream) {
  // WriteExtSST reads the positions and offsets WriteTable just stamped, so this order is
  // required.
  WriteTable(&DataStream);
  WriteExtSST(DataStream);
}

void TSST::WriteExtSST(TOle2File& DataStream) const {
  int32_t dsst = 0, buckets = 0;
  ExtSSTShape(Count(), dsst, buckets);
  DataStream.WriteHeader(0x00FF, static_cast<uint16_t>(2 + 8 * buckets));
  DataStream.Write16(static_cast<uint16_t>(dsst));
  for (int32_t i = 0; i < Count(); i += dsst) {
    const uint32_t e = FList[static_cast<size_t>(i)];
    DataStream.Write32(GetCardinal(FBlock, e + kPos));
    DataStream.Write16(GetWord(FBlock, e + kOfs));
    DataStream.Write16(0);
  }
}

// ---- LABELSST ----

TLabelSSTRecord::~TLabelSSTRecord() {
  // The table is used here, so it must still exist when the cell is destroyed.
  if (SST && pSSTEntry >= 0) SST->DecRef(static_cast<uint32_t>(pSSTEntry));
}

std::unique_ptr<TLabelSSTRecord> TLabelSSTRecord::CreateFromData(int32_t aRow, int32_t aCol, int32_t aXF, TSST* aSST) {
  // Bytes 6-9, the string index, stay zero and no entry is referenced until text is set or the
  // cell is attached.
  plat::TBytes b(10);
  SetWord(b, 0, static_cast<uint16_t>(aRow));
  SetWord(b, 2, static_cast<uint16_t>(aCol));
  SetWord(b, 4, static_cast<uint16_t>(aXF));
  auto r = std::make_unique<TLabelSSTRecord>(kId, std::move(b));
  r->SST = aSST;
  return r;
}

void TLabelSSTRecord::AttachToSST(TSST* aSST) {
  const uint32_t index = GetCardinal(Data, 6);
  // The body's index is a position in the current list order.
  if (index >= static_cast<uint32_t>(aSST->Count())) RaiseXls(msg::ErrExcelInvalid);
  Attach(aSST, aSST->Items(static_cast<int32_t>(index)));
}

void TLabelSSTRecord::AttachToFileSST(TSST* aSST) {
  uint32_t entry = 0;
  if (!aSST->FileEntry(GetCardinal(Data, 6), entry)) RaiseXls(msg::ErrExcelInvalid);
  Attach(aSST, entry);
}

void TLabelSSTRecord::Attach(TSST* aSST, uint32_t aEntry) {
  SST = aSST;
  pSSTEntry = aEntry;
  SST->AddRef(aEntry);
}

// A loaded cell that was never attached has no table to put text in.
TSST& TLabelSSTRecord::Table() const {
  if (!SST) RaiseXls(msg::ErrLogicalError);
  return *SST;
}

void TLabelSSTRecord::Point(int32_t index) {
  const int64_t old = pSSTEntry;
  // AddString already counted the new reference, so releasing the old entry afterwards keeps the
  // count right even when the text is unchanged.
  pSSTEntry = SST->Items(index);
  if (old >= 0) SST->DecRef(static_cast<uint32_t>(old));
}

plat::UString TLabelSSTRecord::AsString() const {
  return (SST && pSSTEntry >= 0) ? SST->EntryText(static_cast<uint32_t>(pSSTEntry)) : plat::UString();
}

void TLabelSSTRecord::SetAsString(plat::UStringView Value) { Point(Table().AddString(Value, {})); }

TRichString TLabelSSTRecord::AsRichString() const {
  TRichString r;
  r.Value = AsString();
  if (SST && pSSTEntry >= 0) r.RTFRuns = SST->EntryRuns(static_cast<uint32_t>(pSSTEntry));
  return r;
}

void TLabelSSTRecord::SetAsRichString(const TRichString& Value) {
  Point(Table().AddString(Value.Value, Value.RTFRuns));
}

TXlsVariant TLabelSSTRecord::GetValue() const { return AsString(); }

void TLabelSSTRecord::SetValue(const TXlsVariant& v) {
  if (const auto* s = std::get_if<plat::UString>(&v)) SetAsString(*s);
}

void TLabelSSTRecord::SaveToStream(TOle2File& Workbook) const {
  TRecordBytes body = Data;
  // The index written is the one the last WriteTable stamped, not the one the body was loaded
  // with.
  if (SST && pSSTEntry >= 0) SetCardinal(body, 6, SST->SavedIndex(static_cast<uint32_t>(pSSTEntry)));
  SaveDataToStream(Workbook, body);
}

std::unique_ptr<TBaseRecord> TLabelSSTRecord::DoCopyTo() const {
  auto r = std::make_unique<TLabelSSTRecord>(Id, Data);
  r->SST = SST;
  r->pSSTEntry = pSSTEntry;
  // Both cells now hold the entry, and each destructor releases one reference.
  if (SST && pSSTEntry >= 0) SST->AddRef(static_cast<uint32_t>(pSSTEntry));
  return r;
}

// ---- LABEL, RSTRING ----

TXlsVariant TLabelRecord::GetValue() const {
  const TBaseRecord* r = this;
  int64_t pos = 6;
  // The string starts after row, column and XF and has a 2-byte length.
  return TExcelString(2, r, pos).Value();
}

TRichString TRStringRecord::GetAsRichString() const {
  const TBaseRecord* r = this;
  int64_t pos = 6;
  TRichString out;
  out.Value = TExcelString(2, r, pos).Value();
  uint8_t b[4];
  // After the text come a 2-byte run count and 4 bytes per run: first character, then font index.
  ReadRecordBytes(r, pos, 2, b);
  const uint16_t n = static_cast<uint16_t>(b[0] | (b[1] << 8));
  for (uint16_t i = 0; i < n; ++i) {
    ReadRecordBytes(r, pos, 4, b);
    out.RTFRuns.push_back({static_cast<uint16_t>(b[0] | (b[1] << 8)), static_cast<uint16_t>(b[2] | (b[3] << 8))});
  }
  return out;
}

}  // namespace legacyxls
