/*
 * Builds the component by registering the PDF services, asking the platform registry for the
 * writer factory and pairing the writer it creates with a drawing library. The constructor hands
 * the drawing library's three interfaces to the writer and gives the drawing library a back
 * pointer and a new-page callback into this object. The destructor undoes that wiring before
 * releasing both. Document calls and page-size changes pass straight to the writer.
 */
#include "pdf/PDFLib.h"

#include "pdf/GeneralPDFLib.h"
#include "pdf/RichTextLib.h"

namespace pdf {

void InitializePDFServices() {
  RegisterPDFLibGeneralService();
  RegisterPDFGraphicsLibGeneralService();
  RegisterPDFRichTextLibGeneralService();
}

void FinalizePDFServices() {
  // Unregisters in the reverse order of InitializePDFServices.
  UnRegisterPDFRichTextLibGeneralService();
  UnRegisterPDFGraphicsLibGeneralService();
  UnRegisterPDFLibGeneralService();
}

TDvxCustomPDFLib::TDvxCustomPDFLib() {
  InitializePDFServices();
  TDvxPDFLibPlatformServices* registry = TDvxPDFLibPlatformServices::Current();
  auto service =
      registry ? QueryInterface<IDvxPDFLibGeneralService>(registry->GetPlatformService(IDvxPDFLibGeneralService::IID))
               : nullptr;
  // Without a registry or a writer service the component cannot exist, so construction stops here
  // rather than leaving FPDFLib null.
  if (!service) throw EDvxPDFLibException("No PDF document writer is registered");
  FPDFLib = service->CreatePDFLib();
  FPDFGraphicsLib = std::make_unique<TDvxPDFGraphicsLib>(true);
  if (!FPDFGraphicsLib->GetPDFGraphicsLib()) throw EDvxPDFLibException("No PDF drawing library is registered");
  FPDFLib->SetPDFGraphicsLib(FPDFGraphicsLib->GetPDFGraphicsLib());
  FPDFLib->SetPDFGraphicsExLib(FPDFGraphicsLib->GetPDFGraphicsExLib());
  FPDFLib->SetPDFInitializationLib(FPDFGraphicsLib->GetPDFInitializationLib());
  if (auto init = FPDFGraphicsLib->GetPDFInitializationLib()) {
    init->SetPDFLib(FPDFLib.get());
    // The callback captures this, so the destructor must clear it before the object goes away.
    init->SetOnNotifyNewPage([this](const void*) { NewPage(); });
  }
}

TDvxCustomPDFLib::~TDvxCustomPDFLib() {
  // The drawing library's reference to the writer does not own it: clear it first.
  if (auto init = FPDFGraphicsLib ? FPDFGraphicsLib->GetPDFInitializationLib() : nullptr) {
    init->SetPDFLib(nullptr);
    init->SetOnNotifyNewPage(nullptr);
    init->SetOutput(nullptr);
  }
  if (FPDFLib) {
    FPDFLib->SetPDFGraphicsLib(nullptr);
    FPDFLib->SetPDFGraphicsExLib(nullptr);
    FPDFLib->SetPDFInitializationLib(nullptr);
  }
  // The writer is released before the drawing library it was pointing at.
  FPDFLib.reset();
  FPDFGraphicsLib.reset();
}

void TDvxCustomPDFLib::BeginDocument(const plat::UString& FileName) { FPDFLib->BeginDocument(FileName); }

void TDvxCustomPDFLib::NewPage() { FPDFLib->NewPage(); }

std::unique_ptr<plat::TMemoryStream> TDvxCustomPDFLib::EndDocument(bool AOpenInPDFReader) {
  // ClassName is virtual, so a TDvxPDFLib names "TDvxPDFLib.NewPage" in this message.
  if (FPDFLib->GetPageCount() == 0)
    throw EDvxPDFLibException(
        "There are no pages in this document, please add a minimum of one page to create a valid PDF document. "
        "Pages can be added by using \"" +
        std::string(ClassName()) + ".NewPage\".");
  return FPDFLib->EndDocument(AOpenInPDFReader);
}

void TDvxCustomPDFLib::SetMediaBox(const plat::TRectF& v) {
  FPDFLib->SetMediaBox(v);
  if (auto init = FPDFGraphicsLib->GetPDFInitializationLib()) {
    plat::TRectF box = FPDFLib->GetMediaBox();
    // The size comes from the box the writer stored, e.g. (0, 0, 595, 842) gives width 595 and
    // height 842.
    init->SetPageWidth(box.Right - box.Left);
    init->SetPageHeight(box.Bottom - box.Top);
  }
}

}  // namespace pdf
