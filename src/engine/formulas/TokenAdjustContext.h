#pragma once
// What adjusting formulas to inserted, deleted, copied and moved cells needs
// of the record model: both workbooks' external-sheet tables, defined names
// and tables, and the names a workbook is about to delete. The record model
// implements these; the adjusters see no more of it.

#include <cstdint>
#include <memory>

#include "engine/containers/CopyStamp.h"
#include "engine/core/CellRange.h"
#include "platform/rtl/UString.h"

namespace dzv {

class TExcelObjectList;
class TFunctionCache;
class TParsedTokenList;
class TSheet;
class TWorkbookGlobals;

// A workbook's external-sheet table, as the adjusters see it. Sheets are 0-based.
class IAdjustReferences {
 public:
  virtual ~IAdjustReferences() = default;
  virtual bool IsLocalSheet(int32_t externSheet) = 0;
  // First and last local sheet of an entry; false for entries of other
  // workbooks and entries that designate no sheet.
  virtual bool GetLocalSheets(int32_t externSheet, int32_t& firstSheet, int32_t& lastSheet) = 0;
  // The entry for one local sheet, added when missing.
  virtual int32_t FindOrAddLocalSheet(int32_t sheet) = 0;
  // The entry of this table that designates what source's entry does, added
  // when missing; -1 when it cannot be designated here.
  virtual int32_t TranslateFrom(IAdjustReferences& source, int32_t externSheet) = 0;
  // An entry that designates no sheet (it reads as #REF!).
  virtual int32_t InvalidSheetEntry() = 0;
  // The external name (0-based nameIndex) of source's entry in this table;
  // false when it cannot be designated here.
  virtual bool TranslateNameFrom(IAdjustReferences& source, int32_t externSheet, int32_t nameIndex,
                                 int32_t& newExternSheet, int32_t& newNameIndex) = 0;
};

// A workbook's defined names, 0-based; scope is the 0-based sheet, -1 global.
class IAdjustNames {
 public:
  virtual ~IAdjustNames() = default;
  virtual int32_t Count() = 0;
  virtual plat::UString GetName(int32_t index) = 0;
  virtual int32_t GetScope(int32_t index) = 0;
  virtual bool IsFunctionName(int32_t index) = 0;
  // The name's formula; null or empty for names without one.
  virtual TParsedTokenList* GetFormula(int32_t index) = 0;
  // The name of that text (case ignored) and scope, or -1.
  virtual int32_t Find(const plat::UString& text, int32_t scope) = 0;
  // The "_xlfn." name of a future function, added as a function name when missing.
  virtual void EnsureFunctionName(const plat::UString& text) = 0;
  // Appends a copy of source's name with the given scope, its formula moved
  // by the copy offsets; returns the new index.
  virtual int32_t AddCopy(IAdjustNames& source, int32_t index, int32_t scope, int32_t rowOffset, int32_t colOffset) = 0;
};

// The tables of a destination workbook that were copied from others.
class IAdjustTables {
 public:
  virtual ~IAdjustTables() = default;
  // The name of the table copied from the table named sourceName; with a
  // range, only a copy whose first cell lies in it (0-based). Empty when
  // there is none.
  virtual plat::UString FindCopiedTable(const plat::UString& sourceName, const TXlsCellRange* within) = 0;
};

// The differential formats of a destination workbook, for records copied
// from another workbook that refer to them by index.
class IAdjustDxf {
 public:
  virtual ~IAdjustDxf() = default;
  // The index in the destination of the source's differential format at
  // sourceIndex, copied over when the workbooks differ.
  virtual int32_t RemapDxf(int32_t sourceIndex) = 0;
};

// The copy context: where records and formulas come from and where they go,
// for copies and row or column operations within a workbook and between
// workbooks. Sheets are 0-based. The record model fills the sheets, the
// globals and the tables (see CreateSheetInfo); formula adjustment reads the
// tables alone.
struct TSheetInfo : public TCoreSheetInfo {
  int32_t InsSheet = 0;     // the sheet the operation runs on, or the sheet inserted
  int32_t SourceSheet = 0;  // the sheet the records come from (whose formulas are adjusted)
  int32_t DestSheet = 0;    // the sheet the records go to
  // Absolute coordinates inside the changed block take the copy offsets.
  bool SemiAbsolute = false;
  // An option of a range copy; 0 otherwise.
  int32_t OptionValue = 0;
  TSheet* SourceSheetRef = nullptr;
  TSheet* DestSheetRef = nullptr;
  TWorkbookGlobals* SourceGlobals = nullptr;
  TWorkbookGlobals* DestGlobals = nullptr;
  // The copy stamp of the source workbook, which copied objects are
  // numbered from; none leaves the stamp zero.
  TCopyStamp* SourceStamp = nullptr;
  IAdjustReferences* SourceReferences = nullptr;
  IAdjustReferences* DestReferences = nullptr;
  IAdjustNames* SourceNames = nullptr;
  IAdjustNames* DestNames = nullptr;
  IAdjustTables* DestTables = nullptr;
  // The destination's differential formats; null keeps indexes as they are.
  IAdjustDxf* DestDxf = nullptr;
  // Owns the remapper DestDxf points at when the context made it.
  std::shared_ptr<IAdjustDxf> OwnedDxf;
  // Owns the tables DestTables points at when a table copy made them.
  std::shared_ptr<IAdjustTables> OwnedTables;
  // The destination's function cache for copied tokens; may be null.
  TFunctionCache* DestFunctionCache = nullptr;
  // The report of the drawing objects a range copy meets and makes; may
  // be null.
  TExcelObjectList* ObjectsReport = nullptr;

