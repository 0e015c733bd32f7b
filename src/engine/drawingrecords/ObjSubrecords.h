#pragma once
// The sub-records of an OBJ record: raw ones kept as their bytes, and the
// ones that carry a formula (macro, linked cells, picture formula, list
// data). A formula is held as parsed tokens; the bytes around it that the
// engine does not interpret are kept and written back unchanged.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/CellAddress.h"
#include "engine/drawing/ObjectProperties.h"
#include "platform/rtl/UString.h"

namespace dzv {

class IDataStream;
class IFormulaNameList;
class IWorkbookApi;
class TCoreDeletedRanges;
class TFunctionCache;
class TParsedTokenList;
class TPartsAndRelationships;
class TSaveData;
struct TSheetInfo;
struct TXlsCellRange;

// Sub-record kinds (ft) of the OBJ record.
namespace ObjFt {
inline constexpr int32_t End = 0x0000;
inline constexpr int32_t Macro = 0x0004;
inline constexpr int32_t Gmo = 0x0006;
inline constexpr int32_t Cf = 0x0007;
inline constexpr int32_t PioGrbit = 0x0008;
inline constexpr int32_t PictFmla = 0x0009;
inline constexpr int32_t Cbls = 0x000A;
inline constexpr int32_t Rbo = 0x000B;
inline constexpr int32_t Sbs = 0x000C;
inline constexpr int32_t Nts = 0x000D;
inline constexpr int32_t SbsFmla = 0x000E;
inline constexpr int32_t GboData = 0x000F;
inline constexpr int32_t EdoData = 0x0010;
inline constexpr int32_t RboData = 0x0011;
inline constexpr int32_t CblsData = 0x0012;
inline constexpr int32_t LbsData = 0x0013;
inline constexpr int32_t CblsFmla = 0x0014;
inline constexpr int32_t Cmo = 0x0015;
}  // namespace ObjFt

// What a save passes to an OBJ record beyond the save data: the height of a
// list box's anchor in points, from which its page size is set.
class TObjSaveData {
 public:
  TSaveData* Save = nullptr;
  bool HasListBoxHeight = false;
  double ListBoxHeight = 0;
};

class TObjSubrecord {
 public:
  virtual ~TObjSubrecord() = default;
  virtual int32_t GetId() const = 0;
  // offset: where the sub-record starts in the record body.
  virtual void SaveToStream(IDataStream& writer, const TObjSaveData& saveData, int32_t offset) = 0;
  // Bytes written, header included.
  virtual int32_t TotalSize() const = 0;
  virtual std::unique_ptr<TObjSubrecord> Clone(const TSheetInfo* sheetInfo) const = 0;
  virtual bool HasExternalRefs() const = 0;
  virtual void ArrangeCopyRowsAndCols(int32_t /*rowOffset*/, int32_t /*colOffset*/, const TSheetInfo& /*info*/) {}
  virtual void ArrangeInsertRange(const TXlsCellRange& /*range*/, int32_t /*rowCount*/, const TSheetInfo& /*info*/,
                                  int32_t /*colCount*/) {}
  virtual void ArrangeMoveRange(const TXlsCellRange& /*range*/, int32_t /*newRow*/, const TSheetInfo& /*info*/,
                                int32_t /*newCol*/) {}
  virtual void RenameTable(const plat::UString& /*oldName*/, const plat::UString& /*newName*/) {}
  virtual void ArrangeCopySheet(const TSheetInfo& /*info*/) {}
  virtual void UpdateDeletedRanges(TCoreDeletedRanges& /*deleted*/) {}
};

// A sub-record kept as its bytes, header included. Words outside the bytes
// raise ERangeError.
class TxObjSubrecord final : public TObjSubrecord {
 public:
  explicit TxObjSubrecord(plat::TBytes bytes) : Bytes(std::move(bytes)) {}
  plat::TBytes Bytes;

  int32_t GetId() const override;
  // A scroll bar (ftSbs) is normalised in place before it is written.
  void SaveToStream(IDataStream& writer, const TObjSaveData& saveData, int32_t offset) override;
  int32_t TotalSize() const override { return static_cast<int32_t>(Bytes.size()); }
  std::unique_ptr<TObjSubrecord> Clone(const TSheetInfo* sheetInfo) const override;
  bool HasExternalRefs() const override { return false; }

