/*
 * Tests merge fields, which are text runs tagged with a merge reference. Merge replaces them with
 * values from a list of Name=value entries, each paired with an optional picture, or with values
 * from an event handler. UnMerge puts them back. A field is made either by AddField, which writes
 * the name as the run's text and tags it, or by SetSelectionMergeField over a selection. Bytes
 * saved by SaveToStream are the fingerprint that UnMerge has to restore exactly.
 */
#include <gtest/gtest.h>

#include "platform/graphics/Bitmap.h"
#include "platform/rtl/Stream.h"
#include "richedit/DvxRichEditorBase.h"
#include "richedit/EditorTestSupport.h"

using namespace richedit;
using richedit::test::Describe;
using richedit::test::Select;
using V = std::vector<std::string>;

namespace {

// Only republishes the protected FOnMergeField so a test can assign a handler; it adds no
// behaviour of its own.
class MergeEditor : public TDvxRichEditorBase {
 public:
  using TDvxRichEditorBase::FOnMergeField;
};

TREElement* AddField(TDvxRichEditorBase& ed, const char16_t* name) {
  TREElement* e = ed.AddText(name);
  e->SetMergeRef(name);
  return e;
}

// Serialises the whole document to memory; comparing these bytes is how the tests check that a
// state came back unchanged.
plat::TBytes Saved(TDvxRichEditorBase& ed) {
  plat::TMemoryStream s;
  ed.SaveToStream(s);
  return s.Bytes();
}

}  // namespace

TEST(MergeFields, SelectionBecomesOneField) {
  TDvxRichEditorBase ed;
  TREElement* a = ed.AddText(u"Dear ");
  ed.AddText(u"Na")->Font.Style = TFontStyles::fsBold;
  TREElement* c = ed.AddText(u"me!");
  // Selects from the end of "Dear " to after "me" in the third run, so the bold "Na" and "me"
  // become the one field run "Name" and only "!" is left.
  Select(ed, a, 5, c, 2);
  ed.SetSelectionMergeField(u"Name");
  EXPECT_EQ(Describe(ed), (V{"T:Dear ", "T:Name", "T:!"}));
  EXPECT_EQ(ed.ElementAt(1)->MergeRef(), u"Name");
  EXPECT_TRUE(ed.CanUndo());
  std::vector<UString> names;
  ed.GetMergeFields(names);
  EXPECT_EQ(names, std::vector<UString>{u"Name"});
}

TEST(MergeFields, ValuesPicturesHandlersAndUnknownNames) {
  MergeEditor ed;
  ed.AddText(u"Hi ");
  AddField(ed, u"Name");
  ed.AddText(u", ");
  AddField(ed, u"City");
  AddField(ed, u"Kept");
  AddField(ed, u"name");
  ed.FOnMergeField = [](TDvxRichEditorBase&, const UString& name, UString& value, bool& doMerge) {
    if (name == u"Kept") doMerge = false;
    else value = u"<" + name + u">";
  };
  std::vector<UString> names;
  ed.GetMergeFields(names);
  // Fields are listed in document order, and "Name" and "name" are listed separately.
  EXPECT_EQ(names, (std::vector<UString>{u"Name", u"City", u"Kept", u"name"}));

  auto pic = std::make_shared<const plat::TBitmap>(4, 3);
  // The key is "NAME" while the fields are "Name" and "name", yet both become picture plus "Ann",
  // so keys match without regard to case. City has no entry and takes its text from the handler;
  // Kept stays a field because the handler clears doMerge.
  ed.Merge({{u"NAME=Ann", pic}});
  EXPECT_TRUE(ed.IsMerged());
  EXPECT_EQ(Describe(ed), (V{"T:Hi ", "PIC", "T:Ann", "T:, ", "T:<City>", "T:Kept", "PIC", "T:Ann"}));
  EXPECT_EQ(static_cast<TPictureElement*>(ed.ElementAt(1))->PictureData(), pic);
  EXPECT_TRUE(ed.ElementAt(2)->MergeRef().empty());
  EXPECT_EQ(ed.ElementAt(5)->MergeRef(), u"Kept");  // the handler kept it a field
}

// Without a handler, a name missing from the list merges to an empty run and loses its reference.
TEST(MergeFields, AnUnknownNameWithoutHandlerBecomesEmptyPlainText) {
  TDvxRichEditorBase ed;
  AddField(ed, u"Nobody");
  ed.Merge({{u"Name=Ann", nullptr}});
  EXPECT_EQ(Describe(ed), V{"T:"});
  EXPECT_TRUE(ed.ElementAt(0)->MergeRef().empty());
}

// UnMerge before any Merge changes nothing, and after a Merge it must bring back exactly the bytes
// saved before.
TEST(MergeFields, UnMergeGivesBackTheSameStream) {
  TDvxRichEditorBase ed;
  ed.UnMerge();  // nothing to give back
  ed.AddText(u"Dear ");
  AddField(ed, u"Name");
  ed.AddLineBreak();
  AddField(ed, u"Name");
  ed.ClearSelection();
  const plat::TBytes before = Saved(ed);
  ed.UnMerge();
  EXPECT_EQ(Saved(ed), before);
  ed.Merge({{u"Name=Ann", std::make_shared<const plat::TBitmap>(2, 2)}});
  EXPECT_NE(Saved(ed), before);
  ed.UnMerge();
  EXPECT_FALSE(ed.IsMerged());
  EXPECT_EQ(Saved(ed), before);
}