  bool SameWorkbook() const {
    if (SourceGlobals != nullptr || DestGlobals != nullptr) return SourceGlobals == DestGlobals;
    return SourceReferences == DestReferences;
  }
  bool CopiesBetweenWorkbooks() const { return !SameWorkbook(); }
  // Negative indexes (no format) and copies within a workbook keep theirs.
  int32_t RemapDxf(int32_t index) const {
    return index < 0 || !DestDxf || SameWorkbook() ? index : DestDxf->RemapDxf(index);
  }
  // The destination's names, or the source's when there is no destination.
  IAdjustNames* GetDestNames() const { return DestNames ? DestNames : SourceNames; }

  void GetCopyStamp(TCopyStamp& stamp) const override { stamp = SourceStamp ? *SourceStamp : TCopyStamp(); }
  int32_t GetSourceSheet() const override { return SourceSheet; }
  int32_t GetDestSheet() const override { return DestSheet; }
  // Advance the source's stamp: the next object number, or a new
  // generation numbered from 0.
  void NextSourceObjectNumber() const {
    if (SourceStamp) SourceStamp->Next();
  }
  void NewSourceGeneration() const {
    if (SourceStamp) SourceStamp->NextGeneration();
  }
  void SetSourceStamp(const TCopyStamp& stamp) const {
    if (SourceStamp) *SourceStamp = stamp;
  }
};

// The context of a clone that copies nothing: every sheet index -1, no
// sheets, globals or tables. Shared by the whole process; read only.
const TSheetInfo& EmptySheetInfo();

// The defined names about to be deleted: first every name a formula uses is
// marked, then, once the unused ones are gone, the name indexes of formulas
// are renumbered.
class TCoreDeletedRanges {
 public:
  virtual ~TCoreDeletedRanges() = default;
  // False while marking, true while renumbering.
  bool Update = false;
  virtual IAdjustReferences& References() = 0;
  virtual IAdjustNames& Names() = 0;
  // Tables of the workbook by name (case ignored), for structured references.
  virtual bool HasTable(const plat::UString& name) = 0;
  // 0-based indexes of the names before the deletion.
  virtual bool IsReferenced(int32_t index) = 0;
  virtual void Reference(int32_t index) = 0;
  virtual bool IsDeleted(int32_t index) = 0;
  // Deleted names with an index below index.
  virtual int32_t DeletedBefore(int32_t index) = 0;
};

}  // namespace dzv
