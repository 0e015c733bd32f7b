// Form-control keywords, list selections, control definitions written into
// object descriptions, and the legacy drawing objects keyed by shape number.

#include "engine/drawingrecords/FormControlDefinitions.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/drawing/FillStyle.h"
#include "engine/drawing/ShapeProperties.h"
#include "platform/rtl/Exception.h"

namespace dzv {
namespace {

using plat::UString;

TEST(FormControlKeywordsTest, TablesMatchExactly) {
  struct Case {
    const char16_t* Text;
    int32_t ObjectType, Checked, SelType;
  };
  // Keywords match exactly, including case. -1 means the text is not an object type or a check
  // state; 0 is the selection type for anything other than "multi" or "extend".
  const Case cases[] = {
      {u"Button", 7, -1, 0},    {u"CheckBox", 11, -1, 0}, {u"Radio", 12, -1, 0}, {u"Label", 14, -1, 0},
      {u"Spin", 16, -1, 0},     {u"Scroll", 17, -1, 0},   {u"List", 18, -1, 0},  {u"GBox", 19, -1, 0},
      {u"Drop", 20, -1, 0},     {u"EditBox", -1, -1, 0},  {u"Dialog", -1, -1, 0}, {u"checkbox", -1, -1, 0},
      {u"", -1, -1, 0},         {u"Unchecked", -1, 0, 0}, {u"Checked", -1, 1, 0}, {u"Mixed", -1, 2, 0},
      {u"checked", -1, -1, 0},  {u"multi", -1, -1, 1},    {u"extend", -1, -1, 2}, {u"Multi", -1, -1, 0},
      {u"single", -1, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.Text));
    EXPECT_EQ(c.ObjectType, FormControlObjectType(c.Text));
    EXPECT_EQ(c.Checked, FormControlCheckState(c.Text));
    EXPECT_EQ(c.SelType, FormControlSelectionType(c.Text));
  }
}

TEST(FormControlKeywordsTest, OleAspectAndClipboardFormat) {
  // The icon aspect matches only its exact upper-case text.
  EXPECT_TRUE(OleShownAsIcon(u"DVASPECT_ICON"));
  EXPECT_FALSE(OleShownAsIcon(u"dvaspect_icon"));
  EXPECT_FALSE(OleShownAsIcon(u"DVASPECT_CONTENT"));
  EXPECT_FALSE(OleShownAsIcon(u""));
  // An empty clipboard format falls back to "pict", which is also the default of a new
  // TControlProperties.
  EXPECT_EQ(u"pict", ControlClipboardFormat(u""));
  EXPECT_EQ(u"bitmap", ControlClipboardFormat(u"bitmap"));
  EXPECT_EQ(u"pict", TControlProperties().Cf);
}

TEST(FormControlKeywordsTest, MultiSelectionMarksListedItems) {
  const bool T = true, F = false;
  struct Case {
    const char16_t* Text;
    std::vector<bool> Expected;
  };
  // Items are 1-based, and the vector is as long as the highest valid number. Zero, negatives,
  // non-numbers and empty fields are skipped; a repeated number just marks its item again.
  const Case cases[] = {
      {u"1,3", {T, F, T}},
      {u"2,x", {F, T}},
      {u"0,-2", {}},
      {u"", {}},
      {u"3,3,1", {T, F, T}},
      {u",,2,", {F, T}},
      {u"4", {F, F, F, T}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.Text));
    EXPECT_EQ(c.Expected, ReadMultiSelection(c.Text));
  }
}

TEST(FormControlKeywordsTest, MultiSelectionWrittenFromTheHighestItem) {
  const bool T = true, F = false;
  // Marked items are written from the highest down, joined by ", ". Nothing marked gives an empty
  // string.
  EXPECT_EQ(u"3, 1", WriteMultiSelection({T, F, T}));
  EXPECT_EQ(u"2", WriteMultiSelection({F, T}));
  EXPECT_EQ(u"", WriteMultiSelection({F, F}));
  EXPECT_EQ(u"", WriteMultiSelection({}));
  // What is written reads back as it was.
  EXPECT_EQ((std::vector<bool>{T, F, T, T}), ReadMultiSelection(WriteMultiSelection({T, F, T, T})));
}

// A number no list can reach must not size the array: a file of a few bytes
// would otherwise claim gigabytes.
TEST(FormControlKeywordsTest, MultiSelectionIgnoresNumbersAboveTheRowLimit) {
  // 2147483647 and 1048577 are both above the 1048576 limit and are ignored, leaving only item 2.
  EXPECT_EQ((std::vector<bool>{false, true}), ReadMultiSelection(u"2,2147483647,1048577"));
  std::vector<bool> last = ReadMultiSelection(u"1048576");
  ASSERT_EQ(1048576u, last.size());
  EXPECT_TRUE(last.back());
  EXPECT_FALSE(last.front());
  // A number too large for 32 bits is also ignored, so nothing is marked.
  EXPECT_TRUE(ReadMultiSelection(u"99999999999").empty());
}

