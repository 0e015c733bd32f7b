#pragma once
// The document the editor benchmarks lay out, paint and type into.
#include <iterator>
#include <random>

#include "richedit/DvxRichEditorBase.h"

namespace bench {

using richedit::TFont;
using richedit::TFontStyles;
using richedit::UString;

// About 60 lines a page at 800 pixels: paragraphs of 40 to 120 words in
// runs of plain, bold, italic, larger and coloured text.
inline void FillDocument(richedit::TDvxRichEditorBase& ed, int pages) {
  static const char16_t* words[] = {u"the",     u"document", u"layout", u"measures", u"every",  u"word",
                                    u"line",    u"editor",   u"paints", u"quickly",  u"with",   u"caret",
                                    u"between", u"runs",     u"of",     u"text",     u"Dravix", u"lorem",
                                    u"ipsum",   u"dolor",    u"sit",    u"amet",     u"elit",   u"sed"};
  std::mt19937 random(7);
  ed.BeginUpdate();
  const int paragraphs = pages * 19;
  for (int p = 0; p < paragraphs; ++p) {
    const int count = 30 + static_cast<int>(random() % 60);
    int w = 0;
    while (w < count) {
      const int runWords = 3 + static_cast<int>(random() % 12);
      UString text;
      for (int k = 0; k < runWords && w < count; ++k, ++w) {
        text += words[random() % std::size(words)];
        text += u' ';
      }
      TFont font = ed.Font;
      switch (random() % 5) {
        case 1: font.Style = TFontStyles::fsBold; break;
        case 2: font.Style = TFontStyles::fsItalic; break;
        case 3: font.Size = 16; break;
        default: break;
      }
      ed.AddText(text, font);
    }
    ed.AddLineBreak();
  }
  ed.EndUpdate();
}

}  // namespace bench
