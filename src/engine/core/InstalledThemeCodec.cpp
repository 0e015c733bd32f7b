/*
 * Keeps the process-wide theme codec in one atomic pointer, so setting and reading it from
 * different threads never race.
 */
#include "engine/core/InstalledThemeCodec.h"

#include <atomic>

namespace dzv {

namespace {
std::atomic<IThemeCodec*> installed{nullptr};
}  // namespace

void SetInstalledThemeCodec(IThemeCodec* codec) { installed.store(codec); }

IThemeCodec* InstalledThemeCodec() { return installed.load(); }

}  // namespace dzv
