#include "platform/ui/Printer.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <system_error>

#include "platform/graphics/Canvas.h"

namespace plat {

struct TPrinter::TImpl {
  std::unique_ptr<QPrinter> printer;
  QPainter painter;
  std::filesystem::path target;     // the PDF file, when printing to one
  std::filesystem::path temporary;  // where it is written until EndDoc
};

TPrinter::TPrinter() : impl_(std::make_unique<TImpl>()) {}

TPrinter::~TPrinter() {
  if (Printing()) Abort();
}

bool TPrinter::HasDefaultPrinter() { return !QPrinterInfo::defaultPrinter().isNull(); }

void TPrinter::BeginDoc() {
  if (Printing()) throw EPrinter("Printing in progress");
  std::filesystem::path file = OutputFileName;
  QPrinterInfo info;
  if (file.empty()) {
    info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) file = DefaultPdfPath;
    if (info.isNull() && file.empty()) throw EPrinter("No printer is installed");
  }
  auto printer = file.empty() ? std::make_unique<QPrinter>(info, QPrinter::HighResolution)
                              : std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setDocName(QString::fromUtf16(Title.data(), static_cast<qsizetype>(Title.size())));
  printer->setFullPage(true);
  impl_->target.clear();
  impl_->temporary.clear();
  if (!file.empty()) {
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setResolution(Resolution > 0 ? Resolution : 600);
    printer->setPageSize(QPageSize(QPageSize::Letter));
    printer->setPageMargins(QMarginsF(0, 0, 0, 0));
    impl_->target = file;
    impl_->temporary = file;
    impl_->temporary += ".part";
    printer->setOutputFileName(QString::fromStdString(impl_->temporary.string()));
    printer->setCreator("Dravix");
  }
  impl_->printer = std::move(printer);
  if (!impl_->painter.begin(impl_->printer.get())) {
    impl_->printer.reset();
    throw EPrinter(file.empty() ? u"The printer cannot start the job"
                                : u"Cannot create the file " + FromUtf8(file.string()));
  }
  canvas_ = std::make_unique<TCanvas>(impl_->painter);
  canvas_->FontSizeInDevicePixels = true;
  pageNumber_ = 1;
  printedFile_.clear();
}

void TPrinter::NewPage() {
  if (!Printing()) throw EPrinter("Printer is not printing");
  impl_->printer->newPage();
  ++pageNumber_;
}

void TPrinter::EndDoc() {
  if (!Printing()) throw EPrinter("Printer is not printing");
  canvas_.reset();
  impl_->painter.end();
  impl_->printer.reset();
  if (!impl_->target.empty()) {
    std::error_code ec;
    std::filesystem::rename(impl_->temporary, impl_->target, ec);
    if (ec) {
      std::filesystem::remove(impl_->temporary, ec);
      throw EPrinter(u"Cannot write the file " + FromUtf8(impl_->target.string()));
    }
    printedFile_ = impl_->target;
  }
}

void TPrinter::Abort() {
  if (!Printing()) return;
  canvas_.reset();
  impl_->printer->abort();
  impl_->painter.end();
  impl_->printer.reset();
  if (!impl_->temporary.empty()) {
    std::error_code ec;
    std::filesystem::remove(impl_->temporary, ec);
  }
}

int TPrinter::PageWidth() const {
  if (impl_->printer) return impl_->printer->width();
  return static_cast<int>(8.5 * (Resolution > 0 ? Resolution : 600));
}

int TPrinter::PageHeight() const {
  if (impl_->printer) return impl_->printer->height();
  return static_cast<int>(11 * (Resolution > 0 ? Resolution : 600));
}

int TPrinter::DPI() const { return impl_->printer ? impl_->printer->resolution() : Resolution; }

TCanvas& TPrinter::Canvas() {
  if (!Printing()) throw EPrinter("Printer is not printing");
  return *canvas_;
}

QPainter& TPrinter::Painter() {
  if (!Printing()) throw EPrinter("Printer is not printing");
  return impl_->painter;
}

}  // namespace plat
