#pragma once
// The HTML side of cell text: reading HTML into plain text and positioned
// tags, character references, encoding text as HTML, writing the tags of a
// font change (legacy or CSS), and colour texts.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/DudoZovTypes.h"
#include "engine/core/DzvFont.h"
#include "engine/core/MicroCollections.h"
#include "engine/core/MicroDictionary.h"
#include "engine/core/ExcelColor.h"
#include "platform/rtl/UString.h"

namespace dzv {

struct THtmlTag {
  plat::UString Text;    // between "<" and ">", as written
  int32_t Position = 0;  // index in the plain text
};

// Plain text and the tags in document order; immutable once parsed.
class THtmlParsedString : public TDudoZovObject {
 public:
  THtmlParsedString() = default;
  explicit THtmlParsedString(plat::UStringView html) { Parse(html); }
  const plat::UString& Text() const { return text_; }
  const std::vector<THtmlTag>& Tags() const { return tags_; }

 private:
  void Parse(plat::UStringView html);
  plat::UString text_;
  std::vector<THtmlTag> tags_;
};

// Case-sensitive text to integer, and the reverse.
class StringIntHashtable : public TFDictionary<plat::UString, int32_t> {
 public:
  StringIntHashtable() : TFDictionary<plat::UString, int32_t>(GetCaseSensitiveComparer()) {}
};
using IntStringHashtable = TFDictionary<int32_t, plat::UString>;

// The 252 HTML 4.01 character entity names; their reverse; the five XML ones.
const StringIntHashtable& HtmlEntityNames();
const IntStringHashtable& HtmlEntityCodes();
const IntStringHashtable& XmlEntityCodes();

// The text between "&" and ";": a name or a numeric reference.
bool HtmlDecodeEntity(plat::UStringView name, uint32_t& codePoint);
// Mode 0 HTML (&nbsp; for leading, trailing and repeated blanks, <br>),
// 1 attribute text (&#x0A;), 2 single line, 3 XML references only with
// mso-spacerun blanks.
plat::UString HtmlEncodeEx(plat::UStringView text, bool xhtml, int32_t mode);
inline plat::UString HtmlEncode(plat::UStringView text, bool xhtml) { return HtmlEncodeEx(text, xhtml, 0); }
inline plat::UString HtmlBreakTagEnd(bool xhtml) { return xhtml ? u" />" : u">"; }
// Text for a value inside a quoted HTML attribute.
plat::UString HtmlAttributeEscape(plat::UStringView text);

class THtmlFontEventArgs : public EventArgs {
 public:
  THtmlFontEventArgs(IColorWorkbook* workbook, const TDzvFont& font, plat::UString fontFamily)
      : Workbook(workbook), Font(font), FontFamily(std::move(fontFamily)) {}
  IColorWorkbook* Workbook;
  TDzvFont Font;
  plat::UString FontFamily;  // the handler may replace it
};
using THtmlFontEvent = std::function<void(THtmlFontEventArgs&)>;

struct THtmlFontOptions {
  double RunScale = 1;
  double BaseScale = 1;
  bool NoSubSup = false;
  bool AbsoluteSizes = false;
  bool UseCss = false;
  THtmlFontEvent OnFont;
};

// The tags that close the previous run and open this one; pendingClose is
// replaced by the closing tags of this run.
plat::UString HtmlFontTagOpen(IColorWorkbook* workbook, const TDzvFont& baseFont, const TDzvFont& runFont,
                              const THtmlFontOptions& options, plat::UString& pendingClose);
plat::UString HtmlFontAttributes(IColorWorkbook* workbook, const TDzvFont& baseFont, const TDzvFont& runFont,
                                 const THtmlFontOptions& options, plat::UString& pendingClose);
plat::UString HtmlFontCss(IColorWorkbook* workbook, const TDzvFont& baseFont, const TDzvFont& runFont,
                          const THtmlFontOptions& options);
plat::UString HtmlSubSup(const TDzvFont& runFont, plat::UString& pendingClose);

plat::UString HtmlColorOpenTag(TUIColor color, bool css);
plat::UString HtmlColorCloseTag(bool css);
// One of the 16 names, else "#rrggbb".
plat::UString HtmlColorToText(TUIColor color);
// "#rgb", "#rrggbb" or a name; the empty colour when unreadable.
TUIColor HtmlTextToColor(plat::UStringView text);
// A header/footer colour code at position: "K" then "FF0000" or "05+050".
TExcelColor HeaderFooterColorCode(plat::UStringView text, int32_t& position);
plat::UString ExcelColorToHtmlText(IColorWorkbook* workbook, const TExcelColor& color);

// A stack of fonts while tags are applied.
class TFontState : public TDudoZovObject {
 public:
  void Push(const TDzvFont& font) { stack_.Push(font); }
  TDzvFont Pop() { return stack_.Pop(); }
  // Leaves target alone when the stack is empty.
  void PopInto(TDzvFont& target) {
    if (stack_.Count() > 0) target = stack_.Pop();
  }
  int32_t Count() const { return stack_.Count(); }

 private:
  TFStack<TDzvFont> stack_;
};

}  // namespace dzv
