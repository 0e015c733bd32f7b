// The older engine's cell and format records: the "Workbook" stream of a
// compound file loaded record by record; the globals' FONT, FORMAT and XF
// records read as API formats, added back and scanned for colours; the
// shared string table loaded, its string cells attached, edited, and the
// table written again; the reference table (SUPBOOK, EXTERNNAME,
// EXTERNSHEET) loaded, named in formula text, shifted and written; MULRK
// and MULBLANK split into cells; COLINFO runs expanded, copied, moved and
// written whole and for a range; ROW records put in a sheet's row list and cell records in row lists, both
// sized, written, and moved with inserted and copied rows; the same kept in a sheet's cell storage, moved,
// written through and saved as a cell block.
// fuzz-seeds: tests/data/biff8
// fuzz-seeds: tests/data/formats
// fuzz-seeds: tests/data/legacyxls

#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "FuzzInput.h"
#include "FuzzLegacyRecords.h"
#include "legacyxls/Ole2File.h"
#include "legacyxls/XlsBaseRecords.h"
#include "legacyxls/XlsCellList.h"
#include "legacyxls/XlsFormulaRecords.h"
#include "legacyxls/XlsColInfo.h"
#include "legacyxls/XlsFormatRecords.h"
#include "legacyxls/XlsReferences.h"
#include "legacyxls/XlsRowColRecords.h"
#include "legacyxls/XlsSST.h"
#include "legacyxls/XlsValueRecords.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"

namespace {

using namespace legacyxls;

using fuzzlegacy::LoadRecords;
using fuzzlegacy::RecordVector;

template <class T>
std::unique_ptr<T> Take(std::unique_ptr<TBaseRecord>& r) {
  return std::unique_ptr<T>(static_cast<T*>(r.release()));
}

void Formats(TFontRecordList& fonts, TFormatRecordList& formats, TXFRecordList& xfs) {
  for (int32_t i = 0; i < xfs.Count(); ++i) {
    try {
      const TDzvFormat f = xfs.Items(i)->DzvFormat(fonts, formats);
      auto again = TXFRecord::CreateFromFormat(f, fonts, formats);
      int32_t index = 0;
      xfs.FindFormat(*again, index);
    } catch (const plat::Exception&) {
    }
  }
  try {
    xfs.GetUsedColors(57, fonts);
  } catch (const plat::Exception&) {
  }
}

void Rows(TRowRecordList& rows, std::map<int32_t, TCellRecordList>& cells, TOle2File& file) {
  try {
    TSheetInfo info;
    for (int32_t i = 0; i < rows.Count(); ++i)
      if (rows.HasRow(i)) {
        TRowRecord* r = rows.Items(i);
        r->XF();
        r->IsModified();
        r->SaveRangeToStream(file, 1, 200);
      }
    rows.InsertAndCopyRows(0, 2, 1, 2, info);
    rows.DeleteRows(1, 3, info);
    for (auto& [row, list] : cells) {
      const int64_t before = file.GetPosition();
      const int64_t size = list.GetTotalSize();
      list.SaveToStream(file);
      if (file.GetPosition() - before != size) std::abort();
      int32_t index = 0;
      list.Find(3, index);
      list.ArrangeInsertRowsAndCols(row, 1, 2, 1, info);
    }
  } catch (const plat::Exception&) {
  }
}

void Columns(TColInfoList& columns, TOle2File& file) {
  const TSheetInfo info;
  columns.CopyCols(1, 3, 5, 2, info);
  columns.ArrangeInsertCols(2, 1, info);
  const int64_t before = file.GetPosition();
  const int64_t size = columns.TotalSize();
  columns.SaveToStream(file);
  const TXlsCellRange range{3, 0, 40, 100};
  const int64_t rangeSize = columns.TotalRangeSize(range);
  columns.SaveRangeToStream(file, range);
  if (file.GetPosition() - before != size + rangeSize) std::abort();
}

class LetteredSheetGlobals : public TReferenceGlobals {
 public:
  plat::UString GetSheetName(int32_t i) const override { return u"Sheet" + plat::UString(1, char16_t(u'A' + i % 26)); }
  int32_t NameCount() const override { return 3; }
  plat::UString NameText(int32_t) const override { return u"Name"; }
};

void References(RecordVector& records, TOle2File& file) {
  TReferences refs;
  for (auto& r : records) {
    if (!r) continue;  // taken by the format lists
    if (r->Id == recid::Eof) break;
    try {
      if (dynamic_cast<TSupBookRecord*>(r.get())) refs.AddSupBook(Take<TSupBookRecord>(r));
      else if (dynamic_cast<TExternNameRecord*>(r.get())) refs.AddExternName(Take<TExternNameRecord>(r));
      else if (auto* e = dynamic_cast<TExternSheetRecord*>(r.get())) refs.AddExternRef(*e);
    } catch (const plat::Exception&) {
    }
  }
  const LetteredSheetGlobals g;
  for (int32_t i = 0; i < refs.ExternRefs().Count() && i < 64; ++i) {
    try {
      refs.GetSheetName(static_cast<uint16_t>(i), g);
    } catch (const plat::Exception&) {
    }
    try {
      refs.GetName(i, 0, g);
    } catch (const plat::Exception&) {
    }
  }
  try {
    refs.InsertSheets(1, -1);
    refs.AddSheet(4, 0, 2);
  } catch (const plat::Exception&) {
  }
  const int64_t before = file.GetPosition();
  const int64_t size = refs.TotalSize();
  refs.SaveToStream(file);
  if (file.GetPosition() - before != size) std::abort();
}

}  // namespace

