// Comments of .xlsx sheets read into the notes and written back: packages of
// openpyxl and xlsxwriter (made by make_comments.py) opened and saved, then
// read by openpyxl, by xlrd after an .xls save, by ElementTree (the VML
// shapes' client data) and by LibreOffice; the package lint and xmllint on
// every copy; and the VML values as the readers take them.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Biff8TestSupport.h"
#include "engine/core/CellRange.h"
#include "engine/core/DrawingColor.h"
#include "engine/core/DudoZovTrace.h"
#include "engine/drawing/FillStyle.h"
#include "engine/drawing/ObjectProperties.h"
#include "engine/drawing/ShapeFill.h"
#include "engine/drawingrecords/ClientAnchorRecords.h"
#include "engine/drawingrecords/CommentLocator.h"
#include "engine/drawingrecords/NoteRecords.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/xlsx/XlsxComments.h"
#include "engine/xlsx/XlsxPackageTestSupport.h"
#include "engine/xlsx/XlsxVml.h"
#include "support/Office.h"

namespace dzv {
namespace {

using biff8test::Quote;
namespace fs = std::filesystem;

using xlsxtest::Python;

class XlsxComments : public xlsxtest::TPackageSuite {
 protected:
  static void SetUpTestSuite() { MakePackages("make_comments.py"); }

