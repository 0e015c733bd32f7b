// The drawing writer's text: paragraph and run properties with their value
// tables, shape text bodies (body properties from the shape's options and
// text box, the alignment rule, linked-text fields), chart texts, a round
// trip through the DrawingML reader, and an independent reading of seeded
// random texts by xmllint and openpyxl's DrawingML classes.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "engine/biff8/Biff8TestSupport.h"
#include "engine/charts/DrawingRandomSupport.h"
#include "engine/charts/DrawingWriterTestSupport.h"
#include "engine/charts/XlsxDrawingWriter.h"
#include "engine/containers/ContainerTestTools.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/drawing/DrawingEffects.h"
#include "engine/drawing/DrawingRichString.h"
#include "engine/drawing/DrawingText.h"
#include "engine/drawing/FillStyle.h"
#include "engine/drawing/LineStyle.h"
#include "engine/drawing/TxPr.h"
#include "engine/drawingrecords/EscherOPT.h"
#include "engine/drawingrecords/TextBoxData.h"
#include "engine/drawingrecords/XlsxDrawingLoader.h"
#include "platform/rtl/Stream.h"

namespace dzv {
namespace {
namespace xlsx_drawing_text_test {

using charts_testing::DrawingFragment;
using charts_testing::kOpenpyxlDrawingSummaries;
using charts_testing::TRandomDrawing;

// Checks the drawing writer's DrawingML text output by comparing written XML fragments with
// expected strings, then checks whole documents with xmllint and with a Python script that uses
// openpyxl. Each helper builds properties by running a callback on a starting value, and then
// writes through a DrawingFragment: its Drawing member does the writing, and Inner or Document
// returns the result. Shape text tests call WriteTextBody on a ShapeText that holds escher options
// and a text box, while chart tests call WriteTextProperties. TRandomText draws random texts
// through TRandomDrawing and builds a summary of each one, which the openpyxl script compares with
// its own reading. A second test reads the texts back through TXlsxDrawingLoader, writes them
// again and compares both the XML and the models.
constexpr char kRedXml[] = "<a:srgbClr val=\"FF0000\" />";

// The text bodies of DrawingML as a schema: a root of text bodies.
const std::string kTextSchema = biff8test::DataPath("charts", "drawing_schema").string() + "/dml-text.xsd";

// xmllint's checks of a document: well-formed, and valid by the text
// schema.
void ExpectValidText(const testing::TempDir& dir, const std::string& document) {
  // Both xmllint runs read this one file, so it must be written first.
  testing::WriteFile(dir / "text.xml", document);
  // The first run has no schema, so it checks only that the document is well formed. A malformed
  // document therefore fails here on its own, apart from any schema errors.
  const auto wellFormed = testing::RunCommand("xmllint --noout " + testing::Quote(dir / "text.xml"));
  EXPECT_EQ(0, wellFormed.ExitCode) << wellFormed.Output;
  // The second run validates against kTextSchema. Both checks use EXPECT, so each result is
  // reported even when the other one fails, and xmllint's output goes into the failure message.
  const auto valid = testing::RunCommand("xmllint --noout --schema " + testing::Quote(kTextSchema) + " " +
                                         testing::Quote(dir / "text.xml"));
  EXPECT_EQ(0, valid.ExitCode) << valid.Output;
}

// The properties start default-constructed, so only the attributes the callback sets differ from
// the defaults. Fill, line and fonts stay unset.
TDrawingTextProperties WithAttributes(const std::function<void(TDrawingTextAttributes&)>& set) {
  TDrawingTextProperties properties;
  set(properties.Attributes);
  return properties;
}

// The end properties default to empty, and so does extraXml. ParagraphCases show that extraXml is
// the paragraph's kept XML: it is written in place of the runs only when raw writing is allowed.
TDrawingRichString OneParagraph(const TDrawingParagraphProperties& properties, TDrawingTextRuns runs,
                                const TDrawingTextProperties& end = {}, const plat::UString& extraXml = {}) {
  return TDrawingRichString::Create(
      TDrawingTextParagraphs{TDrawingTextParagraph(std::move(runs), properties, end, extraXml)});
}

// A run list holding a single run, with empty properties unless some are given.
TDrawingTextRuns OneRun(const plat::UString& text, const TDrawingTextProperties& properties = {}) {
  return {TDrawingTextRun::Create(text, properties)};
}

// Starts from Default() rather than from a default-constructed value, so a case changes only what
// it sets. For example, MarL 0 writes marL="0", while MarL 347663 writes no pPr at all.
TDrawingParagraphProperties Paragraph(const std::function<void(TDrawingParagraphProperties&)>& set) {
  TDrawingParagraphProperties p = TDrawingParagraphProperties::Default();
  set(p);
  return p;
}

// The third argument is what the cases call Chart. When it is true, even default paragraph
// properties are written, as a pPr holding an empty defRPr.
std::string ParagraphsXml(const TDrawingRichString& text, bool raw, bool defaultRunProperties) {
  DrawingFragment f;
  f.Drawing.WriteParagraphs(text, raw, defaultRunProperties);
  return f.Inner();
}

// Always writes an element named rPr. In strict mode the baseline is written as a percentage, so
// 0.3 becomes "30%" instead of 30000.
std::string RunXml(const TDrawingTextProperties& properties, bool strict = false) {
  DrawingFragment f(strict);
  f.Drawing.WriteRunProperties(u"rPr", properties, true);
  return f.Inner();
}

// The random id of a field as a fixed text.
std::string WithoutFieldIds(const std::string& xml) {
  // The pattern matches only an uppercase, braced GUID in version-4 layout: the third group starts
  // with 4 and the fourth with 8, 9, A or B. Each match becomes id="ID", so expected strings do
  // not depend on the random ids. Fixed ids such as {00000000-0000-0000-0000-000000000001} do not
  // match and stay as they are.
  return std::regex_replace(xml, std::regex("id=\"\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}\""),
                            "id=\"ID\"");
}

// ---------------------------------------------------------------------------
// Paragraphs and run properties

TEST(XlsxDrawingText, ParagraphCases) {
  // One bold property set, shared by the break case and the defRPr case.
  const TDrawingTextProperties bold = WithAttributes([](auto& a) { a.Bold = true; });
  // Raw allows kept paragraph XML to be written. Chart becomes the defaultRunProperties argument
  // of ParagraphsXml.
  const struct {
    const char* Case;
    TDrawingRichString Text;
    bool Raw, Chart;
    std::string Xml;
  } cases[] = {
      {"no paragraphs: one empty a:p", TDrawingRichString(), false, false, "<a:p />"},
      {"no paragraphs in a chart text", TDrawingRichString(), true, true, "<a:p />"},
      {"default properties: no pPr in a shape", TDrawingRichString::FromText(u"x"), false, false,
       "<a:p><a:r><a:t>x</a:t></a:r></a:p>"},
      {"default properties: pPr with an empty defRPr in a chart text", TDrawingRichString::FromText(u"x"), true,
       true, "<a:p><a:pPr><a:defRPr /></a:pPr><a:r><a:t>x</a:t></a:r></a:p>"},
      {"marL 0 is written", OneParagraph(Paragraph([](auto& p) { p.MarL = 0; }), OneRun(u"x")), false, false,
       "<a:p><a:pPr marL=\"0\" /><a:r><a:t>x</a:t></a:r></a:p>"},
      {"marL 347663 is the default", OneParagraph(Paragraph([](auto& p) { p.MarL = 347663; }), OneRun(u"x")), false,
       false, "<a:p><a:r><a:t>x</a:t></a:r></a:p>"},
      {"every attribute away from its default",
       OneParagraph(Paragraph([](auto& p) {
                      p.MarL = 1;
                      p.MarR = 2;
                      p.Lvl = 3;
                      // An indent of 0 still counts as away from the default and is written as
                      // indent="0".
                      p.Indent = TDrawingCoordinate::FromEmu(0);
                      p.Alignment = TDrawingAlignment::ThaiDist;
                      p.DefaultTabSize = TDrawingCoordinate::FromEmu(914400);
                      p.RightToLeft = true;
                      p.EastAsianLineBreak = false;
                      // Font alignment 0 writes "auto". The random summaries leave out only value
                      // 3, the "base" entry of their table, so 3 is the value that writes nothing.
                      p.FontAlignment = 0;
                      p.LatinLineBreak = false;
                      p.HangingPunctuation = true;
                    }),
                    OneRun(u"x")),
       false, false,
       "<a:p><a:pPr marL=\"1\" marR=\"2\" lvl=\"3\" indent=\"0\" algn=\"thaiDist\" defTabSz=\"914400\" rtl=\"1\" "
       "eaLnBrk=\"0\" fontAlgn=\"auto\" latinLnBrk=\"0\" hangingPunct=\"1\" /><a:r><a:t>x</a:t></a:r></a:p>"},
      {"values outside the tables write nothing",
       OneParagraph(Paragraph([](auto& p) {
                      // Alignments have seven named values, 0 to 6, and font alignments have five,
                      // 0 to 4. Both values here fall past their tables, so nothing is written for
                      // them and no pPr appears at all.
                      p.Alignment = static_cast<TDrawingAlignment>(7);
                      p.FontAlignment = 9;
                    }),
                    OneRun(u"x")),
       false, false, "<a:p><a:r><a:t>x</a:t></a:r></a:p>"},
      {"alignment and font alignment by name",
       OneParagraph(Paragraph([](auto& p) {
                      p.Alignment = TDrawingAlignment::Center;
                      // Font alignment 4 is the last entry of the table and is written as "b".
                      p.FontAlignment = 4;
                    }),
                    OneRun(u"x")),
       false, false, "<a:p><a:pPr algn=\"ctr\" fontAlgn=\"b\" /><a:r><a:t>x</a:t></a:r></a:p>"},
      {"default run properties of a shape's paragraph",
       OneParagraph(TDrawingParagraphProperties::WithDefaultRunProperties({}, bold), OneRun(u"x")), false, false,
       "<a:p><a:pPr><a:defRPr b=\"1\" /></a:pPr><a:r><a:t>x</a:t></a:r></a:p>"},
      {"a line-feed run is a:br without a:t",
       OneParagraph({}, {TDrawingTextRun::Create(u"a", {}), TDrawingTextRun::Create(u"\n", bold),
                         TDrawingTextRun::Create(u"\n", {}), TDrawingTextRun::Create(u"b", bold)}),
       false, false,
       "<a:p><a:r><a:t>a</a:t></a:r><a:br><a:rPr b=\"1\" /></a:br><a:br />"
       "<a:r><a:rPr b=\"1\" /><a:t>b</a:t></a:r></a:p>"},
      {"text with markup and spaces as it stands", OneParagraph({}, OneRun(u" a<b & \"c\" ")), false, false,
       "<a:p><a:r><a:t> a&lt;b &amp; &quot;c&quot; </a:t></a:r></a:p>"},
      {"end-of-paragraph properties", OneParagraph({}, OneRun(u"x"), WithAttributes([](auto& a) { a.Lang = u"en-US"; })),
       false, false, "<a:p><a:r><a:t>x</a:t></a:r><a:endParaRPr lang=\"en-US\" /></a:p>"},
      {"a kept paragraph with raw paragraphs allowed",
       OneParagraph({}, OneRun(u"1"), {}, u"<a:fld id=\"{00000000-0000-0000-0000-000000000001}\" type=\"slidenum\" />"),
       true, false, "<a:p><a:fld id=\"{00000000-0000-0000-0000-000000000001}\" type=\"slidenum\" /></a:p>"},
      {"a kept paragraph written by its runs otherwise",
       OneParagraph({}, OneRun(u"1"), {}, u"<a:fld id=\"{00000000-0000-0000-0000-000000000001}\" type=\"slidenum\" />"),
       false, false, "<a:p><a:r><a:t>1</a:t></a:r></a:p>"},
  };
  // Each case writes its own fragment, and c.Case names the failing case.
  for (const auto& c : cases) EXPECT_EQ(c.Xml, ParagraphsXml(c.Text, c.Raw, c.Chart)) << c.Case;
}

// Each case runs its callback on empty attributes and writes rPr in the default, non-strict mode.
// Strict mode is checked once, after the loop.
TEST(XlsxDrawingText, RunAttributeCases) {
  using A = TDrawingTextAttributes;
  const struct {
    const char* Case;
    std::function<void(A&)> Set;
    std::string Xml;
  } cases[] = {
      {"empty properties write nothing", [](A&) {}, ""},
      {"baseline 0.3", [](A& a) { a.Baseline = 0.3; }, "<a:rPr baseline=\"30000\" />"},
      {"underline 17", [](A& a) { a.Underline = 17; }, "<a:rPr u=\"wavyDbl\" />"},
      {"underline 0", [](A& a) { a.Underline = 0; }, "<a:rPr u=\"none\" />"},
      {"underline outside the table", [](A& a) { a.Underline = 18; }, ""},
      {"strike and capitals outside their tables",
       [](A& a) {
         // Strike has names only for 0 to 2, and capitalization only for 0 to 2, so 3 and -1 are
         // both dropped.
         a.Strike = 3;
         a.Capitalization = -1;
       },
       ""},
      {"false booleans are written",
       [](A& a) {
         // The attributes are nullable, so false is a value of its own and is written as "0",
         // unlike an unset attribute.
         a.Bold = false;
         a.Italic = false;
       },
       "<a:rPr b=\"0\" i=\"0\" />"},
      {"every attribute in order",
       [](A& a) {
         // The attributes are set here in one order, but the expected output follows the writer's
         // own fixed attribute order.
         a.Kumimoji = true;
         a.Lang = u"en-US";
         a.AltLang = u"de-DE";
         a.Size = 1200;
         a.Bold = true;
         a.Italic = true;
         a.Underline = 2;
         a.Strike = 2;
         a.Kern = 1400;
         a.Capitalization = 1;
         // Spacing is written as the plain EMU number, sign included.
         a.Spacing = TDrawingCoordinate::FromEmu(-100);
         a.NormalizeHeight = false;
         a.Baseline = -0.25;
         a.NoProof = true;
         a.Dirty = true;
         a.SpellingError = true;
         a.SmartTagClean = true;
         // SmartTagId 7 is written as smtId="7". The random summaries treat 0 as unset.
         a.SmartTagId = 7;
         a.Bookmark = u"m";
       },
       "<a:rPr kumimoji=\"1\" lang=\"en-US\" altLang=\"de-DE\" sz=\"1200\" b=\"1\" i=\"1\" u=\"sng\" "
       "strike=\"dblStrike\" kern=\"1400\" cap=\"small\" spc=\"-100\" normalizeH=\"0\" baseline=\"-25000\" "
       "noProof=\"1\" dirty=\"1\" err=\"1\" smtClean=\"1\" smtId=\"7\" bmk=\"m\" />"},
  };
  // A case that writes no attributes produces no rPr element at all, not an empty one.
  for (const auto& c : cases) EXPECT_EQ(c.Xml, RunXml(WithAttributes(c.Set))) << c.Case;
  // The same baseline of 0.3 in strict mode becomes a percentage.
  EXPECT_EQ("<a:rPr baseline=\"30%\" />", RunXml(WithAttributes([](A& a) { a.Baseline = 0.3; }), true));
}

// Every kind of child element is set, so the expected output fixes the order in which the writer
// emits them: line, fill, effects, highlight, underline, fonts, rtl.
TEST(XlsxDrawingText, RunChildrenComeInSchemaOrder) {
  TDrawingTextProperties p;
  p.Line = TLineStyle::CreateIntf(TSolidFill::CreateIntf(TDrawingColor::FromRgb(255, 0, 0)), 12700, {}, {}, {}, {},
                                  {}, {}, {}, {});
  p.Fill = TSolidFill::CreateIntf(TDrawingColor::FromRgb(255, 0, 0));
  p.Effects = TEffectProperties::CreateIntf();
  auto list = std::make_unique<TEffectList>();
  // Only the radius appears in the output, as rad="5".
  list->Blur = std::make_unique<TBlurEffect>(5, true);
  p.Effects->SetEffectList(std::move(list));
  p.Highlight = TDrawingColor::FromRgb(255, 0, 0);
  // The underline's two XML pieces are written as given, between the highlight and the fonts.
  p.Underline = TDrawingUnderline::Create(u"<a:uLnTx />", u"<a:uFillTx />");
  // With a panose and a pitch family of 34, the latin element gets all three attributes.
  p.Latin = TThemeTextFont::Create(u"Arial", u"020B0604020202020204", 34, 0);
  // An empty typeface is still written as typeface="", while the empty panose and zero pitch
  // family are left out.
  p.EastAsian = TThemeTextFont::Create(u"", u"", 0, 1);
  p.Symbol = TThemeTextFont::Create(u"Symbol", u"", 18, 2);
  p.RightToLeft = true;
  EXPECT_EQ(std::string("<a:rPr><a:ln w=\"12700\"><a:solidFill>") + kRedXml + "</a:solidFill></a:ln><a:solidFill>" +
                kRedXml + "</a:solidFill><a:effectLst><a:blur rad=\"5\" /></a:effectLst><a:highlight>" + kRedXml +
                "</a:highlight><a:uLnTx /><a:uFillTx /><a:latin typeface=\"Arial\" panose=\"020B0604020202020204\" "
                "pitchFamily=\"34\" /><a:ea typeface=\"\" /><a:sym typeface=\"Symbol\" pitchFamily=\"18\" />"
                "<a:rtl val=\"1\" /></a:rPr>",
            RunXml(p));
}

// ---------------------------------------------------------------------------
// Text bodies of shapes

struct ShapeText {
  // Options start from three null arguments and are then filled in by each case through its
  // setters.
  ShapeText() : Options(nullptr, nullptr, nullptr) {}
  // withBox decides whether the text box is passed or null. The choice and field flags are passed
  // on unchanged, and random field ids are replaced before comparison.
  std::string Xml(bool withBox, bool choice = false, bool field = false) {
    DrawingFragment f;
    f.Drawing.WriteTextBody(withBox ? &Box : nullptr, Options, choice, field);
    return WithoutFieldIds(f.Inner());
  }
  TEscherOPTRecord Options;
  TTXO Box;
};

// The body properties written when no option is set and the box alignment is left at its default.
constexpr char kTopBody[] = "<a:bodyPr anchor=\"t\" anchorCtr=\"0\" wrap=\"square\" />";

// With no box and no kept text, nothing is written, not even an empty txBody, and the field flag
// does not change that.
TEST(XlsxDrawingText, AShapeWithoutTextOrTextBoxHasNoTextBody) {
  ShapeText s;
  EXPECT_EQ("", s.Xml(false));
  EXPECT_EQ("", s.Xml(false, false, true));
  EXPECT_FALSE(TXlsxDrawingWriter::HasFieldText(s.Options));
}

// Every case starts from a text box holding "x", so only the bodyPr differs between cases.
TEST(XlsxDrawingText, BodyPropertiesFromTheShapeOptions) {
  const struct {
    const char* Case;
    std::function<void(ShapeText&)> Set;
    std::string Body;
  } cases[] = {
      {"defaults: top, manual margins at their defaults", [](ShapeText&) {}, kTopBody},
      {"automatic margins",
       [](ShapeText& s) { s.Options.SetBits(0x00BF, 0x00080008, true, false); },
       "<a:bodyPr anchor=\"t\" anchorCtr=\"0\" lIns=\"18288\" tIns=\"22860\" rIns=\"0\" bIns=\"0\" wrap=\"square\" />"},
      {"manual margins away from their defaults",
       [](ShapeText& s) {
         s.Options.SetIntNoDefault(0x0081, 0);
         // 45720 is the one value here that leaves its attribute out: tIns is missing from the
         // output, while the values 0, 1 and 2 are written.
         s.Options.SetIntNoDefault(0x0082, 45720);
         s.Options.SetIntNoDefault(0x0083, 1);
         s.Options.SetIntNoDefault(0x0084, 2);
       },
       "<a:bodyPr anchor=\"t\" anchorCtr=\"0\" lIns=\"0\" rIns=\"1\" bIns=\"2\" wrap=\"square\" />"},
      {"anchor text 0 in a centred box",
       [](ShapeText& s) {
         // With anchor text 0, the box's vertical alignment of 1 decides the anchor, which becomes
         // "ctr".
         s.Options.SetIntNoDefault(0x0087, 0);
         s.Box.SetVAlignment(1);
       },
       "<a:bodyPr anchor=\"ctr\" anchorCtr=\"0\" wrap=\"square\" />"},
      {"no anchor text in a box at the bottom", [](ShapeText& s) { s.Box.SetVAlignment(2); },
       "<a:bodyPr anchor=\"b\" anchorCtr=\"0\" wrap=\"square\" />"},
      {"no anchor text in a distributed box", [](ShapeText& s) { s.Box.SetVAlignment(4); },
       "<a:bodyPr anchor=\"ctr\" anchorCtr=\"0\" wrap=\"square\" />"},
      {"anchor text 3: top centred",
       [](ShapeText& s) {
         // With anchor text 3, the option takes precedence over the box's alignment of 2. The
         // result is anchor "t" with anchorCtr="1", not the "b" that alignment 2 gives on its own.
         s.Options.SetIntNoDefault(0x0087, 3);
         s.Box.SetVAlignment(2);
       },
       "<a:bodyPr anchor=\"t\" anchorCtr=\"1\" wrap=\"square\" />"},
      {"anchor text 4: middle centred", [](ShapeText& s) { s.Options.SetIntNoDefault(0x0087, 4); },
       "<a:bodyPr anchor=\"ctr\" anchorCtr=\"1\" wrap=\"square\" />"},
      {"anchor text 5: bottom centred", [](ShapeText& s) { s.Options.SetIntNoDefault(0x0087, 5); },
       "<a:bodyPr anchor=\"b\" anchorCtr=\"1\" wrap=\"square\" />"},
      {"anchor text 9: bottom centred baseline", [](ShapeText& s) { s.Options.SetIntNoDefault(0x0087, 9); },
       "<a:bodyPr anchor=\"b\" anchorCtr=\"0\" wrap=\"square\" />"},
      {"anchor text 6: top baseline", [](ShapeText& s) { s.Options.SetIntNoDefault(0x0087, 6); }, kTopBody},
      {"no wrapping and the shape fits its text",
       [](ShapeText& s) {
         // The case name calls this no wrapping: the result is wrap="none".
         s.Options.SetIntNoDefault(0x0085, 2);
         // The low bit together with its matching high bit adds spAutoFit. The next case sets the
         // low bit alone and gets kTopBody.
         s.Options.SetBits(0x00BF, 0x00020002, true, false);
       },
       "<a:bodyPr anchor=\"t\" anchorCtr=\"0\" wrap=\"none\"><a:spAutoFit /></a:bodyPr>"},
      {"fit-to-text without its use bit", [](ShapeText& s) { s.Options.SetBits(0x00BF, 0x00000002, true, false); },
       kTopBody},
      {"kept body properties as they stand",
       [](ShapeText& s) {
         // Kept body XML replaces the whole bodyPr, including anchor and wrap.
         TBodyPr body = TBodyPr::Default();
         body.Xml = u"<a:bodyPr vert=\"vert270\" rtlCol=\"0\" />";
         s.Options.SetBodyPr(body);
       },
       "<a:bodyPr vert=\"vert270\" rtlCol=\"0\" />"},
  };
  // A fresh ShapeText for each case, so options from one case cannot carry into the next.
  for (const auto& c : cases) {
    ShapeText s;
    s.Box.Text = TRichString(u"x");
    c.Set(s);
    // Box text is written with algn="l", so the box's default horizontal alignment is written out
    // explicitly.
    EXPECT_EQ("<a:txBody>" + c.Body + "<a:p><a:pPr algn=\"l\" /><a:r><a:t>x</a:t></a:r></a:p></a:txBody>",
              s.Xml(true))
        << c.Case;
  }
}

TEST(XlsxDrawingText, KeptTextTakesTheTextBoxAlignment) {
  // Both kept paragraphs are right-aligned, so any change in the output comes from the writer.
  const TDrawingTextParagraphs kept{
      TDrawingTextParagraph(OneRun(u"a"), TDrawingParagraphProperties::Aligned(TDrawingAlignment::Right), {}),
      TDrawingTextParagraph(OneRun(u"b"), TDrawingParagraphProperties::Aligned(TDrawingAlignment::Right), {})};
  ShapeText s;
  // Kept text in the options takes precedence over the box's text, which is why "not written"
  // never appears.
  s.Options.SetTextRichString(TDrawingRichString::Create(kept));
  // The list style is written between bodyPr and the first paragraph.
  s.Options.SetListStyleXml(u"<a:lstStyle />");
  s.Box.Text = TRichString(u"not written");
  // Only the first kept paragraph takes the box's alignment: 2 gives "ctr" for "a", while "b"
  // keeps its own "r".
  s.Box.SetHAlignment(2);
  EXPECT_EQ(std::string("<a:txBody>") + kTopBody +
                "<a:lstStyle /><a:p><a:pPr algn=\"ctr\" /><a:r><a:t>a</a:t></a:r></a:p>"
                "<a:p><a:pPr algn=\"r\" /><a:r><a:t>b</a:t></a:r></a:p></a:txBody>",
            s.Xml(true));
  // Without a text box the alignment to take is left.
  EXPECT_EQ(std::string("<a:txBody>") + kTopBody +
                "<a:lstStyle /><a:p><a:pPr algn=\"l\" /><a:r><a:t>a</a:t></a:r></a:p>"
                "<a:p><a:pPr algn=\"r\" /><a:r><a:t>b</a:t></a:r></a:p></a:txBody>",
            s.Xml(false));
  // A first paragraph without an alignment of its own keeps none.
  s.Options.SetTextRichString(TDrawingRichString::FromText(u"c"));
  // FromText gives a first paragraph with no alignment of its own, so no pPr is written even
  // though the box has alignment 2.
  EXPECT_EQ(std::string("<a:txBody>") + kTopBody + "<a:lstStyle /><a:p><a:r><a:t>c</a:t></a:r></a:p></a:txBody>",
            s.Xml(true));
}

// The kept paragraph holds raw field XML beside its run, which makes HasFieldText true.
TEST(XlsxDrawingText, KeptFieldParagraphsAreWrittenBackInChoiceMode) {
  ShapeText s;
  const plat::UString field = u"<a:fld id=\"{00000000-0000-0000-0000-000000000002}\" type=\"slidenum\"><a:t>2</a:t></a:fld>";
  s.Options.SetTextRichString(OneParagraph({}, OneRun(u"2"), {}, field));
  EXPECT_TRUE(TXlsxDrawingWriter::HasFieldText(s.Options));
  // In choice mode, the kept field XML is written exactly as stored. Its fixed id does not match
  // the GUID pattern and is left unchanged.
  EXPECT_EQ(std::string("<a:txBody>") + kTopBody + "<a:p>" + plat::ToUtf8(field) + "</a:p></a:txBody>",
            s.Xml(false, true));
  // Without choice mode, the same paragraph is written from its runs.
  EXPECT_EQ(std::string("<a:txBody>") + kTopBody + "<a:p><a:r><a:t>2</a:t></a:r></a:p></a:txBody>", s.Xml(false));
}

// The field flag makes the box text a linked text, whose first paragraph becomes one TxLink field.
TEST(XlsxDrawingText, ALinkedTextIsOneFieldWithTheWholeParagraph) {
  ShapeText s;
  // Kept text does not count for a linked shape: the box's text does.
  s.Options.SetTextRichString(TDrawingRichString::FromText(u"old"));
  TDzvFont bold = TDzvFont::Default();
  bold.Style = FsBold;
  // The text has two runs, but the field joins them into one a:t. No rPr appears, because a field
  // carries only its first run's properties and that first run is not bold.
  s.Box.Text = TRichString::CreateWithRuns(u"Total 12", {TRTFRun::Create(6, bold)});
  const std::string xml = s.Xml(true, false, true);
  EXPECT_EQ(std::string("<a:txBody>") + kTopBody +
                "<a:p><a:fld id=\"ID\" type=\"TxLink\"><a:pPr algn=\"l\" /><a:t>Total 12</a:t></a:fld></a:p>"
                "</a:txBody>",
            xml);
  // The id is a new GUID each time.
  DrawingFragment a, b;
  a.Drawing.WriteFieldParagraph(TDrawingRichString::FromText(u"x"));
  b.Drawing.WriteFieldParagraph(TDrawingRichString::FromText(u"x"));
  const std::string first = a.Inner();
  EXPECT_NE(first, b.Inner());
  // WriteFieldParagraph on its own writes no pPr when the paragraph has no alignment.
  EXPECT_EQ(WithoutFieldIds(first), "<a:p><a:fld id=\"ID\" type=\"TxLink\"><a:t>x</a:t></a:fld></a:p>");
}

// The field takes "a"'s bold properties, joins the text of both runs into "ab", and drops the
// second run's empty properties.
TEST(XlsxDrawingText, AFieldCarriesItsFirstRunsPropertiesAndEndsItsParagraph) {
  const TDrawingTextProperties bold = WithAttributes([](auto& a) { a.Bold = true; });
  const TDrawingTextProperties lang = WithAttributes([](auto& a) { a.Lang = u"en-US"; });
  DrawingFragment f;
  f.Drawing.WriteFieldParagraph(OneParagraph(TDrawingParagraphProperties::Aligned(TDrawingAlignment::Right),
                                             {TDrawingTextRun::Create(u"a", bold), TDrawingTextRun::Create(u"b", {})},
                                             lang));
  // The schema's field holds rPr, pPr and t: the end-of-paragraph
  // properties follow the field inside the paragraph.
  EXPECT_EQ("<a:p><a:fld id=\"ID\" type=\"TxLink\"><a:rPr b=\"1\" /><a:pPr algn=\"r\" /><a:t>ab</a:t></a:fld>"
            "<a:endParaRPr lang=\"en-US\" /></a:p>",
            WithoutFieldIds(f.Inner()));
}

// Only the first paragraph becomes a field. The later paragraphs are written as plain runs, each
// with the box's algn="l".
TEST(XlsxDrawingText, ALinkedTextOfSeveralParagraphsKeepsThemAll) {
  ShapeText s;
  s.Box.Text = TRichString(u"first\nsecond\nthird");
  EXPECT_EQ(std::string("<a:txBody>") + kTopBody +
                "<a:p><a:fld id=\"ID\" type=\"TxLink\"><a:pPr algn=\"l\" /><a:t>first</a:t></a:fld></a:p>"
                "<a:p><a:pPr algn=\"l\" /><a:r><a:t>second</a:t></a:r></a:p>"
                "<a:p><a:pPr algn=\"l\" /><a:r><a:t>third</a:t></a:r></a:p></a:txBody>",
            s.Xml(true, false, true));
  // An empty linked text: an empty field.
  s.Box.Text = TRichString();
  // An empty linked text still writes one self-closing field, with no pPr and no a:t.
  EXPECT_EQ(std::string("<a:txBody>") + kTopBody + "<a:p><a:fld id=\"ID\" type=\"TxLink\" /></a:p></a:txBody>",
            s.Xml(true, false, true));
}

TEST(XlsxDrawingText, ShapeTextBodiesFollowTheSchema) {
  DrawingFragment f;
  // Every text body is appended to one fragment, so the schema checks all five cases in one
  // document.
  auto write = [&f](const std::function<void(ShapeText&)>& set, bool choice, bool field) {
    ShapeText s;
    set(s);
    f.Drawing.WriteTextBody(&s.Box, s.Options, choice, field);
  };
  const TDrawingTextProperties bold = WithAttributes([](auto& a) {
    a.Bold = true;
    a.Lang = u"en-US";
  });
  // The first kept paragraph has a line break between runs and end properties. The second has no
  // runs, only end properties.
  const TDrawingTextParagraphs kept{
      TDrawingTextParagraph({TDrawingTextRun::Create(u"a", bold), TDrawingTextRun::Create(u"\n", bold),
                             TDrawingTextRun::Create(u"b", {})},
                            TDrawingParagraphProperties::Aligned(TDrawingAlignment::Right), bold),
      TDrawingTextParagraph({}, {}, bold)};
  // A linked text of two paragraphs: a field followed by a plain paragraph.
  write([](ShapeText& s) { s.Box.Text = TRichString(u"one\ntwo"); }, false, true);
  write([](ShapeText& s) { s.Box.Text = TRichString(); }, false, true);
  write(
      [&](ShapeText& s) {
        s.Options.SetTextRichString(TDrawingRichString::Create(kept));
        // 0x000A000A combines the two bit settings from the body-property cases, 0x00080008 |
        // 0x00020002: automatic margins and fit-to-text.
        s.Options.SetBits(0x00BF, 0x000A000A, true, false);
      },
      false, true);
  write(
      [&](ShapeText& s) {
        s.Options.SetTextRichString(TDrawingRichString::Create(kept));
        // Anchor text 5 and wrap 2, with kept text and no field.
        s.Options.SetIntNoDefault(0x0087, 5);
        s.Options.SetIntNoDefault(0x0085, 2);
      },
      false, false);
  write([](ShapeText& s) { s.Box.Text = TRichString(u"x"); }, false, false);
  testing::TempDir dir;
  // Validates the well-formedness and the schema of all the bodies written above.
  ExpectValidText(dir, f.Document());
}

// ---------------------------------------------------------------------------
// Chart texts

TEST(XlsxDrawingText, ChartTexts) {
  // Each call writes into its own fragment, with both flags set to true.
  auto xml = [](const TTxPr& text) {
    DrawingFragment f;
    f.Drawing.WriteTextProperties(u"rich", text, true, true);
    return f.Inner();
  };
  // Empty text properties write nothing, not even an empty rich element.
  EXPECT_EQ("", xml(TTxPr::Empty()));
  // Default body properties with no text still write bodyPr and one empty paragraph.
  EXPECT_EQ("<a:rich><a:bodyPr /><a:p /></a:rich>", xml(TTxPr::Create(TBodyPr::Default(), {}, {})));
  // A list style is written as stored, between bodyPr and the paragraphs.
  EXPECT_EQ("<a:rich><a:bodyPr /><a:lstStyle /><a:p /></a:rich>", xml(TTxPr::Create({}, u"<a:lstStyle />", {})));
  TBodyPr body = TBodyPr::Default();
  body.Xml = u"<a:bodyPr rot=\"-5400000\" vert=\"horz\" />";
  // Kept body XML is written as is. With these flags, a default paragraph gets a pPr with an empty
  // defRPr.
  EXPECT_EQ("<a:rich><a:bodyPr rot=\"-5400000\" vert=\"horz\" /><a:p><a:pPr><a:defRPr /></a:pPr><a:r><a:t>T</a:t>"
            "</a:r></a:p></a:rich>",
            xml(TTxPr::Create(body, {}, TDrawingRichString::FromText(u"T"))));
}

// ---------------------------------------------------------------------------
// Seeded random texts

// Random texts with a summary of what openpyxl's RichText keeps of them.
// Highlight colours are left out (openpyxl reads them as cell colours and
// loses their value), and so are effects; both are checked by the tables
// above.
struct TRandomText {
  // The source of every random choice. It also builds the fill and line summaries.
  TRandomDrawing Drawing;

