// The drawing groups and sheet drawings of whole workbooks: their sizes,
// sheets without drawing, copies of sheets with their drawings, the group
// made for the first drawing, and damaged drawing records.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "engine/biff8/Biff8TestSupport.h"
#include "engine/biff8/XlsTestBook.h"
#include "engine/core/RecordTestHelpers.h"
#include "engine/core/XlsMessages.h"
#include "engine/drawingrecords/BlipStore.h"
#include "engine/drawingrecords/EscherOPT.h"
#include "engine/drawingrecords/SheetDrawing.h"
#include "engine/drawingrecords/ShapeRecords.h"

namespace dzv {
namespace {
namespace sheet_drawing_test {

using namespace biff8test;

void WriteFile(const fs::path& file, const plat::TBytes& bytes) {
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

std::string Hex(const uint8_t* bytes, size_t count) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < count; ++i) out += {digits[bytes[i] >> 4], digits[bytes[i] & 15]};
  return out;
}

template <typename D>
plat::TBytes Written(const D& drawing) {
  TCollectingStream out;
  drawing.SaveToStream(out, nullptr);
  return out.Bytes;
}

// Per sheet of the walker's trees: the drawing id (FDG instance) and the
// shape ids.
struct TWalkedDrawing {
  int32_t DgId = -1;
  std::vector<int64_t> ShapeIds;
};

std::map<int32_t, TWalkedDrawing> WalkedDrawings(const fs::path& file) {
  std::string out;
  EXPECT_EQ(0, RunCommand(DVX_TEST_PYTHON " " + Quote(DataPath("drawingrecords", "escher_walker.py")) + " " +
                              Quote(file),
                          out));
  std::map<int32_t, TWalkedDrawing> drawings;
  std::istringstream lines(out);
  std::string line;
  int32_t sheet = -1;
  while (std::getline(lines, line)) {
    if (line == "group") {
      sheet = -1;
      continue;
    }
    if (line.rfind("sheet ", 0) == 0) {
      sheet = std::stoi(line.substr(6));
      continue;
    }
    if (sheet < 0) continue;
    std::istringstream f(line);
    std::string depth, type, instance;
    f >> depth >> type >> instance;
    if (type == "f008") drawings[sheet].DgId = std::stoi(instance);
    const size_t at = line.find("spid=");
    if (type == "f00a" && at != std::string::npos) drawings[sheet].ShapeIds.push_back(std::stoll(line.substr(at + 5)));
  }
  return drawings;
}

TEST(SheetDrawing, GroupsAndDrawingsCountTheBytesTheyWrite) {
  for (const char* name : {"drawings.xls", "controls.xls", "many_shapes.xls", "gradient.xls"}) {
    SCOPED_TRACE(name);
    TXlsTestBook book(plat::ReadFileBytes(DataPath("drawingrecords", name)));
    const TWorkbookGlobals& g = *book.Book.Globals;
    ASSERT_FALSE(g.DrawingGroup->IsEmpty());
    EXPECT_EQ(static_cast<int64_t>(Written(*g.DrawingGroup).size()), g.DrawingGroup->TotalSize());
    // No header or footer pictures: nothing written, size 0.
    EXPECT_TRUE(g.HeaderImageGroup->IsEmpty());
    EXPECT_EQ(0, g.HeaderImageGroup->TotalSize());
    EXPECT_TRUE(Written(*g.HeaderImageGroup).empty());
    int32_t withDrawing = 0;
    for (int32_t i = 0; i < book.Book.SheetCount(); ++i) {
      const TDrawing& drawing = *book.Book.Sheet(i).Drawing;
      const plat::TBytes bytes = Written(drawing);
      EXPECT_EQ(static_cast<int64_t>(bytes.size()), drawing.TotalSize());
      if (drawing.IsEmpty()) {
        EXPECT_TRUE(bytes.empty());
        EXPECT_EQ(0, drawing.ObjectCount());
      } else {
        ++withDrawing;
        EXPECT_GT(drawing.ObjectCount(), 0);
      }
    }
    EXPECT_GT(withDrawing, 0);
  }
}

// The 2,000 shapes of one sheet take their ids from two clusters and more.
TEST(SheetDrawing, ADrawingOfThousandsOfShapesKeepsIdsPast1024) {
  const fs::path source = DataPath("drawingrecords", "many_shapes.xls");
  TXlsTestBook book(plat::ReadFileBytes(source));
  int64_t highest = 0;
  size_t shapes = 0;
  for (int32_t i = 0; i < book.Book.SheetCount(); ++i) {
    const auto* drawing = dynamic_cast<const TEscherDrawing*>(book.Book.Sheet(i).Drawing.get());
    ASSERT_NE(nullptr, drawing);
    for (const auto& [id, sp] : drawing->Stream().DwgCache().ShapeCache) highest = std::max(highest, id);
    shapes = std::max(shapes, drawing->Stream().DwgCache().ShapeCache.size());
  }
  EXPECT_GE(shapes, 2000u);
  // 1,024 ids to a cluster: the drawing needs a second and a third.
  EXPECT_GT(highest, 2 * 1024 + 900);
  // Loaded again from our file: the same ids.
  TempFolder folder;
  const fs::path ours = folder.File("ours.xls");
  WriteFile(ours, book.Save());
  const auto walked = WalkedDrawings(source);
  EXPECT_EQ(walked.size(), WalkedDrawings(ours).size());
  for (const auto& [sheet, drawing] : WalkedDrawings(ours)) {
    EXPECT_EQ(walked.at(sheet).DgId, drawing.DgId);
    EXPECT_EQ(walked.at(sheet).ShapeIds, drawing.ShapeIds);
  }
}

TEST(SheetDrawing, CopiesOfASheetGetTheirOwnDrawingAndNewShapeIds) {
  const fs::path source = DataPath("drawingrecords", "drawings.xls");
  TXlsTestBook book(plat::ReadFileBytes(source));
  const std::map<int32_t, TWalkedDrawing> before = WalkedDrawings(source);
  // Two copies of the first sheet before it.
  book.Book.InsertSheets(0, nullptr, 2, 0);
  TempFolder folder;
  const fs::path ours = folder.File("ours.xls");
  const plat::TBytes saved = book.Save();
  WriteFile(ours, saved);

  const std::map<int32_t, TWalkedDrawing> after = WalkedDrawings(ours);
  ASSERT_EQ(before.size() + 2, after.size());
  // The source (now third) keeps its drawing id and shape ids; the copies
  // have ids of their own, as many shapes as it, none shared.
  EXPECT_EQ(before.at(0).DgId, after.at(2).DgId);
  EXPECT_EQ(before.at(0).ShapeIds, after.at(2).ShapeIds);
  std::set<int32_t> dgIds;
  std::set<int64_t> shapeIds;
  size_t shapeCount = 0;
  for (const auto& [sheet, drawing] : after) {
    dgIds.insert(drawing.DgId);
    shapeIds.insert(drawing.ShapeIds.begin(), drawing.ShapeIds.end());
    shapeCount += drawing.ShapeIds.size();
  }
  EXPECT_EQ(after.size(), dgIds.size());
  EXPECT_EQ(shapeCount, shapeIds.size());
  for (int32_t copy : {0, 1}) {
    EXPECT_EQ(before.at(0).ShapeIds.size(), after.at(copy).ShapeIds.size());
    // A copy's ids lie in a cluster of its own drawing: above the file's.
    for (int64_t id : after.at(copy).ShapeIds) EXPECT_GE(id, 3 * 1024);
  }

  // xlrd reads the first sheet's comments on all three.
  const std::string notes = XlrdPrint(ours,
                                      "for s in b.sheets()[:3]:\n"
                                      "  for (r, c), n in sorted(s.cell_note_map.items()):\n"
                                      "    print(r, c, repr(n.text), repr(n.author), n.show)\n");
  const std::string first = XlrdPrint(source,
                                      "s = b.sheets()[0]\n"
                                      "for (r, c), n in sorted(s.cell_note_map.items()):\n"
                                      "  print(r, c, repr(n.text), repr(n.author), n.show)\n");
  ASSERT_NE("", first);
  EXPECT_EQ(first + first + first, notes);

  // Saved again, the same bytes.
  TXlsTestBook again(saved);
  EXPECT_EQ(saved, again.Save());
}

// The controls of a copied sheet stay linked to the cells of their own
// sheet, as the source's are (obj_walker reads the link formulas).
TEST(SheetDrawing, ControlsOfACopiedSheetKeepTheirLinks) {
  const fs::path source = DataPath("drawingrecords", "controls.xls");
  TXlsTestBook book(plat::ReadFileBytes(source));
  book.Book.InsertSheets(0, nullptr, 1, 0);
  TempFolder folder;
  const fs::path ours = folder.File("ours.xls");
  WriteFile(ours, book.Save());
  auto refs = [](const fs::path& file) {
    std::string out;
    EXPECT_EQ(0, RunCommand(DVX_TEST_PYTHON " " + Quote(DataPath("drawingrecords", "obj_walker.py")) + " " +
                                Quote(file),
                            out));
    std::map<int32_t, std::string> bySheet;
    std::istringstream lines(out);
    int32_t sheet = -1;
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("obj ", 0) == 0) sheet = std::stoi(line.substr(4));
      else if (line.rfind("ref ", 0) == 0) bySheet[sheet] += line + "\n";
    }
    return bySheet;
  };
  const std::map<int32_t, std::string> before = refs(source);
  const std::map<int32_t, std::string> after = refs(ours);
  ASSERT_FALSE(before.empty());
  const std::string& sheet1 = before.begin()->second;
  ASSERT_NE("", sheet1);
  // The copy is the first sheet, the source the second (BOF 0 is the
  // globals').
  EXPECT_EQ(sheet1, after.at(before.begin()->first));
  EXPECT_EQ(sheet1, after.at(before.begin()->first + 1));
}

