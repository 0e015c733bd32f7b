#pragma once
// Files the records a loader builds in the workbook model: in the workbook
// globals, or in the sheet being loaded. Keeps, per section, the state that
// records following one another share (the last formula and shared formulas,
// the open custom view, the last hyperlink, the query table block, the
// conditional format block), and a stack of sections so that a sheet loaded
// inside another finds the outer state intact afterwards.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/biff8/FormulaRecords.h"

namespace dzv {

class TBaseRecord;
class TBaseRecordLoader;
class TCustomView;
class THLinkRecord;
class TMultipleValueRecord;
class TSheet;
class TWorkbookGlobals;
class TWorkbookLoader;
class TxBaseRecord;
class TBiff8TableStyleReader;
struct TRCX;

struct TLoaderInfo {
  TLoaderInfo();
  ~TLoaderInfo();
  // FORMULA, SHRFMLA, ARRAY, TABLE and STRING of the section.
  std::unique_ptr<TFormulaReadState> Formulas;
  TCustomView* OpenView = nullptr;
  THLinkRecord* LastHyperlink = nullptr;
  int32_t LastRecordId = 0;
  bool QueryBlock = false;
  // A CONDFMT or CONDFMT12 was read: CF and CF12 may follow.
  bool ConditionalFormatOpen = false;
  // Reads the table style records into the globals' list, the elements
  // after their style.
  std::unique_ptr<TBiff8TableStyleReader> TableStyles;
};

class RecordDispatcher {
 public:
  RecordDispatcher(TSheet* section, TWorkbookLoader* xfCollector, TBaseRecordLoader* loader,
                   TWorkbookGlobals* globals);
  ~RecordDispatcher();

  TSheet* Section() const { return section_; }
  TWorkbookGlobals* Globals() const { return globals_; }
  TBaseRecordLoader* Loader() const { return loader_; }
  TLoaderInfo& Info() { return *info_; }
  TWorkbookLoader* XFCollector() const { return xfCollector_; }
  void SetXFCollector(TWorkbookLoader* collector) { xfCollector_ = collector; }

  void PushSection(TSheet* section);
  // The engine's index error when no section was pushed.
  void PopSection();
  int32_t SectionDepth() const { return static_cast<int32_t>(sections_.size()); }
  void SetLastRecordId(int32_t id) { info_->LastRecordId = id; }

  // Cells: a record whose slot the cell table takes over.
  void AddCell(int32_t row, int32_t col, int32_t xf, TBaseRecord* record);
  // An RK number, kept in the cell itself.
  void AddRKCell(int32_t row, int32_t col, int32_t xf, uint32_t rk);
  // A NUMBER, kept in the cell itself.
  void AddNumberCell(int32_t row, int32_t col, int32_t xf, double value);
  // A cell that is no formula (an inline number, a shared string, a blank).
  void AddValueCell(int32_t row, const TCell& cell);
  // MULRK and MULBLANK: one cell per column.
  void AddCells(std::unique_ptr<TMultipleValueRecord> record, int32_t row);
  void AddText(int32_t row, int32_t col, int32_t xf, std::unique_ptr<TxBaseRecord> record);
  // FORMULA: an ARRAY or TABLE right after it is attached before the
  // formula goes to the cell table.
  void AddFormula(TRCX& rcx, const plat::TBytes& body);
  void AddSharedFormula(const plat::TBytes& body);
  void AddArrayOrTable(int32_t id, const plat::TBytes& body);
  void AddString(TxBaseRecord& record);

  // Records that a custom view takes while one is open.
  void BeginCustomView(std::unique_ptr<TxBaseRecord> record);
  void EndCustomView() { info_->OpenView = nullptr; }

  // CONDFMT and CONDFMT12 open a block; CF and CF12 before any is message 33.
  void AddConditionalFormat(std::unique_ptr<TBaseRecord> record, bool opens, bool needsOpen);
  // Query table records go with the QSI block, else to the pivot views.
  void AddQueryOrPivot(std::unique_ptr<TBaseRecord> record);
  void AddSortData(std::unique_ptr<TxBaseRecord> record);
  void AddHyperlink(std::unique_ptr<TxBaseRecord> record);
  // Message 4 unless it comes right after an HLINK.
  void AddHyperlinkTip(std::unique_ptr<TxBaseRecord> record);
  // A globals record without a place of its own.
  void AddGlobalsOther(std::unique_ptr<TBaseRecord> record);
  // A sheet record without a place of its own.
  void AddSheetOther(std::unique_ptr<TBaseRecord> record);

 private:
  TFormulaReadState& Formulas();
  void StoreCell(int32_t row, int32_t col, int32_t xf, TBaseRecord* record);
  // Puts a cell into the sheet's table, or hands it to the virtual reader.
  void PlaceCell(int32_t row, const TCell& cell);

  TSheet* section_;
  TWorkbookLoader* xfCollector_;
  TBaseRecordLoader* loader_;
  TWorkbookGlobals* globals_;
  std::vector<TSheet*> sections_;
  std::vector<std::unique_ptr<TLoaderInfo>> infos_;
  std::unique_ptr<TLoaderInfo> info_;
};

}  // namespace dzv