// Gives a new object the shape properties that ApplyTo reads and writes its type through.
TObjectPropertiesRef NewObject(int32_t objectType) {
  TObjectPropertiesRef object = TObjectProperties::CreateIntf();
  object->ShapeProperties = std::make_shared<TShapeProperties>();
  object->ShapeProperties->ObjectType = objectType;
  return object;
}

TEST(FormControlPropertiesTest, NewSettingsGiveDefaults) {
  TFormControlProperties form;
  TObjectPropertiesRef object = NewObject(-1);
  object->ThreeD = true;
  // On an object with no combo box or text settings, ApplyTo creates them. A new
  // TFormControlProperties also clears ThreeD and Checked on the object.
  form.ApplyTo(*object);
  EXPECT_EQ(-1, object->ShapeProperties->ObjectType);
  ASSERT_NE(nullptr, object->TextProperties);
  EXPECT_FALSE(object->TextProperties->LockText);  // no "lockText" clears it
  ASSERT_NE(nullptr, object->ComboBoxProperties);
  EXPECT_EQ(8, object->ComboBoxProperties->DropLines);
  EXPECT_EQ(0, object->ComboBoxProperties->Selected);
  EXPECT_EQ(16, object->SpinProperties.Dx);
  EXPECT_EQ(1, object->SpinProperties.Incr);
  EXPECT_FALSE(object->ThreeD);
  EXPECT_EQ(0, object->Checked);
}

TEST(FormControlPropertiesTest, GivenValuesReachTheObject) {
  TFormControlProperties form;
  // "List" maps to object type 18, as in the keyword table above.
  form.ObjectType = FormControlObjectType(u"List");
  form.Checked = 1;
  form.DropLines = 12;
  form.Dx = 20;
  form.FmlaLink = u"$A$1";
  form.FmlaRange = u"$E$1:$E$3";
  form.Horiz = true;
  form.Inc = 5;
  form.LockText = true;
  form.Min = 2;
  form.Max = 90;
  form.MultiSel = ReadMultiSelection(u"1,3");
  form.ThreeD = true;
  form.Page = 10;
  form.Sel = 2;
  form.SelType = 1;
  form.Val = 7;
  TObjectPropertiesRef object = NewObject(-1);
  form.ApplyTo(*object);
  EXPECT_EQ(18, object->ShapeProperties->ObjectType);
  EXPECT_EQ(1, object->Checked);
  // FmlaLink becomes LinkedCell, FmlaRange becomes ListFillRange, Inc becomes Incr, Val becomes
  // Value, and Sel and SelType become Selected and SelectionType.
  EXPECT_EQ(u"$A$1", object->LinkedCell);
  EXPECT_TRUE(object->ThreeD);
  EXPECT_TRUE(object->TextProperties->LockText);
  const TComboBoxProperties& combo = *object->ComboBoxProperties;
  EXPECT_EQ(12, combo.DropLines);
  EXPECT_EQ(u"$E$1:$E$3", combo.ListFillRange);
  EXPECT_EQ((std::vector<bool>{true, false, true}), combo.MultiSelection);
  EXPECT_EQ(2, combo.Selected);
  EXPECT_EQ(1, combo.SelectionType);
  const TSpinProperties& spin = object->SpinProperties;
  EXPECT_EQ(20, spin.Dx);
  EXPECT_TRUE(spin.Horizontal);
  EXPECT_EQ(5, spin.Incr);
  EXPECT_EQ(2, spin.Min);
  EXPECT_EQ(90, spin.Max);
  EXPECT_EQ(10, spin.Page);
  EXPECT_EQ(7, spin.Value);
}

TEST(FormControlPropertiesTest, ObjectKeepsItsTypeAndListSettingsWhereNoneAreGiven) {
  TObjectPropertiesRef object = NewObject(20);
  object->EnsureComboBox().DropLines = 4;
  object->SpinProperties.Dx = 10;
  object->SpinProperties.Horizontal = true;
  TFormControlProperties form;
  // "EditBox" gives -1, which leaves the object's type 20 unchanged.
  form.ObjectType = FormControlObjectType(u"EditBox");
  form.ApplyTo(*object);
  EXPECT_EQ(20, object->ShapeProperties->ObjectType);
  // An existing combo box keeps its drop lines, and the spin width is not reset.
  EXPECT_EQ(4, object->ComboBoxProperties->DropLines);
  EXPECT_EQ(10, object->SpinProperties.Dx);
  EXPECT_TRUE(object->SpinProperties.Horizontal);  // false leaves the direction
}

