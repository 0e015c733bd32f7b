#include "app/MainWindow.h"

#include <QTabWidget>
#include <QWidget>

namespace app {

TDravix1::TDravix1(QWidget* parent) : QMainWindow(parent), tabs_(new QTabWidget(this)) {
  setWindowTitle("Dravix");
  for (const char* caption : {kEditDocumentCaption, kDrawingsCaption, kSpreadSheetsCaption, kSharingCaption}) {
    tabs_->addTab(new QWidget(tabs_), QString::fromUtf8(caption));
  }
  tabs_->setCurrentIndex(0);
  setCentralWidget(tabs_);
  resize(1024, 720);
}

}  // namespace app
