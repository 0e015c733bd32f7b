/*
 * Declares the rich text interface, in which attribute getters and setters are keyed by a
 * character range AStart and ALength. It also declares a service interface that creates such
 * libraries and a factory base for that service. The chain runs from the holder
 * TDvxCustomPDFRichTextLib through CreatePDFRichTextLib to the registered service.
 * CreatePDFRichTextLib is final in the factory base and calls DoCreatePDFRichTextLib, so
 * subclasses change only what is created. TDvxPDFRichTextLibAttributeValue bundles every attribute
 * in one value. The general implementation answers all of its getters from one shared default
 * instance of that value.
 */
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

namespace plat {
class TBitmap;
}

namespace pdf {

struct TDvxPDFRichTextLibTabStop {
  float Location = 0;
  TDvxGraphicsTextAlign Alignment = TDvxGraphicsTextAlign::gtaLeading;
};

// All measures default to 0 with no tab stops, and line breaking defaults to word wrap.
struct TDvxPDFRichTextLibParagraphStyle {
  TDvxGraphicsTextAlign Alignment = TDvxGraphicsTextAlign::gtaLeading;
  float FirstLineHeadIndent = 0, HeadIndent = 0, TailIndent = 0, LineHeightMultiple = 0, MaximumLineHeight = 0,
        MinimumLineHeight = 0, LineSpacing = 0, ParagraphSpacing = 0, ParagraphSpacingBefore = 0;
  std::vector<TDvxPDFRichTextLibTabStop> TabStops;
  TDvxPDFGraphicsLibLineBreakMode LineBreakMode = TDvxPDFGraphicsLibLineBreakMode::bmLineBreakModeWordWrap;
  float HyphenationFactor = 0;
};

// Values count from 0, so each one is the bit position used in TDvxPDFRichTextLibUnderlineStyles.
// Single (1) together with PatternDot (5) is 0x0002 | 0x0020 = 0x0022, and the last value, ByWord
// (9), is bit 0x0200, which fits in 16 bits.
enum class TDvxPDFRichTextLibUnderlineStyle {
  usUnderlineStyleNone,
  usUnderlineStyleSingle,
  usUnderlineStyleThick,
  usUnderlineStyleDouble,
  usUnderlinePatternSolid,
  usUnderlinePatternDot,
  usUnderlinePatternDash,
  usUnderlinePatternDashDot,
  usUnderlinePatternDashDotDot,
  usUnderlineByWord
};
// A set of underline styles: bit (1 << style) for each style in the set.
using TDvxPDFRichTextLibUnderlineStyles = uint16_t;

// A default-constructed value has font name "Roboto", size 12, all colours 0, all flags false and
// no bitmap. The general implementation reports exactly these values.
struct TDvxPDFRichTextLibAttributeValue {
  TDvxPDFRichTextLibParagraphStyle ParagraphStyle;
  const plat::TBitmap* Bitmap = nullptr;  // not owned
  plat::UString BitmapFile;
  TAlphaColor ForegroundColor = 0, BackgroundColor = 0, UnderlineColor = 0, StrikethroughColor = 0;
  float BaselineOffset = 0;
  TAlphaColor StrokeColor = 0;
  float StrokeWidth = 0;
  plat::UString URL, ToolTip;
  TDvxPDFRichTextLibUnderlineStyles Underline = 0, Strikethrough = 0;
  bool ApplyBold = false, Bold = false, ApplyItalic = false, Italic = false, ApplyFontName = false;
  plat::UString FontName = u"Roboto", FontFamily;
  bool ApplyFontSize = false;
  float FontSize = 12;
};

class IDvxCustomPDFRichTextLib : public virtual IInterface {
 public:
  // This identifier is what SupportsInterface compares against in the general implementation.
  static constexpr std::string_view IID = "{E4E9AE27-E487-4D46-BA6C-33B6BA6E54E4}";
  virtual plat::TRectF GetPlainTextRect(const plat::TRectF& ARect) = 0;
  // Lays text into AColumns columns of ARect, with APadding applied inside them. The general
  // implementation returns 0.
  virtual int32_t Draw(const plat::TRectF& ARect, int32_t AColumns, float APadding) = 0;
  // Lays text into the given rectangles in order, with APadding applied inside them.
  virtual int32_t Draw(const std::vector<plat::TRectF>& ARects, float APadding) = 0;
  // Gives all attributes at a single character position, as one value.
  virtual TDvxPDFRichTextLibAttributeValue GetValues(int32_t APosition) const = 0;
  // Fills AValues with the default attributes.
  virtual void InitializeValues(TDvxPDFRichTextLibAttributeValue& AValues) const = 0;

