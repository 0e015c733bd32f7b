/*
 * Builds RTF text piece by piece: the Add* methods append control words and escaped text to text_,
 * and register each font, colour and list in a table the first time it is used. GetText then puts
 * the header, the font, colour and list tables and text_ together, since the tables are only
 * complete once the body is written. Emit tracks newLine_ and previousKeyword_, so that an
 * alignment at a paragraph start gets \pard and text after a control word gets its delimiting
 * space. StartBullet or AddListItem, then NextBullet or AddListItem, BreakListItem and EndBullet
 * share startBullet_, itemLevel_ and itemBroken_: an item's paragraph end is written when the next
 * item starts, unless BreakListItem already wrote it. Reset returns all of this state to that of
 * an empty document.
 */
#include "richedit/RTFEngine.h"

#include <QImage>
#include <QPainter>
#include <algorithm>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Math.h"
#include "richedit/MarkupText.h"

namespace richedit {

namespace {

// The largest side, in pixels, of a picture AddBitmap writes; larger pictures are scaled down to
// it.
constexpr int kMaxPictureSide = 500;

// Two upper-case hex digits of the low byte of v, e.g. 59 gives "3B"; bits above the low byte are
// ignored.
UString Hex2(int32_t v) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  return UString{kHex[(v >> 4) & 15], kHex[v & 15]};
}

// Label text inside a \leveltext group, where ";" ends the group.
UString LevelText(UStringView text) { return TRTFEngine::NameToRTF(text, TRTFEngine::TSemicolon::Escape); }

// The RTF \levelnfc code of a numbering; Text has no code of its own and falls out of the switch
// to 255.
int32_t LevelNfc(TLabelNumbering n) {
  switch (n) {
    case TLabelNumbering::Decimal: return 0;
    case TLabelNumbering::UpperRoman: return 1;
    case TLabelNumbering::LowerRoman: return 2;
    case TLabelNumbering::UpperLetter: return 3;
    case TLabelNumbering::LowerLetter: return 4;
    case TLabelNumbering::Bullet: return 23;
    case TLabelNumbering::Text: break;
  }
  return 255;
}

// Tells ParseListLabel to read letters such as "iv" as roman numerals rather than as letter
// labels.
bool IsRoman(TLabelNumbering n) { return n == TLabelNumbering::UpperRoman || n == TLabelNumbering::LowerRoman; }

// Whether the labels of a numbering count: numbers, letters, roman numerals.
bool IsCounted(TLabelNumbering n) { return n != TLabelNumbering::Bullet && n != TLabelNumbering::Text; }

// A link target inside the quotes of a field instruction: a quote would end
// it, so it is written as a URL writes one (readers take no other escape
// there), marked by a group other readers skip, so that our reader tells
// it from a %22 of the target's own; all else stays as it is.
UString LinkTarget(UStringView link) {
  UString out;
  size_t from = 0;
  // Splits at each quote; "from <= size" lets a quote at the very end still pass once more, so a"b
  // gives a%22{\*\dvxquote}b and a trailing quote leaves an empty last piece.
  for (size_t at = link.find(u'"'); from <= link.size(); at = link.find(u'"', from)) {
    out += TRTFEngine::NameToRTF(link.substr(from, at == UStringView::npos ? UStringView::npos : at - from),
                                 TRTFEngine::TSemicolon::Keep);
    if (at == UStringView::npos) break;
    out += u"%22{\\*\\dvxquote}";
    from = at + 1;
  }
  return out;
}

}  // namespace

