// Cell comments: a new NOTE with its comment shape (body, object id, text),
// range messages, a NOTE whose shape is gone, moves, copies and deletion of
// the shape; a "Hello" comment on B2 read by xlrd and kept by LibreOffice's
// conversion, where openpyxl finds it.

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "EscherTestKit.h"
#include "RecordTestKit.h"
#include "legacyxls/DrawingRecordStream.h"
#include "legacyxls/EscherDrawingGroup.h"
#include "legacyxls/XlsDrawing.h"
#include "legacyxls/XlsNotes.h"

namespace legacyxls {
namespace {

// Anchors a comment box from the cell's row to four rows below and from one column right of the
// cell to three right, so a box's anchor column is the comment's column plus one, as the
// expectations built from All() rely on.
TImageProperties Box(int32_t row, int32_t col) {
  TImageProperties p;
  p.Row1 = row;
  p.Col1 = col + 1;
  p.Row2 = row + 4;
  p.Col2 = col + 3;
  return p;
}

struct ShapeSheet {
  TDrawingGroup Group;
  TDrawing Dwg{&Group};
  kit::FixedSheet Size;
  // The patriarch holds one record besides the comment shapes, so with no comments left this
  // returns 0.
  int32_t Shapes() { return Dwg.RecordCache().Patriarch->FContainedRecords.Count() - 1; }
};

TEST(XlsNotes, NewCommentAndItsShape) {
  ShapeSheet s;
  // Object ids are handed out in creation order, so this note gets 1 and the next one 2.
  auto note = TNoteRecord::CreateFromData(1, 1, u"Hello", &s.Dwg, Box(1, 1), &s.Size);
  EXPECT_EQ(kit::Hex(note->Data.data(), note->Data.size()), "010001000000010000000000");
  EXPECT_EQ(note->ObjId(), 1);
  EXPECT_EQ(note->Text(), u"Hello");
  note->SetText(u"\u4E2D\u6587");
  EXPECT_EQ(note->Text(), u"\u4E2D\u6587");
  auto second = TNoteRecord::CreateFromData(4, 2, u"", &s.Dwg, Box(4, 2), &s.Size);
  EXPECT_EQ(second->ObjId(), 2);
  EXPECT_EQ(second->Text(), u"");
  EXPECT_EQ(s.Shapes(), 2);

  // Row and column are checked before any shape is made, so the two rejected calls leave the shape
  // count at 2.
  EXPECT_EQ(kit::MessageOf([&] { TNoteRecord::CreateFromData(65536, 0, u"x", &s.Dwg, Box(0, 0), &s.Size); }),
            "The index \"65536\" of the property \"Row\" is not in the range 0-65535");
  EXPECT_EQ(kit::MessageOf([&] { TNoteRecord::CreateFromData(0, 256, u"x", &s.Dwg, Box(0, 0), &s.Size); }),
            "The index \"256\" of the property \"Column\" is not in the range 0-255");
  EXPECT_EQ(s.Shapes(), 2);
}

TEST(XlsNotes, ShapeRemovedFirstIsNotTouchedAgain) {
  ShapeSheet s;
  auto note = TNoteRecord::CreateFromData(6, 1, u"Gone", &s.Dwg, Box(6, 1), &s.Size);
  // The drawing deletes the comment's shape with its rows (a loaded comment
  // anchored to move and size with its cells).
  s.Dwg.DeleteShapeOf(s.Dwg.FindObjId(note->ObjId()));
  // Once its shape is gone the note has no drawing: its text reads empty and SetText and
  // RemoveShape do nothing, but row moves still apply.
  EXPECT_EQ(note->Dwg(), nullptr);
  EXPECT_EQ(note->Text(), u"");
  note->SetText(u"ignored");
  note->RemoveShape();  // nothing left to remove
  TSheetInfo info;
  // Inserting two rows at row 0 moves the note from row 6 to 8.
  note->ArrangeInsertRowsAndCols(0, 2, 0, 0, info);
  EXPECT_EQ(note->Row(), 8);
  note.reset();  // freeing never touches the drawing
  EXPECT_EQ(s.Shapes(), 0);
}

TEST(XlsNotes, MovedCopiedAndDeletedWithTheirShapes) {
  ShapeSheet s;
  auto note = TNoteRecord::CreateFromData(2, 1, u"Moved", &s.Dwg, Box(2, 1), &s.Size);
  TSheetInfo info;
  // Three rows inserted at row 1 move row 2 to 5, and the shape's anchor moves with it.
  note->ArrangeInsertRowsAndCols(1, 3, 0, 0, info);
  EXPECT_EQ(note->Row(), 5);
  // If FindRoot returned null, -1 fails the check instead of dereferencing it.
  EXPECT_EQ(s.Dwg.FindObjId(1)->FindRoot() ? static_cast<TEscherSpContainerRecord*>(s.Dwg.FindObjId(1)->FindRoot())
                                                 ->Row()
                                           : -1,
            5);

  // The copy is offset by 10 rows to row 15, gets a fresh object id and a shape of its own, so the
  // sheet holds two shapes and removing the original's leaves the copy's text intact.
  std::unique_ptr<TBaseRecord> b = note->DoCopyTo();
  auto* copy = static_cast<TNoteRecord*>(b.get());
  copy->ArrangeCopyRowsAndCols(10, 0);
  EXPECT_EQ(copy->Row(), 15);
  EXPECT_EQ(copy->ObjId(), 2);
  EXPECT_NE(copy->Dwg(), note->Dwg());
  EXPECT_EQ(copy->Text(), u"Moved");
  EXPECT_EQ(s.Shapes(), 2);
  EXPECT_EQ(static_cast<TEscherSpContainerRecord*>(copy->Dwg()->FindRoot())->Row(), 15);

  note->RemoveShape();
  EXPECT_EQ(s.Shapes(), 1);
  EXPECT_EQ(copy->Text(), u"Moved");
}


// "Hello" on B2 of a LibreOffice workbook whose drawings are replaced by ours.
TEST(XlsNotes, HelloOnB2ReadByXlrdAndLibreOffice) {
  kit::Scratch scratch;
  const plat::TBytes source = kit::OurStream(
      kit::ReadBytes(kit::fs::path(DVX_TEST_DATA_DIR) / "legacyxls" / "lo_columns.xls"), u"Workbook");
  ShapeSheet s;
  // The drawing group is made ready before the comment's shape is added, and is saved on its own
  // as the workbook's group bytes.
  s.Group.EnsureDwgGroup();
  auto note = TNoteRecord::CreateFromData(1, 1, u"Hello", &s.Dwg, Box(1, 1), &s.Size);
  const plat::TBytes groupBytes = kit::SaveWith([&](TOle2File& f) { s.Group.SaveToStream(f); });
  const plat::TBytes sheetBytes = kit::SaveWith([&](TOle2File& f) {
    s.Dwg.SaveToStream(f);
    note->SaveToStream(f);
  });
  // 0x00EB and 0x00EC are the BIFF8 drawing-group and drawing records: the first block of them
  // becomes our group, the second our sheet drawing followed by the NOTE, and any later block is
  // dropped.
  const plat::TBytes stream = kit::ReplaceRecords(
      source, [](uint16_t id) { return id == 0x00EB || id == 0x00EC; },
      [&](int block) { return block == 0 ? groupBytes : block == 1 ? sheetBytes : plat::TBytes(); });
  const kit::fs::path xls = scratch / "note.xls";
  kit::WriteBytes(xls, kit::WrapWorkbook(stream));

  std::string out;
  // xlrd keys cell notes by zero-based (row, column), so (1, 1) is B2.
  ASSERT_EQ(kit::RunCommand(DVX_TEST_PYTHON " -c \"import sys, xlrd\n"
                            "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                            "print(repr({k: v.text for k, v in s.cell_note_map.items()}))\" " +
                                kit::Quoted(xls),
                            out),
            0)
      << out;
  EXPECT_EQ(out, "{(1, 1): 'Hello'}\n");
  // A profile inside the scratch directory keeps the headless conversion apart from the user's own
  // settings.
  ASSERT_EQ(kit::RunCommand("cd " + kit::Quoted(scratch / "") + " && soffice -env:UserInstallation=file://" +
                                (scratch / "profile").string() + " --headless --convert-to xlsx note.xls >/dev/null 2>&1",
                            out),
            0);
  ASSERT_EQ(kit::RunCommand(DVX_TEST_PYTHON " -c \"import sys, openpyxl\n"
                            "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                            "print([(c.coordinate, c.comment.text) for r in ws.iter_rows() for c in r if c.comment])\" " +
                                kit::Quoted(scratch / "note.xlsx"),
                            out),
            0)
      << out;
  EXPECT_EQ(out, "[('B2', 'Hello')]\n");
}

}  // namespace
}  // namespace legacyxls

