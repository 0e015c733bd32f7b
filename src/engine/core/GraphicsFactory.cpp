/*
 * Holds the one graphics factory the process uses and routes every convenience Create call of the
 * drawing types through it. A binding calls SetGraphicsFactory at start-up; afterwards each Create
 * or FromStream asks GetGraphicsFactory for the factory and forwards its arguments unchanged, so
 * calling one before installation raises plat::Exception. ReverseColors works through the brush's
 * own get and set methods, not the factory.
 */
#include "engine/core/GraphicsFactory.h"

#include <string>

#include "platform/rtl/Exception.h"

namespace dzv {
namespace {

// Written at start-up, read afterwards.
std::unique_ptr<TGraphicsFactory>& Slot() {
  // A function-local static exists from its first use, even when another static's initialiser
  // reaches it first.
  static std::unique_ptr<TGraphicsFactory> factory;
  return factory;
}

}  // namespace

void SetGraphicsFactory(std::unique_ptr<TGraphicsFactory> factory) {
  // Resetting first destroys the old factory while the slot is empty; a plain move assignment
  // would store the new one before deleting the old. Passing nullptr leaves no factory installed.
  Slot().reset();
  Slot() = std::move(factory);
}

TGraphicsFactory& GetGraphicsFactory() {
  if (!Slot())
    throw plat::Exception(std::string(kNoGraphicsFactory) +
                          " Install a graphics binding at start-up: dzv::InstallSystemGraphicsFactory() where "
                          "the engine runs without a user interface, gridbridge::InstallQtGraphicsFactory() in "
                          "a Qt program.");
  // The reference stays valid only until the next SetGraphicsFactory call frees this factory.
  return *Slot();
}

// ---- convenience entry points ----

std::unique_ptr<TUIPen> TUIPen::Create(TUIColor color, double width) {
  // An empty colour yields no pen without touching the factory, so this returns nullptr even when
  // no factory is installed; callers must check the result.
  if (color == TUIColor::Empty()) return nullptr;
  return GetGraphicsFactory().CreatePen(color, width);
}

std::unique_ptr<TUISolidBrush> TUISolidBrush::Create(TUIColor color) {
  if (color == TUIColor::Empty()) return nullptr;
  return GetGraphicsFactory().CreateSolidBrush(color);
}

std::unique_ptr<TUIHatchBrush> TUIHatchBrush::Create(TUIHatchStyle style, TUIColor foreground, TUIColor background) {
  return GetGraphicsFactory().CreateHatchBrush(style, foreground, background);
}

std::unique_ptr<TUITextureBrush> TUITextureBrush::Create(const TUIImage& image, int32_t wrapMode, int32_t placement) {
  return GetGraphicsFactory().CreateTextureBrush(image, wrapMode, placement);
}

std::unique_ptr<TUILinearGradientBrush> TUILinearGradientBrush::Create(const TUIRectangle& rect, TUIColor start,
                                                                       TUIColor end, double angle,
                                                                       bool angleScalable) {
  return GetGraphicsFactory().CreateLinearGradientBrush(rect, start, end, angle, angleScalable);
}

std::unique_ptr<TUIPathGradientBrush> TUIPathGradientBrush::Create(int32_t shapeKind,
                                                                   const std::vector<TPointF>& points,
                                                                   const TUIRectangle& rect,
                                                                   const std::vector<TUIColor>& colors) {
  return GetGraphicsFactory().CreatePathGradientBrush(shapeKind, points, rect, colors);
}

std::unique_ptr<TUIGraphicsCreator> TUIGraphicsCreator::Create(int32_t width, int32_t height, double resolution,
                                                               TUIColor background, int32_t quality) {
  return GetGraphicsFactory().CreateGraphicsCreator(width, height, resolution, background, quality);
}

std::unique_ptr<TUIImage> TUIImage::FromStream(plat::TStream& stream) {
  return GetGraphicsFactory().CreateImageFromStream(stream);
}

std::unique_ptr<TUIImageAttributes> TUIImageAttributes::Create() {
  return GetGraphicsFactory().CreateImageAttributes();
}

void TUIImageAttributes::EnsureGamma(std::unique_ptr<TUIImageAttributes>& attributes, double gamma) {
  // Creates the attributes only when the caller holds none, so repeated calls keep one object and
  // keep earlier settings such as a colour key.
  if (!attributes) attributes = Create();
  attributes->SetGamma(gamma);
}

void TUIImageAttributes::EnsureColorKey(std::unique_ptr<TUIImageAttributes>& attributes, TUIColor low,
                                        TUIColor high) {
  if (!attributes) attributes = Create();
  attributes->SetColorKey(low, high);
}

// ---- gradient brushes ----

void TUILinearGradientBrush::ReverseColors() {
  TUIColorBlend blend = GetInterpolationColors();
  blend.Reverse();
  SetInterpolationColors(blend);
}

void TUIPathGradientBrush::ReverseColors() {
  TUIColorBlend blend = GetInterpolationColors();
  blend.Reverse();
  SetInterpolationColors(blend);
  // The reversed blend is already stored; an empty one has no stops to take end colours from, so
  // centre and surround stay as they were.
  if (blend.Count() == 0) return;
  // The first stop of the reversed blend becomes the centre colour and the last the only surround
  // colour; e.g. stops red, green, blue reverse to blue, green, red, giving centre blue and
  // surround red.
  SetCenterColor(blend.GetStop(0).Color);
  SetSurroundColors({blend.GetStop(blend.Count() - 1).Color});
}

}  // namespace dzv
