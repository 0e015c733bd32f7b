#pragma once
// The base of the components that export a control to PDF: export options,
// document information, the page loop over the exported objects, header,
// footer and content events, and saving to a stream or (atomically) a file.

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "pdf/PDFLib.h"

namespace pdf {

// The thing being exported (a control); the base never looks into it.
using TDvxExportObject = const void*;

class TDvxPDFIOOptions {
 public:
  TDvxPDFIOOptions();
  virtual ~TDvxPDFIOOptions() = default;
  TDvxPDFIOOptions(const TDvxPDFIOOptions&) = delete;
  TDvxPDFIOOptions& operator=(const TDvxPDFIOOptions&) = delete;
  // Copies everything but the page size, orientation, width, height and ExportImages.
  virtual void Assign(const TDvxPDFIOOptions& source);

  bool OpenInPDFReader = false;
  TDvxPDFGraphicsLibFont DefaultFont;
  plat::UString Header, Footer;
  TDvxMargins Margins{20, 50, 20, 50};
  TDvxPDFGraphicsLibFont HeaderFont, FooterFont;
  float HeaderSize = 30, FooterSize = 30;
  TDvxMargins HeaderMargins{5, 5, 5, 5}, FooterMargins{5, 5, 5, 5};
  TDvxGraphicsTextAlign HeaderAlignment = TDvxGraphicsTextAlign::gtaCenter;
  TDvxGraphicsTextAlign FooterAlignment = TDvxGraphicsTextAlign::gtaCenter;
  float PageWidth = 0, PageHeight = 0;
  TDvxPDFLibPageSize PageSize = TDvxPDFLibPageSize::psLetter;
  TDvxPDFLibPageOrientation PageOrientation = TDvxPDFLibPageOrientation::poPortrait;
  bool ExportImages = true;
  std::vector<plat::UString> FontFallBackList;
  bool EmbedFonts = true;
  TDvxPDFLibPageNumber PageNumber = TDvxPDFLibPageNumber::pnHeader;
  TDvxMargins PageNumberMargins{10, 5, 10, 5};
  plat::UString PageNumberFormat;
  TDvxGraphicsTextAlign PageNumberAlignment = TDvxGraphicsTextAlign::gtaTrailing;
  TDvxPDFGraphicsLibFont PageNumberFont;
  float PageNumberSize = 30;
};

struct TDvxPDFIOInformation {
  plat::UString Author, Title, Subject, Creator;
  std::vector<plat::UString> Keywords;
};

using TDvxPDFIOGetTextEvent =
    std::function<void(const void* Sender, TDvxExportObject AExportObject, int32_t APageIndex, plat::UString& AText)>;
using TDvxPDFIOBeforeDrawEvent = std::function<void(
    const void* Sender, TDvxExportObject AExportObject, int32_t APageIndex, const plat::UString& AText,
    const plat::TRectF& ARect, IDvxCustomPDFGraphicsLib* AGraphics, bool& ADefaultDraw)>;
using TDvxPDFIOAfterDrawEvent =
    std::function<void(const void* Sender, TDvxExportObject AExportObject, int32_t APageIndex,
                       const plat::UString& AText, const plat::TRectF& ARect, IDvxCustomPDFGraphicsLib* AGraphics)>;
using TDvxPDFIOBeforeDrawContentEvent =
    std::function<void(const void* Sender, TDvxExportObject AExportObject, int32_t APageIndex,
                       const plat::TRectF& ARect, IDvxCustomPDFGraphicsLib* AGraphics, bool& ADefaultDraw)>;
using TDvxPDFIOAfterDrawContentEvent =
    std::function<void(const void* Sender, TDvxExportObject AExportObject, int32_t APageIndex,
                       const plat::TRectF& ARect, IDvxCustomPDFGraphicsLib* AGraphics)>;
using TDvxPDFIOAfterDrawEvent2 = std::function<void(const void* Sender, TDvxPDFLib& APDFLib)>;

class TDvxCustomPDFIO {
 public:
  TDvxCustomPDFIO();
  virtual ~TDvxCustomPDFIO() = default;
  TDvxCustomPDFIO(const TDvxCustomPDFIO&) = delete;
  TDvxCustomPDFIO& operator=(const TDvxCustomPDFIO&) = delete;

  // Copies the information and the options of another exporter.
  void Assign(const TDvxCustomPDFIO& source);

  // Writes the document to a temporary file beside the target and renames it
  // over the target; with Options.OpenInPDFReader the file is opened afterwards.
  void Save(const std::filesystem::path& AFileName);
  void Save(const std::filesystem::path& AFileName, TDvxExportObject AExportObject, const plat::TRectF& AExportRect);
  void Save(const std::filesystem::path& AFileName, const std::vector<TDvxExportObject>& AExportObjects,
            const std::vector<plat::TRectF>& AExportRects = {});
  void Save(plat::TStream& AStream);
  void Save(plat::TStream& AStream, TDvxExportObject AExportObject, const plat::TRectF& AExportRect);
  void Save(plat::TStream& AStream, const std::vector<TDvxExportObject>& AExportObjects,
            const std::vector<plat::TRectF>& AExportRects = {});

