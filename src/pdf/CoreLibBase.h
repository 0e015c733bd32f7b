#pragma once
// The shared pieces of the PDF library: the service registry, the font
// settings, the settings base of the drawing library and the date texts.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pdf/GraphicsTypes.h"
#include "pdf/Interface.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/UString.h"

namespace pdf {

// Errors of the PDF library.
class EDvxPDFLibException : public plat::Exception {
 public:
  using Exception::Exception;
};

// ---- service registry ----

class TDvxPDFLibPlatformServices {
 public:
  // The process-wide registry: created on first use, nullptr once finalised.
  static TDvxPDFLibPlatformServices* Current();
  // Destroys the registry; Current() stays nullptr afterwards.
  static void Finalize();

  // Registers service under iid unless iid is taken or service does not support it.
  void AddPlatformService(std::string_view iid, std::shared_ptr<IInterface> service);
  void RemovePlatformService(std::string_view iid);
  std::shared_ptr<IInterface> GetPlatformService(std::string_view iid) const;
  bool SupportsPlatformService(std::string_view iid, std::shared_ptr<IInterface>& service) const;
  bool SupportsPlatformService(std::string_view iid) const;

 private:
  struct Entry {
    std::string GUID;
    std::shared_ptr<IInterface> Interface;
  };
  const Entry* Find(std::string_view iid) const;
  std::vector<Entry> FServicesList;
};

// Registers the service that make() creates under iid, unless a service is
// registered there already; holder keeps the module's reference to it.
void RegisterModuleService(std::string_view iid, std::shared_ptr<IInterface>& holder,
                           const std::function<std::shared_ptr<IInterface>()>& make);
// Removes the registration of iid and drops the module's reference.
void UnRegisterModuleService(std::string_view iid, std::shared_ptr<IInterface>& holder);

// ---- fonts ----

enum class TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
// A set of TFontStyle bits.
struct TFontStyles {
  uint8_t Bits = 0;
  constexpr TFontStyles() = default;
  constexpr TFontStyles(TFontStyle s) : Bits(static_cast<uint8_t>(s)) {}
  constexpr bool Has(TFontStyle s) const { return Bits & static_cast<uint8_t>(s); }
  constexpr TFontStyles operator|(TFontStyles o) const { return Raw(Bits | o.Bits); }
  constexpr TFontStyles Without(TFontStyle s) const { return Raw(Bits & ~static_cast<uint8_t>(s)); }
  friend constexpr bool operator==(TFontStyles, TFontStyles) = default;

 private:
  static constexpr TFontStyles Raw(int bits) {
    TFontStyles r;
    r.Bits = static_cast<uint8_t>(bits);
    return r;
  }
};
constexpr TFontStyles operator|(TFontStyle a, TFontStyle b) { return TFontStyles(a) | TFontStyles(b); }

class TDvxPDFGraphicsLibFont {
 public:
  TDvxPDFGraphicsLibFont() = default;
  TDvxPDFGraphicsLibFont(const TDvxPDFGraphicsLibFont&) = delete;
  TDvxPDFGraphicsLibFont& operator=(const TDvxPDFGraphicsLibFont&) = delete;

  // Copies every setting with one notification.
  void Assign(const TDvxPDFGraphicsLibFont& source);
  void Changed();
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();

  const plat::UString& Name() const { return FName; }
  const plat::UString& FileName() const { return FFileName; }
  float Size() const { return FSize; }
  TAlphaColor Color() const { return FColor; }
  TFontStyles Style() const { return FStyle; }
  void SetName(const plat::UString& v);
  void SetFileName(const plat::UString& v);
  // 0 gives 12; other sizes are rounded down to whole points.
  void SetSize(float v);
  // Stores the size unchanged.
  void SetSizeNoScale(float v);
  void SetColor(TAlphaColor v);
  void SetStyle(TFontStyles v);

  TNotifyEvent OnChanged;

