/*
 * Defines the contracts between the component, the document writer and the drawing library. A
 * factory service, found in the platform registry under IDvxPDFLibGeneralService::IID, creates the
 * writer. The writer then holds shared pointers to the drawing, rich text extension and wiring
 * interfaces of one drawing library, while the wiring interface points back at the writer without
 * owning it. Page size flows from the writer's media box into the wiring interface, and new-page
 * requests from the drawing library flow back through its notify callback. Interface identities
 * are plain strings that SupportsInterface compares.
 */
#pragma once
// The interfaces of the PDF library: the document writer (IDvxCustomPDFLib),
// the page drawing interface (IDvxCustomPDFGraphicsLib) and the two wiring
// interfaces of the drawing library.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "pdf/CoreLibBase.h"
#include "pdf/GraphicsTypes.h"
#include "pdf/Interface.h"
#include "pdf/OutputWriter.h"
#include "platform/graphics/Geometry.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/UString.h"

namespace plat {
class TBitmap;
}

namespace pdf {

// Declared ahead so the writer interface can name them in shared pointers and parameters before
// they are defined.
class IDvxCustomPDFGraphicsLib;
class IDvxCustomPDFGraphicsExLib;
class IDvxCustomPDFInitializationLib;
class IDvxCustomPDFRichTextLib;

// Distances from each side, all zero by default.
struct TDvxMargins {
  float Left = 0, Top = 0, Right = 0, Bottom = 0;
  // Defaulted equality compares Left, Top, Right and Bottom one by one, so two margins are equal
  // only when all four match.
  friend bool operator==(const TDvxMargins&, const TDvxMargins&) = default;
};

enum class TDvxPDFLibStandard { pdfNone, pdfA1 };
enum class TDvxPDFLibPageOrientation { poPortrait, poLandscape };
enum class TDvxPDFLibPageNumber { pnNone, pnHeader, pnFooter };
enum class TDvxPDFLibPageSize {
  psA0,
  psA1,
  psA2,
  psA3,
  psA4,
  psA5,
  psA6,
  psA7,
  psA8,
  psB0,
  psB1,
  psB2,
  psB3,
  psB4,
  psB5,
  psB6,
  psB7,
  psB8,
  psB9,
  psB10,
  psC2,
  psC3,
  psC4,
  psC5,
  psC6,
  psD0,
  psSRA0,
  psSRA1,
  psSRA2,
  psSRA3,
  psSRA4,
  psRA0,
  psRA1,
  psRA2,
  psLetter,
  psLegal,
  psLedger,
  psTabloid,
  psExecutive,
  psANSIC,
  psANSID,
  psANSIE,
  psFoolscap,
  psSmallPost,
  psSheetAnd13Cap,
  psSheetAnd12Cap,
  psDemy,
  psLargePost,
  psSmallmedium,
  psMedium,
  psSmallRoyal,
  psRoyal,
  psImperial,
  psMetricCrownQuarto,
  psMetricCrownOctavo,
  psMetricLargeCrownQuarto,
  psMetricLargeCrownOctavo,
  psMetricDemyQuarto,
  psMetricDemyOctavo,
  psMetricRoyalQuarto,
  psMetricRoyalOctavo,
  psCustom
};

using TDvxPDFLibNewPageStartedEvent = std::function<void(const void* Sender, int32_t APageIndex)>;
// Before drawing a header, footer or page number: the handler may change the
// text's drawing or clear ADefaultDraw to draw nothing.
using TDvxPDFLibBeforeDrawEvent =
    std::function<void(const void* Sender, int32_t APageIndex, const plat::UString& AText, const plat::TRectF& ARect,
                       IDvxCustomPDFGraphicsLib* AGraphics, bool& ADefaultDraw)>;
using TDvxPDFLibAfterDrawEvent = std::function<void(const void* Sender, int32_t APageIndex, const plat::UString& AText,
                                                    const plat::TRectF& ARect, IDvxCustomPDFGraphicsLib* AGraphics)>;

// The document writer.
class IDvxCustomPDFLib : public virtual IInterface {
 public:
  // Compared as a plain string by SupportsInterface implementations such as
  // TDvxPDFLibFactoryService's.
  static constexpr std::string_view IID = "{69FD5F00-62C7-48D8-878A-B19F31C9537B}";

