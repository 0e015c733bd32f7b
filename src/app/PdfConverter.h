#pragma once
// Converting a PDF file into an RTF file for the documents tab. Two
// back-ends behind one interface: poppler's pdftohtml on this machine (the
// default; its HTML is read by the editor's HTML reader and written as RTF),
// and an online conversion service reached over HTTP(S).
//
// The service protocol: one POST of the PDF bytes to the configured address,
// headers "Content-Type: application/pdf", "Accept: application/rtf",
// "X-Input-Format: PDF", "X-Output-Format: RTF" and "X-Api-Key: <key>"; a 200
// answer carries the RTF document as its body; any other status is a failed
// conversion whose body, when it is short text, says why.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/rtl/UString.h"

namespace app {

// (file name, position, total) of the upload or download; total 0 when unknown.
using TConvertProgressEvent = std::function<void(const plat::UString& fileName, int64_t position, int64_t total)>;

class IPdfConverter {
 public:
  virtual ~IPdfConverter() = default;
  // Whether the file leaves this machine (the user is asked first), and where to.
  virtual bool UploadsFile() const = 0;
  virtual plat::UString ServiceName() const = 0;
  // Writes the RTF to output (atomically). Throws plat::Exception with a
  // message for the user when the conversion fails; output is then untouched.
  virtual void ConvertAndDownload(const std::filesystem::path& input, const std::filesystem::path& output,
                                  const TConvertProgressEvent& progress) = 0;
};

// pdftohtml from poppler-utils, run without a shell.
class TLocalPdfConverter : public IPdfConverter {
 public:
  explicit TLocalPdfConverter(std::string program = "pdftohtml") : program_(std::move(program)) {}
  bool UploadsFile() const override { return false; }
  plat::UString ServiceName() const override { return u"pdftohtml"; }
  void ConvertAndDownload(const std::filesystem::path& input, const std::filesystem::path& output,
                          const TConvertProgressEvent& progress) override;
  int TimeoutMs = 120000;

 private:
  std::string program_;
};

class TOnlinePdfConverter : public IPdfConverter {
 public:
  TOnlinePdfConverter(std::string address, std::string key) : address_(std::move(address)), key_(std::move(key)) {}
  bool UploadsFile() const override { return true; }
  plat::UString ServiceName() const override;
  void ConvertAndDownload(const std::filesystem::path& input, const std::filesystem::path& output,
                          const TConvertProgressEvent& progress) override;

 private:
  std::string address_;
  std::string key_;  // never logged or shown
};

// Settings.ini, section "PDFConversion": Service ("local" or "online"),
// Address (the service's https address) and Key (the application key, with
// the program's own key as its default). Unknown services are local.
inline constexpr char16_t kConversionSection[] = u"PDFConversion";
inline constexpr char16_t kDefaultConversionKey[] =
    u"Tq8Lm3Vx_Zp6Rk2Wn9Yc4Hd7Jf1Gs5Ub0Ne-Ka8Qw3Ei6Ro2Ty9Up4As7Df1Gh5Jk0Lz3Xc8Vb2Nm6Pq9Wr4Et";
std::unique_ptr<IPdfConverter> CreatePdfConverter(const std::filesystem::path& settingsFile);

// The RTF file a PDF converts to: the name's last extension replaced by
// "RTF" ("report.v2.pdf" gives "report.v2.RTF"), ".RTF" appended when the
// file name has no point. Points in folder names do not count.
plat::UString ConvertedFileName(plat::UStringView pdfPath);

}  // namespace app