// The list and override groups of list n: nine levels, each with the
// numbering of its first item; a level no item used is a bullet.
UString TRTFEngine::ListGroups(int32_t n, const TList& list) {
  // The list is numbered n both as \listid and as \ls, so the override group maps the one to the
  // other.
  const UString id = Num(n);
  UString s = u"{\\*\\listtable{\\list\\listtemplateid" + id + u"\\listhybrid";
  for (int32_t level = 0; level < static_cast<int32_t>(list.levels.size()); ++level) {
    const TListLevel& lv = list.levels[static_cast<size_t>(level)];
    TListLabel label = lv.label;
    UString glyph = lv.glyph;
    // A level no item defined is written as a one-character bullet prefix with no glyph, so every
    // level still has a valid \leveltext.
    if (!lv.defined) {
      label = TListLabel{};
      label.Prefix = u"\u2022";
      glyph.clear();
    }
    const int32_t nfc = LevelNfc(label.Numbering);
    // Each level is indented another 720 twips; e.g. for n 2, level 3 gets \li2880 and template id
    // 23, while level 0 reuses the list's own id.
    const UString indent = Num(720 * (level + 1));
    const UString templ = level == 0 ? id : Num(n * 10 + level);
    s += u"{\\listlevel\\levelnfc" + Num(nfc) + u"\\levelnfcn" + Num(nfc) +
         u"\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat" + Num(label.Value) +
         u"\\levelspace360\\levelindent0";
    if (label.Numbering == TLabelNumbering::Bullet || label.Numbering == TLabelNumbering::Text) {
      if (label.Numbering == TLabelNumbering::Bullet) s += u"{\\*\\levelmarker \\{check\\}}";
      // The first byte of \leveltext is the length of the label: the prefix length, or 1 when a
      // glyph such as 'B7 is written as the single escaped byte \'B7.
      const int32_t length = glyph.empty() ? static_cast<int32_t>(label.Prefix.size()) : 1;
      s += u"{\\leveltext\\leveltemplateid" + templ + u"\\'" + Hex2(length) +
           (glyph.empty() ? LevelText(label.Prefix) : u"\\" + glyph) + u";}{\\levelnumbers;}";
    } else {
      // A numbered label is prefix, one placeholder byte \'0N for level N, then suffix;
      // \levelnumbers gives the 1-based position of that placeholder, e.g. prefix "" and suffix
      // "." at level 0 give \'02\'00. and \'01.
      const int32_t length = static_cast<int32_t>(label.Prefix.size() + 1 + label.Suffix.size());
      s += u"{\\leveltext\\leveltemplateid" + templ + u"\\'" + Hex2(length) + LevelText(label.Prefix) +
           u"\\'" + Hex2(level) + LevelText(label.Suffix) + u";}{\\levelnumbers\\'" +
           Hex2(static_cast<int32_t>(label.Prefix.size() + 1)) + u";}";
    }
    // A hanging first line of 360 twips places the label to the left of the indented text.
    s += u"\\fi-360\\li" + indent + u"\\lin" + indent + u" }";
  }
  s += u"{\\listname ;}\\listid" + id + u"}}";
  s += u"{\\*\\listoverridetable{\\listoverride\\listid" + id + u"\\listoverridecount0\\ls" + id + u"}}";
  return s;
}

namespace {

// Whether the text ends in a control word (a backslash, letters and an
// optional signed number), which the next text must be set apart from.
bool EndsInControlWord(UStringView text) {
  // Walks back over digits, an optional minus that stands before digits, then letters; e.g.
  // "\fs24" gives true.
  size_t i = text.size();
  while (i > 0 && text[i - 1] >= u'0' && text[i - 1] <= u'9') --i;
  if (i > 0 && i < text.size() && text[i - 1] == u'-') --i;
  const size_t letters = i;
  while (i > 0 && ((text[i - 1] >= u'a' && text[i - 1] <= u'z') || (text[i - 1] >= u'A' && text[i - 1] <= u'Z'))) --i;
  // No letters, or letters not preceded by a backslash, such as text ending in "}" or "\{", is not
  // a control word.
  if (i == letters || i == 0 || text[i - 1] != u'\\') return false;
  // An escaped backslash before the letters makes them text.
  size_t slashes = 0;
  while (i > slashes && text[i - 1 - slashes] == u'\\') ++slashes;
  // An odd number of backslashes means the last one starts the word; "\\fs" has two, so "fs" is
  // text.
  return slashes % 2 == 1;
}

}  // namespace

// Everything a document collects, so one engine can write another document after this.
void TRTFEngine::Reset() {
  fonts_.clear();
  colors_.clear();
  lists_.clear();
  text_.clear();
  newLine_ = true;
  previousKeyword_ = true;
  startBullet_ = false;
  itemLevel_ = 0;
  itemBroken_ = false;
  bulletChar_.clear();
  bulletFont_.clear();
  startTable_ = startRow_ = withBorders_ = false;
  tableAlignment_ = TAlignment::taLeftJustify;
  tableWidth_ = 0;
  currentCol_ = -1;
  columns_.clear();
}