  static fs::path Source(const std::string& name) { return folder_->File(name); }
  static fs::path SaveAs(TDzvSpreadsheet& book, const std::string& name, TFileFormats format = TFileFormats::Xlsx) {
    const fs::path target = folder_->File(name);
    book.SaveToFile(plat::FromUtf8(target.string()), format, u'\t', nullptr);
    return target;
  }
  static fs::path OpenAndSave(const fs::path& source, const std::string& name,
                              TFileFormats format = TFileFormats::Xlsx) {
    TDzvSpreadsheet book;
    book.OpenFile(plat::FromUtf8(source.string()));
    return SaveAs(book, name, format);
  }
  static std::string Dump(const std::string& mode, const fs::path& path) {
    return Python("dump_comments.py", mode + " " + Quote(path));
  }
  // No lint fault, every part well-formed.
  static void ExpectSoundPackage(const fs::path& path) {
    EXPECT_EQ("", Python("lint_xlsx.py", Quote(path)));
    EXPECT_EQ("", Python("dump_sheet_parts.py", "--check " + Quote(path)));
  }
  // LibreOffice's copy of a file in another format, in a folder of its own.
  static fs::path Convert(const fs::path& source, const std::string& format, const std::string& folder) {
    const fs::path out = folder_->File(folder);
    std::string output;
    EXPECT_EQ(0, biff8test::RunCommand(testsupport::OfficeHeadless(folder_->File("profile")) + " --convert-to " +
                                           format + " --outdir " + Quote(out) + " " + Quote(source) + " 2>&1",
                                       output))
        << output;
    return out / (source.stem().string() + "." + format);
  }
};

struct TraceCodes {
  std::vector<int32_t> Codes;
  TraceCodes() {
    DudoZovTrace::SetEnabled(true);
    DudoZovTrace::SetHandler([this](const TDudoZovErrorInfo& info) { Codes.push_back(info.ErrorType); });
  }
  ~TraceCodes() {
    DudoZovTrace::SetHandler(nullptr);
    DudoZovTrace::SetEnabled(false);
  }
  int32_t Count(int32_t code) const { return static_cast<int32_t>(std::count(Codes.begin(), Codes.end(), code)); }
};

TEST_F(XlsxComments, OpenpyxlReadsTheCommentsOfOurCopyAsItWroteThem) {
  const std::string theirs = Dump("openpyxl", Source("comments_openpyxl.xlsx"));
  ASSERT_NE(std::string::npos, theirs.find("Notes C4 'Bob' 'First line\\nSecond line'")) << theirs;
  ASSERT_NE(std::string::npos, theirs.find("Notes E6 'Ann' 'In a merged range'")) << theirs;
  TraceCodes trace;
  const fs::path saved = OpenAndSave(Source("comments_openpyxl.xlsx"), "openpyxl.xlsx");
  // openpyxl's boxes have no anchor: they take the standard place, untraced.
  EXPECT_EQ(0, trace.Count(kXlsxCommentWithoutBoxTrace));
  EXPECT_EQ(theirs, Dump("openpyxl", saved));
  ExpectSoundPackage(saved);
  // Our copy read again.
  const fs::path twice = OpenAndSave(saved, "openpyxl-twice.xlsx");
  EXPECT_EQ(theirs, Dump("openpyxl", twice));
  EXPECT_EQ(Dump("vml", saved), Dump("vml", twice));
}

// A strict package's comments are the boxes of the drawing's shapes they
// name by id (the first comment of an id wins; one naming no shape is
// left out): a transitional save gives openpyxl those two, a strict save
// names the boxes of the drawing it writes.
TEST_F(XlsxComments, AStrictPackagesCommentsJoinTheirShapes) {
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(Source("comments_strict.xlsx").string()));
  const std::string expected =
      "Strict B2 'Ann' 'First strict note'\n"
      "Strict D5 'Bob' 'Second strict note'\n";
  book.SetXlsxStrict(false);
  EXPECT_EQ(expected, Dump("openpyxl", SaveAs(book, "strict-transitional.xlsx")));
  book.SetXlsxStrict(true);
  const fs::path strict = SaveAs(book, "strict-again.xlsx");
  // The drawing is written from the model, its boxes under the model's ids.
  EXPECT_EQ("B2 1025 box\nD5 1026 box\n", Dump("strict", strict));
  TDzvSpreadsheet again;
  again.OpenFile(plat::FromUtf8(strict.string()));
  again.SetXlsxStrict(false);
  EXPECT_EQ(expected, Dump("openpyxl", SaveAs(again, "strict-back.xlsx")));
}

TEST_F(XlsxComments, AnXlsSaveKeepsTheTextsAndAuthors) {
  const fs::path xls = OpenAndSave(Source("comments_openpyxl.xlsx"), "openpyxl.xls", TFileFormats::Xls);
  EXPECT_EQ(Dump("openpyxl", Source("comments_openpyxl.xlsx")), Dump("xlrd", xls));
}

TEST_F(XlsxComments, RowsInsertedAboveMoveTheCommentAndItsBox) {
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(Source("comments_openpyxl.xlsx").string()));
  book.SetActiveSheet(1);
  book.InsertAndCopyRange(TXlsCellRange::Create(1, 1, 2, 1), 1, 1, 1, 2, 2, nullptr, 0, 0);
  const fs::path saved = SaveAs(book, "inserted.xlsx");
  const std::string comments = Dump("openpyxl", saved);
  EXPECT_NE(std::string::npos, comments.find("Notes B4 'Ann' 'Checked by Ann'")) << comments;
  EXPECT_NE(std::string::npos, comments.find("Notes C6 'Bob' 'First line\\nSecond line'")) << comments;
  EXPECT_NE(std::string::npos, comments.find("More D10 'Bob' 'On the second sheet'")) << comments;
  const std::string vml = Dump("vml", saved);
  // The boxes (openpyxl's stand where new ones would) moved with their cells.
  EXPECT_NE(std::string::npos, vml.find("Notes Note anchor=2,14,2,8,4,16,6,3 row=3 col=1 hidden")) << vml;
  EXPECT_NE(std::string::npos, vml.find("Notes Note anchor=3,14,4,8,5,16,8,3 row=5 col=2 hidden")) << vml;
}

// The shapes of xlsxwriter's VML drawing keep their client data, their
// visibility and their shape ids: the comment boxes through the notes, the
// button as it was read.
// Past the 65,535 object ids an .xls sheet's records hold, every comment
// keeps a shape of its own: each of 70,000 comments finds its own box, after
// the load and after a save and a load again; an .xls save refuses the sheet.
// The workbook of 70,000 comments (eight a row) read, saved as .xlsx and read
// again, and refused by an .xls save: each a case of its own, so that they
// run side by side.
void ExpectSeventyThousandOwnBoxes(const TDzvSpreadsheet& book) {
  const TSheet& sheet = book.Model().Sheet(0);
  EXPECT_EQ(70000, sheet.Notes.NoteCount());
  std::set<int32_t> ids;
  sheet.Notes.ForEach([&](int32_t, int32_t, const TBaseNoteRecord& note) { ids.insert(note.IdObj); });
  EXPECT_EQ(70000u, ids.size());
  // The box stands two columns right of its cell, from the cell's row.
  for (const auto& [row, col] : {std::pair{0, 0}, {0, 7}, {8191, 7}, {8192, 0}, {8749, 7}}) {
    SCOPED_TRACE(::testing::Message() << "row " << row << " col " << col);
    const auto* note = dynamic_cast<const TNoteRecord*>(sheet.Notes.Find(row, col));
    ASSERT_NE(nullptr, note);
    const TEscherImageAnchorRecord* box = note->FindAnchor(*sheet.Drawing);
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(row, box->Row1);
    EXPECT_EQ(col + 2, box->Col1);
    EXPECT_EQ(row + 4, box->Row2);
  }
}

