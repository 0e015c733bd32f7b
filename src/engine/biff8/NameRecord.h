#pragma once
// A defined name: the fields of a NAME record with its formula as tokens
// and the comment that a NAMECMT record written after it carries.

#include <cstdint>
#include <memory>
#include <span>

#include "engine/core/BaseRecord.h"
#include "platform/rtl/UString.h"

namespace dzv {

class IAdjustReferences;
class IFormulaNameList;
class IFormulaWorkbook;
class TCoreDeletedRanges;
class TFunctionCache;
class TParsedTokenList;
struct TFormulaBounds;
struct TXlsCellRange;
struct TXlsNamedRange;

class TNameRecord final : public TBaseRecord {
 public:
  static constexpr uint16_t kId = 0x0018;
  static constexpr uint16_t kNameCmtId = 0x0894;
  static constexpr int32_t kOptionHidden = 0x0001;
  static constexpr int32_t kOptionFunction = 0x0002;
  static constexpr int32_t kOptionMacro = 0x0008;
  static constexpr int32_t kOptionBuiltIn = 0x0020;
  static constexpr int32_t kMaxNameLength = 255;

  TNameRecord();
  ~TNameRecord() override;

  int32_t Id = kId;
  int32_t OptionFlags = 0;
  plat::UString Comment;
  // Position in the names list, kept by the name cache.
  int32_t ListIndex = -1;
  plat::UString KeyboardShortcut;
  // 0-based sheet of a local name, -1 for a name of the workbook.
  int32_t SheetIndex = -1;
  plat::UString CustomMenu, Description, HelpTopic, StatusText;
  std::unique_ptr<TParsedTokenList> Formula;
  // The formula text of an xlsx name that did not parse (its formula is
  // then #NAME?), written back unchanged to xlsx.
  plat::UString UnparsedFormula;

  // A NAME body; message 4 when it does not hold what its counts announce.
  static std::unique_ptr<TNameRecord> LoadFromBiff8(IFormulaNameList* names, int32_t id, std::span<const uint8_t> body,
                                                    TFunctionCache& cache);
  static std::unique_ptr<TNameRecord> CreateFromRange(const TXlsNamedRange& range, IFormulaWorkbook& workbook);
  static std::unique_ptr<TNameRecord> CreateEmpty(const plat::UString& name, int32_t sheetIndex);
  // Global; hidden: options 0x000B and the formula #NAME?, else 0x000E and no formula.
  static std::unique_ptr<TNameRecord> CreateMacroFunction(const plat::UString& name, bool hidden);

  const plat::UString& GetName() const { return name_; }
  // Keeps the old text when the new one differs only in case.
  void SetName(const plat::UString& name);
  int32_t GetNameLength() const { return static_cast<int32_t>(name_.size()); }
  bool IsMacroFunction() const { return (OptionFlags & (kOptionFunction | kOptionMacro)) == (kOptionFunction | kOptionMacro); }
  bool IsBuiltIn() const;
  bool HasFormula() const;

  std::unique_ptr<TBaseRecord> Clone(TSheetInfo* sheetInfo) const override;
  std::unique_ptr<TBaseRecord> ShallowClone() const override;
  uint16_t GetId() const override { return static_cast<uint16_t>(Id); }
  // The NAME record, then a NAMECMT record when there is a comment.
  void SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t row) override;
  int32_t TotalSize() const override;
  int32_t TotalSizeNoHeaders() const override;

  std::unique_ptr<TNameRecord> CloneWithoutFormula() const;
  // A clone local to sheetIndex, its formula re-pointed for the copy.
  std::unique_ptr<TNameRecord> CloneForSheet(int32_t sheetIndex, const TSheetInfo& info) const;

  // Formula adjustment; a token the adjusters cannot handle is message 9.
  void ArrangeInsertRange(const TXlsCellRange& cellRange, int32_t rowMult, int32_t colMult, const TSheetInfo& info);
  void ArrangeMoveRange(const TXlsCellRange& sourceRange, int32_t newRow, int32_t newCol, const TSheetInfo& info);
  void ArrangeCopySheet(const TSheetInfo& info);
  void MarkReferencedNames(TCoreDeletedRanges& deleted);
  void RenameTable(const plat::UString& oldName, const plat::UString& newName);
  // Sheets inserted at position (delta > 0) or deleted; message 51 past 0xFFFB.
  void ArrangeInsertSheets(int32_t position, int32_t delta);

  // The 0-based sheet the formula refers to when it is one 3-D reference
  // or area on one sheet of this workbook; -1 otherwise.
  int32_t GetReferencedSheet(IAdjustReferences& references) const;
  bool HasExternalReferences(IAdjustReferences& references) const;

 private:
  plat::UString name_;
};

}  // namespace dzv
