#pragma once
// The graphics factory: the one way the engine reaches a graphics library.
// A platform binding installs one at start-up; every font, image and drawing
// surface the engine uses comes from it.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/DudoZovTypes.h"
#include "engine/core/UIColor.h"
#include "engine/core/UIDrawing.h"
#include "engine/core/UIFont.h"
#include "engine/core/UIImage.h"
#include "engine/core/UIRectangle.h"

namespace plat {
class TStream;
}

namespace dzv {

class TGraphicsFactory : public TDudoZovObject {
 public:
  virtual void Startup() = 0;
  virtual void Shutdown() = 0;
  // A substitute family when the name is not installed.
  virtual std::unique_ptr<TUIFont> CreateFont(const plat::UString& name, TUIFontStyle style, double size) = 0;
  virtual std::unique_ptr<TUIFont> CreateFontFromCollection(const TUIFontCollection& collection, TUIFontStyle style,
                                                            int32_t familyIndex, double size) = 0;
  // Made another way, for when CreateFont failed.
  virtual std::unique_ptr<TUIFont> CreateFallbackFont(const plat::UString& name, TUIFontStyle style,
                                                      double size) = 0;
  virtual std::unique_ptr<TUIGraphics> CreateGraphicsForImage(TUIImage& image) = 0;
  // bitmap is the binding's own bitmap type.
  virtual std::unique_ptr<TUIGraphics> CreateBitmapGraphics(void* bitmap, int32_t option) = 0;
  // Decodes what remains of the stream.
  virtual std::unique_ptr<TUIImage> CreateImageFromStream(plat::TStream& stream) = 0;
  virtual std::unique_ptr<TUIImage> CreateImage(int32_t width, int32_t height, double horizontalResolution,
                                                double verticalResolution, TUIPixelFormat format) = 0;
  virtual std::unique_ptr<TUIImageAttributes> CreateImageAttributes() = 0;
  virtual std::unique_ptr<TUIGraphicsCreator> CreateGraphicsCreator(int32_t width, int32_t height, double resolution,
                                                                    TUIColor background, int32_t quality) = 0;
  virtual std::unique_ptr<TUICanvas> CreateCanvas(TUIGraphics& graphics, int32_t options) = 0;
  virtual std::unique_ptr<TUIPen> CreatePen(TUIColor color, double width) = 0;
  virtual std::unique_ptr<TUISolidBrush> CreateSolidBrush(TUIColor color) = 0;
  virtual std::unique_ptr<TUIHatchBrush> CreateHatchBrush(TUIHatchStyle style, TUIColor foreground,
                                                          TUIColor background) = 0;
  virtual std::unique_ptr<TUITextureBrush> CreateTextureBrush(const TUIImage& image, int32_t wrapMode,
                                                              int32_t placement) = 0;
  virtual std::unique_ptr<TUILinearGradientBrush> CreateLinearGradientBrush(const TUIRectangle& rect, TUIColor start,
                                                                            TUIColor end, double angle,
                                                                            bool angleScalable) = 0;
  virtual std::unique_ptr<TUIPathGradientBrush> CreatePathGradientBrush(int32_t shapeKind,
                                                                        const std::vector<TPointF>& points,
                                                                        const TUIRectangle& rect,
                                                                        const std::vector<TUIColor>& colors) = 0;
  // printer is the binding's own printer type.
  virtual std::unique_ptr<TUIPrinter> CreatePrinter(void* printer) = 0;
};

// Frees the factory held before and keeps this one until the next call or
// the end of the process.
void SetGraphicsFactory(std::unique_ptr<TGraphicsFactory> factory);
// Raises a plat::Exception when no binding has installed a factory.
TGraphicsFactory& GetGraphicsFactory();

// The message of the exception GetGraphicsFactory raises, as it begins.
inline constexpr const char* kNoGraphicsFactory = "DudoZov has not been initialized for the current platform.";

}  // namespace dzv
