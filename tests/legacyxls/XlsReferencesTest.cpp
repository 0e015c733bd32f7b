// The reference table: EXTERNSHEET split into CONTINUE records, sheets
// inserted and deleted, sheet prefixes and names for formula text, and a
// LibreOffice workbook with cross-sheet, external-workbook and add-in
// references and defined 3-D names whose table, loaded and written again,
// xlrd and LibreOffice read as they read the original.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "Ole2TestKit.h"
#include "RecordTestKit.h"
#include "legacyxls/Ole2File.h"
#include "legacyxls/XlsReferences.h"
#include "platform/rtl/Stream.h"

namespace legacyxls {
namespace {

using kit::MessageOf;
using kit::Rec;

class SheetNameGlobals : public TReferenceGlobals {
 public:
  std::vector<plat::UString> Sheets{u"Main", u"Data", u"Jan", u"Feb", u"Mar", u"O'Brien"};
  std::vector<plat::UString> Names{u"Total", u"Rate"};
  plat::UString GetSheetName(int32_t i) const override { return Sheets.at(static_cast<size_t>(i)); }
  int32_t NameCount() const override { return static_cast<int32_t>(Names.size()); }
  plat::UString NameText(int32_t i) const override { return Names.at(static_cast<size_t>(i)); }
};

plat::TBytes Str16(const std::string& s) {
  plat::TBytes b{static_cast<uint8_t>(s.size()), static_cast<uint8_t>(s.size() >> 8), 0};
  b.insert(b.end(), s.begin(), s.end());
  return b;
}

// An external SUPBOOK: sheet names after the book name.
std::unique_ptr<TSupBookRecord> External(const std::string& book, const std::vector<std::string>& sheets) {
  plat::TBytes body{static_cast<uint8_t>(sheets.size()), 0};
  for (const std::string& s : std::vector<std::string>{book}) {
    const plat::TBytes b = Str16(s);
    body.insert(body.end(), b.begin(), b.end());
  }
  for (const std::string& s : sheets) {
    const plat::TBytes b = Str16(s);
    body.insert(body.end(), b.begin(), b.end());
  }
  return std::make_unique<TSupBookRecord>(TSupBookRecord::kId, body);
}

std::unique_ptr<TExternNameRecord> ExternName(const std::string& name) {
  plat::TBytes body(6, 0);
  body.push_back(static_cast<uint8_t>(name.size()));
  body.push_back(0);
  body.insert(body.end(), name.begin(), name.end());
  body.insert(body.end(), {2, 0, 0x1C, 0x17});
  return std::make_unique<TExternNameRecord>(0x0023, body);
}

plat::TBytes ExternSheet(const std::vector<std::array<uint16_t, 3>>& refs) {
  plat::TBytes b{static_cast<uint8_t>(refs.size()), static_cast<uint8_t>(refs.size() >> 8)};
  for (const auto& r : refs)
    for (uint16_t v : r) b.insert(b.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
  return b;
}

// A local SUPBOOK for six sheets, an external one and the given references.
void Build(TReferences& refs, const std::vector<std::array<uint16_t, 3>>& list) {
  refs.AddSupBook(TSupBookRecord::CreateEmpty(6));
  refs.AddSupBook(External(std::string("\x01\x01" "C" "dir\x03" "Book.xls"), {"Summary", "Data"}));
  refs.AddExternRef(TExternSheetRecord(TExternSheetRecord::kId, ExternSheet(list)));
}

// The table holds 1371 one-sheet references, more than fit in one EXTERNSHEET record. Each
// reference is 6 bytes, so the body is 2 + 1371 * 6 = 8228 bytes. That body is split into an
// EXTERNSHEET and a CONTINUE record, each with a 4-byte header.
TEST(XlsReferences, ExternSheetContinuesPast1370References) {
  TReferences refs;
  // Each pair (i, i) is new, so AddSheet adds a reference and returns its index, which equals i.
  for (int32_t i = 0; i < 1371; ++i) EXPECT_EQ(refs.AddSheet(2000, i, i), i);
  EXPECT_EQ(refs.AddSheet(2000, 7, 7), 7);  // found, not added again
  ASSERT_EQ(refs.ExternRefs().Count(), 1371);
  // AddSheet creates a SUPBOOK record, and it is written first, taking 8 bytes of the output.
  const int64_t supbook = 8;
  // 8236 is two 4-byte headers plus the count word plus 1371 references of 6 bytes each.
  EXPECT_EQ(refs.ExternRefs().TotalSize(), 8236);
  EXPECT_EQ(refs.TotalSize(), supbook + 8236);

  const plat::TBytes out = kit::SaveWith([&](TOle2File& f) { refs.SaveToStream(f); });
  ASSERT_EQ(static_cast<int64_t>(out.size()), refs.TotalSize());
  EXPECT_EQ(GetWord(out, supbook), 0x17);
  // The first record holds the count word and 1370 whole references: 2 + 1370 * 6 = 8222.
  EXPECT_EQ(GetWord(out, supbook + 2), 8222);
  EXPECT_EQ(GetWord(out, supbook + 4), 1371);
  // The CONTINUE record starts right after the first record's 4-byte header and its 8222-byte
  // body.
  const size_t cont = supbook + 4 + 8222;
  EXPECT_EQ(GetWord(out, cont), 0x3C);
  // The CONTINUE body holds just the last reference: SUPBOOK 0, and sheet 1370 as both first and
  // last sheet.
  EXPECT_EQ(GetWord(out, cont + 2), 6);
  EXPECT_EQ(GetWord(out, cont + 4), 0);
  EXPECT_EQ(GetWord(out, cont + 6), 1370);

  // Read back through the chain, reference for reference.
  kit::Records back = kit::LoadStream(out);
  TReferences again;
  // Records go back in stream order, so the SUPBOOK is in the table before the references that
  // point at it. release() hands the SUPBOOK's ownership to the table and leaves a null pointer in
  // back.
  for (auto& r : back) {
    if (dynamic_cast<TSupBookRecord*>(r.get()))
      again.AddSupBook(std::unique_ptr<TSupBookRecord>(static_cast<TSupBookRecord*>(r.release())));
    else if (auto* s = dynamic_cast<TExternSheetRecord*>(r.get()))
      again.AddExternRef(*s);
  }
  ASSERT_EQ(again.ExternRefs().Count(), 1371);
  // Every reference names a single local sheet, so GetSheet gives that sheet's number back.
  for (int32_t i = 0; i < 1371; ++i) EXPECT_EQ(again.GetSheet(static_cast<uint16_t>(i)), i);
  EXPECT_EQ(again.LocalSupBook(), 0);
}

// Build sets up reference 0 as sheets 2-3, reference 1 as 1-4, reference 2 in the other book,
// reference 3 as sheet 0 and reference 4 as sheet 0xFFFE. InsertSheets(2, -2) deletes sheets 2 and
// 3. Reference 0 loses both its sheets and becomes 0xFFFF. In reference 1, sheet 4 moves down to
// 2. The local SUPBOOK goes from 6 to 4 sheets.
TEST(XlsReferences, SheetInsertionAndDeletionMoveLocalReferences) {
  TReferences refs;
  Build(refs, {{0, 2, 3}, {0, 1, 4}, {1, 2, 3}, {0, 0, 0}, {0, 0xFFFE, 0xFFFE}});
  refs.InsertSheets(2, -2);
  const auto& l = refs.ExternRefs();
  EXPECT_EQ(l.GetItems(0).FirstSheet, 0xFFFF);
  EXPECT_EQ(l.GetItems(0).LastSheet, 0xFFFF);
  EXPECT_EQ(l.GetItems(1).FirstSheet, 1);
  EXPECT_EQ(l.GetItems(1).LastSheet, 2);
  EXPECT_EQ(l.GetItems(2).FirstSheet, 2);  // another book's sheets stay
  EXPECT_EQ(l.GetItems(2).LastSheet, 3);
  EXPECT_EQ(l.GetItems(3).FirstSheet, 0);
  // 0xFFFE is kept as it is when sheets are deleted.
  EXPECT_EQ(l.GetItems(4).FirstSheet, 0xFFFE);
  EXPECT_EQ(refs.SupBooks().Items(0)->SheetCount(), 4);

  // Inserting 3 sheets at 0 moves every live local sheet up by 3, so 1 becomes 4 and 0 becomes 3.
  // The 0xFFFF entry stays as it is, and the SUPBOOK count goes from 4 to 7.
  refs.InsertSheets(0, 3);
  EXPECT_EQ(l.GetItems(0).FirstSheet, 0xFFFF);
  EXPECT_EQ(l.GetItems(1).FirstSheet, 4);
  EXPECT_EQ(l.GetItems(3).FirstSheet, 3);
  EXPECT_EQ(refs.SupBooks().Items(0)->SheetCount(), 7);

  // The reported value matches sheet 4 of reference 1 moved by 64999, which goes past the 65000
  // limit.
  EXPECT_EQ(MessageOf([&] { refs.InsertSheets(0, 64999); }),
            "Too many entries for this kind of record (65003 out of a maximum of 65000)");
  // A SUPBOOK of another book has no sheet count to change.
  EXPECT_EQ(MessageOf([&] { refs.SupBooks().Items(1)->InsertSheets(1); }), "Error reading Excel records. File invalid");
}

// Build sets up these references: local Data; local Jan:Mar; sheet 1 of the other book; local
// O'Brien; both sheets of the other book; a deleted sheet; and reference 6, which names SUPBOOK 3,
// a SUPBOOK that does not exist.
TEST(XlsReferences, SheetPrefixesOfFormulaText) {
  TReferences refs;
  SheetNameGlobals g;
  Build(refs, {{0, 1, 1}, {0, 2, 4}, {1, 1, 1}, {0, 5, 5}, {1, 0, 1}, {0, 0xFFFF, 0xFFFF}, {3, 0, 0}});
  EXPECT_EQ(refs.GetSheetName(0, g), u"'Data'!");
  EXPECT_EQ(refs.GetSheetName(1, g), u"'Jan:Mar'!");
  EXPECT_EQ(refs.GetSheetName(2, g), u"'C:\\dir\\[Book.xls]Data'!");
  // The apostrophe in the sheet name is doubled inside the quoted prefix.
  EXPECT_EQ(refs.GetSheetName(3, g), u"'O''Brien'!");
  EXPECT_EQ(refs.GetSheetName(4, g), u"'C:\\dir\\[Book.xls]Summary:Data'!");
  EXPECT_EQ(refs.GetSheetName(5, g), u"");  // a deleted sheet names nothing
  // Reference 6 points at SUPBOOK 3, and the table only has SUPBOOKs 0 and 1.
  EXPECT_EQ(MessageOf([&] { refs.GetSheetName(6, g); }), "List index out of bounds (3)");
  EXPECT_EQ(MessageOf([&] { refs.GetSheetName(7, g); }),
            "The index \"7\" of the property \"Sheet Reference\" is not in the range 0-6");

  EXPECT_EQ(refs.GetSheet(0), 1);
  EXPECT_EQ(refs.GetSheet(1), -1);  // spans sheets
  EXPECT_EQ(refs.GetSheet(2), -1);  // another book
  // SetSheet finds the existing single-sheet reference {0, 5, 5} at index 3. For sheet 2 it finds
  // none, so it appends a new reference as index 7.
  EXPECT_EQ(refs.SetSheet(5), 3);
  EXPECT_EQ(refs.SetSheet(2), 7);
  EXPECT_EQ(refs.ExternRefs().Count(), 8);
  EXPECT_EQ(refs.GetSheet(7), 2);
}

TEST(XlsReferences, BookNamesDecodeTheirPaths) {
  struct Case {
    std::string encoded;
    std::u16string decoded;
  } cases[] = {
      {std::string("\x01\x01" "C" "dir\x03" "Book.xls"), u"C:\\dir\\Book.xls"},
      {std::string("\x01\x01@server\x03share\x03" "a.xls"), u"\\\\server\\share\\a.xls"},
      {std::string("\x01\x04\x04" "up.xls"), u"..\\..\\up.xls"},
      {std::string("\x01\x02tmp\x03" "b.xls"), u"\\tmp\\b.xls"},
      {"Plain.xls", u"Plain.xls"},
      {std::string("\x02self"), u""},
      {std::string("\x00", 1), u""},
  };
  // Each encoded book name is paired with the path that BookName should give for it. The last two
  // cases give an empty name.
  for (const Case& c : cases) EXPECT_EQ(External(c.encoded, {"S"})->BookName(), c.decoded) << c.encoded;
  // A local SUPBOOK made by CreateEmpty carries no book name.
  EXPECT_EQ(TSupBookRecord::CreateEmpty(3)->BookName(), u"");

  // A book without a usable name still brackets its sheet.
  TReferences refs;
  SheetNameGlobals g;
  refs.AddSupBook(External(std::string("\x02", 1), {"S"}));
  refs.AddSupBook(External("it's.xls", {"S"}));
  refs.AddExternRef(TExternSheetRecord(TExternSheetRecord::kId, ExternSheet({{0, 0, 0}, {1, 0, 0}})));
  // The empty book name still gets its brackets, and the quote in "it's.xls" is doubled like a
  // sheet name's.
  EXPECT_EQ(refs.GetSheetName(0, g), u"'[]S'!");
  EXPECT_EQ(refs.GetSheetName(1, g), u"'[it''s.xls]S'!");
}

TEST(XlsReferences, NamesOfThisAndOtherBooks) {
  TReferences refs;
  SheetNameGlobals g;
  // With no SUPBOOK yet, an EXTERNNAME has no book to join, so the call fails.
  EXPECT_EQ(MessageOf([&] { refs.AddExternName(ExternName("EDATE")); }), "Error reading Excel records. File invalid");
  Build(refs, {{0, 1, 1}, {1, 0, 0}, {2, 0xFFFE, 0xFFFE}});
  // An EXTERNNAME joins the SUPBOOK added last, which here is the external book from Build.
  refs.AddExternName(ExternName("Rates"));
  refs.AddSupBook(std::make_unique<TSupBookRecord>(TSupBookRecord::kId, plat::TBytes{1, 0, 0x01, 0x3A}));
  const int64_t before = refs.TotalSize();
  refs.AddExternName(ExternName("EDATE"));
  refs.AddExternName(ExternName("NETWORKDAYS"));
  // Each EXTERNNAME adds a 4-byte header plus 12 + length body bytes: 17 for EDATE and 23 for
  // NETWORKDAYS.
  EXPECT_EQ(refs.TotalSize(), before + 4 + 17 + 4 + 23);
  EXPECT_TRUE(refs.SupBooks().Items(2)->IsAddIn());
  // Reference 2 points at the add-in SUPBOOK, so it has no sheet prefix.
  EXPECT_EQ(refs.GetSheetName(2, g), u"");

  // Sheet reference -1 and local reference 0 both read the workbook's own names from the globals.
  // References 1 and 2 read the EXTERNNAMEs of their SUPBOOKs.
  EXPECT_EQ(refs.GetName(-1, 1, g), u"Rate");
  EXPECT_EQ(refs.GetName(0, 0, g), u"Total");
  EXPECT_EQ(refs.GetName(1, 0, g), u"Rates");
  EXPECT_EQ(refs.GetName(2, 1, g), u"NETWORKDAYS");
  EXPECT_EQ(MessageOf([&] { refs.GetName(0, 2, g); }),
            "The index \"2\" of the property \"Name Index\" is not in the range 0-1");
  EXPECT_EQ(MessageOf([&] { refs.GetName(2, 2, g); }),
            "The index \"2\" of the property \"Name Index\" is not in the range 0-1");
  EXPECT_EQ(MessageOf([&] { refs.GetName(3, 0, g); }),
            "The index \"3\" of the property \"Sheet Reference\" is not in the range 0-2");

  // A 16-bit name and a copy of the SUPBOOK that carries its names along.
  refs.AddExternName(
      std::make_unique<TExternNameRecord>(0x0223, plat::TBytes{0, 0, 0, 0, 0, 0, 2, 1, 0xAC, 0x20, 0x41, 0}));
  // The option byte of 1 makes the two characters 16-bit ones, giving the characters shown.
  EXPECT_EQ(refs.GetName(2, 2, g), u"\u20ACA");
  // CopyTo copies the SUPBOOK together with its three EXTERNNAMEs, so the copy's total size
  // matches the original's.
  auto copy = TBaseRecord::CopyTo(refs.SupBooks().Items(2));
  auto* book = dynamic_cast<TSupBookRecord*>(copy.get());
  ASSERT_NE(book, nullptr);
  EXPECT_EQ(book->ExternNames().Count(), 3);
  EXPECT_EQ(book->TotalSize(), refs.SupBooks().Items(2)->TotalSize());
  // The copy is four records, the SUPBOOK and three names, and each record has a 4-byte header: 4
  // * 4 = 16.
  EXPECT_EQ(book->TotalSizeNoHeaders(), book->TotalSize() - 16);

  // A name shorter than its length says.
  TExternNameRecord shortName(0x23, {0, 0, 0, 0, 0, 0, 9, 0, 'a'});
  EXPECT_EQ(MessageOf([&] { shortName.Name(); }), "Error reading Excel records. File invalid");
}

TEST(XlsReferences, LyingExternSheetCounts) {
  // 3 references announced, 1 present: nothing added past what is there.
  kit::Records r = kit::LoadStream(Rec(0x17, {3, 0, 0, 0, 1, 0, 1, 0}));
  TReferences refs;
  EXPECT_EQ(MessageOf([&] { refs.AddExternRef(dynamic_cast<const TExternSheetRecord&>(*r[0])); }),
            "Error reading record");
  // A count of 0 adds nothing.
  refs.Clear();
  refs.AddExternRef(TExternSheetRecord(0x17, {0, 0}));
  EXPECT_EQ(refs.ExternRefs().Count(), 0);
  EXPECT_EQ(refs.TotalSize(), 0);
  // An empty table writes no bytes at all, not even a SUPBOOK.
  EXPECT_EQ(kit::SaveWith([&](TOle2File& f) { refs.SaveToStream(f); }).size(), 0u);
}

// ---- A LibreOffice workbook ---------------------------------------------

std::string ReferencesFixture(const std::string& name) { return std::string(DVX_TEST_DATA_DIR) + "/legacyxls/" + name; }

// The Python script writes its lines to a file named after the input, and this function returns
// that file's lines in order.
std::vector<std::string> XlrdRefs(const std::string& file) {
  const std::string out = file + ".refs.txt";
  std::string log;
  EXPECT_EQ(
      kit::RunCommand(DVX_TEST_PYTHON " '" + ReferencesFixture("xlrd_legacy.py") + "' refs '" + file + "' '" + out + "'", log), 0)
      << log;
  std::vector<std::string> lines;
  std::ifstream in(out);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// The formulas LibreOffice reads from a workbook (its flat ODF text).
std::set<std::string> LibreOfficeFormulas(const kit::Scratch& dir, const std::string& file) {
  // HOME and the soffice profile both point into the scratch directory, so the conversion runs
  // with its own settings.
  const std::string out = (dir / "lo").string();
  std::string log;
  EXPECT_EQ(kit::RunCommand("mkdir -p '" + out + "' && cd '" + out + "' && HOME='" + out +
                                "' soffice -env:UserInstallation=file://" + out +
                                "/profile --headless --norestore --convert-to fods --outdir '" + out + "' '" + file +
                                "' >/dev/null 2>&1",
                            log),
            0)
      << "soffice (libreoffice-calc-nogui) failed: " << log;
  std::ifstream in(out + "/" + std::filesystem::path(file).stem().string() + ".fods");
  EXPECT_TRUE(in.good()) << "no flat ODF from soffice for " << file;
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  std::set<std::string> formulas;
  // The set keeps every distinct table:formula attribute value. Each search skips the 15
  // characters of the attribute's opening text, then reads up to the next quote. The order and any
  // repeats are lost.
  for (size_t p = 0; (p = text.find("table:formula=\"", p)) != std::string::npos;) {
    p += 15;
    formulas.insert(text.substr(p, text.find('"', p) - p));
  }
  return formulas;
}

TEST(XlsReferences, LibreOfficeWorkbookAgainstXlrdAndLibreOffice) {
  const std::string file = ReferencesFixture("lo_refs.xls");
  const plat::TBytes bytes = kit::ReadBytes(file);
  plat::TMemoryStream in(bytes);
  TOle2File ole(in);
  ole.SelectStream(u"Workbook");
  kit::Records records = kit::LoadAllRecords(ole);
  TReferences refs;
  std::vector<std::pair<std::string, uint16_t>> names;  // each defined name with the reference its formula uses
  for (auto& r : records) {
    // The loop stops at the first 0x000A record, so only the records before it are read.
    if (r->Id == 0x000A) break;
    if (r->Id == 0x0018) {
      // NAME: the name's length at 3, its characters after the option byte
      // at 14, then the formula: a 3-D reference token and its reference.
      const uint8_t length = GetByte(r->Data, 3);
      const bool wide = GetByte(r->Data, 14) & 1;
      std::string name;
      for (size_t i = 0; i < length; ++i) name += char(GetByte(r->Data, 15 + (wide ? 2 * i : i)));
      const size_t formula = 15 + length * (wide ? 2u : 1u);
      // The low five bits are or-ed with 0x20, so the token id compares the same whatever class
      // bits it carries.
      const int token = (GetByte(r->Data, formula) & 0x1F) | 0x20;  // of any class
      EXPECT_TRUE(token == 0x3A || token == 0x3B) << name;
      // The word after the token is the reference index that the name's formula uses.
      names.push_back({name, GetWord(r->Data, formula + 1)});
    }
    // Each SUPBOOK and EXTERNNAME is moved out of records into the table, while EXTERNSHEET
    // records are only read.
    if (dynamic_cast<TSupBookRecord*>(r.get()))
      refs.AddSupBook(std::unique_ptr<TSupBookRecord>(static_cast<TSupBookRecord*>(r.release())));
    else if (dynamic_cast<TExternNameRecord*>(r.get()))
      refs.AddExternName(std::unique_ptr<TExternNameRecord>(static_cast<TExternNameRecord*>(r.release())));
    else if (auto* s = dynamic_cast<TExternSheetRecord*>(r.get()))
      refs.AddExternRef(*s);
  }

  // Ours beside xlrd's reading of the same file.
  const std::vector<std::string> xl = XlrdRefs(file);
  std::vector<std::string> ours;
  for (int32_t i = 0; i < refs.SupBooks().Count(); ++i) {
    const TSupBookRecord* b = refs.SupBooks().Items(i);
    // The codes 1, 3 and 2 for local, add-in and other books follow the lines the script writes.
    ours.push_back("supbook " + std::string(b->IsLocal() ? "1" : b->IsAddIn() ? "3" : "2"));
  }
  for (int32_t i = 0; i < refs.ExternRefs().Count(); ++i) {
    const TExternRef& r = refs.ExternRefs().GetItems(i);
    ours.push_back("ref " + std::to_string(r.SupBookRecord) + " " + std::to_string(r.FirstSheet) + " " +
                   std::to_string(r.LastSheet));
  }
  SheetNameGlobals g;
  // SUPBOOK 2 is the add-in in this file, and its names are read through reference 4, which points
  // at it.
  for (int32_t i = 0; i < refs.SupBooks().Items(2)->ExternNames().Count(); ++i)
    ours.push_back("addin " + plat::ToUtf8(refs.GetName(4, i, g)));
  // The sheets each name spans, through our reference table.
  for (const auto& [name, ref] : names) {
    const int32_t single = refs.GetSheet(ref);
    const TExternRef& r = refs.ExternRefs().GetItems(ref);
    // GetSheet must give the single sheet for a one-sheet reference, and -1 for a range.
    EXPECT_EQ(single, r.FirstSheet == r.LastSheet ? r.FirstSheet : -1) << name;
    // The name line ends with LastSheet + 1, one past the last sheet, as in the script's lines.
    ours.push_back("name " + name + " " + std::to_string(r.FirstSheet) + " " + std::to_string(r.LastSheet + 1));
  }
  EXPECT_EQ(names.size(), 3u);
  // Only the first ours.size() lines of the script's output are compared.
  const std::vector<std::string> xlHead(xl.begin(), xl.begin() + static_cast<long>(ours.size()));
  EXPECT_EQ(ours, xlHead);

  EXPECT_EQ(refs.GetSheetName(0, g), u"'Data'!");
  EXPECT_EQ(refs.GetSheetName(1, g), u"'Jan:Mar'!");
  EXPECT_EQ(refs.GetSheetName(2, g), u"'O''Brien'!");
  EXPECT_EQ(refs.GetSheetName(3, g), u"'\\tmp\\dvx-refs-fixture\\[Book.xls]Data'!");
  EXPECT_EQ(refs.GetSheetName(4, g), u"");

  // Written again with references enough for a CONTINUE record, in place of
  // the file's own; the sheets' stream positions follow the new size.
  const int32_t original = refs.ExternRefs().Count();
  // This pads the table to 1500 references, more than the 1371 at which the first test already
  // needed a CONTINUE record.
  for (int32_t i = original; i < 1500; ++i) refs.AddSheet(6, 0, i);
  plat::TBytes table = kit::SaveWith([&](TOle2File& f) { refs.SaveToStream(f); });
  ASSERT_EQ(static_cast<int64_t>(table.size()), refs.TotalSize());
  // Every SUPBOOK, EXTERNNAME and EXTERNSHEET record in the stream is replaced with the table
  // saved above.
  const plat::TBytes rebuilt = kit::ReplaceRecords(
      kit::OurStream(bytes, u"Workbook"), [](uint16_t id) { return id == 0x1AE || id == 0x23 || id == 0x17; },
      [&](int) { return table; });

  kit::Scratch dir;
  const std::string saved = (dir / "refs_saved.xls").string();
  kit::WriteBytes(saved, kit::WrapWorkbook(rebuilt));
  std::vector<std::string> expected = xl;
  // The padding references come after the file's own references and before the add-in lines.
  // insert returns the new line, and the + 1 puts the next padding line after it, so they stay in
  // order.
  auto firstAddin = expected.begin() + refs.SupBooks().Count() + original;
  for (int32_t i = original; i < 1500; ++i)
    firstAddin = expected.insert(firstAddin, "ref 0 0 " + std::to_string(i)) + 1;
  EXPECT_EQ(XlrdRefs(saved), expected);

  // LibreOffice reads the same formulas from ours as from its own file.
  const std::set<std::string> before = LibreOfficeFormulas(dir, file);
  // These three formulas cover a quoted sheet name, an external workbook and an add-in function.
  EXPECT_EQ(before.count("of:=[$&apos;O&apos;&apos;Brien&apos;.A1]"), 1u);
  EXPECT_EQ(before.count("of:=[&apos;file:///tmp/dvx-refs-fixture/Book.xls&apos;#$Data.A1]"), 1u);
  EXPECT_EQ(before.count("of:=NETWORKDAYS(40000;40010)"), 1u);
  // Both sets come from the same scratch output directory, so the saved file is read as a whole
  // set of formulas.
  EXPECT_EQ(LibreOfficeFormulas(dir, saved), before);
}

}  // namespace
}  // namespace legacyxls