TEST(SheetDrawing, TheFirstDrawingOfAWorkbookMakesItsGroup) {
  TEscherDrawingGroup group(kDrawingGroupRecordIdBiff8, 0);
  EXPECT_TRUE(group.IsEmpty());
  EXPECT_EQ(0, group.TotalSize());
  group.EnsureDwgGroup();
  group.EnsureDwgGroup();
  ASSERT_FALSE(group.IsEmpty());
  const TEscherContainerRecord& root = *group.Stream.Root();
  ASSERT_EQ(4, root.ContainedRecords.Count());
  EXPECT_NE(nullptr, dynamic_cast<TEscherDggRecord*>(root.ContainedRecords[0]));
  EXPECT_NE(nullptr, dynamic_cast<TEscherBStoreRecord*>(root.ContainedRecords[1]));
  const auto* opt = dynamic_cast<TEscherOPTRecord*>(root.ContainedRecords[2]);
  ASSERT_NE(nullptr, opt);
  EXPECT_EQ(3, opt->Instance());
  EXPECT_NE(nullptr, dynamic_cast<TEscherSplitMenuRecord*>(root.ContainedRecords[3]));
  EXPECT_EQ(group.GetBStore(), root.ContainedRecords[1]);
  EXPECT_TRUE(root.Loaded());

  // Written and loaded again: the same tree, the properties as given.
  const plat::TBytes bytes = Written(group);
  EXPECT_EQ(static_cast<int64_t>(bytes.size()), group.TotalSize());
  const std::vector<std::pair<int32_t, plat::TBytes>> records = SplitRecords(bytes);
  ASSERT_EQ(1u, records.size());
  EXPECT_EQ(kDrawingGroupRecordIdBiff8, records[0].first);
  const plat::TBytes& body = records[0].second;
  // Container, FDGG (16 bytes, no cluster yet), empty store, the table of
  // three properties, the split menu colours.
  const std::string hex = Hex(body.data() + 4, body.size() - 4);
  EXPECT_EQ(0u, hex.find("0f0000f0"));
  EXPECT_NE(std::string::npos, hex.find("000006f010000000" "02000000" "01000000" "00000000" "00000000"));
  EXPECT_NE(std::string::npos, hex.find("2f0001f000000000"));
  EXPECT_NE(std::string::npos, hex.find("33000bf012000000" "bf0008000800" "810109000008" "c00140000008"));
  EXPECT_NE(std::string::npos, hex.find("40001ef110000000"));
}

