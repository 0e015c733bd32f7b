#pragma once
// The document the editor benchmarks lay out, paint and type into.
#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/graphics/Bitmap.h"

#include "richedit/DvxRichEditorBase.h"

namespace bench {

// A value of /proc/self/status in megabytes ("VmRSS", "VmHWM").
inline double StatusMegabytes(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(field);
  while (std::getline(in, line))
    if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
      return std::stod(line.substr(n + 1)) / 1024.0;
  return 0;
}

// The bytes the heap holds now, in megabytes.
inline double HeapMegabytes() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

using richedit::TFont;
using richedit::TFontStyles;
using richedit::UString;

// A bullet list of three items as the editor makes one, whose elements a
// document takes copies of.
inline std::vector<std::unique_ptr<richedit::TREElement>> BulletList(const richedit::TDvxRichEditorBase& like) {
  richedit::TDvxRichEditorBase list;
  list.Font = like.Font;
  for (const char16_t* item : {u"a first item of the list ", u"the second item, a little longer than the first ",
                               u"and the last item "}) {
    list.AddText(item);
    list.AddLineBreak();
  }
  list.SelectAll();
  list.SetSelectionBullets(richedit::TBulletType::btCircle);
  std::vector<std::unique_ptr<richedit::TREElement>> elements;
  for (const auto& e : list.Elements()) elements.push_back(e->Copy());
  return elements;
}

// About 60 lines a page at 800 pixels: paragraphs of 30 to 89 words in
// runs of 3 to 14 words of plain, bold, italic and larger text. A book has
// besides a bullet list every two pages and a picture every ten. With long
// runs, the same words come in runs of 10 to 49 words: a 10,000-page book
// is then about 0.74 M elements instead of 1.68 M, as a document written by
// a word processor, whose runs change format less often.
inline void FillDocument(richedit::TDvxRichEditorBase& ed, int pages, bool book = false, bool longRuns = false) {
  static const char16_t* words[] = {u"the",     u"document", u"layout", u"measures", u"every",  u"word",
                                    u"line",    u"editor",   u"paints", u"quickly",  u"with",   u"caret",
                                    u"between", u"runs",     u"of",     u"text",     u"Dravix", u"lorem",
                                    u"ipsum",   u"dolor",    u"sit",    u"amet",     u"elit",   u"sed"};
  std::mt19937 random(7);
  ed.BeginUpdate();
  const int paragraphs = pages * 19;
  const auto list = book ? BulletList(ed) : std::vector<std::unique_ptr<richedit::TREElement>>{};
  plat::TBitmap picture(240, 160);
  picture.Clear(0xFF3060A0);
  for (int p = 0; p < paragraphs; ++p) {
    if (book && p % 38 == 20)
      for (const auto& e : list) ed.AppendElement(e->Copy());
    if (book && p % 190 == 100) {
      ed.AddImage(picture, 0, 0);
      ed.AddLineBreak();
    }
    const int count = 30 + static_cast<int>(random() % 60);
    int w = 0;
    while (w < count) {
      const int runWords = longRuns ? 10 + static_cast<int>(random() % 40) : 3 + static_cast<int>(random() % 12);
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

// The counters of an edit benchmark: the median and the longest edit, the
// median paint after it (ms) and the elements the document ended with.
inline void EditCounters(benchmark::State& state, std::vector<double> edits, std::vector<double> paints,
                         int64_t elements) {
  const auto median = [](std::vector<double>& v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  state.counters["edit_max_ms"] = edits.empty() ? 0.0 : *std::max_element(edits.begin(), edits.end());
  state.counters["edit_ms"] = median(edits);
  state.counters["paint_ms"] = median(paints);
  state.counters["elements"] = static_cast<double>(elements);
}

}  // namespace bench