  uint16_t GetWord(int32_t offset) const;
  void SetWord(int32_t offset, uint16_t value);
  void SetBits(int32_t offset, uint16_t mask, bool on);
  // The scroll bar rules: iMin at most 0x7FFF, iMin <= iMax <= 0x7FFF,
  // iMin <= iVal <= iMax, and a list box's page from its height.
  void NormalizeScrollBar(bool hasHeight, double height);
};

// An ObjFmla: a formula with the bytes that follow it inside its length.
class TObjFormula {
 public:
  TObjFormula();
  explicit TObjFormula(std::unique_ptr<TParsedTokenList> tokens, plat::TBytes trailing = {});
  ~TObjFormula();
  // Reads the ObjFmla at pos of body; pos ends after it. A formula that runs
  // past the body raises ERangeError; token errors propagate. Without a
  // function cache the engine's own template cache is used.
  static std::unique_ptr<TObjFormula> Read(std::span<const uint8_t> body, int32_t& pos, TFunctionCache* cache,
                                           IFormulaNameList* names);

  plat::TBytes Trailing;

  void WriteTo(IDataStream& writer, TSaveData* saveData) const;
  // 2 + cbFmla.
  int32_t ByteSize() const;
  std::unique_ptr<TObjFormula> Clone(const TSheetInfo* sheetInfo) const;

  TParsedTokenList& Tokens() const { return *tokens_; }
  void SetTokens(std::unique_ptr<TParsedTokenList> tokens);
  void ResetTokens();
  // Puts an empty list in place and gives the old one to the caller.
  std::unique_ptr<TParsedTokenList> HandOverTokens();
  bool IsEmpty() const;
  bool IsSingleTableToken() const;

  // The range the last token names; empty for other tokens.
  TCellAddressRange GetRange(IWorkbookApi* workbook) const;
  TCellAddress GetFirstCell(IWorkbookApi* workbook) const;

  void ArrangeCopyRowsAndCols(int32_t rowOffset, int32_t colOffset, const TSheetInfo& info);
  void ArrangeInsertRange(const TXlsCellRange& range, int32_t rowCount, const TSheetInfo& info, int32_t colCount);
  void ArrangeMoveRange(const TXlsCellRange& range, int32_t newRow, const TSheetInfo& info, int32_t newCol);
  void RenameTable(const plat::UString& oldName, const plat::UString& newName);
  void ArrangeCopySheet(const TSheetInfo& info);
  void UpdateDeletedRanges(TCoreDeletedRanges& deleted);
  bool HasExternalRefs() const;

 private:
  // The expression bytes (cce) followed by their extra data.
  void Encode(IFormulaNameList* names, plat::TBytes& bytes, int32_t& cce) const;
  int32_t FormulaSize(int32_t encodedSize) const;
  std::unique_ptr<TParsedTokenList> tokens_;
};

// A sub-record holding a formula: ft, header bytes, formula, trailing bytes.
// ftMacro, ftSbsFmla and ftCblsFmla have neither header nor trailing bytes.
class TFmlaObjSubrecord : public TObjSubrecord {
 public:
  TFmlaObjSubrecord(int32_t ft, std::unique_ptr<TObjFormula> formula, plat::TBytes header = {},
                    plat::TBytes trailing = {});
  const int32_t Ft;
  std::unique_ptr<TObjFormula> Formula;
  plat::TBytes Header;
  plat::TBytes Trailing;

  int32_t GetId() const override { return Ft; }
  void SaveToStream(IDataStream& writer, const TObjSaveData& saveData, int32_t offset) override;
  int32_t TotalSize() const override;
  std::unique_ptr<TObjSubrecord> Clone(const TSheetInfo* sheetInfo) const override;
  bool HasExternalRefs() const override;
  void ArrangeCopyRowsAndCols(int32_t rowOffset, int32_t colOffset, const TSheetInfo& info) override;
  void ArrangeInsertRange(const TXlsCellRange& range, int32_t rowCount, const TSheetInfo& info,
                          int32_t colCount) override;
  void ArrangeMoveRange(const TXlsCellRange& range, int32_t newRow, const TSheetInfo& info, int32_t newCol) override;
  void RenameTable(const plat::UString& oldName, const plat::UString& newName) override;
  void ArrangeCopySheet(const TSheetInfo& info) override;
  void UpdateDeletedRanges(TCoreDeletedRanges& deleted) override;

  // The length word a list data or picture formula carries, set from where
  // the sub-record is written and what it holds.
  virtual void UpdateHeader(int32_t offset);
  virtual TCellAddress GetCellRef(IWorkbookApi* workbook) const;
  virtual TCellAddressRange GetRange(IWorkbookApi* workbook) const;

