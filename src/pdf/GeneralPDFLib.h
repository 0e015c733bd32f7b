/*
 * Declares the PDF document writer behind IDvxCustomPDFLib. Page geometry, header, footer and
 * page-number settings, metadata and security options are plain fields behind getters and setters.
 * Drawing goes through a shared drawing library (FPDFGraphicsLib) into an owned output writer
 * (FOutput). Every PDF object is registered in FXRefObjects, and page, font, image and link
 * objects reach back through Output, XRefObjects and the stream helpers while they write
 * themselves. Fonts, pages and shadings live in FXRefObjects; FFontList, FActivePage, FActiveFont,
 * FActiveShading and FOutputFont are raw pointers into it.
 */
#pragma once
// The document writer: turns BeginDocument, NewPage, drawing calls and
// EndDocument into one PDF file (1.7, or 1.4 with PDF/A-1b).

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pdf/PDFLibIntf.h"
#include "pdf/PDFLibObjects.h"

namespace pdf {

// Only pointers to these types are held here, so forward declarations are enough.
class TDvxGeneralPDFLibFont;
class TDvxGeneralPDFLibShading;

// Objects written at the end of the document, phase by phase.
inline constexpr int kLastWritePhase = 5;

// State is per document, and FDocumentStarted and FPageStarted track how far a document has got.
// UpdateFont does nothing before a document is started, and DrawBand and the resource hooks do
// nothing without an active page.
class TDvxGeneralPDFLib : public IDvxCustomPDFLib {
 public:
  TDvxGeneralPDFLib();
  ~TDvxGeneralPDFLib() override;
  // Only IDvxCustomPDFLib::IID is answered with true; the extension interfaces are reached through
  // the library getters instead.
  bool SupportsInterface(std::string_view iid) const override { return iid == IDvxCustomPDFLib::IID; }

  void BeginDocument(const plat::UString& FileName = u"") override;
  void NewPage() override;
  void InsertPage(int32_t AIndex) override;
  // The returned stream is owned by the caller through the unique_ptr.
  std::unique_ptr<plat::TMemoryStream> EndDocument(bool AOpenInPDFReader = false) override;
  int32_t GetPageCount() const override { return FPageCount; }
  // PageNumber is zero-based, as DrawBand prints PageNumber + 1. The 0 returned with no active
  // page cannot be told apart from the first page.
  int32_t GetPageIndex() const override { return FActivePage ? FActivePage->PageNumber : 0; }

  void DrawHeader() override;
  void DrawFooter() override;
  void DrawPageNumber() override;
  plat::TRectF GetHeaderRect() const override;
  plat::TRectF GetFooterRect() const override;
  plat::TRectF GetPageNumberRect() const override;

  TDvxPDFLibPageSize GetPageSize() const override { return FPageSize; }
  void SetPageSize(TDvxPDFLibPageSize v) override;
  TDvxPDFLibPageOrientation GetPageOrientation() const override { return FPageOrientation; }
  void SetPageOrientation(TDvxPDFLibPageOrientation v) override;
  float GetPageWidth() const override { return FPageWidth; }
  void SetPageWidth(float v) override;
  float GetPageHeight() const override { return FPageHeight; }
  void SetPageHeight(float v) override;
  plat::TRectF GetMediaBox() const override { return FMediaBox; }
  // InitializeDrawingLibrary takes the drawing library's page width and height from this box
  // (Right - Left, Bottom - Top), so it sets the size that drawing code works in.
  void SetMediaBox(const plat::TRectF& v) override { FMediaBox = v; }
  plat::TRectF GetArtBox() const override { return FArtBox; }
  void SetArtBox(const plat::TRectF& v) override { FArtBox = v; }
  plat::TRectF GetBleedBox() const override { return FBleedBox; }
  void SetBleedBox(const plat::TRectF& v) override { FBleedBox = v; }
  plat::TRectF GetCropBox() const override { return FCropBox; }
  void SetCropBox(const plat::TRectF& v) override { FCropBox = v; }
  plat::TRectF GetTrimBox() const override { return FTrimBox; }
  void SetTrimBox(const plat::TRectF& v) override { FTrimBox = v; }

