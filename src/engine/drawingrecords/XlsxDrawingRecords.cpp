#include "engine/drawingrecords/XlsxDrawingRecords.h"

#include "platform/rtl/Exception.h"

namespace dzv {

std::unique_ptr<TXlsxObjectExtension> TXlsxWebExtension::Clone() const {
  auto copy = std::make_unique<TXlsxWebExtension>();
  copy->Kind = Kind;
  copy->Xml = Xml;
  if (Relationships) {
    try {
      copy->Relationships = Relationships->Clone();
    } catch (const plat::Exception&) {
      return nullptr;
    }
    if (!copy->Relationships) return nullptr;
  }
  return copy;
}

void TMutableDrawingTextProperties::InitFromDefault() {
  const TDrawingTextProperties d = TDrawingTextProperties::Create();
  Fill = d.Fill;
  Highlight = d.Highlight;
  Latin = d.Latin;
  EastAsian = d.EastAsian;
  ComplexScript = d.ComplexScript;
  Symbol = d.Symbol;
  Attributes = d.Attributes;
}

TDrawingTextProperties TMutableDrawingTextProperties::ToImmutable() const {
  TDrawingTextProperties p;
  p.Fill = Fill;
  p.Highlight = Highlight;
  p.Latin = Latin;
  p.EastAsian = EastAsian;
  p.ComplexScript = ComplexScript;
  p.Symbol = Symbol;
  p.Attributes = Attributes;
  return p;
}

}  // namespace dzv
