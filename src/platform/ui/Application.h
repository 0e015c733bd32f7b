#pragma once
// The application object: Qt's application with the program's forms, created
// in the order they were registered (the first is the main form), and one
// place where an exception that leaves an event handler ends: a message box
// showing its text, after which the program goes on.

#include <QApplication>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace plat {

class IDialogService;

class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);
  ~TApplication() override;

  static TApplication* Instance();

  // The dialog service every form uses; tests put a scripted one in place.
  IDialogService& Dialogs();
  void SetDialogs(std::unique_ptr<IDialogService> dialogs);

  // Registers a form factory; Run creates the forms in this order.
  void CreateForm(std::function<QWidget*()> factory);
  // Creates the registered forms that do not exist yet, in order.
  void CreateForms();
  QWidget* MainForm() const { return forms_.empty() ? nullptr : forms_.front(); }
  // Creates the forms, shows the main form and runs the message loop.
  int Run();

  // Shows the text of the exception in a message box.
  void HandleException(std::exception_ptr error);
  // Runs a handler, showing any exception it raises.
  void Guarded(const std::function<void()>& handler);

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  std::unique_ptr<IDialogService> dialogs_;
  std::vector<std::function<QWidget*()>> factories_;
  std::vector<QWidget*> forms_;
};

// Runs a handler from a Qt signal or event: through the application object,
// which shows what it raises; where there is none, what it raises is dropped,
// so that nothing crosses Qt.
void RunGuarded(const std::function<void()>& handler);

// Connects a signal to a handler run by RunGuarded.
template <class Sender, class Signal>
QMetaObject::Connection ConnectGuarded(Sender* sender, Signal signal, QObject* context,
                                       std::function<void()> handler) {
  return QObject::connect(sender, signal, context, [handler = std::move(handler)] { RunGuarded(handler); });
}

}  // namespace plat