  const plat::UString& GetHeader() const override { return FHeader; }
  void SetHeader(const plat::UString& v) override { FHeader = v; }
  float GetHeaderSize() const override { return FHeaderSize; }
  void SetHeaderSize(float v) override { FHeaderSize = v; }
  TDvxMargins GetHeaderMargins() const override { return FHeaderMargins; }
  void SetHeaderMargins(const TDvxMargins& v) override { FHeaderMargins = v; }
  TDvxGraphicsTextAlign GetHeaderAlignment() const override { return FHeaderAlignment; }
  void SetHeaderAlignment(TDvxGraphicsTextAlign v) override { FHeaderAlignment = v; }
  // The reference is to the font object DrawBand hands to the drawing library, so edits made
  // through it show in the next header drawn.
  TDvxPDFGraphicsLibFont& GetHeaderFont() override { return FHeaderFont; }
  // Assign copies the settings into the owned font, so references returned by GetHeaderFont stay
  // valid.
  void SetHeaderFont(const TDvxPDFGraphicsLibFont& v) override { FHeaderFont.Assign(v); }
  const plat::UString& GetFooter() const override { return FFooter; }
  void SetFooter(const plat::UString& v) override { FFooter = v; }
  float GetFooterSize() const override { return FFooterSize; }
  void SetFooterSize(float v) override { FFooterSize = v; }
  TDvxMargins GetFooterMargins() const override { return FFooterMargins; }
  void SetFooterMargins(const TDvxMargins& v) override { FFooterMargins = v; }
  TDvxGraphicsTextAlign GetFooterAlignment() const override { return FFooterAlignment; }
  void SetFooterAlignment(TDvxGraphicsTextAlign v) override { FFooterAlignment = v; }
  TDvxPDFGraphicsLibFont& GetFooterFont() override { return FFooterFont; }
  void SetFooterFont(const TDvxPDFGraphicsLibFont& v) override { FFooterFont.Assign(v); }
  TDvxPDFLibPageNumber GetPageNumber() const override { return FPageNumber; }
  // With pnNone, DrawPageNumber returns before drawing or calling any hook.
  void SetPageNumber(TDvxPDFLibPageNumber v) override { FPageNumber = v; }
  const plat::UString& GetPageNumberFormat() const override { return FPageNumberFormat; }
  // FormatPageNumber replaces %d, %s or %u with the number and turns %% into a single %; any other
  // character is copied as is.
  void SetPageNumberFormat(const plat::UString& v) override { FPageNumberFormat = v; }
  float GetPageNumberSize() const override { return FPageNumberSize; }
  void SetPageNumberSize(float v) override { FPageNumberSize = v; }
  TDvxMargins GetPageNumberMargins() const override { return FPageNumberMargins; }
  void SetPageNumberMargins(const TDvxMargins& v) override { FPageNumberMargins = v; }
  TDvxGraphicsTextAlign GetPageNumberAlignment() const override { return FPageNumberAlignment; }
  void SetPageNumberAlignment(TDvxGraphicsTextAlign v) override { FPageNumberAlignment = v; }
  TDvxPDFGraphicsLibFont& GetPageNumberFont() override { return FPageNumberFont; }
  void SetPageNumberFont(const TDvxPDFGraphicsLibFont& v) override { FPageNumberFont.Assign(v); }