  // Bounds are inclusive throughout: Int(0, 8) picks among nine pieces, and Int(0, 1) gives the
  // two sides of a coin.
  int32_t Int(int32_t low, int32_t high) { return Drawing.Int(low, high); }
  bool Coin() { return Int(0, 1) == 1; }

  // "-" marks an absent value, the mark the Python side prints for None.
  static std::string Or(bool present, const std::string& text) { return present ? text : "-"; }
  static std::string Bool(const Nullable<bool>& value) {
    return value.GetHasValue() ? (value.GetValue() ? "1" : "0") : "-";
  }
  // This overload formats a nullable value. The two-argument Int draws a random number.
  static std::string Int(const Nullable<int32_t>& value) {
    return value.GetHasValue() ? std::to_string(value.GetValue()) : "-";
  }

  // Joins one to four pieces, which include markup characters, quotes, non-ASCII text and a comma.
  plat::UString Text() {
    static const char16_t* const kPieces[] = {u"a", u"Total", u" ", u"<b>", u"&", u"\"q\"", u"é", u"中文", u"12,5"};
    plat::UString text;
    for (int32_t n = Int(1, 4); n > 0; --n) text += kPieces[Int(0, 8)];
    // A text of exactly one space is replaced by "x". Longer texts with spaces are kept as drawn.
    return text == u" " ? u"x" : text;
  }

