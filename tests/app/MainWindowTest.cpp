#include "app/MainWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTabWidget>

TEST(MainWindow, ShowsTheFourTabs) {
  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  app::TDravix1 window;
  window.show();
  QTabWidget* tabs = window.Tabs();
  ASSERT_EQ(tabs->count(), 4);
  EXPECT_EQ(tabs->tabText(0), "Edit Document");
  EXPECT_EQ(tabs->tabText(1), "Drawings/Images");
  EXPECT_EQ(tabs->tabText(2), "Spread Sheets");
  EXPECT_EQ(tabs->tabText(3), "LAN / Cloud / EMail");
  EXPECT_EQ(tabs->currentIndex(), 0);
}
