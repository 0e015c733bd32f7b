/*
 * Implements the exporter base: copying options, the save entry points, building a configured PDF
 * library and bracketing each page's content with events. Every Save overload ends in the stream
 * Save, which builds a fresh library, points FWriter at its writer for the length of the export
 * and loops over the objects, calling the derived DoExport and then FinishPageContent. Pages are
 * opened through StartNewPage, and FNewPageStarted records that an after-content event is still
 * owed for the open page. The library's page-start and decoration events come back through member
 * handlers, which add the active export object before firing the user's events.
 */
#include "pdf/PDFIO.h"

#include "platform/rtl/DesktopOpen.h"

namespace pdf {

TDvxPDFIOOptions::TDvxPDFIOOptions() = default;

// Fonts are copied with their own Assign rather than by assignment. Copying from itself is skipped
// entirely.
void TDvxPDFIOOptions::Assign(const TDvxPDFIOOptions& s) {
  if (&s == this) return;
  Margins = s.Margins;
  OpenInPDFReader = s.OpenInPDFReader;
  DefaultFont.Assign(s.DefaultFont);
  Footer = s.Footer;
  Header = s.Header;
  HeaderFont.Assign(s.HeaderFont);
  FooterFont.Assign(s.FooterFont);
  HeaderMargins = s.HeaderMargins;
  FooterMargins = s.FooterMargins;
  FooterSize = s.FooterSize;
  HeaderSize = s.HeaderSize;
  FooterAlignment = s.FooterAlignment;
  HeaderAlignment = s.HeaderAlignment;
  EmbedFonts = s.EmbedFonts;
  FontFallBackList = s.FontFallBackList;
  PageNumberFormat = s.PageNumberFormat;
  PageNumber = s.PageNumber;
  PageNumberFont.Assign(s.PageNumberFont);
  PageNumberAlignment = s.PageNumberAlignment;
  PageNumberSize = s.PageNumberSize;
  PageNumberMargins = s.PageNumberMargins;
}

TDvxCustomPDFIO::TDvxCustomPDFIO() : FOptions(std::make_unique<TDvxPDFIOOptions>()) {}

// FOptions keeps its object, so an options class installed by SetOptions survives, and the virtual
// Assign runs on that class.
void TDvxCustomPDFIO::Assign(const TDvxCustomPDFIO& source) {
  if (&source == this) return;
  FInformation = source.FInformation;
  FOptions->Assign(*source.FOptions);
}

// Both references are cleared when they point at the same component.
void TDvxCustomPDFIO::Notification(const void* AComponent) {
  if (AComponent == FExportObject) FExportObject = nullptr;
  if (AComponent == FBitmapContainer) FBitmapContainer = nullptr;
}

// Empty lists make the stream Save fall back to FExportObject.
void TDvxCustomPDFIO::Save(const std::filesystem::path& f) { SaveToFile(f, {}, {}); }
void TDvxCustomPDFIO::Save(const std::filesystem::path& f, TDvxExportObject o, const plat::TRectF& r) {
  SaveToFile(f, std::vector<TDvxExportObject>{o}, std::vector<plat::TRectF>{r});
}
void TDvxCustomPDFIO::Save(const std::filesystem::path& f, const std::vector<TDvxExportObject>& objects,
                           const std::vector<plat::TRectF>& rects) {
  SaveToFile(f, objects, rects);
}
void TDvxCustomPDFIO::Save(plat::TStream& s) { Save(s, std::vector<TDvxExportObject>{}, {}); }
void TDvxCustomPDFIO::Save(plat::TStream& s, TDvxExportObject o, const plat::TRectF& r) {
  Save(s, std::vector<TDvxExportObject>{o}, std::vector<plat::TRectF>{r});
}

// The whole document is rendered into memory before the file is touched. The reader is started
// only after the write call returns.
void TDvxCustomPDFIO::SaveToFile(const std::filesystem::path& AFileName, const std::vector<TDvxExportObject>& objects,
                                 const std::vector<plat::TRectF>& rects) {
  plat::TMemoryStream memory;
  Save(memory, objects, rects);
  // A failed export or write leaves the old file as it was.
  plat::WriteFileAtomically(AFileName, memory.Bytes());
  if (FOptions->OpenInPDFReader) plat::OpenWithDefaultApplication(AFileName);
}

void TDvxCustomPDFIO::Save(plat::TStream& AStream, const std::vector<TDvxExportObject>& AExportObjects,
                           const std::vector<plat::TRectF>& AExportRects) {
  // Each export gets a new library. WriterScope sets FWriter back to nullptr on any exit,
  // including an exception, so later page events from the writer are ignored by DoNewPageStarted.
  std::unique_ptr<TDvxPDFLib> lib = CreatePDFLibrary();
  struct WriterScope {
    IDvxCustomPDFLib*& slot;
    ~WriterScope() { slot = nullptr; }
  } scope{FWriter};
  FWriter = &lib->PDFLib();
  // Reset so that a flag left by an earlier, interrupted export cannot fire an after-content event
  // in this one.
  FNewPageStarted = false;
  lib->BeginDocument();
  std::vector<TDvxExportObject> objects = AExportObjects;
  // With no objects given, the component's own FExportObject is exported, even when it is nullptr.
  if (objects.empty()) objects.push_back(FExportObject);
  for (size_t i = 0; i < objects.size(); ++i) {
    FActiveExportObject = objects[i];
    plat::TRectF rect;
    // Rectangles pair with objects by index. A missing rectangle is built from the box's width and
    // height less the margins. For example, a box of 0,0,612,792 with Left 20, Top 50, Right 20
    // and Bottom 50 gives 20,50,592,742.
    if (i < AExportRects.size()) {
      rect = AExportRects[i];
    } else {
      plat::TRectF box = lib->MediaBox();
      const TDvxMargins& m = FOptions->Margins;
      rect = {m.Left, m.Top, box.Right - box.Left - m.Right, box.Bottom - box.Top - m.Bottom};
    }
    DoExport(*lib, objects[i], rect);
    // Closes the content bracket of this object's last page here, so its after-content event
    // carries this object and not the next one.
    FinishPageContent(*lib, objects[i]);
  }
  // OnAfterDraw runs before EndDocument, while the library can still draw.
  DoAfterDraw(*lib);
  std::unique_ptr<plat::TMemoryStream> result = lib->EndDocument(false);
  // Nothing is written to the stream when the library returns no result.
  if (result) AStream.WriteBytes(result->Bytes());
}

// The event handlers set here capture this, so every callback from the library lands in this
// exporter.
std::unique_ptr<TDvxPDFLib> TDvxCustomPDFIO::CreatePDFLibrary() {
  auto lib = std::make_unique<TDvxPDFLib>();
  IDvxCustomPDFLib& w = lib->PDFLib();
  const TDvxPDFIOOptions& o = *FOptions;
  lib->SetBitmapContainer(FBitmapContainer);
  w.SetEmbedFonts(o.EmbedFonts);
  w.SetOnNewPageStarted([this](const void* sender, int32_t index) { DoNewPageStarted(sender, index); });
  // The library's decoration events reach the exporter's handlers.
  using Before = void (TDvxCustomPDFIO::*)(const void*, int32_t, const plat::UString&, const plat::TRectF&,
                                           IDvxCustomPDFGraphicsLib*, bool&);
  using After = void (TDvxCustomPDFIO::*)(const void*, int32_t, const plat::UString&, const plat::TRectF&,
                                          IDvxCustomPDFGraphicsLib*);
  // Wraps a member-function pointer in a callable that forwards every argument. A call through
  // this->* still dispatches virtually, so overrides in derived exporters receive the events.
  auto before = [this](Before handler) {
    return [this, handler](const void* sender, int32_t p, const plat::UString& t, const plat::TRectF& r,
                           IDvxCustomPDFGraphicsLib* g, bool& d) { (this->*handler)(sender, p, t, r, g, d); };
  };
  auto after = [this](After handler) {
    return [this, handler](const void* sender, int32_t p, const plat::UString& t, const plat::TRectF& r,
                           IDvxCustomPDFGraphicsLib* g) { (this->*handler)(sender, p, t, r, g); };
  };
  w.SetOnBeforeDrawHeader(before(&TDvxCustomPDFIO::DoBeforeDrawHeader));
  w.SetOnAfterDrawHeader(after(&TDvxCustomPDFIO::DoAfterDrawHeader));
  w.SetOnBeforeDrawPageNumber(before(&TDvxCustomPDFIO::DoBeforeDrawPageNumber));
  w.SetOnAfterDrawPageNumber(after(&TDvxCustomPDFIO::DoAfterDrawPageNumber));
  w.SetOnBeforeDrawFooter(before(&TDvxCustomPDFIO::DoBeforeDrawFooter));
  w.SetOnAfterDrawFooter(after(&TDvxCustomPDFIO::DoAfterDrawFooter));
  w.SetHeader(o.Header);
  w.SetPageNumber(o.PageNumber);
  w.SetPageNumberFormat(o.PageNumberFormat);
  w.SetFooter(o.Footer);
  w.SetAuthor(FInformation.Author);
  w.SetTitle(FInformation.Title);
  w.SetSubject(FInformation.Subject);
  // The writer's own list comes first and the entries from the options follow it.
  std::vector<plat::UString> fallBacks = w.GetFontFallBackList();
  fallBacks.insert(fallBacks.end(), o.FontFallBackList.begin(), o.FontFallBackList.end());
  w.SetFontFallBackList(fallBacks);
  w.SetKeywords(FInformation.Keywords);
  w.SetCreator(FInformation.Creator);
  w.SetPageWidth(o.PageWidth);
  w.SetPageHeight(o.PageHeight);
  w.SetPageSize(o.PageSize);
  w.SetPageOrientation(o.PageOrientation);
  w.SetPageNumberFont(o.PageNumberFont);
  w.SetHeaderFont(o.HeaderFont);
  w.SetFooterFont(o.FooterFont);
  w.SetFooterMargins(o.FooterMargins);
  w.SetPageNumberMargins(o.PageNumberMargins);
  w.SetHeaderMargins(o.HeaderMargins);
  w.SetPageNumberSize(o.PageNumberSize);
  w.SetHeaderSize(o.HeaderSize);
  w.SetFooterSize(o.FooterSize);
  w.SetHeaderAlignment(o.HeaderAlignment);
  w.SetPageNumberAlignment(o.PageNumberAlignment);
  w.SetFooterAlignment(o.FooterAlignment);
  lib->Graphics()->SetLineBreakMode(TDvxPDFGraphicsLibLineBreakMode::bmLineBreakModeClip);
  return lib;
}

// The media box inset by the four margins, in the box's own coordinates. For example, a box of
// 0,0,612,792 with Left 20, Top 50, Right 20 and Bottom 50 gives 20,50,592,742.
plat::TRectF TDvxCustomPDFIO::GetContentRect(TDvxPDFLib& ALib) const {
  plat::TRectF box = ALib.MediaBox();
  const TDvxMargins& m = FOptions->Margins;
  return {box.Left + m.Left, box.Top + m.Top, box.Right - m.Right, box.Bottom - m.Bottom};
}

// The previous page is finished before NewPage, so its after-content event still sees the old page
// index. A before-content handler can clear draw. The page then owes no after-content event, and
// the false return tells the caller not to draw on it.
bool TDvxCustomPDFIO::StartNewPage(TDvxPDFLib& ALib, TDvxExportObject AExportObject) {
  FinishPageContent(ALib, AExportObject);
  ALib.Graphics()->SetFont(FOptions->DefaultFont);
  ALib.NewPage();
  bool draw = true;
  DoBeforeDrawContent(AExportObject, ALib.GetPageIndex(), draw, ALib.Graphics(), GetContentRect(ALib));
  FNewPageStarted = draw;
  return draw;
}

// Fires at most once for each page whose start set draw to true; later calls return early.
void TDvxCustomPDFIO::FinishPageContent(TDvxPDFLib& ALib, TDvxExportObject AExportObject) {
  if (!FNewPageStarted) return;
  FNewPageStarted = false;
  DoAfterDrawContent(AExportObject, ALib.GetPageIndex(), ALib.Graphics(), GetContentRect(ALib));
}

// Texts start from the options on every page, so a change made by a handler for one page does not
// carry over to the next.
void TDvxCustomPDFIO::DoNewPageStarted(const void*, int32_t) {
  // Only the writer of the running export starts pages.
  if (!FWriter) return;
  plat::UString header = FOptions->Header, footer = FOptions->Footer;
  DoGetHeader(FActiveExportObject, FWriter->GetPageIndex(), header);
  DoGetFooter(FActiveExportObject, FWriter->GetPageIndex(), footer);
  FWriter->SetHeader(header);
  FWriter->SetFooter(footer);
}

void TDvxCustomPDFIO::DoGetHeader(TDvxExportObject o, int32_t p, plat::UString& h) {
  if (OnGetHeader) OnGetHeader(this, o, p, h);
}
void TDvxCustomPDFIO::DoGetFooter(TDvxExportObject o, int32_t p, plat::UString& f) {
  if (OnGetFooter) OnGetFooter(this, o, p, f);
}
void TDvxCustomPDFIO::DoAfterDraw(TDvxPDFLib& ALib) {
  if (OnAfterDraw) OnAfterDraw(this, ALib);
}
// The forwarders below fire their event only when it is set. Each passes this as sender in place
// of the library's sender and adds FActiveExportObject.
void TDvxCustomPDFIO::DoBeforeDrawHeader(const void*, int32_t p, const plat::UString& t, const plat::TRectF& r,
                                         IDvxCustomPDFGraphicsLib* g, bool& d) {
  if (OnBeforeDrawHeader) OnBeforeDrawHeader(this, FActiveExportObject, p, t, r, g, d);
}
void TDvxCustomPDFIO::DoBeforeDrawPageNumber(const void*, int32_t p, const plat::UString& t, const plat::TRectF& r,
                                             IDvxCustomPDFGraphicsLib* g, bool& d) {
  if (OnBeforeDrawPageNumber) OnBeforeDrawPageNumber(this, FActiveExportObject, p, t, r, g, d);
}
void TDvxCustomPDFIO::DoBeforeDrawFooter(const void*, int32_t p, const plat::UString& t, const plat::TRectF& r,
                                         IDvxCustomPDFGraphicsLib* g, bool& d) {
  if (OnBeforeDrawFooter) OnBeforeDrawFooter(this, FActiveExportObject, p, t, r, g, d);
}
void TDvxCustomPDFIO::DoAfterDrawHeader(const void*, int32_t p, const plat::UString& t, const plat::TRectF& r,
                                        IDvxCustomPDFGraphicsLib* g) {
  if (OnAfterDrawHeader) OnAfterDrawHeader(this, FActiveExportObject, p, t, r, g);
}
void TDvxCustomPDFIO::DoAfterDrawPageNumber(const void*, int32_t p, const plat::UString& t, const plat::TRectF& r,
                                            IDvxCustomPDFGraphicsLib* g) {
  if (OnAfterDrawPageNumber) OnAfterDrawPageNumber(this, FActiveExportObject, p, t, r, g);
}
void TDvxCustomPDFIO::DoAfterDrawFooter(const void*, int32_t p, const plat::UString& t, const plat::TRectF& r,
                                        IDvxCustomPDFGraphicsLib* g) {
  if (OnAfterDrawFooter) OnAfterDrawFooter(this, FActiveExportObject, p, t, r, g);
}
// The event takes the rectangle and graphics before the flag, so the arguments are reordered here.
void TDvxCustomPDFIO::DoBeforeDrawContent(TDvxExportObject o, int32_t p, bool& d, IDvxCustomPDFGraphicsLib* g,
                                          const plat::TRectF& r) {
  if (OnBeforeDrawContent) OnBeforeDrawContent(this, o, p, r, g, d);
}
void TDvxCustomPDFIO::DoAfterDrawContent(TDvxExportObject o, int32_t p, IDvxCustomPDFGraphicsLib* g,
                                         const plat::TRectF& r) {
  if (OnAfterDrawContent) OnAfterDrawContent(this, o, p, r, g);
}

}  // namespace pdf
