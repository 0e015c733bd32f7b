#pragma once
// Fonts of the drawing layer as the engine sees them: the font object, the
// graphics factory that makes fonts (installed by the platform layer at
// start-up), the process-wide font events, and font creation with the
// substitution trace.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/rtl/UString.h"

namespace dzv {

// Style bits of a font request.
enum TUIFontStyleBits : uint8_t { UifBold = 1, UifItalic = 2 };

class TUIFont {
 public:
  virtual ~TUIFont() = default;
  TUIFont(const TUIFont&) = delete;
  TUIFont& operator=(const TUIFont&) = delete;

  const plat::UString& GetName() const { return name_; }
  double GetSizeInPoints() const { return size_; }
  uint8_t GetStyle() const { return style_; }
  // The name the caller asked for, kept when another family was given.
  plat::UString RequestedName;

  // The family the font was actually made from.
  virtual plat::UString GetFamilyName() const = 0;
  // The height of a line (ascent plus descent) in pixels at dpi dots per
  // inch; 0 for a font that cannot measure.
  virtual double GetLineHeight(int32_t /*dpi*/) const { return 0; }
  // The advance width of text in pixels at dpi dots per inch.
  virtual double GetTextWidth(plat::UStringView text, double dpi) const = 0;

 protected:
  TUIFont(plat::UString name, uint8_t style, double size) : name_(std::move(name)), size_(size), style_(style) {}

 private:
  plat::UString name_;
  double size_;
  uint8_t style_;
};

// Makes fonts; the platform layer installs one at start-up.
class IGraphicsFactory {
 public:
  virtual ~IGraphicsFactory() = default;
  // Raises a plat::Exception when no font can be made for the request.
  virtual std::unique_ptr<TUIFont> CreateFont(const plat::UString& name, uint8_t style, double size) = 0;
  // The plain kind: always gives a font, measuring what it can.
  virtual std::unique_ptr<TUIFont> CreatePlainFont(const plat::UString& name, uint8_t style, double size) = 0;
};

// Replaces the process-wide factory (nothing uninstalls it).
void SetGraphicsFactory(std::unique_ptr<IGraphicsFactory> factory);
// The installed factory; raises a plat::Exception when none is installed.
IGraphicsFactory& GetGraphicsFactory();

class TFontCreatingEventArgs {
 public:
  TFontCreatingEventArgs(plat::UString name, uint8_t style, double size)
      : Name(std::move(name)), Style(style), Size(size) {}
  // A handler may change the request.
  plat::UString Name;
  uint8_t Style;
  double Size;
};

class TFontCreatedEventArgs {
 public:
  TFontCreatedEventArgs(plat::UString obtainedName, uint8_t style, double size, plat::UString requestedName)
      : Name(obtainedName), Style(style), Size(size), RequestedName(std::move(requestedName)),
        originalName_(std::move(obtainedName)), originalStyle_(style), originalSize_(size) {}
  // A handler that wants another font changes these.
  plat::UString Name;
  uint8_t Style;
  double Size;
  const plat::UString RequestedName;
  bool FontCreatedChanged() const { return Name != originalName_ || Style != originalStyle_ || Size != originalSize_; }

 private:
  plat::UString originalName_;
  uint8_t originalStyle_;
  double originalSize_;
};

using TFontCreatingHandler = std::function<void(TFontCreatingEventArgs&)>;
using TFontCreatedHandler = std::function<void(TFontCreatedEventArgs&)>;
// Process-wide handlers; set them up before workbooks are used.
void SetFontCreatingHandler(TFontCreatingHandler handler);
void SetFontCreatedHandler(TFontCreatedHandler handler);
bool HasFontCreatedHandler();
void FireFontCreating(TFontCreatingEventArgs& args);
void FireFontCreated(TFontCreatedEventArgs& args);

// A font through the factory. A family other than the one asked for is
// reported to the trace listener; with events, the font-creating handler may
// change the request first and the font-created handler may ask for another
// font afterwards.
std::unique_ptr<TUIFont> CreateUIFont(const plat::UString& name, uint8_t style, double size, bool withEvents);
// The creating event, then the factory's plain font, without checks.
std::unique_ptr<TUIFont> CreateUIFontPlain(const plat::UString& name, uint8_t style, double size);

}  // namespace dzv
