#pragma once
// What the drawing layer hands to the .xlsx drawing reader and writer: the
// object extension of a web extension with its package part, the records
// that pair a chart or a web extension with the address of its part, and
// the run properties the DrawingML text reader fills field by field.

#include <cstdint>
#include <memory>

#include "engine/containers/FutureStorage.h"
#include "engine/core/DudoZovTypes.h"
#include "engine/drawing/DrawingText.h"
#include "engine/drawing/ObjectProperties.h"
#include "platform/rtl/UString.h"

namespace dzv {

class TSheet;
class TXlsxChartSpace;

// A web extension (extension kind 5) with the package relationships of its
// part.
class TXlsxWebExtension final : public TXlsxObjectExtension {
 public:
  TXlsxWebExtension() { Kind = 5; }
  std::unique_ptr<TPartsAndRelationships> Relationships;
  // A deep copy; none when the relationships cannot be copied.
  std::unique_ptr<TXlsxObjectExtension> Clone() const override;
};

// A sheet and a position on it.
struct TXlsxSheetAndIndex {
  int32_t Sheet = 0;
  int32_t Index = 0;
  TXlsxSheetAndIndex(int32_t sheet, int32_t index) : Sheet(sheet), Index(index) {}
};

// A chart whose reference a drawing part wrote: its part is written after
// the sheets, for the sheet whose drawing holds it.
struct TXlsxChartAndUri {
  // Absolute part name, as /xl/charts/chart1.xml.
  plat::UString Uri;
  // Not owned: the model's.
  const TXlsxChartSpace* ChartSpace = nullptr;
  TSheet* Sheet = nullptr;
  int32_t DrawingNumber = 0;
};

// A web extension whose reference a drawing part holds, queued until its
// kept parts are written: the relationship id of the reference, the part
// that holds it, and the kept parts (borrowed from the workbook's model).
struct TXlsxWebExtAndUri {
  plat::UString RelId;
  plat::UString SourcePart;
  const TPartsAndRelationships* Parts = nullptr;
  TXlsxWebExtAndUri(plat::UString relId, plat::UString sourcePart, const TPartsAndRelationships* parts)
      : RelId(std::move(relId)), SourcePart(std::move(sourcePart)), Parts(parts) {}
};

// Run properties built field by field, then frozen.
struct TMutableDrawingTextProperties {
  TFillStyleRef Fill;
  TLineStyleRef Line;
  TEffectPropertiesRef Effects;
  Nullable<TDrawingColor> Highlight;
  TDrawingUnderline Underline;
  Nullable<TThemeTextFont> Latin, EastAsian, ComplexScript, Symbol;
  TDrawingHyperlink HyperlinkClick, HyperlinkMouseOver;
  bool RightToLeft = false;
  TDrawingTextAttributes Attributes;

  void Clear() { *this = TMutableDrawingTextProperties(); }
  void InitFromDefault();
  TDrawingTextProperties ToImmutable() const;
};

}  // namespace dzv
