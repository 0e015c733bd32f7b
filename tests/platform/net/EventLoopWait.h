#pragma once
// Waiting in a test while Qt's event loop runs: for a condition, or for a
// while (to see that something does not happen).
#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>

namespace nettest {

// Runs the event loop until done() holds or ms have passed; false on time-out.
inline bool WaitFor(const std::function<bool()>& done, int ms = 15000) {
  QDeadlineTimer deadline(ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// Lets queued events run for ms.
inline void Settle(int ms) { WaitFor([] { return false; }, ms); }

}  // namespace nettest
