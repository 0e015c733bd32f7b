#pragma once
// Shared helpers for the editor tests: a compact description of the element
// list and a deterministic text measurer.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/graphics/TextMeasurer.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/UString.h"
#include "richedit/DvxRichEditorBase.h"

namespace richedit::test {

inline std::string U8(plat::UStringView s) { return plat::ToUtf8(s); }

// "T:text" for runs, "LB" line break, "HR" rule, "TAB", "PIC", "NP", "EMO",
// "G", "B<index>" bullet, "BS", "BE", "?" anything else.
inline std::string Describe(const TREElement* e) {
  if (auto* r = dynamic_cast<const TTextElement*>(e)) return "T:" + plat::ToUtf8(r->Text);
  if (dynamic_cast<const TLineElement*>(e)) return "HR";
  if (dynamic_cast<const TLineBreakElement*>(e)) return "LB";
  if (dynamic_cast<const TTabElement*>(e)) return "TAB";
  if (dynamic_cast<const TPictureElement*>(e)) return "PIC";
  if (dynamic_cast<const TEmoticonPictureElement*>(e)) return "EMO";
  if (dynamic_cast<const TNamedPictureElement*>(e)) return "NP";
  if (dynamic_cast<const TGraphicElement*>(e)) return "G";
  if (auto* b = dynamic_cast<const TBulletElement*>(e)) return "B" + std::to_string(b->Index);
  if (dynamic_cast<const TBulletStart*>(e)) return "BS";
  if (dynamic_cast<const TBulletEnd*>(e)) return "BE";
  return "?";
}

inline std::vector<std::string> Describe(const TDvxRichEditorBase& ed) {
  std::vector<std::string> out;
  for (const auto& e : ed.Elements()) out.push_back(Describe(e.get()));
  return out;
}

// Every character is 7 pixels wide and 10 high, times the number of
// characters; a font named "Wide" doubles the width.
class FakeMeasurer : public plat::ITextMeasurer {
 public:
  plat::TSizeF TextExtent(const plat::TFont& font, plat::UStringView text) override {
    float per = font.Family == u"Wide" ? 14 : 7;
    return {per * static_cast<float>(text.size()), 10};
  }
};

// What a shell command writes to its standard output.
inline std::string RunCommand(const std::string& cmd) {
  FILE* f = popen(cmd.c_str(), "r");
  std::string out;
  char buf[256];
  size_t n;
  while (f && (n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  if (f) pclose(f);
  return out;
}

inline void PutCaret(TDvxRichEditorBase& ed, TREElement* e, int32_t i) {
  ed.Caret.Element = e;
  ed.Caret.CharIndex = i;
  ed.CaretToSelection();
}

inline void Select(TDvxRichEditorBase& ed, TREElement* from, int32_t fc, TREElement* to, int32_t tc) {
  ed.Selection.SetFromElement(from);
  ed.Selection.SetFromChar(fc);
  ed.Selection.SetToElement(to);
  ed.Selection.SetToChar(tc);
}

// The native stream of the document alone: a copy with its caret at the
// start and no selection, so that two streams differ only where the
// elements do.
inline std::string DocumentStream(TDvxRichEditorBase& ed) {
  TDvxRichEditorBase copy;
  ed.CopyDocumentTo(copy);
  copy.SetCaret(TCaretPos::cpBeginDoc);
  copy.CaretToSelection();
  plat::TMemoryStream m;
  copy.SaveToStream(m);
  const plat::TBytes& b = m.Bytes();
  return {b.begin(), b.end()};
}

// An editor whose protected parts the tests may reach.
class TestEditor : public TDvxRichEditorBase {
 public:
  using TDvxRichEditorBase::PushUndo;
};

}  // namespace richedit::test
