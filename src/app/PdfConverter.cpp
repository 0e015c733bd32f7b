/*
 * Converts a PDF into RTF by one of two converters, chosen from Settings.ini by
 * CreatePdfConverter. The local one runs pdftohtml and captures its HTML from standard output. It
 * loads that HTML into a scratch rich-text editor and saves the editor's content as RTF, reporting
 * progress as steps 0 to 3 of 3. The online one posts the PDF bytes, checks the answer and writes
 * the body as the output file. Its progress is reported in byte counts from the HTTP client.
 */
#include "app/PdfConverter.h"

#include <QProcess>

#include "app/AppSettings.h"
#include "app/AppCommon.h"
#include "platform/net/HttpClient.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"
#include "richedit/DvxRichEditorBase.h"
#include "richedit/RichEditorIO.h"

namespace app {

namespace fs = std::filesystem;
using plat::UString;

namespace {

// The progress callback is optional, and it is given only the file's name, never its folder.
void Report(const TConvertProgressEvent& progress, const fs::path& file, int64_t position, int64_t total) {
  if (progress) progress(PathText(file.filename()), position, total);
}

// The first line of a tool's or a service's short answer, for a message.
UString FirstLine(const std::string& text) {
  // The text is cut at the first newline or after 200 characters, whichever comes first. With no
  // newline, find returns npos and the limit of 200 applies. For example, "Error: bad\r\nmore"
  // gives "Error: bad" once the trailing CR is trimmed.
  std::string line = text.substr(0, std::min(text.find('\n'), size_t{200}));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return plat::FromUtf8(line);
}

}  // namespace

UString ConvertedFileName(plat::UStringView pdfPath) {
  const size_t slash = pdfPath.find_last_of(u"/\\");
  const size_t nameStart = slash == plat::UStringView::npos ? 0 : slash + 1;
  const size_t dot = pdfPath.rfind(u'.');
  // The dot must lie after the name's start. "/a.b/report" therefore gives "/a.b/report.RTF", and
  // ".bashrc" gives ".bashrc.RTF", because its only dot is at the name's first character.
  if (dot != plat::UStringView::npos && dot > nameStart) return UString(pdfPath.substr(0, dot + 1)) + u"RTF";
  return UString(pdfPath) + u".RTF";
}

void TLocalPdfConverter::ConvertAndDownload(const fs::path& input, const fs::path& output,
                                            const TConvertProgressEvent& progress) {
  Report(progress, input, 0, 3);
  QProcess process;
  // An absolute path never reads as an option.
  const std::string source = fs::absolute(input).string();
  process.start(QString::fromStdString(program_),
                {"-q", "-i", "-noframes", "-stdout", "-enc", "UTF-8", QString::fromStdString(source)});
  // pdftohtml is given 10 seconds to start.
  if (!process.waitForStarted(10000))
    throw plat::Exception(std::string_view("pdftohtml could not be started; is poppler-utils installed?"));
  // On timeout the process is killed and briefly waited on before the error is thrown.
  if (!process.waitForFinished(TimeoutMs)) {
    process.kill();
    process.waitForFinished(1000);
    throw plat::Exception(std::string_view("pdftohtml did not finish in time"));
  }
  const QByteArray html = process.readAllStandardOutput();
  // A crash or a nonzero exit code fails the conversion, quoting the first line of pdftohtml's
  // error output.
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    throw plat::Exception(u"pdftohtml could not read " + PathText(input.filename()) + u": " +
                          FirstLine(process.readAllStandardError().toStdString()));
  }
  Report(progress, input, 1, 3);
  // The editor is used only to turn the HTML into RTF; the writer saves whatever it holds.
  richedit::TDvxRichEditorBase scratch;
  scratch.InsertHTMLText(richedit::DecodeHTMLBytes(std::string_view(html.constData(), html.size()),
                                                   richedit::TTextEncoding::UTF8));
  Report(progress, output, 2, 3);
  richedit::TDvxRichEditorRTFIO writer;
  writer.SetRichEditor(&scratch);
  writer.Save(output);
  Report(progress, output, 3, 3);
}

UString TOnlinePdfConverter::ServiceName() const {
  // The host only: the address may carry a query, never shown whole.
  std::string host = address_;
  if (size_t at = host.find("://"); at != std::string::npos) host = host.substr(at + 3);
  host = host.substr(0, host.find_first_of("/?#"));
  if (size_t at = host.rfind('@'); at != std::string::npos) host = host.substr(at + 1);
  return plat::FromUtf8(host);
}

void TOnlinePdfConverter::ConvertAndDownload(const fs::path& input, const fs::path& output,
                                             const TConvertProgressEvent& progress) {
  if (address_.empty())
    throw plat::Exception(
        std::string_view("No conversion service address is set (Settings.ini, section PDFConversion, Address)"));
  plat::THttpRequest request;
  request.URL = address_;
  request.Body = plat::ReadFileBytes(input);
  request.CarriesSecret = true;
  request.Headers = {{"Content-Type", "application/pdf"},
                     {"Accept", "application/rtf"},
                     {"X-Input-Format", "PDF"},
                     {"X-Output-Format", "RTF"},
                     {"X-Api-Key", key_}};
  const plat::THttpResponse answer =
      plat::SendHttpRequest(request, [&](int64_t position, int64_t total, bool upload) {
        Report(progress, upload ? input : output, position, total);
        return true;
      });
  if (answer.Status != 200) {
    UString why = u"the service answered " + plat::IntToStr(answer.Status);
    // Only a plain-text body is quoted, and only its first line.
    if (answer.ContentType.starts_with("text/plain") && !answer.Body.empty())
      why += u" (" + FirstLine(std::string(answer.Body.begin(), answer.Body.end())) + u")";
    throw plat::Exception(why);
  }
  // The 5-byte prefix "{\rtf" is checked after the length, so a shorter body cannot be read past
  // its end.
  if (answer.Body.size() < 5 || std::string(answer.Body.begin(), answer.Body.begin() + 5) != "{\\rtf")
    throw plat::Exception(std::string_view("the service's answer is not an RTF document"));
  // The output is written only after every check has passed, so a failed conversion leaves it
  // untouched.
  plat::WriteFileAtomically(output, answer.Body);
}

std::unique_ptr<IPdfConverter> CreatePdfConverter(const fs::path& settingsFile) {
  TAppSettings settings(settingsFile);
  const UString service = settings.Value(kConversionSection, u"Service", u"local");
  const UString address = settings.Value(kConversionSection, u"Address", u"");
  const UString key = settings.Secret(kConversionSection, u"Key", kDefaultConversionKey);
  settings.Save();
  // "online" is matched after trimming and ignoring case; any other value gives the local
  // converter. The address is trimmed, the key is not.
  if (plat::SameText(plat::Trim(service), u"online"))
    return std::make_unique<TOnlinePdfConverter>(plat::ToUtf8(plat::Trim(address)), plat::ToUtf8(key));
  return std::make_unique<TLocalPdfConverter>();
}

}  // namespace app
