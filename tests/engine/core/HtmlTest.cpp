/*
 * Checks the HTML helpers against fixed expectations: the entity tables against Python's
 * html.entities, markup parsed into plain text with tag positions, text encoded back into HTML in
 * several modes, colour names and hex codes, header and footer colour codes, font open tags with
 * the closers they leave pending, and the font stack. Only the entity test needs the Python
 * interpreter, which it runs through dzvtest::RunTool.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "engine/core/DzvHtml.h"
#include "engine/core/TestHelpers.h"

namespace dzv {
namespace {

// Python prints the entity count, then one "name code" line per entity; our table must have the
// same count and map every Python name to the same code point.
TEST(Html, EntityTableEqualsPython) {
  const std::string out = dzvtest::RunTool(
      DVX_TEST_PYTHON " -c \"from html.entities import name2codepoint as n\n"
      "print(len(n))\nfor k in sorted(n): print(k, n[k])\"");
  std::istringstream in(out);
  size_t count = 0;
  in >> count;
  EXPECT_EQ(static_cast<size_t>(HtmlEntityNames().Count()), count);
  std::string name;
  int32_t code = 0;
  while (in >> name >> code) {
    const int32_t* ours = HtmlEntityNames().Find(plat::FromAscii(name));
    ASSERT_NE(ours, nullptr) << name;
    EXPECT_EQ(*ours, code) << name;
  }
  // Since the counts agree and every Python name is found, apos is absent from both; the reverse
  // table maps 233 back to eacute.
  EXPECT_EQ(HtmlEntityNames().Find(u"apos"), nullptr);
  EXPECT_EQ(*HtmlEntityCodes().Find(233), u"eacute");
}

// Runs of spaces collapse to one and the ends are trimmed, except inside pre or where they come
// from &nbsp;. A br gives one line break, a p two (one at the start), and a div one on each side;
// br and p leave no tag entry. Each Position is the Text index where the tag stood, so in
// "<b>bold</b>" b is at 0 and /b at 4. &AMP; stays as written, and so does &#1114112;, just past
// 0x10FFFF.
TEST(Html, Parsing) {
  struct Case {
    const char16_t* html;
    const char16_t* text;
    std::vector<std::pair<const char16_t*, int32_t>> tags;
  } cases[] = {
      {u"a  b", u"a b", {}},
      {u"a&nbsp;&nbsp;b", u"a  b", {}},
      {u"<pre>a  b</pre>", u"a  b", {{u"pre", 0}, {u"/pre", 4}}},
      {u"x<br>y", u"x\ny", {}},
      {u"x<BR/>y<br clear=all>z", u"x\ny\nz", {}},
      {u"a<bra>b", u"ab", {{u"bra", 1}}},
      {u"a<p>b", u"a\n\nb", {}},
      {u"<p>b", u"\nb", {}},
      {u"<b>bold</b> text", u"bold text", {{u"b", 0}, {u"/b", 4}}},
      {u"&amp;", u"&", {}},
      {u"&AMP;", u"&AMP;", {}},
      {u"&#65;&#x41;", u"AA", {}},
      {u"&#128512;", u"\U0001F600", {}},
      {u"&nosuchname;", u"&nosuchname;", {}},
      {u"&#1114112;", u"&#1114112;", {}},
      {u"a < b", u"a < b", {}},
      {u"a <> b", u"a <> b", {}},
      {u"one<div>two</div>three", u"one\ntwo\nthree", {{u"div", 3}, {u"/div", 7}}},
      {u"  lead  trail  ", u"lead trail", {}},
      {u"end<br>", u"end\n", {}},
  };
  for (const auto& c : cases) {
    const THtmlParsedString p(c.html);
    EXPECT_EQ(p.Text(), c.text) << plat::ToUtf8(c.html);
    ASSERT_EQ(p.Tags().size(), c.tags.size()) << plat::ToUtf8(c.html);
    for (size_t i = 0; i < c.tags.size(); ++i) {
      EXPECT_EQ(p.Tags()[i].Text, c.tags[i].first);
      EXPECT_EQ(p.Tags()[i].Position, c.tags[i].second);
    }
  }
}

// In a run of spaces the first stays and the rest become &nbsp;, and a space at either end does
// too. With true a CRLF pair becomes one <br />; with false a lone newline becomes <br>. The last
// argument of HtmlEncodeEx sets how newlines are written (1 as &#x0A;, 2 as a space); with 3,
// quotes become &apos; and a spacerun span holds the extra space.
TEST(Html, Encoding) {
  EXPECT_EQ(HtmlEncode(u"a  b", false), u"a &nbsp;b");
  EXPECT_EQ(HtmlEncode(u" x ", false), u"&nbsp;x&nbsp;");
  EXPECT_EQ(HtmlEncode(u"<\u00E9'>\r\n", true), u"&lt;&eacute;'&gt;<br />");
  EXPECT_EQ(HtmlEncode(u"\n", false), u"<br>");
  EXPECT_EQ(HtmlEncodeEx(u"a\nb", false, 1), u"a&#x0A;b");
  EXPECT_EQ(HtmlEncodeEx(u"a\nb", false, 2), u"a b");
  EXPECT_EQ(HtmlEncodeEx(u"a  'b'\u00E9", false, 3),
            u"a <span style='mso-spacerun:yes'>\u00A0</span>&apos;b&apos;\u00E9");
}

// 0xFF000080 has a name, so navy is written instead of hex. Reading accepts names in any case and
// the #RGB shorthand with each digit doubled (#ABC gives AABBCC). Bad digits, other lengths, empty
// text and unknown names all give an empty colour.
TEST(Html, Colours) {
  EXPECT_EQ(HtmlColorToText(TUIColor::FromArgb(0xFF2A5B7C)), u"#2a5b7c");
  EXPECT_EQ(HtmlColorToText(TUIColor::FromArgb(0xFF000080)), u"navy");
  EXPECT_EQ(HtmlTextToColor(u"Navy").Argb, 0xFF000080u);
  EXPECT_EQ(HtmlTextToColor(u"#ABC").Argb, 0xFFAABBCCu);
  EXPECT_EQ(HtmlTextToColor(u"#a0B1c2").Argb, 0xFFA0B1C2u);
  EXPECT_TRUE(HtmlTextToColor(u"#12345g").IsEmpty());
  EXPECT_TRUE(HtmlTextToColor(u"#12").IsEmpty());
  EXPECT_TRUE(HtmlTextToColor(u"").IsEmpty());
  EXPECT_TRUE(HtmlTextToColor(u"orange").IsEmpty());
  EXPECT_EQ(HtmlColorOpenTag(TUIColor::FromArgb(0xFFFF0000), true), u"<span style = 'color:red;'>");
  EXPECT_EQ(HtmlColorOpenTag(TUIColor::FromArgb(0xFF010203), false), u"<font color = '#010203'>");
  EXPECT_EQ(ExcelColorToHtmlText(nullptr, TExcelColor::FromArgb(0xFF0A0B0C)), u"#0A0B0C");

  int32_t pos = 0;
  // Reading starts at pos: theme 05 with tint +050, taken as 0.5, and pos is left at 7, just past
  // the code.
  const TExcelColor theme = HeaderFooterColorCode(u"K05+050rest", pos);
  EXPECT_EQ(theme.GetTheme(), 5);
  EXPECT_DOUBLE_EQ(theme.Tint, 0.5);
  EXPECT_EQ(pos, 7);
  pos = 0;
  EXPECT_EQ(HeaderFooterColorCode(u"KFF8000x", pos).GetRGB().Argb, 0xFFFF8000u);
  pos = 2;
  // From index 2 the whole rest of the text is consumed, and pos ends at 9, its length.
  EXPECT_TRUE(HeaderFooterColorCode(u"&&KFF0000", pos).IsAutomatic());  // six characters only
  EXPECT_EQ(pos, 9);
}

// The opener first writes the old pending closers, then replaces pending with closers for its own
// tags in reverse order. Size20 480 becomes relative size 6, or stays 480 with AbsoluteSizes.
TEST(Html, FontTags) {
  TDzvFont base = TDzvFont::Default();
  TDzvFont run = base;
  run.Style = FsBold | FsSubscript;
  run.Size20 = 480;
  run.Color = TExcelColor::FromArgb(0xFFFF0000);
  THtmlFontOptions o;
  plat::UString pending = u"</x>";
  EXPECT_EQ(HtmlFontTagOpen(nullptr, base, run, o, pending), u"</x><font size = '6' color = 'red'><b><sub>");
  EXPECT_EQ(pending, u"</sub></b></font>");
  o.AbsoluteSizes = true;
  pending.clear();
  EXPECT_EQ(HtmlFontTagOpen(nullptr, base, run, o, pending), u"<font size = '480' color = 'red'><b><sub>");

  o = THtmlFontOptions();
  // With UseCss every change goes into one span, whose single closer is what pending holds; Size20
  // 230 shows as 12pt.
  o.UseCss = true;
  run = base;
  run.Style = FsItalic | FsStrikeOut;
  run.Underline = TDzvUnderline::Double;
  run.Size20 = 230;
  pending = u"</span>";
  EXPECT_EQ(HtmlFontTagOpen(nullptr, base, run, o, pending),
            u"</span><span style ='font-style:italic;text-decoration:line-through underline;font-size:12pt;'>");
  EXPECT_EQ(pending, u"</span>");
  run = base;
  run.Underline = TDzvUnderline::DoubleAccounting;
  pending.clear();
  EXPECT_EQ(HtmlFontTagOpen(nullptr, base, run, o, pending),
            u"<span style ='text-decoration:underline;text-decoration-line: underline;text-decoration-style: double;'>");
  pending.clear();
  // A run equal to the base writes nothing.
  EXPECT_EQ(HtmlFontTagOpen(nullptr, base, base, o, pending), u"");

  // Font names from files are escaped in attributes and in CSS.
  run = base;
  run.Name = u"Evil' onload='x<y>\"";
  o.UseCss = false;
  pending.clear();
  EXPECT_EQ(HtmlFontTagOpen(nullptr, base, run, o, pending),
            u"<font face = 'Evil&#39; onload=&#39;x&lt;y&gt;&quot;'>");
  o.UseCss = true;
  pending.clear();
  // In CSS the name is wrapped in &quot; and its own double quote is backslash-escaped before the
  // entities are applied.
  EXPECT_EQ(HtmlFontTagOpen(nullptr, base, run, o, pending),
            u"<span style ='font-family:&quot;Evil&#39; onload=&#39;x&lt;y&gt;\\&quot;&quot;;'>");
  run.Name = u"Times New Roman";
  // OnFont edits the family after quoting, so the added serif lands outside the quotes.
  o.OnFont = [](THtmlFontEventArgs& a) { a.FontFamily += u", serif"; };
  pending.clear();
  EXPECT_EQ(HtmlFontTagOpen(nullptr, base, run, o, pending),
            u"<span style ='font-family:&quot;Times New Roman&quot;, serif;'>");
}

// Pop on an empty stack throws, while PopInto leaves the font as it was; after one Push, PopInto
// restores it and Count is back to 0.
TEST(Html, FontState) {
  TFontState s;
  EXPECT_THROW(s.Pop(), std::exception);
  TDzvFont f = TDzvFont::Default();
  s.PopInto(f);
  EXPECT_EQ(f, TDzvFont::Default());
  TDzvFont g = f;
  g.Size20 = 100;
  s.Push(g);
  s.PopInto(f);
  EXPECT_EQ(f.Size20, 100);
  EXPECT_EQ(s.Count(), 0);
}

}  // namespace
}  // namespace dzv
