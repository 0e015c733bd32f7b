/*
 * Turns a small HTML-like markup into a flat list of items (text runs, line breaks, horizontal
 * rules, tab stops and images) and lays them out in a rectangle through the PDF graphics
 * interface, either drawing or only measuring. DrawHTMLText saves the drawing settings and parses
 * the text with a fresh Parser. It then walks the items once, tracking a pen position, the current
 * line height and the furthest right and bottom reached, which form the returned rectangle.
 * Parser::Run is called until the text is used up. Tags such as <BR>, <HR>, </P> and </I> end a
 * run, after which link, hidden and bullet state start over. Formatting set by tags applies to one
 * item and is reset after each text chunk.
 */
#include "pdf/HTMLEngine.h"

#include <algorithm>
#include <cmath>

#include "pdf/BitmapContainer.h"
#include "pdf/GraphicsLib.h"
#include "platform/rtl/Math.h"

namespace pdf {

using plat::TRectF;
using plat::UString;
using plat::UStringView;
using Item = TDvxPDFGraphicsLibHTMLLine;

// Resets every field to its default except the horizontal-rule settings, which survive. </F...>
// uses it to drop all font formatting of the pending item.
void TDvxPDFGraphicsLibHTMLLine::Reset() {
  TAlphaColor lineColor = LineColor;
  bool isLine = IsLine;
  *this = TDvxPDFGraphicsLibHTMLLine();
  LineColor = lineColor;
  IsLine = isLine;
}

namespace {

// Line height is the font size times this factor: a 10-point font advances 14 units per line.
constexpr float kLineFactor = 1.4f;

struct Entity {
  const char16_t* name;
  const char16_t* text;
};
// Entities are matched case-insensitively in array order, and only with their trailing semicolon.
// A name not listed stays as literal text.
constexpr Entity kEntities[] = {
    {u"&amp;", u"&"},       {u"&quot;", u"\""},      {u"&sect;", u"\u00A7"}, {u"&permil;", u"\u2030"},
    {u"&reg;", u"\u00AE"},  {u"&copy;", u"\u00A9"},  {u"&para;", u"\u00B6"}, {u"&trade;", u"\u2122"},
    {u"&euro;", u"\u20AC"}, {u"&pound;", u"\u00A3"}, {u"&dollar;", u"$"},    {u"&nbsp;", u" "},
    {u"&lt;", u"<"},        {u"&gt;", u">"},
};

// at must not exceed s.size(), because the length check subtracts it as an unsigned value.
bool StartsWithNoCase(UStringView s, size_t at, UStringView prefix) {
  return s.size() - at >= prefix.size() && plat::SameText(s.substr(at, prefix.size()), prefix);
}

// Reads an integer as the run time's parser does: blanks, sign, decimal or
// hexadecimal ($, x, 0x), digits up to the first other character.
int64_t ReadInt(UStringView s, bool* valid = nullptr) {
  size_t i = 0;
  while (i < s.size() && s[i] == u' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) negative = s[i++] == u'-';
  int base = 10;
  // "$10", "x10" and "0x10" all read as 16.
  if (i < s.size() && (s[i] == u'$' || s[i] == u'x' || s[i] == u'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
    base = 16;
    i += 2;
  }
  int64_t v = 0;
  size_t digits = 0;
  for (; i < s.size(); ++i, ++digits) {
    char16_t c = s[i];
    int d = c >= u'0' && c <= u'9'                 ? c - u'0'
            : base == 16 && c >= u'A' && c <= u'F' ? c - u'A' + 10
            : base == 16 && c >= u'a' && c <= u'f' ? c - u'a' + 10
                                                   : -1;
    if (d < 0) break;
    // Digits past 2^40 are still consumed but no longer added, which keeps the value within int64.
    if (v < (int64_t{1} << 40)) v = v * base + d;
  }
  // valid needs at least one digit and nothing after the digits, trailing blanks included. "12" is
  // valid, while "12px" returns 12 but is invalid.
  if (valid) *valid = digits > 0 && i == s.size();
  return negative ? -v : v;
}

// The value of an attribute: the text between the first double quote after
// its name (searched in the upper-cased tag) and the next one.
struct Attribute {
  bool found = false;
  UString value;
};

// The name is searched anywhere in the upper-cased tag, so "COLOR" also matches inside "BGCOLOR",
// and callers choose the search string with that in mind. found is set even when no quoted value
// follows, leaving value empty. With keepCase, offsets found in upperTag are applied to tag, so
// both must have the same length.
Attribute FindAttribute(const UString& tag, const UString& upperTag, UStringView name, bool keepCase) {
  Attribute a;
  size_t at = upperTag.find(name);
  if (at == UString::npos) return a;
  a.found = true;
  size_t open = upperTag.find(u'"', at + name.size());
  if (open == UString::npos) return a;
  size_t close = upperTag.find(u'"', open + 1);
  // An unclosed quote takes everything to the end of the tag, including the '>'.
  if (close == UString::npos) close = upperTag.size();
  a.value = (keepCase ? tag : upperTag).substr(open + 1, close - open - 1);
  return a;
}

// A colour attribute: "#RGB"/"#RRGGBB" or a colour name; a malformed
// hexadecimal value gives the fallback instead of failing the whole text.
TAlphaColor ParseColor(const UString& value, TAlphaColor fallback) {
  // Only text starting with '#' takes the hex path. Anything else, an empty value included, goes
  // through the name table and gives opaque black when unknown.
  if (!value.empty() && value[0] == u'#') {
    try {
      return TDvxGraphics::HTMLToColor(value);
    } catch (const plat::EConvertError&) {
      return fallback;
    }
  }
  return TDvxGraphics::TextToColor(value);
}

// Keywords are checked in the order RIGHT, LEFT, CENTER, and the last hit wins, so a value holding
// both LEFT and CENTER centres. With no keyword, current is kept.
TDvxGraphicsTextAlign ParseAlign(const UString& value, TDvxGraphicsTextAlign current) {
  TDvxGraphicsTextAlign a = current;
  if (value.find(u"RIGHT") != UString::npos) a = TDvxGraphicsTextAlign::gtaTrailing;
  if (value.find(u"LEFT") != UString::npos) a = TDvxGraphicsTextAlign::gtaLeading;
  if (value.find(u"CENTER") != UString::npos) a = TDvxGraphicsTextAlign::gtaCenter;
  return a;
}

class Parser {
 public:
  Parser(const TDvxBitmapContainer* container, bool allowFiles) : container_(container), allowFiles_(allowFiles) {}

  TDvxPDFGraphicsLibHTMLLines Parse(UString text) {
    // Only the first "<#" is handled: its '<' and the first '>' after it are removed, turning
    // "<#name>" into the plain text "#name".
    size_t marker = text.find(u"<#");
    if (marker != UString::npos) {
      text.erase(marker, 1);
      size_t close = text.find(u'>', marker);
      if (close != UString::npos) text.erase(close, 1);
    }
    // Every line end is a line break: CR LF, a bare CR or a bare LF.
    UString cleaned;
    cleaned.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
      const char16_t c = text[i];
      // The LF of a CR LF pair is skipped so that the pair gives one break, not two.
      if (c == u'\n' && i > 0 && text[i - 1] == u'\r') continue;
      if (c == u'\r' || c == u'\n')
        cleaned += u"<BR>";
      else
        cleaned += c;
    }
    text_ = std::move(cleaned);
    pos_ = 0;
    while (pos_ < text_.size()) Run();
    // items_ is moved out, so each Parser serves a single Parse call.
    return std::move(items_);
  }

 private:
  void Append(std::unique_ptr<Item> item) { items_.push_back(std::move(item)); }
  void AppendBreak() {
    auto b = std::make_unique<Item>();
    b->LineBreak = true;
    Append(std::move(b));
  }

  // One parse run: chunks and tags until the text ends or a tag ends the run.
  void Run() {
    // Tags before a text chunk set formatting on current. Once the chunk is appended, a default
    // item replaces it, so formatting does not carry across chunks. link, hidden, url and the
    // bullet state live only for this run.
    auto current = std::make_unique<Item>();
    bool link = false, hidden = false;
    UString url, bulletPrefix, lastListType;
    while (pos_ < text_.size()) {
      const size_t lt = std::min(text_.find(u'<', pos_), text_.size());
      UStringView chunk = UStringView(text_).substr(pos_, lt - pos_);
      if (!chunk.empty()) {
        pos_ = lt;
        // Inside <Z>, the chunk is consumed but nothing is appended.
        if (!hidden) {
          current->Text = bulletPrefix + DecodeHTMLEntities(chunk);
          current->HasImage = false;
          current->IsUrl = link;
          if (link) {
            current->TextColor = 0xFF0000FF;
            current->URL = url;
            current->FontStyle = current->FontStyle | TFontStyle::fsUnderline;
          }
          Append(std::move(current));
          current = std::make_unique<Item>();
          // The bullet belongs only to the first chunk after a list tag, and that chunk is closed
          // with its own line break.
          if (!bulletPrefix.empty()) {
            AppendBreak();
            bulletPrefix.clear();
          }
        }
      }
      const size_t left = text_.size() - pos_;
      // A '<' with at most two characters left cannot form a tag, so it and the rest of the text
      // are dropped.
      if (left > 0 && text_[pos_] == u'<' && left <= 2) pos_ = text_.size();
      if (text_.size() - pos_ < 3 || text_[pos_] != u'<') continue;

      // A tag without '>' runs to the end of the text.
      const size_t close = text_.find(u'>', pos_);
      const size_t tagEnd = close == UString::npos ? text_.size() : close + 1;
      UString tag = text_.substr(pos_, tagEnd - pos_);
      pos_ = tagEnd;
      UString upper = plat::UpperCase(tag);
      // c1 to c3 are the first three characters after '<', or zero where the tag is shorter. Tags
      // are recognised by these alone: "<BIG>" matches nothing, and anything starting "<BR" is a
      // break.
      char16_t c1 = upper.size() > 1 ? upper[1] : 0, c2 = upper.size() > 2 ? upper[2] : 0,
               c3 = upper.size() > 3 ? upper[3] : 0;
      if (c1 == u'/') {
        if (upper.size() <= 3) continue;
        switch (c2) {
          case u'A':
            link = false;
            break;
          case u'B':
            // Only the exact "</B>" removes bold.
            if (c3 == u'>') current->FontStyle = current->FontStyle.Without(TFontStyle::fsBold);
            break;
          case u'F':
            current->Reset();
            break;
          // "</I>" ends the whole run instead of only removing italic, and the next run starts
          // with a default item.
          case u'I':
            return;
          case u'L':
          case u'P':
            AppendBreak();
            return;
          case u'S':
            // "</SU..." clears subscript and superscript, "</SH..." does nothing, and any other
            // "</S..." removes strike-out.
            if (c3 == u'U') {
              current->Subscript = current->Superscript = false;
            } else if (c3 != u'H') {
              current->FontStyle = current->FontStyle.Without(TFontStyle::fsStrikeOut);
            }
            break;
          case u'U':
            current->FontStyle = current->FontStyle.Without(TFontStyle::fsUnderline).Without(TFontStyle::fsStrikeOut);
            break;
          case u'Z':
            hidden = false;
            break;
          default:
            break;
        }
        continue;
      }
      // Head, title, style and script blocks are consumed whole.
      if (SkipNonContent(upper)) continue;
      auto attr = [&](UStringView name, bool keepCase = false) { return FindAttribute(tag, upper, name, keepCase); };
      // These are tested before the single-letter branches, so "<SUB>" and "<SUP>" never reach
      // them.
      if (upper.starts_with(u"<SUB>")) {
        current->Subscript = true;
      } else if (upper.starts_with(u"<SUP>")) {
        current->Superscript = true;
      } else if (c1 == u'A') {
        // keepCase keeps the URL as written. An <A> without HREF leaves the link state unchanged.
        Attribute href = attr(u"HREF", true);
        if (href.found) {
          link = true;
          url = DecodeHTMLEntities(href.value);
        }
      } else if (c1 == u'B' && c2 == u'>') {
        current->FontStyle = current->FontStyle | TFontStyle::fsBold;
      } else if (c1 == u'B' && c2 == u'R') {
        AppendBreak();
        return;
      } else if (c1 == u'F') {
        // The tag is passed from index 5 on, past "<FONT".
        FontAttributes(tag.substr(std::min<size_t>(5, tag.size())), *current);
      } else if (c1 == u'H' && c2 == u'R') {
        // The rule is its own line-break item and ends the run. A malformed colour falls back to
        // the same value used when COLOR is absent.
        auto rule = std::make_unique<Item>();
        rule->LineBreak = true;
        rule->IsLine = true;
        Attribute color = attr(u"COLOR");
        rule->LineColor = color.found ? ParseColor(color.value, 0xFF000000) : 0xFF000000;
        Append(std::move(rule));
        return;
      } else if (c1 == u'I' && c2 == u'>') {
        current->FontStyle = current->FontStyle | TFontStyle::fsItalic;
      } else if (c1 == u'I' && c2 == u'N') {
        // Only a value that parses completely sets the offset, so X="abc" leaves it unchanged.
        bool valid = false;
        int64_t v = ReadInt(attr(u"X").value, &valid);
        if (valid) current->Offset = static_cast<float>(v);
      } else if (c1 == u'I' && c2 == u'M') {
        Image(tag, upper);
      } else if (c1 == u'L') {
        // A TYPE seen on an earlier list tag in the same run is reused. Values are compared in
        // upper case because attr reads the upper-cased tag, and unknown or absent types give "-".
        Attribute type = attr(u"TYPE");
        if (type.found) lastListType = type.value;
        const UString& t = lastListType;
        bulletPrefix = t == u"CIRCLE"   ? u"\u2022"
                       : t == u"SQUARE" ? u"\u25AA"
                       : t == u"STAR"   ? u"\u2605"
                       : t == u"ARROW"  ? u"\u2192"
                       : t == u"TICK"   ? u"\u2713"
                                        : u"-";
        bulletPrefix += u' ';
      } else if (c1 == u'P') {
        Attribute align = attr(u"ALIGN");
        if (align.found) current->TextAlign = ParseAlign(align.value, current->TextAlign);
        Attribute indent = attr(u"INDENT");
        if (indent.found) current->Offset = static_cast<float>(ReadInt(indent.value));
        // An empty or absent colour clears the background instead of painting it black.
        Attribute bg = attr(u"BGCOLOR");
        // BGCOLOR is always overwritten; a missing or empty value gives 0.
        current->BackgroundColor = bg.value.empty() ? 0 : ParseColor(bg.value, 0);
      } else if (c1 == u'S' && c2 == u'>') {
        current->FontStyle = current->FontStyle | TFontStyle::fsStrikeOut;
      } else if (c1 == u'T' && c2 == u'A' && c3 == u'B') {
        // <tab stop="N">: the text after it starts at the next multiple of N.
        bool valid = false;
        const int64_t stop = ReadInt(attr(u"STOP").value, &valid);
        auto tab = std::make_unique<Item>();
        // A missing, unparsable or non-positive STOP gives 48, and large values are capped at
        // 100000. Tab items are appended alone and leave current untouched.
        tab->TabStop = valid && stop > 0 ? static_cast<float>(std::min<int64_t>(stop, 100000)) : 48.0f;
        Append(std::move(tab));
      } else if (c1 == u'U' && c2 == u'>') {
        current->FontStyle = current->FontStyle | TFontStyle::fsUnderline;
      } else if (c1 == u'U') {
        return;
      } else if (c1 == u'Z') {
        hidden = true;
      }
    }
  }

  // The head of a page, its title, style sheets and scripts are not text:
  // after their opening tag everything up to the closing tag is dropped.
  bool SkipNonContent(const UString& upperTag) {
    // The tag name is the run of letters and digits after '<', so "<SCRIPT TYPE=...>" gives
    // SCRIPT.
    size_t end = 1;
    while (end < upperTag.size() && ((upperTag[end] >= u'A' && upperTag[end] <= u'Z') ||
                                     (upperTag[end] >= u'0' && upperTag[end] <= u'9')))
      ++end;
    const UStringView name = UStringView(upperTag).substr(1, end - 1);
    if (name != u"HEAD" && name != u"TITLE" && name != u"STYLE" && name != u"SCRIPT") return false;
    const UString closing = u"</" + UString(name);
    // The closing tag is searched case-insensitively from just after the opening tag. Without one,
    // the rest of the text is dropped.
    for (size_t at = text_.find(u'<', pos_); at != UString::npos; at = text_.find(u'<', at + 1)) {
      if (!StartsWithNoCase(text_, at, closing)) continue;
      const size_t close = text_.find(u'>', at);
      pos_ = close == UString::npos ? text_.size() : close + 1;
      return true;
    }
    pos_ = text_.size();
    return true;
  }

  void FontAttributes(const UString& tag, Item& item) {
    UString upper = plat::UpperCase(tag);
    auto attr = [&](UStringView name, bool keepCase = false) { return FindAttribute(tag, upper, name, keepCase); };
    Attribute align = attr(u"ALIGN");
    if (align.found) item.TextAlign = ParseAlign(align.value, item.TextAlign);
    Attribute face = attr(u"FACE", true);
    if (face.found) item.FontName = DecodeHTMLEntities(face.value);
    Attribute indent = attr(u"INDENT");
    if (indent.found) item.Offset = static_cast<float>(ReadInt(indent.value));
    // BULLET is matched anywhere in the tag, attribute values included.
    if (upper.find(u"BULLET") != UString::npos) item.Bullet = true;
    // The leading space keeps this from matching the COLOR inside BGCOLOR.
    Attribute color = attr(u" COLOR");
    if (!color.value.empty()) item.TextColor = ParseColor(color.value, item.TextColor);
    Attribute bg = attr(u"BGCOLOR");
    if (!bg.value.empty()) item.BackgroundColor = ParseColor(bg.value, item.BackgroundColor);
    Attribute size = attr(u"SIZE");
    if (size.found) {
      int64_t v = ReadInt(size.value);
      static const int32_t steps[] = {8, 10, 12, 14, 16};
      // SIZE 1 to 5 maps to a fixed point size, so 3 gives 12. Other values are used directly,
      // clamped to -1..1000, and a size that is not positive later falls back to the saved font
      // size.
      item.FontSize = v >= 1 && v <= 5 ? steps[v - 1] : static_cast<int32_t>(std::clamp<int64_t>(v, -1, 1000));
    }
  }

  void Image(const UString& tag, const UString& upper) {
    auto attr = [&](UStringView name, bool keepCase = false) { return FindAttribute(tag, upper, name, keepCase); };
    UString src = DecodeHTMLEntities(attr(u"SRC", true).value);
    Attribute alignAttr = attr(u"ALIGN");
    TDvxGraphicsTextAlign align = alignAttr.found ? ParseAlign(alignAttr.value, TDvxGraphicsTextAlign::gtaLeading)
                                                  : TDvxGraphicsTextAlign::gtaLeading;
    int64_t width = ReadInt(attr(u"WIDTH").value), height = ReadInt(attr(u"HEIGHT").value);
    plat::TBitmap loaded;
    const plat::TBitmap* picture = nullptr;
    // Files only when the caller allows them; otherwise the markup cannot reach the disk.
    if (allowFiles_ && plat::UpperCase(src).find(u"FILE://") != UString::npos) {
      std::filesystem::path path(plat::ToUtf8(src.substr(7)));
      std::error_code ec;
      if (std::filesystem::is_regular_file(path, ec)) {
        loaded.LoadFromFile(path);
        picture = &loaded;
      }
    }
    if (src.find(u':') == UString::npos && container_) picture = container_->FindBitmap(src);
    // No item is appended for an unresolved or empty picture.
    if (!picture || picture->IsEmpty()) return;
    float pw = static_cast<float>(picture->Width()), ph = static_cast<float>(picture->Height());
    float w = 0, h = 0;
    // A 200×100 picture with only WIDTH="50" gets h = round(50 / 200 × 100) = 25. A negative
    // dimension matches no branch and leaves a 0×0 box.
    if (width > 0 && height > 0) {
      w = static_cast<float>(width), h = static_cast<float>(height);
    } else if (width > 0 && height == 0) {
      w = static_cast<float>(width);
      h = static_cast<float>(plat::Round(static_cast<double>(width) / pw * ph));
    } else if (height > 0 && width == 0) {
      h = static_cast<float>(height);
      w = static_cast<float>(plat::Round(static_cast<double>(height) / ph * pw));
    } else if (width == 0 && height == 0) {
      w = pw, h = ph;
    }
    // The image is its own item, so the formatting pending on current survives it.
    auto item = std::make_unique<Item>();
    item->HasImage = true;
    item->Bitmap = *picture;
    item->BitmapWidth = w;
    item->BitmapHeight = h;
    item->TextAlign = align;
    Append(std::move(item));
  }

  // May be null, in which case only file images can load.
  const TDvxBitmapContainer* container_;
  bool allowFiles_;
  // The markup is read from pos_ on; nothing is erased from its front.
  UString text_;
  size_t pos_ = 0;
  TDvxPDFGraphicsLibHTMLLines items_;
};

}  // namespace

// An '&' that does not start a listed entity is copied unchanged.
UString DecodeHTMLEntities(UStringView text) {
  UString out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text[i] == u'&') {
      bool matched = false;
      for (const Entity& e : kEntities) {
        UStringView name(e.name);
        if (StartsWithNoCase(text, i, name)) {
          out += e.text;
          i += name.size();
          matched = true;
          break;
        }
      }
      if (matched) continue;
    }
    out += text[i++];
  }
  return out;
}

