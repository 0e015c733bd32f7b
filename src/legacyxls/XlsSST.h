#pragma once
// The shared string table: every text of the workbook's string cells kept
// once, as reference-counted entries in one growing byte block addressed by
// offset, sorted so equal strings are found and shared; written back with
// its own split into CONTINUE records and a fresh EXTSST index. The string
// cells that point into it (LABELSST) and the older ones that carry their
// text in place (LABEL, RSTRING).

#include <cstdint>
#include <memory>
#include <vector>

#include "legacyxls/DzvFormats.h"
#include "legacyxls/XlsRowColRecords.h"

namespace legacyxls {

class TSSTRecord : public TBaseRecord {
 public:
  static constexpr uint16_t kId = 0x00FC;
  TSSTRecord(uint16_t aId, TRecordBytes aData);
  uint32_t Count;  // strings the record announces
  LEGACYXLS_RECREATE(TSSTRecord)
};

// Entry layout in the block: reference count (4), stream position (4),
// offset in its record with header (2), saved index (4), then the string
// (2-byte count, option byte, run count, far-east size, characters, runs,
// far-east data).
class TSST {
 public:
  static constexpr uint32_t kEntryHeader = 14;

  TSST();
  int32_t Count() const { return static_cast<int32_t>(FList.size()); }
  uint32_t Items(int32_t index) const { return FList.at(static_cast<size_t>(index)); }

  // Appends the strings of the record and its chain, in file order, with
  // no references. Lying counts end in the engine's message.
  void Load(const TSSTRecord& aSSTRecord);
  // The list index of the entry holding s with these runs, after one more
  // reference to it; the list must be sorted.
  int32_t AddString(plat::UStringView s, const TRTFRunList& RTFRuns);
  bool Find(uint32_t aEntry, int32_t& Index) const;
  // The entry of the string the file numbers index (the order Load read
  // them in, kept through sorting); false past the strings loaded.
  bool FileEntry(uint32_t index, uint32_t& aEntry) const {
    if (index >= FFileOrder.size()) return false;
    aEntry = FFileOrder[index];
    return true;
  }
  void Sort();
  // Drops the entries that no cell uses.
  void FixRefs();
  void Clear() {
    FList.clear();
    FFileOrder.clear();
  }

  uint32_t RefCount(uint32_t aEntry) const;
  void AddRef(uint32_t aEntry);
  void DecRef(uint32_t aEntry);
  uint32_t SavedIndex(uint32_t aEntry) const;
  plat::UString EntryText(uint32_t aEntry) const;
  TRTFRunList EntryRuns(uint32_t aEntry) const;
  // 14 + the string's size.
  uint32_t EntrySize(uint32_t aEntry) const;
  uint32_t UsedSize() const { return FUsed; }
  size_t BlockSize() const { return FBlock.size(); }

  // The SST with its CONTINUE records and the EXTSST.
  int64_t TotalSize() const;
  void SaveToStream(TOle2File& DataStream);

 private:
  int Compare(uint32_t a, uint32_t b) const;
  uint32_t Append(const plat::TBytes& str);
  // Writes (stream present) or only counts the table; returns its bytes.
  int64_t WriteTable(TOle2File* DataStream);
  void WriteExtSST(TOle2File& DataStream) const;

  std::vector<uint32_t> FList;
  std::vector<uint32_t> FFileOrder;
  plat::TBytes FBlock;
  uint32_t FUsed = 0;
};

// EXTSST: strings per bucket and bucket count of a table of count strings.
void ExtSSTShape(int32_t count, int32_t& dsst, int32_t& buckets);

class TLabelSSTRecord : public TCellRecord {
 public:
  static constexpr uint16_t kId = 0x00FD;
  using TCellRecord::TCellRecord;
  ~TLabelSSTRecord() override;
  static std::unique_ptr<TLabelSSTRecord> CreateFromData(int32_t aRow, int32_t aCol, int32_t aXF, TSST* aSST);

  // Points the cell at the entry its body names; an index beyond the table
  // fails with "Error reading Excel records. File invalid".
  void AttachToSST(TSST* aSST);
  // The same for a cell built after the table was sorted: the index is
  // looked up in the order the file numbers the strings.
  void AttachToFileSST(TSST* aSST);
  plat::UString AsString() const;
  void SetAsString(plat::UStringView Value);
  TRichString AsRichString() const;
  void SetAsRichString(const TRichString& Value);
  TXlsVariant GetValue() const override;
  void SetValue(const TXlsVariant& v) override;
  void SaveToStream(TOle2File& Workbook) const override;
  std::unique_ptr<TBaseRecord> DoCopyTo() const override;
  int64_t Entry() const { return pSSTEntry; }

 private:
  void Point(int32_t index);
  void Attach(TSST* aSST, uint32_t aEntry);
  TSST& Table() const;
  int64_t pSSTEntry = -1;
  TSST* SST = nullptr;
};

class TLabelRecord : public TCellRecord {
 public:
  using TCellRecord::TCellRecord;
  TXlsVariant GetValue() const override;
  LEGACYXLS_RECREATE(TLabelRecord)
};

class TRStringRecord : public TLabelRecord {
 public:
  using TLabelRecord::TLabelRecord;
  TRichString GetAsRichString() const;
  LEGACYXLS_RECREATE(TRStringRecord)
};

}  // namespace legacyxls