// At 96 pixels and 1440 twips to the inch, a pixel is 15 twips, e.g. 20 pixels give 300 twips;
// TwipsToPixels is the inverse.
int32_t TRTFEngine::PixelsToTwips(double pixels) { return static_cast<int32_t>(plat::Round(pixels / 96.0 * 1440.0)); }
int32_t TRTFEngine::TwipsToPixels(double twips) { return static_cast<int32_t>(plat::Round(twips * 96.0 / 1440.0)); }

UString TRTFEngine::TextToRTF(UStringView text) {
  UString out;
  out.reserve(text.size());
  for (char16_t c : text) {
    switch (c) {
      case u'\\': out += u"\\\\"; break;
      case u'{': out += u"\\{"; break;
      case u'}': out += u"\\}"; break;
      case u'\r': out += u"\\par "; break;
      case u'\n': break;
      default:
        if (c > 255) out += u"\\u" + Num(c) + u"G";
        else out += c;
    }
  }
  return out;
}

// Semicolons are kept with Keep, escaped as \'3b with Escape, and dropped with any other mode,
// since a bare ";" ends a table entry or group.
UString TRTFEngine::NameToRTF(UStringView text, TSemicolon semicolon) {
  UString out;
  out.reserve(text.size());
  for (char16_t c : text) {
    if (c == u'\\' || c == u'{' || c == u'}') {
      out += u'\\';
      out += c;
    } else if (c == u';' && semicolon != TSemicolon::Keep) {
      if (semicolon == TSemicolon::Escape) out += u"\\'3b";
    } else if (c < 0x20 || (c >= 0xA0 && c <= 0xFF)) {
      // Control characters and the upper half of Latin-1 as bytes of the
      // code page the header announces, where both agree with Unicode.
      out += u"\\'" + Hex2(c);
    } else if (c >= 0x80) {
      // Signed 16 bits, as readers expect; "?" for those that skip it.
      out += u"\\u" + Num(static_cast<int16_t>(c)) + u"?";
    } else {
      out += c;
    }
  }
  return out;
}

// Only Text tokens are escaped; keywords and alignments are written as given.
void TRTFEngine::Emit(UStringView value, TToken kind) {
  UString v = kind == TToken::Text ? TextToRTF(value) : UString(value);
  // \pard resets the paragraph formatting only at a paragraph start, so an alignment written
  // mid-paragraph keeps the paragraph's list membership.
  if (kind == TToken::Alignment && newLine_) v = u"\\pard" + v;
  // The space that ends a control word; after a group's closing brace it
  // would be text of its own.
  if (kind == TToken::Text && previousKeyword_ && EndsInControlWord(text_)) v = u" " + v;
  text_ += v;
  // Any non-text token counts as a keyword here; whether a space is needed is settled by
  // EndsInControlWord, so text after "\tab}" gets no space but text after "\b" does.
  previousKeyword_ = kind != TToken::Text;
  if (kind != TToken::LineEnd) newLine_ = false;
}

// Case-insensitive linear search; a family seen before gets its first index, so \fN numbers follow
// the order of first use.
int32_t TRTFEngine::FontIndex(UStringView family) {
  for (size_t i = 0; i < fonts_.size(); ++i)
    if (plat::SameText(fonts_[i], family)) return static_cast<int32_t>(i);
  fonts_.emplace_back(family);
  return static_cast<int32_t>(fonts_.size() - 1);
}

// Packs the colour as 0x00BBGGRR, the order ColorTableText unpacks; alpha is dropped, so colours
// that differ only in alpha share one entry.
int32_t TRTFEngine::ColorIndex(plat::TAlphaColor c) {
  const uint32_t key = (static_cast<uint32_t>(plat::BlueOf(c)) << 16) | (static_cast<uint32_t>(plat::GreenOf(c)) << 8) |
                       plat::RedOf(c);
  auto it = std::find(colors_.begin(), colors_.end(), key);
  if (it != colors_.end()) return static_cast<int32_t>(it - colors_.begin());
  colors_.push_back(key);
  return static_cast<int32_t>(colors_.size() - 1);
}