  const plat::UString& GetAuthor() const override { return FAuthor; }
  void SetAuthor(const plat::UString& v) override { FAuthor = v; }
  const plat::UString& GetCreator() const override { return FCreator; }
  void SetCreator(const plat::UString& v) override { FCreator = v; }
  const plat::UString& GetSubject() const override { return FSubject; }
  void SetSubject(const plat::UString& v) override { FSubject = v; }
  const plat::UString& GetTitle() const override { return FTitle; }
  void SetTitle(const plat::UString& v) override { FTitle = v; }
  const std::vector<plat::UString>& GetKeywords() const override { return FKeywords; }
  void SetKeywords(const std::vector<plat::UString>& v) override { FKeywords = v; }
  const plat::UString& GetProducer() const override { return FProducer; }
  const plat::UString& GetCreationDate() const override { return FCreationDate; }
  const plat::UString& GetModificationDate() const override { return FModificationDate; }
  bool GetAllowsCopying() const override { return FAllowsCopying; }
  void SetAllowsCopying(bool v) override { FAllowsCopying = v; }
  bool GetAllowsPrinting() const override { return FAllowsPrinting; }
  void SetAllowsPrinting(bool v) override { FAllowsPrinting = v; }
  const plat::UString& GetOwnerPassword() const override { return FOwnerPassword; }
  void SetOwnerPassword(const plat::UString& v) override;
  const plat::UString& GetUserPassword() const override { return FUserPassword; }
  void SetUserPassword(const plat::UString& v) override;
  bool GetEmbedFonts() const override { return FEmbedFonts; }
  // This applies only to simple fonts. ObtainFont adds a font file to Unicode fonts whatever this
  // flag says, and UpdateFont copies it into the output writer's FontEmbedding.
  void SetEmbedFonts(bool v) override { FEmbedFonts = v; }
  const std::vector<plat::UString>& GetFontFallBackList() const override { return FFontFallBackList; }
  // ResolveFontName and SelectUnicodeFont walk this list in order. With an empty list,
  // ResolveFontName returns the requested face unchanged.
  void SetFontFallBackList(const std::vector<plat::UString>& v) override { FFontFallBackList = v; }
  TDvxPDFLibStandard GetPDFStandard() const override { return FPDFStandard; }
  void SetPDFStandard(TDvxPDFLibStandard v) override { FPDFStandard = v; }
  // Forwarded to the drawing library; without one, the getter returns nullptr and the setter does
  // nothing.
  TDvxBitmapContainer* GetBitmapContainer() const override;
  void SetBitmapContainer(TDvxBitmapContainer* v) override;

  void SetOnNewPageStarted(TDvxPDFLibNewPageStartedEvent v) override { FOnNewPageStarted = std::move(v); }
  const TDvxPDFLibNewPageStartedEvent& GetOnNewPageStarted() const override { return FOnNewPageStarted; }
  void SetOnBeforeDrawHeader(TDvxPDFLibBeforeDrawEvent v) override { FOnBeforeDrawHeader = std::move(v); }
  void SetOnBeforeDrawFooter(TDvxPDFLibBeforeDrawEvent v) override { FOnBeforeDrawFooter = std::move(v); }
  void SetOnBeforeDrawPageNumber(TDvxPDFLibBeforeDrawEvent v) override { FOnBeforeDrawPageNumber = std::move(v); }
  void SetOnAfterDrawHeader(TDvxPDFLibAfterDrawEvent v) override { FOnAfterDrawHeader = std::move(v); }
  void SetOnAfterDrawFooter(TDvxPDFLibAfterDrawEvent v) override { FOnAfterDrawFooter = std::move(v); }
  void SetOnAfterDrawPageNumber(TDvxPDFLibAfterDrawEvent v) override { FOnAfterDrawPageNumber = std::move(v); }

  // Shared with the caller. Without it, UpdateFont, SelectUnicodeFont and DrawBand return at once.
  void SetPDFGraphicsLib(std::shared_ptr<IDvxCustomPDFGraphicsLib> v) override { FPDFGraphicsLib = std::move(v); }
  void SetPDFGraphicsExLib(std::shared_ptr<IDvxCustomPDFGraphicsExLib> v) override { FPDFGraphicsExLib = std::move(v); }
  void SetPDFInitializationLib(std::shared_ptr<IDvxCustomPDFInitializationLib> v) override {
    FPDFInitializationLib = std::move(v);
  }
  std::shared_ptr<IDvxCustomPDFGraphicsLib> GetPDFGraphicsLib() const override { return FPDFGraphicsLib; }
  std::shared_ptr<IDvxCustomPDFGraphicsExLib> GetPDFGraphicsExLib() const override { return FPDFGraphicsExLib; }
  std::shared_ptr<IDvxCustomPDFInitializationLib> GetPDFInitializationLib() const override {
    return FPDFInitializationLib;
  }

  // The font that text is drawn in now (nullptr without a drawing library).
  TDvxGeneralPDFLibFont* ActiveFont() const { return FActiveFont; }

