#pragma once
// The hyperlinks of a sheet: each link is a cell range with its HLINK body
// in parsed form (a web address, a file, a UNC path or a place in the
// workbook, with description, target frame, location and an optional
// HLINKTOOLTIP). The list follows row and column edits, copies links through
// a spatial index, and writes them sorted by position.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/biff8/QuadTree.h"
#include "engine/biff8/RangeValuesList.h"
#include "engine/core/BaseRecord.h"
#include "engine/core/DataStream.h"
#include "engine/core/HyperLink.h"
#include "platform/rtl/Stream.h"

namespace dzv {

// A record writer over a memory stream it owns, or over a stream it is
// given: what a hyperlink body is written into to get it as bytes.
class MemOle2 final : public TDudoZovObject, public IDataStream {
 public:
  MemOle2();
  explicit MemOle2(plat::TStream& stream);
  ~MemOle2() override;

  void WriteRecordHeader(uint16_t id, uint16_t size) override;
  void WriteRow(int32_t row) override;
  void WriteCol(int32_t col) override;
  void WriteColByte(int32_t col) override;
  void WriteByte(uint8_t value) override;
  void WriteUInt16(uint16_t value) override;
  void WriteUInt32(uint32_t value) override;
  void WriteInt32(int32_t value) override;
  void WriteBuffer(const void* buffer, int32_t count) override;
  void WriteBytes(const plat::TBytes& bytes, int32_t count) override;
  void WriteBytesRange(const plat::TBytes& bytes, int32_t offset, int32_t count) override;
  void WriteRawBytes(const plat::TBytes& bytes, int32_t count) override;
  void WriteRawBytesRange(const plat::TBytes& bytes, int32_t offset, int32_t count) override;
  int64_t GetPosition() override;
  int64_t Size();
  plat::UString GetFileName() override;
  // Nothing is encrypted here: core error 0.
  TEncryptionData& GetEncryptionData() override;
  // The whole memory stream; core error 0 over another kind of stream.
  plat::TBytes GetBytes() const;

 private:
  std::unique_ptr<plat::TMemoryStream> owned_;
  plat::TStream* stream_;
};

// HLINKTOOLTIP (0x0800): the tooltip of the link written before it.
class TScreenTipRecord final : public TBaseRecord {
 public:
  static constexpr uint16_t kId = 0x0800;
  static constexpr int32_t kMaxChars = 255;

  int32_t RecordId = kId;
  int32_t FirstRow = 0, LastRow = 0, FirstCol = 0, LastCol = 0;
  plat::UString Text;

  // Message 4 for a body too short for its fields.
  static std::unique_ptr<TScreenTipRecord> Create(int32_t id, std::span<const uint8_t> data);
  static std::unique_ptr<TScreenTipRecord> CreateText(const plat::UString& text);

  std::unique_ptr<TBaseRecord> Clone(TSheetInfo* sheetInfo) const override;
  std::unique_ptr<TBaseRecord> ShallowClone() const override;
  uint16_t GetId() const override { return static_cast<uint16_t>(RecordId); }
  // Nothing for an empty text; the first 255 characters of a longer one.
  void SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t row) override;
  int32_t TotalSize() const override;
  int32_t TotalSizeNoHeaders() const override;

 private:
  int32_t SavedChars() const;
};

// HLINK (0x01B8): the bounds are the linked cells.
class THLinkRecord final : public TExcelRange {
 public:
  static constexpr uint16_t kId = 0x01B8;

  int32_t RecordId = kId;
  int32_t LinkType = hl_URL;
  plat::UString Description, TargetFrame, TextMark, Text;
  // Shared by plain clones; CloneLink gives the copy its own.
  std::shared_ptr<TScreenTipRecord> ScreenTip;
  // The body after the Ref8 of a link whose moniker is of a class this
  // reader does not know: written back as it came, after the link's bounds.
  plat::TBytes KeptBody;

  THLinkRecord() = default;
  // A link parsed from an HLINK body; message 4 when a count or length
  // does not fit the bytes that are left.
  static std::unique_ptr<THLinkRecord> CreateHLinkRecord(int32_t id, std::span<const uint8_t> data);
  // A link for a 0-based range.
  static std::unique_ptr<THLinkRecord> CreateFromHyperLink(const TXlsCellRange& range, const THyperLink& link);

