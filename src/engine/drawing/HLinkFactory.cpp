/*
 * Holds the single registered hyperlink factory in a function-local static, so Register and Get
 * share one slot without depending on static initialization order.
 */
#include "engine/drawing/HLinkFactory.h"

#include "platform/rtl/Exception.h"

namespace dzv {

namespace {
std::unique_ptr<THLinkFactory>& Holder() {
  static std::unique_ptr<THLinkFactory> holder;
  return holder;
}
}  // namespace

void THLinkFactory::Register(std::unique_ptr<THLinkFactory> factory) { Holder() = std::move(factory); }

THLinkFactory& THLinkFactory::Get() {
  if (!Holder()) throw plat::Exception("DudoZov has not been initialized for the current platform.");
  return *Holder();
}

}  // namespace dzv