  // Each optional attribute is set only when a coin falls, so absent attributes show as "-". The
  // summary lists the 19 attributes in the order the Python char() reads them, then fill, line,
  // latin font and rtl, separated by bars.
  TDrawingTextProperties Run(std::string& summary) {
    static const char* const kLangs[] = {"en-US", "de-DE", "ja-JP"};
    // Index 0 is summarized as "-" even though underline 0 is written as u="none". The other
    // indexes match the writer's table of names.
    static const char* const kUnderlines[] = {"-",         "words",      "sng",           "dbl",         "heavy",
                                              "dotted",    "dottedHeavy", "dash",         "dashHeavy",   "dashLong",
                                              "dashLongHeavy", "dotDash", "dotDashHeavy", "dotDotDash",
                                              "dotDotDashHeavy", "wavy",  "wavyHeavy",    "wavyDbl"};
    static const char* const kStrikes[] = {"noStrike", "sngStrike", "dblStrike"};
    // Capitalization 0 is summarized as "-", and 1 and 2 by name.
    static const char* const kCaps[] = {"-", "small", "all"};
    TDrawingTextProperties p;
    TDrawingTextAttributes& a = p.Attributes;
    if (Coin()) a.Kumimoji = Coin();
    if (Coin()) a.Lang = plat::FromUtf8(kLangs[Int(0, 2)]);
    if (Coin()) a.AltLang = plat::FromUtf8(kLangs[Int(0, 2)]);
    if (Coin()) a.Size = Int(100, 400000);
    if (Coin()) a.Bold = Coin();
    if (Coin()) a.Italic = Coin();
    if (Coin()) a.Underline = Int(0, 17);
    if (Coin()) a.Strike = Int(0, 2);
    if (Coin()) a.Kern = Int(0, 400000);
    if (Coin()) a.Capitalization = Int(0, 2);
    if (Coin()) a.Spacing = TDrawingCoordinate::FromEmu(Int(-400000, 400000));
    if (Coin()) a.NormalizeHeight = Coin();
    // Baselines are drawn in steps of 1/100000, so scaling by 100000 always gives an integer. For
    // example, a draw of 25000 gives 0.25, which is written as 25000.
    if (Coin()) a.Baseline = Int(-100000, 100000) / 100000.0;
    if (Coin()) a.NoProof = Coin();
    // These three are always set. The summary marks false as "-" and true as "1", matching the
    // Python side's checks.
    a.Dirty = Coin();
    a.SpellingError = Coin();
    a.SmartTagClean = Coin();
    if (Coin()) a.SmartTagId = Int(1, 1000);
    if (Coin()) a.Bookmark = u"mark" + plat::IntToStr(Int(0, 9));
    std::string fill, line, latin;
    if (Coin()) p.Fill = Drawing.Fill(fill);
    // A line is added for one draw in four.
    if (Int(0, 3) == 0) p.Line = Drawing.Line(line);
    if (Coin()) {
      const bool panose = Coin();
      const int32_t pitch = Int(0, 52);
      // A zero pitch family is summarized as "-", because a zero pitch is not written.
      p.Latin = TThemeTextFont::Create(u"Font " + plat::IntToStr(Int(0, 99)), panose ? u"020F0502020204030204" : u"",
                                       pitch, 1);
      latin = plat::ToUtf8(p.Latin.GetValue().Typeface) + "/" + (panose ? "020F0502020204030204" : "-") + "/" +
              (pitch != 0 ? std::to_string(pitch) : "-");
    }
    // rtl is set for one draw in four.
    p.RightToLeft = Int(0, 3) == 0;
    summary = Bool(a.Kumimoji) + "," + Or(!a.Lang.empty(), plat::ToUtf8(a.Lang)) + "," +
              Or(!a.AltLang.empty(), plat::ToUtf8(a.AltLang)) + "," + Int(a.Size) + "," + Bool(a.Bold) + "," +
              Bool(a.Italic) + "," + Or(a.Underline.GetHasValue(), kUnderlines[a.Underline.GetValueOrDefault()]) +
              "," + Or(a.Strike.GetHasValue(), kStrikes[a.Strike.GetValueOrDefault()]) + "," + Int(a.Kern) + "," +
              Or(a.Capitalization.GetHasValue(), kCaps[a.Capitalization.GetValueOrDefault()]) + "," +
              Or(a.Spacing.GetHasValue(), std::to_string(a.Spacing.GetValueOrDefault().GetEmu())) + "," +
              Bool(a.NormalizeHeight) + "," +
              Or(a.Baseline.GetHasValue(), TRandomDrawing::Percent(a.Baseline.GetValueOrDefault())) + "," +
              Bool(a.NoProof) + "," + (a.Dirty ? "1" : "-") + "," + (a.SpellingError ? "1" : "-") + "," +
              (a.SmartTagClean ? "1" : "-") + "," + Or(a.SmartTagId != 0, std::to_string(a.SmartTagId)) + "," +
              Or(!a.Bookmark.empty(), plat::ToUtf8(a.Bookmark)) + "|" + fill + "|" + line + "|" + latin + "|" +
              (p.RightToLeft ? "rtl" : "");
    return p;
  }