  // The default empty name means the finished bytes come back from EndDocument instead of going to
  // a file.
  virtual void BeginDocument(const plat::UString& FileName = u"") = 0;
  virtual void NewPage() = 0;
  virtual void InsertPage(int32_t AIndex) = 0;
  // Completes the file. Without a file name the bytes are returned (the
  // caller owns them); with one, or when no document was begun, nullptr.
  virtual std::unique_ptr<plat::TMemoryStream> EndDocument(bool AOpenInPDFReader = false) = 0;
  // TDvxCustomPDFLib::EndDocument raises when this is 0, so at least one NewPage call is needed
  // before ending the document.
  virtual int32_t GetPageCount() const = 0;
  virtual int32_t GetPageIndex() const = 0;

  virtual void DrawHeader() = 0;
  virtual void DrawFooter() = 0;
  virtual void DrawPageNumber() = 0;
  virtual plat::TRectF GetHeaderRect() const = 0;
  virtual plat::TRectF GetFooterRect() const = 0;
  virtual plat::TRectF GetPageNumberRect() const = 0;

  // Page geometry.
  virtual TDvxPDFLibPageSize GetPageSize() const = 0;
  virtual void SetPageSize(TDvxPDFLibPageSize v) = 0;
  virtual TDvxPDFLibPageOrientation GetPageOrientation() const = 0;
  virtual void SetPageOrientation(TDvxPDFLibPageOrientation v) = 0;
  virtual float GetPageWidth() const = 0;
  virtual void SetPageWidth(float v) = 0;
  virtual float GetPageHeight() const = 0;
  virtual void SetPageHeight(float v) = 0;
  // TDvxCustomPDFLib takes page width as Right - Left and height as Bottom - Top of this box, and
  // copies both to the wiring interface on every SetMediaBox.
  virtual plat::TRectF GetMediaBox() const = 0;
  virtual void SetMediaBox(const plat::TRectF& v) = 0;
  // The art, bleed, crop and trim boxes are stored beside the media box; in TDvxCustomPDFLib only
  // the media box feeds page width and height.
  virtual plat::TRectF GetArtBox() const = 0;
  virtual void SetArtBox(const plat::TRectF& v) = 0;
  virtual plat::TRectF GetBleedBox() const = 0;
  virtual void SetBleedBox(const plat::TRectF& v) = 0;
  virtual plat::TRectF GetCropBox() const = 0;
  virtual void SetCropBox(const plat::TRectF& v) = 0;
  virtual plat::TRectF GetTrimBox() const = 0;
  virtual void SetTrimBox(const plat::TRectF& v) = 0;

  // Header, footer and page number.
  virtual const plat::UString& GetHeader() const = 0;
  virtual void SetHeader(const plat::UString& v) = 0;
  virtual float GetHeaderSize() const = 0;
  virtual void SetHeaderSize(float v) = 0;
  virtual TDvxMargins GetHeaderMargins() const = 0;
  virtual void SetHeaderMargins(const TDvxMargins& v) = 0;
  virtual TDvxGraphicsTextAlign GetHeaderAlignment() const = 0;
  virtual void SetHeaderAlignment(TDvxGraphicsTextAlign v) = 0;
  // Returns a non-const reference, so a caller can change the header font in place without calling
  // SetHeaderFont.
  virtual TDvxPDFGraphicsLibFont& GetHeaderFont() = 0;
  virtual void SetHeaderFont(const TDvxPDFGraphicsLibFont& v) = 0;
  virtual const plat::UString& GetFooter() const = 0;
  virtual void SetFooter(const plat::UString& v) = 0;
  virtual float GetFooterSize() const = 0;
  virtual void SetFooterSize(float v) = 0;
  virtual TDvxMargins GetFooterMargins() const = 0;
  virtual void SetFooterMargins(const TDvxMargins& v) = 0;
  virtual TDvxGraphicsTextAlign GetFooterAlignment() const = 0;
  virtual void SetFooterAlignment(TDvxGraphicsTextAlign v) = 0;
  virtual TDvxPDFGraphicsLibFont& GetFooterFont() = 0;
  virtual void SetFooterFont(const TDvxPDFGraphicsLibFont& v) = 0;
  virtual TDvxPDFLibPageNumber GetPageNumber() const = 0;
  virtual void SetPageNumber(TDvxPDFLibPageNumber v) = 0;
  virtual const plat::UString& GetPageNumberFormat() const = 0;
  virtual void SetPageNumberFormat(const plat::UString& v) = 0;
  virtual float GetPageNumberSize() const = 0;
  virtual void SetPageNumberSize(float v) = 0;
  virtual TDvxMargins GetPageNumberMargins() const = 0;
  virtual void SetPageNumberMargins(const TDvxMargins& v) = 0;
  virtual TDvxGraphicsTextAlign GetPageNumberAlignment() const = 0;
  virtual void SetPageNumberAlignment(TDvxGraphicsTextAlign v) = 0;
  virtual TDvxPDFGraphicsLibFont& GetPageNumberFont() = 0;
  virtual void SetPageNumberFont(const TDvxPDFGraphicsLibFont& v) = 0;

