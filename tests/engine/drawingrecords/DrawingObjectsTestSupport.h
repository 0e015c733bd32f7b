#pragma once
// Helpers of the drawing object tests: sheet sizes given by hand, a sheet
// drawing built in memory (patriarch, shapes with anchors and object data,
// solver), and a workbook that answers cell and font questions.

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <memory>
#include <vector>

#include "engine/biff8/Biff8TestSupport.h"
#include "engine/core/CellValue.h"
#include "engine/core/DzvFormat.h"
#include "engine/core/FakeRowColSize.h"
#include "engine/drawingrecords/ClientAnchorRecords.h"
#include "engine/drawingrecords/ClientDataRecords.h"
#include "engine/drawingrecords/DrawingCaches.h"
#include "engine/drawingrecords/EscherTestSupport.h"
#include "engine/drawingrecords/MsObj.h"
#include "engine/drawingrecords/ObjTestSupport.h"
#include "engine/drawingrecords/RadioButtonCache.h"
#include "engine/drawingrecords/RuleRecords.h"
#include "engine/drawingrecords/ShapeRecords.h"
#include "engine/drawingrecords/TextBoxData.h"

namespace dzv::drawing_test {

using plat::TBytes;

// Widths 2,048 and heights DefaultHeight (255) unless set; index -1 of the
// vectors is not used. With Runs, the rows between those set go as runs
// (DefaultRowRun); RowsAsked counts the row heights read.
class TSheetSizes final : public IAnchorSheet {
 public:
  std::map<int32_t, int64_t> Widths;
  std::map<int32_t, int64_t> Heights;
  int64_t DefaultHeight = 255;
  int32_t LastRowIndex = 65535;
  int32_t LastColIndex = 255;
  bool Runs = false;
  mutable int64_t RowsAsked = 0;
  int64_t ColWidth(int32_t col) const override {
    auto it = Widths.find(col);
    return it != Widths.end() ? it->second : 2048;
  }
  int64_t RowHeight(int32_t row) const override {
    ++RowsAsked;
    auto it = Heights.find(row);
    return it != Heights.end() ? it->second : DefaultHeight;
  }
  void DefaultRowRun(int32_t row, int32_t& first, int32_t& last) const override {
    dzvtest::DefaultRowRunOf(Heights, Runs, 0, row, first, last);
  }
  int32_t LastRow() const override { return LastRowIndex; }
  int32_t LastCol() const override { return LastColIndex; }
};

// Cells by sheet, row and column (1-based), with their formats; fonts kept
// in a list where an equal font keeps its index.
class TCellWorkbook final : public obj_test::TFakeWorkbook {
 public:
  TCellWorkbook() : TFakeWorkbook(2) {}
  struct TCell {
    TCellValue Value;
    plat::UString Format;
  };
  std::map<std::tuple<int32_t, int32_t, int32_t>, TCell> Cells;
  std::vector<TDzvFont> Fonts{TDzvFont::Default()};
  int32_t Active = 1;

  TDzvFont GetFont(int32_t index) override {
    return index >= 0 && index < static_cast<int32_t>(Fonts.size()) ? Fonts[static_cast<size_t>(index)] : Fonts[0];
  }
  int32_t AddFont(const TDzvFont& font) override {
    for (size_t i = 0; i < Fonts.size(); ++i)
      if (Fonts[i].Equal(font)) return static_cast<int32_t>(i);
    Fonts.push_back(font);
    return static_cast<int32_t>(Fonts.size()) - 1;
  }
  int32_t GetActiveSheet() override { return Active; }
  void SetActiveSheet(int32_t sheet) override { Active = sheet; }
  void GetCellValue(int32_t row, int32_t col, TCellValue& value) override {
    auto it = Cells.find({Active, row, col});
    value = it != Cells.end() ? it->second.Value : TCellValue();
  }
  bool GetCellVisibleFormat(int32_t row, int32_t col, TDzvFormat& format) override {
    auto it = Cells.find({Active, row, col});
    if (it == Cells.end() || it->second.Format.empty()) return false;
    format.Format = it->second.Format;
    return true;
  }
};

// A sheet drawing in memory: root with its FDG, patriarch (with its own
// shape 1024) and solver; shapes get ids from 1025 on.
class TMemoryDrawing {
 public:
  TEscherDwgGroupCache GroupCache;
  TEscherDwgCache GroupDwgCache;
  std::unique_ptr<TEscherDggRecord> Dgg = std::make_unique<TEscherDggRecord>(&GroupCache, &GroupDwgCache, nullptr);
  TEscherDwgCache Cache;
  TSheetSizes Sizes;
  std::unique_ptr<TEscherContainerRecord> Root;
  TEscherSpgrContainerRecord* PatriarchGroup = nullptr;
  TEscherSolverContainerRecord* Solver = nullptr;
  TEscherDgRecord* Dg = nullptr;

