/*
 * Turns one header or footer section with its "&" codes into HTML. The loop in HeaderFooterToHtml
 * cuts the text at each "&" or line break, sends the literal runs to THeaderFooterWriter, and
 * reads the code after each "&". A code either changes the shared TPageHeaderFooterState or emits
 * a value such as the sheet name, date, file name or page number. The writer builds a CSS style
 * from that state only when text is emitted. It closes the open span and opens a new one only when
 * that style string changes, so a code takes effect from the next text on.
 */
#include "engine/biff8/HeaderFooterHtml.h"

#include <algorithm>
#include <climits>

#include "engine/core/FormatSettings.h"
#include "engine/core/CoreHelpers.h"

namespace dzv {

namespace {

// The formatting that the codes switch on and off. A Size of 10 is the default and adds no
// font-size to the style.
struct TPageHeaderFooterState {
  bool Underline = false;
  bool DoubleUnderline = false;
  bool Subscript = false;
  bool Superscript = false;
  bool Italic = false;
  bool Bold = false;
  bool StrikeOut = false;
  int32_t Size = 10;
  TExcelColor Color = TExcelColor::Automatic();
  plat::UString FontName;
};

plat::UString Decimal(int64_t v) { return plat::IntToStr(v); }

class THeaderFooterWriter {
 public:
  THeaderFooterWriter(const THeaderFooterHtmlSource& source, bool xhtml) : source_(source), xhtml_(xhtml) {}

  // Empty runs return before the style is checked, so codes with no text between them never leave
  // an empty span. A run with the same style as the one before joins the span that is already
  // open.
  void Emit(plat::UStringView text) {
    if (text.empty()) return;
    const plat::UString style = Style();
    if (style != openStyle_) {
      Close();
      if (!style.empty()) html_ += u"<span style = '" + style + u"'>";
      openStyle_ = style;
    }
    html_ += HtmlEncode(text, xhtml_);
  }
  void Close() {
    if (!openStyle_.empty()) html_ += u"</span>";
    openStyle_.clear();
  }
  plat::UString& Html() { return html_; }
  TPageHeaderFooterState State;

 private:
  plat::UString Style() const {
    const TPageHeaderFooterState& s = State;
    plat::UString r;
    plat::UString decoration;
    // Single and double underline both set "underline". The double style is added below only when
    // strikeout is off, because then the decoration is "underline" alone.
    if (s.Underline || s.DoubleUnderline) decoration = u"underline";
    if (s.StrikeOut) decoration += decoration.empty() ? u"line-through" : u" line-through";
    if (!decoration.empty()) r += u"text-decoration:" + decoration + u";";
    if (s.DoubleUnderline && !s.StrikeOut) r += u"text-decoration-line:underline;text-decoration-style:double;";
    if (s.Bold) r += u"font-weight:bold;";
    if (s.Italic) r += u"font-style:italic;";
    if (s.Subscript) r += u"vertical-align:sub;";
    if (s.Superscript) r += u"vertical-align:super;";
    if (s.Size != 10) r += u"font-size:" + Decimal(s.Size) + u"pt;";
    if (!s.Color.IsAutomatic()) r += u"color:" + ExcelColorToHtmlText(source_.Workbook, s.Color) + u";";
    // The family comes from the file: it must not end the attribute.
    if (!s.FontName.empty()) r += u"font-family:" + HtmlAttributeEscape(s.FontName) + u";";
    return r;
  }

