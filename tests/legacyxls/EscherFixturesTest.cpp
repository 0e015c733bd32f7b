// Drawing records of real workbooks (pictures, groups, connectors, comments,
// controls, 2,000 shapes) checked against escher_walker.py's own walk of
// the files: the record tree we load, the blip store's digests and
// reference counts, the drawing group and every sheet drawing written back
// byte for byte (MSODRAWING, OBJ, TXO and CONTINUE alike), and the pictures
// we take out of the store against the walker's.

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "EscherTestKit.h"
#include "RecordTestKit.h"
#include "legacyxls/EscherBlips.h"
#include "legacyxls/EscherRules.h"
#include "platform/rtl/Stream.h"

namespace legacyxls {
namespace {

using kit::Drawings;

std::string Walker(const std::string& args) {
  std::string out;
  const std::string cmd = DVX_TEST_PYTHON " '" + Drawings("escher_walker.py").string() + "' " + args;
  EXPECT_EQ(kit::RunCommand(cmd, out), 0) << cmd << "\n" << out;
  return out;
}


// The walker's listing: section name -> lines.
std::vector<std::pair<std::string, std::vector<std::string>>> Sections(const std::string& listing) {
  std::vector<std::pair<std::string, std::vector<std::string>>> out;
  std::istringstream in(listing);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    if (!std::isdigit(static_cast<unsigned char>(line[0])))
      out.push_back({line, {}});
    else if (!out.empty())
      out.back().second.push_back(line);
  }
  return out;
}

// The first n words of a line.
std::string Words(const std::string& line, int n) {
  std::istringstream in(line);
  std::string w, out;
  for (int i = 0; i < n && in >> w; ++i) out += (i ? " " : "") + w;
  return out;
}

// The value of "key=" in a walker line.
std::string Field(const std::string& line, const std::string& key) {
  const size_t at = line.find(" " + key + "=");
  if (at == std::string::npos) return "";
  const size_t from = at + key.size() + 2;
  return line.substr(from, line.find(' ', from) - from);
}

// Our tree in the walker's form: depth, type, instance, declared size.
void List(TEscherRecord* r, int depth, std::vector<std::string>& lines) {
  char id[8];
  std::snprintf(id, sizeof id, "%x", r->Id);
  lines.push_back(std::to_string(depth) + " " + id + " " +
                  std::to_string(r->Instance()) + " " + std::to_string(r->TotalDataSize));
  if (auto* c = dynamic_cast<TEscherContainerRecord*>(r))
    for (int32_t i = 0; i < c->FContainedRecords.Count(); ++i) List(c->FContainedRecords.Items(i), depth + 1, lines);
}

struct Case {
  const char* File;
  int Sheets;  // sheets with a drawing
  int Pictures;
};

class EscherFixtures : public ::testing::TestWithParam<Case> {};

TEST_P(EscherFixtures, TreeMatchesTheWalkAndSavesByteForByte) {
  const kit::fs::path file = Drawings(GetParam().File);
  TDrawingRecordStream book;
  kit::LoadDrawingBook(file, book);
  ASSERT_NE(book.Group, nullptr);
  ASSERT_EQ(static_cast<int>(book.Sheets.size()), GetParam().Sheets);

  // The record tree against the walker's listing of the file.
  const auto sections = Sections(Walker(kit::Quoted(file)));
  ASSERT_EQ(sections.size(), book.Sheets.size() + 1);
  for (size_t s = 0; s < sections.size(); ++s) {
    TEscherTree* tree = s == 0 ? book.Group : book.Sheets[s - 1];
    std::vector<std::string> ours;
    List(tree->Root(), 0, ours);
    ASSERT_EQ(ours.size(), sections[s].second.size()) << sections[s].first;
    for (size_t i = 0; i < ours.size(); ++i)
      EXPECT_EQ(ours[i], Words(sections[s].second[i], 4)) << sections[s].first << " line " << i;
  }

  // Store entries: digest and reference count as the file holds them.
  TEscherBStoreRecord* store = book.GroupCache.BStore;
  std::vector<std::string> entries;
  for (const auto& line : sections[0].second)
    if (Words(line, 2) == "2 f007") entries.push_back(line);
  ASSERT_EQ(store ? store->EntryCount() : 0, GetParam().Pictures);
  ASSERT_EQ(static_cast<int>(entries.size()), GetParam().Pictures);
  for (int32_t i = 1; i <= GetParam().Pictures; ++i) {
    TEscherBSERecord* bse = store->Entry(i);
    EXPECT_EQ(kit::Hex(bse->Data.data() + 2, 16), Field(entries[static_cast<size_t>(i - 1)], "uid"));
    EXPECT_EQ(std::to_string(bse->References()), Field(entries[static_cast<size_t>(i - 1)], "cref"));
  }

  // Shapes, anchors and rules were indexed while loading.
  for (TEscherTree* sheet : book.Sheets) {
    TEscherDwgCache& c = sheet->Cache();
    ASSERT_TRUE(c.Shape && c.Anchor && c.Obj);
    EXPECT_TRUE(c.Shape->Sorted);
    for (int32_t i = 1; i < c.Shape->Count(); ++i)
      EXPECT_LE(c.Shape->Items(i - 1)->ShapeId(), c.Shape->Items(i)->ShapeId());
    for (int32_t i = 0; i < c.Obj->Count(); ++i) EXPECT_NE(c.Obj->Items(i)->ClientData(), nullptr);
  }

  // Written back: the drawing group and each sheet's drawing run are the
  // file's records byte for byte.
  kit::Scratch scratch;
  const kit::fs::path saved = scratch / "saved.xls";
  kit::WriteBytes(saved, kit::WrapWorkbook(kit::SaveDrawingBook(book)));
  EXPECT_EQ(Walker("--group-hex " + kit::Quoted(saved)), Walker("--group-hex " + kit::Quoted(file)));
  for (size_t s = 1; s < sections.size(); ++s) {
    const std::string n = sections[s].first.substr(6);
    const std::string theirs = Walker("--drawing-hex " + n + " " + kit::Quoted(file));
    EXPECT_FALSE(theirs.empty());
    EXPECT_EQ(Walker("--drawing-hex " + n + " " + kit::Quoted(saved)), theirs) << sections[s].first;
  }
  // Each tree's planned size is what it wrote.
  for (const auto& item : book.Items) {
    if (item.Tree) {
      EXPECT_EQ(item.Tree->TotalSize(), static_cast<int64_t>(kit::SaveTree(*item.Tree).size()));
    }
  }

  // The pictures we take out of the store are the walker's (its --blip
  // reading of our written file).
  std::string script =
      "import sys, olefile\n"
      "sys.path.insert(0, sys.argv[1])\n"
      "import escher_walker as w\n"
      "d = olefile.OleFileIO(sys.argv[2]).openstream('Workbook').read()\n"
      "g = bytes(dict(w.streams(d))['group'])\n"
      "found = []\n"
      "w.find_blips(g, 0, len(g), found)\n"
      "for i, body in enumerate(found):\n"
      "    ours = open('%s/blip%d.bin' % (sys.argv[3], i + 1), 'rb').read()\n"
      "    print(i + 1, 'same' if ours == w.blip_bytes(body) else 'differs')\n";
  kit::WriteBytes(scratch / "blips.py", plat::TBytes(script.begin(), script.end()));
  std::string expected;
  if (!store) return;
  for (int32_t i = 1; i <= store->EntryCount(); ++i) {
    plat::TMemoryStream out;
    TXlsImgTypes type;
    store->Entry(i)->SaveGraphicToStream(out, type);
    // A bitmap comes with a file header the store does not hold.
    const size_t skip = type == TXlsImgTypes::xli_Bmp ? 14 : 0;
    const plat::TBytes bytes(out.Bytes().begin() + static_cast<std::ptrdiff_t>(skip), out.Bytes().end());
    kit::WriteBytes(scratch / ("blip" + std::to_string(i) + ".bin"), bytes);
    expected += std::to_string(i) + " same\n";
  }
  std::string got;
  ASSERT_EQ(kit::RunCommand(DVX_TEST_PYTHON " " + kit::Quoted(scratch / "blips.py") + " " + kit::Quoted(Drawings("")) + " " + kit::Quoted(saved) +
                                " " + kit::Quoted(scratch / ""),
                            got),
            0)
      << got;
  EXPECT_EQ(got, expected);
}

INSTANTIATE_TEST_SUITE_P(Files, EscherFixtures,
                         ::testing::Values(Case{"drawings.xls", 2, 2}, Case{"many_shapes.xls", 1, 40},
                                           Case{"shapes.xls", 1, 0}, Case{"controls.xls", 1, 0},
                                           Case{"rangeops.xls", 2, 0}),
                         [](const auto& info) {
                           std::string n = info.param.File;
                           return n.substr(0, n.find('.'));
                         });

// The walker's own command line takes the first picture of our written file.
TEST(EscherFixtures, WalkerBlipOfOurFileIsOurPicture) {
  TDrawingRecordStream book;
  kit::LoadDrawingBook(Drawings("drawings.xls"), book);
  kit::Scratch scratch;
  kit::WriteBytes(scratch / "saved.xls", kit::WrapWorkbook(kit::SaveDrawingBook(book)));
  Walker("--blip 2 " + kit::Quoted(scratch / "jpeg.bin") + " " + kit::Quoted(scratch / "saved.xls"));
  plat::TMemoryStream ours;
  TXlsImgTypes type;
  book.GroupCache.BStore->Entry(2)->SaveGraphicToStream(ours, type);
  EXPECT_EQ(type, TXlsImgTypes::xli_Jpeg);
  EXPECT_EQ(ours.Bytes(), kit::ReadBytes(scratch / "jpeg.bin"));
  EXPECT_EQ(ours.Bytes(), kit::ReadBytes(Drawings("photo.jpg")));
}

// The connector of drawings.xls: its rule resolved to the connector shape.
TEST(EscherFixtures, ConnectorRuleResolvedAfterLoading) {
  TDrawingRecordStream book;
  kit::LoadDrawingBook(Drawings("drawings.xls"), book);
  TEscherDwgCache& c = book.Sheets[0]->Cache();
  ASSERT_NE(c.Solver, nullptr);
  ASSERT_EQ(c.Solver->FContainedRecords.Count(), 1);
  auto* rule = dynamic_cast<TEscherConnectorRuleRecord*>(c.Solver->FContainedRecords.Items(0));
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(c.Solver->MaxRuleId, 2u);
  ASSERT_NE(rule->Shape(TEscherConnectorRuleRecord::C), nullptr);
  EXPECT_EQ(rule->Shape(TEscherConnectorRuleRecord::C)->ShapeId(), 1035u);
  EXPECT_EQ(rule->Shape(TEscherConnectorRuleRecord::A), nullptr);
}

}  // namespace
}  // namespace legacyxls
