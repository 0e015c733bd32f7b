/*
 * Implements the engine's graphics binding. Font requests either resolve a name to an installed
 * family and open its face, or open font bytes from a collection; both wrap the face in
 * TSystemUIFont. Image requests read the stream's remaining bytes into TSystemImage. Every drawing
 * operation goes through NotHere, which raises through RaiseNotInBinding with the operation and
 * binding names. InstallSystemGraphicsFactory starts the factory before making it the process-wide
 * one.
 */
#include "engine/drawing/SystemGraphicsFactory.h"

#include "engine/core/DzvMessages.h"
#include "engine/core/EngineModule.h"
#include "engine/drawing/SystemFont.h"
#include "engine/drawing/SystemImage.h"
#include "platform/fonts/SystemFonts.h"
#include "platform/rtl/Stream.h"

namespace dzv {
namespace {

// The installed family for a name: itself or its metric twin, else the
// family fontconfig falls back to.
plat::UString FamilyFor(const plat::UString& name) {
  plat::UString family = plat::ResolveInstalledFamily(name);
  // When there is no installed family, fall back to the family found covering the text A for this
  // name; it is empty if there is none.
  if (family.empty()) family = plat::FindFamilyCovering(U"A", name);
  return family;
}

std::unique_ptr<plat::TFontFace> OpenFace(const plat::UString& family, TUIFontStyle style) {
  if (family.empty()) return nullptr;
  // Only the bold and italic flags of the style pick the face.
  const auto location =
      plat::LocateFontFace(family, HasStyle(style, TUIFontStyle::Bold), HasStyle(style, TUIFontStyle::Italic));
  if (!location) return nullptr;
  try {
    // A font file that fails to open counts as no face, the same as one that was not located.
    return plat::TFontFace::Open(*location);
  } catch (const plat::Exception&) {
    return nullptr;
  }
}

}  // namespace

void RaiseNotInBinding(std::string_view operation, std::string_view binding) {
  // For example, CreatePen in the engine binding gives: "CreatePen" is not available in the engine
  // graphics binding.
  throw EDudoZovException(u"\"" + plat::FromUtf8(operation) + u"\" is not available in the " +
                          plat::FromUtf8(binding) + u" graphics binding.");
}

std::unique_ptr<TUIFont> TSystemGraphicsFactory::CreateFont(const plat::UString& name, TUIFontStyle style,
                                                            double size) {
  const plat::UString family = FamilyFor(name);
  auto face = OpenFace(family, style);
  if (!face) throw EDudoZovException(u"No installed font can stand for \"" + name + u"\".");
  // The font is named by the installed family, not the requested name, so a substituted font
  // reports what it really is.
  return std::make_unique<TSystemUIFont>(family, style, size, std::move(face));
}

std::unique_ptr<TUIFont> TSystemGraphicsFactory::CreateFontFromCollection(const TUIFontCollection& collection,
                                                                          TUIFontStyle style, int32_t familyIndex,
                                                                          double size) {
  auto face = plat::TFontFace::OpenMemory(collection.FontBytes(familyIndex));
  // The name comes from the face's own family name inside the font bytes.
  plat::UString family = face->FamilyName();
  return std::make_unique<TSystemUIFont>(std::move(family), style, size, std::move(face));
}

std::unique_ptr<TUIFont> TSystemGraphicsFactory::CreateFallbackFont(const plat::UString& name, TUIFontStyle style,
                                                                    double size) {
  plat::UString family = FamilyFor(name);
  auto face = OpenFace(family, style);
  // With no face, keep the requested name so the font still reports it; TSystemUIFont then
  // measures 0.
  if (!face) family = name;
  return std::make_unique<TSystemUIFont>(family, style, size, std::move(face));
}

std::unique_ptr<TUIImage> TSystemGraphicsFactory::CreateImageFromStream(plat::TStream& stream) {
  // Reads from the current position to the end; the image parses its header straight away.
  return std::make_unique<TSystemImage>(stream.ReadBytes(stream.Size() - stream.Position()));
}

std::unique_ptr<TUIGraphics> TSystemGraphicsFactory::CreateGraphicsForImage(TUIImage&) {
  // NotHere never returns, so these methods need no return statement.
  NotHere("CreateGraphicsForImage");
}
std::unique_ptr<TUIGraphics> TSystemGraphicsFactory::CreateBitmapGraphics(void*, int32_t) {
  NotHere("CreateBitmapGraphics");
}
std::unique_ptr<TUIImage> TSystemGraphicsFactory::CreateImage(int32_t, int32_t, double, double, TUIPixelFormat) {
  NotHere("CreateImage");
}
std::unique_ptr<TUIImageAttributes> TSystemGraphicsFactory::CreateImageAttributes() {
  NotHere("CreateImageAttributes");
}
std::unique_ptr<TUIGraphicsCreator> TSystemGraphicsFactory::CreateGraphicsCreator(int32_t, int32_t, double, TUIColor,
                                                                                  int32_t) {
  NotHere("CreateGraphicsCreator");
}
std::unique_ptr<TUICanvas> TSystemGraphicsFactory::CreateCanvas(TUIGraphics&, int32_t) { NotHere("CreateCanvas"); }
std::unique_ptr<TUIPen> TSystemGraphicsFactory::CreatePen(TUIColor, double) { NotHere("CreatePen"); }
std::unique_ptr<TUISolidBrush> TSystemGraphicsFactory::CreateSolidBrush(TUIColor) { NotHere("CreateSolidBrush"); }
std::unique_ptr<TUIHatchBrush> TSystemGraphicsFactory::CreateHatchBrush(TUIHatchStyle, TUIColor, TUIColor) {
  NotHere("CreateHatchBrush");
}
std::unique_ptr<TUITextureBrush> TSystemGraphicsFactory::CreateTextureBrush(const TUIImage&, int32_t, int32_t) {
  NotHere("CreateTextureBrush");
}
std::unique_ptr<TUILinearGradientBrush> TSystemGraphicsFactory::CreateLinearGradientBrush(const TUIRectangle&,
                                                                                          TUIColor, TUIColor, double,
                                                                                          bool) {
  NotHere("CreateLinearGradientBrush");
}
std::unique_ptr<TUIPathGradientBrush> TSystemGraphicsFactory::CreatePathGradientBrush(int32_t,
                                                                                      const std::vector<TPointF>&,
                                                                                      const TUIRectangle&,
                                                                                      const std::vector<TUIColor>&) {
  NotHere("CreatePathGradientBrush");
}
std::unique_ptr<TUIPrinter> TSystemGraphicsFactory::CreatePrinter(void*) { NotHere("CreatePrinter"); }

void InstallSystemGraphicsFactory() {
  auto factory = std::make_unique<TSystemGraphicsFactory>();
  // Startup runs before the factory becomes visible process-wide.
  factory->Startup();
  SetGraphicsFactory(std::move(factory));
}

// The shutdown step sets the process-wide factory to null.
TEngineModule GraphicsModule{"graphics", &InstallSystemGraphicsFactory, [] { SetGraphicsFactory(nullptr); }};

}  // namespace dzv
