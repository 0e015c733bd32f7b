#pragma once
// The BIFF8 records of a sheet's conditional formats: CONDFMT and
// CONDFMT12 (a block's ranges), CF (a cell-value or formula rule), CF12 (any
// rule) and CFEX (what a CF cannot say, or the announcement of a CF12),
// with the differential format bytes (DXFN) they carry and the formulas
// written for rule kinds an old CF cannot hold. TXlsConditionalFormatLoader
// turns the records of one sheet into the sheet's blocks.

#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "engine/biff8/ConditionalFormatDXFList.h"
#include "engine/core/DXFRecord.h"
#include "engine/core/TxBaseRecord.h"

namespace dzv {

class IColorWorkbook;
class IFormulaNameList;
class IFormulaReferences;
class TFunctionCache;

// What writing and reading the records needs of the workbook.
struct TCondFmtRecordContext {
  IFormulaNameList* Names = nullptr;         // "_xlfn." names and defined names
  IFormulaReferences* References = nullptr;  // external-sheet table, for thresholds
  TFunctionCache* Cache = nullptr;           // function and space tokens
  IColorWorkbook* Colors = nullptr;          // palette and theme, may be null
  TFormatRecordList* Formats = nullptr;      // number formats, may be null
};

class TCondFmtRecord : public TxBaseRecord {
 public:
  static constexpr uint16_t kCondFmtId = 0x01B0;
  static constexpr uint16_t kCondFmt12Id = 0x0879;
  // Body offset 0 for CONDFMT, 12 for CONDFMT12.
  TCondFmtRecord(int32_t id, plat::TBytes data, int32_t bodyOffset);
  static std::unique_ptr<TCondFmtRecord> Create(int32_t id, plat::TBytes data);
  int32_t BodyOffset;

  // Xls message 4 when the body is too short for its ranges.
  TRangeValuesList GetRanges() const;
  // nID (the record id is GetId).
  int32_t GetCondFmtId() const;
  bool IsCondFmt12() const { return BodyOffset != 0; }
  std::unique_ptr<TBaseRecord> Clone(TSheetInfo* sheetInfo) const override;

  // The record body: ccf, nID << 1, the bounds, then count ranges from first.
  static plat::TBytes GetBytes(bool condFmt12, int32_t ccf, int32_t nId, const TExcelRange& bounds,
                               const TRangeValuesList& ranges, int32_t first, int32_t count);
  // The most ranges one record holds.
  static int32_t MaxRangesPerRecord(bool condFmt12);
};

// Kinds, operators and templates as the records code them.
bool RuleNeedsCF12(const TConditionalFormatRuleDXF& rule, const TConditionalFormatDXF& block,
                   const TDXFRecordList& dxfs);
int32_t RuleTemplate(const TConditionalFormatRuleDXF& rule);

class TCFRecord : public TxBaseRecord {
 public:
  static constexpr uint16_t kId = 0x01B1;
  explicit TCFRecord(plat::TBytes data) : TxBaseRecord(kId, std::move(data)) {}

  // The rule as a CF says it: an expression with stop-if-true and priority 0,
  // or a cell-is rule. Its format is appended to dxfs. Base cell: the top-left
  // of the block.
  std::unique_ptr<TConditionalFormatRuleDXF> GetRule(TDXFRecordList& dxfs, const TCondFmtRecordContext& context) const;
  // The CF body for the rule; firstRange is the block's first range.
  static plat::TBytes GetBytes(const TConditionalFormatRuleDXF& rule, const TDXFRecordList& dxfs,
                               const TExcelRange& firstRange, const TCondFmtRecordContext& context);

  // The formula a reader without CF12 evaluates for the rule: its own for an
  // expression, a generated one for kinds 5 to 17, none otherwise.
  static std::shared_ptr<TParsedTokenList> GetFormula(const TConditionalFormatRuleDXF& rule, TFunctionCache& cache,
                                                      const TExcelRange& firstRange);

