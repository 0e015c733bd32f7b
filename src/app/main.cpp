#include <QApplication>

#include "app/MainWindow.h"
#include "engine/containers/XlsxDecryption.h"
#include "engine/core/OpenSslEncryptionFactory.h"
#include "gridbridge/QtGraphicsFactory.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  application.setApplicationName("Dravix");
  // The engine measures fonts and decodes pictures through this binding.
  gridbridge::InstallQtGraphicsFactory();
  // Encrypted workbooks and signatures go through this factory.
  dzv::InstallOpenSslEncryptionFactory();
  dzv::InstallXlsxDecryption();
  app::TDravix1 mainWindow;
  mainWindow.show();
  return application.exec();
}
