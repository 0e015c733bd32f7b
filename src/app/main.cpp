#include <QApplication>

#include "app/MainWindow.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  application.setApplicationName("Dravix");
  app::TDravix1 mainWindow;
  mainWindow.show();
  return application.exec();
}
