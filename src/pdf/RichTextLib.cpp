/*
 * Supplies the shared default attributes of the general rich text library and its file-based
 * picture setter. It also provides a factory service that the module registers under the
 * IDvxPDFRichTextLibService IID. CreatePDFRichTextLib registers that service on each call, then
 * asks the current platform services for it. It returns nullptr when there is no current registry
 * or when the registry's answer does not support the service interface.
 */
#include "pdf/RichTextLib.h"

#include "platform/graphics/Bitmap.h"

namespace pdf {

const TDvxPDFRichTextLibAttributeValue& TDvxGeneralPDFRichTextLib::Defaults() {
  static const TDvxPDFRichTextLibAttributeValue defaults;
  return defaults;
}

void TDvxGeneralPDFRichTextLib::SetBitmapFile(int32_t AStart, int32_t ALength, const plat::UString& AFileName,
                                              float ALineHeight) {
  plat::TBitmap picture;
  // The file name is converted to a UTF-8 path. Loading is not guarded here, so its errors reach
  // the caller.
  picture.LoadFromFile(std::filesystem::path(plat::ToUtf8(AFileName)));
  SetBitmap(AStart, ALength, picture, ALineHeight);
}

namespace {
class TDvxGeneralPDFRichTextLibService : public TDvxPDFRichTextLibFactoryService {
 protected:
  std::shared_ptr<IDvxCustomPDFRichTextLib> DoCreatePDFRichTextLib() override {
    return std::make_shared<TDvxGeneralPDFRichTextLib>();
  }
};
// A single process-wide slot for the service object, which registration and unregistration both
// use.
std::shared_ptr<IInterface>& RichTextService() {
  static std::shared_ptr<IInterface> service;
  return service;
}
}  // namespace

void RegisterPDFRichTextLibGeneralService() {
  RegisterModuleService(IDvxPDFRichTextLibService::IID, RichTextService(),
                        [] { return std::make_shared<TDvxGeneralPDFRichTextLibService>(); });
}

void UnRegisterPDFRichTextLibGeneralService() {
  UnRegisterModuleService(IDvxPDFRichTextLibService::IID, RichTextService());
}

std::shared_ptr<IDvxCustomPDFRichTextLib> CreatePDFRichTextLib() {
  RegisterPDFRichTextLibGeneralService();
  TDvxPDFLibPlatformServices* registry = TDvxPDFLibPlatformServices::Current();
  if (!registry) return nullptr;
  auto service =
      QueryInterface<IDvxPDFRichTextLibService>(registry->GetPlatformService(IDvxPDFRichTextLibService::IID));
  return service ? service->CreatePDFRichTextLib() : nullptr;
}

}  // namespace pdf