  // ---- for the object classes ----
  TDvxPDFGraphicsLibOutputWriter& Output() { return *FOutput; }
  // Objects go in through AddObject as unique_ptr and are used afterwards through the raw pointer
  // it returns.
  TDvxGeneralPDFLibXRefObjects& XRefObjects() { return FXRefObjects; }
  // Starts a new object stream whose offset is the object's.
  void OpenStream(TDvxGeneralPDFLibObject* obj);
  // "n 0 obj\r\n<<"
  void WriteObjectHeader(TDvxGeneralPDFLibObject* obj);
  // ">>\r\nendobj\r\n"
  void WriteObjectEnd();
  // Appends compressed data as its own stream and writes the text after it.
  void AppendStreamData(std::unique_ptr<TDvxPDFGraphicsLibOutputWriterStream> data);
  // nullptr when no page is active; the resource hooks then record nothing.
  TDvxGeneralPDFLibPage* ActivePage() const { return FActivePage; }

 protected:
  // DrawBand calls these with draw already true; setting it false skips the drawing and the
  // matching after-hook.
  virtual void DoBeforeDrawHeader(int32_t page, const plat::UString& text, const plat::TRectF& r, bool& draw);
  virtual void DoBeforeDrawPageNumber(int32_t page, const plat::UString& text, const plat::TRectF& r, bool& draw);
  virtual void DoBeforeDrawFooter(int32_t page, const plat::UString& text, const plat::TRectF& r, bool& draw);
  virtual void DoAfterDrawHeader(int32_t page, const plat::UString& text, const plat::TRectF& r);
  virtual void DoAfterDrawPageNumber(int32_t page, const plat::UString& text, const plat::TRectF& r);
  virtual void DoAfterDrawFooter(int32_t page, const plat::UString& text, const plat::TRectF& r);

 private:
  void EndPage();
  // Chooses which text, rectangle, alignment and font DrawBand uses, and which pair of hooks it
  // calls.
  enum class TBand { Header, Footer, PageNumber };
  void DrawBand(TBand band);
  void UpdatePageSize();
  void WriteInfo(const plat::UString& pdfDate);
  void WriteOutputIntents(const plat::UString& xmpDate);
  void ResolvePlaceholders();
  std::string JoinAndFinish();
  void ClearDocument();

  // Calls the drawing library's initialisation interface for a new page.
  void InitializeDrawingLibrary();

  // Fonts (defined with the font objects).
  static std::vector<plat::UString> DefaultFontFallBackList();
  // The installed face a face name stands for, else the first installed
  // fall-back face, else the last fall-back entry.
  plat::UString ResolveFontName(const plat::UString& face) const;
  // Linear search that skips inactive fonts and matches both name and Unicode flag, so one face
  // can hold a simple and a Unicode font at the same time.
  TDvxGeneralPDFLibFont* FindFont(const plat::UString& name, bool unicode) const;
  // Sets FBlockFontUpdate while the drawing library's font name changes, so any UpdateFont call
  // caused by that change returns early. The flag is cleared again if the setter throws.
  void SetLibraryFontName(const plat::UString& name);
  // The font of a face, style and kind, made with its parts when missing
  // (createUnicode: a new font is made as a Unicode font at once).
  TDvxGeneralPDFLibFont* ObtainFont(const plat::UString& face, TFontStyles style, float size, bool unicode,
                                    bool createUnicode);
  // AUnicode asks for a Unicode font. It also turns off the shortcut that reuses the writer's
  // current simple font.
  void UpdateFont(bool AUnicode);
  void AddFallbackFonts(const std::u32string& chars);
  void SelectUnicodeFont(const plat::UString& text);
  void SubsetFonts();
  // Images, shadings, patterns and links (defined with those objects).
  void HookResourceEvents();

  TDvxPDFLibNewPageStartedEvent FOnNewPageStarted;
  TDvxPDFLibBeforeDrawEvent FOnBeforeDrawHeader, FOnBeforeDrawFooter, FOnBeforeDrawPageNumber;
  TDvxPDFLibAfterDrawEvent FOnAfterDrawHeader, FOnAfterDrawFooter, FOnAfterDrawPageNumber;
  float FPageHeight = 0, FPageWidth = 0;
  // Checked first in UpdateFont; only SetLibraryFontName sets it.
  bool FBlockFontUpdate = false;