  // Each summary field matches a value that the Python para() reads. marL and indent are compared
  // with Default(), marR, lvl and defTabSz with 0, and font alignment 3 is treated as unset.
  TDrawingParagraphProperties ParagraphProperties(std::string& summary) {
    static const char* const kAlignments[] = {"l", "ctr", "r", "just", "justLow", "dist", "thaiDist"};
    static const char* const kFontAlignments[] = {"auto", "t", "ctr", "base", "b"};
    TDrawingParagraphProperties p = TDrawingParagraphProperties::Default();
    if (Coin()) p.MarL = Int(0, 400000);
    if (Coin()) p.MarR = Int(0, 400000);
    if (Coin()) p.Lvl = Int(0, 8);
    if (Coin()) p.Indent = TDrawingCoordinate::FromEmu(Int(-400000, 400000));
    // The cast covers all seven names, 0 to 6, so the alignment table is always indexed within
    // range.
    if (Coin()) p.Alignment = static_cast<TDrawingAlignment>(Int(0, 6));
    if (Coin()) p.DefaultTabSize = TDrawingCoordinate::FromEmu(Int(0, 400000));
    if (Coin()) p.RightToLeft = Coin();
    p.EastAsianLineBreak = Coin();
    if (Coin()) p.FontAlignment = Int(0, 4);
    p.LatinLineBreak = Coin();
    p.HangingPunctuation = Coin();
    std::string run;
    // When there are no default run properties, the summary is Empty(), matching the Python side's
    // reading of a missing defRPr as empty character properties.
    if (Coin())
      p.DefaultRunProperties = Run(run);
    else
      run = Empty();
    const TDrawingParagraphProperties d = TDrawingParagraphProperties::Default();
    // A RightToLeft set to false is summarized as "-", like an unset one. East Asian and Latin
    // line breaks show "0" only when false, and hanging punctuation shows "1" only when true.
    summary = Or(p.MarL != d.MarL, std::to_string(p.MarL)) + "," + Or(p.MarR != 0, std::to_string(p.MarR)) + "," +
              Or(p.Lvl != 0, std::to_string(p.Lvl)) + "," +
              Or(p.Indent.GetEmu() != d.Indent.GetEmu(), std::to_string(p.Indent.GetEmu())) + "," +
              Or(p.Alignment.GetHasValue(), kAlignments[static_cast<int32_t>(p.Alignment.GetValueOrDefault())]) +
              "," + Or(p.DefaultTabSize.GetEmu() != 0, std::to_string(p.DefaultTabSize.GetEmu())) + "," +
              (p.RightToLeft.GetValueOrDefault() ? "1" : "-") + "," + (p.EastAsianLineBreak ? "-" : "0") + "," +
              Or(p.FontAlignment != 3, kFontAlignments[p.FontAlignment]) + "," + (p.LatinLineBreak ? "-" : "0") +
              "," + (p.HangingPunctuation ? "1" : "-") + "[" + run + "]";
    return p;
  }