 private:
  int32_t FUpdateCount = 0;
  plat::UString FName = u"Arial";
  float FSize = 12;
  TAlphaColor FColor = 0xFF000000;
  TFontStyles FStyle;
  plat::UString FFileName;
};

enum class TDvxPDFGraphicsLibLineBreakMode {
  bmLineBreakModeWordWrap,
  bmLineBreakModeCharacterWrap,
  bmLineBreakModeClip,
  bmLineBreakModeHeadTruncation,
  bmLineBreakModeMiddleTruncation,
  bmLineBreakModeTailTruncation
};

class TDvxBitmapContainer;

// Settings of the drawing library: font, link font, fill, stroke, alignment,
// line-break mode and the bitmap container of named pictures.
class TDvxPDFGraphicsLibBase {
 public:
  TDvxPDFGraphicsLibBase();
  virtual ~TDvxPDFGraphicsLibBase();
  TDvxPDFGraphicsLibBase(const TDvxPDFGraphicsLibBase&) = delete;
  TDvxPDFGraphicsLibBase& operator=(const TDvxPDFGraphicsLibBase&) = delete;

  TDvxPDFGraphicsLibFont& Font() { return *FFont; }
  TDvxPDFGraphicsLibFont& URLFont() { return *FURLFont; }
  TDvxPDFGraphicsFill& Fill() { return *FFill; }
  TDvxPDFGraphicsStroke& Stroke() { return *FStroke; }
  void SetFont(const TDvxPDFGraphicsLibFont& v) { FFont->Assign(v); }
  void SetURLFont(const TDvxPDFGraphicsLibFont& v) { FURLFont->Assign(v); }
  void SetFill(const TDvxPDFGraphicsFill& v) { FFill->Assign(v); }
  void SetStroke(const TDvxPDFGraphicsStroke& v) { FStroke->Assign(v); }
  TDvxGraphicsTextAlign Alignment() const { return FAlignment; }
  void SetAlignment(TDvxGraphicsTextAlign v) {
    FAlignment = v;
    AlignmentChanged();
  }
  TDvxPDFGraphicsLibLineBreakMode LineBreakMode() const { return FLineBreakMode; }
  void SetLineBreakMode(TDvxPDFGraphicsLibLineBreakMode v) {
    FLineBreakMode = v;
    LineBreakModeChanged();
  }
  TDvxBitmapContainer* BitmapContainer() const { return FBitmapContainer; }
  void SetBitmapContainer(TDvxBitmapContainer* v) { FBitmapContainer = v; }

 protected:
  virtual void InitializeAppearance() {}
  virtual void FontChanged() {}
  virtual void AlignmentChanged() {}
  virtual void FillChanged() {}
  virtual void LineBreakModeChanged() {}
  virtual void StrokeChanged() {}

 private:
  std::unique_ptr<TDvxPDFGraphicsLibFont> FFont;
  TDvxPDFGraphicsLibLineBreakMode FLineBreakMode = TDvxPDFGraphicsLibLineBreakMode::bmLineBreakModeWordWrap;
  TDvxGraphicsTextAlign FAlignment = TDvxGraphicsTextAlign::gtaLeading;
  std::unique_ptr<TDvxPDFGraphicsLibFont> FURLFont;
  std::unique_ptr<TDvxPDFGraphicsFill> FFill;
  std::unique_ptr<TDvxPDFGraphicsStroke> FStroke;
  TDvxBitmapContainer* FBitmapContainer = nullptr;
};

// ---- date texts ----

// 20191230140509Z
plat::UString FormatPDFDate(plat::TDateTime value);
// 2019-12-30T14:05:09Z
plat::UString FormatXMPDate(plat::TDateTime value);
plat::UString ZeroPadInt(int64_t value, int width);
int64_t GetMillisecondsOfDay();
// The current time in UTC.
plat::TDateTime NowUTC();

}  // namespace pdf
