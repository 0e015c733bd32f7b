#pragma once
// Pressing a button the way a user can: only where it can be seen inside its
// window and nothing else lies over it, by a mouse click at that point.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QTest>
#include <QWidget>

namespace apptest {

// Lets pending layout and show events run.
inline void Settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// Whether a user can reach the button: shown, enabled, wholly inside its
// window, and the control found under its centre.
inline ::testing::AssertionResult Reachable(const QAbstractButton* button) {
  const QString name = button->objectName().isEmpty() ? button->text() : button->objectName();
  if (!button->isVisible()) return ::testing::AssertionFailure() << name.toStdString() << " is hidden";
  if (!button->isEnabled()) return ::testing::AssertionFailure() << name.toStdString() << " is disabled";
  const QWidget* window = button->window();
  const QRect where(button->mapTo(window, QPoint(0, 0)), button->size());
  if (!window->rect().contains(where)) {
    return ::testing::AssertionFailure() << name.toStdString() << " lies at " << where.x() << "," << where.y() << " "
                                         << where.width() << "x" << where.height() << ", outside the window of "
                                         << window->width() << "x" << window->height();
  }
  const QWidget* hit = window->childAt(where.center());
  if (hit != button && !button->isAncestorOf(hit)) {
    return ::testing::AssertionFailure() << name.toStdString() << " is covered by "
                                         << (hit ? hit->metaObject()->className() : "nothing") << " "
                                         << (hit ? hit->objectName().toStdString() : std::string());
  }
  return ::testing::AssertionSuccess();
}

// Clicks the control under the button's centre, in its window.
inline void ClickWhereItStands(QAbstractButton* button) {
  QWidget* window = button->window();
  const QPoint centre = button->mapTo(window, button->rect().center());
  QWidget* hit = window->childAt(centre);
  ASSERT_NE(hit, nullptr);
  QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(window, centre));
}

// Reachable, then clicked.
inline ::testing::AssertionResult PressAsUser(QAbstractButton* button) {
  Settle();
  ::testing::AssertionResult reach = Reachable(button);
  if (reach) ClickWhereItStands(button);
  return reach;
}

}  // namespace apptest
