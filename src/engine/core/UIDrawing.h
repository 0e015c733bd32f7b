#pragma once
// The drawing surfaces of the drawing layer: pens, brushes, graphics and
// their creators, canvases, multi-page savers and printers. The graphics
// factory makes them; the renderer uses them.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/DudoZovTypes.h"
#include "engine/core/UIColor.h"
#include "engine/core/UIColorBlend.h"
#include "engine/core/UIImage.h"
#include "engine/core/UIRectangle.h"

namespace dzv {

// The binding's enumerations, passed through unchanged.
enum class TUIDashStyle : int32_t { Solid = 0, Dash = 1, Dot = 2, DashDot = 3, DashDotDot = 4, Custom = 5 };
enum class TUIHatchStyle : int32_t {};
enum class TUISmoothingMode : int32_t {};
enum class TUIInterpolationMode : int32_t {};
enum class TUIUnderline : int32_t {};
enum class TUIStrikeout : int32_t {};
enum class TUITextDecoration : int32_t {};

// Used when a picture is rendered into a bitmap.
inline constexpr TUIInterpolationMode kDefaultInterpolationMode = static_cast<TUIInterpolationMode>(7);
inline constexpr TUISmoothingMode kDefaultSmoothingMode = static_cast<TUISmoothingMode>(4);

// The six elements of an affine matrix.
using TUIMatrix = std::array<double, 6>;

class TUIPen : public TDudoZovObject {
 public:
  virtual TUIColor GetColor() const = 0;
  virtual void SetColor(TUIColor color) = 0;
  virtual double GetWidth() const = 0;
  virtual void SetWidth(double width) = 0;
  virtual TUIDashStyle GetDashStyle() const = 0;
  virtual void SetDashStyle(TUIDashStyle style) = 0;
  // Nothing for the empty colour.
  static std::unique_ptr<TUIPen> Create(TUIColor color, double width);
};

class TUIBrush : public TDudoZovObject {};

class TUISolidBrush : public TUIBrush {
 public:
  virtual TUIColor GetColor() const = 0;
  // Nothing for the empty colour.
  static std::unique_ptr<TUISolidBrush> Create(TUIColor color);
};

class TUIHatchBrush : public TUIBrush {
 public:
  virtual TUIColor GetForegroundColor() const = 0;
  virtual TUIColor GetBackgroundColor() const = 0;
  virtual TUIHatchStyle GetHatchStyle() const = 0;
  static std::unique_ptr<TUIHatchBrush> Create(TUIHatchStyle style, TUIColor foreground, TUIColor background);
};

class TUITextureBrush : public TUIBrush {
 public:
  virtual const TUIImage& GetImage() const = 0;
  virtual TUIMatrix GetTransform() const = 0;
  static std::unique_ptr<TUITextureBrush> Create(const TUIImage& image, int32_t wrapMode, int32_t placement);
};

class TUILinearGradientBrush : public TUIBrush {
 public:
  virtual TUIRectangle GetRectangle() const = 0;
  virtual TUIMatrix GetTransform() const = 0;
  // Built on first use.
  virtual TUIColorBlend GetInterpolationColors() = 0;
  virtual void SetInterpolationColors(const TUIColorBlend& blend) = 0;
  virtual void ReverseColors();
  static std::unique_ptr<TUILinearGradientBrush> Create(const TUIRectangle& rect, TUIColor start, TUIColor end,
                                                        double angle, bool angleScalable);
};

class TUIPathGradientBrush : public TUIBrush {
 public:
  virtual TUIRectangle GetBounds() const = 0;
  virtual TUIMatrix GetTransform() const = 0;
  virtual int32_t GetShapeKind() const = 0;
  virtual TUIColorBlend GetInterpolationColors() = 0;
  virtual void SetInterpolationColors(const TUIColorBlend& blend) = 0;
  virtual TPointF GetCenterPoint() const = 0;
  virtual TUIColor GetCenterColor() const = 0;
  virtual void SetCenterColor(TUIColor color) = 0;
  virtual std::vector<TUIColor> GetSurroundColors() const = 0;
  virtual void SetSurroundColors(const std::vector<TUIColor>& colors) = 0;
  // Reverses the blend, then takes the centre colour from its first stop
  // and the surround colour from its last.
  virtual void ReverseColors();
  static std::unique_ptr<TUIPathGradientBrush> Create(int32_t shapeKind, const std::vector<TPointF>& points,
                                                      const TUIRectangle& rect, const std::vector<TUIColor>& colors);
};

class TUIGraphics : public TDudoZovObject {
 public:
  virtual void Clear(TUIColor color) = 0;
  // Answers the unit that was set before.
  virtual int32_t SaveAndSetPageUnit(int32_t unit) = 0;
  virtual void SetPageUnit(int32_t unit) = 0;
  virtual void SetQuality(TUISmoothingMode smoothing, TUIInterpolationMode interpolation, int32_t textRendering) = 0;
};

// Drawing operations over a graphics; the renderer defines them.
class TUICanvas : public TDudoZovObject {};

class TUIGraphicsCreator : public TDudoZovObject {
 public:
  virtual TUISmoothingMode GetSmoothingMode() const = 0;
  virtual void SetSmoothingMode(TUISmoothingMode mode) = 0;
  virtual TUICanvas& GetCanvas() = 0;
  virtual TUIGraphics& GetGraphics() = 0;
  // Hands over the bitmap being drawn; the creator no longer owns it.
  virtual std::unique_ptr<TUIImage> TakeImage() = 0;
  static std::unique_ptr<TUIGraphicsCreator> Create(int32_t width, int32_t height, double resolution,
                                                    TUIColor background, int32_t quality);
};

class TUIMultiPageSaver : public TDudoZovObject {
 public:
  virtual void AddPage(const TUIImage& image) = 0;
  virtual void Finish() = 0;
};

// The printing operations of the renderer.
class TUIPrinter : public TDudoZovObject {};

}  // namespace dzv