  // The summary of empty run properties.
  static std::string Empty() {
    // One "-" plus 18 ",-" gives 19 empty fields. The four bars stand for the empty fill, line and
    // latin parts and the blank rtl part that Run produces.
    std::string summary = "-";
    for (int32_t i = 1; i < 19; ++i) summary += ",-";
    return summary + "||||";
  }

  // A chart text of one to three paragraphs, each with one to three runs
  // and at most one line break (openpyxl keeps one per paragraph).
  TTxPr Text(std::string& summary) {
    // Each paragraph adds one summary line: P(properties), then {run properties}text for each run,
    // then the break and end properties.
    TDrawingTextParagraphs paragraphs;
    summary.clear();
    for (int32_t n = Int(1, 3); n > 0; --n) {
      std::string props, end;
      const TDrawingParagraphProperties p = ParagraphProperties(props);
      TDrawingTextRuns runs;
      std::string runText, breakText = "-";
      const int32_t count = Int(1, 3);
      // breakAt ranges from 0 to count, and -1 means no break. A break is placed before run
      // breakAt, or after the last run when breakAt equals count.
      const int32_t breakAt = Coin() ? Int(0, count) : -1;
      // The loop goes one step past the last run so that a break after all runs can still be added
      // before the loop ends.
      for (int32_t i = 0; i <= count; ++i) {
        std::string run;
        if (i == breakAt) {
          runs.push_back(TDrawingTextRun::Create(u"\n", Run(run)));
          // The text summary leaves out the break. It is summarized only as the paragraph's br
          // properties, so its position among the runs is not compared.
          breakText = run;
        }
        if (i == count) break;
        const plat::UString text = Text();
        runs.push_back(TDrawingTextRun::Create(text, Run(run)));
        runText += "{" + run + "}" + plat::ToUtf8(text);
      }
      // Every paragraph gets end properties, even when Run draws none of them.
      const TDrawingTextProperties endProps = Run(end);
      paragraphs.push_back(TDrawingTextParagraph(std::move(runs), p, endProps));
      summary += "P(" + props + ")" + runText + " br:" + breakText + " end:" + end + "\n";
    }
    // Default body properties and no list style, so only the paragraphs vary from one text to
    // another.
    return TTxPr::Create(TBodyPr::Default(), {}, TDrawingRichString::Create(paragraphs));
  }
};

// The script reads each rich element with openpyxl, rebuilds the same summaries, and calls report
// with the expected and read lists. fill, line and report come from the kOpenpyxlDrawingSummaries
// text placed before it. The expected file is split on NUL, and the empty piece after the last
// terminator is dropped.
constexpr char kOpenpyxlTextReading[] = R"(
from openpyxl.chart.text import RichText
from openpyxl.drawing.text import CharacterProperties

def b(v):
    return '-' if v is None else ('1' if v else '0')

def v(x):
    if x is None:
        return '-'
    # openpyxl reads bounded integers (sz, pitchFamily) as floats.
    if isinstance(x, float) and x.is_integer():
        x = int(x)
    return str(x)

def char(c):
    if c is None:
        c = CharacterProperties()
    attrs = [b(c.kumimoji), v(c.lang), v(c.altLang), v(c.sz), b(c.b), b(c.i), v(c.u), v(c.strike), v(c.kern),
             v(c.cap), v(c.spc), b(c.normalizeH), v(c.baseline), b(c.noProof), '1' if c.dirty else '-',
             '1' if c.err else '-', '1' if c.smtClean else '-', v(c.smtId), v(c.bmk)]
    latin = ''
    if c.latin is not None:
        latin = '%s/%s/%s' % (c.latin.typeface, c.latin.panose or '-', v(c.latin.pitchFamily))
    return ','.join(attrs) + '|' + fill(c) + '|' + (line(c.ln) if c.ln is not None else '') + '|' + latin + '|' + \
        ('rtl' if c.rtl else '')

def para(p):
    q = p.pPr
    names = ('marL', 'marR', 'lvl', 'indent', 'algn', 'defTabSz', 'rtl', 'eaLnBrk', 'fontAlgn', 'latinLnBrk',
             'hangingPunct')
    values = [(b(getattr(q, n)) if n in ('rtl', 'eaLnBrk', 'latinLnBrk', 'hangingPunct') else v(getattr(q, n)))
              for n in names]
    text = 'P(' + ','.join(values) + '[' + char(q.defRPr) + '])'
    text += ''.join('{%s}%s' % (char(r.rPr), r.t) for r in p.r)
    text += ' br:' + (char(p.br.rPr) if p.br is not None else '-')
    return text + ' end:' + char(p.endParaRPr) + '\n'

root = fromstring(open(sys.argv[1], 'rb').read())
got = [''.join(para(p) for p in RichText.from_tree(node).p) for node in root]
want = open(sys.argv[2], encoding='utf-8').read().split('\x00')[:-1]
report(want, got)
)";

TEST(XlsxDrawingText, OpenpyxlReadsRandomTextsAsTheModelHoldsThem) {
  testing::TempDir dir;
  TRandomText random;
  DrawingFragment f;
  std::string expected;
  // All 1000 texts go into one document, so xmllint and openpyxl each run only once.
  for (int32_t i = 0; i < 1000; ++i) {
    std::string summary;
    f.Drawing.WriteTextProperties(u"rich", random.Text(summary), true, true);
    // Summaries contain newlines, so each one is ended with a NUL instead.
    expected += summary + '\0';
  }
  const std::string document = f.Document();
  ExpectValidText(dir, document);
  testing::WriteFile(dir / "texts.xml", document);
  testing::WriteFile(dir / "expected.txt", expected);
  // The imports come first, because both the summaries and the text reading use these names.
  const std::string script = std::string("import sys\nfrom openpyxl.chart.shapes import GraphicalProperties\n"
                                         "from openpyxl.xml.functions import fromstring\n") +
                             kOpenpyxlDrawingSummaries + kOpenpyxlTextReading;
  const auto read = testing::RunPython(dir, script,
                                       testing::Quote(dir / "texts.xml") + " " + testing::Quote(dir / "expected.txt"));
  // A Python error ends the test here, before the output is compared.
  ASSERT_EQ(0, read.ExitCode) << read.Output;
  // This is the output expected when 1000 texts are written.
  EXPECT_EQ("1000 1000\n", read.Output);
}

// ---------------------------------------------------------------------------
// Round trip through the DrawingML reader

// What the reader makes of a written text is written again as it was, and
// holds the same paragraph layout, texts and run attributes. (Fills and
// lines read back in their normal form, angles wrapped and unknown
// patterns named: their own tests cover that, and the rewriting here.)
TEST(XlsxDrawingText, RandomTextsReadBackEqual) {
  // Each text is written as a whole document with a txBody root element, so the written text and
  // its rewrite are compared in full.
  auto write = [](const TTxPr& text) {
    DrawingFragment f;
    f.Drawing.WriteTextProperties(u"txBody", text, true, true);
    return f.Document();
  };
  TRandomText random;
  for (int32_t i = 0; i < 200; ++i) {
    std::string summary;
    const TTxPr text = random.Text(summary);
    const std::string written = write(text);
    // The reader works on the written bytes in memory.
    plat::TMemoryStream stream(plat::TBytes(written.begin(), written.end()));
    auto reader = TOpenXmlReader::CreateStreamReader(stream, false);
    // The DrawingML main namespace is set as the main one, so elements with the a: prefix are read
    // as the loader's own.
    reader->SetMainNamespace(u"http://schemas.openxmlformats.org/drawingml/2006/main");
    // Two steps move from the document's root to the written txBody, which ReadTextBody then
    // reads.
    reader->NextTag();
    reader->NextTag();
    TXlsxDrawingLoader loader(*reader, nullptr, nullptr, nullptr);
    TTxPr read;
    loader.ReadTextBody(read, nullptr);
    // ASSERT stops this text at the first XML difference, because the model comparisons below
    // assume the two texts have the same shape.
    ASSERT_EQ(written, write(read));
    ASSERT_EQ(text.RichText.GetParagraphCount(), read.RichText.GetParagraphCount()) << written;
    for (int32_t p = 0; p < text.RichText.GetParagraphCount(); ++p) {
      const TDrawingTextParagraph& want = text.RichText.GetParagraph(p);
      const TDrawingTextParagraph& got = read.RichText.GetParagraph(p);
      // CompareTo returns 0 for equal paragraph properties. The default run properties are
      // compared by their attributes on the next line.
      EXPECT_EQ(0, want.Properties.CompareTo(got.Properties)) << written;
      EXPECT_EQ(want.Properties.DefaultRunProperties.Attributes, got.Properties.DefaultRunProperties.Attributes)
          << written;
      EXPECT_EQ(want.EndParagraphProperties.Attributes, got.EndParagraphProperties.Attributes) << written;
      // The run counts must match before runs are fetched by index.
      ASSERT_EQ(want.RunCount(), got.RunCount()) << written;
      for (int32_t r = 0; r < want.RunCount(); ++r) {
        EXPECT_EQ(want.GetRun(r).Text, got.GetRun(r).Text) << written;
        EXPECT_EQ(want.GetRun(r).Properties.Attributes, got.GetRun(r).Properties.Attributes) << written;
        EXPECT_EQ(want.GetRun(r).Properties.Latin, got.GetRun(r).Properties.Latin) << written;
        EXPECT_EQ(want.GetRun(r).Properties.RightToLeft, got.GetRun(r).Properties.RightToLeft) << written;
      }
    }
    // Stops after the first text that fails, so a single difference does not repeat across all 200
    // texts.
    if (HasFailure()) break;
  }
}

}  // namespace xlsx_drawing_text_test
}  // namespace
}  // namespace dzv
