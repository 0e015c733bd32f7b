/*
 * Holds the process-wide loader factory pointer in a function-local atomic, so it is created on
 * first use and can be set or read from any thread without owning the factory.
 */
#include "engine/core/BaseXlsxRecordLoader.h"

#include <atomic>

namespace dzv {

namespace {
std::atomic<TBaseXlsxRecordLoaderFactory*>& Factory() {
  static std::atomic<TBaseXlsxRecordLoaderFactory*> factory{nullptr};
  return factory;
}
}  // namespace

TBaseXlsxRecordLoaderFactory* XlsxRecordLoaderFactory() { return Factory().load(); }
void SetXlsxRecordLoaderFactory(TBaseXlsxRecordLoaderFactory* factory) { Factory().store(factory); }

}  // namespace dzv
