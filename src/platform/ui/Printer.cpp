/*
 * Wraps one print job over a QPrinter and a QPainter. BeginDoc picks the system default printer or
 * a PDF file, then opens the painter and a TCanvas over it. NewPage, Canvas and Painter throw
 * unless a job is running, and EndDoc or Abort ends the job. PDF output goes to a ".part" file
 * that EndDoc renames to the target and that Abort removes.
 */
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
  // Set when the PDF falls back to DefaultPdfPath, so EndDoc picks a free name again.
  bool keepEarlier = false;         // the target is a name of the default path
};

namespace {

// `path` when no file has that name, else the first free name of
// "stem (2).ext", "stem (3).ext", ...
std::filesystem::path FreeFileName(const std::filesystem::path& path) {
  std::error_code ec;
  // A failed existence check counts as no file, since exists with an error code returns false.
  if (!std::filesystem::exists(path, ec)) return path;
  const std::filesystem::path folder = path.parent_path();
  const std::string stem = path.stem().string(), ext = path.extension().string();
  for (int n = 2;; ++n) {
    // For example, if "out.pdf" exists, "out (2).pdf" is tried next, then "out (3).pdf".
    const std::filesystem::path next = folder / (stem + " (" + std::to_string(n) + ")" + ext);
    if (!std::filesystem::exists(next, ec)) return next;
  }
}

}  // namespace

TPrinter::TPrinter() : impl_(std::make_unique<TImpl>()) {}

TPrinter::~TPrinter() {
  // Aborting an unfinished job here also removes its ".part" file.
  if (Printing()) Abort();
}

bool TPrinter::HasDefaultPrinter() { return !QPrinterInfo::defaultPrinter().isNull(); }

void TPrinter::BeginDoc() {
  if (Printing()) throw EPrinter("Printing in progress");
  std::filesystem::path file = OutputFileName;
  QPrinterInfo info;
  bool keepEarlier = false;
  // With no OutputFileName, the system default printer is used, falling back to DefaultPdfPath
  // when none is installed.
  if (file.empty()) {
    info = QPrinterInfo::defaultPrinter();
    if (info.isNull() && DefaultPdfPath.empty()) throw EPrinter("No printer is installed");
    // Every job to the default path gets a file of its own: an earlier
    // print is never written over.
    if (info.isNull()) {
      file = FreeFileName(DefaultPdfPath);
      keepEarlier = true;
    }
  }
  // An empty file means a system printer job; otherwise the printer is set up below for PDF
  // output.
  auto printer = file.empty() ? std::make_unique<QPrinter>(info, QPrinter::HighResolution)
                              : std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setDocName(QString::fromUtf16(Title.data(), static_cast<qsizetype>(Title.size())));
  // Full-page mode puts the origin at the paper's edge, so callers place their own margins.
  printer->setFullPage(true);
  impl_->target.clear();
  impl_->temporary.clear();
  impl_->keepEarlier = keepEarlier;
  if (!file.empty()) {
    printer->setOutputFormat(QPrinter::PdfFormat);
    // A non-positive Resolution gives 600 dpi, on Letter paper with no margins.
    printer->setResolution(Resolution > 0 ? Resolution : 600);
    printer->setPageSize(QPageSize(QPageSize::Letter));
    printer->setPageMargins(QMarginsF(0, 0, 0, 0));
    impl_->target = file;
    impl_->temporary = file;
    // For example, "report.pdf" is written as "report.pdf.part" until EndDoc.
    impl_->temporary += ".part";
    printer->setOutputFileName(QString::fromStdString(impl_->temporary.string()));
    printer->setCreator("Dravix");
  }
  impl_->printer = std::move(printer);
  // If the painter cannot start, the printer is released before throwing.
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
  // The canvas draws through the painter, so it is destroyed before the painter ends.
  canvas_.reset();
  impl_->painter.end();
  impl_->printer.reset();
  if (!impl_->target.empty()) {
    std::error_code ec;
    // A file of that name made while the job ran stays too.
    if (impl_->keepEarlier) impl_->target = FreeFileName(impl_->target);
    std::filesystem::rename(impl_->temporary, impl_->target, ec);
    if (ec) {
      // On a failed rename the partial file is removed, and printedFile_ stays empty as BeginDoc
      // left it.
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
  // Without a job, Letter size at Resolution or 600 dpi: 8.5 x 600 = 5100 wide, and 6600 high
  // below.
  return static_cast<int>(8.5 * (Resolution > 0 ? Resolution : 600));
}

int TPrinter::PageHeight() const {
  if (impl_->printer) return impl_->printer->height();
  return static_cast<int>(11 * (Resolution > 0 ? Resolution : 600));
}

// Without a job this returns Resolution as stored.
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
