// A sheet's drawing: the first picture of a workbook (skeleton, shape and
// object ids, records as written), comment boxes and drop-downs, pictures by
// index, and shapes following deleted and copied rows.

#include <gtest/gtest.h>

#include "EscherTestKit.h"
#include "RecordTestKit.h"
#include "legacyxls/EscherBlips.h"
#include "legacyxls/EscherClientData.h"
#include "legacyxls/EscherDrawingGroup.h"
#include "legacyxls/EscherOPT.h"
#include "legacyxls/XlsDrawing.h"
#include "platform/rtl/Stream.h"

namespace legacyxls {
namespace {

plat::TBytes Png() { return kit::ReadBytes(kit::fs::path(DVX_TEST_DATA_DIR) / "drawingrecords" / "picture.png"); }

struct DrawingBook {
  TDrawingGroup Group;
  // Declared after Group, so Group is already constructed when its address is handed to the
  // drawing.
  TDrawing Dwg{&Group};
  kit::FixedSheet Sheet;
  // Writes only this drawing's records into a memory file; the tests split these bytes into
  // records and compare their total with TotalSize.
  plat::TBytes Save() const {
    return kit::SaveWith([&](TOle2File& f) { Dwg.SaveToStream(f); });
  }
  // Reads the shape id from the SP child of a shape container; r has to be such a container.
  uint32_t ShapeIdOf(TEscherRecord* r) { return static_cast<TEscherSpContainerRecord*>(r)->SP->ShapeId(); }
  // The container holding every shape of the sheet; its first child is the group's own shape, then
  // one child per added shape.
  TEscherContainerRecord* Patriarch() { return Dwg.RecordCache().Patriarch; }
};

TEST(XlsDrawing, FirstPictureOfAWorkbook) {
  DrawingBook b;
  // ImageProps reads as first row, first column, last row, last column: row 2 column 1 to row 6
  // column 4, as GetDrawingRow(0) and Col2 confirm below.
  b.Dwg.AddImage(Png(), TXlsImgTypes::xli_Png, kit::ImageProps(2, 1, 6, 4), TDzvAnchorType::at_MoveAndResize, &b.Sheet);
  TEscherContainerRecord* root = b.Dwg.Tree().Root();
  ASSERT_NE(root, nullptr);
  // A fresh drawing's root holds two records, the DG record first.
  ASSERT_EQ(root->FContainedRecords.Count(), 2);
  auto* dg = dynamic_cast<TEscherDgRecord*>(root->FContainedRecords.Items(0));
  ASSERT_NE(dg, nullptr);
  // The first drawing of a group gets drawing id 1.
  EXPECT_EQ(dg->Instance(), 1);
  TEscherContainerRecord* patriarch = b.Patriarch();
  ASSERT_EQ(patriarch->FContainedRecords.Count(), 2);
  auto* own = static_cast<TEscherContainerRecord*>(patriarch->FContainedRecords.Items(0));
  ASSERT_EQ(own->FContainedRecords.Count(), 2);
  EXPECT_EQ(own->FContainedRecords.Items(0)->Id, 0xF009);
  // The patriarch's own shape takes 1024 and the picture 1025; the group's maximum is one past the
  // last id used, 1026. Drawing 1 starts at 1024, drawing 2 at 2048 in CopyOfADrawing.
  EXPECT_EQ(b.ShapeIdOf(own), 1024u);
  EXPECT_EQ(b.ShapeIdOf(patriarch->FContainedRecords.Items(1)), 1025u);
  EXPECT_EQ(b.Group.Dgg()->MaxShapeId(), 1026u);
  // Object ids count from 1 within a drawing; the picture's OBJ is the first entry of the cache's
  // Obj list.
  EXPECT_EQ(b.Dwg.RecordCache().MaxObjId, 1);
  EXPECT_EQ(b.Dwg.FindObjId(1), b.Dwg.RecordCache().Obj->Items(0));
  EXPECT_EQ(b.Dwg.DrawingCount(), 1);
  EXPECT_EQ(b.Dwg.GetDrawingRow(0), 2);
  EXPECT_EQ(b.Dwg.GetAnchor(0).Col2, 4);

  // MSODRAWING ending right after the client data atom, then the OBJ.
  const plat::TBytes saved = b.Save();
  // Exactly two records: the MSODRAWING and the picture's OBJ, whose body is 38 bytes.
  const auto sizes = kit::RecordSizes(saved);
  ASSERT_EQ(sizes.size(), 2u);
  EXPECT_EQ(sizes[0].first, 0x00EC);
  EXPECT_EQ(sizes[1], std::make_pair(uint16_t{0x005D}, size_t{38}));
  // Past the 4-byte record header, the last eight bytes of the MSODRAWING body are an Escher
  // header whose length field is zero, so nothing follows the client data atom inside this record.
  EXPECT_EQ(kit::Hex(saved.data() + 4 + sizes[0].second - 8, 8), "000011f000000000");
  // TotalSize has to equal the bytes SaveToStream writes, record headers included.
  EXPECT_EQ(b.Dwg.TotalSize(), static_cast<int64_t>(saved.size()));

  // The picture comes back out; a picture without bytes is the default one.
  plat::TMemoryStream out;
  TXlsImgTypes type;
  b.Dwg.GetDrawingFromStream(0, out, type);
  EXPECT_EQ(out.Bytes(), Png());
  // ClearImage drops the picture's bytes, and reading it back then yields the default bitmap.
  b.Dwg.ClearImage(0);
  plat::TMemoryStream out2;
  b.Dwg.GetDrawingFromStream(0, out2, type);
  EXPECT_EQ(type, TXlsImgTypes::xli_Bmp);
  // The first 14 bytes are the BMP file header placed in front of the stored default picture.
  EXPECT_EQ(plat::TBytes(out2.Bytes().begin() + 14, out2.Bytes().end()), TDrawing::DefaultPicture());
  // With one drawing only index 0 is valid; index 1 raises the engine's out-of-range message.
  EXPECT_EQ(kit::MessageOf([&] { b.Dwg.GetDrawingRow(1); }), "Index out of range (XlsEscher)");
}

TEST(XlsDrawing, CommentBoxIsFollowedByItsTxo) {
  DrawingBook b;
  // The first object of this drawing, so its object id is 1.
  TEscherClientDataRecord* note = b.Dwg.AddNewComment(kit::ImageProps(1, 1, 5, 3), &b.Sheet);
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->ObjId(), 1);
  // Item 0 is the group's own shape, item 1 the comment box.
  auto* box = b.Patriarch()->FContainedRecords.Items(1);
  auto* text = static_cast<TEscherContainerRecord*>(box)->FindRec<TEscherClientTextBoxRecord>();
  ASSERT_NE(text, nullptr);
  // Giving the box text makes the drawing write its TXO.
  text->SetValue(u"Hello");
  const auto sizes = kit::RecordSizes(b.Save());
  // After the opening MSODRAWING, in this order: the box's OBJ, a second 8-byte MSODRAWING, the
  // TXO and two records of type 0x003C.
  const std::vector<std::pair<uint16_t, size_t>> tail = {
      {0x005D, 52}, {0x00EC, 8}, {0x01B6, 18}, {0x003C, 6}, {0x003C, 16}};
  ASSERT_EQ(sizes.size(), tail.size() + 1);
  EXPECT_EQ(std::vector(sizes.begin() + 1, sizes.end()), tail);
}

TEST(XlsDrawing, RemoveAutoFilterKeepsOtherShapes) {
  DrawingBook b;
  // Empty bytes still make a picture shape; it takes object id 1.
  b.Dwg.AddImage({}, TXlsImgTypes::xli_Png, kit::ImageProps(0, 0, 1, 1), TDzvAnchorType::at_MoveAndResize, &b.Sheet);
  // One drop-down for each of the four columns in the range 1 to 4, object ids 2 to 5; the call
  // after it has a first column past its last one and adds nothing.
  b.Dwg.AddAutoFilter(3, 1, 4, &b.Sheet);
  b.Dwg.AddAutoFilter(3, 5, 4, &b.Sheet);  // none
  b.Dwg.AddNewComment(kit::ImageProps(1, 1, 5, 3), &b.Sheet);
  // Own shape, the picture, four drop-downs and the comment, which takes object id 6.
  EXPECT_EQ(b.Patriarch()->FContainedRecords.Count(), 1 + 1 + 4 + 1);
  EXPECT_EQ(b.Dwg.RecordCache().MaxObjId, 6);
  b.Dwg.RemoveAutoFilter();
  // Only the drop-downs go; object ids aren't renumbered, so the comment keeps 6 and 2 is gone.
  EXPECT_EQ(b.Patriarch()->FContainedRecords.Count(), 3);
  // The comment box isn't counted as a drawing: three shapes remain but only the picture counts.
  EXPECT_EQ(b.Dwg.DrawingCount(), 1);
  EXPECT_NE(b.Dwg.FindObjId(6), nullptr);
  EXPECT_EQ(b.Dwg.FindObjId(2), nullptr);
  EXPECT_EQ(b.Dwg.TotalSize(), static_cast<int64_t>(b.Save().size()));
}

TEST(XlsDrawing, ShapesFollowDeletedRows) {
  DrawingBook b;
  // Every shape spans columns 1 to 2; only its rows and anchor type change.
  const auto add = [&](int32_t r1, int32_t r2, TDzvAnchorType t) {
    b.Dwg.AddImage({}, TXlsImgTypes::xli_Png, kit::ImageProps(r1, 1, r2, 2), t, &b.Sheet);
  };
  add(6, 8, TDzvAnchorType::at_MoveAndResize);      // inside the rows: removed
  add(3, 12, TDzvAnchorType::at_MoveAndResize);     // over them: shrinks
  add(20, 22, TDzvAnchorType::at_MoveAndDontResize);  // below: moves up
  add(2, 4, TDzvAnchorType::at_DontMoveAndDontResize);
  // Each row test records the shape positions before the row change.
  b.Dwg.SaveObjectCoords(&b.Sheet);
  TSheetInfo info;
  // Five rows go, rows 5 to 9, as the results show: 12 − 5 = 7 and 20 − 5 = 15.
  b.Dwg.DeleteRows(5, 5, info, &b.Sheet);
  ASSERT_EQ(b.Dwg.DrawingCount(), 3);
  std::vector<std::pair<int, int>> rows;
  for (int32_t i = 0; i < b.Dwg.DrawingCount(); ++i)
    rows.emplace_back(b.Dwg.GetAnchor(i).Row1, b.Dwg.GetAnchor(i).Row2);
  // The shape lying inside the deleted rows is gone, so the remaining ones move up an index; the
  // shape that doesn't move keeps rows 2 to 4.
  EXPECT_EQ(rows, (std::vector<std::pair<int, int>>{{3, 7}, {15, 17}, {2, 4}}));
  EXPECT_EQ(b.Dwg.RecordCache().Blip->Count(), 3);
  // All four empty pictures share store entry 1; removing one lowers its references from 4 to 3.
  EXPECT_EQ(b.Group.RecordCache()->BStore->Entry(1)->References(), 3u);
}

TEST(XlsDrawing, CopiedRowsDuplicateTheirShapes) {
  DrawingBook b;
  b.Dwg.AddImage({}, TXlsImgTypes::xli_Png, kit::ImageProps(2, 1, 3, 2), TDzvAnchorType::at_MoveAndResize, &b.Sheet);
  b.Dwg.AddImage({}, TXlsImgTypes::xli_Png, kit::ImageProps(1, 1, 3, 2), TDzvAnchorType::at_MoveAndResize, &b.Sheet);
  b.Dwg.SaveObjectCoords(&b.Sheet);
  TSheetInfo info;
  // Rows 2 to 3 are copied twice to row 10; the block is two rows tall, so the copies start at
  // rows 10 and 12.
  b.Dwg.InsertAndCopyRowsAndCols(2, 3, 10, 2, 0, 0, 0, 0, info, &b.Sheet);
  // Only the shape that starts at row 2 lies in the copied rows; the one starting at row 1 isn't
  // copied, so 2 + 2 = 4.
  ASSERT_EQ(b.Dwg.DrawingCount(), 4);
  std::vector<int> firstRows;
  std::vector<uint32_t> ids;
  for (int32_t i = 0; i < b.Patriarch()->FContainedRecords.Count(); ++i) {
    auto* s = static_cast<TEscherSpContainerRecord*>(b.Patriarch()->FContainedRecords.Items(i));
    // The patriarch's own shape has no client anchor and is skipped.
    if (s->ClientAnchor) firstRows.push_back(s->Row());
    ids.push_back(s->FindRec<TEscherSPRecord>()->ShapeId());  // copies have no SP entry
  }
  EXPECT_EQ(firstRows, (std::vector<int>{2, 1, 10, 12}));
  // Copies continue the drawing's shape ids after 1024 to 1026, and its object ids after 1 and 2.
  EXPECT_EQ(ids, (std::vector<uint32_t>{1024, 1025, 1026, 1027, 1028}));
  EXPECT_EQ(b.Dwg.RecordCache().MaxObjId, 4);
  EXPECT_EQ(b.Dwg.TotalSize(), static_cast<int64_t>(b.Save().size()));
}

TEST(XlsDrawing, CopyOfADrawing) {
  DrawingBook b;
  b.Dwg.AddImage(Png(), TXlsImgTypes::xli_Png, kit::ImageProps(2, 1, 6, 4), TDzvAnchorType::at_MoveAndResize, &b.Sheet);
  b.Dwg.AddNewComment(kit::ImageProps(1, 1, 5, 3), &b.Sheet);
  // Same group as the source, so the copy takes the next drawing id and its picture goes through
  // the group's store.
  TDrawing copy(&b.Group);
  copy.CopyFrom(b.Dwg, &b.Sheet);
  // Its own drawing id and cluster, the same shapes with new ids, the object
  // ids kept; the picture shared through the store.
  auto* dg = dynamic_cast<TEscherDgRecord*>(copy.Tree().Root()->FContainedRecords.Items(0));
  ASSERT_NE(dg, nullptr);
  EXPECT_EQ(dg->Instance(), 2);
  TEscherContainerRecord* patriarch = copy.RecordCache().Patriarch;
  ASSERT_NE(patriarch, nullptr);
  ASSERT_EQ(patriarch->FContainedRecords.Count(), 3);
  std::vector<uint32_t> ids;
  for (int32_t i = 0; i < 3; ++i) ids.push_back(b.ShapeIdOf(patriarch->FContainedRecords.Items(i)));
  // Drawing 2's shape ids start at 2048.
  EXPECT_EQ(ids, (std::vector<uint32_t>{2048, 2049, 2050}));
  EXPECT_EQ(dg->ShapeCount(), 3u);
  EXPECT_NE(copy.FindObjId(1), nullptr);
  // The copy keeps object id 2 but holds its own object record, not the source's.
  EXPECT_NE(copy.FindObjId(2), b.Dwg.FindObjId(2));
  EXPECT_EQ(copy.DrawingCount(), 1);
  EXPECT_EQ(copy.GetAnchor(0).Row2, 6);
  // The copy adds a second reference to the picture's store entry.
  EXPECT_EQ(b.Group.RecordCache()->BStore->Entry(1)->References(), 2u);
  // The source is untouched and both write what they plan.
  EXPECT_EQ(b.Dwg.TotalSize(), static_cast<int64_t>(b.Save().size()));
  const plat::TBytes saved = kit::SaveWith([&](TOle2File& f) { copy.SaveToStream(f); });
  EXPECT_EQ(copy.TotalSize(), static_cast<int64_t>(saved.size()));
  // The same records with other ids, so both drawings write the same length.
  EXPECT_EQ(saved.size(), b.Save().size());
  // New objects are numbered after the copied ones.
  copy.AddAutoFilter(0, 0, &b.Sheet);
  // Copied object ids 1 and 2, so the new drop-down takes 3.
  EXPECT_EQ(copy.RecordCache().MaxObjId, 3);

  // A copy of a drawing without tree has none.
  DrawingBook empty;
  TDrawing none(&empty.Group);
  none.CopyFrom(empty.Dwg, &empty.Sheet);
  // Copying a source that has no tree leaves the target without one rather than building an empty
  // skeleton.
  EXPECT_FALSE(none.HasTree());
}

}  // namespace
}  // namespace legacyxls