// The workbook stream of file with the first record of id from after the
// first record of after on given id instead; sizes stay, so the sheets'
// offsets hold.
plat::TBytes WithRecordId(const plat::TBytes& stream, int32_t after, int32_t from, int32_t to) {
  plat::TBytes out = stream;
  size_t pos = 0;
  bool seen = false;
  while (pos + 4 <= out.size()) {
    const int32_t id = out[pos] | out[pos + 1] << 8;
    if (seen && id == from) {
      out[pos] = static_cast<uint8_t>(to);
      out[pos + 1] = static_cast<uint8_t>(to >> 8);
      return out;
    }
    if (id == after) seen = true;
    pos += 4 + (out[pos + 2] | out[pos + 3] << 8);
  }
  ADD_FAILURE() << "no record " << from << " after " << after;
  return out;
}

plat::TBytes WorkbookStreamOf(const fs::path& file) {
  plat::TMemoryStream stream(plat::ReadFileBytes(file));
  TOle2File ole(stream);
  ole.OpenStreamByName(u"Workbook");
  plat::TBytes bytes(static_cast<size_t>(ole.GetStreamSize()));
  ole.Read(bytes.data(), static_cast<int64_t>(bytes.size()));
  return bytes;
}

int32_t LoadMessage(const plat::TBytes& stream) {
  return dzv::testing::XlsMessageOf([&] { TXlsTestBook book(MakeXls(stream)); });
}

