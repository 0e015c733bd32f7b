#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "richedit/DocumentState.h"
#include "richedit/DvxRichEditorBase.h"

using namespace richedit;

TEST(ElementModel, ColourPropertiesForceAlpha) {
  TTextElement e;
  EXPECT_EQ(e.TextColor, 0xFF000000u);
  EXPECT_EQ(e.Color, 0u);
  e.SetTextColorC(0);
  EXPECT_EQ(e.TextColor, 0xFF000000u);
  e.SetColorC(0);
  EXPECT_EQ(e.Color, 0u);
  e.SetColorC(0x00336699u);
  EXPECT_EQ(e.Color, 0xFF336699u);
}

TEST(ElementModel, FontSizeRoundsHalfToEvenAndNeverReadsZero) {
  struct Case {
    float size;
    int32_t read;
  } cases[] = {{0.4f, 8}, {10.5f, 10}, {11.5f, 12}, {12, 12}};
  for (const auto& c : cases) {
    TTextElement e;
    e.Font.Size = c.size;
    EXPECT_EQ(e.FontSize(), c.read) << c.size;
  }
}

TEST(ElementModel, MergeFieldLengths) {
  TTextElement e;
  e.Text = u"Name";
  e.SetMergeRef(u"Name");
  EXPECT_EQ(e.DisplayText(), u"\u00ABName\u00BB");
  EXPECT_EQ(e.TextLength(), 6);
  EXPECT_EQ(e.IndexAtEnd(), 4);
  TLineBreakElement br;
  EXPECT_EQ(br.TextLength(), 0);
  EXPECT_EQ(br.IndexAtEnd(), 1);
}

TEST(ElementModel, EqualComparesFormattingNotText) {
  TTextElement a, b;
  a.Text = u"one";
  b.Text = u"two";
  b.SetHint(u"h");
  b.Tag = 4;
  EXPECT_TRUE(a.Equal(b));
  b.Font.Style = TFontStyles::fsBold;
  EXPECT_FALSE(a.Equal(b));
  TLineBreakElement br;
  EXPECT_FALSE(a.Equal(br));
  EXPECT_FALSE(br.Equal(a));
}

TEST(ElementModel, SnapshotComparisonSeesLengthAndLetters) {
  TContext a, b;
  a.Content.push_back(std::make_unique<TTextElement>());
  EXPECT_FALSE(a.Equal(b));
  b.Content.push_back(std::make_unique<TTextElement>());
  EXPECT_TRUE(a.Equal(b));
  b.Content[0]->Text = u"typed";
  EXPECT_FALSE(a.Equal(b));
}

TEST(ElementModel, CopyKeepsEveryCopiedProperty) {
  TNamedPictureElement n;
  n.Font = TFont{u"Courier New", 9, TFontStyles::fsItalic};
  n.Alignment = TAlignment::taRightJustify;
  n.Indent = 30;
  n.Color = 0xFF112233u;
  n.SetURL(u"http://x");
  n.Name = u"pic";
  n.Width = 5;
  auto c = n.Copy();
  auto* nc = dynamic_cast<TNamedPictureElement*>(c.get());
  ASSERT_NE(nc, nullptr);
  EXPECT_EQ(nc->Font, n.Font);
  EXPECT_EQ(nc->Alignment, n.Alignment);
  EXPECT_EQ(nc->Indent, 30);
  EXPECT_EQ(nc->Color, n.Color);
  EXPECT_EQ(nc->URL(), n.URL());
  EXPECT_EQ(nc->Name, u"pic");
  EXPECT_EQ(nc->Width, 5);
  // Assign across unrelated classes copies nothing.
  TTextElement t;
  t.Text = u"keep";
  t.Assign(n);
  EXPECT_EQ(t.Text, u"keep");
}

