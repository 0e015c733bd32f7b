// The engine's table output, its HTML dialect and the merging of another
// engine's RTF.
#include <algorithm>
#include <map>

#include "richedit/RTFEngine.h"
#include "richedit/MarkupText.h"

namespace richedit {

namespace {

// Single solid borders, 10 twips wide, on a cell's left, top, right and bottom, all in colour 0 of
// the colour table. They follow each \cellx when the table has borders, both in the first row
// definition and in each row's repeated definition.
constexpr char16_t kBorders[] =
    u"\\clbrdrl\\brdrw10\\brdrs\\brdrcf0\\clbrdrt\\brdrw10\\brdrs\\brdrcf0\\clbrdrr\\brdrw10\\brdrs\\brdrcf0"
    u"\\clbrdrb\\brdrw10\\brdrs\\brdrcf0";

}  // namespace

// ------------------------------------------------------------ tables

UString TRTFEngine::RowAlignWord() const {
  // A row aligns by the table's alignment: right and centre map to their row words, and any other
  // value falls back to left.
  switch (tableAlignment_) {
    case TAlignment::taRightJustify: return u"\\trqr";
    case TAlignment::taCenter: return u"\\trqc";
    default: return u"\\trql";
  }
}

// Writes a row definition with no cells yet. AddColumn then appends one \cellx per column, so
// columns must be added before StartRow. Calling it again starts the width and the column list
// from zero.
void TRTFEngine::StartTable(TAlignment align, bool withBorders) {
  startTable_ = true;
  withBorders_ = withBorders;
  tableAlignment_ = align;
  tableWidth_ = 0;
  columns_.clear();
  currentCol_ = -1;
  // \trgaph108 puts a 108-twip half gap between cells. \trleft-108 shifts the row left by the same
  // amount.
  UString s = u"\\trowd\\trgaph108\\trleft-108" + RowAlignWord();
  if (withBorders) s += UString(kBorders) + u" ";
  Keyword(s);
}

// \cellx takes a cell's right edge, so widths add up: columns of 2000 and 3000 twips give
// \cellx2000, then \cellx5000. The edge is kept for the definition EndRow repeats.
void TRTFEngine::AddColumn(int32_t colWidth) {
  tableWidth_ += colWidth;
  columns_.push_back(TColumn{tableWidth_, false, 0});
  UString s = u"\\cellx" + Num(tableWidth_);
  if (withBorders_) s += UString(kBorders) + u" ";
  Keyword(s);
}

// Every column's colour is cleared, so AddCellColor colours this row only. currentCol_ 0 marks the
// first cell.
void TRTFEngine::StartRow() {
  startRow_ = true;
  currentCol_ = 0;
  for (TColumn& c : columns_) c.hasColor = false;
  Keyword(u"\\pard\\intbl ");
}

// There is no check against the column count here; AddCellColor and EndRow cope with a currentCol_
// past the last column.
void TRTFEngine::NextCell() {
  ++currentCol_;
  Keyword(u"\\cell ");
}

// Ignored outside a row, and when more NextCell calls than columns have moved currentCol_ past the
// last column.
void TRTFEngine::AddCellColor(plat::TAlphaColor c) {
  if (!startRow_ || currentCol_ < 0 || currentCol_ >= static_cast<int32_t>(columns_.size())) return;
  columns_[static_cast<size_t>(currentCol_)].hasColor = true;
  columns_[static_cast<size_t>(currentCol_)].color = c;
}

void TRTFEngine::EndRow() {
  if (!startRow_) return;
  UString s;
  // Closes the cells not yet ended. With 3 columns and one NextCell (currentCol_ 1), two " \cell"
  // are written, for cells 1 and 2.
  for (int32_t i = std::max(0, currentCol_); i < static_cast<int32_t>(columns_.size()); ++i) s += u" \\cell";
  // After the cells, the row properties are written again and end in \row. This time each cell
  // gets a shading pattern that carries the row's colours.
  s += u"\\pard \\intbl {\\rtlch \\af0 \\ltrch \\trowd \\ltrrow \\ts15\\trgaph108\\trleft-108" + RowAlignWord();
  if (withBorders_) s += kBorders;
  for (const TColumn& c : columns_) {
    // A cell with no colour takes ColorIndex of opaque white, so every cell has a pattern.
    // \clshdng10000 shades it fully in that colour.
    const UString index = Num(ColorIndex(c.hasColor ? c.color : 0xFFFFFFFFu));
    s += u"\\clcfpat" + index + u"\\clshdng10000\\clcfpatraw" + index + u"\\clshdngraw10000 ";
    s += u" \\cellx" + Num(c.rightEdge);
    if (withBorders_) s += kBorders;
  }
  s += u"\\row }";
  Keyword(s);
  // Clearing startRow_ makes a second EndRow do nothing. currentCol_ -1 makes AddCellColor ignore
  // calls until the next StartRow.
  startRow_ = false;
  currentCol_ = -1;
}

// Ends the current row, if any, and starts the next one on the same column definition.
void TRTFEngine::AddRow() {
  EndRow();
  StartRow();
}

void TRTFEngine::EndTable() {
  if (!startTable_) return;
  // \pard leaves the table's cell mode, and \par ends the paragraph after the table.
  Keyword(u"\\pard\\par");
  startTable_ = false;
}

// Writes a fresh row definition with the same alignment and borders. It clears columns_, so every
// column must be added again. It has an effect only while a table is open.
void TRTFEngine::ReDefColWidth() {
  if (startTable_) StartTable(tableAlignment_, withBorders_);
}

// ------------------------------------------------------------ HTML dialect

void TRTFEngine::AddHTML(UStringView html) {
  UString s(html);
  static const std::pair<const char16_t*, const char16_t*> kEntities[] = {
      {u"&amp;", u"&&"},    {u"&quot;", u"\""},   {u"&sect;", u"\u00A7"}, {u"&permil;", u"\u2030"},
      {u"&reg;", u"\u00AE"}, {u"&copy;", u"\u00A9"}, {u"&para;", u"\u00B6"}, {u"&trade;", u"\u2122"},
      {u"&euro;", u"\u20AC"}, {u"&nbsp;", u" "},     {u"&lt;", u"<"},        {u"&gt;", u">"},
  };
  // Entities are decoded in the text between tags, so "&lt;" stays text.
  auto decode = [&](UString t) {
    // Each entity is replaced throughout the piece, one after another in table order.
    for (auto& [from, to] : kEntities) t = plat::StringReplaceAll(t, from, to);
    return t;
  };
  // Line ends of every kind become <BR> tags, so each is written as a line break. CRLF is replaced
  // first so that it gives one break, not two.
  s = plat::StringReplaceAll(s, u"\r\n", u"<BR>");
  s = plat::StringReplaceAll(s, u"\r", u"<BR>");
  s = plat::StringReplaceAll(s, u"\n", u"<BR>");

  // Keys are upper case because the COLOR value is upper-cased before lookup, so "clRed" matches
  // as well.
  static const std::map<UString, plat::TAlphaColor> kColorNames = {
      {u"CLRED", 0xFFFF0000u},   {u"CLBLACK", 0xFF000000u},  {u"CLBLUE", 0xFF0000FFu},   {u"CLGREEN", 0xFF008000u},
      {u"CLAQUA", 0xFF00FFFFu},  {u"CLYELLOW", 0xFFFFFF00u}, {u"CLFUCHSIA", 0xFFFF00FFu}, {u"CLWHITE", 0xFFFFFFFFu},
      {u"CLLIME", 0xFF00FF00u},  {u"CLSILVER", 0xFFC0C0C0u}, {u"CLGRAY", 0xFF808080u},   {u"CLOLIVE", 0xFF808000u},
      {u"CLNAVY", 0xFF000080u},  {u"CLPURPLE", 0xFF800080u}, {u"CLTEAL", 0xFF008080u},   {u"CLMAROON", 0xFF800000u},
  };
  // The attribute value of NAME=value or NAME="value" in a tag, or empty.
  auto attribute = [](const UString& tag, const UString& upperTag, UStringView name) -> UString {
    // The name is found in the upper-cased tag, so it matches in any case. The value is cut from
    // the original tag, which keeps its case.
    size_t at = upperTag.find(UString(name) + u"=");
    if (at == UString::npos) return {};
    size_t v = at + name.size() + 1;
    if (v < tag.size() && (tag[v] == u'"' || tag[v] == u'\'')) {
      const char16_t q = tag[v];
      // A value whose closing quote is missing runs to the end of the tag.
      size_t end = tag.find(q, v + 1);
      return tag.substr(v + 1, end == UString::npos ? UString::npos : end - v - 1);
    }
    // An unquoted value ends at the next space or at the tag's end. For example, "FONT SIZE=3
    // COLOR=red" gives "3" for SIZE.
    size_t end = tag.find(u' ', v);
    return tag.substr(v, end == UString::npos ? UString::npos : end - v);
  };

  // The font a FONT tag changed, kept so that its closing tag can undo the change. The base is
  // black, 24 half-points (12 pt) and no face.
  struct TFontState {
    UString face;
    plat::TAlphaColor color = 0xFF000000u;
    int32_t halfPoints = 24;
  };
  TFontState base;
  std::vector<TFontState> fontStack;
  TFontState current = base;
  UString link, linkText;
  // inZ drops the text between Z tags. firstItem stays set until the first LI of a UL, so that
  // item writes no line break before it.
  bool inLink = false, inZ = false, firstItem = false;

  size_t i = 0;
  while (i < s.size()) {
    if (s[i] != u'<') {
      size_t end = s.find(u'<', i);
      UString text = decode(s.substr(i, end == UString::npos ? UString::npos : end - i));
      i = end == UString::npos ? s.size() : end;
      // The text is decoded and i advances even when the text is dropped.
      if (inZ) continue;
      // Link text is collected until </A>, then written as one piece with its hyperlink.
      if (inLink) linkText += text;
      else AddText(text);
      continue;
    }
    size_t close = s.find(u'>', i);
    // A "<" with no ">" after it is written, with everything after it, as text without entity
    // decoding, and the loop ends.
    if (close == UString::npos) {
      AddText(s.substr(i));
      break;
    }
    const UString tag = s.substr(i + 1, close - i - 1);
    i = close + 1;
    const UString upper = plat::UpperCase(tag);
    const bool closing = !upper.empty() && upper[0] == u'/';
    UString name = closing ? upper.substr(1) : upper;
    // The tag name runs up to the first space; the rest holds the attributes.
    name = name.substr(0, std::min(name.find(u' '), name.size()));
    if (name == u"B") AddBold(!closing);
    else if (name == u"I") AddItalic(!closing);
    else if (name == u"U") AddUnderLine(!closing);
    else if (name == u"S") AddStrikeOut(!closing);
    else if ((name == u"SUB" || name == u"SUP") && closing) AddStrikeOut(false);
    else if (name == u"Z") inZ = !closing;
    else if (name == u"BR") AddNewLine();
    else if (name == u"UL") {
      if (closing) EndBullet();
      else {
        // The list gets the symbol font, character number 7 and the current text colour.
        StartBullet(false, u"Symbol", 7, current.color);
        firstItem = true;
      }
    } else if (name == u"LI") {
      // Each LI after the first in a list, and each closing LI, starts a new line.
      if (closing || !firstItem) AddNewLine();
      if (!closing) firstItem = false;
    } else if (name == u"A") {
      if (!closing) {
        link = attribute(tag, upper, u"HREF");
        linkText.clear();
        inLink = true;
      } else if (inLink) {
        TFont f;
        // The link's face is the current FONT face, else the engine's first font, else
        // kDefaultFontFamily. Its size is half the half-points, so 24 gives 12 pt.
        f.Family = current.face.empty() ? fonts_.empty() ? UString(kDefaultFontFamily) : fonts_[0] : current.face;
        f.Size = static_cast<float>(current.halfPoints) / 2;
        AddHyperLink(link, linkText, f);
        inLink = false;
      }
    } else if (name == u"FONT") {
      if (!closing) {
        // The state before the changes is pushed, so that </FONT> can compare against it and
        // restore it.
        fontStack.push_back(current);
        if (UString face = attribute(tag, upper, u"FACE"); !face.empty()) {
          current.face = face;
          AddFontName(face);
        }
        if (UString color = plat::UpperCase(attribute(tag, upper, u"COLOR")); !color.empty()) {
          plat::TAlphaColor c = 0xFF000000u;
          // "#RRGGBB" is read as hexadecimal through a "$" prefix and ORed with full alpha, so
          // "#FF8000" gives 0xFFFF8000. An unknown name or a malformed value gives black.
          if (color[0] == u'#' && color.size() == 7) {
            int64_t v = 0;
            if (plat::TryStrToInt64(u"$" + color.substr(1), v)) c = 0xFF000000u | static_cast<uint32_t>(v);
          } else if (auto it = kColorNames.find(color); it != kColorNames.end()) {
            c = it->second;
          }
          current.color = c;
          AddForeColor(c);
        }
        if (UString size = attribute(tag, upper, u"SIZE"); !size.empty()) {
          const int32_t v = plat::StrToIntDef(size, 0);
          static const int32_t kSizes[] = {16, 20, 24, 28, 32};
          // Sizes 1 to 5 map to 8, 10, 12, 14 and 16 pt, held in half-points. Any other number
          // counts as points, so SIZE=11 gives 22. A value that is not a number gives 0.
          current.halfPoints = v >= 1 && v <= 5 ? kSizes[v - 1] : v * 2;
          AddFontSize(current.halfPoints);
        }
      } else {
        // An unmatched closing tag restores the base state. Only what differs is written, and an
        // empty face is never written back.
        const TFontState previous = fontStack.empty() ? base : fontStack.back();
        if (!fontStack.empty()) fontStack.pop_back();
        if (previous.face != current.face && !previous.face.empty()) AddFontName(previous.face);
        if (previous.color != current.color) AddForeColor(previous.color);
        if (previous.halfPoints != current.halfPoints) AddFontSize(previous.halfPoints);
        current = previous;
      }
    }
    // Other tags (BODY, P, IMG, HR, SUB, SUP ...) write nothing.
  }
}

// ------------------------------------------------------------ merging RTF

void TRTFEngine::AddRTF(UStringView rtf) {
  const UString src(rtf);
  // The other text's tables: font n and colour n by their order.
  std::vector<UString> otherFonts;
  std::vector<plat::TAlphaColor> otherColors;
  // Fonts are numbered by their order in the table, not by their \fN. Each name is the text after
  // the entry's first space, up to ";}". Reading stops at the first entry that does not fit, so
  // the fonts after it stay unmapped.
  if (size_t ft = src.find(u"{\\fonttbl"); ft != UString::npos) {
    size_t p = ft + 9;
    while (p < src.size() && src[p] == u'{') {
      size_t sp = src.find(u' ', p), end = src.find(u";}", p);
      if (sp == UString::npos || end == UString::npos || sp > end) break;
      otherFonts.push_back(src.substr(sp + 1, end - sp - 1));
      p = end + 2;
    }
  }
  if (size_t ct = src.find(u"{\\colortbl"); ct != UString::npos) {
    size_t end = src.find(u'}', ct);
    // The colour table runs to its first "}".
    UString table = src.substr(ct + 10, end == UString::npos ? UString::npos : end - ct - 10);
    for (const UString& entry : plat::SplitString(table, u';')) {
      auto component = [&](UStringView key) -> uint8_t {
        size_t at = entry.find(key);
        if (at == UString::npos) return 0;
        size_t k = at + key.size(), e = k;
        while (e < entry.size() && entry[e] >= u'0' && entry[e] <= u'9') ++e;
        // A component is the digits after its key, masked to 0–255. A missing key gives 0.
        return static_cast<uint8_t>(plat::StrToIntDef(entry.substr(k, e - k), 0) & 0xFF);
      };
      // Entries without \red, such as an empty automatic entry, are skipped and take no number.
      if (entry.find(u"\\red") == UString::npos) continue;
      otherColors.push_back(plat::MakeAlphaColor(255, component(u"\\red"), component(u"\\green"), component(u"\\blue")));
    }
  }
  // The body: after \viewkindN (and \uc1) up to the last closing brace.
  size_t start = src.find(u"\\viewkind");
  if (start == UString::npos) return;
  start += 9;
  while (start < src.size() && src[start] >= u'0' && src[start] <= u'9') ++start;
  if (src.compare(start, 4, u"\\uc1") == 0) start += 4;
  // The body ends before the last "}", the one that closes the root group.
  size_t stop = src.rfind(u'}');
  if (stop == UString::npos || stop < start) return;
  const UString body = src.substr(start, stop - start);

  // These words are copied unchanged, and only on an exact match. "\li720" passes here, while
  // other \li values are handled below.
  static const UStringView kPassed[] = {u"\\pard", u"\\ql",    u"\\qc",       u"\\qr",         u"\\par",
                                        u"\\tab",  u"\\b",     u"\\b0",       u"\\i",          u"\\i0",
                                        u"\\ul",   u"\\ulnone", u"\\highlight0", u"\\strike",   u"\\strike0",
                                        u"\\ltrpar", u"\\pntext", u"\\pnlvlblt", u"\\pnindent0", u"\\pntxtb",
                                        u"\\*",    u"\\pn",    u"\\up0",      u"\\dn4",        u"\\up4",
                                        u"\\page", u"\\li720", u"\\fi-720"};
  UString out;
  size_t p = 0;
  while (p < body.size()) {
    const char16_t c = body[p];
    if (c != u'\\') {
      out += c;
      ++p;
      continue;
    }
    if (p + 1 < body.size() && (body[p + 1] == u'\\' || body[p + 1] == u'{' || body[p + 1] == u'}')) {
      out += body.substr(p, 2);  // an escaped character is text
      p += 2;
      continue;
    }
    if (p + 1 < body.size() && body[p + 1] == u'\'') {
      // \'hh is copied as four characters, or fewer at the body's end.
      out += body.substr(p, std::min<size_t>(4, body.size() - p));  // \'hh
      p += 4;
      continue;
    }
    // A word is the letters, an optional "-" and then digits. A backslash before any other
    // character gives a two-character control symbol.
    size_t e = p + 1;
    while (e < body.size() && IsLetter(body[e])) ++e;
    if (e < body.size() && body[e] == u'-') ++e;
    while (e < body.size() && body[e] >= u'0' && body[e] <= u'9') ++e;
    if (e == p + 1 && e < body.size()) ++e;  // a control symbol such as \*
    const UString word = body.substr(p, e - p);
    p = e;
    size_t letters = 1;
    while (letters < word.size() && IsLetter(word[letters])) ++letters;
    const UString name = word.substr(0, letters);
    const UString digits = word.substr(letters);
    // n is -1 when the word has no digits.
    const int32_t n = plat::StrToIntDef(digits, -1);
    // Inside an open table, merged \pard words are dropped, since they would end the table's cell
    // mode.
    if (name == u"\\pard" && startTable_) continue;
    if (std::find(std::begin(kPassed), std::end(kPassed), UStringView(word)) != std::end(kPassed)) {
      out += word;
    } else if (name == u"\\cf" && n >= 0 && n < static_cast<int32_t>(otherColors.size())) {
      out += u"\\cf" + Num(ColorIndex(otherColors[static_cast<size_t>(n)]));
    } else if (name == u"\\f" && n >= 0 && n < static_cast<int32_t>(otherFonts.size())) {
      out += u"\\f" + Num(FontIndex(otherFonts[static_cast<size_t>(n)]));
    } else if (name == u"\\pnf" && n >= 0 && n < static_cast<int32_t>(otherFonts.size())) {
      out += u"\\f" + Num(FontIndex(otherFonts[static_cast<size_t>(n)]));
    } else if ((name == u"\\fs" || name == u"\\li" || name == u"\\fi") && !digits.empty()) {
      out += word;
    }
    // Every other control word is dropped.
  }
  // The merged body is appended to text_ directly, not through Emit.
  text_ += out;
}

}  // namespace richedit
