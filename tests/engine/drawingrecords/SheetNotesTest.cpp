// The notes of a loaded sheet as cells of their own: rows and columns
// inserted, deleted and moved take them along with their comment boxes, a
// note that goes takes its comment shape out of the drawing, and xlrd reads
// the comments of our save where the cells went.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "engine/biff8/Biff8TestSupport.h"
#include "engine/biff8/XlsTestBook.h"
#include "engine/core/DzvConsts.h"
#include "engine/drawingrecords/ClientAnchorRecords.h"
#include "engine/drawingrecords/ClientDataRecords.h"
#include "engine/drawingrecords/DrawingObjects.h"
#include "engine/drawingrecords/EscherMessages.h"
#include "engine/drawingrecords/MsObj.h"
#include "engine/drawingrecords/NoteRecords.h"
#include "engine/drawingrecords/SheetDrawing.h"
#include "engine/drawingrecords/ShapeRecords.h"

namespace dzv {
namespace {
namespace sheet_notes_test {

using namespace biff8test;

TXlsCellRange Rows(int32_t top, int32_t bottom) { return TXlsCellRange::Create(top, 0, bottom, DzvConsts::MaxColumn()); }
TXlsCellRange Cols(int32_t left, int32_t right) { return TXlsCellRange::Create(0, left, DzvConsts::MaxRow(), right); }

void WriteFile(const fs::path& file, const plat::TBytes& bytes) {
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// xlrd's comments of the first sheet: cell, text, author, shown flag.
const std::string kNotes =
    "for (r, c), n in sorted(b.sheet_by_index(0).cell_note_map.items()):\n"
    "  print(r, c, repr(n.text), repr(n.author), n.show)\n";

// The row and column a "ROW COL" text starts with, for ordering.
std::pair<int32_t, int32_t> CellKey(const std::string& cell) {
  std::istringstream at(cell);
  std::pair<int32_t, int32_t> key;
  at >> key.first >> key.second;
  return key;
}

// The source's comments with their cells moved.
std::string Moved(const std::string& notes, const std::map<std::string, std::string>& cells) {
  std::istringstream in(notes);
  std::string line;
  std::map<std::pair<int32_t, int32_t>, std::string> moved;
  while (std::getline(in, line)) {
    const size_t second = line.find(' ', line.find(' ') + 1);
    const auto found = cells.find(line.substr(0, second));
    std::string cell = found == cells.end() ? line.substr(0, second) : found->second;
    if (cell.empty()) continue;
    moved[CellKey(cell)] = cell + line.substr(second) + "\n";
  }
  std::string out;
  for (const auto& [key, text] : moved) out += text;
  return out;
}

// The drawing, OBJ, TXO and NOTE records of a file, with their CONTINUE
// records, in hex.
std::vector<std::string> DrawingAndNoteRecords(const fs::path& xls) {
  std::vector<std::string> out;
  bool taking = false;
  for (const TWalkerRecord& r : WalkerRecords(xls)) {
    if (r.Id != 0x003C) taking = r.Id == 0x00EB || r.Id == 0x00EC || r.Id == 0x005D || r.Id == 0x01B6 || r.Id == 0x001C;
    if (taking) out.push_back(r.Hex);
  }
  return out;
}

// The comment box's first row and column less its cell's: where the box
// lies beside the cell.
std::pair<int32_t, int32_t> BoxOffset(TSheet& sheet, int32_t row, int32_t col) {
  auto* note = dynamic_cast<TNoteRecord*>(sheet.Notes.Find(row, col));
  if (note == nullptr) return {-1000, -1000};
  const TEscherImageAnchorRecord* anchor = note->FindAnchor(*sheet.Drawing);
  if (anchor == nullptr) return {-2000, -2000};
  return {anchor->Row1 - row, anchor->Col1 - col};
}

// drawings.xls has comments at A1 (shown) and C5. Rows and columns go in
// and out above and left of them: xlrd reads the same comments at the cells
// they moved to, and the boxes keep their places beside the cells.
TEST(SheetNotes, CommentsFollowInsertedAndDeletedRowsAndColumns) {
  SetFileFormatMode(1);
  const fs::path source = DataPath("drawingrecords", "drawings.xls");
  const std::string original = XlrdPrint(source, kNotes);
  ASSERT_NE(std::string::npos, original.find("4 2 "));
  ASSERT_NE(std::string::npos, original.find("0 0 "));

  struct TStep {
    const char* Name;
    std::function<void(TWorkbook&)> Apply;
    std::map<std::string, std::string> Cells;
    std::pair<int32_t, int32_t> C5At;
  };
  const std::vector<TStep> steps = {
      {"three rows in above C5", [](TWorkbook& b) { b.InsertAndCopyRange(0, Rows(2, 2), 2, 0, 3, 0, 2, 2); },
       {{"4 2", "7 2"}}, {7, 2}},
      {"two rows out above C5", [](TWorkbook& b) { b.DeleteRange(0, Rows(1, 2), false, 2); }, {{"4 2", "2 2"}}, {2, 2}},
      {"a column in left of C5", [](TWorkbook& b) { b.InsertAndCopyRange(0, Cols(1, 1), 0, 1, 0, 1, 3, 2); },
       {{"4 2", "4 3"}}, {4, 3}},
      {"rows 1 to 3 moved down by ten", [](TWorkbook& b) { b.MoveRange(0, Rows(0, 2), 10, 0); },
       {{"0 0", "10 0"}}, {4, 2}},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.Name);
    TXlsTestBook book(plat::ReadFileBytes(source));
    TSheet& sheet = book.Book.Sheet(0);
    const std::pair<int32_t, int32_t> box = BoxOffset(sheet, 4, 2);
    const int32_t objects = sheet.Drawing->ObjectCount();
    step.Apply(book.Book);
    // A box cannot go above the first row.
    EXPECT_EQ(std::make_pair(std::max(box.first, -step.C5At.first), box.second),
              BoxOffset(sheet, step.C5At.first, step.C5At.second));
    EXPECT_EQ(objects, sheet.Drawing->ObjectCount());
    EXPECT_TRUE(sheet.Notes.HasNotesInRow(step.C5At.first));
    TempFolder folder;
    const fs::path ours = folder.File("ours.xls");
    WriteFile(ours, book.Save());
    EXPECT_EQ(Moved(original, step.Cells), XlrdPrint(ours, kNotes));
  }
}

// A row deleted with its comment, a cleared cell and a cell a moved block
// lands on: the note goes, and so does its comment shape.
// A note's shape records, its box put back beside the cell, and a new text
// that xlrd reads from our save with the other comment unchanged.
TEST(SheetNotes, NoteTextBoxAnchorAndNewText) {
  SetFileFormatMode(1);
  const fs::path source = DataPath("drawingrecords", "drawings.xls");
  const std::string original = XlrdPrint(source, kNotes);
  TXlsTestBook book(plat::ReadFileBytes(source));
  TSheet& sheet = book.Book.Sheet(0);
  auto* note = dynamic_cast<TNoteRecord*>(sheet.Notes.Find(4, 2));
  ASSERT_NE(nullptr, note);
  ASSERT_NE(nullptr, note->GetClientTextBox(*sheet.Drawing));
  ASSERT_NE(nullptr, note->GetOPT(*sheet.Drawing));
  const std::pair<int32_t, int32_t> box = BoxOffset(sheet, 4, 2);
  // Moved away behind the note's back, the box comes back beside C5.
  note->FindAnchor(*sheet.Drawing)->Row1 += 20;
  const TClientAnchor anchor = note->GetAnchor(*sheet.Drawing, sheet, 4, 2);
  EXPECT_EQ(4 + box.first, anchor.Row1);
  EXPECT_EQ(2 + box.second, anchor.Col1);
  note->SetText(*sheet.Drawing, TRichString(u"New text"), nullptr);
  EXPECT_EQ(u"New text", note->GetText(*sheet.Drawing));
  TempFolder folder;
  const fs::path ours = folder.File("ours.xls");
  WriteFile(ours, book.Save());
  std::string expected = original;
  const size_t line = expected.find("4 2 ");
  ASSERT_NE(std::string::npos, line);
  const size_t text = expected.find(' ', line + 4);
  expected.replace(line + 4, text - line - 4, "'New text'");
  EXPECT_EQ(expected, XlrdPrint(ours, kNotes));
}

TEST(SheetNotes, ANoteThatGoesTakesItsShapeOutOfTheDrawing) {
  SetFileFormatMode(1);
  const fs::path source = DataPath("drawingrecords", "drawings.xls");
  const std::string original = XlrdPrint(source, kNotes);
  struct TStep {
    const char* Name;
    std::function<void(TWorkbook&)> Apply;
  };
  const std::vector<TStep> steps = {
      {"its row deleted", [](TWorkbook& b) { b.DeleteRange(0, Rows(4, 4), false, 2); }},
      {"its cell cleared", [](TWorkbook& b) { b.DeleteRange(0, TXlsCellRange::Create(4, 2, 4, 2), true, 0); }},
      {"a block moved over it", [](TWorkbook& b) { b.MoveRange(0, TXlsCellRange::Create(6, 2, 6, 2), 4, 2); }},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.Name);
    TXlsTestBook book(plat::ReadFileBytes(source));
    TSheet& sheet = book.Book.Sheet(0);
    const TBaseNoteRecord* note = sheet.Notes.Find(4, 2);
    ASSERT_NE(nullptr, note);
    const int32_t objId = note->IdObj;
    ASSERT_NE(u"", NoteText(*sheet.Drawing, objId));
    const int32_t objects = sheet.Drawing->ObjectCount();
    step.Apply(book.Book);
    EXPECT_EQ(nullptr, sheet.Notes.Find(4, 2));
    EXPECT_FALSE(sheet.Notes.HasNotesInRow(4));
    EXPECT_EQ(1, sheet.Notes.NoteCount());
    EXPECT_EQ(objects - 1, sheet.Drawing->ObjectCount());
    EXPECT_EQ(u"", NoteText(*sheet.Drawing, objId));
    TempFolder folder;
    const fs::path ours = folder.File("ours.xls");
    const plat::TBytes saved = book.Save();
    WriteFile(ours, saved);
    EXPECT_EQ(Moved(original, {{"4 2", ""}}), XlrdPrint(ours, kNotes));
    // The drawing holds no comment without its note.
    int32_t comments = 0;
    for (const TWalkerRecord& r : WalkerRecords(ours))
      if (r.Substream == 1 && r.Id == 0x005D && r.Hex.substr(8, 12) == "150012001900") ++comments;
    EXPECT_EQ(1, comments);
    // Saved again, the drawing and note records stay as they are.
    TXlsTestBook again(saved);
    const plat::TBytes savedAgain = again.Save();
    WriteFile(folder.File("again.xls"), savedAgain);
    EXPECT_EQ(DrawingAndNoteRecords(ours), DrawingAndNoteRecords(folder.File("again.xls")));
    // So does the whole file: the used area written first already leaves the deleted row out.
    EXPECT_TRUE(saved == savedAgain);
  }
}

// A comment shape taken out of the drawing's shapes behind its note's back:
// removing the note reports it (message 20), and the note goes all the
// same.
TEST(SheetNotes, ANoteWhoseShapeLeftTheDrawingIsMessage20WhereItIsRemoved) {
  SetFileFormatMode(1);
  {
    TXlsTestBook book(plat::ReadFileBytes(DataPath("drawingrecords", "drawings.xls")));
    // Declared after the book so that it goes first: it leaves the drawing's
    // caches.
    std::unique_ptr<TEscherRecord> detached;
    TSheet& sheet = book.Book.Sheet(0);
    auto* note = dynamic_cast<TNoteRecord*>(sheet.Notes.Find(4, 2));
    ASSERT_NE(nullptr, note);
    TEscherClientDataRecord* data = note->FindShape(*sheet.Drawing);
    ASSERT_NE(nullptr, data);
    TEscherRecord* root = data->FindRoot();
    ASSERT_NE(nullptr, root);
    detached = data->Patriarch()->ContainedRecords.Extract(root);
    EXPECT_EQ(EscherMsg::ErrLoadingEscher,
              dzv::testing::XlsMessageOf([&] { book.Book.DeleteRange(0, TXlsCellRange::Create(4, 2, 4, 2), true, 0); }));
    EXPECT_EQ(nullptr, sheet.Notes.Find(4, 2));
    EXPECT_EQ(1, sheet.Notes.NoteCount());
  }
  SUCCEED();
}

// Sheets copied with their notes: the copies' notes are bound to the copied
// shapes (their texts come from the copy's drawing), and a note deleted in a
// copy takes the copy's shape, not the source's.
TEST(SheetNotes, CopiedSheetsBindTheirNotesToTheirOwnShapes) {
  SetFileFormatMode(1);
  TXlsTestBook book(plat::ReadFileBytes(DataPath("drawingrecords", "drawings.xls")));
  book.Book.InsertSheets(0, nullptr, 1, 0);
  TSheet& copy = book.Book.Sheet(0);
  TSheet& source = book.Book.Sheet(1);
  ASSERT_EQ(2, copy.Notes.NoteCount());
  for (const auto& [row, col] : std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {4, 2}}) {
    auto* ours = dynamic_cast<TNoteRecord*>(copy.Notes.Find(row, col));
    auto* theirs = dynamic_cast<TNoteRecord*>(source.Notes.Find(row, col));
    ASSERT_NE(nullptr, ours);
    ASSERT_NE(nullptr, theirs);
    EXPECT_NE(nullptr, ours->FindShape(*copy.Drawing));
    EXPECT_NE(ours->FindShape(*copy.Drawing), theirs->FindShape(*source.Drawing));
    EXPECT_EQ(ours->GetText(*copy.Drawing), theirs->GetText(*source.Drawing));
    EXPECT_NE(u"", ours->GetText(*copy.Drawing));
  }
  const int32_t sourceObjects = source.Drawing->ObjectCount(), copyObjects = copy.Drawing->ObjectCount();
  book.Book.DeleteRange(0, Rows(4, 4), false, 2);
  EXPECT_EQ(copyObjects - 1, copy.Drawing->ObjectCount());
  EXPECT_EQ(sourceObjects, source.Drawing->ObjectCount());
  EXPECT_EQ(2, source.Notes.NoteCount());
}

// The source's comments placed at the cells given for each: pairs of the
// source cell and a cell that shows its comment.
std::string Placed(const std::string& notes, const std::vector<std::pair<std::string, std::string>>& cells) {
  std::map<std::string, std::string> rest;
  std::istringstream in(notes);
  std::string line;
  while (std::getline(in, line)) {
    const size_t second = line.find(' ', line.find(' ') + 1);
    rest[line.substr(0, second)] = line.substr(second);
  }
  std::map<std::pair<int32_t, int32_t>, std::string> placed;
  for (const auto& [from, to] : cells) {
    placed[CellKey(to)] = to + rest.at(from) + "\n";
  }
  std::string out;
  for (const auto& [key, text] : placed) out += text;
  return out;
}

// Cells copied with their comments (a block copied, copied rows and
// columns inserted): each copy has a comment shape of its own with the
// source's text and box beside its cell, xlrd reads the comments at the
// copies, and our save saves again to the same bytes.
TEST(SheetNotes, CopiedCellsTakeTheirCommentsAlong) {
  SetFileFormatMode(1);
  const fs::path source = DataPath("drawingrecords", "drawings.xls");
  const std::string original = XlrdPrint(source, kNotes);
  struct TStep {
    const char* Name;
    std::function<void(TWorkbook&)> Apply;
    std::vector<std::pair<std::string, std::string>> Cells;
    // The copy of C5 and the objects added.
    std::pair<int32_t, int32_t> CopyAt;
    int32_t Added;
  };
  const std::vector<TStep> steps = {
      {"C5 copied to E10", [](TWorkbook& b) { b.CopyRange(0, TXlsCellRange::Create(4, 2, 4, 2), 9, 4, 0, false); },
       {{"0 0", "0 0"}, {"4 2", "4 2"}, {"4 2", "9 4"}}, {9, 4}, 1},
      {"C5 copied over A1", [](TWorkbook& b) { b.CopyRange(0, TXlsCellRange::Create(4, 2, 4, 2), 0, 0, 0, false); },
       {{"4 2", "0 0"}, {"4 2", "4 2"}}, {0, 0}, 0},
      {"A1:C5 copied to B2, formulas and comments",
       [](TWorkbook& b) { b.CopyRange(0, TXlsCellRange::Create(0, 0, 4, 2), 1, 1, 1, false); },
       // C5 lies inside the copy, under an empty cell: its comment goes.
       {{"0 0", "0 0"}, {"0 0", "1 1"}, {"4 2", "5 3"}}, {5, 3}, 1},
      {"row 5 copied twice below it",
       [](TWorkbook& b) { b.InsertAndCopyRange(0, Rows(4, 4), 6, 0, 2, 0, 2, 0); },
       {{"0 0", "0 0"}, {"4 2", "4 2"}, {"4 2", "6 2"}, {"4 2", "7 2"}}, {7, 2}, 2},
      {"row 5 copied above it", [](TWorkbook& b) { b.InsertAndCopyRange(0, Rows(4, 4), 1, 0, 1, 0, 2, 0); },
       {{"0 0", "0 0"}, {"4 2", "5 2"}, {"4 2", "1 2"}}, {1, 2}, 1},
      {"column C copied right of it", [](TWorkbook& b) { b.InsertAndCopyRange(0, Cols(2, 2), 0, 4, 0, 1, 3, 0); },
       {{"0 0", "0 0"}, {"4 2", "4 2"}, {"4 2", "4 4"}}, {4, 4}, 1},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.Name);
    TXlsTestBook book(plat::ReadFileBytes(source));
    TSheet& sheet = book.Book.Sheet(0);
    const std::pair<int32_t, int32_t> box = BoxOffset(sheet, 4, 2);
    const plat::UString text = sheet.Notes.Find(4, 2)->GetText(*sheet.Drawing);
    const int32_t objects = sheet.Drawing->ObjectCount();
    step.Apply(book.Book);
    EXPECT_EQ(objects + step.Added, sheet.Drawing->ObjectCount());
    auto* copy = dynamic_cast<TNoteRecord*>(sheet.Notes.Find(step.CopyAt.first, step.CopyAt.second));
    ASSERT_NE(nullptr, copy);
    EXPECT_FALSE(copy->ShapeToCopy);
    EXPECT_EQ(text, copy->GetText(*sheet.Drawing));
    // A box cannot go above the first row.
    EXPECT_EQ(std::make_pair(std::max(box.first, -step.CopyAt.first), box.second),
              BoxOffset(sheet, step.CopyAt.first, step.CopyAt.second));
    // Every note has a shape of its own.
    std::set<int32_t> ids;
    sheet.Notes.ForEach([&](int32_t, int32_t, const TBaseNoteRecord& note) {
      EXPECT_TRUE(ids.insert(note.IdObj).second);
      EXPECT_NE(u"", NoteText(*sheet.Drawing, note.IdObj));
    });
    EXPECT_EQ(static_cast<int32_t>(step.Cells.size()), sheet.Notes.NoteCount());
    TempFolder folder;
    const fs::path ours = folder.File("ours.xls");
    const plat::TBytes saved = book.Save();
    WriteFile(ours, saved);
    EXPECT_EQ(Placed(original, step.Cells), XlrdPrint(ours, kNotes));
    TXlsTestBook again(saved);
    EXPECT_TRUE(saved == again.Save());
  }
}

