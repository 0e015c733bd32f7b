// Documents saved as RTF, HTML and PDF and read back, by our readers and by
// LibreOffice (private profile; one office call per kind of export) and
// pdftotext: the paragraphs, list levels, labels and link targets are those
// the editor shows before the save. The documents: the editor's list and
// paragraph fixtures, pages with an item value and a link at a paragraph's
// end, a made document (lists nested four deep, links at paragraph ends and
// inside text, an item joined to the paragraph before it, labels past 9),
// and the documents of random edits (items joined and split, lists made and
// taken over selections).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <sstream>

#include "EditorViewSupport.h"
#include "DocumentFileSupport.h"
#include "pdf/PdfTools.h"
#include "platform/graphics/Bitmap.h"
#include "platform/rtl/Stream.h"
#include "richedit/EditorTestSupport.h"
#include "richedit/RichEditorPDFIO.h"
#include "support/Office.h"

namespace richedit::saved_read_back {

namespace fs = std::filesystem;
using test::TParagraph;

namespace {

void KeyDown(test::ViewEditor& ed, uint16_t key, char16_t c = 0) {
  ed.KeyDown(key, c, TShiftState{});
  ed.KeyUp();
}

const std::string kData = std::string(DVX_TEST_DATA_DIR) + "/richedit/";

// The lines the editor shows (wide enough that no line wraps), each with
// its item's level and label, text and link targets: what the screen holds.
// The view is first made as tall as its content, so that every line still
// shows: a paint fills and copies buffers of the view's size, and at the
// 20,000 pixels the documents are made in that is some 480 MB each.
std::vector<TParagraph> ShownParagraphs(test::ViewEditor& ed) {
  const float height = static_cast<float>(ed.ContentHeight() + 100);
  if (height < ed.Scroller().Height()) ed.SetSize(ed.Scroller().Width(), height);
  ed.ContentHeight();
  ed.PaintImage();
  std::vector<TREElement*> elements;
  for (const auto& e : ed.Elements()) elements.push_back(e.get());
  const std::vector<int32_t> levels = ListItemLevels(elements);
  std::vector<TParagraph> out;
  int32_t top = INT32_MIN;
  for (size_t k = 0; k < elements.size(); ++k) {
    TREElement* e = elements[k];
    const int32_t y = ed.ElementXY(e).Y;
    if (out.empty() || y != top) out.emplace_back();
    top = y;
    test::AddToParagraph(out.back(), e, levels[k]);
  }
  while (!out.empty() && out.back() == TParagraph{}) out.pop_back();
  return out;
}

// What HTML carries of a label: its digits and letters, or that it is a
// bullet.
std::vector<TParagraph> HtmlCarried(std::vector<TParagraph> ps) {
  for (TParagraph& p : ps) {
    std::string core;
    for (char c : p.label)
      if (std::isalnum(static_cast<unsigned char>(c))) core += c;
    if (!p.label.empty()) p.label = core.empty() ? "*" : core;
  }
  return ps;
}

std::vector<TParagraph> WithoutLinks(std::vector<TParagraph> ps) {
  for (TParagraph& p : ps) p.links.clear();
  return ps;
}

std::vector<TParagraph> NonEmpty(std::vector<TParagraph> ps) {
  std::erase_if(ps, [](const TParagraph& p) { return p.text.empty() && p.label.empty(); });
  return ps;
}

std::vector<std::string> Links(const std::vector<TParagraph>& ps) {
  std::vector<std::string> links;
  for (const auto& p : ps) links.insert(links.end(), p.links.begin(), p.links.end());
  return links;
}

// LibreOffice's text export: an item is indented by four spaces a level and
// starts with its label.
std::vector<TParagraph> OfficeParagraphs(std::string txt) {
  if (txt.rfind("\xEF\xBB\xBF", 0) == 0) txt.erase(0, 3);
  txt = std::regex_replace(txt, std::regex("\xC2\xA0"), " ");
  std::vector<TParagraph> out;
  std::istringstream in(txt);
  static const std::regex kItem(R"(^((?:    )+)(\S+)(?: (.*?))?\s*$)");
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    TParagraph p;
    std::smatch m;
    if (std::regex_match(line, m, kItem)) {
      p.level = static_cast<int>(m[1].length() / 4) - 1;
      p.label = test::LabelOrBullet(m[2].str());
      p.text = m[3].str();
    } else {
      p.text = line;
    }
    out.push_back(p);
  }
  return out;
}

// The link targets of LibreOffice's HTML export, in order, as URLs decode.
std::vector<std::string> OfficeLinks(const std::string& html) {
  std::vector<std::string> links;
  static const std::regex kHref(R"re(<a href="([^"]*)")re");
  for (std::sregex_iterator it(html.begin(), html.end(), kHref), end; it != end; ++it) {
    std::string href = (*it)[1].str(), decoded;
    href = std::regex_replace(href, std::regex("&amp;"), "&");
    for (size_t i = 0; i < href.size(); ++i) {
      if (href[i] == '%' && i + 2 < href.size() && std::isxdigit(static_cast<unsigned char>(href[i + 1])) &&
          std::isxdigit(static_cast<unsigned char>(href[i + 2]))) {
        decoded += static_cast<char>(std::stoi(href.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        decoded += href[i];
      }
    }
    if (decoded.rfind("../", 0) == 0) decoded.erase(0, 3);  // a relative target, from the output folder
    if (links.empty() || links.back() != decoded) links.push_back(decoded);
  }
  return links;
}

// pdftotext's lines: every paragraph starts a line of its own and holds its
// label and text (a long one may wrap onto more lines).
std::string PdfFaults(const std::vector<TParagraph>& expected, const std::string& text) {
  std::vector<std::vector<std::string>> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (!w.empty()) lines.push_back(w);
  }
  size_t line = 0, word = 0;
  for (const TParagraph& p : NonEmpty(expected)) {
    std::vector<std::string> want;
    if (!p.label.empty()) want.push_back(p.label);
    std::istringstream words(p.text);
    for (std::string w; words >> w;) want.push_back(w);
    if (want.empty()) continue;
    if (word != 0) {
      ++line;
      word = 0;
    }
    for (size_t i = 0; i < want.size(); ++i) {
      if (line < lines.size() && word == lines[line].size()) {
        ++line;
        word = 0;
      }
      if (line >= lines.size()) return "missing: " + p.text;
      const std::string& got = lines[line][word];
      // A bullet's glyph is whatever the font draws for it.
      if (got != want[i] && !(i == 0 && want[i] == "*" && got.size() <= 4))
        return "paragraph \"" + p.text + "\": \"" + want[i] + "\" expected, \"" + got + "\" in line " +
               std::to_string(line);
      ++word;
    }
  }
  return "";
}

// The first paragraph that differs, with the one before it; empty when
// none does.
std::string Difference(const std::vector<TParagraph>& got, const std::vector<TParagraph>& want) {
  auto show = [](const std::vector<TParagraph>& ps, size_t i) {
    if (i >= ps.size()) return std::string("(none)");
    std::ostringstream os;
    test::PrintTo(ps[i], &os);
    return os.str();
  };
  for (size_t i = 0; i < std::max(got.size(), want.size()); ++i)
    if (i >= got.size() || i >= want.size() || !(got[i] == want[i]))
      return "paragraph " + std::to_string(i) + " after \"" + show(want, i ? i - 1 : 0) + "\": got \"" +
             show(got, i) + "\", expected \"" + show(want, i) + "\"";
  return "";
}

// What a text export keeps of a paragraph: its text without the blanks at
// its ends; an item without text is dropped from HTML.
std::vector<TParagraph> AsExported(std::vector<TParagraph> ps) {
  for (TParagraph& p : ps) p.text = std::regex_replace(p.text, std::regex(R"(^\s+|\s+$)"), "");
  std::erase_if(ps, [](const TParagraph& p) { return p.text.empty(); });
  return ps;
}

void Write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The documents tab's open and save of an RTF or HTML file, by its
// extension, through the components it calls.
void OpenAsTheTab(TDvxRichEditorBase& ed, const fs::path& file) {
  if (file.extension() == ".rtf") {
    TDvxRichEditorRTFIO io;
    io.SetRichEditor(&ed);
    io.Load(file);
  } else {
    TDvxRichEditorHTMLIO io;
    io.SetRichEditor(&ed);
    io.Load(file);
  }
}

void SaveAsTheTab(TDvxRichEditorBase& ed, const fs::path& file) {
  if (file.extension() == ".rtf") {
    TDvxRichEditorRTFIO io;
    io.SetRichEditor(&ed);
    io.Save(file);
  } else {
    TDvxRichEditorHTMLIO io;
    io.SetRichEditor(&ed);
    io.Save(file);
  }
}

void LoadFile(test::ViewEditor& ed, const std::string& name) {
  const std::string bytes = test::ReadFileText(kData + name);
  if (name.ends_with(".html")) {
    ed.InsertHTMLText(plat::FromUtf8(bytes));
    return;
  }
  plat::TMemoryStream stream;
  test::NativeStreamOfRtf(kData + name, stream);
  stream.SetPosition(0);
  ed.LoadFromStream(stream);
}

// Lists nested four deep, links at paragraph ends and inside text, an item
// joined to the paragraph before it (Delete at that paragraph's end), a
// second list counting past 9.
void MakeDocument(test::ViewEditor& ed) {
  ed.Font = TFont{u"Liberation Sans", 11, TFontStyles::None};
  ed.AddText(u"Read the ");
  ed.AddText(u"manual")->SetURL(u"https://example.org/manual");
  ed.AddLineBreak();
  ed.AddText(u"A ");
  ed.AddText(u"link")->SetURL(u"https://example.org/a?b=1&c=\"q\"");
  ed.AddText(u" inside text.");
  ed.AddLineBreak();
  const char16_t* items[] = {u"one", u"two", u"three", u"four", u"five"};
  for (const char16_t* t : items) {
    ed.AddText(t);
    ed.AddLineBreak();
  }
  ed.AddText(u"Joined before the list:");
  ed.AddLineBreak();
  for (int i = 1; i <= 11; ++i) {
    ed.AddText(u"item " + plat::IntToStr(i));
    ed.AddLineBreak();
  }
  ed.AddText(u"End ");
  ed.AddText(u"here")->SetURL(u"HYPERLINK \"x\"");
  ed.ContentHeight();
  auto at = [&](const char16_t* t) { return static_cast<int32_t>(ed.PlainText().find(t)); };
  ed.SelectText(at(u"one"), at(u"five") + 4 - at(u"one"));
  ed.SetSelectionBullets(TBulletType::btNumber);
  // Each item one level deeper than the one before, the last one back out.
  for (const char16_t* t : {u"two", u"three", u"four"})
    for (const char16_t* u : {u"four", u"three", u"two"}) {
      ed.SelectText(at(u), 1);
      ed.SetSelectionIndent(24);
      if (u == t) break;
    }
  ed.SelectText(at(u"item 1"), at(u"item 11") + 7 - at(u"item 1"));
  ed.SetSelectionBullets(TBulletType::btNumber);
  ed.SetCaret(at(u"list:") + 5);
  ed.CaretToSelection();
  ed.ContentHeight();
  KeyDown(ed, vk::Delete);
  ed.ContentHeight();
}

// Random edits of a list document: typing, Enter, Delete and Backspace
// (items split and joined), lists made and taken over selections, indents.
void EditAtRandom(test::ViewEditor& ed, unsigned seed) {
  std::mt19937 rng(seed);
  auto r = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto length = [&] { return static_cast<int32_t>(ed.PlainText().size()); };
  for (int i = 0; i < 60; ++i) {
    const int op = r(10);
    if (op < 2) {
      ed.SetCaret(r(length() + 1));
      ed.CaretToSelection();
      ed.ArmUndo();
    } else if (op < 4) {
      KeyDown(ed, 0, static_cast<char16_t>(u'a' + r(26)));
    } else if (op < 5) {
      KeyDown(ed, vk::Return);
    } else if (op < 6) {
      KeyDown(ed, vk::Delete);
    } else if (op < 7) {
      KeyDown(ed, vk::Back);
    } else if (op < 9) {
      static const TBulletType types[] = {TBulletType::btCircle, TBulletType::btNumber, TBulletType::btChar};
      ed.SetSelStart(r(length() + 1));
      ed.SetSelLength(r(120));
      ed.SetSelectionBullets(types[r(3)]);
      ed.SetSelLength(0);
    } else {
      ed.SetSelectionIndent(r(2) ? 24 : -24);
    }
    ed.ContentHeight();
  }
}

// A list, then a paragraph that holds a picture alone, then text: the
// writer ends the list before the picture's paragraph.
void MakePictureAfterList(test::ViewEditor& ed) {
  ed.Font = TFont{u"Liberation Sans", 11, TFontStyles::None};
  ed.AddText(u"first");
  ed.AddLineBreak();
  ed.AddText(u"second");
  ed.AddLineBreak();
  plat::TBitmap picture(8, 6);
  picture.Clear(0xFF336699u);
  ed.AddImage(picture);
  ed.AddLineBreak();
  ed.AddText(u"after");
  ed.ContentHeight();
  ed.SelectText(0, static_cast<int32_t>(ed.PlainText().find(u"second")) + 6);
  ed.SetSelectionBullets(TBulletType::btCircle);
  ed.ContentHeight();
}

// A link whose first letter stands in the centred paragraph before it
// (the alignment changes inside the link's runs, which starts a line).
void MakeLinkAcrossAlignments(test::ViewEditor& ed) {
  ed.Font = TFont{u"Liberation Sans", 11, TFontStyles::None};
  ed.AddText(u"Visit ", TAlignment::taCenter);
  ed.AddText(u"t", TAlignment::taCenter)->SetURL(u"https://example.org/page");
  ed.AddText(u"he site")->SetURL(u"https://example.org/page");
  ed.AddText(u" now.");
  ed.AddLineBreak();
  ed.ContentHeight();
}

}  // namespace

// Random edits leave indents that change inside a paragraph, which HTML
// writes as blocks: their HTML is not compared.
struct TReadBackDocument {
  std::string name;
  std::function<void(test::ViewEditor&)> make;
  bool html = true;
};

const std::vector<TReadBackDocument>& ReadBackDocuments() {
  static const std::vector<TReadBackDocument> documents = [] {
    std::vector<TReadBackDocument> out;
    for (const char* f : {"documents/doc_lists.rtf", "documents/doc_paragraphs.rtf", "documents/doc_structure.rtf",
                          "documents/list_value_nested.html", "documents/link_at_end.html", "import/lists.rtf"})
      out.push_back({fs::path(f).stem().string(), [f](test::ViewEditor& ed) { LoadFile(ed, f); }});
    out.push_back({"made", MakeDocument});
    out.push_back({"picture_after_list", MakePictureAfterList});
    out.push_back({"link_across_alignments", MakeLinkAcrossAlignments});
    for (unsigned seed : {3u, 7u}) {
      const char* f = seed == 3 ? "documents/doc_lists.rtf" : "import/lists.rtf";
      out.push_back({fs::path(f).stem().string() + "_edits" + std::to_string(seed),
                     [f, seed](test::ViewEditor& ed) {
                       LoadFile(ed, f);
                       EditAtRandom(ed, seed);
                     },
                     false});
    }
    return out;
  }();
  return documents;
}

// One case per document, so that the documents (and their office calls) run
// side by side.
class SavedDocumentsReadBack : public ::testing::TestWithParam<size_t> {};

TEST_P(SavedDocumentsReadBack, ParagraphsLevelsLabelsAndLinksAsTheEditorShowsThem) {
  const TReadBackDocument& d = ReadBackDocuments().at(GetParam());
  SCOPED_TRACE(d.name);
  pdftest::TempDir dir;
  std::vector<fs::path> sources;
  test::ViewEditor ed(nullptr, 6000, 20000);
  d.make(ed);
  ed.ContentHeight();
  // The screen and the paragraphs every writer writes are one structure.
  const std::vector<TParagraph> expected = ShownParagraphs(ed);
  EXPECT_EQ(Difference(test::ParagraphsOf(ed), expected), "");

  const UString rtf = ed.ContentAsRTF();
  const UString html = ed.ContentAsHTML(u"");
  // The files the documents tab writes, through the components it calls;
  // LibreOffice reads these.
  for (const char* kind : {"_rtf.rtf", "_html.html"}) {
    sources.push_back(dir.File(d.name + kind));
    SaveAsTheTab(ed, sources.back());
  }
  // Opened as the tab opens them, saved again and opened again: each time
  // the document the editor showed.
  for (const bool asRtf : {true, false}) {
    if (!asRtf && !d.html) continue;
    fs::path file = sources[asRtf ? 0 : 1];
    for (int round = 1; round <= 2; ++round) {
      test::ViewEditor back(nullptr, 6000, 20000);
      OpenAsTheTab(back, file);
      back.ContentHeight();
      const std::string trace = std::string(asRtf ? "the tab's RTF" : "the tab's HTML") + ", round " +
                                std::to_string(round);
      if (asRtf) {
        EXPECT_EQ(Difference(ShownParagraphs(back), expected), "") << trace;
      } else {
        EXPECT_EQ(Difference(HtmlCarried(ShownParagraphs(back)), HtmlCarried(expected)), "") << trace;
      }
      file = dir.File(d.name + "_again" + std::to_string(round) + (asRtf ? ".rtf" : ".html"));
      SaveAsTheTab(back, file);
    }
  }

  test::ViewEditor fromRtf(nullptr, 6000, 20000);
  fromRtf.InsertAsRTF(rtf);
  fromRtf.ContentHeight();
  EXPECT_EQ(Difference(ShownParagraphs(fromRtf), expected), "") << "our RTF reader";
  test::ViewEditor fromHtml(nullptr, 6000, 20000);
  fromHtml.InsertHTMLText(html);
  fromHtml.ContentHeight();
  if (d.html) {
    EXPECT_EQ(Difference(HtmlCarried(ShownParagraphs(fromHtml)), HtmlCarried(expected)), "") << "our HTML reader";
  }

  TDvxRichEditorPDFIO io(&ed);
  const fs::path pdf = dir.File(d.name + ".pdf");
  io.Save(pdf);
  EXPECT_EQ(PdfFaults(expected, pdftest::PdfText(pdf)), "") << "PDF";

  auto convert = [&](const std::string& filter, const std::string& outName) {
    const fs::path out = dir.File(outName);
    std::string command = testsupport::OfficeHeadless(dir.File("profile")) + " --convert-to '" + filter +
                          "' --outdir " + pdftest::Quote(out);
    for (const auto& s : sources) command += " " + pdftest::Quote(s);
    const pdftest::CommandResult r = pdftest::RunTool(command);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return out;
  };
  const fs::path txt = convert("txt:Text (encoded):UTF8", "txt");
  const fs::path htm = convert("html:HTML (StarWriter)", "html");
  EXPECT_EQ(Difference(AsExported(OfficeParagraphs(test::ReadFileText(txt / (d.name + "_rtf.txt")))),
                       AsExported(WithoutLinks(expected))),
            "")
      << "LibreOffice, our RTF";
  if (d.html) {
    EXPECT_EQ(Difference(HtmlCarried(AsExported(OfficeParagraphs(test::ReadFileText(txt / (d.name + "_html.txt"))))),
                         HtmlCarried(AsExported(WithoutLinks(expected)))),
              "")
        << "LibreOffice, our HTML";
  }
  // Its export's targets in a row are one (it may cut a link in anchors),
  // the same target in two paragraphs in a row among them.
  std::vector<std::string> targets = Links(expected);
  targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
  for (const char* kind : {"_rtf", "_html"})
    EXPECT_EQ(OfficeLinks(test::ReadFileText(htm / (d.name + kind + ".html"))), targets)
        << "LibreOffice's links, " << kind;
}

INSTANTIATE_TEST_SUITE_P(EveryDocument, SavedDocumentsReadBack,
                         ::testing::Range(size_t{0}, ReadBackDocuments().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           std::string name = ReadBackDocuments()[info.param].name;
                           std::erase_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
                           return name;
                         });

// Link targets keep their bytes: read from a page and from RTF, saved as
// RTF and HTML by the components the documents tab calls, read back by our
// readers and by LibreOffice (its own document, a flat ODT).
namespace {

struct TLinkCase {
  const char* target;
  bool rtfSource;  // RTF can hold it (a quote inside the field's quotes cannot stand)
};

const TLinkCase kLinkCases[] = {
    {"http://x.org/search?q=%22exact%20phrase%22&n=1", true},
    {"http://x.org/100%25/a%2Fb", true},
    {"http://x.org/say \"hi\" there", false},
    {"http://x.org/a b/c d.html#part two", true},
    {"http://x.org/p?a=1&b=2&c=%26#top", true},
    {"http://x.org/\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC/\xE6\x97\xA5\xE6\x9C\xAC?q=\xC3\xA9t\xC3\xA9",
     true},
    {"mailto:a.b@x.org?subject=Hello%20there&body=a%2Bb", true},
};

// LibreOffice holds every URL it reads with blanks and quotes escaped.
std::string AsOfficeHolds(const std::string& target) {
  return std::regex_replace(std::regex_replace(target, std::regex("\""), "%22"), std::regex(" "), "%20");
}

std::vector<std::string> EditorLinks(const TDvxRichEditorBase& ed) { return Links(test::ParagraphsOf(ed)); }

std::string XmlText(std::string s) {
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"&quot;", "\""}, {"&apos;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}})
    s = std::regex_replace(s, std::regex(from), to);
  return s;
}

// The link targets of a flat ODT, in order.
std::vector<std::string> FlatOdtLinks(const std::string& xml) {
  std::vector<std::string> links;
  static const std::regex kHref(R"re(xlink:href="([^"]*)")re");
  for (std::sregex_iterator it(xml.begin(), xml.end(), kHref), end; it != end; ++it)
    links.push_back(XmlText((*it)[1].str()));
  return links;
}

std::string HtmlAttribute(const std::string& s) {
  std::string out;
  for (char c : s) out += c == '&' ? "&amp;" : c == '"' ? "&quot;" : std::string(1, c);
  return out;
}

}  // namespace

TEST(LinkTargets, KeepTheirBytesThroughEveryReaderAndWriter) {
  pdftest::TempDir dir;
  std::string page = "<html><body>", rtf = "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}}\\f0 ";
  std::vector<std::string> fromPage, fromRtf;
  for (const TLinkCase& c : kLinkCases) {
    page += "<p><a href=\"" + HtmlAttribute(c.target) + "\">link</a></p>\n";
    fromPage.push_back(c.target);
    if (!c.rtfSource) continue;
    // Letters past ASCII as RTF writes them.
    std::string target;
    for (char16_t ch : plat::FromUtf8(c.target))
      target += ch < 128 ? std::string(1, static_cast<char>(ch)) : "\\u" + std::to_string(static_cast<int16_t>(ch)) + "?";
    rtf += "{\\field{\\*\\fldinst { HYPERLINK \"" + target + "\" }}{\\fldrslt {link}}}\\par\r\n";
    fromRtf.push_back(c.target);
  }
  page += "</body></html>";
  rtf += "}";
  Write(dir.File("source.html"), page);
  Write(dir.File("source.rtf"), rtf);

  std::vector<fs::path> saved;
  std::vector<std::vector<std::string>> savedHold;  // what LibreOffice reads of each saved file
  for (const bool pageSource : {true, false}) {
    const std::vector<std::string>& original = pageSource ? fromPage : fromRtf;
    const std::string source = pageSource ? "page" : "rtf";
    SCOPED_TRACE(source);
    test::ViewEditor ed(nullptr, 2000, 2000);
    OpenAsTheTab(ed, dir.File(pageSource ? "source.html" : "source.rtf"));
    EXPECT_EQ(EditorLinks(ed), original) << "read";
    const fs::path asRtf = dir.File(source + "_saved.rtf"), asHtml = dir.File(source + "_saved.html");
    SaveAsTheTab(ed, asRtf);
    SaveAsTheTab(ed, asHtml);
    std::vector<std::string> office;
    for (const auto& t : original) office.push_back(AsOfficeHolds(t));
    for (const bool rtfFile : {true, false}) {
      test::ViewEditor back(nullptr, 2000, 2000);
      OpenAsTheTab(back, rtfFile ? asRtf : asHtml);
      EXPECT_EQ(EditorLinks(back), original) << (rtfFile ? "our RTF" : "our HTML");
      saved.push_back(rtfFile ? asRtf : asHtml);
      savedHold.push_back(office);
    }
  }
  std::string command = testsupport::OfficeHeadless(dir.File("profile")) +
                        " --convert-to 'fodt:OpenDocument Text Flat XML' --outdir " + pdftest::Quote(dir.File("odt"));
  for (const auto& s : saved) command += " " + pdftest::Quote(s);
  const pdftest::CommandResult r = pdftest::RunTool(command);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  for (size_t i = 0; i < saved.size(); ++i)
    EXPECT_EQ(FlatOdtLinks(test::ReadFileText(dir.File("odt") / (saved[i].stem().string() + ".fodt"))), savedHold[i])
        << "LibreOffice, " << saved[i].filename();
}

}  // namespace richedit::saved_read_back
