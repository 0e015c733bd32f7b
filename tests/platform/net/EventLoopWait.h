#pragma once
// Waiting in a test while Qt's event loop runs: for a condition, or for a
// while (to see that something does not happen).
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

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

// Lets queued events run for ms, the thread asleep while none comes (a long
// watch that should not take a core from the threads it watches).
inline void RestInEvents(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// WaitFor, resting in the event loop between looks (10 ms apart).
inline bool RestUntil(const std::function<bool()>& done, int ms) {
  QDeadlineTimer deadline(ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    RestInEvents(10);
  }
  return true;
}

}  // namespace nettest
