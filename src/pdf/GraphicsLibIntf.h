/*
 * Defines the interfaces that split PDF drawing into a drawing API, a factory service and their
 * shared types. IDvxCustomPDFGraphicsLib is the API a component draws with.
 * IDvxPDFGraphicsLibGeneralService and IDvxPDFGraphicsLibService each create such a library, and
 * TDvxPDFGraphicsLibFactoryService joins them so that one DoCreatePDFGraphicsLib serves both. Each
 * interface carries an IID string that objects compare in SupportsInterface when answering
 * queries.
 */
#pragma once
// The page drawing interface: shapes, paths, transforms, clipping, images,
// links, plain text and HTML text, in page coordinates (points, origin at the
// top left, y downwards).

#include <cstdint>
#include <vector>

#include "pdf/PDFLibIntf.h"

namespace plat {
class TBitmap;
}

namespace pdf {

using TDvxPDFGraphicsLibRectArray = std::vector<plat::TRectF>;
using TDvxPDFGraphicsLibPointArray = std::vector<plat::TPointF>;

// Selects how PathEnd paints a finished path: fill, stroke or both, each with or without closing
// the subpath first. The general library writes f, S or B for these, preceded by h for the Close
// forms.
enum class TDvxPDFGraphicsLibPathDrawingMode {
  dmPathFill,
  dmPathFillClose,
  dmPathStroke,
  dmPathStrokeClose,
  dmPathFillStroke,
  dmPathFillStrokeClose
};

// A 3 by 3 matrix as the UI framework keeps it: m31, m32 are the translation.
struct TDvxMatrix {
  // The defaults form the identity matrix. SetTransform passes on only m11, m12, m21 and m22 plus
  // the translation m31 and m32; the third column is ignored.
  float m11 = 1, m12 = 0, m13 = 0, m21 = 0, m22 = 1, m23 = 0, m31 = 0, m32 = 0, m33 = 1;
};

// Interfaces inherit IInterface virtually, so an object that implements several of them has a
// single IInterface base.
class IDvxCustomPDFGraphicsLib : public virtual IInterface {
 public:
  // Compared in SupportsInterface to answer queries for this interface.
  static constexpr std::string_view IID = "{EDB1C5AC-6E2B-4B0C-BA5C-884837A6DFF2}";

  // Setters replace the current style, and drawing calls read whatever is current when they run,
  // so style must be set before PathBegin or the shape call.
  virtual void SetFill(const TDvxPDFGraphicsFill& v) = 0;
  virtual void SetStroke(const TDvxPDFGraphicsStroke& v) = 0;
  virtual void SetFont(const TDvxPDFGraphicsLibFont& v) = 0;
  virtual void SetURLFont(const TDvxPDFGraphicsLibFont& v) = 0;
  virtual void SetLineBreakMode(TDvxPDFGraphicsLibLineBreakMode v) = 0;
  virtual void SetBitmapContainer(TDvxBitmapContainer* v) = 0;
  virtual void DrawRectangle(const plat::TRectF& ARect) = 0;
  virtual void DrawEllipse(const plat::TRectF& ARect) = 0;
  virtual void DrawLine(plat::TPointF AFromPoint, plat::TPointF AToPoint) = 0;
  virtual void AddURL(const plat::UString& AText, const plat::UString& AURL, const plat::TRectF& ARect) = 0;
  virtual void SetTransform(double m11, double m12, double m21, double m22, double dx, double dy) = 0;
  virtual void SetTransform(const TDvxMatrix& AMatrix) = 0;
  virtual void SaveState() = 0;
  virtual void RestoreState() = 0;
  // Path calls run in order: PathBegin, then moves, lines, curves, rectangles or ellipses, then
  // PathEnd or PathEndLinearGradient.
  virtual void PathBegin() = 0;
  virtual void PathClip() = 0;
  virtual void PathEndLinearGradient(plat::TPointF AStartPoint, plat::TPointF AEndPoint) = 0;
  virtual void PathMoveTo(plat::TPointF APoint) = 0;
  virtual void PathLineTo(plat::TPointF APoint) = 0;
  virtual void PathAddRectangle(const plat::TRectF& ARect) = 0;
  virtual void PathAddEllipse(const plat::TRectF& ARect) = 0;
  virtual void PathCurveTo(plat::TPointF AControlPoint1, plat::TPointF AControlPoint2, plat::TPointF AEndPoint) = 0;
  virtual void PathAddLines(const TDvxPDFGraphicsLibPointArray& APoints) = 0;
  virtual void PathCurveToV(plat::TPointF AControlPoint2, plat::TPointF AEndPoint) = 0;
  virtual void PathClose() = 0;
  virtual void PathEnd(TDvxPDFGraphicsLibPathDrawingMode AMode) = 0;
  virtual void SetAlignment(TDvxGraphicsTextAlign v) = 0;

