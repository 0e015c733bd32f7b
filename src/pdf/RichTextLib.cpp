#include "pdf/RichTextLib.h"

namespace pdf {

namespace {
class TDvxGeneralPDFRichTextLibService : public IDvxPDFRichTextLibService {
 public:
  bool SupportsInterface(std::string_view iid) const override { return iid == IDvxPDFRichTextLibService::IID; }
  // The service keeps no reference to the libraries it makes.
  std::shared_ptr<IDvxCustomPDFRichTextLib> CreatePDFRichTextLib() override {
    return std::make_shared<TDvxGeneralPDFRichTextLib>();
  }
};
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
