#pragma once
// The DrawingML text of comments, text boxes and shapes as one value, and
// its conversions to and from cell rich strings.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/DzvFont.h"
#include "engine/core/RichString.h"
#include "engine/drawing/DrawingText.h"
#include "engine/drawing/DrawingWorkbook.h"
#include "platform/rtl/UString.h"

namespace dzv {

class IShapeFont;

using TDrawingTextParagraphs = std::vector<TDrawingTextParagraph>;

class TDrawingRichString {
 public:
  TDrawingRichString() = default;
  // A copy of the paragraphs; none gives an empty drawing text.
  static TDrawingRichString Create(const TDrawingTextParagraphs* paragraphs);
  static TDrawingRichString Create(const TDrawingTextParagraphs& paragraphs) { return Create(&paragraphs); }
  static TDrawingRichString Empty() { return TDrawingRichString(); }
  void Clear() { *this = TDrawingRichString(); }
  // One paragraph of the default paragraph properties holding one run of
  // the text with empty properties.
  static TDrawingRichString FromText(const plat::UString& text);
  static TDrawingRichString FromString(const plat::UString& text) { return FromText(text); }
  static TDrawingRichString FromTextWithAlignment(const plat::UString& text, TDrawingAlignment alignment);

  bool IsEmpty() const { return !paragraphs_; }
  bool IsNotEmpty() const { return !IsEmpty(); }
  int32_t GetParagraphCount() const { return paragraphs_ ? static_cast<int32_t>(paragraphs_->size()) : 0; }
  // Raises ERangeError outside the paragraphs.
  const TDrawingTextParagraph& GetParagraph(int32_t index) const;
  // The paragraph texts joined by line feeds, kept after the first call.
  const plat::UString& GetText() const;
  plat::UString ToString() const { return GetText(); }
  plat::UString GetPlainText() const { return GetText(); }

  int32_t Compare(const TDrawingRichString& o) const;
  bool Equal(const TDrawingRichString& o) const { return Compare(o) == 0; }
  friend bool operator==(const TDrawingRichString& a, const TDrawingRichString& b) { return a.Equal(b); }

  TRichString ToRichString(IDrawingWorkbook* workbook, const IShapeFont* themeFont) const {
    return ToRichStringEx(workbook, themeFont, TDzvFont::Unset());
  }
  // Fonts start from baseFont when it has a name, else from the workbook's
  // default font.
  TRichString ToRichStringEx(IDrawingWorkbook* workbook, const IShapeFont* themeFont,
                             const TDzvFont& baseFont) const;
  static TDrawingRichString FromRichString(const TRichString& rich, IDrawingWorkbook* workbook,
                                           TDrawingAlignment alignment) {
    return FromRichStringEx(rich, workbook, TDrawingRichString(), alignment);
  }
  // Paragraph and unformatted run properties come from the template's first
  // paragraph when the template is not empty.
  static TDrawingRichString FromRichStringWithTemplate(const TRichString& rich, IDrawingWorkbook* workbook,
                                                       const TDrawingRichString& templ) {
    return FromRichStringEx(rich, workbook, templ, TDrawingAlignment::Left);
  }
  static TDrawingRichString FromRichStringEx(const TRichString& rich, IDrawingWorkbook* workbook,
                                             const TDrawingRichString& templ, TDrawingAlignment alignment);

 private:
  std::shared_ptr<const TDrawingTextParagraphs> paragraphs_;
  mutable std::shared_ptr<const plat::UString> cachedText_;
};

bool ParagraphsHaveText(const TDrawingTextParagraphs& paragraphs);

// A cell's horizontal alignment (THDzvAlignment number) as a paragraph's.
TDrawingAlignment HAlignToDrawingAlignment(int32_t hAlign);

// The DrawingML properties onto a cell font, each only where present.
void ApplyDrawingTextAttributes(const TDrawingTextProperties& props, TDzvFont& font, IDrawingWorkbook* workbook);
TDzvFont DrawingPropertiesToFont(const TDrawingParagraphProperties& paragraph, const TDrawingTextProperties& run,
                                 IDrawingWorkbook* workbook, const TDzvFont& baseFont,
                                 const IShapeFont* themeFont);
TDrawingTextProperties FontToDrawingProperties(const TDzvFont& font, IDrawingWorkbook* workbook);

// Pitch-and-family bytes of DrawingML to font families and back.
uint8_t PitchFamilyToFontFamily(uint8_t pitchFamily);
uint8_t FontFamilyToPitchFamily(uint8_t family);

}  // namespace dzv