  TParsedTokenList& GetTokens() const { return Formula->Tokens(); }
  void SetTokens(std::unique_ptr<TParsedTokenList> tokens);
  void ResetTokens() { Formula->ResetTokens(); }
  std::unique_ptr<TParsedTokenList> HandOverTokens();
  bool IsBare() const { return Header.empty() && Trailing.empty(); }

  uint16_t GetTrailingWord(int32_t offset) const;
  void SetTrailingWord(int32_t offset, uint16_t value);
  void SetTrailingBits(int32_t offset, uint16_t mask, bool on);
  bool IsAutoFilterList() const;
  bool HasUIListFlags() const;

 protected:
  // The bytes after the ft word and the header.
  virtual int32_t ContentSize() const;
};

// ftPictFmla: the picture formula, its control fields (position and size
// in the controls stream, the key) and the two control formulas.
class TPicFmlaObjSubrecord final : public TFmlaObjSubrecord {
 public:
  TPicFmlaObjSubrecord(std::unique_ptr<TObjFormula> formula, plat::TBytes header, plat::TBytes trailing,
                       std::unique_ptr<TObjFormula> linkedCell, std::unique_ptr<TObjFormula> listFill,
                       const TPartsAndRelationships* relationships);
  ~TPicFmlaObjSubrecord() override;
  // Reads at p of body (the ft word); pioFlags are those of the record's
  // ftPioGrbit, -1 without one.
  static std::unique_ptr<TPicFmlaObjSubrecord> Read(std::span<const uint8_t> body, int32_t p, int32_t pioFlags,
                                                    TFunctionCache* cache, IFormulaNameList* names);
  // The picture formula of a new embedded control: a table token with the
  // class name after it. A class name over 255 characters is xls message 15.
  static std::unique_ptr<TPicFmlaObjSubrecord> CreateForControl(const plat::UString& className,
                                                                const TPartsAndRelationships* relationships,
                                                                std::unique_ptr<TObjFormula> linkedCell,
                                                                std::unique_ptr<TObjFormula> listFill);
  static std::unique_ptr<TPicFmlaObjSubrecord> CreateForLinkedPicture(std::unique_ptr<TObjFormula> formula);

  std::unique_ptr<TObjFormula> LinkedCell;
  std::unique_ptr<TObjFormula> ListFill;
  std::unique_ptr<TPartsAndRelationships> Relationships;

  void SaveToStream(IDataStream& writer, const TObjSaveData& saveData, int32_t offset) override;
  std::unique_ptr<TObjSubrecord> Clone(const TSheetInfo* sheetInfo) const override;
  bool HasExternalRefs() const override;
  void ArrangeCopyRowsAndCols(int32_t rowOffset, int32_t colOffset, const TSheetInfo& info) override;
  void ArrangeInsertRange(const TXlsCellRange& range, int32_t rowCount, const TSheetInfo& info,
                          int32_t colCount) override;
  void ArrangeMoveRange(const TXlsCellRange& range, int32_t newRow, const TSheetInfo& info, int32_t newCol) override;
  void RenameTable(const plat::UString& oldName, const plat::UString& newName) override;
  void ArrangeCopySheet(const TSheetInfo& info) override;
  void UpdateDeletedRanges(TCoreDeletedRanges& deleted) override;
  TCellAddress GetCellRef(IWorkbookApi* workbook) const override;
  TCellAddressRange GetRange(IWorkbookApi* workbook) const override;

  TParsedTokenList* GetLinkedCellTokens() const;
  TParsedTokenList* GetListFillTokens() const;
  void SetLinkedCellTokens(std::unique_ptr<TParsedTokenList> tokens);
  void SetListFillTokens(std::unique_ptr<TParsedTokenList> tokens);
  void ClearControlFormula(bool listFill);
  // One reference or name token.
  bool IsReferenceFormula() const;

 protected:
  int32_t ContentSize() const override;

 private:
  template <typename F>
  void ForEachFormula(F f);
};

// ftLbsData: the list formula, then everything to the end of the record
// (lines, selection, flags, drop-down data, items) kept as bytes. The
// selection the API sets lives only in memory.
class TLbsDataSubrecord final : public TFmlaObjSubrecord {
 public:
  TLbsDataSubrecord(std::unique_ptr<TObjFormula> formula, plat::TBytes header, plat::TBytes trailing)
      : TFmlaObjSubrecord(ObjFt::LbsData, std::move(formula), std::move(header), std::move(trailing)) {}
  std::vector<bool> Selection;
  std::unique_ptr<TObjSubrecord> Clone(const TSheetInfo* sheetInfo) const override;
};

}  // namespace dzv