  std::unique_ptr<TExcelRange> Clone() const override { return std::make_unique<THLinkRecord>(*this); }
  std::unique_ptr<THLinkRecord> CloneLink(const TSheetInfo* sheetInfo) const;
  // By first row, then first column.
  int32_t CompareTo(const THLinkRecord& other) const;

  THyperLink GetHyperLink() const;
  // Replaces the link's fields (and forgets a kept body); an empty hint
  // removes the tooltip.
  void SetHyperLink(const THyperLink& link);
  TXlsCellRange GetCellRange() const { return ToCellRange(false); }
  void SetCellRange(const TXlsCellRange& range) { SetBounds(range.Top, range.Bottom, range.Left, range.Right); }

  // The body without its Ref8.
  plat::TBytes GetBodyBytes() const;
  int32_t BodySize() const;
  // The HLINK record and, with a tooltip, its HLINKTOOLTIP; message 80 for
  // an unknown link type, 49 and 50 for bounds beyond the BIFF8 sheet.
  void SaveToStream(IDataStream& writer);
  void SaveRangeToStream(IDataStream& writer, const TXlsCellRange& block);
  int32_t TotalSize() const;
  int32_t TotalRangeSize(const TXlsCellRange& block) const;

  // Moves the link with cells inserted (positive counts) or deleted on the
  // operation's own sheet; a link only partly in the band stays.
  void ArrangeInsertRange(const TXlsCellRange& range, int32_t rowCount, const TSheetInfo& sheetInfo, int32_t colCount);
  // Messages 49 and 50 when the link leaves the sheet.
  void Offset(int32_t rowDelta, int32_t colDelta);

 private:
  uint32_t Flags() const;
  void WriteBody(IDataStream& writer) const;
};

class THLinkList : public TDudoZovObject {
 public:
  THLinkList();
  ~THLinkList() override;
  THLinkList(const THLinkList&) = delete;
  THLinkList& operator=(const THLinkList&) = delete;

  int32_t Count() const { return static_cast<int32_t>(links_.size()); }
  THLinkRecord& Items(int32_t index) const;
  int32_t AddRecord(std::unique_ptr<THLinkRecord> link);
  void Delete(int32_t index);
  void Clear();
  void SetRange(int32_t index, const TXlsCellRange& range);
  void Sort();
  void CopyFrom(const THLinkList& source, const TSheetInfo* sheetInfo);
  // Clones of source's links inside block, moved by the deltas.
  void CopyObjectsFrom(THLinkList& source, const TXlsCellRange& block, const TSheetInfo* sheetInfo, int32_t rowDelta,
                       int32_t colDelta);

  // A plain block copy: the links entirely inside the block at (destRow,
  // destCol) go, and the links entirely inside source are copied there.
  void CopyBlock(const TXlsCellRange& source, int32_t destRow, int32_t destCol, const TSheetInfo& sheetInfo);
  void InsertAndCopyRange(const TXlsCellRange& source, int32_t destRow, const TSheetInfo& sheetInfo, int32_t insertMode,
                          int32_t copyMode, int32_t colCount, int32_t rowCount, int32_t destCol);
  void DeleteRange(const TXlsCellRange& range, int32_t rowCount, const TSheetInfo& sheetInfo, int32_t colCount);
  void MoveRange(const TXlsCellRange& source, int32_t destRow, const TSheetInfo& sheetInfo, int32_t destCol);
  void ClearRange(const TXlsCellRange& block);

  // The link covering a cell (of several, the one that starts last), or null.
  THLinkRecord* LinkAt(int32_t row, int32_t col);
  // The links whose range meets the block (0-based), or with onlyContained
  // lies inside it, in the spatial index's order; the index is rebuilt
  // first when links were added, moved or deleted since the last walk.
  std::vector<THLinkRecord*> LinksInRange(const TXlsCellRange& block, bool onlyContained);

  // Written sorted by position (the list keeps its order); a null block
  // writes every link, else those that touch it.
  void SaveToStream(IDataStream& writer, const TSheetInfo* sheetInfo, const TXlsCellRange* block);
  int64_t TotalSize(const TXlsCellRange* block) const;

 private:
  void EnsureIndex();

  std::vector<std::unique_ptr<THLinkRecord>> links_;
  TQuadTree<THLinkRecord> index_;
  bool indexDirty_ = true;
};

}  // namespace dzv
