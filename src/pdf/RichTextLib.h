#pragma once
// The rich text library: attributed text laid out into rectangles. The only
// implementation here keeps its text and otherwise acts as an empty
// attributed text: setters do nothing, getters give the defaults, layout
// draws nothing and reports that everything fitted.

#include <memory>
#include <vector>

#include "pdf/CoreLibBase.h"
#include "pdf/GraphicsTypes.h"
#include "pdf/Interface.h"
#include "platform/graphics/Geometry.h"

namespace pdf {

struct TDvxPDFRichTextLibTabStop {
  float Location = 0;
  TDvxGraphicsTextAlign Alignment = TDvxGraphicsTextAlign::gtaLeading;
};

struct TDvxPDFRichTextLibParagraphStyle {
  TDvxGraphicsTextAlign Alignment = TDvxGraphicsTextAlign::gtaLeading;
  float FirstLineHeadIndent = 0, HeadIndent = 0, TailIndent = 0, LineHeightMultiple = 0, MaximumLineHeight = 0,
        MinimumLineHeight = 0, LineSpacing = 0, ParagraphSpacing = 0, ParagraphSpacingBefore = 0;
  std::vector<TDvxPDFRichTextLibTabStop> TabStops;
  TDvxPDFGraphicsLibLineBreakMode LineBreakMode = TDvxPDFGraphicsLibLineBreakMode::bmLineBreakModeWordWrap;
  float HyphenationFactor = 0;
};

struct TDvxPDFRichTextLibAttributeValue {
  TDvxPDFRichTextLibParagraphStyle ParagraphStyle;
  plat::UString BitmapFile;
  TAlphaColor ForegroundColor = 0, BackgroundColor = 0, UnderlineColor = 0, StrikethroughColor = 0;
  float BaselineOffset = 0;
  TAlphaColor StrokeColor = 0;
  float StrokeWidth = 0;
  plat::UString URL, ToolTip;
  uint16_t Underline = 0, Strikethrough = 0;  // sets of underline styles
  bool ApplyBold = false, Bold = false, ApplyItalic = false, Italic = false, ApplyFontName = false;
  plat::UString FontName = u"Roboto", FontFamily;
  bool ApplyFontSize = false;
  float FontSize = 12;
};

class IDvxCustomPDFRichTextLib : public virtual IInterface {
 public:
  static constexpr std::string_view IID = "{E4E9AE27-E487-4D46-BA6C-33B6BA6E54E4}";
  virtual plat::TRectF GetPlainTextRect(const plat::TRectF& ARect) = 0;
  virtual int32_t Draw(const plat::TRectF& ARect, int32_t AColumns, float APadding) = 0;
  virtual int32_t Draw(const std::vector<plat::TRectF>& ARects, float APadding) = 0;
  virtual TDvxPDFRichTextLibAttributeValue GetValues(int32_t APosition) const = 0;
  virtual void SetBold(int32_t AStart, int32_t ALength, bool AValue) = 0;
  virtual bool GetBold(int32_t AStart, int32_t ALength) const = 0;
  virtual void SetFontSize(int32_t AStart, int32_t ALength, float AValue) = 0;
  virtual float GetFontSize(int32_t AStart, int32_t ALength) const = 0;
  virtual plat::UString GetFontName(int32_t AStart, int32_t ALength) const = 0;
  virtual void Clear() = 0;
  virtual const plat::UString& GetText() const = 0;
  virtual void SetText(const plat::UString& AText) = 0;
};

class IDvxPDFRichTextLibService : public virtual IInterface {
 public:
  static constexpr std::string_view IID = "{6E174355-3C72-46C3-AC61-454E9711B9BD}";
  virtual std::shared_ptr<IDvxCustomPDFRichTextLib> CreatePDFRichTextLib() = 0;
};

class TDvxGeneralPDFRichTextLib : public IDvxCustomPDFRichTextLib {
 public:
  bool SupportsInterface(std::string_view iid) const override { return iid == IID; }
  plat::TRectF GetPlainTextRect(const plat::TRectF&) override { return {}; }
  int32_t Draw(const plat::TRectF&, int32_t, float) override { return 0; }
  int32_t Draw(const std::vector<plat::TRectF>&, float) override { return 0; }
  TDvxPDFRichTextLibAttributeValue GetValues(int32_t) const override { return {}; }
  void SetBold(int32_t, int32_t, bool) override {}
  bool GetBold(int32_t, int32_t) const override { return false; }
  void SetFontSize(int32_t, int32_t, float) override {}
  float GetFontSize(int32_t, int32_t) const override { return 12; }
  plat::UString GetFontName(int32_t, int32_t) const override { return u"Roboto"; }
  void Clear() override { FText.clear(); }
  const plat::UString& GetText() const override { return FText; }
  void SetText(const plat::UString& AText) override { FText = AText; }

 private:
  plat::UString FText;
};

// A new rich text library from the registered service, or nullptr.
std::shared_ptr<IDvxCustomPDFRichTextLib> CreatePDFRichTextLib();
void RegisterPDFRichTextLibGeneralService();
void UnRegisterPDFRichTextLibGeneralService();

}  // namespace pdf
