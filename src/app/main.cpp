#include <cstdlib>
#include <filesystem>

#include "app/MainWindow.h"
#include "app/SetOptions.h"
#include "engine/api/Engine.h"
#include "engine/core/BaseCrypto.h"
#include "gridbridge/QtGraphicsFactory.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogService.h"

int main(int argc, char** argv) {
  // The spreadsheet engine's shared objects (comparers, format settings,
  // tables, the encryption factory, the package decryption) live from here
  // until the forms are gone.
  const dzv::TEngineGuard engine;
  plat::TApplication application(argc, argv);
  application.setApplicationName("Dravix");
  // The engine measures fonts and decodes pictures through this binding.
  gridbridge::InstallQtGraphicsFactory();
  std::filesystem::path executableDir = QCoreApplication::applicationDirPath().toStdString();
  // The forms in the order they come to life; the main window first.
  application.CreateForm([&]() -> QWidget* {
    app::TMainWindowSetup setup;
    setup.Paths = app::TAppPaths::FromEnvironment(std::getenv, executableDir);
    return new app::TDravix1(std::move(setup));
  });
  application.CreateForm([] { return new app::TSetOptions1(); });
  try {
    application.CreateForms();
  } catch (...) {
    application.HandleException(std::current_exception());
    return 1;
  }
  app::Dravix1->show();
  return application.exec();
}