TEST(ControlDefinitionTest, ActiveXControlWithoutTypeBecomesPicture) {
  // The flag passed to the constructor marks an ActiveX control here and an OLE object in the next
  // test.
  TControlDefinition control(true);
  control.Name = u"CommandButton1";
  control.ControlProperties = std::make_unique<TControlProperties>();
  control.ControlProperties->AltText = u"Go";
  control.ControlProperties->LinkedCell = u"B2";
  control.ProgId = u"Forms.CommandButton.1";
  TObjectPropertiesRef object = NewObject(-1);
  object->OleProgId = u"kept";
  control.ApplyTo(*object);
  // An object with no type (-1) becomes type 8, while a typed object (11, below) keeps its type.
  EXPECT_EQ(8, object->ShapeProperties->ObjectType);
  EXPECT_EQ(u"CommandButton1", object->ShapeName);
  EXPECT_EQ(u"Go", object->AltText);
  EXPECT_EQ(u"B2", object->LinkedCell);
  EXPECT_EQ(u"kept", object->OleProgId);  // a control carries no OLE texts

  TObjectPropertiesRef typed = NewObject(11);
  control.ApplyTo(*typed);
  EXPECT_EQ(11, typed->ShapeProperties->ObjectType);
}

TEST(ControlDefinitionTest, OleObjectTakesItsTexts) {
  TControlDefinition ole(false);
  ole.ProgId = u"Package";
  ole.Link = u"[1]!''''";
  ole.OleUpdate = u"OLEUPDATE_ALWAYS";
  ole.AutoLoad = true;
  ole.ShowAsIcon = true;
  TObjectPropertiesRef object = NewObject(-1);
  object->ShapeName = u"Object 1";
  ole.ApplyTo(*object);
  // An empty Name leaves the shape's own name in place.
  EXPECT_EQ(u"Object 1", object->ShapeName);  // an empty name leaves it
  EXPECT_EQ(u"Package", object->OleProgId);
  EXPECT_EQ(u"[1]!''''", object->OleLink);
  EXPECT_EQ(u"OLEUPDATE_ALWAYS", object->OleUpdate);
  EXPECT_TRUE(object->OleAutoLoad);
  EXPECT_TRUE(object->OleIcon);
}

TEST(ControlDefinitionTest, ControlAnchorReplacesOnlyAnExistingAnchor) {
  TControlProperties props;
  props.Anchor = TClientAnchor::CreateChecked(kAnchorMoveAndResize, 2, 0, 3, 0, 5, 0, 6, 0);
  TObjectPropertiesRef without = NewObject(-1);
  // A null anchor stays null: the control's anchor only replaces an anchor that is already there.
  without->Anchor = TClientAnchor::Null();
  props.ApplyTo(*without);
  EXPECT_TRUE(without->Anchor.IsNull());
  TObjectPropertiesRef with = NewObject(-1);
  with->Anchor = TClientAnchor::CreateChecked(kAnchorMoveAndResize, 1, 0, 1, 0, 1, 0, 1, 0);
  props.ApplyTo(*with);
  EXPECT_EQ(2, with->Anchor.Row1);
  EXPECT_EQ(6, with->Anchor.Col2);
}

TEST(ControlDefinitionTest, PreviewPictureBecomesThePictureFill) {
  TControlProperties props;
  props.ImageData = {0x89, 'P', 'N', 'G'};
  props.ImageContentType = u"image/png";
  TObjectPropertiesRef object = NewObject(-1);
  props.ApplyTo(*object);
  // The preview bytes and content type become the blip of a picture fill, with a dpi of 0.
  auto* fill = dynamic_cast<const IBlipFill*>(object->BlipFill.get());
  ASSERT_NE(nullptr, fill);
  EXPECT_EQ(props.ImageData, fill->GetBlip()->GetData());
  EXPECT_EQ(u"image/png", fill->GetBlip()->GetContentType());
  EXPECT_EQ(0, fill->GetDpi());
}

