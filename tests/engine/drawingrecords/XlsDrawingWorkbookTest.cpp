// Workbooks with pictures, shapes, controls and comments loaded into the
// record model and saved: the drawing records come back as the file held
// them, and xlrd reads the same comments from our file.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <tuple>

#include "engine/biff8/Biff8TestSupport.h"
#include "engine/biff8/XlsTestBook.h"
#include "engine/drawingrecords/NoteRecords.h"

namespace dzv {
namespace {
namespace xls_drawing_workbook_test {

using namespace biff8test;

void WriteFile(const fs::path& file, const plat::TBytes& bytes) {
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

constexpr int32_t kContinue = 0x003C;

uint32_t HexWord(const std::string& hex, size_t byte) {
  return static_cast<uint32_t>(std::stoul(hex.substr(2 * byte + 2, 2) + hex.substr(2 * byte, 2), nullptr, 16));
}

std::string WordHex(uint32_t value) {
  char out[8];
  std::snprintf(out, sizeof out, "%02x%02x", value & 0xFF, (value >> 8) & 0xFF);
  return out;
}

// A text box's runs end with a run at the end of its text. LibreOffice
// leaves it out of the labels of controls; written back, the runs have it.
void AddClosingRuns(std::vector<biff8test::TWalkerRecord>& records) {
  for (size_t i = 0; i + 2 < records.size(); ++i) {
    std::string& txo = records[i].Hex;
    if (records[i].Id != 0x01B6 || txo.size() < 8 + 28) continue;
    const uint32_t cch = HexWord(txo, 4 + 10), cbRuns = HexWord(txo, 4 + 12);
    if (cch == 0 || cbRuns != 8) continue;
    txo.replace(8 + 24, 4, WordHex(16));
    std::string& runs = records[i + 2].Hex;
    runs.replace(4, 4, WordHex(HexWord(runs, 2) + 8));
    runs += WordHex(cch) + "000000000000";
  }
}

// The drawing group, drawing, OBJ, TXO and NOTE records of each substream
// (with the CONTINUE records after them) in hex, OBJ list data masked.
std::vector<std::string> DrawingRecords(const fs::path& xls, bool closingRuns = false) {
  static const std::set<int32_t> kIds = {0x00EB, 0x00EC, 0x005D, 0x01B6, 0x001C};
  std::vector<std::string> out;
  bool taking = false;
  std::vector<biff8test::TWalkerRecord> walked = biff8test::WalkerRecords(xls);
  if (closingRuns) AddClosingRuns(walked);
  for (const biff8test::TWalkerRecord& r : walked) {
    if (r.Substream < 0) continue;
    if (static_cast<size_t>(r.Substream) >= out.size()) out.resize(r.Substream + 1);
    if (r.Id != kContinue) taking = kIds.count(r.Id) > 0;
    if (!taking) continue;
    std::string hex = r.Hex;
    if (r.Id == 0x005D) {
      plat::TBytes bytes;
      for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
      biff8test::MaskObjListData(bytes);
      static const char* digits = "0123456789abcdef";
      hex.clear();
      for (uint8_t b : bytes) hex += {digits[b >> 4], digits[b & 15]};
    }
    out[r.Substream] += hex + "\n";
  }
  return out;
}

const std::string kNoteScript =
    "for s in b.sheets():\n"
    "  for (r, c), n in sorted(s.cell_note_map.items()):\n"
    "    print(s.name, r, c, repr(n.text), repr(n.author), n.show)\n";

TEST(XlsDrawingWorkbook, DrawingRecordsAndNotesComeBackAsTheFileHeldThem) {
  for (const char* name : {"drawings.xls", "controls.xls", "many_shapes.xls", "gradient.xls"}) {
    SCOPED_TRACE(name);
    TempFolder folder;
    const fs::path source = DataPath("drawingrecords", name);
    TXlsTestBook book(plat::ReadFileBytes(source));
    const plat::TBytes saved = book.Save();
    const fs::path ours = folder.File("ours.xls");
    WriteFile(ours, saved);

    const std::vector<std::string> kept = DrawingRecords(source, std::string(name) == "controls.xls");
    EXPECT_EQ(kept, DrawingRecords(ours));
    std::string all;
    for (const std::string& s : kept) all += s;
    EXPECT_NE("", all);
    EXPECT_EQ(biff8test::XlrdPrint(source, kNoteScript), biff8test::XlrdPrint(ours, kNoteScript));

    // Our file loads into the same model and saves to the same bytes.
    TXlsTestBook again(saved);
    EXPECT_EQ(saved, again.Save());
  }
}

// The cells, texts, authors and shown flags of our notes are the ones xlrd
// reads.
TEST(XlsDrawingWorkbook, NotesReadAsXlrdReadsThem) {
  const fs::path source = DataPath("drawingrecords", "drawings.xls");
  TXlsTestBook book(plat::ReadFileBytes(source));
  std::string ours;
  for (int32_t i = 0; i < book.Book.SheetCount(); ++i) {
    for (const TNoteData& note : NotesOf(book.Book.Sheet(i).Notes))
      ours += std::to_string(i) + " " + std::to_string(note.Row) + " " + std::to_string(note.Col) + " " +
              plat::ToUtf8(NoteText(*book.Book.Sheet(i).Drawing, note.ObjId)) + " " + plat::ToUtf8(note.Author) + " " +
              std::to_string(note.Shown() ? 1 : 0) + "\n";
  }
  EXPECT_EQ(biff8test::XlrdPrint(source,
                                 "for i, s in enumerate(b.sheets()):\n"
                                 "  for (r, c), n in sorted(s.cell_note_map.items()):\n"
                                 "    sys.stdout.buffer.write(('%d %d %d %s %s %d\\\\n' % (i, r, c, n.text, n.author, "
                                 "n.show)).encode())\n"),
            ours);
}

// A note written with an author of 60 characters keeps its first 54, one
// without author gets "a"; xlrd reads the record as we wrote it.
TEST(XlsDrawingWorkbook, NoteAuthorsAreCutOrFilledWhenSaved) {
  struct TCase {
    plat::UString Author;
    plat::UString Saved;
  };
  const plat::UString sixty(60, u'x');
  const std::vector<TCase> cases = {
      {sixty, sixty.substr(0, 54)}, {u"", u"a"}, {u"Dravix", u"Dravix"}, {u"\u6ce8\u91ca", u"\u6ce8\u91ca"}};
  for (const TCase& c : cases) {
    TNoteData note;
    note.Row = 4;
    note.Col = 2;
    note.Flags = TNoteData::kShown;
    note.ObjId = 7;
    note.Author = c.Author;
    TxBaseRecord record(TNoteData::kRecordId, NoteRecordBody(note));
    const TNoteData back = ReadNoteRecord(record);
    EXPECT_EQ(c.Saved, back.Author);
    EXPECT_EQ(4, back.Row);
    EXPECT_EQ(2, back.Col);
    EXPECT_TRUE(back.Shown());
    EXPECT_EQ(7, back.ObjId);
  }
  // Eight-bit authors take one byte a character, others two; the body ends
  // with a pad byte: "abc" gives 4 + 4 + 3 + 3 + 1 bytes.
  for (const auto& [author, size, wide] :
       std::vector<std::tuple<plat::UString, size_t, uint8_t>>{{u"abc", 15, 0}, {u"\u00e9t\u00e9", 15, 0},
                                                               {u"a\u6ce8", 16, 1}}) {
    TNoteData note;
    note.Author = author;
    const plat::TBytes body = NoteRecordBody(note);
    EXPECT_EQ(size, body.size());
    EXPECT_EQ(wide, body[10]);
    EXPECT_EQ(0, body.back());
  }
  // The source's records are written back byte for byte.
  const fs::path source = DataPath("drawingrecords", "drawings.xls");
  TXlsTestBook book(plat::ReadFileBytes(source));
  std::vector<std::string> read, written;
  for (const biff8test::TWalkerRecord& r : biff8test::WalkerRecords(source))
    if (r.Substream == 1 && r.Id == TNoteData::kRecordId) read.push_back(r.Hex.substr(8));
  static const char* digits = "0123456789abcdef";
  for (const TNoteData& note : NotesOf(book.Book.Sheet(0).Notes)) {
    std::string hex;
    for (uint8_t b : NoteRecordBody(note)) hex += {digits[b >> 4], digits[b & 15]};
    written.push_back(hex);
  }
  EXPECT_EQ(2u, read.size());
  EXPECT_EQ(read, written);
}

// Authors set on the notes of a loaded workbook: xlrd reads from our save the
// first 54 characters of a long one and "a" for an empty one, and the other
// notes as the source held them.
TEST(XlsDrawingWorkbook, AuthorsSetOnLoadedNotesAreSavedCutOrFilled) {
  TempFolder folder;
  const fs::path source = DataPath("drawingrecords", "drawings.xls");
  TXlsTestBook book(plat::ReadFileBytes(source));
  TNoteList& notes = book.Book.Sheet(0).Notes;
  ASSERT_GE(NotesOf(notes).size(), 2u);
  std::u16string sixty;
  for (int32_t i = 0; i < 60; ++i) sixty += static_cast<char16_t>(u'A' + i % 26);
  SetNoteAuthor(notes, 0, sixty);
  SetNoteAuthor(notes, 1, u"");
  EXPECT_THROW(SetNoteAuthor(notes, static_cast<int32_t>(NotesOf(notes).size()), u"x"), plat::ERangeError);
  EXPECT_THROW(SetNoteAuthor(notes, -1, u"x"), plat::ERangeError);
  const fs::path ours = folder.File("ours.xls");
  WriteFile(ours, book.Save());

  const std::string script =
      "for s in b.sheets():\n"
      "  for (r, c), n in sorted(s.cell_note_map.items()):\n"
      "    print(s.name, r, c, repr(n.text), n.show)\n";
  EXPECT_EQ(biff8test::XlrdPrint(source, script), biff8test::XlrdPrint(ours, script));
  // The source's two notes of the first sheet, (0, 0) first, now with the
  // authors set.
  const std::vector<TNoteData> set = NotesOf(notes);
  ASSERT_EQ(2u, set.size());
  EXPECT_EQ(0, set[0].Row);
  EXPECT_EQ(0, set[0].Col);
  EXPECT_EQ("0 0 " + plat::ToUtf8(sixty.substr(0, 54)) + "\n" + "4 2 a\n",
            biff8test::XlrdPrint(ours,
                                 "for (r, c), n in sorted(b.sheet_by_index(0).cell_note_map.items()):\n"
                                 "  print(r, c, n.author)\n"));
}

// The author list holds each saved author once, in the order of the cells
// (rows first), whatever the order of the records.
TEST(XlsDrawingWorkbook, AuthorListTakesEachSavedAuthorOnceInCellOrder) {
  TNoteList list;
  const std::vector<std::tuple<int32_t, int32_t, plat::UString>> notes = {
      {5, 0, u"Zoe"}, {1, 3, u"Bo"}, {1, 2, u""}, {7, 1, u"Bo"}, {0, 9, plat::UString(60, u'q')}, {3, 3, u"a"}};
  for (const auto& [row, col, author] : notes) {
    TNoteData note;
    note.Row = row;
    note.Col = col;
    note.Author = author;
    list.LoadNote(TxBaseRecord(TNoteData::kRecordId, NoteRecordBody(note)));
  }
  const TNoteAuthorList authors = BuildAuthorList(list);
  const std::vector<plat::UString> expected = {plat::UString(54, u'q'), u"a", u"Bo", u"Zoe"};
  EXPECT_EQ(expected, authors.GetAuthors());
  EXPECT_EQ(4, authors.Count());
  EXPECT_EQ(2, authors.IndexOf(u"Bo"));
  EXPECT_EQ(1, authors.IndexOf(u"a"));
  EXPECT_THROW(authors.IndexOf(u""), plat::ERangeError);
}

TEST(XlsDrawingWorkbook, DamagedNoteRecordsAreMessage4) {
  for (const char* hex : {"", "00000000", "0000000000000000", "00000000000000000a0000414243"}) {
    SCOPED_TRACE(hex);
    plat::TBytes body;
    for (const char* p = hex; p[0] != 0 && p[1] != 0; p += 2)
      body.push_back(static_cast<uint8_t>(std::stoi(std::string(p, 2), nullptr, 16)));
    TxBaseRecord record(TNoteData::kRecordId, body);
    EXPECT_EQ(4, dzv::testing::XlsMessageOf([&] { ReadNoteRecord(record); }));
  }
}

}  // namespace xls_drawing_workbook_test
}  // namespace
}  // namespace dzv
