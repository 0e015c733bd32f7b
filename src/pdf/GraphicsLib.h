/*
 * Declares a general drawing library that implements three drawing interfaces on one object, built
 * over TDvxPDFGraphicsLibBase, and a holder that obtains such an object from the factory service.
 * The holder keeps one shared pointer per interface. The library does not own its output:
 * SetOutput attaches a writer, and the page height set through SetPageHeight drives the y flip in
 * Y(). Fill, stroke, font and alignment are reached through the base class, and the drawing
 * methods read them at call time.
 */
#pragma once
// The drawing library of a PDF document: turns drawing calls into content
// operators through the document's output writer.

#include "pdf/GraphicsLibIntf.h"

namespace pdf {

// One object answers all three interfaces, so the holder can query each of them from the single
// instance the factory returns.
class TDvxGeneralPDFGraphicsLib : public TDvxPDFGraphicsLibBase,
                                  public IDvxCustomPDFGraphicsExLib,
                                  public IDvxCustomPDFInitializationLib,
                                  public IDvxCustomPDFGraphicsLib {
 public:
  TDvxGeneralPDFGraphicsLib() = default;
  ~TDvxGeneralPDFGraphicsLib() override = default;
  // Reports exactly the IIDs of the three interface bases listed above.
  bool SupportsInterface(std::string_view iid) const override {
    return iid == IDvxCustomPDFGraphicsLib::IID || iid == IDvxCustomPDFGraphicsExLib::IID ||
           iid == IDvxCustomPDFInitializationLib::IID;
  }

  // ---- IDvxCustomPDFGraphicsExLib ----
  void SetPDFRichTextLib(std::shared_ptr<IDvxCustomPDFRichTextLib> v) override { FPDFRichTextLib = std::move(v); }
  std::shared_ptr<IDvxCustomPDFRichTextLib> GetPDFRichTextLib() const override { return FPDFRichTextLib; }
  int32_t DrawRichText(const plat::TRectF& ARect, int32_t AColumns, float APadding) override;
  int32_t DrawRichText(const std::vector<plat::TRectF>& ARects, float APadding) override;
  plat::TRectF GetRichTextRect(const plat::TRectF& ARect) override;

  // ---- IDvxCustomPDFInitializationLib ----
  void SetPDFLib(IDvxCustomPDFLib* APDFLib) override { FPDFLib = APDFLib; }
  // FPDFLib and FOutput are stored as raw pointers and never deleted here, so the objects they
  // point to must outlive their use.
  IDvxCustomPDFLib* PDFLib() const { return FPDFLib; }
  void SetOutput(TDvxPDFGraphicsLibOutputWriter* AOutput) override { FOutput = AOutput; }
  TDvxPDFGraphicsLibOutputWriter* Output() const { return FOutput; }
  void SetPageWidth(float v) override { FPageWidth = v; }
  // Y() subtracts from the page height, so the height must be set before drawing. At the default
  // of 0, every positive y flips to a negative value.
  void SetPageHeight(float v) override { FPageHeight = v; }
  void SetOnNotifyNewPage(TNotifyEvent v) override { FOnNotifyNewPage = std::move(v); }
  // Has nothing to prepare in this implementation.
  void InitializeAppearance() override {}
  // Fires the new-page callback, if one is set, with this library as the sender.
  void NotifyNewPage() override {
    if (FOnNotifyNewPage) FOnNotifyNewPage(this);
  }
  float GetPageWidth() const override { return FPageWidth; }
  float GetPageHeight() const override { return FPageHeight; }
  const TNotifyEvent& GetOnNotifyNewPage() const override { return FOnNotifyNewPage; }

  // ---- IDvxCustomPDFGraphicsLib ----
  void SetFill(const TDvxPDFGraphicsFill& v) override { TDvxPDFGraphicsLibBase::SetFill(v); }
  // These setters implement the interface's pure virtual setters by forwarding to the base class.
  void SetStroke(const TDvxPDFGraphicsStroke& v) override { TDvxPDFGraphicsLibBase::SetStroke(v); }
  void SetFont(const TDvxPDFGraphicsLibFont& v) override { TDvxPDFGraphicsLibBase::SetFont(v); }
  void SetURLFont(const TDvxPDFGraphicsLibFont& v) override { TDvxPDFGraphicsLibBase::SetURLFont(v); }
  void SetLineBreakMode(TDvxPDFGraphicsLibLineBreakMode v) override { TDvxPDFGraphicsLibBase::SetLineBreakMode(v); }
  void SetBitmapContainer(TDvxBitmapContainer* v) override { TDvxPDFGraphicsLibBase::SetBitmapContainer(v); }
  void SetAlignment(TDvxGraphicsTextAlign v) override { TDvxPDFGraphicsLibBase::SetAlignment(v); }
  TDvxBitmapContainer* GetBitmapContainer() const override { return BitmapContainer(); }
  plat::TRectF GetTextRect() const override { return FTextRect; }
  TDvxGraphicsTextAlign GetAlignment() const override { return Alignment(); }
  // Returns mutable references, so changes made through them are what the next PathBegin or text
  // call reads.
  TDvxPDFGraphicsFill& GetFill() override { return Fill(); }
  TDvxPDFGraphicsStroke& GetStroke() override { return Stroke(); }
  TDvxPDFGraphicsLibFont& GetFont() override { return Font(); }
  TDvxPDFGraphicsLibFont& GetURLFont() override { return URLFont(); }
  TDvxPDFGraphicsLibLineBreakMode GetLineBreakMode() const override { return LineBreakMode(); }

  void DrawRectangle(const plat::TRectF& ARect) override;
  void DrawEllipse(const plat::TRectF& ARect) override;
  void DrawLine(plat::TPointF AFromPoint, plat::TPointF AToPoint) override;
  void AddURL(const plat::UString& AText, const plat::UString& AURL, const plat::TRectF& ARect) override;
  void SetTransform(double m11, double m12, double m21, double m22, double dx, double dy) override;
  void SetTransform(const TDvxMatrix& AMatrix) override;
  void SaveState() override;
  void RestoreState() override;
  void PathBegin() override;
  void PathClip() override;
  void PathEndLinearGradient(plat::TPointF AStartPoint, plat::TPointF AEndPoint) override;
  void PathMoveTo(plat::TPointF APoint) override;
  void PathLineTo(plat::TPointF APoint) override;
  void PathAddRectangle(const plat::TRectF& ARect) override;
  void PathAddEllipse(const plat::TRectF& ARect) override;
  void PathCurveTo(plat::TPointF AControlPoint1, plat::TPointF AControlPoint2, plat::TPointF AEndPoint) override;
  void PathAddLines(const TDvxPDFGraphicsLibPointArray& APoints) override;
  void PathCurveToV(plat::TPointF AControlPoint2, plat::TPointF AEndPoint) override;
  void PathClose() override;
  void PathEnd(TDvxPDFGraphicsLibPathDrawingMode AMode) override;

  plat::TRectF CalculateHTMLText(const plat::UString& AText, float AScale = 1) override;
  plat::TRectF CalculateHTMLText(const plat::UString& AText, const plat::TRectF& ARect, float AScale = 1) override;
  plat::TRectF CalculateText(const plat::UString& AText) override;
  plat::TRectF CalculateText(const plat::UString& AText, const plat::TRectF& ARect) override;
  int32_t CalculateText(const plat::UString& AText, const plat::TRectF& ARect, int32_t AColumns,
                        float APadding) override;
  int32_t CalculateText(const plat::UString& AText, const TDvxPDFGraphicsLibRectArray& ARects, float APadding) override;

  using IDvxCustomPDFGraphicsLib::DrawImage;
  using IDvxCustomPDFGraphicsLib::DrawImageFromFile;
  using IDvxCustomPDFGraphicsLib::DrawImageWithName;
  // The using declarations above keep the interface's non-virtual overloads without a background
  // colour visible. Declaring these overrides would otherwise hide every overload of the same
  // name.
  plat::TRectF DrawImageWithName(const plat::UString& AName, TAlphaColor ABackgroundColor, const plat::TRectF& ARect,
                                 bool AStretch, bool AAspectRatio, TDvxPDFGraphicsLibImageType AImageType,
                                 float AQuality, bool ACenter) override;
  plat::TRectF DrawImageWithName(const plat::UString& AName, TAlphaColor ABackgroundColor, plat::TPointF APoint,
                                 TDvxPDFGraphicsLibImageType AImageType, float AQuality) override;
  plat::TRectF DrawImage(const plat::TBitmap& ABitmap, TAlphaColor ABackgroundColor, const plat::TRectF& ARect,
                         bool AStretch, bool AAspectRatio, TDvxPDFGraphicsLibImageType AImageType, float AQuality,
                         bool ACenter) override;
  plat::TRectF DrawImage(const plat::TBitmap& ABitmap, TAlphaColor ABackgroundColor, plat::TPointF APoint,
                         TDvxPDFGraphicsLibImageType AImageType, float AQuality) override;
  plat::TRectF DrawImageFromFile(const plat::UString& AFileName, TAlphaColor ABackgroundColor,
                                 const plat::TRectF& ARect, bool AStretch, bool AAspectRatio,
                                 TDvxPDFGraphicsLibImageType AImageType, float AQuality, bool ACenter) override;
  plat::TRectF DrawImageFromFile(const plat::UString& AFileName, TAlphaColor ABackgroundColor, plat::TPointF APoint,
                                 TDvxPDFGraphicsLibImageType AImageType, float AQuality) override;

  // CalculateHTMLText passes ACalculate as true to measure through these methods.
  plat::TRectF DrawHTMLText(const plat::UString& AText, plat::TPointF APoint, float AScale = 1,
                            bool ACalculate = false) override;
  plat::TRectF DrawHTMLText(const plat::UString& AText, const plat::TRectF& ARect, bool APaging = false,
                            float AScale = 1, bool ACalculate = false) override;
  int32_t DrawText(const plat::UString& AText, const plat::TRectF& ARect, int32_t AColumns, float APadding,
                   bool ACalculate = false) override;
  int32_t DrawText(const plat::UString& AText, const TDvxPDFGraphicsLibRectArray& ARects, float APadding,
                   bool ACalculate = false) override;
  plat::TRectF DrawText(const plat::UString& AText, plat::TPointF APoint, bool ACalculate = false) override;
  plat::TRectF DrawText(const plat::UString& AText, const plat::TRectF& ARect, bool ACalculate = false) override;

  // Whether HTML pictures may name files ("file://..."); off: the bitmap container only.
  void SetAllowHTMLImageFiles(bool v) { FAllowHTMLImageFiles = v; }
  bool AllowHTMLImageFiles() const { return FAllowHTMLImageFiles; }

  // The size an image of OW x OH takes in a rectangle of NW x NH.
  static plat::TSizeF FitImageSize(float OW, float OH, float NW, float NH, bool AAspect, bool AStretch);

  // ---- plain text layout ----
  float MeasureText(plat::UStringView AText) const;
  int32_t FitTextLength(plat::UStringView AText, float AWidth) const;
  // The next word from AFrom (1-based), advancing AFrom.
  static plat::UString NextTextWord(plat::UStringView AText, size_t& AFrom);

 protected:
  // Overrides the base hook; here it only forwards to the output's OnFontChanged callback.
  void FontChanged() override;

 private:
  // Each reads the current fill or stroke at call time; HasGradient also decides whether PathEnd
  // reports the shading box.
  bool HasFill() const;
  bool HasStroke() const;
  bool HasGradient() const;
  void UpdatePathRect(plat::TPointF p);
  // Flips a top-down page y into PDF's bottom-up space: with page height 842, y 100 becomes 742.
  float Y(float y) const { return FPageHeight - y; }
  void NotifyTextKind(const plat::UString& text);
  float CharWidth(plat::UStringView text, size_t index) const;
  void DrawTextLine(plat::UStringView line, float x, float baseline, float width);
  void DrawDecorations(float x, float top, float width);
  struct LayoutResult {
    size_t consumed = 0;  // characters placed (or dropped) from the start
    int32_t lines = 0;
    float widest = 0;
  };
  // Lays out lines from text[from] in r; with stopWhenFull it stops before a
  // line below the rectangle.
  LayoutResult LayoutText(plat::UStringView text, size_t from, const plat::TRectF& r, bool draw, bool stopWhenFull);

  // -1 on every edge marks an empty box; PathBegin resets it and UpdatePathRect grows it.
  plat::TRectF FPathRect{-1, -1, -1, -1};
  // Null until SetOutput is called; the drawing methods return early while it is null.
  TDvxPDFGraphicsLibOutputWriter* FOutput = nullptr;
  // The value that GetTextRect returns.
  plat::TRectF FTextRect;
  // Supplied through SetPDFRichTextLib, which the holder's constructor calls with its rich-text
  // library.
  std::shared_ptr<IDvxCustomPDFRichTextLib> FPDFRichTextLib;
  IDvxCustomPDFLib* FPDFLib = nullptr;
  // Page size in points; only the height feeds Y().
  float FPageWidth = 0, FPageHeight = 0;
  TNotifyEvent FOnNotifyNewPage;
  bool FAllowHTMLImageFiles = false;
};

// Forward declaration, so this header need not include the rich-text header; the holder's
// destructor is defined in the source file for the same reason.
class TDvxPDFRichTextLib;

// The holder through which a PDF component owns one drawing library.
class TDvxCustomPDFGraphicsLib {
 public:
  // Builds the library through the registered factory service; if none is found, every getter
  // returns null.
  explicit TDvxCustomPDFGraphicsLib(bool AUseNativePDFImplementation = true);
  virtual ~TDvxCustomPDFGraphicsLib();
  // Not copyable, since it owns the rich-text holder through a unique_ptr.
  TDvxCustomPDFGraphicsLib(const TDvxCustomPDFGraphicsLib&) = delete;
  TDvxCustomPDFGraphicsLib& operator=(const TDvxCustomPDFGraphicsLib&) = delete;

