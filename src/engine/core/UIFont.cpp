/*
 * Makes fonts through the graphics factory, between two process-wide event slots. The creating
 * handler may rewrite name, size or style before the factory call. The created handler sees what
 * was obtained and may ask for another font once. That second font is made without events, so the
 * recursion stops after one level. A name mismatch is traced only when a trace listener exists.
 */
#include "engine/core/UIFont.h"

#include "engine/core/DudoZovTrace.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/GraphicsFactory.h"
#include "platform/rtl/Exception.h"
#include "engine/core/NumberText.h"

namespace dzv {
namespace {

// Plain globals, written at start-up and read afterwards.
struct FontEventSlots {
  TFontCreatingHandler creating;
  TFontCreatedHandler created;
};

// A function-local static, built on first use and shared by every caller.
FontEventSlots& Slots() {
  static FontEventSlots slots;
  return slots;
}

std::unique_ptr<TUIFont> CreateFont(const plat::UString& name, TUIFontStyle style, double size, bool withEvents) {
  TFontCreatingEventArgs request(name, size, style);
  if (withEvents) RaiseFontCreating(request);
  std::unique_ptr<TUIFont> font = GetGraphicsFactory().CreateFont(request.Name, request.Style, request.Size);
  // Stores the name after the creating handler ran, not the caller's original.
  font->RequestedName = request.Name;
  const plat::UString obtained = plat::Trim(font->GetName());
  const plat::UString requested = plat::Trim(request.Name);
  // Names are compared after trimming, through SameText, and the trace error is built only when
  // someone listens.
  if (!plat::SameText(obtained, requested) && DudoZovTrace::HasListener())
    DudoZovTrace::Write(
        std::make_unique<TPdfFontNotFoundError>(DzvGetMessage(150, {requested, obtained}), requested, obtained));
  // Without a created handler, building the event arguments is skipped.
  if (withEvents && HasFontCreatedHandler()) {
    TFontCreatedEventArgs created(font->GetName(), font->GetSizeInPoints(), font->GetStyle(), request.Name);
    RaiseFontCreated(created);
    if (created.Changed()) {
      // The first font is released before the second is made; withEvents false keeps the recursion
      // to one level.
      font.reset();
      return CreateFont(created.Name, created.Style, created.Size, false);
    }
  }
  return font;
}

}  // namespace

const plat::TBytes& TUIFontCollection::FontBytes(int32_t familyIndex) const {
  if (familyIndex < 0 || familyIndex >= FamilyCount()) throw plat::ERangeError("Font family index out of bounds");
  return fonts_[static_cast<size_t>(familyIndex)];
}

plat::UString TUIFont::ToString() const {
  return u"Name: \"" + GetName() + u"\", Size: " + DoubleToStrCulture(1, GetSizeInPoints());
}

std::unique_ptr<TUIFont> TUIFont::Create(const plat::UString& name, TUIFontStyle style, double size) {
  return CreateFont(name, style, size, true);
}

// Unlike Create, this makes no substitution check and raises no created event.
std::unique_ptr<TUIFont> TUIFont::CreateFallback(const plat::UString& name, TUIFontStyle style, double size) {
  TFontCreatingEventArgs request(name, size, style);
  RaiseFontCreating(request);
  std::unique_ptr<TUIFont> font = GetGraphicsFactory().CreateFallbackFont(request.Name, request.Style, request.Size);
  font->RequestedName = request.Name;
  return font;
}

void SetFontCreatingHandler(TFontCreatingHandler handler) { Slots().creating = std::move(handler); }
void SetFontCreatedHandler(TFontCreatedHandler handler) { Slots().created = std::move(handler); }
bool HasFontCreatedHandler() { return static_cast<bool>(Slots().created); }

void RaiseFontCreating(TFontCreatingEventArgs& args) {
  // With no handler set, the request stays as the caller gave it.
  if (Slots().creating) Slots().creating(args);
}

void RaiseFontCreated(TFontCreatedEventArgs& args) {
  if (Slots().created) Slots().created(args);
}

}  // namespace dzv
