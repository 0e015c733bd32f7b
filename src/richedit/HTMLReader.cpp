// The HTML reader. It is no tree parser: it scans the text once, left to
// right, as a typist would. Tags switch the attributes of the text that
// follows on and off; characters go in one by one; block tags add line
// breaks, bullets and list markers. Everything is built in a scratch
// document at its end and then put at the editor's caret in one piece.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <system_error>

#include "platform/graphics/Bitmap.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"
#include "richedit/DvxRichEditorBase.h"
#include "richedit/HTMLText.h"
#include "richedit/ListLabels.h"
#include "richedit/MarkupText.h"
#include "richedit/RTFReader.h"

namespace richedit {

namespace {

namespace fs = std::filesystem;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsSpace(char16_t c) { return c <= u' '; }

UString Upper(UStringView s) {
  UString out(s);
  for (char16_t& c : out)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return out;
}

UStringView Trim(UStringView s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// The leading digits of a text after blanks; nullopt without any.
std::optional<int32_t> LeadingNumber(UStringView s) {
  s = Trim(s);
  int64_t v = 0;
  size_t i = 0;
  for (; i < s.size() && IsDigit(s[i]); ++i) v = std::min<int64_t>(v * 10 + (s[i] - u'0'), 1000000);
  if (i == 0) return std::nullopt;
  return static_cast<int32_t>(v);
}

// A list's start or an item's value: an integer as HTML reads one (blanks,
// an optional "+", digits; what follows them is ignored). Labels count from
// zero up; a negative number or a text without digits is no number.
std::optional<int32_t> ListNumber(UStringView s) {
  s = Trim(s);
  if (!s.empty() && s[0] == u'+') s.remove_prefix(1);
  return s.empty() || !IsDigit(s[0]) ? std::nullopt : LeadingNumber(s);
}

// One tag: its upper-cased name and its attributes by upper-cased name,
// values without their quotes and with their entities left as they are.
struct TTag {
  UString name;
  std::vector<std::pair<UString, UString>> attributes;
  const UString* Find(UStringView n) const {
    for (const auto& a : attributes)
      if (a.first == n) return &a.second;
    return nullptr;
  }
};

// Whether the '<' at text[pos] starts markup: a tag name, an end tag, a
// comment or declaration, or a processing instruction. Any other '<' ("a < b",
// "<3") is text, as browsers read it.
bool StartsTag(UStringView text, size_t pos) {
  if (pos + 1 >= text.size()) return false;
  const char16_t c = text[pos + 1];
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'/' || c == u'!' || c == u'?';
}

// Reads the tag that starts at text[pos] == '<'. Returns the position after
// its '>', or npos when the tag is not closed before the end of the text.
size_t ReadTag(UStringView text, size_t pos, TTag& tag) {
  size_t i = pos + 1;
  const size_t n = text.size();
  size_t start = i;
  while (i < n && text[i] != u'>' && text[i] != u' ' && text[i] != u'[' && text[i] != u'\n' && text[i] != u'\r' &&
         text[i] != u'\t' && !(text[i] == u'/' && i > start))
    ++i;
  tag.name = Upper(text.substr(start, i - start));
  tag.attributes.clear();
  while (i < n) {
    while (i < n && (IsSpace(text[i]) || text[i] == u'/')) ++i;
    if (i >= n) return UStringView::npos;
    if (text[i] == u'>') return i + 1;
    size_t nameStart = i;
    while (i < n && text[i] != u'=' && text[i] != u'>' && !IsSpace(text[i]) && text[i] != u'/') ++i;
    UString name = Upper(text.substr(nameStart, i - nameStart));
    while (i < n && IsSpace(text[i])) ++i;
    UString value;
    if (i < n && text[i] == u'=') {
      ++i;
      while (i < n && IsSpace(text[i])) ++i;
      if (i < n && (text[i] == u'"' || text[i] == u'\'')) {
        const char16_t q = text[i];
        const size_t close = text.find(q, i + 1);
        if (close == UStringView::npos) return UStringView::npos;
        value = UString(text.substr(i + 1, close - i - 1));
        i = close + 1;
      } else {
        size_t v = i;
        while (i < n && !IsSpace(text[i]) && text[i] != u'>') ++i;
        value = UString(text.substr(v, i - v));
      }
    }
    if (!name.empty()) tag.attributes.emplace_back(std::move(name), std::move(value));
    else if (i < n && text[i] != u'>') ++i;  // a stray character
  }
  return UStringView::npos;
}

// A style declaration's value: what follows "name:" up to ";" (any case).
std::optional<UString> StyleValue(UStringView style, UStringView upperName) {
  const UString u = Upper(style);
  const size_t at = u.find(upperName);
  if (at == UString::npos) return std::nullopt;
  size_t i = at + upperName.size();
  const size_t end = std::min(style.find(u';', i), style.size());
  return UString(Trim(style.substr(i, end - i)));
}

// Picture sizes come from the page: keep them to what layout and painting
// can hold.
int32_t PictureSide(int32_t v) { return std::clamp(v, 1, 20000); }

class THTMLReader {
 public:
  THTMLReader(TDvxRichEditorBase& doc, const std::map<UString, plat::TBitmap>* container, fs::path folder,
              const std::function<void(const UString&)>& notFound)
      : doc_(doc), container_(container), folder_(std::move(folder)), notFound_(notFound) {
    font_ = doc.Font;
    textColor_ = doc.FontColor;
    savedText_ = textColor_;
    savedBackground_ = background_;
  }

  // finalBreak: a paragraph that ends the text ends with a line break (not
  // when the text goes into the middle of a paragraph).
  void Read(UStringView text, bool finalBreak) {
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
      const char16_t c = text[i];
      if (c == u'<' && StartsTag(text, i)) {
        if (text.substr(i, 4) == u"<!--") {
          const size_t end = text.find(u"-->", i + 4);
          if (end == UStringView::npos) break;
          i = end + 3;
          continue;
        }
        TTag tag;
        const size_t next = ReadTag(text, i, tag);
        if (next == UStringView::npos) break;
        Tag(tag);
        i = next;
      } else if (c > u' ') {
        if (appleSpace_) {
          const size_t lt = text.find(u'<', i + 1);
          i = lt == UStringView::npos ? n : lt;
          Character(u' ');
          continue;
        }
        if (c == u'&') {
          i = Entity(text, i);
          continue;
        }
        Character(c);
        ++i;
      } else {
        if (!pendingSpace_ && !paragraphStart_)
          space_ = {font_, textColor_, background_, baseline_, linkPending_ && linkStart_ >= 0};
        pendingSpace_ = !paragraphStart_;
        ++i;
      }
    }
    Flush();
    if (pendingParagraph_ && finalBreak) LineBreak();
  }

  TFont BodyFont() const { return bodyFont_; }
  bool BodyFontChanged() const { return bodyFontChanged_; }

 private:
  // ---- output
  bool SameRun(const TTextElement& t) const {
    return t.Font == font_ && t.TextColor == textColor_ && t.Color == background_ && t.Baseline == baseline_ &&
           t.Alignment == alignment_ && t.Indent == indent_ && t.URL().empty();
  }

  void Character(char16_t c) {
    if (skipText_ || inXml_) return;
    if (pendingParagraph_) {
      LineBreak();
      pendingParagraph_ = false;
    } else if (pendingSpace_) {
      // The space keeps the attributes it was seen with: it joins the text
      // before when that has them.
      auto* last = dynamic_cast<TTextElement*>(doc_.LastElement());
      const bool lastInLink =
          last && (!last->URL().empty() || (linkPending_ && linkStart_ >= 0 && linkStart_ <= doc_.ElementCount() - 1));
      if (last && last->Font == space_.font && last->TextColor == space_.textColor &&
          last->Color == space_.background && last->Baseline == space_.baseline && lastInLink == space_.inLink)
        Type(last, u' ');
      else
        PutSpaceAsSeen();
    }
    paragraphStart_ = pendingSpace_ = false;
    Put(c);
    if (pendingAlignment_) {
      ApplyAlignment();
      pendingAlignment_ = false;
    }
  }

  void Put(char16_t c) {
    auto* last = dynamic_cast<TTextElement*>(doc_.LastElement());
    if (last && !newRun_ && SameRun(*last)) {
      Type(last, c);
      return;
    }
    Flush();
    auto r = std::make_unique<TTextElement>();
    r->Font = font_;
    r->TextColor = textColor_;
    r->Color = background_;
    r->Baseline = baseline_;
    r->Alignment = alignment_;
    r->Indent = indent_;
    r->Text = UString(1, c);
    doc_.AppendElement(std::move(r));
    newRun_ = false;
    if (linkPending_ && linkStart_ < 0) linkStart_ = doc_.ElementCount() - 1;
  }

  // Characters that extend the last run are gathered and go into it at
  // once: the run's text is copied on every change of its own.
  void Type(TTextElement* run, char16_t c) {
    if (run != typedInto_) {
      Flush();
      typedInto_ = run;
    }
    typed_ += c;
  }

  void Flush() {
    if (typedInto_ && !typed_.empty()) typedInto_->Text += typed_;
    typed_.clear();
    typedInto_ = nullptr;
  }

  void PutSpaceAsSeen() {
    std::swap(font_, space_.font);
    std::swap(textColor_, space_.textColor);
    std::swap(background_, space_.background);
    std::swap(baseline_, space_.baseline);
    newRun_ = true;
    Put(u' ');
    newRun_ = true;
    std::swap(font_, space_.font);
    std::swap(textColor_, space_.textColor);
    std::swap(background_, space_.background);
    std::swap(baseline_, space_.baseline);
  }

  // The line from the last line break on takes the paragraph alignment.
  void ApplyAlignment() {
    for (int32_t i = doc_.ElementCount() - 1; i >= 0; --i) {
      TREElement* e = doc_.ElementAt(i);
      if (Is<TLineBreakElement>(e)) break;
      e->Alignment = alignment_;
    }
  }

  void LineBreak() {
    Flush();
    auto br = std::make_unique<TLineBreakElement>();
    if (TREElement* last = doc_.LastElement()) br->TREElement::Assign(*last);
    else {
      br->Font = font_;
      br->TextColor = textColor_;
    }
    br->Text.clear();
    br->SetURL({});
    doc_.AppendElement(std::move(br));
    newRun_ = true;
    alignment_ = paragraphAlignment_;
  }

  template <class T>
  T* AppendMarker(int32_t indent) {
    Flush();
    auto e = std::make_unique<T>();
    if (TREElement* last = doc_.LastElement()) e->TREElement::Assign(*last);
    else e->Font = font_;
    e->Text.clear();
    e->SetURL({});
    e->Indent = indent;
    auto* raw = static_cast<T*>(doc_.AppendElement(std::move(e)));
    newRun_ = true;
    return raw;
  }

  // Whether the document ends at a line start: after a break, a list's
  // start or a list's end (whose last line was ended before it).
  bool LastIsLineBreak() const {
    TREElement* last = doc_.LastElement();
    return !last || Is<TLineBreakElement>(last) || Is<TBulletStart>(last) || Is<TBulletEnd>(last);
  }

  // ---- tags
  void Tag(const TTag& t) {
    Flush();
    skipText_ = false;
    const UString& n = t.name;
    auto style = [&](TFontStyles s, bool on) { font_.Style = WithStyle(font_.Style, s, on); };
    if (n == u"B" || n == u"STRONG") style(TFontStyles::fsBold, true);
    else if (n == u"/B" || n == u"/STRONG") style(TFontStyles::fsBold, false);
    else if (n == u"I" || n == u"EM") style(TFontStyles::fsItalic, true);
    else if (n == u"/I" || n == u"/EM") style(TFontStyles::fsItalic, false);
    else if (n == u"U") style(TFontStyles::fsUnderline, true);
    else if (n == u"/U") style(TFontStyles::fsUnderline, false);
    else if (n == u"S") style(TFontStyles::fsStrikeOut, true);
    else if (n == u"/S") style(TFontStyles::fsStrikeOut, false);
    else if (n == u"SUP") baseline_ = TTextBaseLine::tbSuperScript;
    else if (n == u"SUB") baseline_ = TTextBaseLine::tbSubscript;
    else if (n == u"/SUP" || n == u"/SUB") baseline_ = TTextBaseLine::tbRegular;
    else if (n == u"P") Paragraph(t);
    else if (n == u"/P") {
      pendingParagraph_ = true;
      pendingSpace_ = false;
      if (paragraphAlignment_ != TAlignment::taLeftJustify) {
        paragraphAlignment_ = TAlignment::taLeftJustify;
        pendingAlignment_ = true;
      }
    } else if (n == u"BR") {
      LineBreak();
      alignment_ = paragraphAlignment_;
      pendingParagraph_ = pendingSpace_ = false;
      paragraphStart_ = true;
    } else if (n == u"IMG") Image(t);
    else if (n == u"UL" || n == u"OL") {
      // A list inside a list is its next level: one list of the editor,
      // its items one indent step further in.
      if (!LastIsLineBreak()) LineBreak();
      TListLevel level;
      level.ordered = n == u"OL";
      if (level.ordered) {
        if (const UString* v = t.Find(u"TYPE")) {
          const UString& type = *v;
          if (type == u"a") level.numbering = TLabelNumbering::LowerLetter;
          else if (type == u"A") level.numbering = TLabelNumbering::UpperLetter;
          else if (type == u"i") level.numbering = TLabelNumbering::LowerRoman;
          else if (type == u"I") level.numbering = TLabelNumbering::UpperRoman;
        }
        if (const UString* v = t.Find(u"START")) {
          if (auto start = ListNumber(*v)) level.start = *start;
        }
      }
      if (lists_.empty()) static_cast<TBulletStart*>(AppendMarker<TBulletStart>(24))->StartIndent = 0;
      if (lists_.size() < 9) lists_.push_back(level);
      else ++deeperLists_;
      bulletType_ = level.ordered ? TBulletType::btNumber : TBulletType::btCircle;
      counter_ = 0;
      indent_ = 24 * static_cast<int32_t>(std::max<size_t>(lists_.size(), 1));
      paragraphStart_ = true;
      pendingParagraph_ = pendingSpace_ = false;
    } else if (n == u"/UL" || n == u"/OL") {
      if (deeperLists_ > 0) {
        --deeperLists_;
      } else if (lists_.size() > 1) {
        lists_.pop_back();
        bulletType_ = lists_.back().ordered ? TBulletType::btNumber : TBulletType::btCircle;
        counter_ = lists_.back().items;
        indent_ = 24 * static_cast<int32_t>(lists_.size());
        pendingParagraph_ = true;
        paragraphStart_ = true;
      } else {
        // The last item's line ends before the list does, as in a list the
        // editor makes: what follows starts its own line after the end.
        if (!LastIsLineBreak()) LineBreak();
        lists_.clear();
        bulletType_ = TBulletType::btNone;
        AppendMarker<TBulletEnd>(0);
        indent_ = 0;
        counter_ = 0;
        pendingParagraph_ = pendingSpace_ = false;
        paragraphStart_ = true;
      }
    } else if (n == u"LI") {
      if (counter_ > 0 || !LastIsLineBreak()) LineBreak();
      const int32_t depth = static_cast<int32_t>(std::max<size_t>(lists_.size(), 1));
      auto* b = AppendMarker<TBulletElement>(24 * depth);
      b->Type = bulletType_ == TBulletType::btNone ? TBulletType::btCircle : bulletType_;
      if (const UString* s = t.Find(u"STYLE"); s && Upper(*s).find(u"SQUARE") != UString::npos)
        b->Type = TBulletType::btSquare;
      // Numbers of a nested list, letters, roman numerals and lists that
      // do not start at one are labels of their own.
      TListLevel* level = lists_.empty() ? nullptr : &lists_.back();
      // An item's own number: the items after it count on from there.
      if (const UString* v = t.Find(u"VALUE"); v && level && level->ordered)
        if (auto value = ListNumber(*v)) level->start = *value - counter_;
      if (level && level->ordered && (level->numbering != TLabelNumbering::Decimal || level->start != 1 || depth > 1)) {
        b->Type = TBulletType::btCustom;
        b->Bullet = NumberText(level->numbering, level->start + counter_) + u".";
      }
      if (!lists_.empty()) lists_.back().items = counter_ + 1;
      b->Index = counter_++;
      b->BulletFont = b->Font.Family;
      b->Alignment = paragraphAlignment_;
      alignment_ = paragraphAlignment_;
      indent_ = 24 * depth;
      pendingSpace_ = pendingParagraph_ = false;
      paragraphStart_ = true;
    } else if (n == u"/LI") {
      pendingParagraph_ = true;
      pendingSpace_ = false;
      paragraphStart_ = true;
    } else if (n == u"FONT") Font(t);
    else if (n == u"/FONT") EndFont();
    else if (n == u"SPAN") Span(t);
    else if (n == u"/SPAN") {
      appleSpace_ = false;
      background_ = savedBackground_;
    } else if (n == u"A") {
      const UString* href = t.Find(u"HREF");
      // The target as written: an escape such as %20 is part of it.
      linkUrl_ = href ? DecodeHTMLAttribute(*href) : UString();
      linkPending_ = !linkUrl_.empty();
      linkStart_ = -1;
      newRun_ = true;
    } else if (n == u"/A") {
      if (linkPending_ && linkStart_ >= 0)
        for (int32_t i = linkStart_; i < doc_.ElementCount(); ++i)
          if (Is<TTextElement>(doc_.ElementAt(i))) doc_.ElementAt(i)->SetURL(linkUrl_);
      linkPending_ = false;
      linkStart_ = -1;
      newRun_ = true;
    } else if (n == u"XML") inXml_ = true;
    else if (n == u"/XML") inXml_ = false;
    else if (n == u"STYLE" || n == u"TITLE" || n == u"SCRIPT" || n == u"HEAD") skipText_ = true;
    else if (n == u"BODY") Body(t);
    else if (n == u"TD" || n == u"TH") pendingSpace_ = !paragraphStart_;
    else if (n == u"TR" || n == u"DIV" || n == u"/DIV" || n == u"/TR" || n == u"H1" || n == u"H2" || n == u"H3" ||
             n == u"H4" || n == u"H5" || n == u"H6" || n == u"/H1" || n == u"/H2" || n == u"/H3" || n == u"/H4" ||
             n == u"/H5" || n == u"/H6") {
      if (!paragraphStart_) pendingParagraph_ = true;
    }
  }

  void Paragraph(const TTag& t) {
    // A paragraph inside a list item (as other programs write them) keeps
    // the list's kind for the next item.
    if (indent_ == 0) bulletType_ = TBulletType::btNone;
    TAlignment a = TAlignment::taLeftJustify;
    if (const UString* v = t.Find(u"ALIGN")) {
      const UString u = Upper(*v);
      if (u == u"CENTER") a = TAlignment::taCenter;
      else if (u == u"RIGHT") a = TAlignment::taRightJustify;
    }
    if (!paragraphStart_ || a != paragraphAlignment_ || pendingParagraph_) {
      pendingAlignment_ = true;
      if (!LastIsLineBreak()) LineBreak();
      paragraphAlignment_ = a;
      alignment_ = a;
      pendingParagraph_ = pendingSpace_ = false;
      paragraphStart_ = true;
    }
    if (const UString* v = t.Find(u"BGCOLOR")) background_ = HTMLColor(*v);
  }

  void Font(const TTag& t) {
    savedText_ = textColor_;
    if (fontScopes_.size() < kMaxFontScopes) fontScopes_.push_back({font_.Family, font_.Size, textColor_, background_});
    else ++deeperFontScopes_;
    if (const UString* v = t.Find(u"COLOR")) textColor_ = HTMLColor(Trim(*v));
    if (const UString* v = t.Find(u"BGCOLOR")) background_ = HTMLColor(Trim(*v));
    if (const UString* v = t.Find(u"FACE")) {
      UString face = DecodeHTMLAttribute(*v);
      if (const size_t comma = face.find(u','); comma != UString::npos) face.resize(comma);
      if (!Trim(face).empty()) font_.Family = UString(Trim(face));
    }
    if (const UString* v = t.Find(u"STYLE"))
      if (auto size = StyleValue(*v, u"FONT-SIZE:"))
        if (auto pt = LeadingNumber(*size); pt && *pt > 0) font_.Size = static_cast<float>(std::min(*pt, 1638));
  }

  // The end of a FONT puts back the face, size and colours in force at its
  // start; an end without a start only puts back the text colour.
  void EndFont() {
    if (deeperFontScopes_ > 0) {
      --deeperFontScopes_;
    } else if (!fontScopes_.empty()) {
      const TFontScope& f = fontScopes_.back();
      font_.Family = f.family;
      font_.Size = f.size;
      textColor_ = f.textColor;
      background_ = f.background;
      fontScopes_.pop_back();
    } else {
      textColor_ = savedText_;
    }
  }

  void Span(const TTag& t) {
    savedBackground_ = background_;
    if (const UString* v = t.Find(u"CLASS"); v && Upper(*v).find(u"APPLE-") != UString::npos) appleSpace_ = true;
    if (const UString* v = t.Find(u"STYLE")) {
      const UString u = Upper(Trim(*v));
      if (u.starts_with(u"BACKGROUND-COLOR:")) {
        const UString value(Trim(UStringView(u).substr(17)));
        if (value.starts_with(u"#")) background_ = HTMLColor(value);
      } else if (u.starts_with(u"COLOR:")) {
        textColor_ = HTMLColor(Trim(UStringView(u).substr(6)));
      }
    }
  }

  void Body(const TTag& t) {
    if (const UString* v = t.Find(u"BGCOLOR")) background_ = HTMLColor(*v);
    const UString* s = t.Find(u"STYLE");
    if (!s) return;
    if (auto size = StyleValue(*s, u"FONT-SIZE:"))
      if (auto pt = LeadingNumber(*size); pt && *pt > 0) {
        bodyFont_.Size = static_cast<float>(std::min(*pt, 1638));
        bodyFontChanged_ = true;
      }
    if (auto family = StyleValue(*s, u"FONT-FAMILY:")) {
      UStringView f = Trim(*family);
      if (!f.empty() && (f[0] == u'"' || f[0] == u'\'')) f.remove_prefix(1);
      size_t k = 0;
      while (k < f.size() && (IsLetter(f[k]) || IsDigit(f[k]) || f[k] == u' ')) ++k;
      UString name(Trim(f.substr(0, k)));
      if (const size_t sp = name.find(u' '); sp != UString::npos) name.resize(sp);
      if (!name.empty()) {
        bodyFont_.Family = name;
        bodyFontChanged_ = true;
      }
    }
    if (auto st = StyleValue(*s, u"FONT-STYLE:")) {
      const UString u = Upper(*st);
      bodyFont_.Style = TFontStyles::None;
      if (u.find(u"OBLIQUE") != UString::npos || u.find(u"ITALIC") != UString::npos)
        bodyFont_.Style = TFontStyles::fsItalic;
      bodyFontChanged_ = true;
    }
    if (bodyFontChanged_) font_ = bodyFont_;
  }

  void Image(const TTag& t) {
    const UString* srcAttr = t.Find(u"SRC");
    const UString source = srcAttr ? DecodeHTMLAttribute(*srcAttr) : UString();
    UString path = source;
    if (path.starts_with(u"file://")) path.erase(0, 7);
    std::optional<int32_t> w, h;
    if (const UString* v = t.Find(u"WIDTH")) w = LeadingNumber(*v);
    if (const UString* v = t.Find(u"HEIGHT")) h = LeadingNumber(*v);
    bool inserted = false;
    if (auto bitmap = LoadPicture(path)) {
      // A paragraph or space that came before the picture stands before it.
      if (pendingParagraph_) LineBreak();
      else if (pendingSpace_) Put(u' ');
      pendingParagraph_ = pendingSpace_ = false;
      paragraphStart_ = false;
      auto* pic = AppendMarker<TPictureElement>(indent_);
      pic->SetPicture(std::move(bitmap));
      pic->Alignment = alignment_;
      pic->Font = font_;
      if (w && h) {
        pic->SetPictureWidth(PictureSide(*w));
        pic->SetPictureHeight(PictureSide(*h));
      }
      inserted = true;
    } else if (!source.empty() && notFound_) {
      notFound_(source);
    }
    if (!inserted) pendingSpace_ = pendingSpace_ && !paragraphStart_;
    if (container_ && srcAttr) {
      auto it = container_->find(*srcAttr);
      if (it != container_->end()) {
        auto g = std::make_unique<TGraphicElement>();
        g->ID = *srcAttr;
        g->Width = it->second.Width() + 4;
        g->Height = it->second.Height() + 4;
        g->Font = font_;
        doc_.AppendElement(std::move(g));
        newRun_ = true;
        font_.Size = doc_.Font.Size;
      }
    }
  }

  // A picture file inside the folder of the page being read; none without
  // such a folder.
  TPictureData LoadPicture(const UString& path) {
    if (folder_.empty() || path.empty() || path.starts_with(u"data:")) return nullptr;
    std::error_code ec;
    fs::path p(plat::ToUtf8(path));
    if (p.is_relative()) p = folder_ / p;
    const fs::path file = fs::weakly_canonical(p, ec);
    const fs::path root = fs::weakly_canonical(folder_, ec);
    if (ec) return nullptr;
    auto [r, f] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    if (r != root.end() || !fs::is_regular_file(file, ec)) return nullptr;
    const auto size = fs::file_size(file, ec);
    if (ec || size > (64u << 20)) return nullptr;
    std::ifstream in(file, std::ios::binary);
    std::string bytes(size, '\0');
    if (!in.read(bytes.data(), static_cast<std::streamsize>(size)) || !DecodableSize(bytes)) return nullptr;
    try {
      auto bitmap = std::make_shared<plat::TBitmap>();
      bitmap->LoadFromBytes(plat::TBytes(bytes.begin(), bytes.end()));
      if (bitmap->IsEmpty()) return nullptr;
      return bitmap;
    } catch (const plat::Exception&) {
      return nullptr;
    }
  }

  // ---- entities
  // A character reference is read as the text it stands for; an "&" that
  // begins none (an unknown name, "AT&T") is text, and so is what follows it.
  size_t Entity(UStringView text, size_t i) {
    UString chars;
    const size_t taken = ReadHTMLReference(text, i, chars);
    if (taken == 0) {
      Character(u'&');
      return i + 1;
    }
    // A no-break space is a space that white space rules do not fold.
    if (text.substr(i + 1, 5) == u"nbsp;") chars = u" ";
    for (char16_t c : chars)
      if (c >= 0x20 || c == u'\t') Character(c);
    return i + taken;
  }

  TDvxRichEditorBase& doc_;
  const std::map<UString, plat::TBitmap>* container_;
  fs::path folder_;
  const std::function<void(const UString&)>& notFound_;

  // The attributes in force where the pending space was seen.
  struct TSpaceAttributes {
    TFont font;
    plat::TAlphaColor textColor = 0, background = 0;
    TTextBaseLine baseline = TTextBaseLine::tbRegular;
    bool inLink = false;
  } space_;
  TFont font_, bodyFont_;
  bool bodyFontChanged_ = false;
  plat::TAlphaColor textColor_ = 0xFF000000u, background_ = 0, savedText_ = 0, savedBackground_ = 0;
  TTextBaseLine baseline_ = TTextBaseLine::tbRegular;
  TAlignment alignment_ = TAlignment::taLeftJustify, paragraphAlignment_ = TAlignment::taLeftJustify;
  int32_t indent_ = 0;
  bool paragraphStart_ = true, pendingSpace_ = false, pendingParagraph_ = false, pendingAlignment_ = false;
  TBulletType bulletType_ = TBulletType::btNone;
  int32_t counter_ = 0;
  // The lists open around the reading point, the outermost first; lists
  // nested deeper than the editor's nine levels are counted only.
  struct TListLevel {
    bool ordered = false;
    TLabelNumbering numbering = TLabelNumbering::Decimal;
    int32_t start = 1, items = 0;
  };
  std::vector<TListLevel> lists_;
  size_t deeperLists_ = 0;
  // The FONT elements open around the reading point, with what each one's
  // start found; those nested deeper than the limit are counted only.
  struct TFontScope {
    UString family;
    float size = 0;
    plat::TAlphaColor textColor = 0, background = 0;
  };
  static constexpr size_t kMaxFontScopes = 256;
  std::vector<TFontScope> fontScopes_;
  size_t deeperFontScopes_ = 0;
  bool skipText_ = false, inXml_ = false, appleSpace_ = false;
  UString linkUrl_;
  bool linkPending_ = false;
  int32_t linkStart_ = -1;
  bool newRun_ = false;
  TTextElement* typedInto_ = nullptr;
  UString typed_;

 public:
  void SetBodyFont(const TFont& f) { bodyFont_ = f; }
};

}  // namespace

void TDvxRichEditorBase::InsertHTMLText(UStringView html, const std::map<UString, plat::TBitmap>* container,
                                        const std::filesystem::path& pictureFolder) {
  struct ResetOnExit {
    TDvxRichEditorBase& ed;
    ~ResetOnExit() { ed.SelectionType = TSelectionType::stDefault; }
  } reset{*this};
  if (html.empty()) return;
  TDvxRichEditorBase scratch;
  PrepareScratch(scratch);
  // Every formatting call of the replay would otherwise take a step of the
  // whole document read so far: the import is one step here, below.
  scratch.KeepNoUndo();
  scratch.URLAuto = TURLAuto::uOff;
  THTMLReader reader(scratch, container, pictureFolder, OnImageNotFound);
  reader.SetBodyFont(Font);
  const bool atEnd = IsEmpty() || (!HasSelection() && (!Caret.Element || (Caret.Element == LastElement() &&
                                                                           Caret.CharIndex >= Caret.Element->IndexAtEnd())));
  reader.Read(html, atEnd);
  if (reader.BodyFontChanged()) Font = reader.BodyFont();
  if (scratch.IsEmpty() || !CanModify()) return;

  plat::TMemoryStream m;
  scratch.SaveToStream(m);
  m.SetPosition(0);
  PushUndo();
  if (HasSelection()) DeleteSelection();
  ReadMemoState(m);
  InsertFromStream(m, 1.0);
}

}  // namespace richedit