TEST_F(XlsxComments, SeventyThousandCommentsEachKeepTheirOwnBox) {
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(Source("comments_70000.xlsx").string()));
  ExpectSeventyThousandOwnBoxes(book);
}

TEST_F(XlsxComments, SeventyThousandCommentsSavedAsXlsxEachKeepTheirOwnBox) {
  const fs::path saved = OpenAndSave(Source("comments_70000.xlsx"), "70000.xlsx");
  TDzvSpreadsheet again;
  again.OpenFile(plat::FromUtf8(saved.string()));
  ExpectSeventyThousandOwnBoxes(again);
}

TEST_F(XlsxComments, SeventyThousandCommentsAreMoreThanAnXlsSheetHolds) {
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(Source("comments_70000.xlsx").string()));
  EXPECT_THROW(SaveAs(book, "70000.xls", TFileFormats::Xls), plat::Exception);
}

TEST_F(XlsxComments, ElementTreeFindsTheSourcesClientDataInOurVml) {
  const std::string theirs = Dump("vml", Source("comments_xlsxwriter.xlsx"));
  ASSERT_NE(std::string::npos, theirs.find("Shown Button anchor=5,0,1,0,6,16,2,10 row=None col=None shown "
                                           "macro=[0]!say_hello spid=_x0000_s1025 fill=buttonFace [67]"))
      << theirs;
  const fs::path saved = OpenAndSave(Source("comments_xlsxwriter.xlsx"), "xlsxwriter.xlsx");
  const std::string ours = Dump("vml", saved);
  // Every shape of theirs, in any order.
  for (const std::string& line : xlsxtest::Lines(theirs)) EXPECT_NE(std::string::npos, ours.find(line)) << line << "\n" << ours;
  EXPECT_EQ(xlsxtest::Lines(theirs).size(), xlsxtest::Lines(ours).size()) << ours;
  EXPECT_EQ(Dump("openpyxl", Source("comments_xlsxwriter.xlsx")), Dump("openpyxl", saved));
  ExpectSoundPackage(saved);
}

TEST_F(XlsxComments, ACommentWithoutBoxGetsAStandardOneAndIsTraced) {
  TraceCodes trace;
  const fs::path saved = OpenAndSave(Source("comments_unboxed.xlsx"), "unboxed.xlsx");
  EXPECT_EQ(1, trace.Count(kXlsxCommentWithoutBoxTrace));
  EXPECT_EQ(Dump("openpyxl", Source("comments_openpyxl.xlsx")), Dump("openpyxl", saved));
  // The standard box: one row up and right of the cell, filled with the info
  // background colour; its id the one free between the boxes read, which
  // keep theirs (1026 and 1028).
  EXPECT_NE(std::string::npos, Dump("vml", saved).find("Notes Note anchor=3,14,2,8,5,16,6,3 row=3 col=2 hidden "
                                                       "macro=None spid=_x0000_s1027 fill=infoBackground [80]"))
      << Dump("vml", saved);
}

TEST_F(XlsxComments, UnknownChildrenOfTheCommentsPartAreWrittenBackAfterTheList) {
  const fs::path saved = OpenAndSave(Source("comments_extlst.xlsx"), "extlst.xlsx");
  EXPECT_EQ("Notes authors commentList extLst\nMore authors commentList\n", Dump("tail", saved));
  ExpectSoundPackage(saved);
}

TEST_F(XlsxComments, LibreOfficeReadsOurCommentsAndItsXlsCommentsReachOurPackage) {
  const fs::path saved = OpenAndSave(Source("comments_openpyxl.xlsx"), "forlo.xlsx");
  const fs::path lo = Convert(saved, "xlsx", "lo");
  // LibreOffice writes the texts; its authors are its own.
  const std::string expected = Dump("texts", Source("comments_openpyxl.xlsx"));
  EXPECT_EQ(expected, Dump("texts", lo));
  // LibreOffice's .xls of the source, saved by us as .xlsx.
  const fs::path xls = Convert(Source("comments_openpyxl.xlsx"), "xls", "loxls");
  const fs::path ours = OpenAndSave(xls, "from-lo-xls.xlsx");
  EXPECT_EQ(expected, Dump("texts", ours));
  ExpectSoundPackage(ours);
}

