#pragma once
// The two XF lists of a workbook (style XFs and cell XFs), each with a value
// cache so that an existing format is found again, and the BIFF8 XF section
// that interleaves them: style XF 0, the 14 outline style slots, cell XF 0 at
// 15, the other style XFs, the other cell XFs, then XFCRC and XFEXT records.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/BaseRecordList.h"
#include "engine/core/MicroDictionary.h"
#include "engine/core/RecordValueCache.h"
#include "engine/core/TxBaseRecord.h"
#include "engine/core/XFRecord.h"

namespace dzv {

class IFormatGlobals;
class TUsedColorDictionary;


// The running XFCRC value over XF bodies.
class TXFCrc {
 public:
  TXFCrc() = default;
  // Goes on from a value computed before.
  explicit TXFCrc(uint32_t value) : crc_(value) {}
  void Update(std::span<const uint8_t> bytes);
  uint32_t Value() const { return crc_; }

 private:
  uint32_t crc_ = 0;
};

// What the section writer leaves for the cells and styles that follow: the
// file index of every style XF and the number of placeholders written.
struct TXFSectionMap {
  std::vector<int32_t> StyleFileIndex;
  int32_t Placeholders = 0;
  int32_t MaxStyleFileIndex = 15;
  // The file index of a cell XF.
  int32_t CellFileIndex(int32_t cellXF) const { return cellXF == 0 ? 15 : MaxStyleFileIndex + cellXF; }
};

// An XFEXT record as read, kept until every XF is read.
class TXFExtRecord : public TxBaseRecord {
 public:
  using TxBaseRecord::TxBaseRecord;
  int32_t GetXFIndex() const { return GetUInt16(14); }
  int32_t GetPropCount() const { return GetUInt16(18); }
  std::unique_ptr<TBaseRecord> ShallowClone() const override { return std::make_unique<TXFExtRecord>(Id, Data); }
};

// A read XFCRC record: the count of XFs and their CRC. It is never written
// back (the section writer makes a new one): copying, writing and sizing it
// raise core error 0.
class TXFCRCRecord : public TBaseRecord {
 public:
  static constexpr uint16_t kId = 0x087C;
  static std::unique_ptr<TXFCRCRecord> CreateFromBytes(std::span<const uint8_t> body);
  int32_t Count = 0;
  uint32_t Crc = 0;
  std::unique_ptr<TBaseRecord> Clone(TSheetInfo* sheetInfo) const override;
  std::unique_ptr<TBaseRecord> ShallowClone() const override { return std::make_unique<TXFCRCRecord>(); }
  uint16_t GetId() const override { return 0xFFFF; }
  void SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t row) override;
  int32_t TotalSize() const override;
  int32_t TotalSizeNoHeaders() const override;
};

class TXFRecordList : public TBaseRecordList<TXFRecord> {
 public:
  TXFRecordList();

  bool FindXF(const TXFRecord& record, int32_t& index) const;
  // The only way to change a listed XF: it leaves the cache, changes, and comes back.
  void ModifyXF(int32_t index, const std::function<void(TXFRecord&)>& action);
  void AddExt(const TxBaseRecord& xfExt, int32_t index, IFormatGlobals& globals);
  void UpdateChangedStyleInCellXF(int32_t styleXF, const TXFRecord* style, bool deleted);
  void EnsureDefaultXF(IFormatGlobals& globals);
  // Names style XF 0 "Normal" when no style has that name.
  static void EnsureNormalStyle(IFormatGlobals& globals);
  // Moves every XF onto the pool entries that hold its border set and fill,
  // so that XFs equal in value share entries; run on both lists after a read.
  void MakeXFsUnique(IFormatGlobals& globals);
  // The style XF of a named style set to a format (copied and marked as a
  // style format when it is not one): a new name appends a style XF, a known
  // one replaces its XF and updates the cell XFs that follow it.
  static int32_t SetStyleFormat(const TDzvFormat& format, plat::UStringView name, IFormatGlobals& globals);
  bool NeedsXFExt(IFormatGlobals& globals) const;
  // Palette positions 3.. that no XF of the workbook uses receive the colours the XFs use.
  void FitPaletteColors(int32_t paletteSize, IFormatGlobals& globals);
  void MarkUsedColors(IFormatGlobals& globals, std::vector<bool>& paletteUsed, TUsedColorDictionary* used) const;

  // Called on the style list. Writes the whole section; more than 4000 XFs is
  // message 74, an outline style met twice message 4.
  static TXFSectionMap SaveBiff8(IDataStream& writer, TXFRecordList& styles, TXFRecordList& cells,
                                 IFormatGlobals& globals);
  static int64_t TotalSizeBiff8(TXFRecordList& styles, TXFRecordList& cells, IFormatGlobals& globals);
  // "RowLevel_1", "ColLevel_1", ... "ColLevel_7" for slots 1..14.
  static plat::UString OutlineSlotName(int32_t slot);

 protected:
  void OnInsert(TXFRecord* record, int32_t index) override;
  void OnDelete(TXFRecord* record, int32_t index) override;

 private:
  TRecordValueCache<TXFRecord> cache_;
};

}  // namespace dzv
