#include "engine/core/UIFont.h"

#include <mutex>

#include "engine/core/DudoZovTrace.h"
#include "engine/core/DzvMessages.h"
#include "platform/rtl/Exception.h"

namespace dzv {
namespace {

struct FontGlobals {
  std::mutex lock;
  std::unique_ptr<IGraphicsFactory> factory;
  TFontCreatingHandler creating;
  TFontCreatedHandler created;
};

FontGlobals& Globals() {
  static FontGlobals g;
  return g;
}

}  // namespace

void SetGraphicsFactory(std::unique_ptr<IGraphicsFactory> factory) {
  std::lock_guard<std::mutex> l(Globals().lock);
  Globals().factory = std::move(factory);
}

IGraphicsFactory& GetGraphicsFactory() {
  std::lock_guard<std::mutex> l(Globals().lock);
  if (!Globals().factory)
    throw plat::Exception(
        std::string_view("No graphics factory is installed. Install the platform graphics layer "
                         "(dzv::InstallSystemGraphicsFactory) before creating fonts."));
  return *Globals().factory;
}

void SetFontCreatingHandler(TFontCreatingHandler handler) {
  std::lock_guard<std::mutex> l(Globals().lock);
  Globals().creating = std::move(handler);
}

void SetFontCreatedHandler(TFontCreatedHandler handler) {
  std::lock_guard<std::mutex> l(Globals().lock);
  Globals().created = std::move(handler);
}

bool HasFontCreatedHandler() {
  std::lock_guard<std::mutex> l(Globals().lock);
  return static_cast<bool>(Globals().created);
}

void FireFontCreating(TFontCreatingEventArgs& args) {
  TFontCreatingHandler h;
  {
    std::lock_guard<std::mutex> l(Globals().lock);
    h = Globals().creating;
  }
  if (h) h(args);
}

void FireFontCreated(TFontCreatedEventArgs& args) {
  TFontCreatedHandler h;
  {
    std::lock_guard<std::mutex> l(Globals().lock);
    h = Globals().created;
  }
  if (h) h(args);
}

std::unique_ptr<TUIFont> CreateUIFont(const plat::UString& name, uint8_t style, double size, bool withEvents) {
  TFontCreatingEventArgs request(name, style, size);
  if (withEvents) FireFontCreating(request);
  std::unique_ptr<TUIFont> font = GetGraphicsFactory().CreateFont(request.Name, request.Style, request.Size);
  font->RequestedName = request.Name;
  const plat::UString obtained = plat::Trim(font->GetFamilyName());
  if (!plat::SameText(obtained, request.Name) && DudoZovTrace::HasListener())
    DudoZovTrace::Write(std::make_unique<TPdfFontNotFoundError>(DzvGetMessage(150, {request.Name, obtained}),
                                                                request.Name, obtained));
  if (withEvents && HasFontCreatedHandler()) {
    TFontCreatedEventArgs created(obtained, font->GetStyle(), font->GetSizeInPoints(), request.Name);
    FireFontCreated(created);
    if (created.FontCreatedChanged()) {
      font.reset();
      return CreateUIFont(created.Name, created.Style, created.Size, false);
    }
  }
  return font;
}

std::unique_ptr<TUIFont> CreateUIFontPlain(const plat::UString& name, uint8_t style, double size) {
  TFontCreatingEventArgs request(name, style, size);
  FireFontCreating(request);
  return GetGraphicsFactory().CreatePlainFont(request.Name, request.Style, request.Size);
}

}  // namespace dzv