// The comment boxes of a VML drawing: their client data, visibility, fill
// and opacity; a box without row is left out; an x:Horiz written with an
// end tag reads like an empty one; shapes of other kinds are kept.
TEST(XlsxVmlDrawing, CommentBoxesAreReadAndOtherShapesKept) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  TSheet& sheet = book.Model().Sheet(0);
  const std::string vml =
      "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
      "xmlns:x=\"urn:schemas-microsoft-com:office:excel\">"
      "<v:shapetype id=\"_x0000_t202\" o:spt=\"202\" filled=\"f\"/>"
      "<v:shape id=\"_x0000_s1025\" type=\"#_x0000_t201\" fillcolor=\"buttonFace [67]\">"
      "<x:ClientData ObjectType=\"Scroll\"><x:Anchor>1, 0, 1, 0, 2, 0, 3, 0</x:Anchor><x:Horiz></x:Horiz>"
      "</x:ClientData></v:shape>"
      "<v:shape id=\"_x0000_s1026\" type=\"#_x0000_t202\" style=\"position:absolute;visibility:visible\" "
      "fillcolor=\"infoBackground [80]\" filled=\"t\" strokeweight=\"0.75pt\"><v:fill opacity=\"50%\"/>"
      "<x:ClientData ObjectType=\"Note\"><x:MoveWithCells/><x:Anchor>3, 15, 2, 10, 5, 15, 6, 4</x:Anchor>"
      "<x:Horiz></x:Horiz><x:TextHAlign>Center</x:TextHAlign><x:Row>3</x:Row><x:Column>2</x:Column>"
      "</x:ClientData></v:shape>"
      "<v:shape id=\"_x0000_s1027\" type=\"#_x0000_t202\" style=\"visibility:hidden\"><x:ClientData "
      "ObjectType=\"Note\"><x:Anchor>3, 15, 2, 10, 5, 15, 6, 4</x:Anchor><x:Column>5</x:Column></x:ClientData>"
      "</v:shape></xml>";
  TCommentLocator locator;
  TVmlKeptShapes kept;
  ReadXlsxVmlDrawingBytes(std::vector<uint8_t>(vml.begin(), vml.end()), sheet, TVmlReadContext(), locator, nullptr,
                          kept);
  EXPECT_EQ(1, locator.ShapeCount());
  EXPECT_EQ(1, kept.ShapeCount);
  EXPECT_EQ(std::set<int64_t>{1025}, kept.ShapeIds);
  EXPECT_NE(std::string::npos, plat::ToUtf8(kept.Xml).find("ObjectType=\"Scroll\"")) << plat::ToUtf8(kept.Xml);
  std::shared_ptr<TObjectProperties> box;
  ASSERT_TRUE(locator.TryGetShape({4, 3}, box));
  EXPECT_FALSE(box->Hidden);
  EXPECT_EQ(plat::UString(u"\0s1026", 6), box->LegacyShapeKey);
  EXPECT_EQ(3, box->Anchor.AnchorFlags);
  EXPECT_EQ(2, box->Anchor.Row1);
  EXPECT_EQ(3, box->Anchor.Col1);
  EXPECT_EQ(6, box->Anchor.Row2);
  EXPECT_EQ(5, box->Anchor.Col2);
  ASSERT_TRUE(box->TextProperties);
  EXPECT_EQ(2, box->TextProperties->HAlignment);
  ASSERT_TRUE(box->Fill && box->Fill->GetHasFill());
  const auto solid = std::dynamic_pointer_cast<ISolidFill>(box->Fill->GetFillStyle());
  ASSERT_TRUE(solid);
  EXPECT_EQ(u"infoBk", SystemColorDrawingMLName(solid->GetColor().GetSystem()));
  ASSERT_EQ(1u, solid->GetColor().GetTransform().size());
  EXPECT_DOUBLE_EQ(0.5, solid->GetColor().GetTransform()[0].Value);
}