  // Each getter returns a shared reference to the same underlying object, or null.
  std::shared_ptr<IDvxCustomPDFGraphicsLib> GetPDFGraphicsLib() const { return FPDFGraphicsLib; }
  std::shared_ptr<IDvxCustomPDFGraphicsExLib> GetPDFGraphicsExLib() const { return FPDFGraphicsExLib; }
  std::shared_ptr<IDvxCustomPDFInitializationLib> GetPDFInitializationLib() const { return FPDFInitializationLib; }

 private:
  std::shared_ptr<IDvxCustomPDFGraphicsLib> FPDFGraphicsLib;
  std::shared_ptr<IDvxCustomPDFGraphicsExLib> FPDFGraphicsExLib;
  std::shared_ptr<IDvxCustomPDFInitializationLib> FPDFInitializationLib;
  // Owned by the holder; its inner library is handed to the drawing library in the constructor.
  std::unique_ptr<TDvxPDFRichTextLib> FPDFRichTextLib;
};

// Adds nothing to the holder and inherits its constructor.
class TDvxPDFGraphicsLib : public TDvxCustomPDFGraphicsLib {
 public:
  using TDvxCustomPDFGraphicsLib::TDvxCustomPDFGraphicsLib;
};

// Both pass IDvxPDFGraphicsLibGeneralService::IID and the same service slot to the module
// registry; the holder's constructor calls the first.
void RegisterPDFGraphicsLibGeneralService();
void UnRegisterPDFGraphicsLibGeneralService();

}  // namespace pdf
