#pragma once
// 3-D targets collected while an older workbook form is loaded. Converted
// formulas hold positions in a TExternSheetList; after the load the entries
// are registered in order with the workbook's references, which start empty,
// so each position becomes the EXTERNSHEET index of its entry.
// TExternSheetInFileList keeps the per-document EXTERNSHEET texts of the
// one-sheet formats so that their sheet-prefix tokens can be resolved.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/rtl/UString.h"

namespace dzv {

class TReferences;

class TExternSheetEntry {
 public:
  virtual ~TExternSheetEntry() = default;
  virtual bool MatchesLocal(int32_t firstSheet, int32_t lastSheet) const = 0;
  virtual bool MatchesExtern(plat::UStringView fileName, plat::UStringView firstSheet,
                             plat::UStringView lastSheet) const = 0;
  // The EXTERNSHEET index of this target, made when missing.
  virtual int32_t Register(int32_t sheetCount, TReferences& references) const = 0;
};

class TExternSheetLocalEntry final : public TExternSheetEntry {
 public:
  TExternSheetLocalEntry(int32_t firstSheet, int32_t lastSheet) : FirstSheet(firstSheet), LastSheet(lastSheet) {}
  bool MatchesLocal(int32_t firstSheet, int32_t lastSheet) const override;
  bool MatchesExtern(plat::UStringView, plat::UStringView, plat::UStringView) const override { return false; }
  int32_t Register(int32_t sheetCount, TReferences& references) const override;
  int32_t FirstSheet;
  int32_t LastSheet;
};

class TExternSheetExternEntry final : public TExternSheetEntry {
 public:
  TExternSheetExternEntry(plat::UString fileName, plat::UString firstSheet, plat::UString lastSheet)
      : FileName(std::move(fileName)), FirstSheet(std::move(firstSheet)), LastSheet(std::move(lastSheet)) {}
  bool MatchesLocal(int32_t, int32_t) const override { return false; }
  bool MatchesExtern(plat::UStringView fileName, plat::UStringView firstSheet,
                     plat::UStringView lastSheet) const override;
  int32_t Register(int32_t sheetCount, TReferences& references) const override;
  plat::UString FileName;
  plat::UString FirstSheet;
  plat::UString LastSheet;
};

class TExternSheetList {
 public:
  TExternSheetList() { items_.reserve(4); }
  // The position of the first matching entry, else of a new one at the end.
  int32_t AddLocal(int32_t firstSheet, int32_t lastSheet);
  int32_t AddExtern(const plat::UString& fileName, const plat::UString& firstSheet, const plat::UString& lastSheet);
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  // Raises the index error outside the list.
  const TExternSheetEntry& Items(int32_t position) const;
  // Registers every entry in order. With checkPositions set, an entry whose
  // index differs from its position raises the internal error.
  void RegisterAll(int32_t sheetCount, TReferences& references, bool checkPositions) const;

 private:
  std::vector<std::unique_ptr<TExternSheetEntry>> items_;
};

// One decoded EXTERNSHEET text of a one-sheet document.
class TExternSheetInFileEntry {
 public:
  explicit TExternSheetInFileEntry(plat::UString text) : Text(std::move(text)) {}
  bool IsAddIn() const;
  bool IsSelfReference() const;
  plat::UString FileName() const;
  // The file name without folder and extension: the document's only sheet.
  plat::UString SheetName() const;
  plat::UString Text;
};

class TExternSheetInFileList {
 public:
  TExternSheetInFileList() { items_.reserve(4); }
  void Add(std::unique_ptr<TExternSheetInFileEntry> entry) { items_.push_back(std::move(entry)); }
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  // Indexes outside the list answer false or an empty text.
  bool IsAddIn(int32_t index) const;
  bool IsSelfReference(int32_t index) const;
  plat::UString FileName(int32_t index) const;
  plat::UString SheetName(int32_t index) const;

 private:
  const TExternSheetInFileEntry* Find(int32_t index) const;
  std::vector<std::unique_ptr<TExternSheetInFileEntry>> items_;
};

}  // namespace dzv