TDvxPDFGraphicsLibHTMLLines TDvxPDFGraphicsLibHTMLEngine::ParseHTML(const UString& AHTML,
                                                                    const TDvxBitmapContainer* ABitmapContainer,
                                                                    bool AAllowFiles) {
  return Parser(ABitmapContainer, AAllowFiles).Parse(AHTML);
}

namespace {

// Restores the drawing interface's settings when the layout ends, also on errors.
class SavedDrawingState {
 public:
  // Takes a snapshot of exactly the settings the layout changes: line break mode, stroke colour
  // and width, both fill colours and both fonts.
  explicit SavedDrawingState(IDvxCustomPDFGraphicsLib& g)
      : g_(g),
        breakMode_(g.GetLineBreakMode()),
        strokeColor_(g.GetStroke().Color()),
        strokeWidth_(g.GetStroke().Width()),
        fillColor_(g.GetFill().Color()),
        fillColorTo_(g.GetFill().ColorTo()) {
    font_.Assign(g.GetFont());
    urlFont_.Assign(g.GetURLFont());
  }
  ~SavedDrawingState() {
    try {
      g_.SetLineBreakMode(breakMode_);
      // The font's notification is held until both fonts are reassigned.
      g_.GetFont().BeginUpdate();
      g_.GetFont().Assign(font_);
      g_.GetURLFont().Assign(urlFont_);
      g_.GetFont().EndUpdate();
      g_.GetFill().SetColor(fillColor_);
      g_.GetFill().SetColorTo(fillColorTo_);
      g_.GetStroke().SetColor(strokeColor_);
      g_.GetStroke().SetWidth(strokeWidth_);
    } catch (...) {
      // Nothing may leave a destructor; the settings stay as drawing left them.
    }
  }
  const TDvxPDFGraphicsLibFont& Font() const { return font_; }

