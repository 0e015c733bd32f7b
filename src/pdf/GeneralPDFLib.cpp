/*
 * Builds a whole PDF file in memory from a sequence of separately buffered streams, one started
 * per object. BeginDocument writes the header, catalog, page tree, PDF/A output intent and
 * metadata, and info. NewPage and EndPage open and close each page and its content stream, and
 * EndDocument writes the remaining objects in phases. Object numbers that are unknown while
 * writing are left as brace-delimited placeholder strings. ResolvePlaceholders replaces them in
 * each object's stream before JoinAndFinish sets offsets and appends the cross-reference table and
 * trailer. The rest maps paper sizes to page boxes, computes header and footer rectangles,
 * forwards drawing events and registers the library factory.
 */
#include "pdf/GeneralPDFLib.h"

#include <algorithm>
#include <cstdio>
#include <random>

#include "platform/rtl/DesktopOpen.h"
#include "pdf/IccProfile.h"
#include "pdf/PDFText.h"
#include "platform/rtl/Math.h"

namespace pdf {

using plat::UString;

namespace {

// Placeholder texts written into object streams before the numbers they stand for exist;
// ResolvePlaceholders or FinishContentStream replace them by plain string replacement.
constexpr const char* kPageReference = "{PDFPAGEREFERENCE}";
constexpr const char* kPageContentReference = "{PDFPAGECONTENTREFERENCE}";
constexpr const char* kPageContentLengthReference = "{PDFPAGECONTENTLENGTHREFERENCE}";
constexpr const char* kPageAnnotationsReference = "{PDFPAGEANNOTATIONSREFERENCE}";
constexpr const char* kPageXObjectReference = "{PDFPAGEXOBJECTREFERENCE}";
constexpr const char* kPageFontReference = "{PDFPAGEFONTREFERENCE}";
constexpr const char* kPagePatternReference = "{PDFPAGEPATTERNREFERENCE}";
constexpr const char* kPageChildReference = "{PDFPAGECHILDREFERENCE}";
constexpr const char* kPageCountReference = "{PDFPAGECOUNTREFERENCE}";
constexpr const char* kDestOutputProfileReference = "{PDFDESTOUTPUTPROFILEREFERENCE}";
constexpr const char* kDestOutputProfileLengthReference = "{PDFDESTOUTPUTPROFILELENGTHREFERENCE}";

// The registry of the International Color Consortium.
constexpr const char* kIccRegistry = "http://www.color.org";

// Formats a box entry; key carries the opening bracket, and each coordinate is rounded, so
// "/MediaBox[" with {0, 0, 595.3, 841.9} gives "/MediaBox[0 0 595 842]".
std::string BoxText(const char* key, const plat::TRectF& r) {
  std::string s = key;
  s += std::to_string(plat::Round(r.Left)) + " " + std::to_string(plat::Round(r.Top)) + " " +
       std::to_string(plat::Round(r.Right)) + " " + std::to_string(plat::Round(r.Bottom)) + "]";
  return s;
}

// Joins keywords with single blanks and trims only the ends, so {"a", "", "b"} gives "a  b" with
// the inner double blank kept.
std::string KeywordsText(const std::vector<UString>& keywords) {
  UString joined;
  for (size_t i = 0; i < keywords.size(); ++i) {
    if (i) joined += u' ';
    joined += keywords[i];
  }
  return plat::ToUtf8(plat::Trim(joined));
}

}  // namespace

// Text and font events from the output writer reselect the font, and Unicode text picks a font
// that can show it.
TDvxGeneralPDFLib::TDvxGeneralPDFLib() : FOutput(std::make_unique<TDvxPDFGraphicsLibOutputWriter>()) {
  FFontFallBackList = DefaultFontFallBackList();
  FOutput->OnFontChanged = [this](const void*) { UpdateFont(false); };
  FOutput->OnNotifyText = [this](const void*, const UString&) { UpdateFont(false); };
  FOutput->OnNotifyUnicode = [this](const void*, const UString& text) { SelectUnicodeFont(text); };
  HookResourceEvents();
}

TDvxGeneralPDFLib::~TDvxGeneralPDFLib() {
  FFontList.clear();
  FActivePage = nullptr;
  FActiveFont = nullptr;
  FXRefObjects.Clear();
}

// Only an empty password is accepted; a non-empty one throws and leaves the stored value
// unchanged.
void TDvxGeneralPDFLib::SetOwnerPassword(const UString& v) {
  if (!v.empty())
    throw EDvxPDFLibException("Password protection of PDF files is not supported; the owner password must be empty");
  FOwnerPassword = v;
}

void TDvxGeneralPDFLib::SetUserPassword(const UString& v) {
  if (!v.empty())
    throw EDvxPDFLibException("Password protection of PDF files is not supported; the user password must be empty");
  FUserPassword = v;
}

// ---- object text helpers ----

void TDvxGeneralPDFLib::OpenStream(TDvxGeneralPDFLibObject* obj) {
  // Each object gets its own stream so JoinAndFinish can record its offset and ResolvePlaceholders
  // can edit it alone.
  FOutput->StartNewStream(obj ? obj->XRefObject() : nullptr);
}

void TDvxGeneralPDFLib::WriteObjectHeader(TDvxGeneralPDFLibObject* obj) {
  FOutput->WriteAscii(std::to_string(obj->Number()) + " 0 obj\r\n<<");
}

void TDvxGeneralPDFLib::WriteObjectEnd() { FOutput->WriteAscii(">>\r\nendobj\r\n"); }

// The data stream, if any, is queued, then a fresh stream with no object closes the object, so the
// closing text is never counted in the stream length.
void TDvxGeneralPDFLib::AppendStreamData(std::unique_ptr<TDvxPDFGraphicsLibOutputWriterStream> data) {
  if (data) FOutput->Streams().push_back(std::move(data));
  FOutput->StartNewStream(nullptr);
  FOutput->WriteAscii("\r\nendstream\r\nendobj\r\n");
}

// ---- document ----

void TDvxGeneralPDFLib::BeginDocument(const UString& FileName) {
  // Beginning again discards an unfinished document rather than appending to it.
  if (FDocumentStarted) ClearDocument();
  FPDFFileName = FileName;
  FDocumentStarted = true;
  // Entry 0 is the head of the free list and carries generation 65535 in the cross-reference
  // table.
  FXRefObjects.AddObject<TDvxGeneralPDFLibObject>(nullptr);
  FXRefObjects[0].XRefNumber = 65535;

  // The catalog names the page tree as object 2 and, for PDF/A, objects 3 and 5 by fixed numbers,
  // so the order of the AddObject calls here and in WriteOutputIntents must stay as it is.
  bool pdfA = FPDFStandard == TDvxPDFLibStandard::pdfA1;
  FOutput->StartNewStream(nullptr);
  // The second comment line holds characters above 127 so readers treat the file as binary.
  FOutput->WriteString(pdfA ? u"%PDF-1.4\r\n%\u00E4\u00E5\u00E6\u00F0\r\n"
                            : u"%PDF-1.7\r\n%\u00F9\u00FA\u00FB\u00FC\r\n");

  auto* catalog = FXRefObjects.AddObject(std::make_unique<TDvxGeneralPDFLibCatalog>(this));
  OpenStream(catalog);
  WriteObjectHeader(catalog);
  FOutput->WriteAscii("/Type/Catalog/Pages 2 0 R");
  // PDF/A-1b: no structure tree is written, so no tagged-PDF claim either.
  if (pdfA) FOutput->WriteAscii("/OutputIntents[3 0 R]/Metadata 5 0 R");
  WriteObjectEnd();

  auto* pages = FXRefObjects.AddObject(std::make_unique<TDvxGeneralPDFLibPages>(this));
  OpenStream(pages);
  WriteObjectHeader(pages);
  FOutput->WriteAscii(std::string("/Type/Pages/Kids[") + kPageChildReference + "]/Count " + kPageCountReference);
  WriteObjectEnd();

  // One timestamp serves as both creation and modification date in the info dictionary and the XMP
  // packet.
  plat::TDateTime now = NowUTC();
  if (pdfA) WriteOutputIntents(FormatXMPDate(now));
  WriteInfo(FormatPDFDate(now));
}

// The profile number is a placeholder here because ResolvePlaceholders finds the profile object by
// type at the end.
void TDvxGeneralPDFLib::WriteOutputIntents(const UString& xmpDate) {
  auto* intent = FXRefObjects.AddObject(std::make_unique<TDvxGeneralPDFLibOutputIntent>(this));
  OpenStream(intent);
  WriteObjectHeader(intent);
  FOutput->WriteAscii(
      std::string("/Type/OutputIntent/OutputCondition()/OutputConditionIdentifier(sRGB)/RegistryName(") + kIccRegistry +
      ")/Info(sRGB IEC61966-2.1)/S/GTS_PDFA1/DestOutputProfile " + kDestOutputProfileReference + " 0 R");
  WriteObjectEnd();

  auto* profile = FXRefObjects.AddObject(std::make_unique<TDvxGeneralPDFLibDestOutputProfile>(this));
  OpenStream(profile);
  // The stream length is a placeholder that FinishContentStream fills in once the profile bytes
  // are written.
  FOutput->WriteAscii(std::to_string(profile->Number()) + " 0 obj\r\n<<" + kDestOutputProfileLengthReference +
                      ">>\r\nstream\r\n");
  FOutput->StartContentStream(nullptr);
  const std::string& icc = SRGBIccProfile();
  FOutput->Write(icc.data(), static_cast<int32_t>(icc.size()));
  AppendStreamData(FOutput->FinishContentStream(kDestOutputProfileLengthReference, true, "/N 3"));

  auto* metadata = FXRefObjects.AddObject(std::make_unique<TDvxGeneralPDFLibMetadata>(this));
  OpenStream(metadata);
  std::string date = plat::ToUtf8(xmpDate);
  std::string keywords = KeywordsText(FKeywords);
  std::string producer = plat::ToUtf8(FProducer);
  // The same date is passed twice, once as the creation date and once as the modification date.
  std::string packet = BuildXmpPacket({producer, date, date, plat::ToUtf8(FCreator), plat::ToUtf8(FTitle),
                                       plat::ToUtf8(FAuthor), plat::ToUtf8(FSubject), keywords, producer});
  // The packet is written raw and not through a content stream, so its length is known here and no
  // placeholder is needed.
  FOutput->WriteAscii(std::to_string(metadata->Number()) + " 0 obj\r\n<</Length " + std::to_string(packet.size()) +
                      "/Subtype/XML/Type/Metadata>>\r\nstream\r\n");
  FOutput->Write(packet.data(), static_cast<int32_t>(packet.size()));
  FOutput->WriteAscii("\r\nendstream\r\nendobj\r\n");
}

void TDvxGeneralPDFLib::WriteInfo(const UString& pdfDate) {
  auto* info = FXRefObjects.AddObject(std::make_unique<TDvxGeneralPDFLibInfo>(this));
  // Kept so the trailer can name the info object.
  FInfo = info;
  OpenStream(info);
  WriteObjectHeader(info);
  std::string date = "(D:" + plat::ToUtf8(pdfDate) + ")";
  FOutput->WriteAscii("/Producer " + PDFTextString(FProducer) + "/Author " + PDFTextString(FAuthor) + "/CreationDate " +
                      date + "/Creator " + PDFTextString(FCreator) + "/Keywords " +
                      PDFTextString(plat::FromUtf8(KeywordsText(FKeywords))) + "/Subject " + PDFTextString(FSubject) +
                      "/Title " + PDFTextString(FTitle) + "/ModDate " + date);
  WriteObjectEnd();
}

void TDvxGeneralPDFLib::InsertPage(int32_t AIndex) {
  NewPage();
  // InsertPageNumber only changes the order of /Kids; ResolvePlaceholders sorts pages by it.
  if (FActivePage) FActivePage->InsertPageNumber = AIndex;
}

void TDvxGeneralPDFLib::NewPage() {
  if (!FDocumentStarted) throw EDvxPDFLibException("No PDF document has been begun");
  // Finishes the previous page's content stream first, since the output writer has only one
  // content stream open at a time.
  EndPage();
  // The page is built with the number of pages started before it.
  auto* page = FXRefObjects.AddObject(std::make_unique<TDvxGeneralPDFLibPage>(this, FPageCount));
  FActivePage = page;
  OpenStream(page);
  // The page's own object number is also a placeholder, replaced by page->Number() in
  // ResolvePlaceholders.
  std::string text = std::string(kPageReference) + " 0 obj\r\n<</Type/Page/Parent 2 0 R";
  text += BoxText("/MediaBox[", FMediaBox);
  text += BoxText("/ArtBox[", FArtBox);
  text += BoxText("/BleedBox[", FBleedBox);
  text += BoxText("/CropBox[", FCropBox);
  text += BoxText("/TrimBox[", FTrimBox);
  text += std::string("/Contents ") + kPageContentReference + " 0 R/ProcSet[/PDF/Text/ImageC]/Annots[" +
          kPageAnnotationsReference + "]/Resources<</XObject<<" + kPageXObjectReference + ">>/Font<<" +
          kPageFontReference + ">>/Pattern<<" + kPagePatternReference + ">>>>>>\r\nendobj\r\n";
  FOutput->WriteAscii(text);

  // Reselects the font before any drawing on the new page.
  UpdateFont(false);

  auto* content = FXRefObjects.AddObject(std::make_unique<TDvxGeneralPDFLibContent>(this));
  content->Page = page;
  page->Content = content;
  OpenStream(content);
  FOutput->WriteAscii(std::string(kPageContentReference) + " 0 obj\r\n<<" + kPageContentLengthReference +
                      ">>\r\nstream\r\n");
  // Everything drawn from here on, including header, footer and page number, goes into this page's
  // content stream.
  FOutput->StartContentStream(content->XRefObject());

  InitializeDrawingLibrary();
  // Captured before FPageCount is incremented, so handlers see the number the page was built with.
  int32_t index = page->PageNumber;
  if (FOnNewPageStarted) FOnNewPageStarted(this, index);
  DrawHeader();
  DrawFooter();
  DrawPageNumber();
  ++FPageCount;
  // Set last so EndPage ignores a page whose setup threw midway.
  FPageStarted = true;
}

void TDvxGeneralPDFLib::EndPage() {
  if (!FPageStarted) return;
  FPageStarted = false;
  std::vector<std::string> from, to;
  // Names used while drawing are swapped for each resource's final reference name in the finished
  // content text.
  for (auto* list : {&FActivePage->Fonts, &FActivePage->Patterns, &FActivePage->XObjects})
    for (TDvxGeneralPDFLibObject* obj : *list)
      if (!obj->RefNameOriginal.empty()) {
        from.push_back(obj->RefNameOriginal);
        to.push_back(obj->RefName());
      }
  FOutput->ReplaceStrings(from, to);
  // The length placeholder in the content header is filled in as the stream is finished.
  AppendStreamData(FOutput->FinishContentStream(kPageContentLengthReference, true, ""));
  FOutput->ClearProperties();
  // Cleared so the next page selects its font afresh.
  FOutputFont = nullptr;
}

std::unique_ptr<plat::TMemoryStream> TDvxGeneralPDFLib::EndDocument(bool AOpenInPDFReader) {
  if (!FDocumentStarted) return nullptr;
  // Subsetting comes before the writes so font objects embed only the used characters.
  SubsetFonts();
  EndPage();
  // Phases run in ascending order and inactive objects are skipped; those keep no offset and
  // become free entries in the cross-reference table.
  for (int phase = 1; phase <= kLastWritePhase; ++phase)
    for (size_t i = 0; i < FXRefObjects.Count(); ++i) {
      TDvxGeneralPDFLibObject* obj = FXRefObjects.Object(i);
      if (obj && obj->WritePhase() == phase && !obj->IsInactive()) obj->Write();
    }
  ResolvePlaceholders();
  std::string file = JoinAndFinish();
  UString fileName = FPDFFileName;
  // The document is cleared before the file is returned or written, so a failure while saving
  // still leaves the library ready for a new document.
  ClearDocument();

  if (fileName.empty()) {
    auto result = std::make_unique<plat::TMemoryStream>(plat::TBytes(file.begin(), file.end()));
    // The stream is left positioned at its end; a caller must seek to 0 before reading it.
    result->Seek(0, plat::TSeekOrigin::soEnd);
    return result;
  }
  std::filesystem::path path(plat::ToUtf8(fileName));
  // With a file name nothing is returned; the file is replaced atomically and optionally opened in
  // the default viewer.
  plat::WriteFileAtomically(path, file.data(), file.size());
  if (AOpenInPDFReader) plat::OpenWithDefaultApplication(path);
  return nullptr;
}

void TDvxGeneralPDFLib::ResolvePlaceholders() {
  std::vector<TDvxGeneralPDFLibPage*> pages;
  TDvxGeneralPDFLibObject* profile = nullptr;
  for (size_t i = 0; i < FXRefObjects.Count(); ++i) {
    TDvxGeneralPDFLibObject* obj = FXRefObjects.Object(i);
    // Every page and the last profile object are collected in one pass over the objects.
    if (auto* page = dynamic_cast<TDvxGeneralPDFLibPage*>(obj)) pages.push_back(page);
    if (dynamic_cast<TDvxGeneralPDFLibDestOutputProfile*>(obj)) profile = obj;
  }
  // A stable sort keeps creation order among pages with equal insert numbers.
  std::stable_sort(pages.begin(), pages.end(), [](const TDvxGeneralPDFLibPage* a, const TDvxGeneralPDFLibPage* b) {
    return a->InsertPageNumber < b->InsertPageNumber;
  });
  std::string kids;
  for (const TDvxGeneralPDFLibPage* page : pages) {
    if (!kids.empty()) kids += ' ';
    kids += std::to_string(page->Number()) + " 0 R";
  }
  // Builds a resource list from reference texts, leaving out inactive objects; annotations are
  // separated by blanks, other resources by nothing.
  auto refs = [](const std::vector<TDvxGeneralPDFLibObject*>& list, const char* separator) {
    std::string s;
    for (const TDvxGeneralPDFLibObject* obj : list) {
      if (obj->IsInactive()) continue;
      if (!s.empty()) s += separator;
      s += obj->ReferenceText();
    }
    return s;
  };

  // The writer's current stream is swapped per object and restored afterwards so later writes go
  // to the right place.
  TDvxPDFGraphicsLibOutputWriterStream* saved = FOutput->Stream();
  for (auto& stream : FOutput->Streams()) {
    // Only streams that start an object have a reference; data streams and closing streams are
    // passed over.
    if (!stream->Reference || !stream->Reference->XRefObject) continue;
    TDvxGeneralPDFLibObject* obj = stream->Reference->XRefObject.get();
    FOutput->SetStream(stream.get());
    if (dynamic_cast<TDvxGeneralPDFLibPages*>(obj)) {
      FOutput->ReplaceStrings({kPageChildReference, kPageCountReference}, {kids, std::to_string(pages.size())});
    } else if (dynamic_cast<TDvxGeneralPDFLibOutputIntent*>(obj)) {
      FOutput->ReplaceString(kDestOutputProfileReference, profile ? std::to_string(profile->Number()) : "");
    } else if (auto* page = dynamic_cast<TDvxGeneralPDFLibPage*>(obj)) {
      // A page without content gets "0" as its content number.
      FOutput->ReplaceStrings({kPageFontReference, kPageXObjectReference, kPageContentReference, kPagePatternReference,
                               kPageReference, kPageAnnotationsReference},
                              {refs(page->Fonts, ""), refs(page->XObjects, ""),
                               page->Content ? std::to_string(page->Content->Number()) : "0", refs(page->Patterns, ""),
                               std::to_string(page->Number()), refs(page->Annotations, " ")});
    } else if (dynamic_cast<TDvxGeneralPDFLibContent*>(obj)) {
      // The content header begins with the same placeholder the page used for /Contents, so both
      // resolve to the content object's number.
      FOutput->ReplaceString(kPageContentReference, std::to_string(obj->Number()));
    }
  }
  FOutput->SetStream(saved);
}

std::string TDvxGeneralPDFLib::JoinAndFinish() {
  size_t total = 0;
  for (auto& stream : FOutput->Streams()) total += stream->Data.size();
  std::string file;
  // Reserves room for about 64 bytes per cross-reference entry and trailer besides the stream
  // data.
  file.reserve(total + 64 * (FXRefObjects.Count() + 8));
  for (auto& stream : FOutput->Streams()) {
    // Only the first stream of an object sets its offset, which is where its "obj" header starts.
    if (stream->Reference && stream->Reference->XRefOffset < 0)
      stream->Reference->XRefOffset = static_cast<int64_t>(file.size());
    file += stream->Data;
  }
  int64_t xrefAddress = static_cast<int64_t>(file.size());

  // Objects that were never written (a font nothing used, and its parts) are
  // free entries, chained from entry 0 as the file format wants.
  size_t count = FXRefObjects.Count();
  std::vector<size_t> freeEntries;
  for (size_t i = 1; i < count; ++i)
    if (FXRefObjects[i].XRefOffset < 0) freeEntries.push_back(i);
  // Chains free entries: if entries 3 and 7 were never written, entry 0 points to 3, entry 3 to 7
  // and entry 7 to 0.
  std::vector<int64_t> nextFree(count, 0);
  if (!freeEntries.empty()) nextFree[0] = static_cast<int64_t>(freeEntries[0]);
  for (size_t k = 0; k < freeEntries.size(); ++k)
    nextFree[freeEntries[k]] = k + 1 < freeEntries.size() ? static_cast<int64_t>(freeEntries[k + 1]) : 0;

  file += "xref\r\n0 " + std::to_string(count) + "\r\n";
  char line[32];
  for (size_t i = 0; i < count; ++i) {
    TDvxGeneralPDFLibXRefObject& e = FXRefObjects[i];
    bool isFree = i == 0 || e.XRefOffset < 0;
    long long offset = isFree ? nextFree[i] : e.XRefOffset;
    int generation = i == 0 ? 65535 : 0;
    // Each entry is exactly 20 bytes: a 10-digit offset or next free entry, a 5-digit generation,
    // "f" or "n" and CR LF.
    std::snprintf(line, sizeof line, "%010lld %05d %c\r\n", offset, generation, isFree ? 'f' : 'n');
    file += line;
  }
  file += "trailer\r\n<</Root 1 0 R/Info " + std::to_string(FInfo ? FInfo->Number() : 0) + " 0 R/Size " +
          std::to_string(count);
  // The file identifier is written only for PDF/A.
  if (FPDFStandard == TDvxPDFLibStandard::pdfA1) {
    std::mt19937 random(std::random_device{}());
    std::string id;
    // Four 31-bit random words, the first shifted by the milliseconds of the day, each written low
    // byte first as 8 hex digits, give 32 hex digits used for both halves of /ID.
    for (int k = 0; k < 4; ++k) {
      uint32_t v = random() & 0x7FFFFFFF;
      if (k == 0) v += static_cast<uint32_t>(GetMillisecondsOfDay());
      for (int b = 0; b < 4; ++b) {
        std::snprintf(line, sizeof line, "%02X", (v >> (8 * b)) & 0xFF);
        id += line;
      }
    }
    file += "/ID[<" + id + "> <" + id + ">]";
  }
  file += ">>\r\nstartxref\r\n" + std::to_string(xrefAddress) + "\r\n%%EOF\r\n";
  return file;
}

// Called by BeginDocument and EndDocument; drops every object and stream and resets page counting
// to 0.
void TDvxGeneralPDFLib::ClearDocument() {
  FFontList.clear();
  FActivePage = nullptr;
  FActiveFont = nullptr;
  FOutputFont = nullptr;
  FActiveShading = nullptr;
  FInfo = nullptr;
  FXRefObjects.Clear();
  FOutput->ClearProperties();
  FOutput->ClearStreams();
  FDocumentStarted = false;
  FPageStarted = false;
  FPageCount = 0;
}

// ---- page geometry ----

namespace {
// Width and height in points, portrait unless a case states otherwise.
struct PaperSize {
  float width, height;
};

// Portrait sizes in points: ISO 216 (A, B), ISO 269 (C), ISO 217 (RA, SRA),
// ANSI/ASME Y14.1 and the traditional British sizes.
PaperSize PaperSizeOf(TDvxPDFLibPageSize size) {
  using P = TDvxPDFLibPageSize;
  // Custom sizes never reach this switch from UpdatePageSize, which takes FPageWidth and
  // FPageHeight for them instead.
  switch (size) {
    case P::psA0:
      return {2384, 3370};
    case P::psA1:
      return {1684, 2384};
    case P::psA2:
      return {1190, 1684};
    case P::psA3:
      return {842, 1190};
    case P::psA4:
      return {595, 842};
    case P::psA5:
      return {420, 595};
    case P::psA6:
      return {298, 420};
    case P::psA7:
      return {210, 298};
    case P::psA8:
      return {148, 210};
    case P::psB0:
      return {2835, 4008};
    case P::psB1:
      return {2004, 2835};
    case P::psB2:
      return {1417, 2004};
    case P::psB3:
      return {1001, 1417};
    case P::psB4:
      return {709, 1001};
    case P::psB5:
      return {499, 709};
    case P::psB6:
      return {354, 499};
    case P::psB7:
      return {249, 354};
    case P::psB8:
      return {176, 249};
    case P::psB9:
      return {125, 176};
    case P::psB10:
      return {88, 125};
    case P::psC2:
      return {1298, 1837};  // 458 x 648 mm
    case P::psC3:
      return {918, 1298};  // 324 x 458 mm
    case P::psC4:
      return {649, 918};  // 229 x 324 mm
    case P::psC5:
      return {459, 649};  // 162 x 229 mm
    case P::psC6:
      return {323, 459};  // 114 x 162 mm
    case P::psD0:
      return {2186, 3090};  // 771 x 1090 mm
    case P::psSRA0:
      return {2551, 3628};  // 900 x 1280 mm
    case P::psSRA1:
      return {1814, 2551};
    case P::psSRA2:
      return {1276, 1814};
    case P::psSRA3:
      return {907, 1276};
    case P::psSRA4:
      return {638, 907};
    case P::psRA0:
      return {2438, 3458};  // 860 x 1220 mm
    case P::psRA1:
      return {1729, 2438};
    case P::psRA2:
      return {1219, 1729};
    case P::psLetter:
      return {612, 792};
    case P::psLegal:
      return {612, 1008};
    case P::psLedger:
      // Ledger is already landscape, so landscape orientation turns it back to 792 by 1224.
      return {1224, 792};  // 17 x 11 in: the tabloid sheet turned
    case P::psTabloid:
      return {792, 1224};  // 11 x 17 in
    case P::psExecutive:
      return {522, 756};
    case P::psANSIC:
      return {1224, 1584};  // 17 x 22 in
    case P::psANSID:
      return {1584, 2448};  // 22 x 34 in
    case P::psANSIE:
      return {2448, 3168};  // 34 x 44 in
    case P::psFoolscap:
      return {954, 1188};
    case P::psSmallPost:
      return {1044, 1332};
    case P::psSheetAnd13Cap:
      return {954, 1584};
    case P::psSheetAnd12Cap:
      return {954, 1782};
    case P::psDemy:
      return {1116, 1440};
    case P::psLargePost:
      return {1188, 1512};
    case P::psSmallmedium:
      return {1260, 1584};
    case P::psMedium:
      return {1296, 1656};
    case P::psSmallRoyal:
      return {1368, 1728};
    case P::psRoyal:
      return {1440, 1800};
    case P::psImperial:
      return {1584, 2160};
    case P::psMetricCrownQuarto:
      return {536, 697};
    case P::psMetricCrownOctavo:
      return {349, 527};
    case P::psMetricLargeCrownQuarto:
      return {570, 731};
    case P::psMetricLargeCrownOctavo:
      return {366, 561};
    case P::psMetricDemyQuarto:
      return {621, 782};
    case P::psMetricDemyOctavo:
      return {391, 612};
    case P::psMetricRoyalQuarto:
      return {672, 884};
    case P::psMetricRoyalOctavo:
      return {442, 663};  // 156 x 234 mm
    case P::psCustom:
      return {0, 0};
  }
  // An enum value outside the cases falls back to Letter.
  return {612, 792};
}
}  // namespace

void TDvxGeneralPDFLib::SetPageSize(TDvxPDFLibPageSize v) {
  FPageSize = v;
  UpdatePageSize();
}
void TDvxGeneralPDFLib::SetPageOrientation(TDvxPDFLibPageOrientation v) {
  FPageOrientation = v;
  UpdatePageSize();
}
void TDvxGeneralPDFLib::SetPageWidth(float v) {
  FPageWidth = v;
  UpdatePageSize();
}
void TDvxGeneralPDFLib::SetPageHeight(float v) {
  FPageHeight = v;
  UpdatePageSize();
}

// Every setter recomputes all five page boxes at once, so later changes win over earlier ones.
void TDvxGeneralPDFLib::UpdatePageSize() {
  PaperSize size =
      FPageSize == TDvxPDFLibPageSize::psCustom ? PaperSize{FPageWidth, FPageHeight} : PaperSizeOf(FPageSize);
  plat::TRectF box{0, 0, size.width, size.height};
  // Landscape swaps width and height: A4 595 by 842 becomes a box with Right 842 and Bottom 595.
  if (FPageOrientation == TDvxPDFLibPageOrientation::poLandscape) {
    float oldBottom = box.Bottom;
    box.Bottom = box.Top + (box.Right - box.Left);
    box.Right = box.Left + (oldBottom - box.Top);
  }
  // All five boxes are set to the same rectangle; no setter here makes them differ.
  FMediaBox = FCropBox = FBleedBox = FArtBox = FTrimBox = box;
  // The initialization library, when set, is given the same page width and height.
  if (FPDFInitializationLib) {
    FPDFInitializationLib->SetPageWidth(box.Right - box.Left);
    FPDFInitializationLib->SetPageHeight(box.Bottom - box.Top);
  }
}

// With A4, left and right margins 10, top margin 20 and header size 30, this gives {10, 20, 585,
// 50}.
plat::TRectF TDvxGeneralPDFLib::GetHeaderRect() const {
  const plat::TRectF& mb = FMediaBox;
  float top = mb.Top + FHeaderMargins.Top;
  return {mb.Left + FHeaderMargins.Left, top, mb.Right - mb.Left - FHeaderMargins.Right, top + FHeaderSize};
}

// Measured up from the bottom: A4 height 842, footer size 30 and bottom margin 20 give Top 792 and
// Bottom 822.
plat::TRectF TDvxGeneralPDFLib::GetFooterRect() const {
  const plat::TRectF& mb = FMediaBox;
  return {mb.Left + FFooterMargins.Left, mb.Bottom - FFooterSize - FFooterMargins.Bottom,
          mb.Right - mb.Left - FFooterMargins.Right, mb.Bottom - FFooterMargins.Bottom};
}

plat::TRectF TDvxGeneralPDFLib::GetPageNumberRect() const {
  const plat::TRectF& mb = FMediaBox;
  const TDvxMargins& m = FPageNumberMargins;
  // Any placement other than header or footer yields an empty rectangle.
  switch (FPageNumber) {
    case TDvxPDFLibPageNumber::pnHeader:
      return {mb.Left + m.Left, mb.Top + m.Top, mb.Right - mb.Left - m.Right, mb.Top + m.Top + FPageNumberSize};
    case TDvxPDFLibPageNumber::pnFooter:
      return {mb.Left + m.Left, mb.Bottom - FPageNumberSize - m.Bottom, mb.Right - mb.Left - m.Right,
              mb.Bottom - m.Bottom};
    default:
      return {0, 0, 0, 0};
  }
}

// ---- events ----

void TDvxGeneralPDFLib::DoBeforeDrawHeader(int32_t p, const UString& t, const plat::TRectF& r, bool& d) {
  if (FOnBeforeDrawHeader) FOnBeforeDrawHeader(this, p, t, r, FPDFGraphicsLib.get(), d);
}
void TDvxGeneralPDFLib::DoBeforeDrawPageNumber(int32_t p, const UString& t, const plat::TRectF& r, bool& d) {
  if (FOnBeforeDrawPageNumber) FOnBeforeDrawPageNumber(this, p, t, r, FPDFGraphicsLib.get(), d);
}
void TDvxGeneralPDFLib::DoBeforeDrawFooter(int32_t p, const UString& t, const plat::TRectF& r, bool& d) {
  if (FOnBeforeDrawFooter) FOnBeforeDrawFooter(this, p, t, r, FPDFGraphicsLib.get(), d);
}
void TDvxGeneralPDFLib::DoAfterDrawHeader(int32_t p, const UString& t, const plat::TRectF& r) {
  if (FOnAfterDrawHeader) FOnAfterDrawHeader(this, p, t, r, FPDFGraphicsLib.get());
}
void TDvxGeneralPDFLib::DoAfterDrawPageNumber(int32_t p, const UString& t, const plat::TRectF& r) {
  if (FOnAfterDrawPageNumber) FOnAfterDrawPageNumber(this, p, t, r, FPDFGraphicsLib.get());
}
void TDvxGeneralPDFLib::DoAfterDrawFooter(int32_t p, const UString& t, const plat::TRectF& r) {
  if (FOnAfterDrawFooter) FOnAfterDrawFooter(this, p, t, r, FPDFGraphicsLib.get());
}

// ---- factory service ----

namespace {
class TDvxGeneralPDFLibService : public TDvxPDFLibFactoryService {
 protected:
  std::shared_ptr<IDvxCustomPDFLib> DoCreatePDFLib() override { return std::make_shared<TDvxGeneralPDFLib>(); }
};
// One static slot is shared by registration and unregistration so both act on the same service
// instance.
std::shared_ptr<IInterface>& PDFLibService() {
  static std::shared_ptr<IInterface> service;
  return service;
}
}  // namespace

void RegisterPDFLibGeneralService() {
  RegisterModuleService(IDvxPDFLibGeneralService::IID, PDFLibService(),
                        [] { return std::make_shared<TDvxGeneralPDFLibService>(); });
}

void UnRegisterPDFLibGeneralService() { UnRegisterModuleService(IDvxPDFLibGeneralService::IID, PDFLibService()); }

}  // namespace pdf
