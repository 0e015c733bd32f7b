#pragma once
// Fill and stroke settings shared by the drawing code, and the colour helpers
// (channels, CSS colour names, "#RRGGBB" texts).

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/graphics/AlphaColor.h"
#include "platform/rtl/UString.h"

namespace plat {
class TBitmap;
}

namespace pdf {

using plat::TAlphaColor;

// Sender of a change notification: the object that changed.
using TNotifyEvent = std::function<void(const void* Sender)>;

enum class TDvxGraphicsFillOrientation { gfoHorizontal, gfoVertical };
enum class TDvxGraphicsFillKind { gfkNone, gfkSolid, gfkGradient, gfkTexture };
enum class TDvxGraphicsTextureMode { gtmOriginal, gtmFit, gtmStretch, gtmCenter, gtmTile };
enum class TDvxGraphicsStrokeKind { gskNone, gskSolid, gskDash, gskDot, gskDashDot, gskDashDotDot };
enum class TDvxGraphicsTextAlign { gtaCenter, gtaLeading, gtaTrailing };

class TDvxCustomGraphicsStroke;

// Settings objects notify OnChanged(Sender = this) when no update is open;
// EndUpdate notifies once more.
class TDvxGraphicsSettings {
 public:
  TDvxGraphicsSettings() = default;
  TDvxGraphicsSettings(const TDvxGraphicsSettings&) = delete;
  TDvxGraphicsSettings& operator=(const TDvxGraphicsSettings&) = delete;
  virtual ~TDvxGraphicsSettings() = default;

  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();

  TNotifyEvent OnChanged;

 protected:
  void Changed();
  // Stores value and notifies, only when it differs.
  template <class T>
  void Set(T& field, T value) {
    if (field == value) return;
    field = value;
    Changed();
  }

 private:
  int32_t FUpdateCount = 0;
};

class TDvxCustomGraphicsFill : public TDvxGraphicsSettings {
 public:
  TDvxCustomGraphicsFill(TDvxGraphicsFillKind kind = TDvxGraphicsFillKind::gfkSolid, TAlphaColor color = 0xFFFFFFFF);
  ~TDvxCustomGraphicsFill() override;

  // From a fill: every setting. From a stroke: its colour as a plain solid fill.
  void Assign(const TDvxCustomGraphicsFill& source);
  void Assign(const TDvxCustomGraphicsStroke& source);
  TDvxGraphicsFillKind Kind() const { return FKind; }
  TDvxGraphicsFillOrientation Orientation() const { return FOrientation; }
  TAlphaColor Color() const { return FColor; }
  TAlphaColor ColorTo() const { return FColorTo; }
  TAlphaColor ColorMirror() const { return FColorMirror; }
  TAlphaColor ColorMirrorTo() const { return FColorMirrorTo; }
  float Opacity() const { return FOpacity; }
  TDvxGraphicsTextureMode TextureMode() const { return FTextureMode; }
  const plat::TBitmap& Texture() const { return *FTexture; }

  void SetKind(TDvxGraphicsFillKind v);
  void SetOrientation(TDvxGraphicsFillOrientation v);
  void SetColor(TAlphaColor v);
  void SetColorTo(TAlphaColor v);
  void SetColorMirror(TAlphaColor v);
  void SetColorMirrorTo(TAlphaColor v);
  void SetOpacity(float v);
  void SetTextureMode(TDvxGraphicsTextureMode v);
  void SetTexture(const plat::TBitmap& v);

 private:
  TDvxGraphicsFillOrientation FOrientation = TDvxGraphicsFillOrientation::gfoVertical;
  TDvxGraphicsFillKind FKind;
  TAlphaColor FColor, FColorTo = 0xFF808080, FColorMirror = 0, FColorMirrorTo = 0;
  float FOpacity = 1;
  std::unique_ptr<plat::TBitmap> FTexture;
  TDvxGraphicsTextureMode FTextureMode = TDvxGraphicsTextureMode::gtmStretch;
};

class TDvxGraphicsFill : public TDvxCustomGraphicsFill {
 public:
  using TDvxCustomGraphicsFill::TDvxCustomGraphicsFill;
};
class TDvxPDFGraphicsFill : public TDvxCustomGraphicsFill {
 public:
  using TDvxCustomGraphicsFill::TDvxCustomGraphicsFill;
};

class TDvxCustomGraphicsStroke : public TDvxGraphicsSettings {
 public:
  TDvxCustomGraphicsStroke(TDvxGraphicsStrokeKind kind = TDvxGraphicsStrokeKind::gskSolid,
                           TAlphaColor color = 0xFFC0C0C0);

  // From a stroke: every setting. From a fill: its colour as a solid stroke of width 1.
  void Assign(const TDvxCustomGraphicsStroke& source);
  void Assign(const TDvxCustomGraphicsFill& source);
  TDvxGraphicsStrokeKind Kind() const { return FKind; }
  TAlphaColor Color() const { return FColor; }
  float Width() const { return FWidth; }
  float Opacity() const { return FOpacity; }
  void SetKind(TDvxGraphicsStrokeKind v);
  void SetColor(TAlphaColor v);
  void SetWidth(float v);
  void SetOpacity(float v);

 private:
  TDvxGraphicsStrokeKind FKind;
  TAlphaColor FColor;
  float FWidth = 1, FOpacity = 1;
};

class TDvxGraphicsStroke : public TDvxCustomGraphicsStroke {
 public:
  using TDvxCustomGraphicsStroke::TDvxCustomGraphicsStroke;
};
class TDvxPDFGraphicsStroke : public TDvxCustomGraphicsStroke {
 public:
  using TDvxCustomGraphicsStroke::TDvxCustomGraphicsStroke;
};

// Colour conversions.
struct TDvxGraphics {
  static uint8_t GetColorAlpha(TAlphaColor c) { return static_cast<uint8_t>(c >> 24); }
  static uint8_t GetColorRed(TAlphaColor c) { return static_cast<uint8_t>(c >> 16); }
  static uint8_t GetColorGreen(TAlphaColor c) { return static_cast<uint8_t>(c >> 8); }
  static uint8_t GetColorBlue(TAlphaColor c) { return static_cast<uint8_t>(c); }
  // A CSS colour keyword, optionally prefixed "cl" and/or "gc"; unknown names give opaque black.
  static TAlphaColor TextToColor(plat::UStringView text);
  // "#RGB" or "#RRGGBB" (further characters ignored); throws plat::EConvertError
  // for text that is not hexadecimal or too short.
  static TAlphaColor HTMLToColor(plat::UStringView value);
  static plat::UString ColorToHTML(TAlphaColor color);
};

}  // namespace pdf