 private:
  IDvxCustomPDFGraphicsLib& g_;
  TDvxPDFGraphicsLibLineBreakMode breakMode_;
  TAlphaColor strokeColor_;
  float strokeWidth_;
  TAlphaColor fillColor_, fillColorTo_;
  TDvxPDFGraphicsLibFont font_, urlFont_;
};

// Does nothing when the library has no initialisation part.
void RequestNewPage(IDvxCustomPDFLib& lib) {
  if (auto init = lib.GetPDFInitializationLib()) init->NotifyNewPage();
}

}  // namespace

plat::TRectF TDvxPDFGraphicsLibHTMLEngine::DrawHTMLText(IDvxCustomPDFLib* APDFLib, const UString& Text,
                                                        const TRectF& Rect, const TDvxBitmapContainer* ABitmapContainer,
                                                        bool Paging, float AScale, bool Calculate, bool AAllowFiles) {
  if (!APDFLib || !APDFLib->GetPDFGraphicsLib()) return {};
  IDvxCustomPDFGraphicsLib& g = *APDFLib->GetPDFGraphicsLib();
  const float L = Rect.Left, T = Rect.Top, R = Rect.Right, B = Rect.Bottom, s = AScale;
  // Declared before any setting changes, so its destructor restores them on every exit, including
  // exits by exception.
  SavedDrawingState saved(g);
  g.SetLineBreakMode(TDvxPDFGraphicsLibLineBreakMode::bmLineBreakModeWordWrap);

  TDvxPDFGraphicsLibHTMLLines items = ParseHTML(Text, ABitmapContainer, AAllowFiles);
  float x = L, y = T, largestRight = 0, largestBottom = 0;
  float lineHeight = g.GetFont().Size() * kLineFactor;
  bool lineStart = true;
  // Page breaks are requested only when drawing; a measuring pass never splits.
  const bool paging = Paging && !Calculate;

  auto applyFont = [&](const Item& item) {
    TDvxPDFGraphicsLibFont& font = g.GetFont();
    font.BeginUpdate();
    font.SetColor(item.TextColor);
    // Explicit sizes are scaled, while an item without one gets the saved size unscaled.
    // Subscripts and superscripts then shrink to 70 % rounded, so 12 becomes 8.
    if (item.FontSize > 0)
      font.SetSize(static_cast<float>(item.FontSize) * s);
    else
      font.SetSizeNoScale(saved.Font().Size());
    if (item.Subscript || item.Superscript) font.SetSizeNoScale(static_cast<float>(plat::Round(font.Size() * 0.7)));
    font.SetStyle(item.FontStyle);
    font.SetName(item.FontName.empty() ? saved.Font().Name() : item.FontName);
    font.EndUpdate();
  };
  auto nextStop = [&](float from, float origin, const Item& tab) {
    const float step = tab.TabStop * s;
    if (!(step > 0)) return from;  // a zero or negative scale: no stops
    // With a step of 48 from origin 0, from = 30 gives 48 and from = 48 gives 96, so a pen exactly
    // on a stop moves to the next one. The 0.001 makes a pen within a thousandth of a step below a
    // stop count as on it.
    return origin + (std::floor((from - origin) / step + 0.001f) + 1) * step;
  };
  // A right-aligned or centred line of several runs is placed as a whole, as
  // the editor places it; each run on its own would be drawn over the others.
  // The width of the runs from index i up to the next line break, or -1 when
  // they do not all fit on one line.
  auto lineWidth = [&](size_t i) -> float {
    float w = 0;
    for (; i < items.size() && !items[i]->LineBreak; ++i) {
      const Item& it = *items[i];
      if (it.HasImage) w += s * it.BitmapWidth;
      else if (it.TabStop > 0) w = nextStop(w, 0, it);
      else if (!it.Text.empty()) {
        // applyFont changes the graphics font as a side effect, so each run is measured with its
        // own font.
        applyFont(it);
        w += g.CalculateText(it.Text).Right;
      }
      if (w > R - L) return -1;
    }
    return w;
  };
  float lineOrigin = L;  // where tab stops are counted from
  bool wholeLine = false;  // the runs of this line were placed together

  for (size_t index = 0; index < items.size(); ++index) {
    const Item& item = *items[index];
    if (lineStart && !wholeLine && !item.LineBreak && item.TextAlign != TDvxGraphicsTextAlign::gtaLeading) {
      const float w = lineWidth(index);
      // Whole-line placement applies only when the line fits and the next item is another run, so
      // a lone run keeps its own alignment.
      wholeLine = w >= 0 && index + 1 < items.size() && !items[index + 1]->LineBreak;
      if (wholeLine) {
        // Runs totalling 100 in a rectangle spanning 0 to 400 start at 300 when trailing and at
        // 150 when centred.
        x = item.TextAlign == TDvxGraphicsTextAlign::gtaTrailing ? R - w : L + (R - L - w) / 2;
        lineOrigin = x;
      }
    }
    const TDvxGraphicsTextAlign align = wholeLine ? TDvxGraphicsTextAlign::gtaLeading : item.TextAlign;
    if (item.HasImage) {
      float w = s * item.BitmapWidth, h = s * item.BitmapHeight;
      // An image that would cross the bottom is moved to the top of a new page.
      if (paging && y + h > B) {
        y = T;
        RequestNewPage(*APDFLib);
      }
      if (!Calculate) {
        TRectF box{x, y, x + w, y + h};
        if (align == TDvxGraphicsTextAlign::gtaTrailing)
          box = {R - w, y, R, y + h};
        else if (align == TDvxGraphicsTextAlign::gtaCenter)
          box = {L + (R - L - w) / 2, y, L + (R - L - w) / 2 + w, y + h};
        g.DrawImage(item.Bitmap, 0xFFFFFFFF, box, true, true, TDvxPDFGraphicsLibImageType::itOriginal, 1.0f, true);
      }
      x += w;
      // The image replaces the line height rather than growing it.
      lineHeight = h;
      largestRight = std::max(largestRight, x);
      largestBottom = std::max(largestBottom, y + h);
      continue;
    }

    if (item.TabStop > 0) {
      // Tab stops are counted from the line's start; one past the right edge starts a new line.
      const float next = nextStop(x, lineOrigin, item);
      // A stop at or past the right edge wraps to the start of the next line instead.
      if (next >= R) {
        y += lineHeight;
        x = L;
      } else {
        x = next;
      }
      lineStart = false;
      largestRight = std::max(largestRight, x);
      continue;
    }

    TDvxPDFGraphicsLibFont& font = g.GetFont();
    applyFont(item);
    // The URL font mirrors the text font so links render like the surrounding text.
    g.GetURLFont().BeginUpdate();
    g.GetURLFont().Assign(font);
    g.GetURLFont().EndUpdate();

    if (item.LineBreak) {
      // The rule runs from the left edge to the furthest right reached so far, at the pen's
      // current y, before the line advance.
      if (item.IsLine) {
        if (!Calculate) {
          g.GetStroke().SetColor(item.LineColor);
          g.GetStroke().SetWidth(1);
          g.DrawLine({L, y}, {largestRight, y});
        }
        largestBottom += 2;
      }
      y += lineHeight;
      // The next line's height comes from the font just applied for the break item.
      lineHeight = g.GetFont().Size() * kLineFactor;
      x = L;
      lineOrigin = L;
      lineStart = true;
      wholeLine = false;
      continue;
    }

    if (lineStart) {
      if (!wholeLine) {
        // The offset indents only the line's first run. A bullet run is pulled left by its own
        // width so it hangs before the indent.
        x += item.Offset;
        if (item.Bullet) x -= g.CalculateText(item.Text).Right;
      }
      lineStart = false;
    }

    // Cut the run into line boxes: the rest of the current line, then full lines.
    UString remaining = item.Text;
    if (remaining.empty()) continue;
    struct LineBox {
      TRectF box;
      UString text;
    };
    std::vector<LineBox> lines;
    // h is the run's height measured without a width limit.
    float h = g.CalculateText(remaining, TRectF{0, 0, 10000, 10000}).Bottom;
    // A first word that does not fit after what the line holds starts the next line.
    size_t firstWordEnd = remaining.find(u' ');
    UString firstWord = remaining.substr(0, firstWordEnd == UString::npos ? remaining.size() : firstWordEnd);
    float wordWidth = g.CalculateText(firstWord).Right;
    // With L = 0, Offset = 0 and R = 200, a pen at 150 and a first word 80 wide move to the next
    // line, since 230 > 200 and 80 fits. A word wider than 200 stays where it is.
    if (x > L + item.Offset && x + wordWidth > R && L + item.Offset + wordWidth <= R) {
      y += lineHeight;
      x = L + item.Offset;
      lineHeight = h;
    }
    TRectF box{x, y, R, y + h};
    // The call returns how many characters did not fit, so taken counts those that did: 40
    // characters with 15 left gives 25.
    int32_t left = g.CalculateText(remaining, TDvxPDFGraphicsLibRectArray{box}, 0);
    size_t taken = remaining.size() - static_cast<size_t>(std::max(left, 0));
    lines.push_back({box, remaining.substr(0, taken)});
    remaining.erase(0, taken);
    lineHeight = std::max(lineHeight, h);
    // The loop stops once nothing fits; otherwise a word that cannot be placed would loop forever.
    while (!remaining.empty() && taken > 0) {
      h = g.CalculateText(remaining, TRectF{0, 0, 10000, 10000}).Bottom;
      box = {L + item.Offset, box.Bottom, R, box.Bottom + h};
      lineHeight = std::max(lineHeight, h);
      left = g.CalculateText(remaining, box, 1, 0);
      taken = remaining.size() - static_cast<size_t>(std::max(left, 0));
      lines.push_back({box, remaining.substr(0, taken)});
      remaining.erase(0, taken);
    }

    for (size_t i = 0; i < lines.size(); ++i) {
      TRectF& bi = lines[i].box;
      // The overflowing box and every later one are restacked from T with their heights kept, and
      // a new page is requested.
      if (paging && bi.Bottom > B) {
        float top = T;
        for (size_t k = i; k < lines.size(); ++k) {
          float height = lines[k].box.Height();
          lines[k].box.Top = top;
          lines[k].box.Bottom = top + height;
          top += height;
        }
        y = T;
        RequestNewPage(*APDFLib);
      }
      const UString& ti = lines[i].text;
      TRectF measured = g.CalculateText(ti, bi);
      float wi = measured.Width(), hi = measured.Height();
      if (!Calculate) {
        // The background covers only the measured text and follows the alignment within the box.
        if (item.BackgroundColor != 0) {
          TRectF bg{bi.Left, bi.Top, bi.Left + wi, bi.Top + hi};
          if (align == TDvxGraphicsTextAlign::gtaTrailing)
            bg = {bi.Right - wi, bi.Top, bi.Right, bi.Top + hi};
          else if (align == TDvxGraphicsTextAlign::gtaCenter)
            bg = {bi.Left + (bi.Width() - wi) / 2, bi.Top, bi.Left + (bi.Width() + wi) / 2, bi.Top + hi};
          g.GetStroke().SetColor(0);
          g.GetFill().SetColor(item.BackgroundColor);
          g.GetFill().SetColorTo(0);
          g.DrawRectangle(bg);
        }
        TRectF textBox = bi;
        // A subscript is drawn 0.7 of the box height lower, a superscript 0.3 higher.
        if (item.Subscript)
          textBox.Offset(0, 0.7f * bi.Height());
        else if (item.Superscript)
          textBox.Offset(0, -0.3f * bi.Height());
        g.SetAlignment(align);
        if (item.IsUrl)
          g.AddURL(ti, item.URL, textBox);
        else
          g.DrawText(ti, textBox, false);
      }
      // The pen ends after the last line's text, at that line's top, so the next run continues on
      // the same line.
      x = bi.Left + wi;
      y = bi.Top;
      largestRight = std::max(largestRight, x);
      largestBottom = std::max(largestBottom, bi.Top + hi);
      lineHeight = std::max(lineHeight, hi);
    }
  }
  // Right and bottom are the furthest extents reached. Both start at 0, not at the rectangle's
  // edges.
  return {L, T, largestRight, largestBottom};
}