// The hint, comment, merge name, tag text and link are held apart from the
// element: copies must get their own, and a value set back to empty must
// leave the element as one that never had it.
TEST(ElementModel, SideStringsCopyApartAndClearBackToNone) {
  TTextElement e;
  e.SetHint(u"tip");
  e.SetComment(u"note");
  e.SetMergeRef(u"Name");
  e.SetTagText(u"tt");
  e.SetURL(u"https://example.org/");
  auto c = e.Copy();
  EXPECT_TRUE(c->SameState(e));
  c->SetURL(u"https://example.org/other");
  c->SetHint({});
  EXPECT_EQ(e.URL(), u"https://example.org/");
  EXPECT_EQ(e.Hint(), u"tip");
  EXPECT_FALSE(c->SameState(e));
  for (auto set : {&TREElement::SetComment, &TREElement::SetMergeRef, &TREElement::SetTagText, &TREElement::SetURL}) {
    const TTextElement blank;
    EXPECT_FALSE(c->SameState(blank));
    (c.get()->*set)(UString());
  }
  EXPECT_TRUE(c->SameState(TTextElement{}));
  EXPECT_TRUE(c->Equal(TTextElement{}));
  EXPECT_EQ(c->TextLength(), 0);
  // A copy of an element without them, given one, leaves the source bare.
  TTextElement bare;
  auto d = bare.Copy();
  d->SetTagText(u"x");
  EXPECT_TRUE(bare.TagText().empty());
  EXPECT_FALSE(d->SameState(bare));
}

TEST(ElementModel, PictureFittingAndSize) {
  struct Case {
    int pw, ph, w, h, ew, eh;
  } cases[] = {
      {800, 600, 400, 1000, 320, 240},
      {300, 900, 400, 600, 160, 480},
      {2000, 1000, 1000, 800, 800, 400},
      {300, 200, 400, 600, 300, 200},  // natural size, read back through the picture
  };
  for (const auto& c : cases) {
    TPictureElement p;
    p.SetPicture(plat::TBitmap(c.pw, c.ph));
    p.FitToPage(c.w, c.h);
    EXPECT_EQ(p.PictureWidth(), c.ew) << c.pw << "x" << c.ph;
    EXPECT_EQ(p.PictureHeight(), c.eh);
  }
  TPictureElement p;
  p.SetPicture(plat::TBitmap(100, 50));
  EXPECT_EQ(p.Size(), (TSize{104, 50}));
  EXPECT_EQ(p.DrawSize(), (TSize{100, 50}));
  TPictureElement none;
  EXPECT_EQ(none.Size(), (TSize{0, 0}));
}

TEST(ElementModel, CopiesSharePictureData) {
  TPictureElement p;
  p.SetPicture(plat::TBitmap(10, 10));
  auto c = p.Copy();
  EXPECT_EQ(static_cast<TPictureElement*>(c.get())->PictureData().get(), p.PictureData().get());
}

TEST(ElementModel, ListNavigation) {
  TDvxRichEditorBase ed;
  TREElement* a = ed.AddText(u"a");
  TREElement* b = ed.AddLineBreak();
  TTextElement stranger;
  EXPECT_EQ(ed.NextElement(&stranger), a);
  EXPECT_EQ(ed.PreviousElement(&stranger), nullptr);
  EXPECT_EQ(ed.NextElement(a), b);
  EXPECT_EQ(ed.NextElement(b), nullptr);
  EXPECT_EQ(ed.ElementAt(5), nullptr);
  // The first Add put the caret on the first element.
  EXPECT_EQ(ed.Caret.Element, a);
  EXPECT_EQ(ed.Caret.CharIndex, 0);
}

namespace {

struct TLookupEditor : TDvxRichEditorBase {
  using TDvxRichEditorBase::TakeElement;
  using TDvxRichEditorBase::TakeElements;
};

}  // namespace

