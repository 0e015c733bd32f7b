// Header and footer sections as HTML.

#include <gtest/gtest.h>

#include "engine/biff8/HeaderFooterHtml.h"
#include "platform/rtl/DateTime.h"

namespace dzv {
namespace {

// The sheet name holds angle brackets so &A shows the encoding. The clock adds half a day, giving
// noon, so &D and &T have a fixed output.
THeaderFooterHtmlSource Source() {
  THeaderFooterHtmlSource s;
  s.SheetName = u"Sales <2026>";
  s.FileName = u"/home/ana/books/year.xls";
  s.Clock = [] {
    plat::TDateTime t;
    plat::TryEncodeDate(2026, 3, 4, t);
    return t + 0.5;
  };
  return s;
}

plat::UString Html(plat::UStringView section, int32_t version = 0, plat::UStringView image = u"",
                   const THtmlFontEvent& event = nullptr) {
  // The 5 is the page count and the 2 the current page, as "Page &P of &N" giving "Page 2 of 5"
  // shows.
  return HeaderFooterToHtml(Source(), section, image, event, version, 5, 2);
}

TEST(HeaderFooterHtml, Cases) {
  struct Case {
    const char16_t* Section;
    const char16_t* Html;
  };
  // In "&U&Sx&E&Sy", x is underlined and struck through. &E then switches to a double underline
  // and the second &S turns the strike off, so y gets only the double underline.
  const Case cases[] = {
      {u"Page &P of &N", u"Page&nbsp;2&nbsp;of&nbsp;5"},
      {u"&Bbold&B plain", u"<span style = 'font-weight:bold;'>bold</span>&nbsp;plain"},
      // HtmlEncode keeps the blanks at the ends of each piece.
      {u"Tom && Jerry", u"Tom&nbsp;&amp; Jerry"},
      {u"a&&&b", u"a&amp;"},
      {u"&14Big", u"<span style = 'font-size:14pt;'>Big</span>"},
      {u"&KFF0000Red", u"<span style = 'color:#FF0000;'>Red</span>"},
      {u"&A", u"Sales &lt;2026&gt;"},
      {u"&F in &Z", u"year.xls&nbsp;in&nbsp;/home/ana/books/"},
      {u"&D &T", u"3/4/2026&nbsp;12:00 PM"},
      {u"&U&Sx&E&Sy", u"<span style = 'text-decoration:underline line-through;'>x</span>"
                      u"<span style = 'text-decoration:underline;text-decoration-line:underline;"
                      u"text-decoration-style:double;'>y</span>"},
      {u"&Xup&Ydown", u"<span style = 'vertical-align:super;'>up</span><span style = 'vertical-align:sub;'>down</span>"},
      {u"&Q&", u""},
      {u"", u""},
  };
  // The section text is printed as UTF-8 with any failing case.
  for (const Case& c : cases) EXPECT_EQ(plat::UString(c.Html), Html(c.Section)) << plat::ToUtf8(c.Section);
}

TEST(HeaderFooterHtml, LineFeedsFollowTheHtmlVersion) {
  // Version 0 emits "<br>", and version 1 emits the self-closing "<br />".
  EXPECT_EQ(u"a<br>b", Html(u"a\nb", 0));
  EXPECT_EQ(u"a<br />b", Html(u"a\nb", 1));
}

TEST(HeaderFooterHtml, ImagesAreInsertedUnencoded) {
  // The image text replaces &G as given, with its quotes and brackets left unencoded.
  EXPECT_EQ(u"x<img src=\"a.png\">y", Html(u"x&Gy", 0, u"<img src=\"a.png\">"));
}

TEST(HeaderFooterHtml, FontCodes) {
  plat::UString seen;
  const THtmlFontEvent event = [&](THtmlFontEventArgs& a) { seen = a.FontFamily; };
  // The style part after the comma sets weight and style, and the family keeps its quotes, encoded
  // as &quot; in the style.
  EXPECT_EQ(u"<span style = 'font-weight:bold;font-style:italic;font-family:&quot;Times New Roman&quot;;'>t</span>",
            Html(u"&\"Times New Roman,Bold Italic\"t", 0, u"", event));
  EXPECT_EQ(u"\"Times New Roman\"", seen);
  // The event may replace the family; "-" keeps the current one.
  const THtmlFontEvent replace = [](THtmlFontEventArgs& a) { a.FontFamily = u"serif"; };
  // The event turns Arial into serif. The trailing "-,Regular" code keeps the family, and since no
  // text follows it, it adds no span.
  EXPECT_EQ(u"<span style = 'font-family:serif;'>a</span>", Html(u"&\"Arial\"a&\"-,Regular\"", 0, u"", replace));
  // No closing quote: nothing happens to the state.
  EXPECT_EQ(u"&quot;Arial", Html(u"&\"Arial"));
}

TEST(HeaderFooterHtml, FontFamiliesCannotInjectMarkup) {
  // The family is HTML-encoded, the apostrophe included, so it cannot close the style attribute or
  // open a tag.
  const plat::UString html = Html(u"&\"x'><script>alert(1)</script>\"a");
  EXPECT_EQ(plat::UString::npos, html.find(u"<script"));
  EXPECT_EQ(u"<span style = 'font-family:x&#39;&gt;&lt;script&gt;alert(1)&lt;/script&gt;;'>a</span>", html);
}

}  // namespace
}  // namespace dzv
