// Series link records (AI) of .xls charts: their definition set from text
// and read back, what their formulas evaluate to, the orientation a series'
// values hand to its categories, and the record written and read again.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/CellList.h"
#include "engine/biff8/Sections.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/XlsTestBook.h"
#include "engine/charts/ChartDef.h"
#include "engine/charts/ChartRecords.h"
#include "engine/core/CellValue.h"
#include "engine/core/DzvFormat.h"
#include "engine/core/MemoryDataStream.h"

namespace dzv::biff8test {
namespace {

// A one-sheet workbook "Data": numbers in A1:A5, texts in B1:B5, numbers
// with a percent format in C1:C5; across, numbers in A7:E7 and texts in
// A8:E8.
struct TDataBook {
  TDzvSpreadsheet Book;
  TChartRecordList Records;

  TDataBook() {
    InstallChartRecords();
    Book.NewFile(1);
    Book.SetActiveSheetName(u"Data");
    for (int32_t row = 1; row <= 5; ++row) {
      Book.SetCellValue(row, 1, TCellValue::FromNumber(row * 10), -1);
      Book.SetCellValue(row, 2, TCellValue::FromString(u"b" + plat::UString(1, char16_t(u'0' + row))), -1);
    }
    TDzvFormat percent = Book.GetCellVisibleFormatDef(1, 3);
    percent.Format = u"0.0%";
    const int32_t xf = Book.AddFormat(percent);
    for (int32_t row = 1; row <= 5; ++row) Book.SetCellValue(row, 3, TCellValue::FromNumber(row / 10.0), xf);
    for (int32_t col = 1; col <= 5; ++col) {
      Book.SetCellValue(7, col, TCellValue::FromNumber(col), -1);
      Book.SetCellValue(8, col, TCellValue::FromString(u"r" + plat::UString(1, char16_t(u'0' + col))), -1);
    }
    Records.GetCache().Names = &Book.Model().Globals->Names;
  }

