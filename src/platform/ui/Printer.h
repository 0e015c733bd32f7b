#pragma once
// The printer: a job with a title, pages begun and ended, the page size in
// the printer's pixels and a TCanvas on the current page whose font sizes
// count printer pixels. Output goes to the default printer, or to a PDF file
// when an output file is set or no printer is installed (then to
// DefaultPdfPath, which the caller chooses). Qt stays behind the
// implementation.

#include <filesystem>
#include <memory>

#include "platform/rtl/Exception.h"
#include "platform/rtl/UString.h"

class QPainter;

namespace plat {

class TCanvas;

// A job that cannot start (no printer and no file, a file not writable) or
// an operation outside a job.
DVX_DECLARE_EXCEPTION(EPrinter, Exception);

class TPrinter {
 public:
  TPrinter();
  ~TPrinter();
  TPrinter(const TPrinter&) = delete;
  TPrinter& operator=(const TPrinter&) = delete;

  UString Title;
  // A PDF file to print into instead of the printer; empty for the printer.
  std::filesystem::path OutputFileName;
  // Where the job goes when no printer is installed and no file is set;
  // when a file of that name exists, to "name (2).pdf", "name (3).pdf", ...
  std::filesystem::path DefaultPdfPath;
  // Dots per inch of the page pixels (PDF output; a printer keeps its own).
  int Resolution = 600;

  // True when a system printer is installed.
  static bool HasDefaultPrinter();
  // The file the last job wrote; empty when it went to a printer.
  const std::filesystem::path& PrintedFile() const { return printedFile_; }

  void BeginDoc();
  void NewPage();
  void EndDoc();
  void Abort();
  bool Printing() const { return canvas_ != nullptr; }
  int PageNumber() const { return pageNumber_; }

  // The page in printer pixels (the whole sheet; US Letter for PDF output).
  int PageWidth() const;
  int PageHeight() const;
  int DPI() const;
  TCanvas& Canvas();
  // The painter under the canvas, for drawing the canvas has no call for
  // (turned text); in printer pixels like the canvas.
  QPainter& Painter();

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
  std::unique_ptr<TCanvas> canvas_;
  std::filesystem::path printedFile_;
  int pageNumber_ = 0;
};

}  // namespace plat