namespace legacyxls {
namespace {

// LibreOffice's comments (Greek, and CJK and Greek texts over several
// CONTINUE records) read as xlrd reads them; drawing and NOTE records save
// byte for byte.
TEST(XlsNotes, LibreOfficeCommentsAsXlrdReadsThem) {
  // Each file is read twice, by xlrd and by our loader, and the two comment lists must agree line
  // for line.
  for (const char* name : {"legacyxls/lo_comments.xls", "drawingrecords/drawings.xls"}) {
    SCOPED_TRACE(name);
    const kit::fs::path file = kit::fs::path(DVX_TEST_DATA_DIR) / name;
    std::string expected;
    ASSERT_EQ(kit::RunCommand(DVX_TEST_PYTHON " -c \"import sys, xlrd\n"
                              "b = xlrd.open_workbook(sys.argv[1])\n"
                              "for i, s in enumerate(b.sheets()):\n"
                              "  for (r, c), n in sorted(s.cell_note_map.items()):\n"
                              "    sys.stdout.buffer.write(('%d %d %d %s\\n' % (i, r, c, n.text)).encode('utf-8'))\" " +
                                  kit::Quoted(file),
                              expected),
              0);
    TDrawingRecordStream book;
    kit::LoadDrawingBook(file, book);
    std::vector<std::string> lines;
    int sheet = -1;
    TEscherTree* tree = nullptr;
    for (auto& item : book.Items) {
      // 0x0809 is the BIFF8 BOF record; the first one opens the workbook globals, so worksheet n
      // is reached at sheet n + 1, hence sheet - 1 below, and clearing tree keeps a note from
      // matching the previous sheet's drawing.
      if (item.Record && item.Record->Id == 0x0809) {
        ++sheet;
        tree = nullptr;
      }
      if (item.Tree && sheet >= 0) tree = item.Tree.get();
      auto* note = dynamic_cast<TNoteRecord*>(item.Record.get());
      if (!note) continue;
      ASSERT_NE(tree, nullptr);
      std::string text = "(no shape)";
      // Text boxes carry client data too, so they are skipped; the text is read from the text box
      // in the same shape container as the client data whose object id matches the note's.
      for (int32_t i = 0; i < tree->Cache().Obj->Count(); ++i) {
        TEscherClientDataRecord* cd = tree->Cache().Obj->Items(i);
        if (dynamic_cast<TEscherClientTextBoxRecord*>(cd) || cd->ObjId() != note->ObjId()) continue;
        auto* top = dynamic_cast<TEscherContainerRecord*>(cd->FindRoot());
        auto* box = top ? top->FindRec<TEscherClientTextBoxRecord>() : nullptr;
        text = box ? plat::ToUtf8(box->Value()) : "(no text box)";
      }
      lines.push_back(std::to_string(sheet - 1) + " " + std::to_string(note->Row()) + " " +
                      std::to_string(note->Column()) + " " + text + "\n");
    }
    // Sorting makes the comparison independent of the order in which records appear in the stream.
    std::sort(lines.begin(), lines.end());
    std::string got;
    for (const auto& l : lines) got += l;
    EXPECT_EQ(got, expected);

    // Written back: NOTE records and the drawings as the file has them.
    const plat::TBytes saved = kit::SaveDrawingBook(book);
    // Walks the stream as records of a 2-byte id and a 2-byte length, stops at an all-zero header,
    // and keeps every NOTE (0x001C) whole, header included.
    const auto notes = [](const plat::TBytes& stream) {
      std::vector<plat::TBytes> out;
      for (size_t p = 0; p + 4 <= stream.size();) {
        const uint16_t id = GetWord(stream, p), n = GetWord(stream, p + 2);
        if (id == 0 && n == 0) break;
        if (id == 0x001C) out.emplace_back(stream.begin() + static_cast<long>(p), stream.begin() + static_cast<long>(p + 4 + n));
        p += 4u + n;
      }
      return out;
    };
    // Saved NOTE records must match the source byte for byte, and there must be one per comment
    // found.
    EXPECT_EQ(notes(saved), notes(kit::OurStream(kit::ReadBytes(file), u"Workbook")));
    EXPECT_EQ(notes(saved).size(), lines.size());
    kit::Scratch scratch;
    kit::WriteBytes(scratch / "saved.xls", kit::WrapWorkbook(saved));
    const std::string walker =
        DVX_TEST_PYTHON " " + kit::Quoted(kit::fs::path(DVX_TEST_DATA_DIR) / "drawingrecords" / "escher_walker.py");
    std::string ours, theirs;
    // The walker's dump of drawing 0 from the saved and the source file must be identical and not
    // empty.
    ASSERT_EQ(kit::RunCommand(walker + " --drawing-hex 0 " + kit::Quoted(scratch / "saved.xls"), ours), 0);
    ASSERT_EQ(kit::RunCommand(walker + " --drawing-hex 0 " + kit::Quoted(file), theirs), 0);
    EXPECT_FALSE(theirs.empty());
    EXPECT_EQ(ours, theirs);
  }
}

}  // namespace
}  // namespace legacyxls

