/*
 * Keeps one process-wide trace listener behind a mutex and an on/off switch in an atomic. Write
 * copies the listener under the lock and calls it after the lock is released, so a listener that
 * calls SetHandler does not block on the mutex.
 */
#include "engine/core/DudoZovTrace.h"

#include <atomic>
#include <mutex>

namespace dzv {
namespace {
std::atomic<bool> enabled{true};
std::mutex& HandlerLock() {
  static std::mutex m;
  return m;
}
DudoZovTrace::THandler& Handler() {
  static DudoZovTrace::THandler h;
  return h;
}
}  // namespace

void DudoZovTrace::SetEnabled(bool on) { enabled.store(on); }

void DudoZovTrace::SetHandler(THandler handler) {
  std::lock_guard<std::mutex> lock(HandlerLock());
  Handler() = std::move(handler);
}

bool DudoZovTrace::HasListener() {
  if (!enabled.load()) return false;
  std::lock_guard<std::mutex> lock(HandlerLock());
  return static_cast<bool>(Handler());
}

void DudoZovTrace::Write(std::unique_ptr<TDudoZovErrorInfo> record) {
  // A null record or disabled tracing drops the record, and the unique_ptr frees it on return.
  if (!record || !enabled.load()) return;
  THandler handler;
  {
    std::lock_guard<std::mutex> lock(HandlerLock());
    handler = Handler();
  }
  if (handler) handler(*record);
}

}  // namespace dzv