plat::TRectF TDvxPDFGraphicsLibHTMLEngine::DrawHTMLText(IDvxCustomPDFLib* APDFLib, const UString& Text,
                                                        plat::TPointF Point,
                                                        const TDvxBitmapContainer* ABitmapContainer, float AScale,
                                                        bool Calculate, bool AAllowFiles) {
  // Draws at a point by using a 10000×10000 box with paging off.
  return DrawHTMLText(APDFLib, Text, TRectF{Point.X, Point.Y, Point.X + 10000, Point.Y + 10000}, ABitmapContainer,
                      false, AScale, Calculate, AAllowFiles);
}

// ---- the drawing library's HTML operations ----

plat::TRectF TDvxGeneralPDFGraphicsLib::DrawHTMLText(const UString& AText, plat::TPointF APoint, float AScale,
                                                     bool ACalculate) {
  // The result is kept in FTextRect as well as returned.
  FTextRect = TDvxPDFGraphicsLibHTMLEngine::DrawHTMLText(FPDFLib, AText, APoint, BitmapContainer(), AScale, ACalculate,
                                                         FAllowHTMLImageFiles);
  return FTextRect;
}

plat::TRectF TDvxGeneralPDFGraphicsLib::DrawHTMLText(const UString& AText, const TRectF& ARect, bool APaging,
                                                     float AScale, bool ACalculate) {
  FTextRect = TDvxPDFGraphicsLibHTMLEngine::DrawHTMLText(FPDFLib, AText, ARect, BitmapContainer(), APaging, AScale,
                                                         ACalculate, FAllowHTMLImageFiles);
  return FTextRect;
}

}  // namespace pdf