  // Attributes of the characters AStart .. AStart + ALength - 1.
  virtual plat::UString GetURL(int32_t AStart, int32_t ALength) const = 0;
  virtual void SetURL(int32_t AStart, int32_t ALength, const plat::UString& AValue) = 0;
  // A picture in the text; ALineHeight -1 takes the picture's height as the line height.
  virtual void SetBitmap(int32_t AStart, int32_t ALength, const plat::TBitmap& AValue, float ALineHeight = -1) = 0;
  // Loads the picture file (loading errors pass to the caller), then sets it as SetBitmap does.
  virtual void SetBitmapFile(int32_t AStart, int32_t ALength, const plat::UString& AFileName,
                             float ALineHeight = -1) = 0;
  virtual float GetBaselineOffset(int32_t AStart, int32_t ALength) const = 0;
  virtual void SetBaselineOffset(int32_t AStart, int32_t ALength, float AValue) = 0;
  virtual TAlphaColor GetStrokeColor(int32_t AStart, int32_t ALength) const = 0;
  virtual void SetStrokeColor(int32_t AStart, int32_t ALength, TAlphaColor AValue) = 0;
  virtual float GetStrokeWidth(int32_t AStart, int32_t ALength) const = 0;
  virtual void SetStrokeWidth(int32_t AStart, int32_t ALength, float AValue) = 0;
  virtual TDvxPDFRichTextLibUnderlineStyles GetUnderline(int32_t AStart, int32_t ALength) const = 0;
  virtual void SetUnderline(int32_t AStart, int32_t ALength, TDvxPDFRichTextLibUnderlineStyles AValue) = 0;
  virtual TAlphaColor GetUnderlineColor(int32_t AStart, int32_t ALength) const = 0;
  virtual void SetUnderlineColor(int32_t AStart, int32_t ALength, TAlphaColor AValue) = 0;
  virtual TDvxPDFRichTextLibUnderlineStyles GetStrikethrough(int32_t AStart, int32_t ALength) const = 0;
  virtual void SetStrikethrough(int32_t AStart, int32_t ALength, TDvxPDFRichTextLibUnderlineStyles AValue) = 0;
  virtual TAlphaColor GetStrikethroughColor(int32_t AStart, int32_t ALength) const = 0;
  virtual void SetStrikethroughColor(int32_t AStart, int32_t ALength, TAlphaColor AValue) = 0;
  // Returns three results through the reference parameters rather than a return value.
  virtual void GetFont(int32_t AStart, int32_t ALength, plat::UString& AFontFamily, plat::UString& AFontName,
                       float& AFontSize) const = 0;
  virtual void SetFont(int32_t AStart, int32_t ALength, const plat::UString& AFontName, float AFontSize) = 0;
  virtual plat::UString GetToolTip(int32_t AStart, int32_t ALength) const = 0;
  virtual void SetToolTip(int32_t AStart, int32_t ALength, const plat::UString& AValue) = 0;
  virtual void SetFontSize(int32_t AStart, int32_t ALength, float AValue) = 0;
  virtual float GetFontSize(int32_t AStart, int32_t ALength) const = 0;
  virtual plat::UString GetFontName(int32_t AStart, int32_t ALength) const = 0;
  virtual TAlphaColor GetBackgroundColor(int32_t AStart, int32_t ALength) const = 0;
  virtual void SetBackgroundColor(int32_t AStart, int32_t ALength, TAlphaColor AValue) = 0;
  virtual TAlphaColor GetForegroundColor(int32_t AStart, int32_t ALength) const = 0;
  virtual void SetForegroundColor(int32_t AStart, int32_t ALength, TAlphaColor AValue) = 0;
  virtual void SetBold(int32_t AStart, int32_t ALength, bool AValue) = 0;
  virtual bool GetBold(int32_t AStart, int32_t ALength) const = 0;
  virtual void SetItalic(int32_t AStart, int32_t ALength, bool AValue) = 0;
  virtual bool GetItalic(int32_t AStart, int32_t ALength) const = 0;
  virtual void SetParagraphStyle(int32_t AStart, int32_t ALength, const TDvxPDFRichTextLibParagraphStyle& AValue) = 0;
  virtual TDvxPDFRichTextLibParagraphStyle GetParagraphStyle(int32_t AStart, int32_t ALength) const = 0;

