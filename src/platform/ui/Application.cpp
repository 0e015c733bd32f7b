/*
 * Runs the program's forms on Qt's application object and turns any exception that escapes an
 * event handler into an error message box. Run creates the forms from the factories given to
 * CreateForm, shows the first one and enters the event loop. Guarded, RunGuarded and notify all
 * pass what a handler throws to HandleException, which shows it through the dialog service.
 */
#include "platform/ui/Application.h"

#include <QWidget>
#include <new>

#include "platform/rtl/Exception.h"
#include "platform/ui/QtDialogService.h"

namespace plat {

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv), dialogs_(std::make_unique<TQtDialogService>()) {}

TApplication::~TApplication() {
  // The forms go in the reverse order of their creation, the main form last.
  for (auto it = forms_.rbegin(); it != forms_.rend(); ++it) delete *it;
}

// Null when there is no application object yet or it is not a TApplication, so callers test the
// result.
TApplication* TApplication::Instance() { return dynamic_cast<TApplication*>(QCoreApplication::instance()); }

IDialogService& TApplication::Dialogs() { return *dialogs_; }

void TApplication::SetDialogs(std::unique_ptr<IDialogService> dialogs) { dialogs_ = std::move(dialogs); }

void TApplication::CreateForm(std::function<QWidget*()> factory) { factories_.push_back(std::move(factory)); }

void TApplication::CreateForms() {
  while (forms_.size() < factories_.size()) forms_.push_back(factories_[forms_.size()]());
}

int TApplication::Run() {
  CreateForms();
  if (QWidget* main = MainForm()) main->show();
  return exec();
}

void TApplication::HandleException(std::exception_ptr error) {
  // The text is chosen by the exception's kind: the library's message, a fixed text for bad_alloc,
  // what() for other standard exceptions, or a fixed text for anything else.
  UString text;
  try {
    std::rethrow_exception(error);
  } catch (const Exception& e) {
    text = e.Message();
  } catch (const std::bad_alloc&) {
    // Not the library's name of the exception.
    text = u"Out of memory";
  } catch (const std::exception& e) {
    text = FromUtf8(e.what());
  } catch (...) {
    text = u"Unknown error";
  }
  try {
    // A failing dialog must not throw out of the handler that reported the error.
    dialogs_->ShowMessage(text, TMsgDlgType::mtError);
  } catch (...) {
    // Nothing more can be told.
  }
}

void TApplication::Guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (...) {
    HandleException(std::current_exception());
  }
}

void RunGuarded(const std::function<void()>& handler) {
  if (TApplication* application = TApplication::Instance()) {
    application->Guarded(handler);
    return;
  }
  try {
    handler();
  } catch (...) {
    // No application object to show it.
  }
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    HandleException(std::current_exception());
    // The event counts as not handled, and the event loop keeps running.
    return false;
  }
}

}  // namespace plat
