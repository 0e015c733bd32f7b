#pragma once
// What the benches of the program's windows share: one offscreen
// application for the process, its dialogs scripted.

#include <QtGlobal>
#include <memory>

#include "platform/ui/Application.h"
#include "platform/ui/ScriptedDialogs.h"
#include "PeakMemory.h"

namespace benchsupport {

inline plat::TApplication& App() {
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  static plat::TApplication* application = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    auto* a = new plat::TApplication(argc, argv);
    a->SetDialogs(std::make_unique<plat::TScriptedDialogService>());
    return a;
  }();
  return *application;
}

}  // namespace benchsupport
