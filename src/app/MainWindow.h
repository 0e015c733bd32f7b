#pragma once
// The main window: one tab per workbench area.

#include <QMainWindow>

class QTabWidget;

namespace app {

class TDravix1 : public QMainWindow {
 public:
  explicit TDravix1(QWidget* parent = nullptr);

  QTabWidget* Tabs() const { return tabs_; }

  static constexpr const char* kEditDocumentCaption = "Edit Document";
  static constexpr const char* kDrawingsCaption = "Drawings/Images";
  static constexpr const char* kSpreadSheetsCaption = "Spread Sheets";
  static constexpr const char* kSharingCaption = "LAN / Cloud / EMail";

 private:
  QTabWidget* tabs_;
};

}  // namespace app
