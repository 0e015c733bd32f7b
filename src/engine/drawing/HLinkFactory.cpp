#include "engine/drawing/HLinkFactory.h"

#include "engine/core/DzvMessages.h"

namespace dzv {

namespace {
std::unique_ptr<THLinkFactory>& Holder() {
  static std::unique_ptr<THLinkFactory> holder;
  return holder;
}
}  // namespace

void THLinkFactory::Register(std::unique_ptr<THLinkFactory> factory) { Holder() = std::move(factory); }

THLinkFactory& THLinkFactory::Get() {
  if (!Holder()) DzvRaiseCoreError(0);
  return *Holder();
}

}  // namespace dzv
