#pragma once
// Starting and closing the program's windows in a test: one application
// object per process, a scripted dialog service, a fresh folder per start.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <QHostAddress>
#include <QUdpSocket>

#include "app/MainWindow.h"
#include "app/SetOptions.h"
#include "platform/net/tethering/TetheringManager.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/FreePort.h"
#include "support/Shell.h"

namespace apptest {

namespace fs = std::filesystem;

inline plat::TApplication& App() {
  static int argc = 1;
  static char name[] = "test_app";
  static char* argv[] = {name, nullptr};
  // Never destroyed: input devices Qt makes on the way are children of the
  // application and would be torn down after it at exit.
  static plat::TApplication* application = new plat::TApplication(argc, argv);
  return *application;
}

// A fresh scripted dialog service for the running application.
inline plat::TScriptedDialogService& ScriptDialogs() {
  auto scripted = std::make_unique<plat::TScriptedDialogService>();
  plat::TScriptedDialogService& ref = *scripted;
  App().SetDialogs(std::move(scripted));
  return ref;
}

// A scripted service whose save dialogs, with no path queued, take the name
// they propose: the user presses Enter, and Yes when asked to replace it.
class TAcceptProposedName : public plat::TScriptedDialogService {
 public:
  std::optional<std::filesystem::path> SaveFile(const plat::TFileDialogRequest& request) override {
    const bool queued = !Paths.empty();
    std::optional<std::filesystem::path> chosen = TScriptedDialogService::SaveFile(request);
    if (queued || request.FileName.empty()) return chosen;
    return std::filesystem::path(plat::ToUtf8(request.FileName));
  }
};

inline TAcceptProposedName& AcceptProposedNames() {
  auto scripted = std::make_unique<TAcceptProposedName>();
  TAcceptProposedName& ref = *scripted;
  App().SetDialogs(std::move(scripted));
  return ref;
}

inline fs::path FreshDir(const std::string& tag) {
  static int counter = 0;
  fs::path dir = fs::temp_directory_path() /
                 ("dvx-app-" + std::to_string(::getpid()) + "-" + tag + "-" + std::to_string(++counter));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

inline fs::path ShareDir() { return fs::path(DVX_SOURCE_DIR) / "share" / "dravix"; }

inline std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

using testsupport::Shell;

inline fs::perms Mode(const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; }

// The discovery port of this test process: one that was free when asked for.
inline uint16_t TestDiscoveryPort() {
  static const uint16_t port = testsupport::FreeUdpPort();
  return port;
}

// Every window a test starts keeps its LAN exchange on loopback.
inline void LoopbackTethering(plat::TTetheringSettings& s) {
  s.DiscoveryTargets = {"127.255.255.255"};
  s.DiscoveryPort = TestDiscoveryPort();
  s.DiscoveryTimeoutMs = 400;
  s.ListenAddress = "127.0.0.1";
  s.ListenPort = 0;
}

// One run of the program: main window and options window, shown, then closed.
class TProgramRun {
 public:
  explicit TProgramRun(app::TAppPaths paths, int captionNumber = 37, app::TShellHooks hooks = {}) {
    App();
    app::TMainWindowSetup setup;
    setup.Paths = std::move(paths);
    setup.Hooks = std::move(hooks);
    setup.CaptionNumber = [captionNumber] { return captionNumber; };
    setup.AdjustTethering = LoopbackTethering;
    main_ = std::make_unique<app::TDravix1>(std::move(setup));
    options_ = std::make_unique<app::TSetOptions1>();
    main_->show();
  }
  ~TProgramRun() { Close(); }

  app::TDravix1& Main() { return *main_; }
  app::TSetOptions1& Options() { return *options_; }
  std::string Caption() const { return main_->windowTitle().toStdString(); }

  // The close handler, then the forms are destroyed (which writes the files).
  void Close() {
    if (!main_) return;
    main_->close();
    options_.reset();
    main_.reset();
  }

 private:
  std::unique_ptr<app::TDravix1> main_;
  std::unique_ptr<app::TSetOptions1> options_;
};

inline app::TAppPaths Portable(const fs::path& home) { return app::TAppPaths::Portable(home, ShareDir()); }

// The message of what f raised, or "" when it returned.
inline std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const plat::Exception& e) {
    return plat::ToUtf8(e.Message());
  }
  return {};
}

}  // namespace apptest