  // Document information and options.
  virtual const plat::UString& GetAuthor() const = 0;
  virtual void SetAuthor(const plat::UString& v) = 0;
  virtual const plat::UString& GetCreator() const = 0;
  virtual void SetCreator(const plat::UString& v) = 0;
  virtual const plat::UString& GetSubject() const = 0;
  virtual void SetSubject(const plat::UString& v) = 0;
  virtual const plat::UString& GetTitle() const = 0;
  virtual void SetTitle(const plat::UString& v) = 0;
  // One entry per keyword; SetKeywords replaces the list as a whole.
  virtual const std::vector<plat::UString>& GetKeywords() const = 0;
  virtual void SetKeywords(const std::vector<plat::UString>& v) = 0;
  // The producer and the two dates have no setters here, so callers can only read them.
  virtual const plat::UString& GetProducer() const = 0;
  virtual const plat::UString& GetCreationDate() const = 0;
  virtual const plat::UString& GetModificationDate() const = 0;
  virtual bool GetAllowsCopying() const = 0;
  virtual void SetAllowsCopying(bool v) = 0;
  virtual bool GetAllowsPrinting() const = 0;
  virtual void SetAllowsPrinting(bool v) = 0;
  // Encryption is not written: a non-empty password is refused.
  virtual const plat::UString& GetOwnerPassword() const = 0;
  virtual void SetOwnerPassword(const plat::UString& v) = 0;
  virtual const plat::UString& GetUserPassword() const = 0;
  virtual void SetUserPassword(const plat::UString& v) = 0;
  virtual bool GetEmbedFonts() const = 0;
  virtual void SetEmbedFonts(bool v) = 0;
  virtual const std::vector<plat::UString>& GetFontFallBackList() const = 0;
  virtual void SetFontFallBackList(const std::vector<plat::UString>& v) = 0;
  virtual TDvxPDFLibStandard GetPDFStandard() const = 0;
  virtual void SetPDFStandard(TDvxPDFLibStandard v) = 0;
  virtual TDvxBitmapContainer* GetBitmapContainer() const = 0;
  virtual void SetBitmapContainer(TDvxBitmapContainer* v) = 0;

  // Events.
  virtual void SetOnNewPageStarted(TDvxPDFLibNewPageStartedEvent v) = 0;
  virtual const TDvxPDFLibNewPageStartedEvent& GetOnNewPageStarted() const = 0;
  // The header, footer and page-number events share the same two signatures, so one handler
  // function can serve all three.
  virtual void SetOnBeforeDrawHeader(TDvxPDFLibBeforeDrawEvent v) = 0;
  virtual void SetOnBeforeDrawFooter(TDvxPDFLibBeforeDrawEvent v) = 0;
  virtual void SetOnBeforeDrawPageNumber(TDvxPDFLibBeforeDrawEvent v) = 0;
  virtual void SetOnAfterDrawHeader(TDvxPDFLibAfterDrawEvent v) = 0;
  virtual void SetOnAfterDrawFooter(TDvxPDFLibAfterDrawEvent v) = 0;
  virtual void SetOnAfterDrawPageNumber(TDvxPDFLibAfterDrawEvent v) = 0;