void TRTFEngine::AddFontName(UStringView family) { Keyword(u"\\f" + Num(FontIndex(family))); }
void TRTFEngine::AddForeColor(plat::TAlphaColor c) { Keyword(u"\\cf" + Num(ColorIndex(c))); }
void TRTFEngine::AddBackGroundColor(plat::TAlphaColor c) { Keyword(u"\\chshdng0\\chcbpat" + Num(ColorIndex(c))); }
void TRTFEngine::AddHighLightColor(plat::TAlphaColor c) {
  // A colour of 0 writes \highlight0 without registering a colour in the table.
  Keyword(c == 0 ? UString(u"\\highlight0") : u"\\highlight" + Num(ColorIndex(c)));
}
void TRTFEngine::AddFontSize(int32_t halfPoints) { Keyword(u"\\fs" + Num(halfPoints)); }
void TRTFEngine::AddIndent(int32_t pixels) { Keyword(u"\\li" + Num(PixelsToTwips(pixels))); }

void TRTFEngine::AddHAlignment(TAlignment a) {
  switch (a) {
    case TAlignment::taLeftJustify: Emit(u"\\ql", TToken::Alignment); break;
    case TAlignment::taRightJustify: Emit(u"\\qr", TToken::Alignment); break;
    case TAlignment::taCenter: Emit(u"\\qc", TToken::Alignment); break;
  }
}

void TRTFEngine::AddHAlignment(plat::TTextAlign a) {
  switch (a) {
    case plat::TTextAlign::Center: Emit(u"\\qc", TToken::Alignment); break;
    case plat::TTextAlign::Leading: Emit(u"\\ql", TToken::Alignment); break;
    case plat::TTextAlign::Trailing: Emit(u"\\qr", TToken::Alignment); break;
  }
}

// Emit leaves newLine_ as it was for a LineEnd token, so it is set here to make the next alignment
// start with \pard.
void TRTFEngine::AddNewLine() {
  Emit(u"\\par", TToken::LineEnd);
  newLine_ = true;
}

// A line break inside a paragraph: the alignment written after it is the
// paragraph's, without a \pard that would take the paragraph out of its list.
void TRTFEngine::AddLine() { Emit(u"\\line", TToken::Keyword); }

void TRTFEngine::AddText(UStringView text) { Emit(text, TToken::Text); }

// Appends to text_ directly, bypassing Emit, so newLine_ and previousKeyword_ keep their values;
// the size is in half points, e.g. 12 gives \fs24.
void TRTFEngine::AddHyperLink(UStringView link, UStringView text, const TFont& font, plat::TAlphaColor urlColor) {
  const UString a = Num(FontIndex(font.Family));
  const UString b = Num(ColorIndex(urlColor));
  const UString s = Num(plat::Round(font.Size * 2.0));
  text_ += u"{\\field{\\*\\fldinst {\\rtlch \\af" + a + u"\\afs" + s + u"\\ltrch \\f" + a + u"\\fs" + s +
           u"  HYPERLINK \"" + LinkTarget(link) + u"\" }}{\\fldrslt {\\rtlch \\af" + a + u"\\afs" + s + u" \\ltrch \\f" +
           a + u"\\fs" + s + u"\\ul\\cf" + b + u" " + TextToRTF(text) + u"}}}";
}

// An empty bitmap writes nothing and returns an empty string; otherwise the group is appended to
// text_ and also returned.
UString TRTFEngine::AddBitmap(const plat::TBitmap& bmp, plat::TAlphaColor background) {
  if (bmp.IsEmpty()) return {};
  int w = bmp.Width(), h = bmp.Height();
  if (w > kMaxPictureSide || h > kMaxPictureSide) {
    // Scale both sides so the larger one is 500 pixels.
    const double r = static_cast<double>(kMaxPictureSide) / std::max(w, h);
    w = std::max(1, static_cast<int>(plat::Round(w * r)));
    h = std::max(1, static_cast<int>(plat::Round(h * r)));
  }
  plat::TBitmap work(w, h);
  // The background is filled first, so transparent pixels come out in the background colour in the
  // PNG.
  work.Clear(background);
  {
    // The painter sits in its own scope so that it has finished drawing before the image is saved.
    QPainter painter(&work.Image());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(0, 0, w, h), bmp.Image());
  }
  const plat::TBytes png = work.SaveToBytes(plat::TImageFormat::Png);
  UString g = u"{\\sb0\\li0\\sl0\\slmult0 {\\pict\\pngblip\\picw" + Num(plat::Round(w * 25.3)) + u"\\pich" +
              Num(plat::Round(h * 25.3)) + u"\r\n";
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  // The PNG bytes as two hex digits each, with a line break after every 64 bytes and after the
  // last.
  for (size_t i = 0; i < png.size(); ++i) {
    g += kHex[png[i] >> 4];
    g += kHex[png[i] & 15];
    if (i % 64 == 63 || i + 1 == png.size()) g += u"\r\n";
  }
  g += u"030000000000}}\r\n";
  text_ += g;
  return g;
}