  const THeaderFooterHtmlSource& source_;
  bool xhtml_;
  plat::UString html_;
  plat::UString openStyle_;
};

// Both "/" and "\" count as separators. For example, "C:\a\b.xls" gives "b.xls", and FolderOnly
// gives "C:\a\" with its trailing separator. A path with no separator gives the whole path here
// and an empty folder there.
plat::UString FileNameOnly(const plat::UString& path) {
  const size_t slash = path.find_last_of(u"/\\");
  return slash == plat::UString::npos ? path : path.substr(slash + 1);
}

plat::UString FolderOnly(const plat::UString& path) {
  const size_t slash = path.find_last_of(u"/\\");
  return slash == plat::UString::npos ? plat::UString() : path.substr(0, slash + 1);
}

}  // namespace

plat::UString HeaderFooterToHtml(const THeaderFooterHtmlSource& source, plat::UStringView section,
                                 plat::UStringView imageHtml, const THtmlFontEvent& fontEvent, int32_t htmlVersion,
                                 int32_t pageCount, int32_t pageNumber) {
  const bool xhtml = htmlVersion == 1;
  // The time is read once, so every "&D" and "&T" in the section shows the same moment.
  const plat::TDateTime now = source.Clock ? source.Clock() : plat::Now();
  // The appended "&" lets the last literal run be emitted like any other. For example, "abc"
  // becomes "abc&": "abc" is emitted, and p then reaches the end.
  const plat::UString text = plat::UString(section) + u"&";
  const size_t end = text.size();
  THeaderFooterWriter w(source, xhtml);
  TPageHeaderFooterState& s = w.State;
  size_t p = 0;
  bool skipOne = false;
  while (p < end) {
    // After "&&", p stands on the second "&", which is literal text. Searching from p+1 keeps it
    // in the next run. For example, "a&&b" emits "a" and then "&b".
    const size_t at = text.find_first_of(u"&\n", skipOne ? p + 1 : p);
    skipOne = false;
    if (at == plat::UString::npos) break;
    w.Emit(plat::UStringView(text).substr(p, at - p));
    p = at + 1;
    if (text[at] == u'\n') {
      w.Html() += u"<br" + HtmlBreakTagEnd(xhtml);
      continue;
    }
    // Only the appended "&" reaches this point, so nothing follows it.
    if (p >= end) break;
    const char16_t code = text[p];
    if (code == u'&') {
      skipOne = true;
      continue;
    }
    // A digit run sets the font size, with each step capped at INT32_MAX so a long run cannot
    // overflow. For example, "&12" gives 12 pt.
    if (IsAsciiDigit(code)) {
      int64_t size = 0;
      while (p < end && IsAsciiDigit(text[p])) {
        size = std::min<int64_t>(size * 10 + (text[p] - u'0'), INT32_MAX);
        ++p;
      }
      s.Size = static_cast<int32_t>(size);
      continue;
    }
    // The code &"name,style" sets the font. Without a closing quote, p stays on the quote, which
    // is then emitted as text. A name of "-" keeps the current family. A name with spaces is
    // quoted for CSS, and the font event may replace it. Bold and Italic are set from the style
    // part, not toggled.
    if (code == u'"') {
      const size_t close = text.find(u'"', p + 1);
      if (close == plat::UString::npos) continue;
      const plat::UString inner = text.substr(p + 1, close - p - 1);
      const size_t comma = inner.find(u',');
      plat::UString name = comma == plat::UString::npos ? inner : inner.substr(0, comma);
      const plat::UString style = comma == plat::UString::npos ? plat::UString() : inner.substr(comma + 1);
      if (plat::Trim(name) == u"-") name = s.FontName;
      if (name.find(u' ') != plat::UString::npos) name = u"\"" + name + u"\"";
      THtmlFontEventArgs args(source.Workbook, TDzvFont::Default(), name);
      if (fontEvent) fontEvent(args);
      s.FontName = args.FontFamily;
      s.Bold = style.find(u"Bold") != plat::UString::npos;
      s.Italic = style.find(u"Italic") != plat::UString::npos;
      p = close + 1;
      continue;
    }
    // Every remaining code is one character long. An unknown code is dropped without any output.
    ++p;
    switch (code) {
      case u'A': w.Emit(source.SheetName); break;
      case u'B':
      case u'b': s.Bold = !s.Bold; break;
      case u'D': w.Emit(plat::FormatDateTime(u"ddddd", now, GetFormatSettings().Active())); break;
      case u'T': w.Emit(plat::FormatDateTime(u"t", now, GetFormatSettings().Active())); break;
      case u'E':
        s.DoubleUnderline = !s.DoubleUnderline;
        s.Underline = false;
        break;
      case u'U':
        s.Underline = !s.Underline;
        s.DoubleUnderline = false;
        break;
      case u'F': w.Emit(FileNameOnly(source.FileName)); break;
      case u'Z': w.Emit(FolderOnly(source.FileName)); break;
      // The picture markup goes in unencoded, inside whatever span is open.
      case u'G': w.Html() += imageHtml; break;
      case u'I':
      case u'i': s.Italic = !s.Italic; break;
      case u'K': {
        // HeaderFooterColorCode is given the position of the "K" and returns where the colour code
        // ends. Scanning then resumes from there.
        int32_t pos = static_cast<int32_t>(p - 1);
        s.Color = HeaderFooterColorCode(text, pos);
        p = static_cast<size_t>(pos);
        break;
      }
      case u'N': w.Emit(Decimal(pageCount)); break;
      case u'P': w.Emit(Decimal(pageNumber)); break;
      case u'S': s.StrikeOut = !s.StrikeOut; break;
      case u'X':
        s.Superscript = !s.Superscript;
        s.Subscript = false;
        break;
      case u'Y':
        s.Subscript = !s.Subscript;
        s.Superscript = false;
        break;
      default: break;
    }
  }
  // Closes the span still open after the last run.
  w.Close();
  return std::move(w.Html());
}

}  // namespace dzv