TEST(XlsxVmlValues, LengthsFixedNumbersAndFractions) {
  const struct {
    const char16_t* Text;
    int64_t Emu;
  } lengths[] = {{u"0.75pt", 9525}, {u"1", 1}, {u"1.5", 0}, {u"2emu", 0}, {u" 1in ", 914400}, {u"2 cm", 720000},
                 {u"1px", 9525},    {u"", 0},  {u"pt", 0},  {u"12", 12}};
  for (const auto& c : lengths) EXPECT_EQ(c.Emu, ReadVmlLength(c.Text)) << plat::ToUtf8(c.Text);
  EXPECT_EQ(48, ReadVmlPixels(u"48px"));
  EXPECT_EQ(96, ReadVmlPixels(u"72pt"));
  EXPECT_EQ(96, ReadVmlPixels(u"96"));

  const plat::UString crop = u"6554f", tenth = u".1", broken = u"xf", empty = u"";
  EXPECT_EQ(6554, ReadVmlFixed(&crop, 0));
  EXPECT_EQ(6553, ReadVmlFixed(&tenth, 0));
  EXPECT_EQ(65536, ReadVmlFixed(nullptr, 65536));
  EXPECT_EQ(65536, ReadVmlFixed(&broken, 65536));
  EXPECT_EQ(7, ReadVmlFixed(&empty, 7));

  for (const char16_t* half : {u".5", u"50%", u"32768f"}) {
    const plat::UString text = half;
    EXPECT_DOUBLE_EQ(0.5, ReadVmlFraction(&text, -1)) << plat::ToUtf8(text);
  }
  EXPECT_DOUBLE_EQ(-1, ReadVmlFraction(nullptr, -1));

  const plat::UString t = u"t", yes = u"True", no = u"false", other = u"1";
  EXPECT_TRUE(ReadVmlBool(&t, false));
  EXPECT_TRUE(ReadVmlBool(&yes, false));
  EXPECT_FALSE(ReadVmlBool(&no, true));
  EXPECT_FALSE(ReadVmlBool(&other, true));
  EXPECT_TRUE(ReadVmlBool(nullptr, true));
  EXPECT_EQ(plat::UString(u"\0s1025", 6), DecodeXmlNameEscapes(u"_x0000_s1025"));
  EXPECT_EQ(u"#_x00G0_t2", DecodeXmlNameEscapes(u"#_x00G0_t2"));
}

TEST(XlsxVmlValues, ColoursByNameHexAndBracketedIndex) {
  TDrawingColor color;
  ASSERT_TRUE(ReadVmlColor(u"infoBackground [80]", nullptr, color));
  ASSERT_EQ(TDrawingColorType::System, color.ColorType);
  EXPECT_EQ(u"infoBk", SystemColorDrawingMLName(color.GetSystem()));
  ASSERT_TRUE(ReadVmlColor(u"buttonFace [67]", nullptr, color));
  EXPECT_EQ(u"btnFace", SystemColorDrawingMLName(color.GetSystem()));
  EXPECT_EQ(u"buttonFace [67]", WriteVmlColor(color, nullptr));
  ASSERT_TRUE(ReadVmlColor(u"#ffffe1", nullptr, color));
  ASSERT_EQ(TDrawingColorType::RGB, color.ColorType);
  EXPECT_EQ(0xFFFFE1u, color.GetRGB().Argb & 0xFFFFFFu);
  EXPECT_EQ(u"#ffffe1", WriteVmlColor(color, nullptr));
  ASSERT_TRUE(ReadVmlColor(u"red", nullptr, color));
  EXPECT_EQ(u"red", WriteVmlColor(color, nullptr));
  // An unknown name with an index of 64 or more: that system colour.
  ASSERT_TRUE(ReadVmlColor(u"other [64]", nullptr, color));
  EXPECT_EQ(u"windowText", SystemColorName(color.GetSystem()));
  for (const char16_t* broken : {u"foo [x]", u"foo ]x["}) {
    EXPECT_FALSE(ReadVmlColor(broken, nullptr, color)) << plat::ToUtf8(broken);
    EXPECT_EQ(u"window", SystemColorName(color.GetSystem()));
  }
  EXPECT_FALSE(ReadVmlColor(u"nocolour", nullptr, color));
  EXPECT_EQ(u"0.75", VmlPointsText(0.75));
  EXPECT_EQ(u"1", VmlPointsText(1.0));
}

}  // namespace
}  // namespace dzv