  std::unique_ptr<TChartAIRecord> Link(int32_t kind, const plat::UString& text) {
    return TChartAIRecord::CreateNew(&Book, kind, text, true, 0, &Records.GetCache());
  }
  IFormulaCellList* Cells() { return Book.Model().Sheet(0).Cells.get(); }
};

std::vector<plat::UString> Texts(const std::vector<TCellValue>& values) {
  std::vector<plat::UString> out;
  for (const TCellValue& v : values) out.push_back(v.IsString() ? v.GetAsString() : v.ToString());
  return out;
}

TEST(ChartAILinks, DefinitionsFromTextAndBack) {
  TDataBook data;
  std::unique_ptr<TChartAIRecord> link = data.Link(0, u"Sales");
  EXPECT_EQ(1, link->GetReferenceType());
  ASSERT_TRUE(link->Children);
  EXPECT_EQ(1, link->Children->Count());
  EXPECT_NE(nullptr, LastChartChild(*link, kChartSeriesTextId));
  EXPECT_EQ(u"Sales", link->GetDefinitionText(data.Cells()));
  EXPECT_EQ(std::vector<plat::UString>{u"Sales"}, Texts(link->GetValues(&data.Book, true, 1, nullptr)));

  link->SetDefinition(&data.Book, u"=Data!$B$1", true, 0, &data.Records.GetCache());
  EXPECT_EQ(2, link->GetReferenceType());
  EXPECT_EQ(nullptr, LastChartChild(*link, kChartSeriesTextId));
  EXPECT_EQ(u"=Data!$B$1", link->GetDefinitionText(data.Cells()));
  EXPECT_EQ(std::vector<plat::UString>{u"b1"}, Texts(link->GetValues(&data.Book, true, 1, nullptr)));
  EXPECT_FALSE(link->IsUnlinkedFormat());

  // A plain reference is bound to the active sheet.
  link->SetDefinition(&data.Book, u"=$A$2", false, 7, nullptr);
  EXPECT_EQ(u"=Data!$A$2", link->GetDefinitionText(data.Cells()));
  EXPECT_TRUE(link->IsUnlinkedFormat());
  EXPECT_EQ(7, link->GetNumberFormatIndex());

  link->SetDefinition(&data.Book, u"", true, 0, nullptr);
  EXPECT_EQ(0, link->GetReferenceType());
  EXPECT_EQ(u"", link->GetDefinitionText(data.Cells()));
  EXPECT_TRUE(link->GetValues(&data.Book, true, 1, nullptr).empty());

  // 256 characters do not fit a literal: message 15; a formula that does
  // not parse raises the parser's error and keeps the link as it was.
  EXPECT_EQ(15, XlsMessageOf([&] { (void)data.Link(0, plat::UString(256, u'x')); }));
  EXPECT_EQ(u"x", data.Link(0, plat::UString(255, u'x'))->GetDefinitionText(nullptr).substr(0, 1));
  std::unique_ptr<TChartAIRecord> kept = data.Link(1, u"=Data!$A$1:$A$5");
  EXPECT_ANY_THROW(kept->SetDefinition(&data.Book, u"=Data!$A$1:", true, 0, nullptr));
  EXPECT_EQ(u"=Data!$A$1:$A$5", kept->GetDefinitionText(data.Cells()));
}

TEST(ChartAILinks, WrittenAndReadBackTheSame) {
  TDataBook data;
  for (const plat::UString& text : {plat::UString(u"=Data!$A$1:$A$5"), plat::UString(u"Title"), plat::UString()}) {
    std::unique_ptr<TChartAIRecord> link = data.Link(2, text);
    data.Records.Add(std::move(link));
  }
  TMemoryDataStream written;
  data.Records.SaveToStream(written, nullptr, 0);
  const plat::TBytes bytes = written.Bytes;
  EXPECT_EQ(static_cast<int64_t>(bytes.size()), data.Records.TotalSize());
  // The records read back: the same bodies, and the same definitions.
  TChartRecordList again;
  again.GetCache().Names = data.Records.GetCache().Names;
  size_t pos = 0;
  std::vector<TChartAIRecord*> links;
  std::vector<TChartRecordList*> stack{&again};
  while (pos + 4 <= bytes.size()) {
    const int32_t id = bytes[pos] | bytes[pos + 1] << 8;
    const int32_t size = bytes[pos + 2] | bytes[pos + 3] << 8;
    plat::TBytes body(bytes.begin() + pos + 4, bytes.begin() + pos + 4 + size);
    pos += 4 + size;
    std::unique_ptr<TxBaseRecord> record = TChartRecordFactory::Create(std::make_unique<TxBaseRecord>(id, body));
    if (id == kChartBeginId) {
      auto* parent = dynamic_cast<TChartBaseRecord*>(stack.back()->GetItem(stack.back()->Count() - 1));
      parent->SetChildren(TChartRecordList::CreateWithCache(again.GetCache()));
      parent->Children->Add(std::move(record));
      stack.push_back(parent->Children.get());
    } else if (id == kChartEndId) {
      stack.back()->Add(std::move(record));
      stack.pop_back();
    } else if (id == kChartSeriesTextId && !links.empty() && stack.back()->GetItem(stack.back()->Count() - 1) == links.back()) {
      // A literal belongs to the link before it.
      if (!links.back()->Children) links.back()->SetChildren(TChartRecordList::CreateWithCache(again.GetCache()));
      links.back()->Children->Add(std::move(record));
    } else {
      if (auto* ai = dynamic_cast<TChartAIRecord*>(record.get())) links.push_back(ai);
      stack.back()->Add(std::move(record));
    }
  }
  ASSERT_EQ(3u, links.size());
  EXPECT_EQ(u"=Data!$A$1:$A$5", links[0]->GetDefinitionText(data.Cells()));
  EXPECT_EQ(u"Title", links[1]->GetDefinitionText(data.Cells()));
  EXPECT_EQ(u"", links[2]->GetDefinitionText(data.Cells()));
  for (int32_t i = 0; i < 3; ++i) {
    auto* before = dynamic_cast<TChartAIRecord*>(data.Records.GetItem(i));
    EXPECT_EQ(before->Data, links[static_cast<size_t>(i)]->Data);
    EXPECT_EQ(2, links[static_cast<size_t>(i)]->GetKind());
  }
}

TEST(ChartAILinks, ValuesCategoriesAndTheirOrientation) {
  TDataBook data;
  // Down the rows: A1:A5 with two category levels B and C.
  std::unique_ptr<TChartAIRecord> values = data.Link(1, u"=Data!$A$1:$A$5");
  std::unique_ptr<TChartAIRecord> categories = data.Link(2, u"=Data!$B$1:$C$5");
  bool downRows = true, empty = false;
  std::vector<plat::UString> formats;
  const std::vector<TCellValue> v = values->GetValuesEx(&data.Book, true, 1, downRows, true, empty, &formats);
  ASSERT_EQ(5u, v.size());
  EXPECT_EQ(50.0, v[4].GetAsNumber());
  EXPECT_TRUE(downRows);
  EXPECT_EQ(5u, formats.size());
  std::vector<plat::UString> categoryFormats;
  const std::vector<TCellValue> c =
      categories->GetValuesEx(&data.Book, true, 1, downRows, false, empty, &categoryFormats);
  ASSERT_EQ(5u, c.size());
  // Level 1 (C, in its own cell's format) over level 0 (B).
  EXPECT_EQ(u"10.0%\n\nb1", c[0].GetAsString());
  EXPECT_EQ(u"50.0%\n\nb5", c[4].GetAsString());
  EXPECT_EQ(5u, categoryFormats.size());

  // Across: A7:E7, and the categories of the same series across too.
  std::unique_ptr<TChartAIRecord> row = data.Link(1, u"=Data!$A$7:$E$7");
  std::unique_ptr<TChartAIRecord> rowCategories = data.Link(2, u"=Data!$A$7:$E$8");
  downRows = true;
  const std::vector<TCellValue> r = row->GetValuesEx(&data.Book, true, 1, downRows, true, empty, nullptr);
  ASSERT_EQ(5u, r.size());
  EXPECT_FALSE(downRows);
  const std::vector<TCellValue> rc = rowCategories->GetValuesEx(&data.Book, true, 1, downRows, false, empty, nullptr);
  EXPECT_EQ(5u, rc.size());
  EXPECT_EQ(u"r1\n\n1", rc[0].GetAsString());
  // Read down the rows, the same range gives two values.
  bool down = true;
  EXPECT_EQ(2u, rowCategories->GetValuesEx(&data.Book, true, 1, down, false, empty, nullptr).size());

  // One cell: one value, and formats only when asked for.
  std::unique_ptr<TChartAIRecord> one = data.Link(1, u"=Data!$C$2");
  EXPECT_EQ(std::vector<plat::UString>{u"0.2"}, Texts(one->GetValues(&data.Book, true, 1, nullptr)));
  std::vector<plat::UString> oneFormat;
  (void)one->GetValues(&data.Book, true, 1, &oneFormat);
  EXPECT_EQ(std::vector<plat::UString>{u"0.0%"}, oneFormat);
}

TEST(ChartAILinks, HiddenRowsAreLeftOutUnlessPlotted) {
  TDataBook data;
  data.Book.SetRowHidden(2, true);
  std::unique_ptr<TChartAIRecord> values = data.Link(1, u"=Data!$A$1:$A$5");
  EXPECT_EQ(5u, values->GetValues(&data.Book, true, 1, nullptr).size());
  EXPECT_EQ(4u, values->GetValues(&data.Book, false, 1, nullptr).size());
}

}  // namespace
}  // namespace dzv::biff8test
