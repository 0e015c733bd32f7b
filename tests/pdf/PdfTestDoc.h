#pragma once
// A document writer wired to a drawing library, as the PDF component wires
// them, for tests that draw.

#include <memory>

#include "pdf/GeneralPDFLib.h"
#include "pdf/GraphicsLib.h"

namespace pdftest {

struct TestDoc {
  std::shared_ptr<pdf::TDvxGeneralPDFLib> lib = std::make_shared<pdf::TDvxGeneralPDFLib>();
  pdf::TDvxPDFGraphicsLib holder;
  pdf::IDvxCustomPDFGraphicsLib& g;

  // Header and footer are empty and set in face, like the drawing font.
  explicit TestDoc(const char16_t* face = u"DejaVu Sans") : g(*holder.GetPDFGraphicsLib()) {
    lib->SetPDFGraphicsLib(holder.GetPDFGraphicsLib());
    lib->SetPDFGraphicsExLib(holder.GetPDFGraphicsExLib());
    lib->SetPDFInitializationLib(holder.GetPDFInitializationLib());
    holder.GetPDFInitializationLib()->SetPDFLib(lib.get());
    lib->SetHeader(u"");
    lib->SetFooter(u"");
    lib->GetHeaderFont().SetName(face);
    lib->GetFooterFont().SetName(face);
    g.GetFont().SetName(face);
  }
  std::string End() {
    auto s = lib->EndDocument();
    return std::string(s->Bytes().begin(), s->Bytes().end());
  }
};

}  // namespace pdftest
