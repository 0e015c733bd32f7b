// Objects added to a sheet's drawing, checked in the saved .xls by readers
// of their own: a cell comment (xlrd's notes, the shape and OBJ walkers),
// form controls with their links and list range after a save and a reload,
// two rectangles joined by a connector, the autofilter's drop-down buttons,
// and one description added twice.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Biff8TestSupport.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/XlsTestBook.h"
#include "engine/containers/FutureStorage.h"
#include "engine/core/CellAddress.h"
#include "engine/core/DudoZovTrace.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/RichString.h"
#include "engine/drawing/Blip.h"
#include "engine/drawing/FillStyle.h"
#include "engine/drawing/ImageProperties.h"
#include "engine/drawing/ObjectProperties.h"
#include "engine/drawing/ShapeFill.h"
#include "engine/drawing/ShapeProperties.h"
#include "engine/drawingrecords/ClientAnchorRecords.h"
#include "engine/drawingrecords/ClientDataRecords.h"
#include "engine/drawingrecords/FormControlDefinitions.h"
#include "engine/drawingrecords/MsObj.h"
#include "engine/drawingrecords/SheetDrawing.h"
#include "engine/drawingrecords/ShapeRecords.h"
#include "engine/formulas/ParsedTokenList.h"
#include "platform/rtl/Exception.h"