  TMemoryDrawing() {
    Cache.Sheet = &Sizes;
    Root = std::make_unique<TEscherContainerRecord>(TEscherRecordHeader::Make(0xF, 0, 0xF002, 0), &GroupCache, &Cache,
                                                    nullptr);
    int32_t dgId = 0;
    int64_t first = 0;
    Dgg->GetNewDgIdAndCluster(dgId, first);
    Dg = static_cast<TEscherDgRecord*>(
        Root->ContainedRecords.Add(std::make_unique<TEscherDgRecord>(dgId, 0, first, &GroupCache, &Cache, Root.get())));
    PatriarchGroup = static_cast<TEscherSpgrContainerRecord*>(Root->ContainedRecords.Add(
        std::make_unique<TEscherSpgrContainerRecord>(TEscherRecordHeader::Make(0xF, 0, 0xF003, 0), &GroupCache,
                                                     &Cache, Root.get())));
    Cache.Patriarch = PatriarchGroup;
    auto* own = NewContainer(PatriarchGroup);
    own->ContainedRecords.Add(std::make_unique<TEscherSpRecord>(
        0x2, TEscherSpRecord::kGroup | TEscherSpRecord::kPatriarch, Dg->IncMaxShapeId(), &GroupCache, &Cache, own));
    Solver = static_cast<TEscherSolverContainerRecord*>(Root->ContainedRecords.Add(
        std::make_unique<TEscherSolverContainerRecord>(TEscherRecordHeader::Make(0xF, 0, 0xF005, 0), &GroupCache,
                                                       &Cache, Root.get())));
  }
  ~TMemoryDrawing() {
    Cache.Destroying = true;
    Root.reset();
  }

  TEscherSpContainerRecord* NewContainer(TEscherContainerRecord* parent) {
    return static_cast<TEscherSpContainerRecord*>(parent->ContainedRecords.Add(
        std::make_unique<TEscherSpContainerRecord>(TEscherRecordHeader::Make(0xF, 0, 0xF004, 0), &GroupCache, &Cache,
                                                   parent)));
  }

  // A top-level shape with an anchor and, when given, object data.
  TEscherSpContainerRecord* AddShape(const TClientAnchor& anchor, std::unique_ptr<TMsObj> obj = nullptr,
                                     TEscherContainerRecord* parent = nullptr, bool fromCopy = false) {
    TEscherSpContainerRecord* sp = NewContainer(parent != nullptr ? parent : PatriarchGroup);
    sp->ContainedRecords.Add(
        std::make_unique<TEscherSpRecord>(0x2 | (1 << 4), 0x0A00, Dg->IncMaxShapeId(), &GroupCache, &Cache, sp));
    sp->ContainedRecords.Add(
        TEscherImageAnchorRecord::CreateFromAnchor(anchor, false, true, &Sizes, sp, &GroupCache, &Cache));
    if (obj) {
      auto* cd = static_cast<TEscherClientDataRecord*>(
          sp->ContainedRecords.Add(std::make_unique<TEscherClientDataRecord>(kEscherClientDataId, &GroupCache,
                                                                             &Cache, sp)));
      cd->AssignData(std::move(obj), fromCopy);
    }
    return sp;
  }

  TEscherImageAnchorRecord* AnchorOf(TEscherSpContainerRecord* sp) const {
    return static_cast<TEscherImageAnchorRecord*>(sp->ClientAnchor);
  }
};

inline TClientAnchor Anchor(int32_t flags, int32_t row1, int32_t dy1, int32_t col1, int32_t dx1, int32_t row2,
                            int32_t dy2, int32_t col2, int32_t dx2) {
  TClientAnchor a;
  a.AnchorFlags = flags;
  a.Row1 = row1;
  a.Dy1 = dy1;
  a.Col1 = col1;
  a.Dx1 = dx1;
  a.Row2 = row2;
  a.Dy2 = dy2;
  a.Col2 = col2;
  a.Dx2 = dx2;
  return a;
}

// Each sheet drawing of an .xls file loaded with its object data (fonts of
// text boxes through globals when given); f(sheet) answers whether to go on.
template <typename F>
void ForEachSheetDrawing(const std::filesystem::path& file, TWorkbookGlobals* globals, F f) {
  biff8test::TOpenedXls xls(plat::ReadFileBytes(file));
  xls.Loader->ReadHeader();
  std::vector<std::unique_ptr<TxBaseRecord>> groupRecords;
  TEscherDrawingStream group(kDrawingGroupRecordId, true);
  while (!xls.Loader->AtStreamEnd()) {
    std::unique_ptr<TxBaseRecord> r = xls.Loader->ReadRawRecord();
    if (r->Id == kDrawingGroupRecordId && !group.Loaded()) {
      // The workbook's pictures, which the sheets' property tables point at.
      TEscherLoadContext context;
      context.Loader = xls.Loader.get();
      group.Load(context, *r);
      groupRecords.push_back(std::move(r));
      continue;
    }
    if (r->Id != kDrawingRecordId) continue;
    TEscherDrawingStream sheet(kDrawingRecordId, false, group.GroupCache());
    TEscherLoadContext context;
    context.Loader = xls.Loader.get();
    context.ClientDataStep = [&](TEscherContainerRecord& root) { return LoadClientData(root, *xls.Loader, globals); };
    sheet.Load(context, *r);
    if (!f(sheet)) return;
  }
}

// What the independent walker prints for file (with args before it).
inline std::string Walker(const std::string& args, const std::filesystem::path& file) {
  std::string out;
  EXPECT_EQ(0, biff8test::RunCommand(DVX_TEST_PYTHON " " +
                                         biff8test::Quote(biff8test::DataPath("drawingrecords", "escher_walker.py")) +
                                         " " + args + " " + biff8test::Quote(file),
                                     out));
  return out;
}

}  // namespace dzv::drawing_test
