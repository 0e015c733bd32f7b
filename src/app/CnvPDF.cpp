/*
 * Runs one PDF-to-RTF conversion inside a small progress dialog. Start shows the window and defers
 * the work to the event loop. Execute then builds a converter through ConverterFactory, asks
 * before an upload or an overwrite, feeds the converter's progress into the bar through Progress,
 * and hands the written file to LoadResult. Both callbacks belong to the owner and must be set
 * before Start. running_ keeps Execute from entering twice, because Progress pumps events while a
 * conversion is under way.
 */
#include "app/CnvPDF.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include "app/PdfConverter.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/QtText.h"

namespace app {

namespace fs = std::filesystem;
using plat::UString;

TCnvPDF1::TCnvPDF1(QWidget* parent) : QDialog(parent) {
  setObjectName("CnvPDF1");
  setWindowTitle("Convert PDF to RTF");
  resize(406, 126);
  Label1 = new QLabel(this);
  Label1->setGeometry(8, 8, 390, 22);
  Label2 = new QLabel(this);
  Label2->setGeometry(8, 36, 390, 22);
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setGeometry(8, 72, 390, 24);
  ProgressBar1->setValue(0);
}

TCnvPDF1::~TCnvPDF1() = default;

void TCnvPDF1::Start(plat::UStringView pdfPath) {
  show();
  raise();
  // The caller's view may not outlive Start, so the path is copied and the lambda captures the
  // copy by value.
  const UString path(pdfPath);
  // A zero-delay single shot runs once control is back in the event loop, so the dialog is already
  // on screen before the conversion blocks.
  QTimer::singleShot(0, this, [this, path] {
    plat::TApplication::Instance()->Guarded([this, &path] { Execute(path); });
    // Execute's result is ignored: the window closes whether the run succeeded, failed or was
    // declined.
    close();
  });
}

void TCnvPDF1::Progress(const UString& fileName, int64_t position, int64_t total) {
  // A total of zero or less means the size is unknown, so the position serves as the maximum and
  // the bar reads full. Both numbers are clamped to INT32_MAX because the bar takes int; for
  // example, total 0 and position 500 give a maximum of 500 and a value of 500.
  const int max = static_cast<int>(std::min<int64_t>(total > 0 ? total : position, INT32_MAX));
  const int value = static_cast<int>(std::min<int64_t>(position, INT32_MAX));
  // With a range of 0..0 the bar would show a busy indicator, so the maximum is at least 1.
  ProgressBar1->setMaximum(std::max(max, 1));
  ProgressBar1->setValue(value);
  // Keeps the largest value of the run, even if a later report goes back.
  maxProgress_ = std::max(maxProgress_, value);
  Label2->setToolTip(plat::ToQString(fileName));
  // Repaints the labels and bar during the conversion without letting the user click into the
  // application.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool TCnvPDF1::Execute(plat::UStringView pdfPath) {
  // A nested call, made possible by processEvents in Progress, returns false and leaves the
  // running conversion alone.
  if (running_) return false;
  running_ = true;
  // The destructor clears running_ on every return path, including a thrown exception.
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{running_};
  maxProgress_ = 0;
  ProgressBar1->setValue(0);
  plat::IDialogService& dialogs = plat::TApplication::Instance()->Dialogs();
  Label1->setText(plat::ToQString(u"Convert " + UString(pdfPath) + u" to "));
  const UString outputText = ConvertedFileName(pdfPath);
  Label2->setText(plat::ToQString(outputText));
  const fs::path input(plat::ToUtf8(pdfPath)), output(plat::ToUtf8(outputText));

  // A factory that is unset or returns null ends the run with an error message.
  std::unique_ptr<IPdfConverter> converter = ConverterFactory ? ConverterFactory() : nullptr;
  if (!converter) {
    dialogs.ShowMessage(u"No PDF conversion is available.", plat::TMsgDlgType::mtError);
    return false;
  }
  // Declining the upload returns false before any file is read or written.
  if (converter->UploadsFile() &&
      !dialogs.AskYesNo(u"To convert " + plat::FromUtf8(input.filename().string()) +
                            u", the file is sent to the conversion service " + converter->ServiceName() +
                            u". Send it?",
                        plat::TMsgDlgType::mtConfirmation))
    return false;
  // The error_code overload returns false instead of throwing when the output's status cannot be
  // read, so such a file counts as absent.
  std::error_code ec;
  if (fs::exists(output, ec) &&
      !dialogs.AskYesNo(outputText + u" already exists. Replace it with the converted document?",
                        plat::TMsgDlgType::mtConfirmation))
    return false;
  // LoadResult sits inside the try, so a load failure is reported the same way as a failed
  // conversion.
  try {
    converter->ConvertAndDownload(input, output, [this](const UString& f, int64_t p, int64_t t) { Progress(f, p, t); });
    if (LoadResult) LoadResult(output);
  } catch (const plat::Exception& e) {
    dialogs.ShowMessage(u"The PDF file " + UString(pdfPath) + u" could not be converted: " + e.Message() +
                            u"\nThe document is unchanged.",
                        plat::TMsgDlgType::mtError);
    return false;
  } catch (const std::exception& e) {
    dialogs.ShowMessage(u"The PDF file " + UString(pdfPath) + u" could not be converted: " + plat::FromUtf8(e.what()) +
                            u"\nThe document is unchanged.",
                        plat::TMsgDlgType::mtError);
    return false;
  }
  return true;
}

}  // namespace app