  // In the general implementation only the text is state, so Clear empties the text and nothing
  // else.
  virtual void Clear() = 0;
  virtual const plat::UString& GetText() const = 0;
  virtual void SetText(const plat::UString& AText) = 0;
};

// The interface under which a factory is registered and looked up. Each CreatePDFRichTextLib call
// yields a library for one owner.
class IDvxPDFRichTextLibService : public virtual IInterface {
 public:
  static constexpr std::string_view IID = "{6E174355-3C72-46C3-AC61-454E9711B9BD}";
  virtual std::shared_ptr<IDvxCustomPDFRichTextLib> CreatePDFRichTextLib() = 0;
};

// Base of the rich text factory services: creates through
// DoCreatePDFRichTextLib and keeps no reference to what it makes.
class TDvxPDFRichTextLibFactoryService : public IDvxPDFRichTextLibService {
 public:
  // Answers only for the service IID, not for the rich text library IID.
  bool SupportsInterface(std::string_view iid) const override { return iid == IDvxPDFRichTextLibService::IID; }
  // Marked final so that every creation goes through DoCreatePDFRichTextLib.
  std::shared_ptr<IDvxCustomPDFRichTextLib> CreatePDFRichTextLib() final { return DoCreatePDFRichTextLib(); }

 protected:
  virtual std::shared_ptr<IDvxCustomPDFRichTextLib> DoCreatePDFRichTextLib() = 0;
};

// Every getter reads from Defaults(), so values passed to setters are never seen again. SetText
// and GetText are the only pair that round-trips.
class TDvxGeneralPDFRichTextLib : public IDvxCustomPDFRichTextLib {
 public:
  bool SupportsInterface(std::string_view iid) const override { return iid == IID; }
  // An empty rectangle is returned whatever input is given.
  plat::TRectF GetPlainTextRect(const plat::TRectF&) override { return {}; }
  int32_t Draw(const plat::TRectF&, int32_t, float) override { return 0; }
  int32_t Draw(const std::vector<plat::TRectF>&, float) override { return 0; }
  TDvxPDFRichTextLibAttributeValue GetValues(int32_t) const override { return {}; }
  // Overwrites every field, including any Bitmap pointer, with the defaults.
  void InitializeValues(TDvxPDFRichTextLibAttributeValue& AValues) const override { AValues = {}; }