namespace dzv {
namespace {
namespace object_adders_test {

using biff8test::DataPath;
using biff8test::Quote;
using biff8test::RunCommand;
using biff8test::TempFolder;
namespace fs = std::filesystem;

// Runs the named Python script from the drawingrecords test data on the saved file and returns
// what it prints. A nonzero exit status fails the test, but the output is still returned.
std::string RunWalker(const std::string& script, const fs::path& file) {
  std::string out;
  EXPECT_EQ(0, RunCommand(DVX_TEST_PYTHON " " + Quote(DataPath("drawingrecords", script)) + " " + Quote(file), out));
  return out;
}

// A trailing newline adds no empty last line, so each walker's output gives exactly one entry per
// printed line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

// A shape of the shape walker: sheet, shape id, shape type, flags, anchor
// and properties as it prints them.
struct TWalkedShape {
  int32_t Sheet = 0;
  int64_t Spid = 0;
  int32_t Type = 0;
  std::string Flags;
  std::string Anchor;
  std::string Options;
  // The value of a simple property, or "" when the table has none.
  std::string Option(const std::string& id) const {
    // Options is a comma-separated list of id=value items. Matching on the id plus "=" at the
    // start of an item keeps "3bf" from matching a longer id such as "3bf0".
    std::istringstream in(Options);
    std::string item;
    while (std::getline(in, item, ','))
      if (item.rfind(id + "=", 0) == 0) return item.substr(id.size() + 1);
    return "";
  }
};

// Each walker line is split on blanks into the six fields in order, so Options must hold no
// blanks. Fields missing from a line keep their defaults.
std::vector<TWalkedShape> Shapes(const fs::path& xls) {
  std::vector<TWalkedShape> out;
  for (const std::string& line : Lines(RunWalker("shape_walker.py", xls))) {
    std::istringstream f(line);
    TWalkedShape s;
    f >> s.Sheet >> s.Spid >> s.Type >> s.Flags >> s.Anchor >> s.Options;
    out.push_back(s);
  }
  return out;
}

// The object types of the OBJ records of a sheet (1 is the first sheet),
// and the references of their formulas as "KIND TEXT".
struct TWalkedObjs {
  std::vector<int32_t> Types;
  std::vector<std::string> Refs;
};

// An "obj" line gives the sheet and type of the next object, and the "ref" lines after it belong
// to that object. Refs come only from objects on the chosen sheet, and substr(4) drops the "ref "
// word. Ref lines before any obj line are skipped because current starts false.
TWalkedObjs Objs(const fs::path& xls, int32_t sheet = 1) {
  TWalkedObjs out;
  bool current = false;
  for (const std::string& line : Lines(RunWalker("obj_walker.py", xls))) {
    std::istringstream f(line);
    std::string word;
    f >> word;
    if (word == "obj") {
      int32_t s = 0, type = 0;
      f >> s >> type;
      current = s == sheet;
      if (current) out.Types.push_back(type);
    } else if (word == "ref" && current) {
      out.Refs.push_back(line.substr(4));
    }
  }
  return out;
}

// A new workbook with one sheet. Drawing() casts a reference, so it throws std::bad_cast if the
// sheet's drawing is not an escher drawing. Save writes the .xls file into the temporary folder
// and returns its path.
struct TNewBook {
  TDzvSpreadsheet Book;
  TNewBook() { Book.NewFile(1); }
  TSheet& Sheet() { return Book.Model().Sheet(0); }
  TEscherDrawing& Drawing() { return dynamic_cast<TEscherDrawing&>(*Sheet().Drawing); }
  fs::path Save(TempFolder& folder, const std::string& name) {
    const fs::path path = folder.File(name);
    Book.SaveToFile(plat::FromUtf8(path.string()), TFileFormats::Xls, u'\t', nullptr);
    return path;
  }
};

// The anchor arguments alternate offsets (all 0 here) and positions in the order row1, col1, row2,
// col2. The shape walker prints them back as col1,row1,col2,row2, so Rectangle(1, 1, 3, 4, ...)
// shows as "1,1,3,4".
TObjectPropertiesRef Rectangle(int32_t col1, int32_t row1, int32_t col2, int32_t row2, const plat::UString& name) {
  TObjectPropertiesRef p =
      TObjectProperties::CreateIntf(TClientAnchor::CreateChecked(0, row1, 0, col1, 0, row2, 0, col2, 0), name);
  p->ShapeProperties = TShapeProperties::CreateIntf();
  p->ShapeProperties->ShapeType = 1;
  return p;
}

// ---------------------------------------------------------------------------

TEST(ObjectAdders, ANewCommentIsReadByXlrdAndIsAHiddenCommentShape) {
  TNewBook b;
  TSheet& sheet = b.Sheet();
  // Row 2, column 2, counted from 0: xlrd prints "2 2", and the check below finds it as cell C3.
  // The note is saved hidden, so xlrd's show flag is 0.
  b.Sheet().Notes.AddNote(2, 2, sheet, &b.Book, nullptr, *sheet.Drawing, u"Ann Author", TRichString(u"Look here"));
  EXPECT_TRUE(sheet.Notes.HasNotesInRow(2));
  EXPECT_EQ(u"Look here", sheet.Notes.Find(2, 2)->GetText(*sheet.Drawing));

  TempFolder folder;
  const fs::path xls = b.Save(folder, "comment.xls");
  EXPECT_EQ("2 2 Look here|Ann Author|0\n",
            biff8test::XlrdPrint(xls, "for (r, c), n in sorted(b.sheet_by_index(0).cell_note_map.items()):\n"
                                      "  print(r, c, n.text + '|' + n.author + '|' + str(n.show))"));
  // The comment's box: a text box shape (202), hidden (bit 1 of property
  // 0x3BF with its used bit), beside the cell, with a comment OBJ.
  const std::vector<TWalkedShape> shapes = Shapes(xls);
  ASSERT_EQ(2u, shapes.size());  // the patriarch's own shape and the box
  EXPECT_EQ(202, shapes[1].Type);
  const uint32_t hidden = static_cast<uint32_t>(std::stoul(shapes[1].Option("3bf"), nullptr, 16));
  EXPECT_EQ(0x20002u, hidden & 0x20002u) << shapes[1].Options;
  EXPECT_EQ("3,1", shapes[1].Anchor.substr(0, 3)) << shapes[1].Anchor;  // one column right, one row up
  // One OBJ record for the one comment.
  EXPECT_EQ(std::vector<int32_t>{25}, Objs(xls).Types);
  // LibreOffice finds the comment too (its .xlsx export leaves the author
  // out).
  std::string office;
  ASSERT_EQ(0, RunCommand(DVX_TEST_PYTHON " " + Quote(DataPath("drawingrecords", "office_comments.py")) + " " +
                              Quote(xls),
                          office));
  const std::string sheetName = plat::ToUtf8(b.Book.Model().Globals->GetSheetName(0));
  // The output must start with the sheet's name followed by C3, the cell at 0-based row 2 and
  // column 2.
  EXPECT_EQ(0u, office.find(sheetName + " C3 ")) << office;
  EXPECT_NE(std::string::npos, office.find("|Look here\n")) << office;
}

TEST(ObjectAdders, AUsersFirstTryHasACommentAndAPicture) {
  TNewBook b;
  TSheet& sheet = b.Sheet();
  sheet.Notes.AddNote(2, 2, sheet, &b.Book, nullptr, *sheet.Drawing, u"Ann Author", TRichString(u"Look here"));
  const fs::path pngPath = DataPath("drawingrecords", "picture.png");
  const TImageProperties placed(TClientAnchor::CreateChecked(0, 1, 0, 1, 0, 5, 0, 3, 0), u"picture.png");  // B2:D6
  b.Book.Model().AddImage(0, plat::ReadFileBytes(pngPath), 3, placed);

  TempFolder folder;
  const fs::path xls = b.Save(folder, "first_try.xls");
  EXPECT_EQ("2 2 Look here|Ann Author|0\n",
            biff8test::XlrdPrint(xls, "for (r, c), n in sorted(b.sheet_by_index(0).cell_note_map.items()):\n"
                                      "  print(r, c, n.text + '|' + n.author + '|' + str(n.show))"));
  std::string md5;
  // Hashes the PNG file with Python's MD5. The blip store's uid must equal that hash, which shows
  // the picture was stored with the MD5 of its bytes as its uid.
  ASSERT_EQ(0, RunCommand(DVX_TEST_PYTHON " -c \"import hashlib, sys; "
                          "print(hashlib.md5(open(sys.argv[1], 'rb').read()).hexdigest())\" " + Quote(pngPath),
                          md5));
  std::vector<std::string> blips;
  for (const std::string& line : Lines(RunWalker("escher_walker.py", xls)))
    if (const size_t at = line.find(" uid="); at != std::string::npos) blips.push_back(line.substr(at + 5, 32));
  EXPECT_EQ(std::vector<std::string>{md5.substr(0, 32)}, blips);
  const std::vector<TWalkedShape> shapes = Shapes(xls);
  // The patriarch's shape, the comment box and the picture, in the order they were added.
  ASSERT_EQ(3u, shapes.size());
  EXPECT_EQ(202, shapes[1].Type);
  EXPECT_EQ(0x20002u, static_cast<uint32_t>(std::stoul(shapes[1].Option("3bf"), nullptr, 16)) & 0x20002u);
  EXPECT_EQ(75, shapes[2].Type);
  EXPECT_EQ("1,1,3,5", shapes[2].Anchor);
  // The OBJ records follow the same order: the comment, then the picture.
  EXPECT_EQ((std::vector<int32_t>{25, 8}), Objs(xls).Types);
}

TEST(ObjectAdders, ACommentOutsideTheSheetIsAnError) {
  TNewBook b;
  TSheet& sheet = b.Sheet();
  try {
    // One column past the last one the sheet allows, so AddNote must throw before any object is
    // added. The message must name the column.
    sheet.Notes.AddNote(0, DzvConsts::MaxColumn() + 1, sheet, &b.Book, nullptr, *sheet.Drawing, u"A",
                        TRichString(u"x"));
    FAIL() << "no error";
  } catch (const plat::Exception& e) {
    EXPECT_NE(std::u16string::npos, e.Message().find(u"Column")) << plat::ToUtf8(e.Message());
  }
  // A failed add leaves no shape behind in the drawing.
  EXPECT_EQ(0, sheet.Drawing->ObjectCount());
}

TEST(ObjectAdders, ANewCommentOnACommentedCellReplacesItsBox) {
  TNewBook b;
  TSheet& sheet = b.Sheet();
  sheet.Notes.AddNote(4, 1, sheet, &b.Book, nullptr, *sheet.Drawing, u"A", TRichString(u"first"));
  // The second note on the same cell replaces the first: the drawing still holds one object, and
  // only the second text and author reach the file.
  sheet.Notes.AddNote(4, 1, sheet, &b.Book, nullptr, *sheet.Drawing, u"B", TRichString(u"second"));
  EXPECT_EQ(1, sheet.Drawing->ObjectCount());
  TempFolder folder;
  const fs::path xls = b.Save(folder, "replaced.xls");
  EXPECT_EQ("4 1 second|B\n",
            biff8test::XlrdPrint(xls, "for (r, c), n in sorted(b.sheet_by_index(0).cell_note_map.items()):\n"
                                      "  print(r, c, n.text + '|' + n.author)"));
  EXPECT_EQ(std::vector<int32_t>{25}, Objs(xls).Types);
}

TEST(ObjectAdders, FormControlsKeepTheirKindsLinksAndRangeThroughASaveAndAReload) {
  TNewBook b;
  TSheet& sheet = b.Sheet();
  TEscherDrawing& drawing = b.Drawing();
  const TSheetAnchorSizes sizes(sheet);
  // Each control is one row tall and two columns wide, with all offsets 0.
  auto at = [](int32_t row, int32_t col) {
    return TClientAnchor::CreateChecked(0, row, 0, col, 0, row + 1, 0, col + 2, 0);
  };
  TEscherClientDataRecord* data = nullptr;
  // Each adder returns the new object's index in drawing order (0, 1, 2, ...). It also points data
  // at the new object's client data, so after the button's add, data is the button's.
  EXPECT_EQ(0, drawing.AddCheckBox(at(0, 0), TRichString(u"Check"), data, nullptr, u"Check 1", nullptr, &sizes,
                                   &b.Book, 1));
  EXPECT_EQ(1, drawing.AddGroupBox(TClientAnchor::CreateChecked(0, 2, 0, 0, 0, 7, 0, 3, 0), TRichString(u"Pick"),
                                   data, nullptr, u"Group 1", nullptr, &sizes, &b.Book));
  EXPECT_EQ(2, drawing.AddRadioButton(at(3, 0), TRichString(u"One"), data, nullptr, u"One", nullptr, &sizes,
                                      &b.Book, 0));
  EXPECT_EQ(3, drawing.AddRadioButton(at(4, 0), TRichString(u"Two"), data, nullptr, u"Two", nullptr, &sizes,
                                      &b.Book, 0));
  EXPECT_EQ(4, drawing.AddListBox(TClientAnchor::CreateChecked(0, 0, 0, 6, 0, 4, 0, 8, 0), data, nullptr, 0,
                                  u"List 1", nullptr, &sizes, &b.Book));
  TObjectPropertiesRef button = TObjectProperties::CreateIntf();
  button->ShapeName = u"Button 1";
  EXPECT_EQ(5, drawing.AddButton(at(8, 0), &b.Book, data, nullptr, button.get(), &sizes));
  // The last one added is the last in drawing order.
  EXPECT_EQ(data, drawing.Objects().GetObjectClientData(5));

  TSheetDrawingObjects objects = drawing.Objects();
  objects.SetLinkedCell(0, u"", &b.Book, TCellAddress::Create(1, 4));   // D1
  // Only the first radio button (index 2) is linked, so the second radio button saves no
  // reference.
  objects.SetLinkedCell(2, u"", &b.Book, TCellAddress::Create(2, 4));   // D2, for the group
  objects.SetLinkedCell(4, u"", &b.Book, TCellAddress::Create(5, 4));   // D5
  objects.SetInputRange(4, u"", &b.Book,
                        TCellAddressRange::Create(TCellAddress::Create(1, 5), TCellAddress::Create(3, 5)));  // E1:E3

  TempFolder folder;
  const fs::path xls = b.Save(folder, "controls.xls");
  const TWalkedObjs saved = Objs(xls);
  // Check box, group box, two radio buttons, list box and button, in the order they were added.
  EXPECT_EQ((std::vector<int32_t>{11, 19, 12, 12, 18, 7}), saved.Types);
  // The walker prints a kind, then the reference text: the three linked cells, and then the list
  // box's input range after its link.
  const std::vector<std::string> refs{"14 D1", "14 D2", "e D5", "13 E1:E3"};
  EXPECT_EQ(refs, saved.Refs);
  // Every control is a host control shape (201).
  for (const TWalkedShape& s : Shapes(xls)) {
    // Shape id 1024 is the patriarch's own shape, which is no control.
    if (s.Spid != 1024) {
      EXPECT_EQ(201, s.Type) << s.Spid;
    }
  }

  // LibreOffice reads the same controls, links and list range.
  std::string office;
  ASSERT_EQ(0, RunCommand(DVX_TEST_PYTHON " " + Quote(DataPath("drawingrecords", "office_controls.py")) + " " +
                              Quote(xls),
                          office));
  const std::string sheetName = plat::ToUtf8(b.Book.Model().Globals->GetSheetName(0));
  // One line per control in drawing order, with "-" where a control has no link or no range.
  EXPECT_EQ("checkbox " + sheetName + ".D1 -\nframe - -\nradio " + sheetName + ".D2 -\nradio - -\nlistbox " +
                sheetName + ".D5 " + sheetName + ".E1:" + sheetName + ".E3\nbutton - -\n",
            office);

  // Read back and saved again: the same objects, links and range.
  TDzvSpreadsheet reloaded;
  // Reading the file and saving it again must keep the types and references. The model read back
  // must give the same state, link and range numbers that were set before the first save.
  reloaded.OpenFile(plat::FromUtf8(xls.string()));
  const fs::path again = folder.File("again.xls");
  reloaded.SaveToFile(plat::FromUtf8(again.string()), TFileFormats::Xls, u'\t', nullptr);
  const TWalkedObjs second = Objs(again);
  EXPECT_EQ(saved.Types, second.Types);
  EXPECT_EQ(refs, second.Refs);
  auto& model = dynamic_cast<TEscherDrawing&>(*reloaded.Model().Sheet(0).Drawing);
  EXPECT_EQ(1, model.Objects().GetCheckBoxState(0, u""));
  const TCellAddress link = model.Objects().GetLinkedCell(0, u"", &reloaded);
  EXPECT_EQ(1, link.Row);
  EXPECT_EQ(4, link.Col);
  const TCellAddressRange range = model.Objects().GetInputRange(4, u"", &reloaded);
  EXPECT_EQ(1, range.TopLeft.Row);
  EXPECT_EQ(5, range.TopLeft.Col);
  EXPECT_EQ(3, range.BottomRight.Row);
  EXPECT_EQ(5, range.BottomRight.Col);
}

// A control of a legacy drawing: object type, 1-based anchor at B2:C3.
TObjectPropertiesRef LegacyControl(int32_t objectType) {
  TObjectPropertiesRef p =
      TObjectProperties::CreateIntf(TClientAnchor::CreateChecked(0, 2, 0, 2, 0, 3, 0, 3, 0), u"Control");
  p->ShapeProperties = TShapeProperties::CreateIntf();
  p->ShapeProperties->ObjectType = objectType;
  return p;
}

TEST(ObjectAdders, LegacyFormControlsAreAddedByTheirObjectType) {
  TNewBook b;
  TSheet& sheet = b.Sheet();
  TEscherDrawing& drawing = b.Drawing();
  const TSheetAnchorSizes sizes(sheet);
  TObjectPropertiesRef check = LegacyControl(11);
  check->LinkedCell = u"$A$1";
  check->Checked = 1;
  TObjectPropertiesRef list = LegacyControl(18);
  list->LinkedCell = u"A2";
  list->EnsureComboBox().ListFillRange = u"$B$1:$B$4";
  list->EnsureComboBox().SelectionType = 1;
  TObjectPropertiesRef spin = LegacyControl(16);
  spin->LinkedCell = u"A3";
  // The scroll value 5 and the maximum 10 are read back below.
  spin->SpinProperties = TSpinProperties{5, 1, 10, 1, 2, 16, false};
  // AddFormControl has no adder for object type 13, so this call adds nothing and only three
  // objects are made from the four descriptions.
  TObjectPropertiesRef unknown = LegacyControl(13);  // an edit box: no adder
  for (const TObjectPropertiesRef& p : {check, list, spin, unknown})
    drawing.AddFormControl(&b.Book, nullptr, nullptr, p.get(), &sizes, 0);
  ASSERT_EQ(3, drawing.ObjectCount());
  EXPECT_EQ(1, drawing.Objects().GetCheckBoxState(0, u""));
  EXPECT_EQ(5, drawing.Objects().GetScrollValue(2, u""));
  EXPECT_EQ(10, drawing.Objects().GetSpinProperties(2, u"").Max);

  TempFolder folder;
  const fs::path xls = b.Save(folder, "legacy.xls");
  const TWalkedObjs objs = Objs(xls);
  // Four references for three objects: the check box link, the list's link and then its fill
  // range, and the spin link.
  EXPECT_EQ((std::vector<int32_t>{11, 18, 16}), objs.Types);
  EXPECT_EQ((std::vector<std::string>{"14 $A$1", "e A2", "13 $B$1:$B$4", "e A3"}), objs.Refs);
  // The anchors counted from 1 in the legacy drawing are 0-based here.
  for (const TWalkedShape& s : Shapes(xls)) {
    if (s.Spid != 1024) {
      EXPECT_EQ("1,1,2,2", s.Anchor) << s.Spid;
    }
  }
}

TEST(ObjectAdders, AnObjectOfTheLegacyDrawingIsJoinedByItsShapeNumber) {
  TNewBook b;
  TSheet& sheet = b.Sheet();
  TEscherDrawing& drawing = b.Drawing();
  const TSheetAnchorSizes sizes(sheet);
  TLegacyInfo legacy;
  TObjectPropertiesRef vml = LegacyControl(11);
  // The key starts with a NUL character followed by the shape name. The joined description below
  // must use this same form to find it.
  vml->LegacyShapeKey = plat::UString(1, u'\0') + u"s1025";
  vml->LinkedCell = u"C1";
  legacy.ObjProps.Add(vml);

  // The drawing's object names the legacy shape: a check box with the
  // legacy drawing's link.
  TObjectPropertiesRef joined = TObjectProperties::CreateIntf();
  joined->ShapeProperties = TShapeProperties::CreateIntf();
  joined->ShapeProperties->ObjectType = 11;
  joined->LegacyShapeKey = plat::UString(1, u'\0') + u"s1025";
  // The joined object adds no client data of its own, so AddObject returns null. The legacy
  // description it matched is marked Used.
  EXPECT_EQ(nullptr, drawing.AddObject(&b.Book, &sizes, &legacy, true, nullptr, joined.get(), 0));
  EXPECT_TRUE(vml->Used);
  // A key of another form, or a number nothing is kept under: nothing.
  for (const plat::UString& key : {plat::UString(u"s1025"), plat::UString(1, u'\0') + u"s2000"}) {
    TObjectPropertiesRef other = TObjectProperties::CreateIntf();
    other->ShapeProperties = TShapeProperties::CreateIntf();
    other->ShapeProperties->ObjectType = 11;
    other->LegacyShapeKey = key;
    drawing.AddObject(&b.Book, &sizes, &legacy, true, nullptr, other.get(), 0);
  }
  ASSERT_EQ(1, drawing.ObjectCount());
  TempFolder folder;
  const fs::path xls = b.Save(folder, "joined.xls");
  const TWalkedObjs objs = Objs(xls);
  // The saved check box takes C1 from the legacy description, because the joined description sets
  // no link of its own.
  EXPECT_EQ(std::vector<int32_t>{11}, objs.Types);
  EXPECT_EQ(std::vector<std::string>{"14 C1"}, objs.Refs);
}

TEST(ObjectAdders, ActiveXControlsAndOleObjectsShowTheirPreviewPicture) {
  TNewBook b;
  TSheet& sheet = b.Sheet();
  TEscherDrawing& drawing = b.Drawing();
  const TSheetAnchorSizes sizes(sheet);
  const plat::TBytes png = plat::ReadFileBytes(DataPath("drawingrecords", "picture.png"));
  TObjectPropertiesRef p = TObjectProperties::CreateIntf();
  p->BlipFill = TBlipFill::CreateIntf(96, true, TBlip::CreateIntf2(TBlipCompression::None, png, u"", u"image/png"),
                                      nullptr, TOptionalRelativeRect());
  p->OleProgId = u"Forms.CommandButton.1";
  const TClientAnchor anchor = TClientAnchor::CreateChecked(0, 1, 0, 1, 0, 3, 0, 3, 0);
  // The parts of the control and of the embedded object, as an .xlsx file
  // gives them.
  const TPartsAndRelationships parts;
  // Both objects share one description and one anchor, and take indices 0 and 1.
  EXPECT_EQ(0, drawing.AddActiveX(anchor, &b.Book, nullptr, nullptr, nullptr, &parts, p.get(), &sizes));
  EXPECT_EQ(1, drawing.AddOleObject(anchor, &b.Book, nullptr, nullptr, nullptr, &parts, p.get(), &sizes));
  TEscherClientDataRecord* activeX = drawing.Objects().GetObjectClientData(0);
  TEscherClientDataRecord* ole = drawing.Objects().GetObjectClientData(1);
  ASSERT_NE(nullptr, activeX);
  ASSERT_NE(nullptr, ole);
  EXPECT_TRUE(dynamic_cast<TMsObj&>(*activeX->ClientData).IsActiveX());
  EXPECT_TRUE(dynamic_cast<TMsObj&>(*ole->ClientData).IsOleObject());
  TempFolder folder;
  const fs::path both = b.Save(folder, "previews.xls");
  std::vector<std::string> blips;
  for (const std::string& line : Lines(RunWalker("escher_walker.py", both)))
    if (const size_t at = line.find(" win="); at != std::string::npos) blips.push_back(line.substr(at + 1));
  ASSERT_EQ(1u, blips.size());
  EXPECT_EQ(0u, blips[0].find("win=6 ")) << blips[0];  // PNG
  EXPECT_NE(std::string::npos, blips[0].find(" cref=2 ")) << blips[0];

  // A picture of a range of cells from a legacy drawing (1-based anchor).
  TObjectPropertiesRef linked = TObjectProperties::CreateIntf();
  linked->Anchor = TClientAnchor::CreateChecked(0, 5, 0, 2, 0, 7, 0, 4, 0);
  linked->BlipFill = p->BlipFill;
  linked->ShapeProperties = TShapeProperties::CreateIntf();
  linked->ShapeProperties->ObjectType = 8;
  linked->IsCellRangePicture = true;
  linked->LinkedCell = u"$A$1:$B$2";
  // Object type 8 with IsCellRangePicture set makes a linked picture of the range in LinkedCell.
  // It reuses p's BlipFill, so the store still holds one picture.
  drawing.AddFormControl(&b.Book, nullptr, nullptr, linked.get(), &sizes, 0);
  ASSERT_EQ(3, drawing.ObjectCount());
  EXPECT_TRUE(dynamic_cast<TMsObj&>(*drawing.Objects().GetObjectClientData(2)->ClientData).IsLinkedPicture());
  // One picture in the store, shown by all three.
  EXPECT_EQ(3, drawing.ImageCount());

  const fs::path xls = b.Save(folder, "linked.xls");
  // All three objects are saved as picture OBJ records.
  EXPECT_EQ((std::vector<int32_t>{8, 8, 8}), Objs(xls).Types);
  std::vector<std::string> stores;
  for (const std::string& line : Lines(RunWalker("escher_walker.py", xls)))
    if (const size_t at = line.find(" win="); at != std::string::npos) stores.push_back(line.substr(at + 1));
  ASSERT_EQ(1u, stores.size());
  // Each shape counts once, the linked picture too.
  EXPECT_NE(std::string::npos, stores[0].find(" cref=3 ")) << stores[0];
}

TEST(ObjectAdders, TwoRectanglesAndAConnectorSaveARuleNamingBoth) {
  TNewBook b;
  TSheet& sheet = b.Sheet();
  TEscherDrawing& drawing = b.Drawing();
  const TSheetAnchorSizes sizes(sheet);
  TEscherClientDataRecord* first =
      drawing.AddObject(&b.Book, &sizes, nullptr, false, nullptr, Rectangle(1, 1, 3, 4, u"Left").get(), 0);
  TEscherClientDataRecord* second =
      drawing.AddObject(&b.Book, &sizes, nullptr, false, nullptr, Rectangle(6, 1, 8, 4, u"Right").get(), 0);
  ASSERT_NE(nullptr, first);
  ASSERT_NE(nullptr, second);
  // The shape id comes from the shape record of the container that owns the client data. The
  // connector's rule refers to these ids.
  const int64_t leftId = TEscherDrawing::ShapeRecordOf(*first->Parent)->GetShapeId();
  const int64_t rightId = TEscherDrawing::ShapeRecordOf(*second->Parent)->GetShapeId();

  TObjectPropertiesRef line = Rectangle(3, 2, 6, 3, u"Line");
  line->ShapeProperties->ShapeType = 32;
  line->ShapeProperties->IsConnector = true;
  // The numbers after the shape ids are the connection sites, 3 at the start and 1 at the end;
  // they appear at the end of the saved rule.
  line->ShapeProperties->StartConnection = TShapeConnectionRef::Create(leftId, 3);
  line->ShapeProperties->EndConnection = TShapeConnectionRef::Create(rightId, 1);
  TEscherClientDataRecord* connector = drawing.AddObject(&b.Book, &sizes, nullptr, false, nullptr, line.get(), 0);
  ASSERT_NE(nullptr, connector);
  // Builds the connector rules from the connections set above; the save must find exactly one
  // rule.
  drawing.ResolveConnectorRules();
  const int64_t connectorId = TEscherDrawing::ShapeRecordOf(*connector->Parent)->GetShapeId();

  TempFolder folder;
  const fs::path xls = b.Save(folder, "connector.xls");
  std::vector<std::string> rules;
  std::string flags;
  for (const std::string& line : Lines(RunWalker("escher_walker.py", xls))) {
    if (const size_t at = line.find(" rule="); at != std::string::npos) rules.push_back(line.substr(at + 6));
    // The blanks around the id stop a line for, say, spid 10250 from matching connector id 1025.
    if (line.find(" spid=" + std::to_string(connectorId) + " ") != std::string::npos) flags = line;
  }
  // Rule id 2, the start and end shapes, the connector, the two sites.
  ASSERT_EQ(1u, rules.size());
  // Rule id, start shape, end shape, connector, start site and end site, comma-separated.
  EXPECT_EQ("2," + std::to_string(leftId) + "," + std::to_string(rightId) + "," + std::to_string(connectorId) +
                ",3,1",
            rules[0]);
  // The connector's shape atom: connector, anchor and shape type flags.
  EXPECT_NE(std::string::npos, flags.find("flags=b00")) << flags;
  const std::vector<TWalkedShape> shapes = Shapes(xls);
  ASSERT_EQ(4u, shapes.size());
  EXPECT_EQ(32, shapes[3].Type);
  EXPECT_EQ("0", shapes[3].Option("303"));  // straight connector
  // Both rectangles and the connector are saved as drawing OBJ records.
  EXPECT_EQ((std::vector<int32_t>{30, 30, 30}), Objs(xls).Types);  // drawing objects
}

// A shape read from a package keeps the id the package gives it where that
// id lies in a cluster of the drawing and no shape has it; otherwise the
// next id. New ids come after the highest one taken, and the drawing group
// counts what was taken.
TEST(ObjectAdders, AKeptShapeIdIsTakenWhereItIsFreeInTheDrawingsClusters) {
  TNewBook b;
  const TSheetAnchorSizes sizes(b.Sheet());
  // The TKeptShapeId object applies the kept id only while it lives, around one AddObject call; a
  // kept id of 0 asks for none. The lambda returns -1 if nothing was added.
  const auto add = [&](int64_t kept) {
    TEscherDrawing& drawing = b.Drawing();
    const TEscherDrawing::TKeptShapeId scope(drawing, kept);
    TEscherClientDataRecord* data =
        drawing.AddObject(&b.Book, &sizes, nullptr, true, nullptr, Rectangle(1, 1, 2, 2, u"Box").get(), 0);
    return data != nullptr ? TEscherDrawing::ShapeRecordOf(*data->Parent)->GetShapeId() : -1;
  };
  EXPECT_EQ(1025, add(0));     // none kept: the next id after the patriarch's
  EXPECT_EQ(1030, add(1030));  // free, in the drawing's cluster
  EXPECT_EQ(1031, add(0));     // new ids after it
  EXPECT_EQ(1032, add(1030));  // taken already
  EXPECT_EQ(1033, add(5));     // in no cluster
  EXPECT_EQ(1034, add(2050));  // in a cluster of no drawing
  EXPECT_EQ(1027, add(1027));  // free below the highest
  EXPECT_EQ(1035, add(0));

  TempFolder folder;
  const fs::path xls = b.Save(folder, "kept.xls");
  std::vector<int64_t> ids;
  for (const TWalkedShape& shape : Shapes(xls)) ids.push_back(shape.Spid);
  // The ids come out in drawing order, not in id order, so 1027 stays where it was added.
  EXPECT_EQ((std::vector<int64_t>{1024, 1025, 1030, 1031, 1032, 1033, 1034, 1027, 1035}), ids);
  std::string dgg;
  for (const std::string& line : Lines(RunWalker("escher_walker.py", xls)))
    if (const size_t at = line.find(" spidMax="); at != std::string::npos) dgg = line.substr(at + 1);
  // Nine shapes; the cluster used up to 1035.
  EXPECT_NE(std::string::npos, dgg.find("spidMax=1036 ")) << dgg;
  EXPECT_NE(std::string::npos, dgg.find(" csp=9 ")) << dgg;
  EXPECT_NE(std::string::npos, dgg.find("clusters=1:12")) << dgg;
}

TEST(ObjectAdders, AGroupIsAddedWithItsMembersInsideIt) {
  TNewBook b;
  TSheet& sheet = b.Sheet();
  const TSheetAnchorSizes sizes(sheet);
  TObjectPropertiesRef group = Rectangle(1, 1, 5, 5, u"Group 1");
  group->ShapeProperties->ShapeType = 0;
  group->ShapeProperties->ObjectType = 0;
  // The group's child frame spans 1000 by 500. Its members' frames are placed in that space.
  group->ChildFrame = TObjectFrame{0, 0, 1000, 500};
  for (int32_t i = 0; i < 2; ++i) {
    TObjectPropertiesRef member = TObjectProperties::CreateIntf();
    member->ShapeProperties = TShapeProperties::CreateIntf();
    member->ShapeProperties->ShapeType = 1;
    member->Anchor = TClientAnchor::Null();  // placed inside the group
    // Member i starts at x = i * 500 and is 400 wide. Member 1 therefore gets the box
    // 500,0,900,500 (left, top, right, bottom).
    member->Frame = TObjectFrame{i * 500, 0, 400, 500};
    group->Children.push_back(member);
  }
  // Adding a group returns null and counts as one top-level object, whatever its members.
  EXPECT_EQ(nullptr, b.Drawing().AddObject(&b.Book, &sizes, nullptr, false, nullptr, group.get(), 0));
  EXPECT_EQ(1, sheet.Drawing->ObjectCount());

  TempFolder folder;
  const fs::path xls = b.Save(folder, "group.xls");
  const std::vector<TWalkedShape> shapes = Shapes(xls);
  ASSERT_EQ(4u, shapes.size());
  EXPECT_EQ("201", shapes[1].Flags);  // group, anchored
  EXPECT_EQ("1,1,5,5", shapes[1].Anchor);
  for (int32_t i = 2; i < 4; ++i) {
    EXPECT_EQ(1, shapes[i].Type);
    EXPECT_EQ("a02", shapes[i].Flags);  // a child with a shape type and an anchor
    EXPECT_EQ("-", shapes[i].Anchor);   // inside the group: a child anchor
  }
  // The group's box and its members' boxes inside it.
  std::vector<std::string> boxes;
  for (const std::string& line : Lines(RunWalker("escher_walker.py", xls)))
    if (const size_t at = line.find(" box="); at != std::string::npos) boxes.push_back(line.substr(at + 5));
  EXPECT_EQ((std::vector<std::string>{"0,0,0,0", "0,0,1000,500", "0,0,400,500", "500,0,900,500"}), boxes);
  // The group's own OBJ record comes first, then one drawing OBJ per member.
  EXPECT_EQ((std::vector<int32_t>{0, 30, 30}), Objs(xls).Types);
}

TEST(ObjectAdders, AChartOfAChartSpaceIsLeftOutWithATraceRecord) {
  TNewBook b;
  const TSheetAnchorSizes sizes(b.Sheet());
  std::vector<plat::UString> traced;
  DudoZovTrace::SetEnabled(true);
  // The handler keeps the file name of each trace record, where the left-out chart's name must
  // appear.
  DudoZovTrace::SetHandler([&](const TDudoZovErrorInfo& info) { traced.push_back(info.FileName); });
  TObjectPropertiesRef chart = Rectangle(1, 1, 6, 10, u"Chart 1");
  // A chart given as chart space XML is left out of the drawing and reported through the trace.
  chart->Extension = std::make_shared<TXlsxObjectExtension>(1, u"<c:chartSpace/>");
  EXPECT_EQ(nullptr, b.Drawing().AddObject(&b.Book, &sizes, nullptr, true, nullptr, chart.get(), 0));
  // The handler captures the local vector by reference, so it is cleared before the vector goes
  // out of scope.
  DudoZovTrace::SetHandler(nullptr);
  EXPECT_EQ(0, b.Sheet().Drawing->ObjectCount());
  ASSERT_EQ(1u, traced.size());
  EXPECT_NE(std::u16string::npos, traced[0].find(u"Chart 1"));
}

TEST(ObjectAdders, OneDescriptionAddedTwiceGivesTwoShapesWithItsFill) {
  TNewBook b;
  TSheet& sheet = b.Sheet();
  TEscherDrawing& drawing = b.Drawing();
  const TSheetAnchorSizes sizes(sheet);
  TObjectPropertiesRef red = Rectangle(1, 1, 3, 3, u"Red");
  red->Fill = TShapeFill::CreateIntf(true, TSolidFill::CreateIntf(TDrawingColor::FromRgb(255, 0, 0)));
  drawing.AddObject(&b.Book, &sizes, nullptr, false, nullptr, red.get(), 0);
  // The same description is added twice; each call makes its own shape.
  drawing.AddObject(&b.Book, &sizes, nullptr, false, nullptr, red.get(), 0);
  // The caller's description keeps its fill.
  ASSERT_TRUE(red->Fill);

  TempFolder folder;
  const fs::path xls = b.Save(folder, "twice.xls");
  const std::vector<TWalkedShape> shapes = Shapes(xls);
  ASSERT_EQ(3u, shapes.size());
  // Property 0x181 holds the fill colour in blue-green-red order, so pure red prints as "ff". Both
  // shapes must match it and property 0x1bf.
  EXPECT_EQ("ff", shapes[1].Option("181"));  // BGR red
  EXPECT_EQ(shapes[1].Option("181"), shapes[2].Option("181"));
  EXPECT_EQ(shapes[1].Option("1bf"), shapes[2].Option("1bf"));
}

TEST(ObjectAdders, AnAutofilterAddsOneDropDownPerColumnAndTakesThemAlong) {
  TNewBook b;
  TSheet& sheet = b.Sheet();
  for (int32_t row = 1; row <= 10; ++row)
    for (int32_t col = 1; col <= 3; ++col) sheet.Cells->SetCellFromNumber(row, col, 0, row * 10 + col);
  sheet.SetAutoFilterRange(0, TXlsCellRange::Create(0, 0, 9, 2));  // A1:C10
  TempFolder folder;
  const fs::path set = b.Save(folder, "filter.xls");
  // One drop-down OBJ record per filtered column, three for A to C.
  EXPECT_EQ((std::vector<int32_t>{20, 20, 20}), Objs(set).Types);
  std::vector<std::string> anchors;
  for (const TWalkedShape& s : Shapes(set))
    if (s.Spid != 1024) {
      EXPECT_EQ(201, s.Type);
      anchors.push_back(s.Anchor);
    }
  // Each button covers its own column on the header row: column i gives the anchor "i,0,i+1,1".
  EXPECT_EQ((std::vector<std::string>{"0,0,1,1", "1,0,2,1", "2,0,3,1"}), anchors);

  // Set again: the buttons are replaced, not added to.
  sheet.SetAutoFilter(0, 0, 0, 1);
  // After the filter is set again, only the new filter's two buttons remain; the old three were
  // removed, not kept.
  EXPECT_EQ(2, sheet.Drawing->ObjectCount());
  // Removed with the filter; other objects stay.
  const TSheetAnchorSizes sizes(sheet);
  b.Drawing().AddObject(&b.Book, &sizes, nullptr, false, nullptr, Rectangle(5, 1, 6, 2, u"Kept").get(), 0);
  // Removing the filter drops only its buttons, so the rectangle added just before stays as the
  // one drawing OBJ record.
  sheet.RemoveAutoFilter();
  const fs::path removed = b.Save(folder, "removed.xls");
  EXPECT_EQ(std::vector<int32_t>{30}, Objs(removed).Types);
  // Removing it again changes nothing.
  sheet.RemoveAutoFilter();
  EXPECT_EQ(1, sheet.Drawing->ObjectCount());
}

TEST(ObjectAdders, AMergedHeaderCellGetsOneButton) {
  TNewBook b;
  TSheet& sheet = b.Sheet();
  // B1:C1 is merged, so its two columns share one button span.
  sheet.MergeCells(0, 1, 0, 2);  // B1:C1
  const std::vector<TDrawing::TColumnSpan> spans = sheet.AutoFilterButtonSpans(0, 0, 3);
  // Columns 0 to 3 give one span per column, except for the merged columns 1 and 2, which give a
  // single span {1, 2}.
  EXPECT_EQ((std::vector<TDrawing::TColumnSpan>{{0, 0}, {1, 2}, {3, 3}}), spans);
  // A merged area reaching past the filter is cut at its last column.
  EXPECT_EQ((std::vector<TDrawing::TColumnSpan>{{0, 0}, {1, 1}}), sheet.AutoFilterButtonSpans(0, 0, 1));
}

TEST(ObjectAdders, TheSheetAddsTheApisShapesAndChecksWhatItIsGiven) {
  TNewBook b;
  TSheet& sheet = b.Sheet();
  // Returns the message AddShape throws, or "no error" if it throws nothing, so each check can
  // search the text.
  auto coreError = [&](const TShapeProperties* shape) {
    try {
      sheet.AddShape(&b.Book, 0, shape);
    } catch (const plat::Exception& e) {
      return plat::ToUtf8(e.Message());
    }
    return std::string("no error");
  };
  EXPECT_NE(std::string::npos, coreError(nullptr).find("shapeProperties")) << coreError(nullptr);
  TShapePropertiesRef noOptions = TShapeProperties::CreateIntf();
  noOptions->ShapeOptions.reset();
  // A shape without ShapeOptions is refused, and the message names that member.
  EXPECT_NE(std::string::npos, coreError(noOptions.get()).find("shapeProperties.ShapeOptions"));
  TShapePropertiesRef badXml = TShapeProperties::CreateIntf();
  badXml->ShapeType = 1;
  badXml->ClientAnchor = TClientAnchor::CreateChecked(0, 2, 0, 2, 0, 4, 0, 4, 0);
  badXml->ShapeGeomXml = u"<geom/>";
  // A geometry whose root element is not shapeGeom is refused, and the message quotes the
  // element's name. The next check does the same for an unknown element inside it.
  EXPECT_NE(std::string::npos, coreError(badXml.get()).find("\"geom\"")) << coreError(badXml.get());
  badXml->ShapeGeomXml = u"<shapeGeom><path/></shapeGeom>";
  EXPECT_NE(std::string::npos, coreError(badXml.get()).find("\"path\"")) << coreError(badXml.get());
  // None of the refused calls left a shape behind.
  EXPECT_EQ(0, sheet.Drawing->ObjectCount());

  // A 1-based anchor of the API: B2 to D4 are columns and rows 1 to 3.
  TShapePropertiesRef oval = TShapeProperties::CreateIntf();
  oval->ShapeType = 3;
  oval->ShapeName = u"Oval 1";
  oval->ClientAnchor = TClientAnchor::CreateChecked(0, 2, 0, 2, 0, 4, 0, 4, 0);
  oval->ShapeGeomXml = u"<shapeGeom><prstGeom prst=\"ellipse\"/></shapeGeom>";
  EXPECT_EQ(1, sheet.AddShape(&b.Book, 0, oval.get()));
  TempFolder folder;
  const fs::path xls = b.Save(folder, "shape.xls");
  const std::vector<TWalkedShape> shapes = Shapes(xls);
  ASSERT_EQ(2u, shapes.size());
  EXPECT_EQ(3, shapes[1].Type);
  // The anchor given at 2 to 4 is saved 0-based as 1 to 3.
  EXPECT_EQ("1,1,3,3", shapes[1].Anchor);
  // The oval is saved as one drawing OBJ record.
  EXPECT_EQ(std::vector<int32_t>{30}, Objs(xls).Types);
}

}  // namespace object_adders_test
}  // namespace
}  // namespace dzv
