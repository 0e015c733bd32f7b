#pragma once
// Fonts of the drawing layer as the engine sees them: the abstract font the
// graphics factory makes, the process-wide font events, and font creation
// with the substitution trace.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/DudoZovTypes.h"
#include "platform/rtl/UString.h"

namespace dzv {

// A set: Bold and Italic are the bits the engine tests; the binding passes
// the rest through.
enum class TUIFontStyle : uint8_t { Regular = 0, Bold = 1, Italic = 2, Underline = 4, Strikeout = 8 };
constexpr TUIFontStyle operator|(TUIFontStyle a, TUIFontStyle b) {
  return static_cast<TUIFontStyle>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}
constexpr bool HasStyle(TUIFontStyle set, TUIFontStyle bit) {
  return (static_cast<uint8_t>(set) & static_cast<uint8_t>(bit)) != 0;
}

// How text is measured; the renderer will add its layout settings here.
struct TUIMeasureOptions {
  double Dpi = 96;
};

class TUIFont : public TDudoZovObject {
 public:
  TUIFont(const TUIFont&) = delete;
  TUIFont& operator=(const TUIFont&) = delete;

  // The family the font was made from (a substitute when the one asked for
  // is not installed).
  virtual plat::UString GetName() const = 0;
  virtual double GetSizeInPoints() const = 0;
  virtual TUIFontStyle GetStyle() const = 0;
  // The distance between two baselines in pixels at dpi dots per inch.
  virtual double GetHeight(double dpi) const = 0;
  // The advance width of text in pixels.
  virtual double MeasureString(plat::UStringView text, const TUIMeasureOptions& options = {}) const = 0;
  // Size x (line spacing - ascent - descent) / em height, in points.
  virtual double GetLineGap() const = 0;
  // Size x descent / em height, in points.
  virtual double GetDescent() const = 0;
  virtual int32_t GetExtraValue(int32_t /*query*/) const { return 0; }
  // The bytes of the font file; empty when the binding cannot give them.
  virtual plat::TBytes GetFontData() const { return {}; }

  // Name: "family", Size: n
  plat::UString ToString() const;
  bool IsBold() const { return HasStyle(GetStyle(), TUIFontStyle::Bold); }
  bool IsItalic() const { return HasStyle(GetStyle(), TUIFontStyle::Italic); }

  // The name the caller asked for, kept when another family was given.
  plat::UString RequestedName;

  // The engine's way to a font: the creating event, the factory's font, the
  // substitution trace, then the created event, which may ask once for
  // another font (made without events).
  static std::unique_ptr<TUIFont> Create(const plat::UString& name, TUIFontStyle style, double size);
  // The creating event, then the factory's fall-back font; for callers whose
  // Create raised.
  static std::unique_ptr<TUIFont> CreateFallback(const plat::UString& name, TUIFontStyle style, double size);

 protected:
  TUIFont() = default;
};

// A private collection of fonts given as font file bytes; a family index
// counts the fonts in the order they were added.
class TUIFontCollection : public TDudoZovObject {
 public:
  void AddMemoryFont(plat::TBytes bytes) { fonts_.push_back(std::move(bytes)); }
  int32_t FamilyCount() const { return static_cast<int32_t>(fonts_.size()); }
  // Raises plat::ERangeError outside 0 .. FamilyCount - 1.
  const plat::TBytes& FontBytes(int32_t familyIndex) const;

 private:
  std::vector<plat::TBytes> fonts_;
};

class TFontCreationEventArgs : public EventArgs {
 public:
  TFontCreationEventArgs(plat::UString name, double size, TUIFontStyle style)
      : Name(std::move(name)), Size(size), Style(style) {}
  plat::UString Name;
  double Size;
  TUIFontStyle Style;
};

// A handler may change the request before the font is made.
class TFontCreatingEventArgs : public TFontCreationEventArgs {
 public:
  using TFontCreationEventArgs::TFontCreationEventArgs;
};

// Name, Size and Style are what was obtained; a handler that wants another
// font changes them.
class TFontCreatedEventArgs : public TFontCreationEventArgs {
 public:
  TFontCreatedEventArgs(plat::UString obtainedName, double size, TUIFontStyle style, plat::UString requestedName)
      : TFontCreationEventArgs(obtainedName, size, style), OriginalName(std::move(obtainedName)),
        OriginalSize(size), OriginalStyle(style), RequestedName(std::move(requestedName)) {}
  const plat::UString OriginalName;
  const double OriginalSize;
  const TUIFontStyle OriginalStyle;
  const plat::UString RequestedName;
  bool Changed() const { return Name != OriginalName || Size != OriginalSize || Style != OriginalStyle; }
};

using TFontCreatingHandler = std::function<void(TFontCreatingEventArgs&)>;
using TFontCreatedHandler = std::function<void(TFontCreatedEventArgs&)>;
// The two process-wide handler slots; set them before workbooks are used.
void SetFontCreatingHandler(TFontCreatingHandler handler);
void SetFontCreatedHandler(TFontCreatedHandler handler);
bool HasFontCreatedHandler();
// Call the slot's handler when one is set.
void RaiseFontCreating(TFontCreatingEventArgs& args);
void RaiseFontCreated(TFontCreatedEventArgs& args);

}  // namespace dzv