void TRTFEngine::StartBullet(bool number, UStringView fontName, int32_t charNo, plat::TAlphaColor color) {
  // Does nothing while a list is open or without a font name, so nested calls keep the first list.
  if (startBullet_ || fontName.empty()) return;
  bulletFont_ = u"\\f" + Num(FontIndex(fontName));
  const int32_t c = ColorIndex(color);
  static const char16_t* const kGlyphs[] = {u"'BA", u"'B7", u"'AD", u"'7E", u"'2A"};
  if (charNo >= 0 && charNo < 5) bulletChar_ = kGlyphs[charNo];
  // A numbered list takes no glyph; bulletChar_ otherwise keeps its value from an earlier list
  // until Reset.
  if (number) bulletChar_ = u"'00";
  // A glyph number without a glyph (the HTML dialect's lists) takes the
  // bullet; an empty glyph would turn the marker into an escaped backslash.
  if (bulletChar_.empty()) bulletChar_ = u"'B7";
  TList list;
  TListLevel& first = list.levels[0];
  first.defined = true;
  if (number) {
    first.label.Numbering = TLabelNumbering::Decimal;
    first.label.Suffix = u".";
  } else {
    first.glyph = bulletChar_;
  }
  lists_.push_back(std::move(list));
  // The 1-based number of the new list, the same n that GetText passes to ListGroups for it.
  const UString n = Num(static_cast<int64_t>(lists_.size()));
  UString item = u"\\ls" + n + u"\\ilvl0\\cf" + Num(c);
  if (number) item += u"{\\listtext" + bulletFont_ + u" 1.\\tab}";
  else item += u"{\\listtext" + bulletFont_ + u" \\" + bulletChar_ + u"\\tab}";
  Keyword(item);
  startBullet_ = true;
  itemLevel_ = 0;
  itemBroken_ = false;
}

void TRTFEngine::NextBullet(bool number, int32_t index) {
  if (!startBullet_) return;
  // The backslash before CR LF ends the previous item's paragraph, unless BreakListItem already
  // ended it.
  UString item = itemBroken_ ? UString() : UString(u"\\\r\n");
  // Labels count from index + 1, so index 0 writes "1.".
  if (number) item += u"{\\listtext" + bulletFont_ + u" " + Num(index + 1) + u".\\tab}";
  else item += u"{\\listtext" + bulletFont_ + u" \\" + bulletChar_ + u"\\tab}";
  Keyword(item);
  itemBroken_ = false;
}

void TRTFEngine::AddListItem(UStringView label, UStringView glyph, int32_t level, UStringView labelFont,
                             plat::TAlphaColor color) {
  // Levels outside 0..8 are clamped to the nearest of them.
  level = std::clamp(level, 0, 8);
  TList* list = startBullet_ && !lists_.empty() ? &lists_.back() : nullptr;
  TListLabel read;
  bool fits = true;
  if (list && list->levels[static_cast<size_t>(level)].defined) {
    const TListLevel& lv = list->levels[static_cast<size_t>(level)];
    read = ParseListLabel(label, IsRoman(lv.label.Numbering));
    fits = lv.glyph == glyph && (!glyph.empty() || read == lv.label);
    // Readers count a level's items on from its start: a number they would
    // not count to is the start of a list of its own.
    if (fits && glyph.empty() && IsCounted(read.Numbering))
      fits = read.Value == (lv.last ? *lv.last + 1 : lv.label.Value);
  } else {
    read = ParseFirstListLabel(label);
  }
  // An item with a glyph keeps its label text as a prefix without any number.
  if (!glyph.empty()) {
    read = TListLabel{};
    read.Prefix = UString(label);
  }
  UString item;
  if (list && !itemBroken_) item += u"\\\r\n";  // the paragraph end of the item before
  // A new list starts with the first item, and again whenever an item does not fit the open one.
  if (!list || !fits) {
    lists_.emplace_back();
    list = &lists_.back();
    item += u"\\ls" + Num(static_cast<int64_t>(lists_.size())) + u"\\ilvl" + Num(level) + u"\\cf" +
            Num(ColorIndex(color));
  } else if (level != itemLevel_) {
    item += u"\\ilvl" + Num(level);
  }
  TListLevel& lv = list->levels[static_cast<size_t>(level)];
  if (!lv.defined) {
    lv.defined = true;
    lv.label = read;
    lv.glyph = UString(glyph);
  }
  lv.last = read.Value;
  // Reset so that a deeper level entered again counts from its start rather than continuing.
  for (int32_t deeper = level + 1; deeper < static_cast<int32_t>(list->levels.size()); ++deeper)
    list->levels[static_cast<size_t>(deeper)].last.reset();
  if (!glyph.empty()) {
    bulletFont_ = u"\\f" + Num(FontIndex(u"Symbol"));
    item += u"{\\listtext" + bulletFont_ + u" \\" + UString(glyph) + u"\\tab}";
  } else {
    // An empty label font falls back to \f0, the first font registered.
    bulletFont_ = u"\\f" + Num(labelFont.empty() ? 0 : FontIndex(labelFont));
    item += u"{\\listtext" + bulletFont_ + u" " + NameToRTF(label, TSemicolon::Keep) + u"\\tab}";
  }
  Keyword(item);
  startBullet_ = true;
  itemLevel_ = level;
  itemBroken_ = false;
}

