// The DrawingML text records: what orders runs and paragraphs (texts and
// paragraph layout, never character properties), the defaults of a new
// paragraph, emptiness of run properties, and hyperlinks of the workbook API.

#include <gtest/gtest.h>

#include "engine/core/DudoZovTypes.h"
#include "engine/drawing/DrawingHyperlink.h"
#include "engine/drawing/DrawingRichString.h"
#include "engine/drawing/FillStyle.h"
#include "engine/drawing/LineStyle.h"
#include "engine/drawing/TxPr.h"
#include "platform/rtl/Exception.h"

using namespace dzv;

namespace {

// Differs from empty properties in fill, bold and size (2400 is 24 pt), so SameAs can tell the two
// apart while CompareTo cannot.
TDrawingTextProperties Red() {
  TDrawingTextProperties p;
  p.Fill = TSolidFill::CreateIntf(TDrawingColor::FromRgb(255, 0, 0));
  p.Attributes.Bold = true;
  p.Attributes.Size = 2400;
  return p;
}

// Paragraphs default to the properties a new paragraph gets and to empty end properties.
TDrawingTextParagraph Paragraph(std::initializer_list<TDrawingTextRun> runs,
                                TDrawingParagraphProperties props = TDrawingParagraphProperties::Default(),
                                TDrawingTextProperties end = {}) {
  return TDrawingTextParagraph(TDrawingTextRuns(runs), std::move(props), std::move(end));
}

// CompareTo only promises a sign, so results are reduced to -1, 0 or 1 before matching; 5 becomes
// 1.
int32_t Sign(int32_t v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

TEST(DrawingTextRecords, CharacterPropertiesTakeNoPartInTheOrder) {
  const TDrawingTextRun plain = TDrawingTextRun::Create(u"abc", {});
  const TDrawingTextRun red = TDrawingTextRun::Create(u"abc", Red());
  EXPECT_EQ(0, plain.CompareTo(red));
  EXPECT_EQ(0, TDrawingTextProperties().CompareTo(Red()));
  // SameAs is the comparison that looks at character properties, where CompareTo above ignores
  // them.
  EXPECT_FALSE(TDrawingTextProperties().SameAs(Red()));
  EXPECT_TRUE(Red().SameAs(Red()));

  // Paragraphs differing only in their end-of-paragraph or default run
  // properties are equal, and so are drawing texts made of them.
  TDrawingParagraphProperties withDefaults = TDrawingParagraphProperties::Default();
  withDefaults.DefaultRunProperties = Red();
  const TDrawingTextParagraph a = Paragraph({plain});
  const TDrawingTextParagraph b = Paragraph({red}, withDefaults, Red());
  // a and b differ in run properties, default run properties and end properties, yet compare
  // equal.
  EXPECT_EQ(0, a.CompareTo(b));
  EXPECT_TRUE(TDrawingRichString::Create(TDrawingTextParagraphs{a}) ==
              TDrawingRichString::Create(TDrawingTextParagraphs{b}));
  // Text-body equality inherits the same rule through the drawing text it holds.
  EXPECT_TRUE(TTxPr::Create(TBodyPr::Empty(), u"", TDrawingRichString::Create(TDrawingTextParagraphs{a})) ==
              TTxPr::Create(TBodyPr::Empty(), u"", TDrawingRichString::Create(TDrawingTextParagraphs{b})));

  // Texts and paragraph layout still count.
  EXPECT_NE(0, a.CompareTo(Paragraph({TDrawingTextRun::Create(u"abd", {})})));
  EXPECT_NE(0, a.CompareTo(Paragraph({plain}, TDrawingParagraphProperties::Aligned(TDrawingAlignment::Center))));
  EXPECT_NE(0, a.CompareTo(Paragraph({plain, plain})));
  EXPECT_FALSE(TDrawingRichString::FromText(u"x") == TDrawingRichString::FromText(u"y"));
}

TEST(DrawingTextRecords, RunsOrderByTextWithTheEmptyTextFirst) {
  struct TCase {
    const char16_t* A;
    const char16_t* B;
    int32_t Expected;
  };
  const TCase cases[] = {
      {u"", u"", 0},
      {u"", u"a", -1},
      {u"a", u"", 1},
      {u"a", u"a", 0},
      {u"a", u"b", -1},
      // Culture-aware: letters before case, unlike code unit order.
      {u"a", u"B", -1},
      {u"B", u"a", 1},
  };
  // Empty text sorts first. After that the order is culture-aware, so "a" precedes "B" even though
  // 'B' has the smaller code unit.
  for (const TCase& c : cases)
    EXPECT_EQ(c.Expected, Sign(TDrawingTextRun::Create(c.A, {}).CompareTo(TDrawingTextRun::Create(c.B, {}))))
        << plat::ToUtf8(c.A) << " / " << plat::ToUtf8(c.B);
  // A run is a line break only when its text is exactly one line feed; its properties do not
  // matter.
  EXPECT_TRUE(TDrawingTextRun::Create(u"\n", Red()).IsLineBreak());
  EXPECT_FALSE(TDrawingTextRun::Create(u"\n\n", {}).IsLineBreak());
  TDrawingTextRun r = TDrawingTextRun::Create(u"x", Red());
  // Clear empties both the text and the properties.
  r.Clear();
  EXPECT_TRUE(r.Text.empty());
  EXPECT_TRUE(r.Properties.IsEmpty());
}

TEST(DrawingTextRecords, KeptParagraphXmlOrdersLastAndComparesByTextAlone) {
  const TDrawingTextParagraph plain = Paragraph({TDrawingTextRun::Create(u"zzz", {})});
  // The fourth argument keeps the paragraph's XML.
  const TDrawingTextParagraph kept(TDrawingTextRuns{TDrawingTextRun::Create(u"ab", {})},
                                   TDrawingParagraphProperties::Default(), {}, u"<a:fld/>");
  // Kept paragraphs sort after plain ones even though "ab" would sort before "zzz" by text.
  EXPECT_EQ(1, kept.CompareTo(plain));
  EXPECT_EQ(-1, plain.CompareTo(kept));
  // Both kept: the same text in other runs and other layout is equal.
  const TDrawingTextParagraph other(TDrawingTextRuns{TDrawingTextRun::Create(u"a", {}), TDrawingTextRun::Create(u"b", {})},
                                    TDrawingParagraphProperties::Aligned(TDrawingAlignment::Right), {}, u"<a:x/>");
  // Two kept paragraphs compare only their joined text: "a" + "b" equals "ab" despite the
  // different runs and the right alignment.
  EXPECT_EQ(0, kept.CompareTo(other));
  EXPECT_NE(0, kept.CompareTo(TDrawingTextParagraph(TDrawingTextRuns{TDrawingTextRun::Create(u"ac", {})},
                                                    TDrawingParagraphProperties::Default(), {}, u"<a:fld/>")));
}

TEST(DrawingTextRecords, ParagraphPropertiesOrderPresentValuesFirst) {
  const TDrawingParagraphProperties d = TDrawingParagraphProperties::Default();
  EXPECT_EQ(0, d.CompareTo(TDrawingParagraphProperties::Default()));
  // An alignment present orders before none; right-to-left likewise.
  EXPECT_EQ(-1, TDrawingParagraphProperties::Aligned(TDrawingAlignment::Left).CompareTo(d));
  TDrawingParagraphProperties noRtl = d;
  noRtl.RightToLeft = Nullable<bool>::Null();
  // Default has right-to-left set to false, so a null value sorts after it.
  EXPECT_EQ(1, noRtl.CompareTo(d));
  TDrawingParagraphProperties wider = d;
  wider.MarL = 400000;
  // 400000 is larger than the default left margin of 347663.
  EXPECT_EQ(1, wider.CompareTo(d));
  TDrawingParagraphProperties indented = d;
  indented.Indent = TDrawingCoordinate::FromEmu(0);
  // An indent of 0 is larger than the default -342900.
  EXPECT_EQ(1, indented.CompareTo(d));
  // Default run properties are ignored by CompareTo but kept, as the next line checks with SameAs.
  EXPECT_EQ(0, TDrawingParagraphProperties::WithDefaultRunProperties(d, Red()).CompareTo(d));
  EXPECT_TRUE(TDrawingParagraphProperties::WithDefaultRunProperties(d, Red()).DefaultRunProperties.SameAs(Red()));
}

TEST(DrawingTextRecords, NewTextsStartFromTheParagraphDefaults) {
  const TDrawingRichString text = TDrawingRichString::FromText(u"Hello");
  ASSERT_EQ(1, text.GetParagraphCount());
  const TDrawingTextParagraph& p = text.GetParagraph(0);
  ASSERT_EQ(1, p.RunCount());
  EXPECT_EQ(u"Hello", p.GetRun(0).Text);
  EXPECT_TRUE(p.GetRun(0).Properties.IsEmpty());
  const TDrawingParagraphProperties& props = p.Properties;
  // The margins, indent and tab size are in EMU.
  EXPECT_EQ(347663, props.MarL);
  EXPECT_EQ(0, props.MarR);
  EXPECT_EQ(0, props.Lvl);
  EXPECT_EQ(-342900, props.Indent.GetEmu());
  EXPECT_TRUE(props.Alignment.IsNull());
  EXPECT_EQ(0, props.DefaultTabSize.GetEmu());
  ASSERT_TRUE(props.RightToLeft.GetHasValue());
  EXPECT_FALSE(props.RightToLeft.GetValue());
  EXPECT_TRUE(props.EastAsianLineBreak);
  EXPECT_EQ(3, props.FontAlignment);
  EXPECT_TRUE(props.LatinLineBreak);
  EXPECT_FALSE(props.HangingPunctuation);
  EXPECT_TRUE(props.DefaultRunProperties.IsEmpty());
  // An alignment of its own makes another paragraph.
  EXPECT_FALSE(text == TDrawingRichString::FromTextWithAlignment(u"Hello", TDrawingAlignment::Left));

  // An absent alignment cannot be read.
  try {
    (void)props.Alignment.GetValue();
    // Reached only if reading the null alignment did not throw.
    ADD_FAILURE() << "no error";
  } catch (const plat::Exception& e) {
    // The error is a plat::Exception carrying this message.
    EXPECT_EQ(u"Invalid operation, Nullable type has no value", e.Message());
  }
}

TEST(DrawingTextRecords, ParagraphRunsAndText) {
  TDrawingTextParagraph p = TDrawingTextParagraph::CreateFromText(u"", TDrawingParagraphProperties::Default());
  // Text "" still makes one run, with empty text.
  EXPECT_EQ(1, p.RunCount());
  EXPECT_EQ(u"", p.GetText());
  p.AddRun(TDrawingTextRun::Create(u"one", Red()));
  p.AddRun(TDrawingTextRun::Create(u"two", {}));
  EXPECT_EQ(u"onetwo", p.GetText());
  // The kept text follows a run added later.
  p.AddRun(TDrawingTextRun::Create(u"!", {}));
  EXPECT_EQ(u"onetwo!", p.GetText());
  // Four runs: the empty initial one, "one", "two" and "!".
  EXPECT_EQ(4u, p.GetRuns().size());
  // With four runs, index 4 is past the end; negative indices are rejected too.
  EXPECT_THROW(p.GetRun(4), plat::ERangeError);
  EXPECT_THROW(p.GetRun(-1), plat::ERangeError);

  // A null run list gives a paragraph with no runs.
  EXPECT_EQ(0, TDrawingTextParagraph::Create(nullptr, TDrawingParagraphProperties::Default(), {}).RunCount());
  const TDrawingTextRuns runs{TDrawingTextRun::Create(u"a", {}), TDrawingTextRun::Create(u"\n", {}),
                              TDrawingTextRun::Create(u"b", {})};
  const TDrawingTextParagraph q = TDrawingTextParagraph::Create(&runs, TDrawingParagraphProperties::Default(), {});
  // A line-break run's "\n" appears in the paragraph text.
  EXPECT_EQ(u"a\nb", q.GetText());
  EXPECT_TRUE(q.GetRun(1).IsLineBreak());
}

TEST(DrawingTextRecords, EmptyRunProperties) {
  EXPECT_TRUE(TDrawingTextProperties::Empty().IsEmpty());
  EXPECT_TRUE(TDrawingTextAttributes::Empty().IsEmpty());
  // Each lambda sets one field. Setting any of them makes the properties non-empty, even Bold =
  // false: presence counts, not the value.
  const std::function<void(TDrawingTextProperties&)> changes[] = {
      [](TDrawingTextProperties& p) { p.RightToLeft = true; },
      [](TDrawingTextProperties& p) { p.Attributes.Bold = false; },
      [](TDrawingTextProperties& p) { p.Attributes.Lang = u"en-US"; },
      [](TDrawingTextProperties& p) { p.Attributes.SmartTagId = 1; },
      [](TDrawingTextProperties& p) { p.Underline = TDrawingUnderline::Create(u"<a:uLnTx/>", u""); },
      [](TDrawingTextProperties& p) {
        p.HyperlinkClick = TDrawingHyperlink::Create(u"https://example.com/", u"", u"", u"", false, true, false);
      },
      [](TDrawingTextProperties& p) { p.Highlight = TDrawingColor::FromRgb(255, 255, 0); },
      [](TDrawingTextProperties& p) { p.Line = TLineStyle::CreateIntfWidth(nullptr, 12700); },
      [](TDrawingTextProperties& p) { p.Symbol = TThemeTextFont::Create(u"Wingdings", u"", 2, 2); },
  };
  for (size_t i = 0; i < std::size(changes); ++i) {
    TDrawingTextProperties p;
    changes[i](p);
    EXPECT_FALSE(p.IsEmpty()) << i;
  }
  // A hyperlink with a tooltip but no target is none.
  TDrawingTextProperties tip;
  tip.HyperlinkMouseOver = TDrawingHyperlink::Create(u"", u"", u"tip", u"", false, true, false);
  // A tooltip alone, with no target, does not count as a hyperlink, so the properties stay empty.
  EXPECT_TRUE(tip.IsEmpty());
}

TEST(DrawingTextRecords, AttributesOrderFieldByField) {
  TDrawingTextAttributes sized;
  sized.Size = 1100;
  // A present size sorts before an absent one.
  EXPECT_EQ(-1, sized.CompareTo(TDrawingTextAttributes::Empty()));  // present first
  TDrawingTextAttributes larger;
  larger.Size = 1200;
  EXPECT_EQ(-1, sized.CompareTo(larger));
  // The first difference decides: kumimoji comes before size.
  TDrawingTextAttributes kumimoji = larger;
  kumimoji.Kumimoji = false;
  // Kumimoji is compared before size, so present-against-absent kumimoji gives -1 although
  // kumimoji's size 1200 exceeds 1100.
  EXPECT_EQ(-1, kumimoji.CompareTo(sized));
  TDrawingTextAttributes raised, lowered;
  raised.Baseline = 0.3;
  lowered.Baseline = -0.25;
  // Baselines compare numerically: 0.3 against -0.25 gives 1.
  EXPECT_EQ(1, raised.CompareTo(lowered));
  TDrawingTextAttributes spaced;
  spaced.Spacing = TDrawingCoordinate::FromEmu(100);
  EXPECT_FALSE(spaced == TDrawingTextAttributes::Empty());
  TDrawingTextAttributes marked, other;
  marked.Bookmark = u"B";
  other.Bookmark = u"a";
  // Bookmarks compare by code unit: 'B' (0x42) precedes 'a' (0x61), unlike the culture-aware run
  // text order.
  EXPECT_EQ(-1, marked.CompareTo(other));  // ordinal
  // Arguments are positional; the checks below confirm that the second string, the smallest
  // integer and the coordinate land in AltLang, SmartTagId and Spacing.
  const TDrawingTextAttributes all = TDrawingTextAttributes::Create(
      true, u"en-US", u"de-DE", 1100, true, false, 2, 1, 1200, 2, TDrawingCoordinate::FromEmu(-50), true, 0.3, false,
      true, true, true, 7, u"bm");
  EXPECT_EQ(0, all.CompareTo(all));
  EXPECT_EQ(u"de-DE", all.AltLang);
  EXPECT_EQ(7, all.SmartTagId);
  EXPECT_EQ(-50, all.Spacing.GetValue().GetEmu());
}

TEST(HyperLink, EmptinessIgnoresTheHint) {
  THyperLink hintOnly = THyperLink::Create(hl_URL, u"", u"", u"", u"", u"a tip");
  // The hint does not count: a URL link with only a hint is empty and has no value.
  EXPECT_TRUE(hintOnly.IsEmpty());
  EXPECT_FALSE(hintOnly.HasValue());
  EXPECT_TRUE(TDrawingHyperlink::FromHyperLink(hintOnly).IsEmpty());
  // The current-workbook link type alone is enough to make a link non-empty, and so is a
  // description alone.
  EXPECT_FALSE(THyperLink::Create(hl_CurrentWorkbook, u"", u"", u"", u"").IsEmpty());
  EXPECT_FALSE(THyperLink::Create(hl_URL, u"", u"a description", u"", u"").IsEmpty());

  const TDrawingHyperlink sheet = TDrawingHyperlink::Create(u"#Sheet2!A1", u"", u"", u"", false, false, false);
  // A target starting with "#" is a link into the current workbook.
  EXPECT_EQ(hl_CurrentWorkbook, sheet.LinkType());
  const THyperLink link = sheet.ToHyperLink();
  EXPECT_EQ(u"", link.Text);
  // The "#" is dropped; the rest goes to TextMark and Text stays empty.
  EXPECT_EQ(u"Sheet2!A1", link.TextMark);
  const TDrawingHyperlink back = TDrawingHyperlink::FromHyperLink(link);
  EXPECT_EQ(u"#Sheet2!A1", back.Target);
  // Converting back restores the "#", and the result has History set.
  EXPECT_TRUE(back.History);

  const TDrawingHyperlink unc = TDrawingHyperlink::Create(u"file:///\\\\srv\\a", u"", u"", u"", false, true, false);
  // A file URL naming a server share is typed UNC, both here and after conversion.
  EXPECT_EQ(hl_UNC, unc.LinkType());
  EXPECT_EQ(hl_UNC, unc.ToHyperLink().LinkType);
}

}  // namespace