  // The HTML forms are implemented in the general library by calling DrawHTMLText with ACalculate
  // set to true.
  virtual plat::TRectF CalculateHTMLText(const plat::UString& AText, float AScale = 1) = 0;
  virtual plat::TRectF CalculateHTMLText(const plat::UString& AText, const plat::TRectF& ARect, float AScale = 1) = 0;
  virtual plat::TRectF CalculateText(const plat::UString& AText) = 0;
  virtual plat::TRectF CalculateText(const plat::UString& AText, const plat::TRectF& ARect) = 0;
  virtual int32_t CalculateText(const plat::UString& AText, const plat::TRectF& ARect, int32_t AColumns,
                                float APadding) = 0;
  virtual int32_t CalculateText(const plat::UString& AText, const TDvxPDFGraphicsLibRectArray& ARects,
                                float APadding) = 0;

  // Each image call returns the rectangle the image took in page coordinates, or an empty
  // rectangle when nothing could be drawn.
  virtual plat::TRectF DrawImageWithName(const plat::UString& AName, TAlphaColor ABackgroundColor,
                                         const plat::TRectF& ARect, bool AStretch, bool AAspectRatio,
                                         TDvxPDFGraphicsLibImageType AImageType, float AQuality, bool ACenter) = 0;
  virtual plat::TRectF DrawImageWithName(const plat::UString& AName, TAlphaColor ABackgroundColor, plat::TPointF APoint,
                                         TDvxPDFGraphicsLibImageType AImageType, float AQuality) = 0;
  virtual plat::TRectF DrawImage(const plat::TBitmap& ABitmap, TAlphaColor ABackgroundColor, const plat::TRectF& ARect,
                                 bool AStretch, bool AAspectRatio, TDvxPDFGraphicsLibImageType AImageType,
                                 float AQuality, bool ACenter) = 0;
  virtual plat::TRectF DrawImage(const plat::TBitmap& ABitmap, TAlphaColor ABackgroundColor, plat::TPointF APoint,
                                 TDvxPDFGraphicsLibImageType AImageType, float AQuality) = 0;
  virtual plat::TRectF DrawImageFromFile(const plat::UString& AFileName, TAlphaColor ABackgroundColor,
                                         const plat::TRectF& ARect, bool AStretch, bool AAspectRatio,
                                         TDvxPDFGraphicsLibImageType AImageType, float AQuality, bool ACenter) = 0;
  virtual plat::TRectF DrawImageFromFile(const plat::UString& AFileName, TAlphaColor ABackgroundColor,
                                         plat::TPointF APoint, TDvxPDFGraphicsLibImageType AImageType,
                                         float AQuality) = 0;

  // The picture forms without a background colour put transparent parts on white.
  plat::TRectF DrawImageWithName(const plat::UString& AName, const plat::TRectF& ARect, bool AStretch,
                                 bool AAspectRatio, TDvxPDFGraphicsLibImageType AImageType, float AQuality,
                                 bool ACenter) {
    // These overloads are non-virtual, so an implementation that overrides the virtual forms must
    // bring them back into scope with using declarations.
    return DrawImageWithName(AName, 0xFFFFFFFF, ARect, AStretch, AAspectRatio, AImageType, AQuality, ACenter);
  }
  plat::TRectF DrawImageWithName(const plat::UString& AName, plat::TPointF APoint,
                                 TDvxPDFGraphicsLibImageType AImageType, float AQuality) {
    return DrawImageWithName(AName, 0xFFFFFFFF, APoint, AImageType, AQuality);
  }
  plat::TRectF DrawImage(const plat::TBitmap& ABitmap, const plat::TRectF& ARect, bool AStretch, bool AAspectRatio,
                         TDvxPDFGraphicsLibImageType AImageType, float AQuality, bool ACenter) {
    return DrawImage(ABitmap, 0xFFFFFFFF, ARect, AStretch, AAspectRatio, AImageType, AQuality, ACenter);
  }
  plat::TRectF DrawImage(const plat::TBitmap& ABitmap, plat::TPointF APoint, TDvxPDFGraphicsLibImageType AImageType,
                         float AQuality) {
    return DrawImage(ABitmap, 0xFFFFFFFF, APoint, AImageType, AQuality);
  }
  plat::TRectF DrawImageFromFile(const plat::UString& AFileName, const plat::TRectF& ARect, bool AStretch,
                                 bool AAspectRatio, TDvxPDFGraphicsLibImageType AImageType, float AQuality,
                                 bool ACenter) {
    return DrawImageFromFile(AFileName, 0xFFFFFFFF, ARect, AStretch, AAspectRatio, AImageType, AQuality, ACenter);
  }
  plat::TRectF DrawImageFromFile(const plat::UString& AFileName, plat::TPointF APoint,
                                 TDvxPDFGraphicsLibImageType AImageType, float AQuality) {
    return DrawImageFromFile(AFileName, 0xFFFFFFFF, APoint, AImageType, AQuality);
  }