  plat::UString GetURL(int32_t, int32_t) const override { return Defaults().URL; }
  void SetURL(int32_t, int32_t, const plat::UString&) override {}
  void SetBitmap(int32_t, int32_t, const plat::TBitmap&, float) override {}
  // Defined out of line because it loads the file before calling SetBitmap. Since SetBitmap does
  // nothing here, the load and any load error are its only effects.
  void SetBitmapFile(int32_t AStart, int32_t ALength, const plat::UString& AFileName, float ALineHeight) override;
  float GetBaselineOffset(int32_t, int32_t) const override { return Defaults().BaselineOffset; }
  void SetBaselineOffset(int32_t, int32_t, float) override {}
  TAlphaColor GetStrokeColor(int32_t, int32_t) const override { return Defaults().StrokeColor; }
  void SetStrokeColor(int32_t, int32_t, TAlphaColor) override {}
  float GetStrokeWidth(int32_t, int32_t) const override { return Defaults().StrokeWidth; }
  void SetStrokeWidth(int32_t, int32_t, float) override {}
  TDvxPDFRichTextLibUnderlineStyles GetUnderline(int32_t, int32_t) const override { return Defaults().Underline; }
  void SetUnderline(int32_t, int32_t, TDvxPDFRichTextLibUnderlineStyles) override {}
  TAlphaColor GetUnderlineColor(int32_t, int32_t) const override { return Defaults().UnderlineColor; }
  void SetUnderlineColor(int32_t, int32_t, TAlphaColor) override {}
  TDvxPDFRichTextLibUnderlineStyles GetStrikethrough(int32_t, int32_t) const override {
    return Defaults().Strikethrough;
  }
  void SetStrikethrough(int32_t, int32_t, TDvxPDFRichTextLibUnderlineStyles) override {}
  TAlphaColor GetStrikethroughColor(int32_t, int32_t) const override { return Defaults().StrikethroughColor; }
  void SetStrikethroughColor(int32_t, int32_t, TAlphaColor) override {}
  // Returns an empty family, "Roboto" and 12.
  void GetFont(int32_t, int32_t, plat::UString& AFontFamily, plat::UString& AFontName,
               float& AFontSize) const override {
    AFontFamily = Defaults().FontFamily;
    AFontName = Defaults().FontName;
    AFontSize = Defaults().FontSize;
  }
  void SetFont(int32_t, int32_t, const plat::UString&, float) override {}
  plat::UString GetToolTip(int32_t, int32_t) const override { return Defaults().ToolTip; }
  void SetToolTip(int32_t, int32_t, const plat::UString&) override {}
  void SetFontSize(int32_t, int32_t, float) override {}
  float GetFontSize(int32_t, int32_t) const override { return Defaults().FontSize; }
  plat::UString GetFontName(int32_t, int32_t) const override { return Defaults().FontName; }
  TAlphaColor GetBackgroundColor(int32_t, int32_t) const override { return Defaults().BackgroundColor; }
  void SetBackgroundColor(int32_t, int32_t, TAlphaColor) override {}
  TAlphaColor GetForegroundColor(int32_t, int32_t) const override { return Defaults().ForegroundColor; }
  void SetForegroundColor(int32_t, int32_t, TAlphaColor) override {}
  void SetBold(int32_t, int32_t, bool) override {}
  bool GetBold(int32_t, int32_t) const override { return Defaults().Bold; }
  void SetItalic(int32_t, int32_t, bool) override {}
  bool GetItalic(int32_t, int32_t) const override { return Defaults().Italic; }
  void SetParagraphStyle(int32_t, int32_t, const TDvxPDFRichTextLibParagraphStyle&) override {}
  TDvxPDFRichTextLibParagraphStyle GetParagraphStyle(int32_t, int32_t) const override {
    return Defaults().ParagraphStyle;
  }

  void Clear() override { FText.clear(); }
  const plat::UString& GetText() const override { return FText; }
  // The text is stored as a copy of AText.
  void SetText(const plat::UString& AText) override { FText = AText; }

 private:
  // A function-local static, built on first use; the language makes its first initialisation
  // thread-safe. All getters share this one instance.
  static const TDvxPDFRichTextLibAttributeValue& Defaults();
  plat::UString FText;
};

// A new rich text library from the registered service, or nullptr.
std::shared_ptr<IDvxCustomPDFRichTextLib> CreatePDFRichTextLib();

// The holder through which an owner keeps one rich text library: obtained
// from the registered service at construction (empty when none is
// registered), released with the holder.
class TDvxCustomPDFRichTextLib {
 public:
  // Holds nullptr when no service is registered or found, so callers must check the result of
  // GetPDFRichTextLib.
  TDvxCustomPDFRichTextLib() : FPDFRichTextLib(CreatePDFRichTextLib()) {}
  virtual ~TDvxCustomPDFRichTextLib() = default;
  // Copying is deleted; sharing happens only through the shared_ptr that GetPDFRichTextLib
  // returns, which keeps the library alive while any copy remains.
  TDvxCustomPDFRichTextLib(const TDvxCustomPDFRichTextLib&) = delete;
  TDvxCustomPDFRichTextLib& operator=(const TDvxCustomPDFRichTextLib&) = delete;
  std::shared_ptr<IDvxCustomPDFRichTextLib> GetPDFRichTextLib() const { return FPDFRichTextLib; }

 private:
  std::shared_ptr<IDvxCustomPDFRichTextLib> FPDFRichTextLib;
};

// Adds nothing to the holder; it gives the holder a concrete name.
class TDvxPDFRichTextLib : public TDvxCustomPDFRichTextLib {};
// Installs the general factory service as the provider of the rich text service IID;
// CreatePDFRichTextLib calls this itself.
void RegisterPDFRichTextLibGeneralService();
// Removes the general service, using the same slot that registration used.
void UnRegisterPDFRichTextLibGeneralService();

}  // namespace pdf
