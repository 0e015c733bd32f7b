#include "engine/biff8/RenderFactory.h"

#include "platform/rtl/Exception.h"

namespace dzv {

namespace {

// Function-local, so that it is made on first use and freed at exit.
std::unique_ptr<TRenderFactory>& Held() {
  static std::unique_ptr<TRenderFactory> factory;
  return factory;
}

}  // namespace

void TRenderFactory::AssignFactory(std::unique_ptr<TRenderFactory> factory) { Held() = std::move(factory); }

void TRenderFactory::ReleaseFactory() { Held().reset(); }

TRenderFactory& TRenderFactory::GetFactory() {
  if (!Held())
    throw plat::Exception(
        u"DudoZov render engine has not been initialized for the current platform. Make sure you add \"uses "
        u"DudoZov.Render\" to your uses list");
  return *Held();
}

}  // namespace dzv
