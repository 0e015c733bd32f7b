#pragma once
// Cell text with fonts: a plain text and font runs, each naming the first
// character it formats; conversions to and from HTML.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/DzvFont.h"
#include "engine/core/DzvHtml.h"
#include "engine/core/MicroCollections.h"
#include "platform/rtl/UString.h"

namespace dzv {

struct TRTFRun {
  int32_t FirstChar = 0;
  TDzvFont Font;

  static TRTFRun Create(int32_t firstChar, const TDzvFont& font) { return TRTFRun{firstChar, font}; }
  static TRTFRun Clear() { return TRTFRun{0, TDzvFont::Init()}; }
  bool Equals(const TRTFRun& o) const { return FirstChar == o.FirstChar && Font.Equal(o.Font); }
  friend bool operator==(const TRTFRun& a, const TRTFRun& b) { return a.Equals(b); }
};

using TRTFRunArray = std::vector<TRTFRun>;

class TRichString {
 public:
  TRichString() = default;
  TRichString(plat::UString text) : text_(std::move(text)) {}  // NOLINT: a plain text converts
  static TRichString Empty() { return TRichString(); }
  static TRichString Create(plat::UString text) { return TRichString(std::move(text)); }
  static TRichString CreateWithRuns(plat::UString text, const TRTFRunArray& runs);
  static TRichString CreateShared(plat::UString text, std::shared_ptr<const TRTFRunArray> runs);
  static TRichString CreateFromRunList(plat::UString text, const TFList<TRTFRun>& runs);
  // The text is a piece of source's text that starts at start: it takes the
  // run in force at start (moved to 0) and the runs that begin within the piece.
  static TRichString CreateFromSubstring(plat::UString text, const TRichString& source, int32_t start);
  TRichString Copy() const { return *this; }
  void Clear() { *this = TRichString(); }

  const plat::UString& GetValue() const { return text_; }
  const plat::UString& ToString() const { return text_; }
  int32_t GetLength() const { return static_cast<int32_t>(text_.size()); }
  char16_t CharAt(int32_t index) const;
  int32_t GetRunCount() const { return runs_ ? static_cast<int32_t>(runs_->size()) : 0; }
  TRTFRun GetRun(int32_t index) const;
  const TRTFRunArray& GetRuns() const;
  bool IsEmpty() const { return text_.empty() && GetRunCount() == 0; }
  // The run at or last before position; -1 before the first run.
  int32_t RunIndexAt(int32_t position) const;

  friend bool operator==(const TRichString& a, const TRichString& b) { return a.Equal(b); }
  bool Equal(const TRichString& o) const;
  bool NotEqual(const TRichString& o) const { return !Equal(o); }

  static TRichString Concat(const TRichString& a, const TRichString& b);
  TRichString Substring(int32_t start, int32_t count) const;
  TRichString SubstringFrom(int32_t start) const { return Substring(start, GetLength() - start); }
  TRichString TrimEnd() const;
  // An empty old text leaves the string unchanged.
  TRichString Replace(plat::UStringView oldText, plat::UStringView newText) const {
    return ReplaceEx(oldText, newText, false);
  }
  TRichString ReplaceEx(plat::UStringView oldText, plat::UStringView newText, bool ignoreCase) const;

  // Runs for the tags that change the base font (the cell's font).
  static TRichString FromHtml(plat::UStringView html, const TDzvFont& baseFont, IColorWorkbook* workbook) {
    return FromHtmlEx(html, baseFont, false, workbook);
  }
  static TRichString FromHtmlEx(plat::UStringView html, const TDzvFont& baseFont, bool sizesInTwentieths,
                                IColorWorkbook* workbook);
  plat::UString ToHtml(IColorWorkbook* workbook, const TDzvFont& baseFont, bool xhtml, bool useCss,
                       const THtmlFontEvent& onFont = nullptr) const;

 private:
  plat::UString text_;
  std::shared_ptr<const TRTFRunArray> runs_;
};

struct TRichStringHtmlOptions {
  bool Xhtml = true;
  bool UseCss = false;
  THtmlFontEvent OnFont;
  bool AbsoluteSizes = false;
  int32_t EncodeMode = 0;
  double Scale = 1;
  plat::UString ClosingText;
};

plat::UString RichStringToHtml(const TRichString& rich, IColorWorkbook* workbook, const TDzvFont& baseFont,
                               const TRichStringHtmlOptions& options);

}  // namespace dzv