namespace legacyxls {
namespace {

TEST(XlsNotes, DeletedRowTakesItsCommentAndShape) {
  TDrawingGroup group;
  TDrawing dwg(&group);
  kit::FixedSheet size;
  TNoteList notes;
  // Items(row) groups notes per row in column order, so "third" at column 0 comes before "second"
  // at column 3.
  notes.AddNewComment(2, 1, u"first", &dwg, Box(2, 1), &size);
  notes.AddNewComment(6, 3, u"second", &dwg, Box(6, 3), &size);
  notes.AddNewComment(6, 0, u"third", &dwg, Box(6, 0), &size);
  ASSERT_EQ(notes.Items(6)->Count(), 2);
  EXPECT_EQ(notes.Items(6)->Items(0)->Text(), u"third");
  TSheetInfo info;
  // Deleting row 2 drops "first" with its shape and moves row 6 up to 5; the patriarch keeps its
  // extra record and the two remaining shapes.
  dwg.DeleteRows(2, 1, info, &size);  // comment boxes are left to their NOTEs
  notes.DeleteRows(2, 1, info);
  EXPECT_EQ(dwg.RecordCache().Patriarch->FContainedRecords.Count(), 3);
  ASSERT_NE(notes.Items(5), nullptr);
  EXPECT_EQ(notes.Items(5)->Count(), 2);
  EXPECT_EQ(notes.Items(6), nullptr);
  TNoteRecord* second = notes.Items(5)->Items(1);
  EXPECT_EQ(second->Text(), u"second");
  EXPECT_EQ(static_cast<TEscherSpContainerRecord*>(second->Dwg()->FindRoot())->Row(), 5);
  // Each NOTE record here takes 16 bytes in the stream, so two make 32.
  EXPECT_EQ(notes.TotalSize(), 2 * 16);
  EXPECT_EQ(kit::SaveWith([&](TOle2File& f) { notes.SaveToStream(f); }).size(), 32u);
}

}  // namespace
}  // namespace legacyxls

