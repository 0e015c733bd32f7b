/*
 * Implements a drawing library that turns shape, path, image and link calls into PDF
 * content-stream operators, written through a TDvxPDFGraphicsLibOutputWriter. Callers give
 * positions in top-down page coordinates, and every y is flipped into PDF's bottom-up space with
 * Y(). Path drawing is a sequence. PathBegin resets the path bounding box and writes the colours,
 * the Path* builders add segments and grow that box, and PathEnd paints the path and reports the
 * box when a gradient is in use. DrawRectangle and DrawEllipse wrap that sequence in
 * SaveState/RestoreState, and the holder class at the end obtains the library from a registered
 * factory service.
 */
#include "pdf/GraphicsLib.h"

#include <cmath>

#include "pdf/BitmapContainer.h"
#include "pdf/RichTextLib.h"
#include "platform/graphics/Bitmap.h"

namespace pdf {

using plat::TPointF;
using plat::TRectF;
using plat::UString;

// Forwards a font change to the output writer's OnFontChanged callback, if one is attached, with
// this library as the sender.
void TDvxGeneralPDFGraphicsLib::FontChanged() {
  if (FOutput && FOutput->OnFontChanged) FOutput->OnFontChanged(this);
}

bool TDvxGeneralPDFGraphicsLib::HasFill() const {
  // The cast lets this const query call Fill(), which is then only read. A colour value of zero
  // counts as no fill, whatever the kind.
  const TDvxPDFGraphicsFill& f = const_cast<TDvxGeneralPDFGraphicsLib*>(this)->Fill();
  return f.Color() != 0 && f.Kind() != TDvxGraphicsFillKind::gfkNone;
}

bool TDvxGeneralPDFGraphicsLib::HasStroke() const {
  // Mirrors HasFill for the stroke: a zero colour or gskNone means there is nothing to stroke.
  const TDvxPDFGraphicsStroke& s = const_cast<TDvxGeneralPDFGraphicsLib*>(this)->Stroke();
  return s.Color() != 0 && s.Kind() != TDvxGraphicsStrokeKind::gskNone;
}

bool TDvxGeneralPDFGraphicsLib::HasGradient() const {
  const TDvxPDFGraphicsFill& f = const_cast<TDvxGeneralPDFGraphicsLib*>(this)->Fill();
  // A gradient needs the gradient kind plus a second colour that is non-zero and differs from the
  // first. A gradient from one colour to the same colour is treated as a solid fill, and PathBegin
  // writes a plain fill colour for it.
  return f.Kind() == TDvxGraphicsFillKind::gfkGradient && f.ColorTo() != 0 && f.ColorTo() != f.Color();
}

// ---- rich text ----

int32_t TDvxGeneralPDFGraphicsLib::DrawRichText(const TRectF& ARect, int32_t AColumns, float APadding) {
  // Rich text is delegated to the attached rich-text library; without one nothing is drawn and 0
  // is returned.
  return FPDFRichTextLib ? FPDFRichTextLib->Draw(ARect, AColumns, APadding) : 0;
}

int32_t TDvxGeneralPDFGraphicsLib::DrawRichText(const std::vector<TRectF>& ARects, float APadding) {
  return FPDFRichTextLib ? FPDFRichTextLib->Draw(ARects, APadding) : 0;
}

TRectF TDvxGeneralPDFGraphicsLib::GetRichTextRect(const TRectF& ARect) {
  // Returns an empty rectangle when no rich-text library is attached.
  return FPDFRichTextLib ? FPDFRichTextLib->GetPlainTextRect(ARect) : TRectF{};
}

// ---- paths ----

void TDvxGeneralPDFGraphicsLib::UpdatePathRect(TPointF p) {
  // Grows FPathRect to include p, which is already in PDF coordinates. An edge equal to -1 is
  // treated as unset, which is how PathBegin marks an empty box. Because PDF y grows upwards, Top
  // holds the smallest y. Example: after PathBegin, the point (10, 700) gives {10, 700, 10, 700},
  // and then (50, 650) gives {10, 650, 50, 700}.
  TRectF& r = FPathRect;
  if (p.X < r.Left || r.Left == -1) r.Left = p.X;
  if (p.Y < r.Top || r.Top == -1) r.Top = p.Y;
  if (p.X > r.Right || r.Right == -1) r.Right = p.X;
  if (p.Y > r.Bottom || r.Bottom == -1) r.Bottom = p.Y;
}

void TDvxGeneralPDFGraphicsLib::PathBegin() {
  // Every drawing method returns at once while there is no output writer, so calls made before
  // SetOutput write nothing.
  if (!FOutput) return;
  // Resets the box that PathEnd reports for gradients, so it must run before any segment is added.
  FPathRect = {-1, -1, -1, -1};
  // 'n' ends any pending path without painting it, so segments left over from earlier calls cannot
  // join this one.
  FOutput->WriteAscii("n\r\n");
  if (HasStroke()) FOutput->WriteStrokeColor(Stroke().Color());
  // Same test as HasFill. For a gradient, the output registers a shading and returns its resource
  // name in ref. '/Pattern cs' then selects the pattern colour space for filling, and 'scn' makes
  // that pattern the fill colour.
  if (Fill().Color() != 0 && Fill().Kind() != TDvxGraphicsFillKind::gfkNone) {
    if (HasGradient()) {
      UString ref;
      FOutput->NotifyShading(Fill().Color(), Fill().ColorTo(), Fill().Orientation(), ref);
      FOutput->WriteAscii("/Pattern cs\r\n");
      FOutput->WriteString(ref + u" scn\r\n");
    } else {
      FOutput->WriteFillColor(Fill().Color());
    }
  }
  // A width of zero or less is not written, so the current width stays; the stroke kind is written
  // every time.
  if (Stroke().Width() > 0) FOutput->WriteStrokeWidth(Stroke().Width());
  FOutput->WriteStrokeKind(Stroke().Kind());
}

void TDvxGeneralPDFGraphicsLib::PathMoveTo(TPointF p) {
  if (!FOutput) return;
  // Flips y into PDF space before either the bounding box or the output sees it.
  TPointF q{p.X, Y(p.Y)};
  UpdatePathRect(q);
  FOutput->MoveTo(q);
}

void TDvxGeneralPDFGraphicsLib::PathLineTo(TPointF p) {
  if (!FOutput) return;
  TPointF q{p.X, Y(p.Y)};
  UpdatePathRect(q);
  FOutput->LineTo(q);
}

void TDvxGeneralPDFGraphicsLib::PathAddLines(const TDvxPDFGraphicsLibPointArray& points) {
  // Fewer than two points make no line, so nothing is written, not even a move.
  if (points.size() < 2) return;
  PathMoveTo(points[0]);
  for (size_t i = 1; i < points.size(); ++i) PathLineTo(points[i]);
}

void TDvxGeneralPDFGraphicsLib::PathAddRectangle(const TRectF& r) {
  if (!FOutput) return;
  // Flipping swaps the roles of Top and Bottom, which keeps Top as the smaller PDF y, as
  // UpdatePathRect expects. With page height 800 and r {10, 100, 60, 150}, pdf becomes {10, 650,
  // 60, 700}.
  TRectF pdf{r.Left, Y(r.Bottom), r.Right, Y(r.Top)};
  UpdatePathRect({pdf.Left, pdf.Top});
  UpdatePathRect({pdf.Right, pdf.Bottom});
  FOutput->WriteRectangle(pdf);
}

void TDvxGeneralPDFGraphicsLib::PathAddEllipse(const TRectF& r) {
  if (!FOutput) return;
  // The first curve starts from the current point and assumes it is the left-middle point (lf,
  // cy), so a caller must move there first, as DrawEllipse does.
  float lf = r.Left, rt = r.Right, yB = Y(r.Bottom), yT = Y(r.Top);
  UpdatePathRect({lf, yB});
  UpdatePathRect({rt, yT});
  float rx = (rt - lf) / 2, ry = (yT - yB) / 2, cx = lf + rx, cy = yB + ry;
  // k (about 0.5523) is the usual control-point distance, as a fraction of the radius, for
  // approximating a quarter ellipse with one cubic Bézier curve. The four curves run from the left
  // point through the bottom, right and top, and back to the left.
  const float k = static_cast<float>(4.0 / 3.0 * (std::sqrt(2.0) - 1.0));
  FOutput->CurveTo(lf, cy - ry * k, cx - rx * k, yB, cx, yB);
  FOutput->CurveTo(cx + rx * k, yB, rt, cy - ry * k, rt, cy);
  FOutput->CurveTo(rt, cy + ry * k, cx + rx * k, yT, cx, yT);
  FOutput->CurveTo(cx - rx * k, yT, lf, cy + ry * k, lf, cy);
}

void TDvxGeneralPDFGraphicsLib::PathCurveTo(TPointF c1, TPointF c2, TPointF e) {
  if (!FOutput) return;
  // The control and end points are flipped but, unlike the line and shape builders, they do not
  // grow FPathRect.
  FOutput->CurveTo(c1.X, Y(c1.Y), c2.X, Y(c2.Y), e.X, Y(e.Y));
}

void TDvxGeneralPDFGraphicsLib::PathCurveToV(TPointF c2, TPointF e) {
  if (!FOutput) return;
  // Shorter curve form: CurveTo2 receives only the second control point and the end point,
  // flipped, and FPathRect is not updated.
  FOutput->CurveTo2(c2.X, Y(c2.Y), e.X, Y(e.Y));
}

void TDvxGeneralPDFGraphicsLib::PathClose() {
  if (FOutput) FOutput->WriteAscii("h\r\n");
}
void TDvxGeneralPDFGraphicsLib::PathClip() {
  // 'W' makes the current path the clipping path, which takes effect when the path is next ended
  // by a painting operator or 'n'.
  if (FOutput) FOutput->WriteAscii("W\r\n");
}
void TDvxGeneralPDFGraphicsLib::SaveState() {
  // 'q' and 'Q' push and pop the graphics state, so every SaveState needs a matching RestoreState.
  if (FOutput) FOutput->WriteAscii("q\r\n");
}
void TDvxGeneralPDFGraphicsLib::RestoreState() {
  if (FOutput) FOutput->WriteAscii("Q\r\n");
}

void TDvxGeneralPDFGraphicsLib::PathEnd(TDvxPDFGraphicsLibPathDrawingMode mode) {
  if (!FOutput) return;
  using M = TDvxPDFGraphicsLibPathDrawingMode;
  // Each mode maps to one PDF painting operator, and the Close variants write 'h' first. For
  // example, dmPathFillStrokeClose writes 'h' and then 'B'.
  switch (mode) {
    case M::dmPathFill:
      FOutput->WriteAscii("f\r\n");
      break;
    case M::dmPathFillClose:
      FOutput->WriteAscii("h\r\nf\r\n");
      break;
    case M::dmPathStroke:
      FOutput->WriteAscii("S\r\n");
      break;
    case M::dmPathStrokeClose:
      FOutput->WriteAscii("h\r\nS\r\n");
      break;
    case M::dmPathFillStroke:
      FOutput->WriteAscii("B\r\n");
      break;
    case M::dmPathFillStrokeClose:
      FOutput->WriteAscii("h\r\nB\r\n");
      break;
  }
  // The box gathered since PathBegin is passed to the output only when the fill is a gradient.
  if (HasGradient()) FOutput->NotifyShadingRect(FPathRect);
}

void TDvxGeneralPDFGraphicsLib::PathEndLinearGradient(TPointF s, TPointF e) {
  if (!FOutput) return;
  // Always fills, whatever the fill and stroke settings, then reports the flipped rectangle
  // spanned by s and e. With page height 800, s (0, 100) and e (200, 300) give {0, 500, 200, 700}.
  FOutput->WriteAscii("f\r\n");
  if (HasGradient()) FOutput->NotifyShadingRect({s.X, Y(e.Y), e.X, Y(s.Y)});
}

// ---- shapes ----

namespace {
// Sets any to whether there is something to paint. When neither fill nor stroke is set, the mode
// returned is not used, because callers skip PathEnd.
TDvxPDFGraphicsLibPathDrawingMode PaintMode(bool fill, bool stroke, bool& any) {
  any = fill || stroke;
  if (fill && stroke) return TDvxPDFGraphicsLibPathDrawingMode::dmPathFillStroke;
  return fill ? TDvxPDFGraphicsLibPathDrawingMode::dmPathFill : TDvxPDFGraphicsLibPathDrawingMode::dmPathStroke;
}
}  // namespace

void TDvxGeneralPDFGraphicsLib::DrawRectangle(const TRectF& r) {
  if (!FOutput) return;
  // Saving the state keeps the colours and width written by PathBegin from leaking into later
  // drawing.
  SaveState();
  PathBegin();
  PathMoveTo({r.Left, r.Top});
  PathLineTo({r.Right, r.Top});
  PathLineTo({r.Right, r.Bottom});
  PathLineTo({r.Left, r.Bottom});
  PathClose();
  bool any;
  auto mode = PaintMode(HasFill(), HasStroke(), any);
  // With no fill and no stroke, the path is built but never painted.
  if (any) PathEnd(mode);
  RestoreState();
}

void TDvxGeneralPDFGraphicsLib::DrawEllipse(const TRectF& r) {
  if (!FOutput) return;
  SaveState();
  PathBegin();
  // Moves to the left-middle point, where the first curve of PathAddEllipse begins. This y is
  // still in page coordinates and is flipped by PathMoveTo.
  PathMoveTo({r.Left, r.Top + (r.Bottom - r.Top) / 2});
  PathAddEllipse(r);
  PathClose();
  bool any;
  auto mode = PaintMode(HasFill(), HasStroke(), any);
  if (any) PathEnd(mode);
  RestoreState();
}

void TDvxGeneralPDFGraphicsLib::DrawLine(TPointF from, TPointF to) {
  // Unlike the shapes, a line is drawn without SaveState/RestoreState, so the colours and width
  // written by PathBegin stay in the graphics state afterwards.
  if (!FOutput || Stroke().Kind() == TDvxGraphicsStrokeKind::gskNone) return;
  PathBegin();
  PathMoveTo(from);
  PathLineTo(to);
  PathClose();
  PathEnd(TDvxPDFGraphicsLibPathDrawingMode::dmPathStroke);
}

void TDvxGeneralPDFGraphicsLib::SetTransform(double m11, double m12, double m21, double m22, double dx, double dy) {
  if (FOutput) FOutput->WriteMatrix(m11, m12, m21, m22, dx, dy);
}

void TDvxGeneralPDFGraphicsLib::SetTransform(const TDvxMatrix& m) {
  // m31 and m32 hold the translation; m13, m23 and m33 are not passed on.
  SetTransform(m.m11, m.m12, m.m21, m.m22, m.m31, m.m32);
}

void TDvxGeneralPDFGraphicsLib::AddURL(const UString& AText, const UString& AURL, const TRectF& ARect) {
  if (!FOutput) return;
  // The current font is copied aside, replaced by the URL font while the link text is drawn, and
  // restored at the end.
  TDvxPDFGraphicsLibFont saved;
  saved.Assign(Font());
  Font().Assign(URLFont());
  // ACalculate is false, so the text is drawn as well as measured; only its width and height are
  // used afterwards.
  TRectF t = DrawText(AText, ARect, false);
  float w = t.Right - t.Left, h = t.Bottom - t.Top;
  float left = ARect.Left;
  // The link box follows the alignment. For centred text in a rectangle from 10 to 110 with a text
  // width of 40, left is 10 + (100 - 40) / 2 = 40.
  if (Alignment() == TDvxGraphicsTextAlign::gtaTrailing)
    left = ARect.Right - w;
  else if (Alignment() == TDvxGraphicsTextAlign::gtaCenter)
    left = ARect.Left + (ARect.Right - ARect.Left - w) / 2;
  // The link area reaches down h from the flipped top of ARect.
  FOutput->NotifyURL({left, Y(ARect.Top) - h, left + w, Y(ARect.Top)}, AURL);
  Font().Assign(saved);
}

// ---- images ----

plat::TSizeF TDvxGeneralPDFGraphicsLib::FitImageSize(float OW, float OH, float NW, float NH, bool AAspect,
                                                     bool AStretch) {
  // When aspect is kept, any non-positive size gives {0, 0}. An image larger than the box, or any
  // image when stretching, is scaled to fit the binding side, while a smaller image keeps its
  // size. Example: 400 x 200 into 100 x 100 compares a box ratio of 1 with an image ratio of 2, so
  // width binds and the result is {100, 50}.
  if (AAspect) {
    if (OW <= 0 || OH <= 0 || NW <= 0 || NH <= 0) return {0, 0};
    if (OW > NW || OH > NH || AStretch) {
      if (NW / NH > OW / OH) return {NH * OW / OH, NH};
      return {NW, NW * OH / OW};
    }
    return {OW, OH};
  }
  // Without aspect, stretching fills the box exactly; otherwise the natural size is kept, even
  // when it is larger than the box.
  return AStretch ? plat::TSizeF{NW, NH} : plat::TSizeF{OW, OH};
}

plat::TRectF TDvxGeneralPDFGraphicsLib::DrawImage(const plat::TBitmap& b, TAlphaColor bg, const TRectF& r, bool stretch,
                                                  bool aspect, TDvxPDFGraphicsLibImageType type, float quality,
                                                  bool center) {
  if (!FOutput || b.IsEmpty()) return {};
  plat::TSizeF size = FitImageSize(static_cast<float>(b.Width()), static_cast<float>(b.Height()), r.Width(), r.Height(),
                                   aspect, stretch);
  float x = r.Left, y = r.Top;
  // Centring gives negative offsets when the image is larger than r.
  if (center) {
    x += (r.Width() - size.Width) / 2;
    y += (r.Height() - size.Height) / 2;
  }
  UString ref;
  // The output registers the bitmap and returns, in ref, the resource name that 'Do' paints.
  FOutput->NotifyBitmap(b, type, quality, bg, ref);
  SaveState();
  // PDF draws an image into the unit square, so this matrix scales the square to size and places
  // its bottom-left corner. With page height 800, y 100 and height 50, that corner lands at 650.
  FOutput->WriteMatrix({x, Y(y) - size.Height}, size);
  FOutput->WriteString(ref + u" Do\r\n");
  RestoreState();
  // The returned rectangle is in top-down page coordinates.
  return {x, y, x + size.Width, y + size.Height};
}

plat::TRectF TDvxGeneralPDFGraphicsLib::DrawImage(const plat::TBitmap& b, TAlphaColor bg, TPointF p,
                                                  TDvxPDFGraphicsLibImageType type, float quality) {
  if (!FOutput || b.IsEmpty()) return {};
  float w = static_cast<float>(b.Width()), h = static_cast<float>(b.Height());
  // Draws at natural size at p, with no stretch, aspect or centring.
  return DrawImage(b, bg, TRectF{p.X, p.Y, p.X + w, p.Y + h}, false, false, type, quality, false);
}

plat::TRectF TDvxGeneralPDFGraphicsLib::DrawImageWithName(const UString& name, TAlphaColor bg, const TRectF& r,
                                                          bool stretch, bool aspect, TDvxPDFGraphicsLibImageType type,
                                                          float quality, bool center) {
  // Without a bitmap container, or when the name is not found, nothing is drawn and an empty
  // rectangle is returned.
  const plat::TBitmap* b = BitmapContainer() ? BitmapContainer()->FindBitmap(name) : nullptr;
  if (!b || b->IsEmpty()) return {};
  return DrawImage(*b, bg, r, stretch, aspect, type, quality, center);
}

plat::TRectF TDvxGeneralPDFGraphicsLib::DrawImageWithName(const UString& name, TAlphaColor bg, TPointF p,
                                                          TDvxPDFGraphicsLibImageType type, float quality) {
  const plat::TBitmap* b = BitmapContainer() ? BitmapContainer()->FindBitmap(name) : nullptr;
  if (!b || b->IsEmpty()) return {};
  return DrawImage(*b, bg, p, type, quality);
}

plat::TRectF TDvxGeneralPDFGraphicsLib::DrawImageFromFile(const UString& file, TAlphaColor bg, const TRectF& r,
                                                          bool stretch, bool aspect, TDvxPDFGraphicsLibImageType type,
                                                          float quality, bool center) {
  plat::TBitmap b;
  // If loading leaves the bitmap empty, DrawImage returns an empty rectangle without writing
  // anything.
  b.LoadFromFile(std::filesystem::path(plat::ToUtf8(file)));
  return DrawImage(b, bg, r, stretch, aspect, type, quality, center);
}

plat::TRectF TDvxGeneralPDFGraphicsLib::DrawImageFromFile(const UString& file, TAlphaColor bg, TPointF p,
                                                          TDvxPDFGraphicsLibImageType type, float quality) {
  plat::TBitmap b;
  b.LoadFromFile(std::filesystem::path(plat::ToUtf8(file)));
  return DrawImage(b, bg, p, type, quality);
}

// ---- HTML text ----

plat::TRectF TDvxGeneralPDFGraphicsLib::CalculateHTMLText(const UString& AText, float AScale) {
  // Measuring goes through DrawHTMLText with ACalculate set to true, starting from the origin.
  return DrawHTMLText(AText, TPointF{0, 0}, AScale, true);
}

plat::TRectF TDvxGeneralPDFGraphicsLib::CalculateHTMLText(const UString& AText, const TRectF& ARect, float AScale) {
  // Paging is off when measuring within a rectangle.
  return DrawHTMLText(AText, ARect, false, AScale, true);
}

// ---- service and holder ----

namespace {
// Factory that makes a new general library on each call; the base class routes both service
// interfaces here.
class TDvxGeneralPDFGraphicsLibService : public TDvxPDFGraphicsLibFactoryService {
 protected:
  std::shared_ptr<IInterface> DoCreatePDFGraphicsLib() override {
    return std::make_shared<TDvxGeneralPDFGraphicsLib>();
  }
};
std::shared_ptr<IInterface>& GraphicsLibService() {
  // The same function-local slot is passed to RegisterModuleService and to
  // UnRegisterModuleService.
  static std::shared_ptr<IInterface> service;
  return service;
}
}  // namespace

void RegisterPDFGraphicsLibGeneralService() {
  RegisterModuleService(IDvxPDFGraphicsLibGeneralService::IID, GraphicsLibService(),
                        [] { return std::make_shared<TDvxGeneralPDFGraphicsLibService>(); });
}

void UnRegisterPDFGraphicsLibGeneralService() {
  UnRegisterModuleService(IDvxPDFGraphicsLibGeneralService::IID, GraphicsLibService());
}

TDvxCustomPDFGraphicsLib::TDvxCustomPDFGraphicsLib(bool) {
  // The service is registered first and then looked up through the current platform registry.
  RegisterPDFGraphicsLibGeneralService();
  TDvxPDFLibPlatformServices* registry = TDvxPDFLibPlatformServices::Current();
  // Without a registry or a service, every member stays null, the rich-text holder included.
  if (!registry) return;
  auto service = QueryInterface<IDvxPDFGraphicsLibGeneralService>(
      registry->GetPlatformService(IDvxPDFGraphicsLibGeneralService::IID));
  if (!service) return;
  std::shared_ptr<IInterface> lib = service->CreatePDFGraphicsLib();
  // The three pointers are views of the one object the service created; each is null if that
  // object does not support its interface.
  FPDFGraphicsLib = QueryInterface<IDvxCustomPDFGraphicsLib>(lib);
  FPDFGraphicsExLib = QueryInterface<IDvxCustomPDFGraphicsExLib>(lib);
  FPDFInitializationLib = QueryInterface<IDvxCustomPDFInitializationLib>(lib);
  FPDFRichTextLib = std::make_unique<TDvxPDFRichTextLib>();
  // The rich-text library is handed to the drawing library only when both exist; otherwise
  // DrawRichText returns 0.
  if (FPDFGraphicsExLib && FPDFRichTextLib->GetPDFRichTextLib())
    FPDFGraphicsExLib->SetPDFRichTextLib(FPDFRichTextLib->GetPDFRichTextLib());
}

// Defined here, where TDvxPDFRichTextLib is a complete type, so the unique_ptr can destroy it.
TDvxCustomPDFGraphicsLib::~TDvxCustomPDFGraphicsLib() = default;

}  // namespace pdf