  // The drawing library.
  virtual void SetPDFGraphicsLib(std::shared_ptr<IDvxCustomPDFGraphicsLib> v) = 0;
  virtual void SetPDFGraphicsExLib(std::shared_ptr<IDvxCustomPDFGraphicsExLib> v) = 0;
  virtual void SetPDFInitializationLib(std::shared_ptr<IDvxCustomPDFInitializationLib> v) = 0;
  // The getters return shared pointers, so a caller holding one keeps that interface alive after
  // the writer lets go of it.
  virtual std::shared_ptr<IDvxCustomPDFGraphicsLib> GetPDFGraphicsLib() const = 0;
  virtual std::shared_ptr<IDvxCustomPDFGraphicsExLib> GetPDFGraphicsExLib() const = 0;
  virtual std::shared_ptr<IDvxCustomPDFInitializationLib> GetPDFInitializationLib() const = 0;
};

// Wiring of the drawing library to the document writer.
class IDvxCustomPDFInitializationLib : public virtual IInterface {
 public:
  static constexpr std::string_view IID = "{AAC3B710-EEBB-46BE-8450-3D70123B49CA}";
  // Keeps a non-owning reference to the writer (the writer owns the drawing library).
  virtual void SetPDFLib(IDvxCustomPDFLib* APDFLib) = 0;
  // TDvxCustomPDFLib clears the output together with the writer pointer and the callback when it
  // is destroyed.
  virtual void SetOutput(TDvxPDFGraphicsLibOutputWriter* AOutput) = 0;
  // Fed by TDvxCustomPDFLib::SetMediaBox with the width and height of the writer's media box.
  virtual void SetPageWidth(float v) = 0;
  virtual void SetPageHeight(float v) = 0;
  // TDvxCustomPDFLib installs a handler that calls its own NewPage, and through it the writer's,
  // whatever Sender is passed.
  virtual void SetOnNotifyNewPage(TNotifyEvent v) = 0;
  virtual void InitializeAppearance() = 0;
  virtual void NotifyNewPage() = 0;
  virtual float GetPageWidth() const = 0;
  virtual float GetPageHeight() const = 0;
  // Returned by const reference, so reading the handler does not copy the std::function.
  virtual const TNotifyEvent& GetOnNotifyNewPage() const = 0;
};

// Rich text extension of the drawing library, holding the rich text library whose text it lays
// out.
class IDvxCustomPDFGraphicsExLib : public virtual IInterface {
 public:
  static constexpr std::string_view IID = "{4BA4B9BC-CBD2-4852-BE93-573753A37365}";
  virtual void SetPDFRichTextLib(std::shared_ptr<IDvxCustomPDFRichTextLib> v) = 0;
  virtual std::shared_ptr<IDvxCustomPDFRichTextLib> GetPDFRichTextLib() const = 0;
  // Lay the rich text library's text out into equal columns of ARect, or
  // through ARects; the result is the number of characters left over (0
  // without a rich text library).
  virtual int32_t DrawRichText(const plat::TRectF& ARect, int32_t AColumns, float APadding) = 0;
  virtual int32_t DrawRichText(const std::vector<plat::TRectF>& ARects, float APadding) = 0;
  // The rectangle the rich text library's text takes in ARect (empty without one).
  virtual plat::TRectF GetRichTextRect(const plat::TRectF& ARect) = 0;
};

}  // namespace pdf

namespace pdf {

// The factory service of the document writer.
class IDvxPDFLibGeneralService : public virtual IInterface {
 public:
  // TDvxCustomPDFLib looks the factory up in the platform registry under this identifier.
  static constexpr std::string_view IID = "{7434C5E1-A00F-4592-B34F-46756818C122}";
  // TDvxCustomPDFLib calls this once per component and keeps the result for its whole lifetime.
  virtual std::shared_ptr<IDvxCustomPDFLib> CreatePDFLib() = 0;
};

// The second interface of the same factory service.
class IDvxPDFLibService : public virtual IInterface {
 public:
  static constexpr std::string_view IID = "{017EC71B-91BA-4A92-B3B2-67724061A21F}";
  // Has the same signature as the general service's CreatePDFLib, which lets one override in
  // TDvxPDFLibFactoryService serve both.
  virtual std::shared_ptr<IDvxCustomPDFLib> CreatePDFLib() = 0;
};

// Base of the writer factory services: both interfaces create through
// DoCreatePDFLib. The service keeps no reference to the writers it makes.
class TDvxPDFLibFactoryService : public IDvxPDFLibGeneralService, public IDvxPDFLibService {
 public:
  // True only for the two factory identifiers; asking for IDvxCustomPDFLib::IID, for example,
  // gives false.
  bool SupportsInterface(std::string_view iid) const override {
    return iid == IDvxPDFLibGeneralService::IID || iid == IDvxPDFLibService::IID;
  }
  // Both bases declare CreatePDFLib() with the same signature, so this single override implements
  // both, and final keeps subclasses on DoCreatePDFLib.
  std::shared_ptr<IDvxCustomPDFLib> CreatePDFLib() final { return DoCreatePDFLib(); }

 protected:
  // Subclasses build the concrete writer here, and both interfaces reach it.
  virtual std::shared_ptr<IDvxCustomPDFLib> DoCreatePDFLib() = 0;
};

}  // namespace pdf