// Where an element stands is found wherever the elements looked for last
// stood: next to them, far from them, at a few places asked about again and
// again (a caret and a selection's ends far apart), after elements went in
// or out before them, after most of the document went (the places found
// before stand past its end), and not at all once the element is gone.
TEST(ElementModel, IndexOfElementAgreesWithAWalkWhereverTheLastLookupsWere) {
  TLookupEditor ed;
  for (int i = 0; i < 4000; ++i) {
    ed.AddText(u"word ");
    if (i % 3 == 2) ed.AddLineBreak();
  }
  std::mt19937 random(11);
  auto pick = [&](size_t n) { return static_cast<int32_t>(std::uniform_int_distribution<size_t>(0, n - 1)(random)); };
  auto walk = [&](const TREElement* e) {
    const auto& c = ed.Elements();
    for (size_t i = 0; i < c.size(); ++i)
      if (c[i].get() == e) return static_cast<int32_t>(i);
    return -1;
  };
  // Taken out and held, so that no element put in later has its address.
  std::vector<std::unique_ptr<TREElement>> gone;
  std::vector<TREElement*> often = {ed.ElementAt(3), ed.ElementAt(2500), ed.ElementAt(5200)};
  int32_t last = 0;
  auto check = [&](const TREElement* e, int step) {
    const int32_t at = walk(e);
    ASSERT_EQ(ed.IndexOfElement(e), at) << "step " << step;
    if (at >= 0) last = at;
  };
  for (int step = 0; step < 4000; ++step) {
    const int32_t n = ed.ElementCount();
    switch (pick(8)) {
      case 0: {  // one put in anywhere, and asked for at once
        TREElement* e = ed.InsertElementAt(pick(static_cast<size_t>(n) + 1), std::make_unique<TTextElement>());
        check(e, step);
        break;
      }
      case 1: {  // one taken out: held, or freed (its address may come back)
        TREElement* e = ed.ElementAt(pick(static_cast<size_t>(n)));
        auto owned = ed.TakeElement(e);
        for (TREElement*& o : often)
          if (o == e) o = ed.ElementAt(pick(static_cast<size_t>(ed.ElementCount())));
        if (pick(2) == 0) gone.push_back(std::move(owned));
        break;
      }
      case 2:
      case 3:
        check(often[static_cast<size_t>(pick(often.size()))], step);
        break;
      case 4:
        if (!gone.empty()) check(gone[static_cast<size_t>(pick(gone.size()))].get(), step);
        break;
      case 5:
        check(ed.ElementAt(pick(static_cast<size_t>(n))), step);
        break;
      default:  // next to the last one found, either way
        check(ed.ElementAt(std::clamp(last + pick(400) - 200, 0, n - 1)), step);
        break;
    }
    if (testing::Test::HasFatalFailure()) return;
  }
  // Most of the document goes, the places found lately with it.
  check(ed.ElementAt(ed.ElementCount() - 1), 0);
  for (auto& e : ed.TakeElements(300, ed.ElementCount() - 300)) gone.push_back(std::move(e));
  for (const TREElement* e : often) check(e, -1);
  for (int32_t i = 0; i < ed.ElementCount(); i += 7) check(ed.ElementAt(i), -1);
  check(ed.ElementAt(ed.ElementCount() - 1), -1);
  check(gone.back().get(), -1);
}

TEST(ElementModel, EditorAssignCopiesDisplaySettingsOnly) {
  TDvxRichEditorBase source, target;
  source.AddText(u"not copied");
  source.HighlightColor = 0xFF010203u;
  source.HighlightTextColor = 0xFF040506u;
  source.SelectionColor = 0xFF070809u;
  source.SelectionTextColor = 0xFF0A0B0Cu;
  source.URLColor = 0xFF0D0E0Fu;
  source.PageWidth = 600;
  source.PageHeight = 800;
  source.TabSize = 40;
  source.BulletSpacing = 3;
  source.LineSpacing = 7;
  source.FontColor = 0xFFFF0000u;
  target.Assign(source);
  EXPECT_EQ(target.HighlightColor, 0xFF010203u);
  EXPECT_EQ(target.HighlightTextColor, 0xFF040506u);
  EXPECT_EQ(target.SelectionColor, 0xFF070809u);
  EXPECT_EQ(target.SelectionTextColor, 0xFF0A0B0Cu);
  EXPECT_EQ(target.URLColor, 0xFF0D0E0Fu);
  EXPECT_EQ(target.PageWidth, 600);
  EXPECT_EQ(target.PageHeight, 800);
  EXPECT_EQ(target.TabSize, 40);
  EXPECT_EQ(target.BulletSpacing, 3);
  EXPECT_EQ(target.LineSpacing, 0);
  EXPECT_EQ(target.FontColor, 0xFF000000u);
  EXPECT_TRUE(target.IsEmpty());
}

namespace {
class MergeProbe : public TDvxRichEditorBase {
 public:
  using TDvxRichEditorBase::DoMergeField;
  using TDvxRichEditorBase::FOnMergeField;
};
}  // namespace

TEST(ElementModel, MergeFieldNotificationAsksTheHandler) {
  MergeProbe ed;
  UString value;
  bool doMerge = true;
  ed.DoMergeField(u"Name", value, doMerge);  // no handler: nothing changes
  EXPECT_TRUE(value.empty());
  EXPECT_TRUE(doMerge);
  ed.FOnMergeField = [&](TDvxRichEditorBase& sender, const UString& name, UString& v, bool& merge) {
    EXPECT_EQ(&sender, &ed);
    v = name == u"Name" ? u"Ada" : u"";
    merge = name == u"Name";
  };
  ed.DoMergeField(u"Name", value, doMerge);
  EXPECT_EQ(value, u"Ada");
  EXPECT_TRUE(doMerge);
  ed.DoMergeField(u"Other", value, doMerge);
  EXPECT_FALSE(doMerge);
}