TEST(SheetDrawing, DamagedDrawingRecordsEndTheLoadWithTheirMessage) {
  const plat::TBytes stream = WorkbookStreamOf(DataPath("drawingrecords", "drawings.xls"));
  // As it stands the stream loads.
  EXPECT_EQ(-1, LoadMessage(stream));
  // A TXO where the first shape's OBJ is awaited.
  EXPECT_EQ(30, LoadMessage(WithRecordId(stream, 0x00EC, 0x005D, 0x01B6)));
  // An OBJ where a text box's TXO is awaited.
  EXPECT_EQ(30, LoadMessage(WithRecordId(stream, 0x00EC, 0x01B6, 0x005D)));
  // A second drawing for the sheet: the first NOTE turned into a drawing
  // record.
  EXPECT_EQ(4, LoadMessage(WithRecordId(stream, 0x00EC, 0x001C, 0x00EC)));
  // A second drawing group: the record after the group's turned into one.
  EXPECT_EQ(4, LoadMessage(WithRecordId(stream, 0x00EB, 0x00FC, 0x00EB)));
}

// The bodies of the drawing, OBJ, TXO, NOTE and CONTINUE records of the
// first sheet changed one byte at a time: each load ends, with the workbook
// or with a message.
TEST(SheetDrawing, DamagedCopiesOfAFixtureEndWithAMessage) {
  const plat::TBytes stream = WorkbookStreamOf(DataPath("drawingrecords", "drawings.xls"));
  static const std::set<int32_t> kDrawingIds = {0x00EC, 0x005D, 0x01B6, 0x001C, 0x003C};
  std::vector<size_t> positions;
  size_t pos = 0;
  int32_t bofs = 0;
  while (pos + 4 <= stream.size()) {
    const int32_t id = stream[pos] | stream[pos + 1] << 8;
    const size_t size = stream[pos + 2] | stream[pos + 3] << 8;
    if (id == 0x0809) ++bofs;
    if (bofs == 2 && kDrawingIds.count(id) > 0)
      for (size_t i = 0; i < size; ++i) positions.push_back(pos + 4 + i);
    pos += 4 + size;
  }
  ASSERT_GT(positions.size(), 500u);
  const size_t step = std::max<size_t>(1, positions.size() / 400);
  int32_t loads = 0, failures = 0;
  for (size_t i = 0; i < positions.size(); i += step) {
    for (uint8_t value : {uint8_t{0x00}, uint8_t{0xFF}, uint8_t{0x7F}}) {
      plat::TBytes damaged = stream;
      if (damaged[positions[i]] == value) continue;
      damaged[positions[i]] = value;
      try {
        TXlsTestBook book(MakeXls(damaged));
        book.Save();
        ++loads;
      } catch (const plat::Exception&) {
        ++failures;
      }
    }
  }
  EXPECT_GT(loads, 0);
  EXPECT_GT(failures, 0);
}

}  // namespace sheet_drawing_test
}  // namespace
}  // namespace dzv
