#pragma once
// What the tests of documents read from files share: a file's bytes as
// text, an RTF file as the editor's own stream, what a document saves, how many elements of a kind
// a document holds, and a document's paragraphs as files carry them.
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/rtl/Stream.h"
#include "richedit/DvxRichEditorBase.h"
#include "richedit/LineStarts.h"
#include "richedit/ListLabels.h"
#include "richedit/RichEditorIO.h"

namespace richedit::test {

inline std::string ReadFileText(const std::filesystem::path& path) {
  plat::TBytes b = plat::ReadFileBytes(path);
  return std::string(b.begin(), b.end());
}

// A document as a save of the given component writes it (a save joins the
// document's equal neighbouring runs: tests that compare documents save
// copies).
template <typename IO>
std::string SavedAs(TDvxRichEditorBase& doc) {
  IO io;
  io.SetRichEditor(&doc);
  plat::TMemoryStream out;
  io.Save(out);
  return std::string(reinterpret_cast<const char*>(out.Memory()), static_cast<size_t>(out.Size()));
}

// The text file a document saves as.
inline std::string SavedText(TDvxRichEditorBase& doc) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("dvx_saved_text_" + std::to_string(::getpid()) + ".txt");
  doc.SaveToText(file, TTextEncoding::UTF8);
  std::string text = ReadFileText(file);
  std::filesystem::remove(file);
  return text;
}

// The document of an RTF file in the editor's own stream, as the documents
// tab streams what it read into the editor it shows.
inline void NativeStreamOfRtf(const std::string& rtfPath, plat::TMemoryStream& stream) {
  TDvxRichEditorBase scratch;
  TDvxRichEditorRTFIO io;
  io.SetRichEditor(&scratch);
  io.Load(rtfPath);
  scratch.SaveToStream(stream);
}

template <class T>
int CountElements(const TDvxRichEditorBase& ed) {
  int n = 0;
  for (const auto& e : ed.Elements())
    if (dynamic_cast<const T*>(e.get())) ++n;
  return n;
}

// A paragraph as every format carries it: an item's nesting level (-1 for
// a paragraph that is no item) and label ("*" for a bullet of any shape),
// its text and the targets of its links.
struct TParagraph {
  int level = -1;
  std::string label, text;
  std::vector<std::string> links;
  bool operator==(const TParagraph&) const = default;
};

inline void PrintTo(const TParagraph& p, std::ostream* os) {
  *os << p.level << " [" << p.label << "] " << p.text;
  for (const auto& l : p.links) *os << " <" << l << ">";
}

inline std::string LabelOrBullet(const std::string& label) {
  for (char c : label)
    if (std::isalnum(static_cast<unsigned char>(c))) return label;
  return "*";
}

// An element's part of its paragraph: an item's level and label, text and
// the target of its link.
inline void AddToParagraph(TParagraph& p, const TREElement* e, int32_t level) {
  if (const auto* b = dynamic_cast<const TBulletElement*>(e)) {
    p.level = level;
    p.label = LabelOrBullet(plat::ToUtf8(BulletLabelText(*b)));
  } else if (Is<TTextElement>(e)) {
    p.text += plat::ToUtf8(e->Text);
    if (!e->URL().empty() && (p.links.empty() || p.links.back() != plat::ToUtf8(e->URL())))
      p.links.push_back(plat::ToUtf8(e->URL()));
  }
}

// The paragraphs of the elements as the editor shows them: a line break, a
// line the editor starts of its own accord, ends one. Empty paragraphs at
// the end are left out (a file's last paragraph mark makes one).
inline std::vector<TParagraph> ParagraphsOf(const std::vector<TREElement*>& elements) {
  const std::vector<int32_t> levels = ListItemLevels(elements);
  std::vector<TParagraph> out(1);
  TImpliedBreaks lines;
  bool afterBreak = false;
  for (size_t k = 0; k < elements.size(); ++k) {
    const TREElement* e = elements[k];
    if (lines.Before(e) != TImpliedBreak::None || afterBreak) out.emplace_back();
    afterBreak = IsLineBreak(e);
    AddToParagraph(out.back(), e, levels[k]);
  }
  while (!out.empty() && out.back() == TParagraph{}) out.pop_back();
  return out;
}

inline std::vector<TParagraph> ParagraphsOf(const TDvxRichEditorBase& ed) {
  std::vector<TREElement*> elements;
  for (const auto& e : ed.Elements()) elements.push_back(e.get());
  return ParagraphsOf(elements);
}

}  // namespace richedit::test