  TDvxPDFIOOptions& Options() { return *FOptions; }
  const TDvxPDFIOOptions& Options() const { return *FOptions; }
  TDvxPDFIOInformation& Information() { return FInformation; }
  const TDvxPDFIOInformation& Information() const { return FInformation; }
  void SetInformation(const TDvxPDFIOInformation& v) { FInformation = v; }
  TDvxBitmapContainer* BitmapContainer() const { return FBitmapContainer; }
  void SetBitmapContainer(TDvxBitmapContainer* v) { FBitmapContainer = v; }
  // A component is going away: references to it are cleared.
  void Notification(const void* AComponent);

  TDvxPDFIOGetTextEvent OnGetHeader, OnGetFooter;
  TDvxPDFIOBeforeDrawEvent OnBeforeDrawHeader, OnBeforeDrawPageNumber, OnBeforeDrawFooter;
  TDvxPDFIOAfterDrawEvent OnAfterDrawHeader, OnAfterDrawPageNumber, OnAfterDrawFooter;
  TDvxPDFIOBeforeDrawContentEvent OnBeforeDrawContent;
  TDvxPDFIOAfterDrawContentEvent OnAfterDrawContent;
  TDvxPDFIOAfterDrawEvent2 OnAfterDraw;

 protected:
  // Called by the constructor of a derived exporter that has its own options class.
  void SetOptions(std::unique_ptr<TDvxPDFIOOptions> options) { FOptions = std::move(options); }
  virtual bool StartNewPage(TDvxPDFLib& ALib, TDvxExportObject AExportObject);
  virtual plat::TRectF GetContentRect(TDvxPDFLib& ALib) const;
  virtual std::unique_ptr<TDvxPDFLib> CreatePDFLibrary();
  virtual void FinishPageContent(TDvxPDFLib& ALib, TDvxExportObject AExportObject);
  virtual void DoNewPageStarted(const void* Sender, int32_t APageIndex);
  virtual void DoGetHeader(TDvxExportObject AExportObject, int32_t APageIndex, plat::UString& AHeader);
  virtual void DoGetFooter(TDvxExportObject AExportObject, int32_t APageIndex, plat::UString& AFooter);
  // Draws one exported object; must start at least one page.
  virtual void DoExport(TDvxPDFLib& ALib, TDvxExportObject AExportObject, const plat::TRectF& ARect) = 0;
  virtual void DoAfterDraw(TDvxPDFLib& ALib);
  // Handlers of the library's header, page number and footer events: each
  // fires the exporter's event of the same name with the object being exported.
  virtual void DoBeforeDrawHeader(const void* Sender, int32_t APageIndex, const plat::UString& AHeader,
                                  const plat::TRectF& ARect, IDvxCustomPDFGraphicsLib* AGraphics, bool& ADefaultDraw);
  virtual void DoBeforeDrawPageNumber(const void* Sender, int32_t APageIndex, const plat::UString& APageNumber,
                                      const plat::TRectF& ARect, IDvxCustomPDFGraphicsLib* AGraphics,
                                      bool& ADefaultDraw);
  virtual void DoBeforeDrawFooter(const void* Sender, int32_t APageIndex, const plat::UString& AFooter,
                                  const plat::TRectF& ARect, IDvxCustomPDFGraphicsLib* AGraphics, bool& ADefaultDraw);
  virtual void DoAfterDrawHeader(const void* Sender, int32_t APageIndex, const plat::UString& AHeader,
                                 const plat::TRectF& ARect, IDvxCustomPDFGraphicsLib* AGraphics);
  virtual void DoAfterDrawPageNumber(const void* Sender, int32_t APageIndex, const plat::UString& APageNumber,
                                     const plat::TRectF& ARect, IDvxCustomPDFGraphicsLib* AGraphics);
  virtual void DoAfterDrawFooter(const void* Sender, int32_t APageIndex, const plat::UString& AFooter,
                                 const plat::TRectF& ARect, IDvxCustomPDFGraphicsLib* AGraphics);
  virtual void DoBeforeDrawContent(TDvxExportObject AExportObject, int32_t APageIndex, bool& ADefaultDraw,
                                   IDvxCustomPDFGraphicsLib* AGraphics, const plat::TRectF& ARect);
  virtual void DoAfterDrawContent(TDvxExportObject AExportObject, int32_t APageIndex,
                                  IDvxCustomPDFGraphicsLib* AGraphics, const plat::TRectF& ARect);

  TDvxExportObject FExportObject = nullptr;
  TDvxExportObject FActiveExportObject = nullptr;

 private:
  void SaveToFile(const std::filesystem::path& AFileName, const std::vector<TDvxExportObject>& objects,
                  const std::vector<plat::TRectF>& rects);
  TDvxBitmapContainer* FBitmapContainer = nullptr;
  bool FNewPageStarted = false;
  TDvxPDFIOInformation FInformation;
  std::unique_ptr<TDvxPDFIOOptions> FOptions;
  IDvxCustomPDFLib* FWriter = nullptr;  // the writer of the running export
};

}  // namespace pdf