  TDvxGeneralPDFLibPage* FActivePage = nullptr;
  TDvxGeneralPDFLibFont* FActiveFont = nullptr;
  // The gradient made by the last shading notification; OnNotifyShadingRect writes the fill
  // rectangle into it.
  TDvxGeneralPDFLibShading* FActiveShading = nullptr;
  // The font whose widths the output writer holds (widths are copied only on a change).
  TDvxGeneralPDFLibFont* FOutputFont = nullptr;
  TDvxGeneralPDFLibObject* FInfo = nullptr;
  TDvxGeneralPDFLibXRefObjects FXRefObjects;
  // Holds every font ObtainFont has made, inactive ones included, in creation order. The fonts
  // themselves are owned by FXRefObjects.
  std::vector<TDvxGeneralPDFLibFont*> FFontList;
  // Empty values are cached too, so a character no installed face covers is never looked up a
  // second time.
  std::map<char32_t, plat::UString> FCharFaces;  // face fontconfig found for a character
  int32_t FPageCount = 0;
  std::unique_ptr<TDvxPDFGraphicsLibOutputWriter> FOutput;
  plat::UString FPDFFileName;
  bool FDocumentStarted = false, FPageStarted = false;
  std::shared_ptr<IDvxCustomPDFGraphicsLib> FPDFGraphicsLib;
  std::shared_ptr<IDvxCustomPDFGraphicsExLib> FPDFGraphicsExLib;
  std::shared_ptr<IDvxCustomPDFInitializationLib> FPDFInitializationLib;

  // 612 x 792 points is 8.5 x 11 inches at 72 points per inch, which matches the psLetter default
  // below.
  plat::TRectF FMediaBox{0, 0, 612, 792}, FBleedBox{0, 0, 612, 792}, FCropBox{0, 0, 612, 792}, FArtBox{0, 0, 612, 792},
      FTrimBox{0, 0, 612, 792};
  TDvxPDFLibPageOrientation FPageOrientation = TDvxPDFLibPageOrientation::poPortrait;
  TDvxPDFLibPageSize FPageSize = TDvxPDFLibPageSize::psLetter;
  plat::UString FAuthor, FSubject, FTitle, FCreator;
  std::vector<plat::UString> FKeywords;
  bool FAllowsPrinting = true, FAllowsCopying = true;
  plat::UString FUserPassword, FOwnerPassword;

  // With page index 2, "%d" gives "3", since DrawBand passes PageNumber + 1.
  plat::UString FPageNumberFormat = u"%d";
  TDvxPDFLibPageNumber FPageNumber = TDvxPDFLibPageNumber::pnNone;
  float FPageNumberSize = 30;
  TDvxMargins FPageNumberMargins{5, 5, 5, 5};
  plat::UString FHeader = u"Header", FFooter = u"Footer";
  float FHeaderSize = 30, FFooterSize = 30;
  TDvxMargins FHeaderMargins{5, 5, 5, 5}, FFooterMargins{5, 5, 5, 5};
  TDvxGraphicsTextAlign FFooterAlignment = TDvxGraphicsTextAlign::gtaCenter;
  TDvxGraphicsTextAlign FHeaderAlignment = TDvxGraphicsTextAlign::gtaCenter;
  // Header and footer are centred by default; the page number goes to the trailing edge.
  TDvxGraphicsTextAlign FPageNumberAlignment = TDvxGraphicsTextAlign::gtaTrailing;
  TDvxPDFGraphicsLibFont FFooterFont, FHeaderFont, FPageNumberFont;
  plat::UString FModificationDate, FProducer, FCreationDate;
  bool FEmbedFonts = true;
  std::vector<plat::UString> FFontFallBackList;
  TDvxPDFLibStandard FPDFStandard = TDvxPDFLibStandard::pdfNone;
};

// Registers the document writer's factory service (idempotent).
void RegisterPDFLibGeneralService();
// The counterpart of RegisterPDFLibGeneralService.
void UnRegisterPDFLibGeneralService();

}  // namespace pdf