namespace legacyxls {
namespace {

// Single quotes keep a path containing spaces as one shell word.
std::string Quote(const kit::fs::path& p) { return "'" + p.string() + "'"; }

// A PNG put on the first sheet of a LibreOffice workbook whose drawings are
// replaced by ours: escher_walker.py reads our ids and takes the PNG out of
// our store; LibreOffice converts the file to .xlsx, where openpyxl finds
// the picture at the cell we gave.
TEST(XlsDrawing, NewPictureReadByOtherTools) {
  kit::Scratch scratch;
  // The Workbook stream of a LibreOffice-written file, into which our records are spliced.
  const plat::TBytes source = kit::OurStream(
      kit::ReadBytes(kit::fs::path(DVX_TEST_DATA_DIR) / "legacyxls" / "lo_columns.xls"), u"Workbook");
  TDrawingGroup group;
  TDrawing dwg(&group);
  kit::FixedSheet sheet;
  // The group is prepared before the first picture is added.
  group.EnsureDwgGroup();
  dwg.AddImage(Png(), TXlsImgTypes::xli_Png, kit::ImageProps(3, 2, 8, 5, u"logo"), TDzvAnchorType::at_MoveAndResize,
               &sheet);
  const plat::TBytes groupBytes = kit::SaveWith([&](TOle2File& f) { group.SaveToStream(f); });
  const plat::TBytes dwgBytes = kit::SaveWith([&](TOle2File& f) { dwg.SaveToStream(f); });
  // In match order, the first block of drawing-group and drawing records is replaced by our
  // group's bytes, the second by our drawing's, and any later block by nothing.
  const plat::TBytes stream = kit::ReplaceRecords(
      source, [](uint16_t id) { return id == 0x00EB || id == 0x00EC; },
      [&](int block) { return block == 0 ? groupBytes : block == 1 ? dwgBytes : plat::TBytes(); });
  const kit::fs::path xls = scratch / "picture.xls";
  kit::WriteBytes(xls, kit::WrapWorkbook(stream));

  const std::string walker = DVX_TEST_PYTHON " " + Quote(kit::fs::path(DVX_TEST_DATA_DIR) / "drawingrecords" /
                                                         "escher_walker.py");
  std::string out;
  // With "--blip 1" the walker writes store entry 1 out as a file, which must equal the PNG we
  // added.
  ASSERT_EQ(kit::RunCommand(walker + " --blip 1 " + Quote(scratch / "blip.png") + " " + Quote(xls), out), 0) << out;
  EXPECT_EQ(kit::ReadBytes(scratch / "blip.png"), Png());
  ASSERT_EQ(kit::RunCommand(walker + " " + Quote(xls), out), 0) << out;
  // The same ids as in FirstPictureOfAWorkbook: maximum 1026, patriarch 1024, picture 1025.
  EXPECT_NE(out.find("spidMax=1026"), std::string::npos) << out;
  EXPECT_NE(out.find("spid=1024 flags=5"), std::string::npos) << out;
  EXPECT_NE(out.find("spid=1025 flags=a00"), std::string::npos) << out;

  // The user profile lives under scratch, so each run starts from an empty one.
  ASSERT_EQ(kit::RunCommand("cd " + Quote(scratch / "") + " && soffice -env:UserInstallation=file://" +
                                (scratch / "profile").string() +
                                " --headless --convert-to xlsx picture.xls >/dev/null 2>&1",
                            out),
            0);
  ASSERT_EQ(
      kit::RunCommand(DVX_TEST_PYTHON " -c \"import sys, openpyxl\n"
                      "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                      "print(len(ws._images), [(i.anchor._from.row, i.anchor._from.col) for i in ws._images])\" " +
                          Quote(scratch / "picture.xlsx"),
                      out),
      0)
      << out;
  // openpyxl counts rows and columns from zero, matching ImageProps' first row 3 and first column
  // 2.
  EXPECT_EQ(out, "1 [(3, 2)]\n");
}

}  // namespace
}  // namespace legacyxls
