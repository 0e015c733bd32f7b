#pragma once
// The shared string table. Every distinct string of a workbook is one
// reference-counted entry, which is at the same time the LABELSST cell record
// of each cell that shows it. The table keeps its entries in the order they
// came, so the same workbook always writes the same bytes.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_set>
#include <vector>

#include "engine/biff8/CellRecords.h"
#include "engine/core/Biff8Strings.h"

namespace dzv {

class TSSTWriteState;

class TSSTEntry final : public TCellRecord {
 public:
  static constexpr uint16_t kId = 0x00FD;
  explicit TSSTEntry(TExcelString str) : Str(std::move(str)) {}

  TExcelString Str;
  int32_t RefCount = 0;
  // Where the character count was written, and its offset from the start of
  // the SST or CONTINUE record that holds it (header included).
  int64_t StreamPosition = 0;
  uint16_t RecordOffset = 0;
  // Position in the written table.
  int32_t Index = 0;

  void AddRef() { ++RefCount; }
  void DropRef() { --RefCount; }
  bool HasRuns() const { return (Str.OptionFlags() & TExcelString::kRichRuns) != 0; }

  // An independent copy; slots share entries through CloneForSlot.
  std::unique_ptr<TBaseRecord> Clone(TSheetInfo* sheetInfo) const override;
  std::unique_ptr<TBaseRecord> ShallowClone() const override;
  uint16_t GetId() const override { return kId; }
  int32_t TotalSizeNoHeaders() const override { return 10; }
  void SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t row) override;
  void SaveToPxl(TPxlStream& pxl, TPxlSaveData* saveData) override;
  int32_t CompareTo(const TBaseRecord* other) const override;
  int32_t GetCellKind() const override { return 4; }
  // A slot gives up one reference; the table frees the entry when packed.
  void FreeRowColRecord() override { DropRef(); }
  TBaseRowColRecord* CloneForSlot(TSheetInfo* sheetInfo) const override;
  void GetValue(IWorkbookApi* workbook, TCellValue& value) const override;
  double GetNumberValue(TCellValueKind& kind, int32_t& error) const override;
  void SaveToXlsx(TOpenXmlWriter& writer, const TXlsxCellContext& context) const override;

  // Writes (or, without a writer, measures) the string into the SST records.
  void WriteToSST(TSSTWriteState& state);
};

// The SST record as read, with its CONTINUE chain.
class TSSTRecord final : public TxBaseRecord {
 public:
  static constexpr uint16_t kId = 0x00FC;
  using TxBaseRecord::TxBaseRecord;
  std::unique_ptr<TBaseRecord> ShallowClone() const override { return std::make_unique<TSSTRecord>(Id, Data); }
};

class TSST : public TDudoZovObject {
 public:
  TSST();
  ~TSST() override;
  TSST(const TSST&) = delete;
  TSST& operator=(const TSST&) = delete;

  // Fills the table from the SST record of a file, in place of the entries
  // no cell holds; message 14 when a string runs past the record and its
  // chain.
  void LoadFromSSTRecord(TxBaseRecord& sstRecord);
  // The entry at a string position of the file being read, with a reference
  // added; message 4 outside the strings read.
  TSSTEntry* GetEntry(int64_t index) const;
  // The entry of a text, with a reference added.
  TSSTEntry* AddString(IWorkbookApi* workbook, plat::UString text, std::span<const TRTFRun> runs = {});
  TSSTEntry* AddRichString(const TRichString& text, IWorkbookApi* workbook);
  // The same for a text without runs, found without a copy when held.
  TSSTEntry* AddPlainText(IWorkbookApi* workbook, plat::UStringView text);
  TSSTEntry* AddCellValue(IWorkbookApi* workbook, const TCellValue& value);
  // The entry of the same string as an entry of another table, with a
  // reference added.
  TSSTEntry* AddEntryCopy(const TSSTEntry& entry);
  // A string of an xlsx shared strings part: into the table and the index
  // list, no reference added.
  TSSTEntry* AddXlsxString(IWorkbookApi* workbook, const TRichString& text);
  void ClearIndexList() { indexList_ = std::vector<TSSTEntry*>(); }
  int32_t IndexCount() const { return static_cast<int32_t>(indexList_.size()); }
  // Frees every entry without references.
  void Pack();
  // Exchanges every entry and the index list with other; the cells of each
  // side keep pointing at their entries.
  void Swap(TSST& other) noexcept;
  int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
  TSSTEntry* Entry(int32_t position) const { return entries_[static_cast<size_t>(position)].get(); }

  // SST with its CONTINUE records, then EXTSST.
  void SaveToStream(IDataStream& writer, const TSaveData* saveData);
  // What SaveToStream writes, headers included.
  int64_t TotalSize(bool sorted) const;

  // Strings per EXTSST bucket and the bucket count for n strings.
  static int32_t ExtSSTStringsPerBucket(int32_t n);
  static int32_t ExtSSTBuckets(int32_t n);

 private:
  // A text without runs or far-east data, looked up without making an entry.
  struct PlainText {
    plat::UStringView Text;
    uint8_t OptionFlags;
    int32_t Hash;
  };
  struct EntryHash {
    using is_transparent = void;
    size_t operator()(const TSSTEntry* e) const { return static_cast<size_t>(static_cast<uint32_t>(e->Str.Hash())); }
    size_t operator()(const PlainText& t) const { return static_cast<size_t>(static_cast<uint32_t>(t.Hash)); }
  };
  struct EntryEqual {
    using is_transparent = void;
    bool operator()(const TSSTEntry* a, const TSSTEntry* b) const { return a->Str == b->Str; }
    bool operator()(const PlainText& t, const TSSTEntry* e) const {
      return e->Str.OptionFlags() == t.OptionFlags && e->Str.RichRuns().empty() && e->Str.FarEastData().empty() &&
             e->Str.Text() == t.Text;
    }
    bool operator()(const TSSTEntry* e, const PlainText& t) const { return (*this)(t, e); }
  };

  // The entry equal to the new one (which is then freed), or the new one added.
  TSSTEntry* FindOrAdd(std::unique_ptr<TSSTEntry> entry);
  std::vector<TSSTEntry*> WriteOrder(bool sorted) const;
  // Runs the writer; without an output only the size is counted.
  int64_t Write(IDataStream* writer, bool sorted) const;

  // The entry of a text without runs, through recentPlain_ before lookup_.
  TSSTEntry* FindPlainText(plat::UStringView text);

  std::vector<std::unique_ptr<TSSTEntry>> entries_;
  std::unordered_set<TSSTEntry*, EntryHash, EntryEqual> lookup_;
  // Entries of plain texts found lately, by a cheap hash of the text: a
  // sheet that repeats a few thousand inline strings finds most of them here
  // without the full hash and the walk through lookup_. A slot is only a
  // hint, checked against the text; Pack and Swap empty it.
  static constexpr size_t kRecentPlainSlots = 4096;
  std::unique_ptr<std::array<TSSTEntry*, kRecentPlainSlots>> recentPlain_;
  std::vector<TSSTEntry*> indexList_;
};

}  // namespace dzv