// The shape of a copied note taken out of the drawing behind its back: a
// block copy stops with message 20 before anything changed; copied rows go
// in without the note, and the message follows.
TEST(SheetNotes, ACopiedNoteWhoseShapeLeftTheDrawingIsMessage20) {
  SetFileFormatMode(1);
  for (const bool block : {true, false}) {
    SCOPED_TRACE(block ? "block" : "rows");
    TXlsTestBook book(plat::ReadFileBytes(DataPath("drawingrecords", "drawings.xls")));
    std::unique_ptr<TEscherRecord> detached;
    TSheet& sheet = book.Book.Sheet(0);
    auto* note = dynamic_cast<TNoteRecord*>(sheet.Notes.Find(4, 2));
    ASSERT_NE(nullptr, note);
    TEscherClientDataRecord* data = note->FindShape(*sheet.Drawing);
    ASSERT_NE(nullptr, data);
    TEscherRecord* root = data->FindRoot();
    detached = data->Patriarch()->ContainedRecords.Extract(root);
    const int32_t objects = sheet.Drawing->ObjectCount();
    EXPECT_EQ(EscherMsg::ErrLoadingEscher, dzv::testing::XlsMessageOf([&] {
                if (block)
                  book.Book.CopyRange(0, TXlsCellRange::Create(0, 0, 4, 2), 10, 0, 0, false);
                else
                  book.Book.InsertAndCopyRange(0, Rows(4, 4), 6, 0, 1, 0, 2, 0);
              }));
    EXPECT_EQ(objects, sheet.Drawing->ObjectCount());
    EXPECT_EQ(2, sheet.Notes.NoteCount());
    EXPECT_NE(nullptr, sheet.Notes.Find(4, 2));
    EXPECT_NE(nullptr, sheet.Notes.Find(0, 0));
    // Freed before the book: it leaves the drawing's caches.
    detached.reset();
  }
}

