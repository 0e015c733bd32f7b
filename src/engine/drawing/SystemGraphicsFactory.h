#pragma once
// The engine's own graphics binding (no Qt: what a server links): fonts of
// the machine or of font bytes, measured from their tables, and pictures read
// as far as their headers and saved unchanged. Drawing surfaces come with the
// renderer; until then every other operation raises an engine error naming
// the operation and the binding.

#include <string_view>

#include "engine/core/GraphicsFactory.h"

namespace dzv {

// Raises EDudoZovException: operation is not available in the binding.
[[noreturn]] void RaiseNotInBinding(std::string_view operation, std::string_view binding);

class TSystemGraphicsFactory : public TGraphicsFactory {
 public:
  void Startup() override {}
  void Shutdown() override {}
  // The installed family the name stands for (its metric twin for the
  // Windows faces), else the family fontconfig falls back to; raises when
  // no face can be opened.
  std::unique_ptr<TUIFont> CreateFont(const plat::UString& name, TUIFontStyle style, double size) override;
  std::unique_ptr<TUIFont> CreateFontFromCollection(const TUIFontCollection& collection, TUIFontStyle style,
                                                    int32_t familyIndex, double size) override;
  // Always gives a font: one that measures nothing when no face opens.
  std::unique_ptr<TUIFont> CreateFallbackFont(const plat::UString& name, TUIFontStyle style, double size) override;
  std::unique_ptr<TUIGraphics> CreateGraphicsForImage(TUIImage& image) override;
  std::unique_ptr<TUIGraphics> CreateBitmapGraphics(void* bitmap, int32_t option) override;
  std::unique_ptr<TUIImage> CreateImageFromStream(plat::TStream& stream) override;
  std::unique_ptr<TUIImage> CreateImage(int32_t width, int32_t height, double horizontalResolution,
                                        double verticalResolution, TUIPixelFormat format) override;
  std::unique_ptr<TUIImageAttributes> CreateImageAttributes() override;
  std::unique_ptr<TUIGraphicsCreator> CreateGraphicsCreator(int32_t width, int32_t height, double resolution,
                                                            TUIColor background, int32_t quality) override;
  std::unique_ptr<TUICanvas> CreateCanvas(TUIGraphics& graphics, int32_t options) override;
  std::unique_ptr<TUIPen> CreatePen(TUIColor color, double width) override;
  std::unique_ptr<TUISolidBrush> CreateSolidBrush(TUIColor color) override;
  std::unique_ptr<TUIHatchBrush> CreateHatchBrush(TUIHatchStyle style, TUIColor foreground,
                                                  TUIColor background) override;
  std::unique_ptr<TUITextureBrush> CreateTextureBrush(const TUIImage& image, int32_t wrapMode,
                                                      int32_t placement) override;
  std::unique_ptr<TUILinearGradientBrush> CreateLinearGradientBrush(const TUIRectangle& rect, TUIColor start,
                                                                    TUIColor end, double angle,
                                                                    bool angleScalable) override;
  std::unique_ptr<TUIPathGradientBrush> CreatePathGradientBrush(int32_t shapeKind, const std::vector<TPointF>& points,
                                                                const TUIRectangle& rect,
                                                                const std::vector<TUIColor>& colors) override;
  std::unique_ptr<TUIPrinter> CreatePrinter(void* printer) override;

 protected:
  // Named in the errors of what the binding cannot do.
  virtual std::string_view BindingName() const { return "engine"; }
  [[noreturn]] void NotHere(std::string_view operation) const { RaiseNotInBinding(operation, BindingName()); }
};

// Installs the binding as the process-wide graphics factory.
void InstallSystemGraphicsFactory();

// Installs the binding at start-up and uninstalls the factory at shutdown
// (engine/core/EngineModule.h); a program with a user interface installs its
// own binding after start-up.
class TEngineModule;
extern TEngineModule GraphicsModule;

}  // namespace dzv
