// Formula records: cached results read and cleared, the STRING record of a
// text result, shared formulas expanded into their cells, ARRAY and TABLE
// records following their cells, and the fixture's formulas against xlrd.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <cstdio>
#include <sstream>

#include "FormulaTestKit.h"
#include "Ole2TestKit.h"
#include "RecordTestKit.h"
#include "legacyxls/Ole2File.h"
#include "legacyxls/XlsFormulaRecords.h"
#include "legacyxls/XlsTokenFixups.h"
#include "legacyxls/XlsValueRecords.h"
#include "platform/rtl/Stream.h"

namespace legacyxls {
namespace {

using kit::Hex;
using kit::MessageOf;
using kit::OnSheet;

// A FORMULA body at (row, col): XF 15, result bytes, options, the tokens.
plat::TBytes FormulaBody(uint16_t row, uint16_t col, const plat::TBytes& result, const plat::TBytes& tokens,
                         uint16_t options = 0) {
  plat::TBytes b(22 + tokens.size(), 0);
  SetWord(b, 0, row);
  SetWord(b, 2, col);
  SetWord(b, 4, 15);
  std::memcpy(b.data() + 6, result.data(), 8);
  SetWord(b, 14, options);
  SetWord(b, 20, static_cast<uint16_t>(tokens.size()));
  std::memcpy(b.data() + 22, tokens.data(), tokens.size());
  return b;
}

std::string Show(const TXlsVariant& v) {
  if (std::holds_alternative<std::monostate>(v)) return "(empty)";
  if (const auto* b = std::get_if<bool>(&v)) return *b ? "TRUE" : "FALSE";
  if (const auto* d = std::get_if<double>(&v)) {
    std::ostringstream s;
    s << *d;
    return s.str();
  }
  if (const auto* s = std::get_if<plat::UString>(&v)) return "'" + plat::ToUtf8(*s) + "'";
  return "(other)";
}

const plat::TBytes kInt1 = Hex("1E 01 00");  // =1

TEST(XlsFormulaRecords, CachedResultsAsValues) {
  double half = 0.5;
  plat::TBytes halfBytes(8);
  std::memcpy(halfBytes.data(), &half, 8);
  struct Case {
    plat::TBytes Result;
    std::string Value;
  } cases[] = {
      {Hex("01 00 01 00 00 00 FF FF"), "TRUE"},
      {Hex("01 00 00 00 00 00 FF FF"), "FALSE"},
      {Hex("02 00 07 00 00 00 FF FF"), "'#DIV/0!'"},
      {Hex("02 00 2A 00 00 00 FF FF"), "'#N/A'"},
      {Hex("02 00 63 00 00 00 FF FF"), "(empty)"},  // a code outside the seven
      {Hex("00 00 00 00 00 00 FF FF"), "''"},       // the text follows in STRING
      {Hex("03 00 00 00 00 00 FF FF"), "(empty)"},
      {halfBytes, "0.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Value);
    TFormulaRecord f(TFormulaRecord::kId, FormulaBody(1, 2, c.Result, kInt1));
    EXPECT_EQ(Show(f.GetValue()), c.Value);
    EXPECT_EQ(f.Options() & 2, 2) << "a loaded formula is calculated when the file is opened";
  }
  // Tokens that run past the body: the file is refused.
  plat::TBytes bad = FormulaBody(0, 0, halfBytes, kInt1);
  SetWord(bad, 20, 9);
  EXPECT_EQ(MessageOf([&] { TFormulaRecord f(TFormulaRecord::kId, bad); }), "Error reading Excel records. File invalid");
}

// The records a formula writes: id and body size of each.
std::vector<std::pair<uint16_t, size_t>> Written(const TBaseRecord& r) {
  const plat::TBytes bytes = kit::SaveWith([&](TOle2File& f) { r.SaveToStream(f); });
  std::vector<std::pair<uint16_t, size_t>> out;
  for (size_t p = 0; p + 4 <= bytes.size() && out.size() < 10;) {
    const uint16_t id = GetWord(bytes, p), size = GetWord(bytes, p + 2);
    out.push_back({id, size});
    p += 4 + size;
  }
  return out;
}

TEST(XlsFormulaRecords, StringResultSplitIntoContinueRecords) {
  // 10,000 characters: 3 bytes of count and options, 10,000 of text.
  TFormulaRecord f(TFormulaRecord::kId, FormulaBody(0, 0, Hex("00 00 00 00 00 00 FF FF"), kInt1));
  f.SetFormulaValue(plat::UString(10000, u'x'));
  const auto w = Written(f);
  ASSERT_EQ(w.size(), 3u);
  EXPECT_EQ(w[0], (std::pair<uint16_t, size_t>{0x0006, 25}));
  EXPECT_EQ(w[1], (std::pair<uint16_t, size_t>{0x0207, 8219}));
  EXPECT_EQ(w[2], (std::pair<uint16_t, size_t>{0x003C, 1785}));
  EXPECT_EQ(f.TotalSize(), 4 + 25 + 4 + 8219 + 4 + 1785);
  EXPECT_EQ(f.TotalSizeNoHeaders(), 25 + 8219 + 1785);
  // The text read back across the chain.
  const plat::TBytes bytes = kit::SaveWith([&](TOle2File& s) { f.SaveToStream(s); });
  kit::Records back = kit::LoadStream(kit::Cat({bytes, kit::Rec(0x000A, {})}));
  ASSERT_GE(back.size(), 2u);
  EXPECT_EQ(StringRecordText(*back[1]), plat::UString(10000, u'x'));

  // An empty text still writes a STRING record; a number none.
  f.SetFormulaValue(plat::UString());
  EXPECT_EQ(Written(f).back(), (std::pair<uint16_t, size_t>{0x0207, 3}));
  TFormulaRecord n(TFormulaRecord::kId, FormulaBody(0, 0, plat::TBytes(8, 0), kInt1));
  EXPECT_EQ(Written(n).size(), 1u);
}

TEST(XlsFormulaRecords, CopiesAndRecalculatedSavesCarryNoResult) {
  TFormulaRecord f(TFormulaRecord::kId, FormulaBody(3, 1, Hex("00 00 00 00 00 00 FF FF"), kInt1));
  f.SetFormulaValue(plat::UString(u"abc"));
  std::unique_ptr<TBaseRecord> c = f.DoCopyTo();
  auto* copy = dynamic_cast<TFormulaRecord*>(c.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(kit::ToHex(std::span(copy->Data).subspan(6, 8)), "02 00 00 00 00 00 FF FF");
  EXPECT_EQ(Show(copy->GetValue()), "(empty)");
  EXPECT_EQ(Written(*copy).size(), 1u) << "no STRING record";
  EXPECT_EQ(copy->Options() & 2, 2);
  // The original keeps its result until a save that recalculates.
  EXPECT_EQ(Written(f).size(), 2u);
  EXPECT_EQ(f.FixTotalSize(true), 4 + 25);
  EXPECT_EQ(Written(f).size(), 1u);
}

TEST(XlsFormulaRecords, NewFormulaResultsAndCalculateOnLoad) {
  struct Case {
    TXlsVariant Value;
    bool Dates1904;
    std::string Bytes;
  } cases[] = {
      {TXlsVariant{}, false, "00 00 00 00 00 00 00 00"},
      {TXlsVariant{2.5}, false, "00 00 00 00 00 00 04 40"},
      {TXlsVariant{TXlsDate{1463}}, true, "00 00 00 00 00 00 F0 3F"},  // 1 in the 1904 system
      {TXlsVariant{plat::UString(u"t")}, false, "00 00 00 00 00 00 FF FF"},
      {TXlsVariant{true}, false, "01 00 01 00 00 00 FF FF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Bytes);
    auto f = TFormulaRecord::CreateFromData(TFormulaRecord::kId, 25, 2, 3, 16, c.Value, c.Dates1904);
    EXPECT_EQ(kit::ToHex(std::span(f->Data).subspan(6, 8)), c.Bytes);
    EXPECT_EQ(f->Row(), 2);
    EXPECT_EQ(f->Column(), 3);
    EXPECT_EQ(f->XF(), 16);
    EXPECT_EQ(f->Options(), 2) << "a new formula is calculated when the file is opened";
  }
}

TEST(XlsFormulaRecords, SharedFormulaExpandedIntoItsCell) {
  // The cell C5 (row 4, column 2) points at the shared formula of its block.
  TFormulaRecord cell(TFormulaRecord::kId, FormulaBody(4, 2, plat::TBytes(8, 0), Hex("01 04 00 02 00")));
  uint32_t key = 0;
  ASSERT_TRUE(cell.IsExp(key));
  EXPECT_EQ(key, 0x00020004u);
  // SHRFMLA C5:C6: =<one row up, same column> + <same row, one column left>.
  plat::TBytes shr = Hex("04 00 05 00 02 02 00 02 0B 00 2C FF FF 00 C0 2C 00 00 FF C0 03");
  TShrFmlaRecord s(TShrFmlaRecord::kId, shr);
  cell.MixShared(s.Data);
  EXPECT_EQ(cell.DataSize(), shr.size() + 12);
  kit::TestBook book;
  plat::TBytes withLength(cell.Data.begin() + 20, cell.Data.end());
  EXPECT_EQ(plat::ToUtf8(RPNToString(withLength, 2, &book)), "=C4+B5");
  uint32_t again = 0;
  EXPECT_FALSE(cell.IsExp(again));
  // Not a PtgExp cell: a formula of 27 bytes starting elsewhere.
  TFormulaRecord other(TFormulaRecord::kId, FormulaBody(4, 2, plat::TBytes(8, 0), Hex("1E 04 00 1E 02")));
  EXPECT_FALSE(other.IsExp(again));
}

TEST(XlsFormulaRecords, InsertedRowsMoveCellTokensArrayAndTable) {
  // B3 = A1 (absolute row 0), with an array formula over B3:C4 and a table.
  TFormulaRecord f(TFormulaRecord::kId, FormulaBody(2, 1, plat::TBytes(8, 0), Hex("24 00 00 00 C0")));
  // ARRAY B3:C4 {=A1:A2}
  f.TakeFollowing(std::make_unique<TArrayRecord>(TArrayRecord::kId,
                                                 Hex("02 00 03 00 01 02 00 00 00 00 00 00 09 00 25 00 00 01 00 00 C0 00 C0")));
  // TABLE B3:C4 with the row input cell A65535 and the column input A2.
  f.TakeFollowing(std::make_unique<TTableRecord>(TTableRecord::kId,
                                                 Hex("02 00 03 00 01 02 00 00 FE FF 00 00 01 00 00 00")));
  ASSERT_NE(f.ArrayRecord(), nullptr);
  ASSERT_NE(f.TableRecord(), nullptr);
  EXPECT_EQ(GetWord(f.TableRecord()->Data, 6), 3) << "always calculated and on load";
  f.ArrangeInsertRowsAndCols(0, 3, 1000, 0, OnSheet(0));
  EXPECT_EQ(f.Row(), 5);
  kit::TestBook book;
  EXPECT_EQ(plat::ToUtf8(RPNToString(plat::TBytes(f.Data.begin() + 20, f.Data.end()), 2, &book)), "=A4");
  // The array's range and tokens follow its cells.
  const plat::TBytes& a = f.ArrayRecord()->Data;
  EXPECT_EQ(f.ArrayRecord()->FirstRow(), 5);
  EXPECT_EQ(f.ArrayRecord()->LastRow(), 6);
  EXPECT_EQ(plat::ToUtf8(RPNToString(plat::TBytes(a.begin() + 12, a.end()), 2, &book)), "=A4:A5");
  // The table moves; its row input cell pushed past the last row goes.
  EXPECT_EQ(kit::ToHex(f.TableRecord()->Data), "05 00 06 00 01 02 03 00 FF FF FF FF 04 00 00 00");
  // Copies move by the offsets, the array and table with them.
  f.ArrangeCopyRowsAndCols(10, 1);
  EXPECT_EQ(f.Row(), 15);
  EXPECT_EQ(f.Column(), 2);
  EXPECT_EQ(f.ArrayRecord()->FirstRow(), 15);
  EXPECT_EQ(f.ArrayRecord()->FirstCol(), 2);
  EXPECT_EQ(kit::ToHex(f.TableRecord()->Data), "0F 00 10 00 02 03 03 00 FF FF FF FF 0E 00 01 00");
  // Another sheet's rows leave this sheet's cells where they are.
  TSheetInfo other = OnSheet(1);
  other.FormulaSheet = 0;
  f.ArrangeInsertRowsAndCols(0, 3, 1000, 0, other);
  EXPECT_EQ(f.Row(), 15);
  EXPECT_EQ(f.ArrayRecord()->FirstRow(), 15);
}

TEST(XlsFormulaRecords, UnsupportedTokenNamesTheCell) {
  // A function id the walk does not know how to pass.
  TFormulaRecord f(TFormulaRecord::kId, FormulaBody(6, 3, plat::TBytes(8, 0), Hex("FF 00 00")));
  EXPECT_EQ(MessageOf([&] { f.ArrangeInsertRowsAndCols(0, 1, 0, 0, OnSheet(0)); }),
            "Formula at Row 8, column 4 is not supported. Token Id: 0xFF");
}

}  // namespace
}  // namespace legacyxls

namespace legacyxls {
namespace {

bool FormulaPart(uint16_t id) {
  return id == TFormulaRecord::kId || id == TShrFmlaRecord::kId || id == recid::String || id == TArrayRecord::kId ||
         id == TTableRecord::kId;
}

// What the sheet loader does with formulas: STRING records become their
// formula's result, SHRFMLA records take the key of the formula before
// them, and at each sheet's end the shared formulas are expanded. Answers
// the formulas of each run of formula records, in stream order.
std::vector<std::vector<TFormulaRecord*>> LoadFormulas(kit::Records& records) {
  std::vector<std::vector<TFormulaRecord*>> blocks;
  std::vector<TFormulaRecord*> sheet;
  std::map<uint32_t, TShrFmlaRecord*> shared;
  TFormulaRecord* last = nullptr;
  bool inBlock = false;
  for (auto& r : records) {
    if (!FormulaPart(r->Id)) {
      inBlock = false;
    } else if (!inBlock) {
      blocks.emplace_back();
      inBlock = true;
    }
    if (auto* f = dynamic_cast<TFormulaRecord*>(r.get())) {
      last = f;
      sheet.push_back(f);
      blocks.back().push_back(f);
    } else if (auto* s = dynamic_cast<TShrFmlaRecord*>(r.get())) {
      s->Key = (static_cast<uint32_t>(last->Column()) << 16) | last->Row();
      shared[s->Key] = s;
    } else if (r->Id == recid::String) {
      last->SetFormulaValue(StringRecordText(*r));
    } else if (r->Id == 0x000A) {
      for (TFormulaRecord* f : sheet) {
        uint32_t key;
        if (f->IsExp(key) && shared.count(key)) f->MixShared(shared[key]->Data);
      }
      sheet.clear();
      shared.clear();
    }
  }
  return blocks;
}

// xlrd's reading of every cell: "SHEET ROW COL KIND VALUE FORMAT" lines.
std::set<std::string> XlrdCells(const kit::fs::path& file) {
  std::string out;
  const std::string tool = (kit::fs::path(DVX_TEST_DATA_DIR) / "biff8/xlrd_cells.py").string();
  EXPECT_EQ(kit::RunCommand(DVX_TEST_PYTHON " '" + tool + "' '" + file.string() + "'", out), 0) << out;
  std::set<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.insert(line);
  return lines;
}

// Our cached result as xlrd writes it (kind and value).
std::string AsXlrd(const TXlsVariant& v) {
  char buf[40];
  if (const auto* d = std::get_if<double>(&v)) {
    uint64_t bits;
    std::memcpy(&bits, d, 8);
    std::snprintf(buf, sizeof buf, "n %016llx", static_cast<unsigned long long>(bits));
    return buf;
  }
  if (const auto* b = std::get_if<bool>(&v)) return std::string("b ") + (*b ? "1" : "0");
  if (const auto* s = std::get_if<plat::UString>(&v)) {
    if (const int32_t code = ErrorTextCode(*s); code >= 0) return "e " + std::to_string(code);
    std::string hex;
    for (char16_t c : *s) {
      std::snprintf(buf, sizeof buf, "%02x%02x", c & 0xFF, c >> 8);
      hex += buf;
    }
    return "s " + hex;
  }
  return "(empty)";
}

TEST(XlsFormulaRecords, SharedFormulaFixtureAgainstXlrd) {
  kit::Scratch scratch;
  const kit::fs::path file = kit::fs::path(DVX_TEST_DATA_DIR) / "biff8/shared_formulas.xls";
  plat::TMemoryStream in(kit::ReadBytes(file));
  TOle2File ole(in);
  ole.SelectStream(u"Workbook");
  kit::Records records = kit::LoadAllRecords(ole);
  auto blocks = LoadFormulas(records);
  const std::set<std::string> expected = XlrdCells(file);

  // Each formula's cached result is the value xlrd reads for its cell
  // (first sheet: the fixture's formulas are there).
  int checked = 0, shared = 0, arrays = 0, texts = 0;
  for (const auto& block : blocks)
    for (TFormulaRecord* f : block) {
      const std::string prefix = "0 " + std::to_string(f->Row()) + " " + std::to_string(f->Column()) + " ";
      const std::string want = prefix + AsXlrd(f->GetValue()) + " ";
      bool found = false;
      for (const std::string& line : expected) found |= line.rfind(want, 0) == 0;
      EXPECT_TRUE(found) << want;
      ++checked;
      uint32_t key;
      if (f->IsExp(key)) ++arrays;
      if (f->ArrayRecord()) ++arrays;
      if (f->TokenLength() > 5 && f->DataSize() > 27) ++shared;
      if (std::holds_alternative<plat::UString>(f->GetValue())) ++texts;
    }
  EXPECT_GT(checked, 3);
  EXPECT_GT(arrays, 0);
  EXPECT_GT(texts, 0);
  EXPECT_GT(shared, 1) << "shared formulas expanded";

  // Written back with every cell its own formula: xlrd reads the same.
  const plat::TBytes stream = kit::Olefile(file).Streams.at("Workbook");
  const plat::TBytes saved = kit::ReplaceRecords(stream, FormulaPart, [&](int k) {
    return kit::SaveWith([&](TOle2File& s) {
      for (TFormulaRecord* f : blocks.at(static_cast<size_t>(k))) f->SaveToStream(s);
    });
  });
  const kit::fs::path out = scratch / "saved.xls";
  kit::WriteBytes(out, kit::WrapWorkbook(saved));
  EXPECT_EQ(XlrdCells(out), expected);
  // No SHRFMLA left; every FORMULA marked to be calculated.
  kit::Records again = kit::LoadStream(saved);
  for (const auto& r : again) {
    EXPECT_NE(r->Id, TShrFmlaRecord::kId);
    if (auto* f = dynamic_cast<TFormulaRecord*>(r.get())) {
      EXPECT_EQ(GetWord(f->Data, 14) & 2, 2);
    }
  }
}

}  // namespace
}  // namespace legacyxls