namespace legacyxls {
namespace {

struct NoteSheet {
  TDrawingGroup Group;
  TDrawing Dwg{&Group};
  kit::FixedSheet Size;
  TNoteList Notes;
  TSheetInfo Info;
  // (row, column, text, box row, box column) of every comment, row by row.
  std::vector<std::tuple<int, int, std::u16string, int, int>> All() {
    std::vector<std::tuple<int, int, std::u16string, int, int>> v;
    Notes.ForEach([&](TNoteRecord& n) {
      // Each comment's box row and anchor column are read from the root of its shape container.
      auto* box = static_cast<TEscherSpContainerRecord*>(n.Dwg()->FindRoot());
      v.emplace_back(n.Row(), n.Column(), std::u16string(n.Text()), box->Row(), box->ClientAnchor->Col());
    });
    return v;
  }
  std::vector<int> ObjIds() {
    std::vector<int> v;
    Notes.ForEach([&](TNoteRecord& n) { v.push_back(n.ObjId()); });
    return v;
  }
};

TEST(XlsNotes, CopiedRowsAndColumnsGetTheirOwnShapes) {
  NoteSheet s;
  s.Notes.AddNewComment(2, 1, u"a", &s.Dwg, Box(2, 1), &s.Size);
  s.Notes.AddNewComment(3, 4, u"b", &s.Dwg, Box(3, 4), &s.Size);
  s.Notes.AddNewComment(9, 0, u"below", &s.Dwg, Box(9, 0), &s.Size);
  // Two copies of rows 2-3 at row 10: the comment of row 9 stays, the
  // copies come at rows 10-13.
  s.Notes.InsertAndCopyRows(2, 3, 10, 2, s.Info);
  using T = std::tuple<int, int, std::u16string, int, int>;
  // The first copy of rows 2-3 takes rows 10-11 and the second 12-13, with boxes moved along; the
  // four new notes get object ids 4 to 7 after the three originals, so the patriarch holds seven
  // shapes plus its extra record.
  EXPECT_EQ(s.All(), (std::vector<T>{{2, 1, u"a", 2, 2},
                                     {3, 4, u"b", 3, 5},
                                     {9, 0, u"below", 9, 1},
                                     {10, 1, u"a", 10, 2},
                                     {11, 4, u"b", 11, 5},
                                     {12, 1, u"a", 12, 2},
                                     {13, 4, u"b", 13, 5}}));
  EXPECT_EQ(s.ObjIds(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(s.Dwg.RecordCache().Patriarch->FContainedRecords.Count(), 8);

  // A copy of row 9 above itself: the source moves down first.
  s.Notes.InsertAndCopyRows(9, 9, 5, 1, s.Info);
  // The row inserted at 5 pushes the source from row 9 to 10 before copying, so sorted by row the
  // copy at 5 comes third and the moved source, its box at row 10, fourth.
  EXPECT_EQ(std::get<0>(s.All()[2]), 5);
  EXPECT_EQ(std::get<2>(s.All()[2]), u"below");
  EXPECT_EQ(std::get<3>(s.All()[3]), 10);

  // Column 4 copied once to column 0: everything at or right of it moves.
  NoteSheet c;
  c.Notes.AddNewComment(1, 4, u"x", &c.Dwg, Box(1, 4), &c.Size);
  c.Notes.AddNewComment(1, 2, u"y", &c.Dwg, Box(1, 2), &c.Size);
  // Inserting one column at 0 moves "x" from 4 to 5 and "y" from 2 to 3, and the copy of column 4
  // lands at 0.
  c.Notes.InsertAndCopyCols(4, 4, 0, 1, c.Info);
  EXPECT_EQ(c.All(), (std::vector<T>{{1, 0, u"x", 1, 1}, {1, 3, u"y", 1, 4}, {1, 5, u"x", 1, 6}}));
  const plat::TBytes saved = kit::SaveWith([&](TOle2File& f) { c.Dwg.SaveToStream(f); });
  // The size the drawing reports must equal the byte count it actually writes.
  EXPECT_EQ(c.Dwg.TotalSize(), static_cast<int64_t>(saved.size()));
}

TEST(XlsNotes, DeletedColumnsTakeTheirComments) {
  NoteSheet s;
  s.Notes.AddNewComment(1, 1, u"gone", &s.Dwg, Box(1, 1), &s.Size);
  s.Notes.AddNewComment(1, 5, u"moves", &s.Dwg, Box(1, 5), &s.Size);
  s.Notes.AddNewComment(4, 2, u"gone too", &s.Dwg, Box(4, 2), &s.Size);
  // Columns 1-2 go, taking "gone" and "gone too" with their shapes, while column 5 moves left to
  // 3, leaving one shape and one 16-byte NOTE.
  s.Dwg.DeleteCols(1, 2, s.Info, &s.Size);
  s.Notes.DeleteCols(1, 2, s.Info);
  using T = std::tuple<int, int, std::u16string, int, int>;
  EXPECT_EQ(s.All(), (std::vector<T>{{1, 3, u"moves", 1, 4}}));
  EXPECT_EQ(s.Dwg.RecordCache().Patriarch->FContainedRecords.Count(), 2);
  EXPECT_EQ(s.Notes.TotalSize(), 16);
}

}  // namespace
}  // namespace legacyxls