  // DXFN: flags, the 16-bit word, then the number, font, border and pattern
  // blocks. A null format writes no block.
  static uint32_t DxfnFlags(const TDXFRecord* dxf, bool writeNumberFormat);
  static void WriteDxfn(IColorWorkbook* colors, const TDXFRecord* dxf, bool writeNumberFormat, plat::TBytes& out);
  // Reads into target; returns the position after the DXFN. Xls message 4 past the data.
  static int32_t ReadDxfn(TFormatRecordList* formats, std::span<const uint8_t> data, int32_t pos, TDXFRecord& target);
  // DXFN12: cbDxf, the DXFN and the format's extension properties; six
  // zero bytes for a format without parts.
  static void WriteDxfn12(IColorWorkbook* colors, const TDXFRecord* dxf, bool writeNumberFormat, plat::TBytes& out);
  // Returns the position after it; the format is read when target is given.
  static int32_t ReadDxfn12(TFormatRecordList* formats, std::span<const uint8_t> data, int32_t pos,
                            TDXFRecord* target);
};

class TCF12Record : public TxBaseRecord {
 public:
  static constexpr uint16_t kId = 0x087A;
  explicit TCF12Record(plat::TBytes data) : TxBaseRecord(kId, std::move(data)) {}
  // Null for a kind the record cannot say.
  std::unique_ptr<TConditionalFormatRuleDXF> GetRule(TDXFRecordList& dxfs, const TCondFmtRecordContext& context) const;
  // The whole record: header and body.
  static plat::TBytes GetBytes(const TConditionalFormatRuleDXF& rule, const TDXFRecordList& dxfs,
                               const TExcelRange& firstRange, const TCondFmtRecordContext& context);
};

class TCFExRecord : public TxBaseRecord {
 public:
  static constexpr uint16_t kId = 0x087B;
  explicit TCFExRecord(plat::TBytes data) : TxBaseRecord(kId, std::move(data)) {}
  // nID of the CONDFMT it belongs to.
  int32_t GetCondFmtId() const;
  bool IsCF12() const;
  // -1 for a CF12 announcement.
  int32_t GetIndex() const;
  void ApplyTo(TConditionalFormatRuleDXF& rule, TDXFRecordList& dxfs, const TCondFmtRecordContext& context) const;
  // The whole record. An announcement (isCF12) has no rule part.
  static plat::TBytes GetBytes(const TConditionalFormatRuleDXF* rule, const TDXFRecordList& dxfs, int32_t icf,
                               int32_t nId, bool isCF12, const TExcelRange& bounds, IColorWorkbook* colors);
};

// Raises xls message 4 for bytes that end inside a record part.
[[noreturn]] void RaiseBadCondFmtRecord();

// The reading state of one sheet.
class TXlsConditionalFormatLoader {
 public:
  TXlsConditionalFormatLoader(TConditionalFormatDXFList& sheetList, const TCondFmtRecordContext& context);
  ~TXlsConditionalFormatLoader();

  void AddCondFmt(const TCondFmtRecord& record);
  void AddCF(const TCFRecord& record);
  void AddCF12(const TCF12Record& record);
  // Records the loader owns and cannot apply yet are kept until Finish.
  void AddCFEx(std::unique_ptr<TCFExRecord> record);
  void AddCFEx(const TCFExRecord& record);
  // The blocks take their rules; formats move to the workbook's list.
  void Finish(TDXFRecordList& workbookDxfs);

  TDXFRecordList& Dxfs() { return dxfs_; }

 private:
  bool ApplyCFEx(const TCFExRecord& record);

  TConditionalFormatDXFList& sheetList_;
  struct TPending {
    TConditionalFormatDXF* Block;
    TCondFmtRuleArray Rules;
  };
  std::vector<TPending> ruleLists_;
  TDXFRecordList dxfs_;
  std::unordered_map<int32_t, size_t> byId_;
  int32_t pendingList_ = -1;
  std::vector<std::unique_ptr<TCFExRecord>> pendingCFEx_;
  TCondFmtRecordContext context_;
};

}  // namespace dzv