class FuzzCellGlobals : public TCellListGlobals {
 public:
  explicit FuzzCellGlobals(TSST& s) : Sst(s) { Refs.AddSupBook(TSupBookRecord::CreateEmpty(3)); }
  TSST& Sst;
  TReferences Refs;
  plat::UString GetSheetName(int32_t i) const override { return u"S" + plat::UString(1, char16_t(u'a' + i)); }
  int32_t NameCount() const override { return 0; }
  plat::UString NameText(int32_t) const override { return {}; }
  int32_t SheetCount() const override { return 3; }
  TSST& SST() override { return Sst; }
  TReferences& References() override { return Refs; }
  const TReferences& References() const override { return Refs; }
};

// The sheet's cells kept as the worksheet keeps them: copies of its ROW and
// cell records put in a TCells, moved with inserted, copied and deleted
// rows and columns, values and formulas written through the cell list, and
// the cell block written with its announced size.
void Cells(TRowRecordList& rows, std::map<int32_t, TCellRecordList>& cells, TSST& sst, TOle2File& file) {
  FuzzCellGlobals g(sst);
  TColInfoList columns;
  TCells sheet(&g, &columns);
  try {
    for (int32_t i = 0; i < rows.Count(); ++i)
      if (rows.HasRow(i)) {
        std::unique_ptr<TBaseRecord> c = rows.Items(i)->DoCopyTo();
        sheet.AddRow(std::unique_ptr<TRowRecord>(static_cast<TRowRecord*>(c.release())));
      }
    for (auto& [row, list] : cells)
      for (int32_t i = 0; i < list.Count(); ++i)
        if (const TCellRecord* r = list.Items(i)) {
          std::unique_ptr<TBaseRecord> c = r->DoCopyTo();
          sheet.AddCell(std::unique_ptr<TCellRecord>(static_cast<TCellRecord*>(c.release())), r->Row());
        }
    sheet.FixRows();
    sheet.CellList().FixFormulas(TShrFmlaRecordList());
    TSheetInfo info;
    info.GetSheet = [](uint16_t) { return 0; };
    for (int32_t r = 0; r < 4; ++r)
      for (int32_t c = 0; c < 4; ++c) {
        sheet.CellList().GetValue(r, c);
        try {
          sheet.CellList().GetFormula(r, c);
        } catch (const plat::Exception&) {
        }
      }
    sheet.InsertAndCopyRows(0, 2, 4, 2, info, false);
    sheet.InsertAndCopyCols(1, 2, 0, 1, info, false);
    sheet.DeleteRows(1, 2, info);
    sheet.DeleteCols(0, 1, info);
    TXlsCellValue v;
    v.Value = 0.25;
    sheet.CellList().SetValueX2(3, 3, v, {}, false);
    sheet.CellList().AssignFormulaX(2, 2, u"=D4*2", 0.5, false);
  } catch (const plat::Exception&) {
  }
  const int64_t before = file.GetPosition();
  const int64_t size = sheet.TotalSize();
  sheet.SaveToStream(file);
  if (file.GetPosition() - before != size) std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const plat::TBytes bytes = fuzz::Bytes(data, size);
  TSST sst;  // outlives the string cells in records
  RecordVector records;
  try {
    plat::TMemoryStream stream(bytes);
    TOle2File file(stream, true);
    if (file.NotXls97()) return 0;
    file.SelectStream(u"Workbook");
    try {
      LoadRecords(file, records);
    } catch (const plat::Exception&) {
    }
    std::vector<TLabelSSTRecord*> labels;
    for (auto& r : records) {
      try {
        if (auto* s = dynamic_cast<TSSTRecord*>(r.get())) sst.Load(*s);
        if (auto* l = dynamic_cast<TLabelSSTRecord*>(r.get())) {
          l->AttachToSST(&sst);
          labels.push_back(l);
        }
      } catch (const plat::Exception&) {
      }
    }
    sst.Sort();
    for (size_t i = 0; i < labels.size(); i += 3) labels[i]->SetAsString(labels[i]->AsString() + u"x");
    sst.FixRefs();
    TFontRecordList fonts;
    TFormatRecordList formats;
    TXFRecordList xfs;
    TRowRecordList rows;
    std::map<int32_t, TCellRecordList> cells;
    TColInfoList columns;
    bool globals = true;
    for (auto& r : records) {
      if (r->Id == recid::Eof) globals = false;
      if (globals && dynamic_cast<TFontRecord*>(r.get())) fonts.Add(Take<TFontRecord>(r));
      else if (globals && dynamic_cast<TFormatRecord*>(r.get())) formats.Add(Take<TFormatRecord>(r));
      else if (globals && dynamic_cast<TXFRecord*>(r.get())) xfs.Add(Take<TXFRecord>(r));
      else if (!globals && dynamic_cast<TRowRecord*>(r.get())) rows.AddRecord(Take<TRowRecord>(r));
      else if (!globals && dynamic_cast<TCellRecord*>(r.get())) {
        const int32_t row = static_cast<TCellRecord*>(r.get())->Row();
        cells[row].Add(Take<TCellRecord>(r));
      } else if (!globals && dynamic_cast<TMultipleValueRecord*>(r.get())) {
        auto* mul = static_cast<TMultipleValueRecord*>(r.get());
        for (int n = 0; !mul->Eof() && n < 300; ++n) {
          std::unique_ptr<TCellRecord> c = mul->ExtractOneRecord();
          if (std::holds_alternative<double>(c->GetValue()) && std::get<double>(c->GetValue()) == 0.5) c->SetValue(2.0);
          cells[c->Row()].Add(std::move(c));
        }
      } else if (!globals && dynamic_cast<TColInfoRecord*>(r.get())) {
        try {
          columns.AddRecord(Take<TColInfoRecord>(r));
        } catch (const plat::Exception&) {
        }
      }
    }
    Formats(fonts, formats, xfs);
    plat::TMemoryStream out;
    file.PrepareForWrite(out, u"Workbook", {});
    References(records, file);
    const int64_t before = file.GetPosition();
    const int64_t announced = sst.TotalSize();
    sst.SaveToStream(file);
    if (file.GetPosition() - before != announced) std::abort();
    for (TLabelSSTRecord* l : labels) l->SaveToStream(file);
    Cells(rows, cells, sst, file);
    Rows(rows, cells, file);
    Columns(columns, file);
    file.FinishWrite();
  } catch (const plat::Exception&) {
  }
  return 0;
}
