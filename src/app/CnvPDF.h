#pragma once
// The conversion window TCnvPDF1: turns the PDF file the documents tab shows
// into an RTF file beside it, with progress, and loads the result into the
// editor. The user is asked before the file is uploaded anywhere and before
// an existing RTF file is replaced; a failed conversion is reported.

#include <QDialog>

#include <filesystem>
#include <functional>
#include <memory>

#include "platform/rtl/UString.h"

class QLabel;
class QProgressBar;

namespace app {

class IPdfConverter;

class TCnvPDF1 : public QDialog {
 public:
  explicit TCnvPDF1(QWidget* parent = nullptr);
  ~TCnvPDF1() override;

  QLabel *Label1, *Label2;
  QProgressBar* ProgressBar1;

  // The back-end of the next conversion (the settings' choice by default).
  std::function<std::unique_ptr<IPdfConverter>()> ConverterFactory;
  // Loads the converted RTF into the editor; throws when it cannot.
  std::function<void(const std::filesystem::path& rtfFile)> LoadResult;

  // Shows the window, converts once the window is up, then closes it.
  void Start(plat::UStringView pdfPath);
  // The conversion itself; true when the editor holds the converted document.
  bool Execute(plat::UStringView pdfPath);
  // Largest progress value seen in the last run (for the status and tests).
  int MaxProgressSeen() const { return maxProgress_; }

 private:
  void Progress(const plat::UString& fileName, int64_t position, int64_t total);
  int maxProgress_ = 0;
  bool running_ = false;
};

}  // namespace app