// A comment's shape deleted through the drawing's objects takes its note
// along: xlrd reads only the other comment, and no NOTE names a missing
// object.
TEST(SheetNotes, DeletingACommentShapeDeletesItsNote) {
  SetFileFormatMode(1);
  const fs::path source = DataPath("drawingrecords", "drawings.xls");
  const std::string original = XlrdPrint(source, kNotes);
  TXlsTestBook book(plat::ReadFileBytes(source));
  TSheet& sheet = book.Book.Sheet(0);
  auto* note = dynamic_cast<TNoteRecord*>(sheet.Notes.Find(4, 2));
  ASSERT_NE(nullptr, note);
  TEscherClientDataRecord* data = note->FindShape(*sheet.Drawing);
  ASSERT_NE(nullptr, data);
  TSheetDrawingObjects objects = static_cast<TEscherDrawing&>(*sheet.Drawing).Objects(&sheet.Notes);
  int32_t index = -1;
  for (int32_t i = 0; i < objects.ObjectCount(); ++i)
    if (objects.GetObjectContainer(i) == data->FindRoot()) index = i;
  ASSERT_GE(index, 0);
  const int32_t count = objects.ObjectCount();
  objects.DeleteObject(index);
  EXPECT_EQ(count - 1, objects.ObjectCount());
  EXPECT_EQ(nullptr, sheet.Notes.Find(4, 2));
  EXPECT_EQ(1, sheet.Notes.NoteCount());
  TempFolder folder;
  const fs::path ours = folder.File("ours.xls");
  const plat::TBytes saved = book.Save();
  WriteFile(ours, saved);
  EXPECT_EQ(Moved(original, {{"4 2", ""}}), XlrdPrint(ours, kNotes));
  TXlsTestBook again(saved);
  EXPECT_TRUE(saved == again.Save());
  // Other objects leave the notes alone.
  const int32_t notes = sheet.Notes.NoteCount();
  for (int32_t i = objects.ObjectCount() - 1; i >= 0; --i) {
    const TEscherClientDataRecord* cd = objects.GetObjectClientData(i);
    const auto* obj = cd != nullptr ? dynamic_cast<const TMsObj*>(cd->ClientData.get()) : nullptr;
    if (obj != nullptr && obj->GetObjType() != 25) {
      objects.DeleteObject(i);
      break;
    }
  }
  EXPECT_EQ(notes, sheet.Notes.NoteCount());
}

// Authors as the notes hold them: kept whole, listed once each in cell
// order as they are saved.
TEST(SheetNotes, TheAuthorListOfALoadedSheet) {
  TXlsTestBook book(plat::ReadFileBytes(DataPath("drawingrecords", "drawings.xls")));
  TNoteList& notes = book.Book.Sheet(0).Notes;
  const TNoteAuthorList authors = BuildAuthorList(notes);
  EXPECT_EQ(std::vector<plat::UString>{u"Dravix"}, authors.GetAuthors());
  notes.Find(4, 2)->Author = plat::UString(60, u'z');
  EXPECT_EQ(plat::UString(60, u'z'), notes.Find(4, 2)->Author);
  EXPECT_EQ(plat::UString(54, u'z'), notes.Find(4, 2)->GetAuthorForSave());
  EXPECT_EQ((std::vector<plat::UString>{u"Dravix", plat::UString(54, u'z')}), BuildAuthorList(notes).GetAuthors());
  EXPECT_FALSE(notes.HasNotesInRow(1));
  EXPECT_FALSE(notes.HasNotesInRow(70000));
  EXPECT_TRUE(notes.HasNotesInRow(0));
}

}  // namespace sheet_notes_test
}  // namespace
}  // namespace dzv
