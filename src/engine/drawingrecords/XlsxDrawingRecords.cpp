/*
 * Copies a web extension's kind, kept XML and relationships, and turns run properties into and out
 * of the immutable record. The copy is null when cloning the relationships throws a platform
 * exception or yields nothing. The builder's defaults come from a record created with every
 * reference null and every other value empty.
 */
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
    // A clone that gives null without throwing also voids the whole copy.
    if (!copy->Relationships) return nullptr;
  }
  return copy;
}

void TMutableDrawingTextProperties::InitFromDefault() {
  // Every field is taken from this one record, so the defaults match what Create makes of empty
  // input.
  const TDrawingTextProperties d = TDrawingTextProperties::Create(
      nullptr, nullptr, nullptr, {}, {}, {}, {}, {}, {}, {}, {}, false, TDrawingTextAttributes::Empty());
  Fill = d.Fill;
  Line = d.Line;
  Effects = d.Effects;
  Highlight = d.Highlight;
  Underline = d.Underline;
  Latin = d.Latin;
  EastAsian = d.EastAsian;
  ComplexScript = d.ComplexScript;
  Symbol = d.Symbol;
  HyperlinkClick = d.HyperlinkClick;
  HyperlinkMouseOver = d.HyperlinkMouseOver;
  RightToLeft = d.RightToLeft;
  Attributes = d.Attributes;
}

TDrawingTextProperties TMutableDrawingTextProperties::ToImmutable() const {
  return TDrawingTextProperties::Create(Fill, Line, Effects, Highlight, Underline, Latin, EastAsian, ComplexScript,
                                        Symbol, HyperlinkClick, HyperlinkMouseOver, RightToLeft, Attributes);
}

}  // namespace dzv