TEST(ControlDefinitionTest, ClonedControlPropertiesKeepTheirSettings) {
  TControlProperties props;
  props.Macro = u"Button1_Click";
  props.Locked = false;
  props.Dde = true;
  props.Cf = u"bitmap";
  props.ListFillRange = u"$E$1:$E$3";
  props.ImageData = {1, 2, 3};
  props.Anchor = TClientAnchor::CreateChecked(kAnchorMoveAndResize, 2, 0, 3, 0, 5, 0, 6, 0);
  // Clone and CloneIntf must both copy every setting, including the image bytes and the anchor.
  for (const auto& copy : {props.Clone(), props.CloneIntf()}) {
    auto* c = dynamic_cast<const TControlProperties*>(copy.get());
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(u"Button1_Click", c->Macro);
    EXPECT_FALSE(c->Locked);
    EXPECT_TRUE(c->Dde);
    EXPECT_EQ(u"bitmap", c->Cf);
    EXPECT_EQ(u"$E$1:$E$3", c->ListFillRange);
    EXPECT_EQ(props.ImageData, c->ImageData);
    EXPECT_EQ(5, c->Anchor.Row2);
  }
}

TEST(LegacyInfoTest, DefinitionsWithoutShapeIdAreDroppedAndLaterOnesReplace) {
  TLegacyInfo info;
  auto first = std::make_unique<TControlDefinition>(true);
  first->ShapeId = 1025;
  first->Name = u"first";
  info.AddControl(std::move(first));
  // A definition with the default ShapeId is not stored at all.
  info.AddControl(std::make_unique<TControlDefinition>(true));  // no shape id
  auto second = std::make_unique<TControlDefinition>(false);
  second->ShapeId = 1025;
  second->Name = u"second";
  // Definitions are keyed by ShapeId, so the second 1025 replaces the first.
  info.AddControl(std::move(second));
  ASSERT_EQ(1u, info.Controls.size());
  EXPECT_EQ(u"second", info.Controls.at(1025)->Name);
}

TObjectPropertiesRef Keyed(const UString& key) {
  TObjectPropertiesRef object = TObjectProperties::CreateIntf();
  object->LegacyShapeKey = key;
  return object;
}

TEST(ObjPropLoaderTest, OnlyDecodedShapeKeysAreFoundByNumber) {
  const UString nul(1, u'\0');
  TObjPropLoader loader;
  // Only a key of NUL, then "s", then digits, gives a shape number. Every key is still stored, as
  // Count shows.
  TObjectPropertiesRef found = Keyed(nul + u"s1025");
  loader.Add(found);
  loader.Add(Keyed(u"s1026"));
  loader.Add(Keyed(u"_x0000_s1027"));
  loader.Add(Keyed(nul + u"sabc"));
  loader.Add(Keyed(u""));
  EXPECT_EQ(5, loader.Count());
  EXPECT_TRUE(loader.HasPending());
  TObjectPropertiesRef got;
  ASSERT_TRUE(loader.TryGet(1025, got));
  EXPECT_EQ(found, got);
  for (int32_t id : {1026, 1027, 0}) {
    // A failed TryGet sets got to null. Id 0 is not found, even though the empty key is stored.
    EXPECT_FALSE(loader.TryGet(id, got)) << id;
    EXPECT_EQ(nullptr, got);
  }
}

TEST(ObjPropLoaderTest, LaterShapeWithTheSameNumberWinsAndTheEarlierStaysUnused) {
  const UString key = UString(1, u'\0') + u"s2048";
  TObjPropLoader loader;
  TObjectPropertiesRef earlier = Keyed(key), later = Keyed(key);
  loader.Add(earlier);
  loader.Add(later);
  TObjectPropertiesRef got;
  ASSERT_TRUE(loader.TryGet(2048, got));
  // Both objects are stored, but the number resolves to the later one.
  EXPECT_EQ(later, got);
  loader.MarkUsed(2048);
  // Marking 2048 marks only item 1. Item 0 is never marked, so work stays pending.
  EXPECT_TRUE(loader.HasPending());
  EXPECT_FALSE(loader.IsUsed(0));
  EXPECT_TRUE(loader.IsUsed(1));
  // GetItem checks its index against the stored items, both above and below the range.
  EXPECT_THROW(loader.GetItem(2), plat::ERangeError);
  EXPECT_THROW(loader.GetItem(-1), plat::ERangeError);
}

TEST(ObjPropLoaderTest, MarkingAnUnknownIdRaisesAfterCounting) {
  TObjPropLoader loader;
  loader.Add(Keyed(UString(1, u'\0') + u"s7"));
  try {
    // Id 8 has no entry, so MarkUsed raises with the dictionary's "Key not found" text.
    loader.MarkUsed(8);
    FAIL() << "no exception";
  } catch (const plat::Exception& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find("Key not found in uDictionary"));
  }
  // After the failed MarkUsed, HasPending reports false, even though the one stored item was never
  // marked.
  EXPECT_FALSE(loader.HasPending());
}

}  // namespace
}  // namespace dzv
