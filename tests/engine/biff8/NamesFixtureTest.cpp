// A LibreOffice workbook with sheet references, a 3-D sum, a reference into
// another file, global and local names and a print area: its references and
// names read, checked against xlrd, written back byte for byte, and taken
// through LibreOffice's sheet steps (names_after.json).

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "engine/biff8/Biff8TestSupport.h"
#include "engine/biff8/GlobalsTestBook.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/NameTestBook.h"
#include "engine/core/ByteRoutines.h"
#include "engine/core/CellAddress.h"
#include "engine/core/RecordTestHelpers.h"
#include "engine/core/SaveData.h"
#include "engine/formulas/Biff8FormulaWriter.h"
#include "engine/formulas/FunctionCache.h"
#include "engine/formulas/NamedRanges.h"
#include "engine/formulas/TokenManipulator.h"

using namespace dzv;
using namespace dzv::biff8test;

namespace {

// Spells each byte as two lowercase hex digits, high nibble first, so {0x3A, 0x05} becomes "3a05";
// the first test compares name formulas encoded again with the helper script's hex column in this
// form.
std::string LowerHex(const plat::TBytes& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (uint8_t b : bytes) {
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

// Splits text into lines and each line into tab-separated fields, one vector per line.
std::vector<std::vector<std::string>> Lines(const std::string& text) {
  std::vector<std::vector<std::string>> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream parts(line);
    while (std::getline(parts, field, '\t')) fields.push_back(field);
    // std::getline drops an empty last field, so a line ending in a tab gets it back here:
    // "a\tb\t" gives {"a", "b", ""}. An empty line gives no fields at all.
    if (!line.empty() && line.back() == '\t') fields.push_back("");
    out.push_back(fields);
  }
  return out;
}

// Runs the names helper script with the test Python and the given arguments and returns what it
// printed; a non-zero exit code is recorded as a test failure, but the output is still returned.
std::string Tool(const std::string& args) {
  std::string output;
  EXPECT_EQ(0, RunCommand(DVX_TEST_PYTHON " " + Quote(DataPath("names", "names_tool.py")) + " " + args, output));
  return output;
}

// Display names of built-in names, indexed by the single character a built-in name consists of:
// character 6 gives "Print_Area" and 7 gives "Print_Titles". There are 14 entries, so the code
// must be below 14.
const char* const kBuiltInNames[] = {"Consolidate_Area", "Auto_Open",   "Auto_Close",     "Extract",
                                     "Database",         "Criteria",    "Print_Area",     "Print_Titles",
                                     "Recorder",         "Data_Form",   "Auto_Activate",  "Auto_Deactivate",
                                     "Sheet_Title",      "_FilterDatabase"};

// The workbook's references, names and cell formulas as read from the file.
struct TLoadedNames {
  // Starts with no sheets; each sheet-name record of the globals appends one.
  TNameTestBook book{{}};
  // Shared by every token parse, of name formulas and of cell formulas alike, so it must live as
  // long as the loader.
  TFunctionCache cache;
  // The bodies of the globals' reference and name records, in file order.
  std::vector<std::pair<int32_t, plat::TBytes>> originals;

  // Reads the file record by record without building sheets. Globals records go to Global, and in
  // each later section only 0x0006 records are kept: they are parsed into tokens against the name
  // list already built from the globals and added as cells.
  explicit TLoadedNames(const fs::path& path) {
    TOpenedXls xls(plat::ReadFileBytes(path));
    xls.Loader->ReadHeader();
    // Each 0x000A record advances this and is itself skipped, so the first one switches from the
    // globals to sheet 0, the next to sheet 1, and so on.
    int32_t section = -1;  // -1 the globals
    while (!xls.Loader->AtStreamEnd()) {
      std::unique_ptr<TxBaseRecord> r = xls.Loader->ReadRawRecord();
      const plat::TBytes& body = r->Data;
      if (r->Id == 0x000A) {
        ++section;
        continue;
      }
      if (section < 0) {
        Global(*r);
      } else if (r->Id == 0x0006) {
        // Row and column are the first two 16-bit values of the body; the token bytes start at
        // offset 22, and their length is the 16-bit value at offset 20.
        const int32_t row = BytesGetUInt16(body, 0), col = BytesGetUInt16(body, 2);
        // Filled by the parser and not looked at here.
        bool aggregate = false, subtotal = false;
        book.AddCell(section,
                     TTokenManipulator::CreateTokensFromBiff8(&book.NameList, row, col, cache, false, body, 22,
                                                              BytesGetUInt16(body, 20), aggregate, subtotal),
                     row, col);
      }
    }
  }

  // Feeds one globals record into the test book. Reference and name records are also copied, id
  // and body, into originals in file order, which the write-back test compares against byte for
  // byte.
  void Global(TxBaseRecord& r) {
    switch (r.Id) {
      // Sheet name: character count in byte 6; bit 0 of byte 7 chooses 16-bit over 8-bit
      // characters; the characters start at byte 8. A six-letter name with bit 0 clear takes bytes
      // 8 to 13.
      case 0x0085: {
        plat::UString name;
        for (int32_t i = 0; i < r.Data[6]; ++i)
          name += static_cast<char16_t>(r.Data[7] & 1 ? BytesGetUInt16(r.Data, 8 + 2 * i) : r.Data[8 + static_cast<size_t>(i)]);
        book.Sheets.push_back(name);
        return;
      }
      case 0x01AE: originals.emplace_back(r.Id, r.Data);
        return book.Refs.AddSupBook(std::make_unique<TSupBookRecord>(r.Id, r.Data));
      case 0x0023: originals.emplace_back(r.Id, r.Data);
        return book.Refs.AddExternName(std::make_unique<TExternNameRecord>(r.Id, r.Data));
      case 0x0017: originals.emplace_back(r.Id, r.Data);
        return book.Refs.LoadExternSheet(r);
      case 0x0018: originals.emplace_back(r.Id, r.Data);
        // Names are appended in file order, so list positions match the file's and the name
        // indexes in cell formulas still point at the right names.
        book.NameList.Add(TNameRecord::LoadFromBiff8(&book.NameList, r.Id, r.Data, cache));
        return;
      default: return;
    }
  }

  // Texts of all cell formulas in the iteration order of book.Cells; xlsx selects the notation
  // book.Text uses.
  std::vector<std::string> CellTexts(bool xlsx) {
    std::vector<std::string> texts;
    for (auto& [sheet, cell] : book.Cells) texts.push_back(Utf8(book.Text(*cell.Tokens, xlsx)));
    return texts;
  }
};

}  // namespace

// Compares every name, in list order, with one line of the helper's xlrd output: the name text,
// the scope index, bit 0 of the option flags, the built-in flag, and the formula encoded again to
// BIFF8 as hex. The counts must agree first so that expected can be indexed by i.
TEST(NamesFixture, NamesReadAsXlrdReadsThem) {
  TLoadedNames loaded(DataPath("names", "names.xls"));
  TNameRecordList& names = loaded.book.NameList;
  const auto expected = Lines(Tool("xlrd " + Quote(DataPath("names", "names.xls"))));
  ASSERT_EQ(static_cast<int32_t>(expected.size()), names.Count());
  for (int32_t i = 0; i < names.Count(); ++i) {
    const TNameRecord& n = *names[i];
    std::string text = Utf8(n.GetName());
    // A built-in name's text is a single code character, shown through kBuiltInNames as xlrd shows
    // it.
    if (n.IsBuiltIn()) text = kBuiltInNames[n.GetName()[0]];
    plat::TBytes formula;
    int32_t cce = 0;
    // Encoding the parsed tokens again, instead of keeping the bytes read, checks that reading and
    // then writing a name formula gives back xlrd's bytes.
    EncodeTokensToBiff8(&names, *n.Formula, FormulaKindName, formula, cce);
    const std::vector<std::string> ours{text, std::to_string(n.SheetIndex), std::to_string(n.OptionFlags & 1),
                                        std::to_string(n.IsBuiltIn() ? 1 : 0), LowerHex(formula)};
    EXPECT_EQ(ours, expected[static_cast<size_t>(i)]);
  }
  EXPECT_EQ(Utf8(loaded.book.Text(*names[3]->Formula)), "Sheet1!$A$1:$A$3");
  EXPECT_EQ(Utf8(loaded.book.Text(*names[0]->Formula)), "Sheet1!$A$1:$C$5");
}

// References and then names are written into one stream, split back into records, and compared
// with the bodies read from the file.
TEST(NamesFixture, ReferencesAndNamesAreWrittenBackAsRead) {
  TLoadedNames loaded(DataPath("names", "names.xls"));
  TSaveData saveData;
  saveData.FormulaNames = &loaded.book.NameList;
  TCollectingStream out;
  loaded.book.Refs.SaveToStream(out, &saveData);
  loaded.book.NameList.SaveToStream(out, &saveData, 0);
  // The sizes reported before writing must equal what is written: the two TotalSize results
  // summed.
  EXPECT_EQ(static_cast<int64_t>(out.Bytes.size()), loaded.book.Refs.TotalSize() + loaded.book.NameList.TotalSize());
  std::vector<std::pair<int32_t, plat::TBytes>> written;
  // Splits the stream into records, each a 16-bit id, a 16-bit body size and the body; a 12-byte
  // body puts the next record 16 bytes later. The loop stops once fewer than four bytes remain.
  for (size_t p = 0; p + 4 <= out.Bytes.size();) {
    const uint16_t size = BytesGetUInt16(out.Bytes, static_cast<int64_t>(p) + 2);
    written.emplace_back(BytesGetUInt16(out.Bytes, static_cast<int64_t>(p)),
                         plat::TBytes(out.Bytes.begin() + static_cast<std::ptrdiff_t>(p) + 4,
                                      out.Bytes.begin() + static_cast<std::ptrdiff_t>(p) + 4 + size));
    p += 4 + size;
  }
  // Equality needs the same records with the same bodies in the same order: all reference records
  // first, then the names, as the file has them.
  EXPECT_EQ(written, loaded.originals);
  // The external link reads as LibreOffice wrote it.
  ASSERT_GE(loaded.book.Refs.SupBooks.Count(), 2);
  // SupBooks[1] is the link to the other file, and its path keeps the backslash form written in
  // the file.
  EXPECT_EQ(Utf8(loaded.book.Refs.SupBooks[1]->GetFileName()), "\\tmp\\dravix-names\\ext.xls");
}

TEST(NamesFixture, SheetStepsGiveWhatLibreOfficeGives) {
  TLoadedNames loaded(DataPath("names", "names.xls"));
  // The cell formulas as read, in book.Cells order, before any sheet step.
  EXPECT_EQ(loaded.CellTexts(false),
            (std::vector<std::string>{"Sheet2!A1", "Total", "SUM(Sheet1:Sheet3!A1:A1)",
                                      "'\\tmp\\dravix-names\\[ext.xls]Sheet1'!A1", "Rng", "Sheet1!A1+Sheet2!A1",
                                      "Rng"}));

  TNameTestBook& book = loaded.book;
  // Inserting "New" in front moves the three sheets to 1..3, so deleting index 2 removes the
  // original Sheet2 and leaves New, Sheet1, Sheet3.
  book.InsertSheet(0, u"New");
  book.DeleteSheet(2);
  ASSERT_EQ(book.Sheets, (std::vector<plat::UString>{u"New", u"Sheet1", u"Sheet3"}));

  std::map<std::string, std::string> expectedNames, expectedFormulas;
  // Helper lines start with "name" (scope, name, text) or "formula" (cell, text); names are keyed
  // "scope|name" and formulas by sheet!cell. A global name has an empty scope, as in "|Total".
  for (const auto& line : Lines(Tool("after " + Quote(DataPath("names", "names_after.json"))))) {
    ASSERT_GE(line.size(), 3u);
    if (line[0] == "name") expectedNames[line[1] + "|" + line[2]] = line[3];
    if (line[0] == "formula") expectedFormulas[line[1]] = line[2];
  }

  std::map<std::string, std::string> names;
  for (int32_t i = 0; i < book.NameList.Count(); ++i) {
    const TNameRecord& n = *book.NameList[i];
    // A local name's scope is its sheet's current name and a global name's is empty, matching the
    // helper's keys.
    const std::string scope = n.SheetIndex < 0 ? "" : Utf8(book.Sheets[static_cast<size_t>(n.SheetIndex)]);
    std::string text = Utf8(book.Text(*n.Formula, true));
    // BuiltInNameToXlsx gives built-in names their xlsx form, such as "_xlnm.Print_Area" in the
    // last test, so the keys match the helper's.
    std::string key = scope + "|" + Utf8(BuiltInNameToXlsx(n.GetName()));
    // The print area is shown without its sheet.
    if (n.IsBuiltIn()) text = text.substr(text.find('!') + 1);
    names[key] = text;
  }
  EXPECT_EQ(names, expectedNames);

  std::map<std::string, std::string> formulas;
  const std::vector<std::string> sheetNames{"New", "Sheet1", "Sheet3"};
  for (auto& [sheet, cell] : book.Cells) {
    // Column letters are made for one-letter columns only: Col 1, Row 0 on sheet 1 gives
    // "Sheet1!B1". Sheet indexes are the ones after the insert and the delete.
    const std::string at = sheetNames[static_cast<size_t>(sheet)] + "!" +
                           std::string(1, static_cast<char>('A' + cell.Col)) + std::to_string(cell.Row + 1);
    formulas[at] = "=" + Utf8(book.Text(*cell.Tokens, true));
  }
  // A reference to the deleted sheet keeps the deleted-sheet entry, which
  // reads as a #REF! sheet; LibreOffice writes the bare error.
  EXPECT_EQ(formulas["Sheet1!B1"], "='#REF!'!A1");
  EXPECT_EQ(expectedFormulas["Sheet1!B1"], "=#REF!");
  EXPECT_EQ(formulas["Sheet3!B1"], "=Sheet1!A1+'#REF!'!A1");
  EXPECT_EQ(expectedFormulas["Sheet3!B1"], "=Sheet1!A1+#REF!");
  // Both cells are checked one by one above, so they are dropped from both maps before the rest
  // are compared whole.
  for (const char* same : {"Sheet1!B1", "Sheet3!B1"}) {
    formulas.erase(same);
    expectedFormulas.erase(same);
  }
  EXPECT_EQ(formulas, expectedFormulas);
}


TEST(NamesFixture, GlobalsSavedAgainKeepWhatXlrdReads) {
  TReadBook book(plat::ReadFileBytes(DataPath("names", "names.xls")));
  TWorkbookGlobals& g = book.G();
  ASSERT_EQ(g.Names.Count(), 5);
  ASSERT_EQ(g.References.SupBooks.Count(), 2);
  // The globals written again in front of the file's own sheets.
  uint32_t firstSheet = static_cast<uint32_t>(book.StreamBytes.size());
  for (int32_t i = 0; i < g.GetSheetCount(); ++i)
    firstSheet = std::min(firstSheet, g.BoundSheets.Sheet(i)->GetStreamPosition());
  TSaveData data;
  data.FormulaNames = &g.Names;
  // The new globals' size is needed before the sheet offsets change. Each sheet keeps its distance
  // from the first sheet, moved to follow the new globals: sheets at 2000 and 2600 with 1800 bytes
  // of globals land at 1800 and 2400.
  const int64_t size = g.TotalSize(&data);
  for (int32_t i = 0; i < g.GetSheetCount(); ++i)
    g.SetSheetStreamOffset(i, static_cast<uint32_t>(g.BoundSheets.Sheet(i)->GetStreamPosition() - firstSheet + size));
  TCollectingStream out;
  g.SaveToStream(out, &data);
  ASSERT_EQ(static_cast<int64_t>(out.Bytes.size()), size);
  // The sheet bytes are appended as they were, so the offsets set above point into them.
  out.Bytes.insert(out.Bytes.end(), book.StreamBytes.begin() + firstSheet, book.StreamBytes.end());
  TempFolder dir;
  const fs::path saved = dir.File("saved.xls");
  plat::WriteFileAtomically(saved, MakeXls(out.Bytes));
  // The helper's xlrd output for the saved file must equal its output for the original file.
  EXPECT_EQ(Tool("xlrd " + Quote(saved)), Tool("xlrd " + Quote(DataPath("names", "names.xls"))));
}

TEST(NamesFixture, GlobalsSheetStepsMoveNamesAndReferences) {
  TReadBook book(plat::ReadFileBytes(DataPath("names", "names.xls")));
  TWorkbookGlobals& g = book.G();
  // Deleting a sheet asks the workbook which names its cells use.
  std::vector<TSheet*> sheets;
  for (auto& sheet : book.Walk.Sheets) sheets.push_back(sheet.get());
  // DeleteSheets calls this for the sheets outside the deleted span [first, first + count); each
  // remaining sheet's formula cache marks in deleted the names its cells use. Null entries stand
  // for sheets without cells and are skipped.
  g.Links.MarkWorkbookFormulas = [&](TCoreDeletedRanges& deleted, int32_t first, int32_t count) {
    for (int32_t i = 0; i < static_cast<int32_t>(sheets.size()); ++i)
      if ((i < first || i >= first + count) && sheets[static_cast<size_t>(i)])
        sheets[static_cast<size_t>(i)]->Cells->FormulaCache().MarkReferencedNames(deleted);
  };
  g.InsertSheets(0, 0, 1, u"New");
  // sheets must follow the workbook's sheet order for the callback's indexes; the new sheet has no
  // cells, so it goes in as null at position 0.
  sheets.insert(sheets.begin(), nullptr);
  // SupBooks[0] follows the workbook's own sheet count: 4 after the insert, 3 after the delete.
  EXPECT_EQ(g.References.SupBooks[0]->GetSheetCount(), 4);
  g.DeleteSheets(2, 1);
  sheets.erase(sheets.begin() + 2);
  ASSERT_EQ(g.GetSheetCount(), 3);
  // The cells that stay use the renumbered names.
  std::vector<std::string> used;
  for (TSheet* sheet : sheets) {
    if (!sheet) continue;
    // Only C1 (row 0, column 2) of each remaining sheet is read; a sheet with no formula there
    // adds nothing.
    for (const auto& [row, col] : std::vector<std::pair<int32_t, int32_t>>{{0, 2}})
      if (const TFormulaRecord* f = sheet->Cells->GetFormula(row, col))
        used.push_back(Utf8(GetFormulaTextEx(*f->Tokens, row, col, 0, true, -1, &g.Links, nullptr)));
  }
  EXPECT_EQ(used, (std::vector<std::string>{"Total", "Rng"}));
  EXPECT_EQ(g.References.SupBooks[0]->GetSheetCount(), 3);
  std::map<std::string, std::string> names;
  for (int32_t i = 0; i < g.Names.Count(); ++i) {
    const TNameRecord& n = *g.Names[i];
    std::string text = Utf8(GetFormulaTextEx(*n.Formula, 0, 0, 0, true, -1, &g.Links, nullptr));
    // As in the comparison with LibreOffice, built-in names are compared without their sheet
    // prefix.
    if (n.IsBuiltIn()) text = text.substr(text.find('!') + 1);
    names[(n.SheetIndex < 0 ? std::string() : Utf8(g.GetSheetName(n.SheetIndex))) + "|" +
          Utf8(BuiltInNameToXlsx(n.GetName()))] = text;
  }
  std::map<std::string, std::string> expected;
  for (const auto& line : Lines(Tool("after " + Quote(DataPath("names", "names_after.json")))))
    if (line[0] == "name") expected[line[1] + "|" + line[2]] = line[3];
  EXPECT_EQ(names, expected);
}

TEST(NamesFixture, WorkbookSheetOperationsCarryNamesAndReferences) {
  TGlobalsApi api;
  TWorkbook book(&api);
  // The font list is handed to the API before the workbook is loaded.
  api.FontList = &book.Globals->Fonts;
  {
    plat::TMemoryStream stream(plat::ReadFileBytes(DataPath("names", "names.xls")));
    TOle2File ole(stream);
    ole.OpenStreamByName(u"Workbook");
    book.LoadFromOle(ole);
  }
  TWorkbookGlobals& g = *book.Globals;
  ASSERT_EQ(book.SheetCount(), 3);
  // One sheet inserted and index 2 deleted, so the count is back to 3.
  book.InsertSheets(-1, nullptr, 1, 0);
  book.DeleteSheets(2, 1);
  ASSERT_EQ(book.SheetCount(), 3);
  auto cellText = [&](int32_t sheet, int32_t row, int32_t col) {
    const TFormulaRecord* f = book.Sheet(sheet).Cells->GetFormula(row, col);
    return f ? Utf8(GetFormulaTextEx(*f->Tokens, row, col, 0, true, -1, &g.Links, nullptr)) : std::string("none");
  };
  // C1 of sheets 1 and 2 still show their names after renumbering, and B2's 3-D sum keeps its
  // sheet span.
  EXPECT_EQ(cellText(1, 0, 2), "Total");
  EXPECT_EQ(cellText(2, 0, 2), "Rng");
  EXPECT_EQ(cellText(1, 1, 1), "SUM(Sheet1:Sheet3!A1:A1)");
  EXPECT_EQ(g.Names.Count(), 4);

  // A copy of a sheet takes its local names along, re-pointed at the copy,
  // and local copies of the global names that refer to it.
  g.Names.Add(TNameRecord::CreateEmpty(u"Here", 1));
  // "Here" is local to sheet 1, takes index 4, and points at A1 of that sheet through a local
  // extern sheet entry.
  g.Names[4]->Formula = Ref3d(g.References.GetLocalExternSheet(book.SheetCount(), 1), 0, 0);
  // The copy of sheet 1 ends up at index 3, as the checks below show; the names appended from
  // index 5 on are the copies.
  book.InsertSheets(1, nullptr, 1, 3);
  ASSERT_EQ(book.SheetCount(), 4);
  std::vector<std::string> copies;
  // Every name after index 4 is a copy and must be scoped to the copied sheet at index 3.
  for (int32_t i = 5; i < g.Names.Count(); ++i) {
    EXPECT_EQ(g.Names[i]->SheetIndex, 3);
    copies.push_back(Utf8(BuiltInNameToXlsx(g.Names[i]->GetName())) + " " +
                     Utf8(GetFormulaTextEx(*g.Names[i]->Formula, 0, 0, 0, true, -1, &g.Links, nullptr)));
  }
  const std::string copy = Utf8(QuoteSheetName(g.GetSheetName(3)));
  EXPECT_EQ(copies, (std::vector<std::string>{"_xlnm.Print_Area " + copy + "!$A$1:$C$5", "Note " + copy + "!$B$1",
                                              "Total " + copy + "!$A$1:$A$3", "Here " + copy + "!$A$1"}));
}
