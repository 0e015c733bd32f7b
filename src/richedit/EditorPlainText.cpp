// Plain text in and out.
#include <algorithm>

#include "platform/rtl/Stream.h"
#include "richedit/DvxRichEditorBase.h"

namespace richedit {

namespace {

// Written at the start of UTF-8 saves and matched against the file's first bytes by BomLength.
constexpr uint8_t kUtf8Bom[] = {0xEF, 0xBB, 0xBF};

// Lines split at CR, LF and CR LF; a final line end makes no empty line.
std::vector<UString> SplitLines(UStringView text) {
  // Example: "a\r\n\nb" gives "a", "", "b"; "a\n" gives just "a".
  std::vector<UString> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\r' && text[i] != u'\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    // A CR directly followed by LF is one line end, so it does not produce an extra empty line.
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  // Text after the last line end becomes a final line; an empty text gives no lines.
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

// Relies on UnicodeToAnsi returning a negative value for a character the code page lacks; an empty
// text fits.
bool FitsAnsi(UStringView text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return plat::UnicodeToAnsi(c) >= 0; });
}

// Writes no byte-order mark; the callers add one. UTF16LE puts the low byte first, so u'A'
// (0x0041) becomes 0x41, 0x00.
plat::TBytes Encode(UStringView text, TTextEncoding encoding) {
  plat::TBytes out;
  switch (encoding) {
    case TTextEncoding::Ansi: {
      std::string b = plat::ToAnsi(text);
      out.assign(b.begin(), b.end());
      break;
    }
    case TTextEncoding::UTF8: {
      std::string b = plat::ToUtf8(text);
      out.assign(b.begin(), b.end());
      break;
    }
    case TTextEncoding::UTF16LE:
      for (char16_t c : text) {
        out.push_back(static_cast<uint8_t>(c));
        out.push_back(static_cast<uint8_t>(c >> 8));
      }
      break;
  }
  return out;
}

// The caller must pass a from no larger than b.size(); BomLength's result keeps to that. In
// UTF16LE a trailing odd byte is dropped.
UString Decode(const plat::TBytes& b, size_t from, TTextEncoding encoding) {
  std::string_view bytes(reinterpret_cast<const char*>(b.data()) + from, b.size() - from);
  switch (encoding) {
    case TTextEncoding::Ansi: return plat::FromAnsi(bytes);
    case TTextEncoding::UTF8: return plat::FromUtf8(bytes);
    case TTextEncoding::UTF16LE: {
      UString s;
      s.reserve(bytes.size() / 2);
      for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        s.push_back(static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8)));
      return s;
    }
  }
  return {};
}

// Gives 0 for Ansi and for a file without the mark, so Decode then starts at byte 0.
size_t BomLength(const plat::TBytes& b, TTextEncoding encoding) {
  if (encoding == TTextEncoding::UTF8 && b.size() >= 3 && std::equal(kUtf8Bom, kUtf8Bom + 3, b.begin())) return 3;
  if (encoding == TTextEncoding::UTF16LE && b.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) return 2;
  return 0;
}

}  // namespace

// A line break becomes CR LF, so the plain text of several lines uses CR LF throughout.
UString TDvxRichEditorBase::ElementPlainText(const TREElement& e) {
  if (Is<TLineBreakElement>(&e)) return u"\r\n";
  if (Is<TTabElement>(&e)) return u"\t";
  return e.Text;
}

UString TDvxRichEditorBase::PlainText() const {
  UString out;
  for (const auto& e : context_.Content) out += ElementPlainText(*e);
  return out;
}

// Selects everything to reuse SelectedText, then puts back the saved selection bounds one by one.
UString TDvxRichEditorBase::Text() {
  TSelection saved;
  saved.Assign(Selection);
  SelectAll();
  UString t = IsEmpty() ? UString() : SelectedText();
  Selection.SetFromElement(saved.FromElement);
  Selection.SetFromChar(saved.FromChar);
  Selection.SetToElement(saved.ToElement);
  Selection.SetToChar(saved.ToChar);
  return t;
}

// Every line, the last one included, ends with CR LF, so "a\nb" is saved as "a\r\nb\r\n". Ansi
// gets no leading mark.
void TDvxRichEditorBase::SaveToText(const std::filesystem::path& fileName, TTextEncoding encoding) {
  plat::TBytes out;
  if (encoding == TTextEncoding::UTF8) out.assign(std::begin(kUtf8Bom), std::end(kUtf8Bom));
  if (encoding == TTextEncoding::UTF16LE) out = {0xFF, 0xFE};
  for (const UString& line : SplitLines(PlainText())) {
    plat::TBytes b = Encode(line + u"\r\n", encoding);
    out.insert(out.end(), b.begin(), b.end());
  }
  plat::WriteFileAtomically(fileName, out);
}