// Writes the item's paragraph end early, once; NextBullet and AddListItem then omit theirs.
void TRTFEngine::BreakListItem() {
  if (!startBullet_ || itemBroken_) return;
  Keyword(u"\\\r\n");
  itemBroken_ = true;
}

void TRTFEngine::EndBullet() {
  if (!startBullet_) return;
  // \pard\ltrpar clears the list's paragraph formatting for the text that follows.
  Keyword(u"\\par\\pard\\ltrpar");
  startBullet_ = false;
  itemBroken_ = false;
}

UString TRTFEngine::FontTableText() const {
  if (fonts_.empty()) return {};
  UString s = u"{\\fonttbl";
  // Font names lose their semicolons, since a ";" ends each entry.
  for (size_t i = 0; i < fonts_.size(); ++i) s += u"{\\f" + Num(static_cast<int64_t>(i)) + u"\\fnil " + NameToRTF(fonts_[i], TSemicolon::Drop) + u";}";
  return s + u"}";
}

UString TRTFEngine::ColorTableText() const {
  if (colors_.empty()) return {};
  UString s = u"{\\colortbl ";
  for (uint32_t k : colors_)
    s += u"\\red" + Num(k & 0xFF) + u"\\green" + Num((k >> 8) & 0xFF) + u"\\blue" + Num((k >> 16) & 0xFF) + u";";
  return s + u"}";
}

// The tables are assembled only here, after the body, since the body registers the fonts, colours
// and lists it uses.
UString TRTFEngine::GetText() const {
  UString s = u"{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033";
  s += FontTableText();
  s += ColorTableText();
  for (size_t i = 0; i < lists_.size(); ++i) s += ListGroups(static_cast<int32_t>(i + 1), lists_[i]);
  s += u"\\viewkind4\\uc1";
  s += text_;
  s += u"\\par}";
  return s;
}

// The body without its header or list tables, with the font and colour tables returned separately.
void TRTFEngine::GetBuffer(UString& buffer, UString& fontTable, UString& colorTable) const {
  buffer = text_;
  fontTable = FontTableText();
  colorTable = ColorTableText();
}

void TRTFEngine::SaveToFile(const std::filesystem::path& fileName) const {
  // Converted to ANSI with a CR LF after the closing brace.
  std::string bytes = plat::ToAnsi(GetText() + u"\r\n");
  try {
    plat::WriteFileAtomically(fileName, bytes.data(), bytes.size());
  } catch (const plat::EWriteError&) {
    // A write error already carries its own message and is passed on unchanged; other platform
    // errors become one naming the file.
    throw;  // names the file, the reason and that the old file was kept
  } catch (const plat::Exception&) {
    throw plat::EInOutError(u"Cannot Create " + plat::FromUtf8(fileName.string()));
  }
}

void TRTFEngine::SaveToStream(plat::TStream* stream) const {
  // A null stream writes nothing.
  if (!stream) return;
  const UString t = GetText();
  std::string bytes(t.size(), '\0');
  // Only the low byte of each UTF-16 unit is written, one byte per unit.
  for (size_t i = 0; i < t.size(); ++i) bytes[i] = static_cast<char>(t[i] & 0xFF);
  stream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

}  // namespace richedit