  // In these methods ACalculate selects measuring, and APaging applies only to the rectangle form.
  virtual plat::TRectF DrawHTMLText(const plat::UString& AText, plat::TPointF APoint, float AScale = 1,
                                    bool ACalculate = false) = 0;
  virtual plat::TRectF DrawHTMLText(const plat::UString& AText, const plat::TRectF& ARect, bool APaging = false,
                                    float AScale = 1, bool ACalculate = false) = 0;
  virtual int32_t DrawText(const plat::UString& AText, const plat::TRectF& ARect, int32_t AColumns, float APadding,
                           bool ACalculate = false) = 0;
  virtual int32_t DrawText(const plat::UString& AText, const TDvxPDFGraphicsLibRectArray& ARects, float APadding,
                           bool ACalculate = false) = 0;
  virtual plat::TRectF DrawText(const plat::UString& AText, plat::TPointF APoint, bool ACalculate = false) = 0;
  virtual plat::TRectF DrawText(const plat::UString& AText, const plat::TRectF& ARect, bool ACalculate = false) = 0;

  // These getters expose the state the setters write; the references from GetFill, GetStroke,
  // GetFont and GetURLFont allow changing it in place.
  virtual TDvxBitmapContainer* GetBitmapContainer() const = 0;
  virtual plat::TRectF GetTextRect() const = 0;
  virtual TDvxGraphicsTextAlign GetAlignment() const = 0;
  virtual TDvxPDFGraphicsFill& GetFill() = 0;
  virtual TDvxPDFGraphicsStroke& GetStroke() = 0;
  virtual TDvxPDFGraphicsLibFont& GetFont() = 0;
  virtual TDvxPDFGraphicsLibFont& GetURLFont() = 0;
  virtual TDvxPDFGraphicsLibLineBreakMode GetLineBreakMode() const = 0;
};

// The factory service of the drawing library.
class IDvxPDFGraphicsLibGeneralService : public virtual IInterface {
 public:
  static constexpr std::string_view IID = "{0F974932-4204-489D-95DE-DBEFF4DEF5D7}";
  // Returns the library as IInterface; callers query it for the drawing interfaces they need, as
  // the holder's constructor does.
  virtual std::shared_ptr<IInterface> CreatePDFGraphicsLib() = 0;
};

// The second interface of the same factory service.
class IDvxPDFGraphicsLibService : public virtual IInterface {
 public:
  // Has the same signature as the general service, so one final override in the factory base
  // serves both interfaces.
  static constexpr std::string_view IID = "{033FCA68-4F8F-4916-9B59-67FF54E18BCC}";
  virtual std::shared_ptr<IInterface> CreatePDFGraphicsLib() = 0;
};

// Base of the drawing-library factory services: both interfaces create
// through DoCreatePDFGraphicsLib. The service keeps no reference to what it makes.
class TDvxPDFGraphicsLibFactoryService : public IDvxPDFGraphicsLibGeneralService, public IDvxPDFGraphicsLibService {
 public:
  // Answers for both service interfaces, so a query with either IID finds the same factory.
  bool SupportsInterface(std::string_view iid) const override {
    return iid == IDvxPDFGraphicsLibGeneralService::IID || iid == IDvxPDFGraphicsLibService::IID;
  }
  // Being final leaves subclasses only DoCreatePDFGraphicsLib to change, so both interfaces always
  // create through the same path.
  std::shared_ptr<IInterface> CreatePDFGraphicsLib() final { return DoCreatePDFGraphicsLib(); }

 protected:
  // The general service in GraphicsLib.cpp implements this by making a fresh
  // TDvxGeneralPDFGraphicsLib on each call.
  virtual std::shared_ptr<IInterface> DoCreatePDFGraphicsLib() = 0;
};

}  // namespace pdf