// Unlike the overload above, the text is written with its line ends as they are and no final line
// end is added.
void TDvxRichEditorBase::SaveToText(const std::filesystem::path& fileName) {
  const UString text = PlainText();
  if (FitsAnsi(text)) {
    plat::WriteFileAtomically(fileName, Encode(text, TTextEncoding::Ansi));
    return;
  }
  // Characters outside the 8-bit code page would be lost: keep them as UTF-8.
  plat::TBytes out(std::begin(kUtf8Bom), std::end(kUtf8Bom));
  plat::TBytes b = Encode(text, TTextEncoding::UTF8);
  out.insert(out.end(), b.begin(), b.end());
  plat::WriteFileAtomically(fileName, out);
}

// Reads the file to sniff its mark, and the overload reads it again. A file without a mark is
// decoded as Ansi.
void TDvxRichEditorBase::LoadFromTextFile(const std::filesystem::path& fileName) {
  plat::TBytes b = plat::ReadFileBytes(fileName);
  TTextEncoding enc = TTextEncoding::Ansi;
  if (BomLength(b, TTextEncoding::UTF8)) enc = TTextEncoding::UTF8;
  else if (BomLength(b, TTextEncoding::UTF16LE)) enc = TTextEncoding::UTF16LE;
  LoadFromTextFile(fileName, enc);
}

void TDvxRichEditorBase::LoadFromTextFile(const std::filesystem::path& fileName, TTextEncoding encoding) {
  plat::TBytes b = plat::ReadFileBytes(fileName);
  // The document and its undo history are cleared first, so the load itself cannot be undone.
  Clear();
  ResetUndoRedo();
  UString joined;
  // Splitting and re-joining turns any mix of CR, LF and CR LF into CR LF and always ends the last
  // line.
  for (const UString& line : SplitLines(Decode(b, BomLength(b, encoding), encoding))) joined += line + u"\r\n";
  BeginUpdate();
  AddMultiLineText(joined);
  if (URLAuto == TURLAuto::uAuto) LinkifyRuns();
  EndUpdate();
  Refresh();
}

// One pass over the elements: each run that holds web addresses is split
// into its plain parts and link runs, put in a new list in order (the run
// itself keeps the text after its last link).
void TDvxRichEditorBase::LinkifyRuns() {
  // Returns early on fewer than two elements, and the last element is never split.
  if (URLAuto != TURLAuto::uAuto || !CanModify()) return;
  auto& content = context_.Content;
  if (content.size() < 2) return;
  auto newRun = [&](UStringView t) {
    auto r = std::make_unique<TTextElement>();
    r->Text = UString(t);
    r->Color = Color;
    r->TextColor = FontColor;
    return r;
  };
  TElementList linked;
  linked.reserve(content.size());
  TREElement* lastInserted = nullptr;
  for (size_t i = 0; i < content.size(); ++i) {
    auto* run = dynamic_cast<TTextElement*>(content[i].get());
    if (i + 1 == content.size() || !run || !IsURLText(run->Text)) {
      linked.push_back(std::move(content[i]));
      continue;
    }
    const UString text = run->Text;
    UString pending;
    size_t p = 0;
    // Words are split at spaces. A word that IsURLText rejects is kept in pending together with
    // its trailing spaces. Example: for "see U now", where U is a web address, "see " becomes its
    // own run, U becomes a link run, and " now" stays in the original run.
    while (p < text.size()) {
      const size_t sp = text.find(u' ', p);
      const size_t wordEnd = sp == UString::npos ? text.size() : sp;
      size_t end = wordEnd;
      while (end < text.size() && text[end] == u' ') ++end;
      const UStringView word(text.data() + p, wordEnd - p);
      if (!IsURLText(word)) {
        pending += text.substr(p, end - p);
      } else {
        if (!pending.empty()) linked.push_back(newRun(pending));
        auto link = newRun(word);
        link->SetURL(UString(word));
        lastInserted = link.get();
        linked.push_back(std::move(link));
        pending = text.substr(wordEnd, end - wordEnd);
      }
      p = end;
    }
    run->Text = pending;
    linked.push_back(std::move(content[i]));
  }
  content = std::move(linked);
  // Called after the content is replaced, even when nothing was split.
  ForgetListMarks();
  // If no link was made, no change is reported and the document is not marked modified.
  if (!lastInserted) return;
  lastElement_ = lastInserted;
  DoChange();
  Modified = true;
  Relayout();
}

}  // namespace richedit
