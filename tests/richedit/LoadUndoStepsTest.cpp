// Loading and importing a document is one undo step at most, however often
// its runs change font, size or style: the steps are counted, not timed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "richedit/DvxRichEditorBase.h"
#include "richedit/EditorTestSupport.h"
#include "richedit/RichEditorIO.h"

namespace richedit::test {
namespace {

// Paragraphs that switch twice each to a span written as `span` (a printf
// pattern around the span's text), as code spans in documentation do.
std::string FontRunsRTF(int paragraphs, const char* span) {
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}{\\f1 Liberation Mono;}}\n";
  auto spanOf = [&](const char* text) {
    std::string s = span;
    s.replace(s.find("%s"), 2, text);
    return s;
  };
  for (int p = 0; p < paragraphs; ++p) {
    if (p > 0) rtf += "\n";
    rtf += "\\pard Call " + spanOf("fs.read(fd)") + " to read and " + spanOf("fs.close(fd)") +
           " to close; words words words.\\par";
  }
  return rtf + "\n}";
}

struct TLoadCase {
  const char* Name;
  const char* Span;
};

class LoadUndoSteps : public ::testing::TestWithParam<TLoadCase> {};

TEST_P(LoadUndoSteps, AnRTFFileOfManyFormatChangesLoadsAsOneStepAtMost) {
  constexpr int kParagraphs = 2000;
  const auto file = std::filesystem::path(::testing::TempDir()) / (std::string("runs_") + GetParam().Name + ".rtf");
  {
    std::ofstream out(file, std::ios::binary);
    out << FontRunsRTF(kParagraphs, GetParam().Span);
  }
  TDvxRichEditorBase ed;
  ed.Font = TFont{u"Liberation Serif", 12, TFontStyles::None};
  TDvxRichEditorRTFIO io;
  io.SetRichEditor(&ed);
  const int64_t before = TDvxRichEditorBase::UndoStepsTaken();
  io.Load(file);
  const int64_t taken = TDvxRichEditorBase::UndoStepsTaken() - before;
  std::filesystem::remove(file);
  EXPECT_LE(taken, 1);
  EXPECT_LE(ed.UndoCount(), 1);

  // The runs came in as written: five a paragraph, the spans formatted.
  ASSERT_EQ(ed.ElementCount(), kParagraphs * 6);
  const UString text = ed.PlainText();
  EXPECT_TRUE(text.starts_with(u"Call fs.read(fd) to read and fs.close(fd) to close; words words words."))
      << U8(text.substr(0, 80));
  for (int p : {0, kParagraphs / 2, kParagraphs - 1}) {
    const TREElement* plain = ed.ElementAt(p * 6);
    const TREElement* span = ed.ElementAt(p * 6 + 1);
    ASSERT_NE(span, nullptr);
    EXPECT_EQ(U8(span->Text), "fs.read(fd)");
    EXPECT_EQ(U8(plain->Text), "Call ");
    if (std::string(GetParam().Name) == "fonts") {
      EXPECT_EQ(U8(span->Font.Family), "Liberation Mono");
      EXPECT_NE(U8(plain->Font.Family), "Liberation Mono");
    } else if (std::string(GetParam().Name) == "sizes") {
      EXPECT_EQ(span->Font.Size, 8);
      EXPECT_NE(plain->Font.Size, 8);
    } else {
      EXPECT_EQ(span->Font.Style, TFontStyles::fsBold);
      EXPECT_EQ(plain->Font.Style, TFontStyles::None);
    }
  }
  // The one step holds the document as it was before the load: undo
  // brings back the empty editor.
  if (ed.CanUndo()) {
    ed.Undo();
    EXPECT_EQ(ed.PlainText(), u"");
  }
}

INSTANTIATE_TEST_SUITE_P(Spans, LoadUndoSteps,
                         ::testing::Values(TLoadCase{"fonts", "{\\f1 %s}"}, TLoadCase{"sizes", "{\\fs16 %s}"},
                                           TLoadCase{"bold", "{\\b %s}"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(LoadUndoSteps, AnHTMLImportOfManyFontChangesIsOneStep) {
  std::u16string html = u"<html><body>";
  for (int p = 0; p < 500; ++p)
    html += u"<p>Call <font face=\"Liberation Mono\" size=\"2\">read()</font> and <code>close()</code> now.</p>";
  html += u"</body></html>";
  TDvxRichEditorBase ed;
  ed.AddText(u"Before ");
  ed.SetCaret(TCaretPos::cpEndDoc);
  ed.ResetUndoRedo();
  const int64_t before = TDvxRichEditorBase::UndoStepsTaken();
  ed.InsertHTMLText(html, nullptr, {});
  EXPECT_EQ(TDvxRichEditorBase::UndoStepsTaken() - before, 1);
  EXPECT_EQ(ed.UndoCount(), 1);
  EXPECT_NE(ed.PlainText().find(u"Call read() and close() now."), UString::npos);
  ed.Undo();
  EXPECT_EQ(ed.PlainText(), u"Before ");
}

}  // namespace
}  // namespace richedit::test
