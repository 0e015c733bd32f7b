#pragma once
// The tertiary property table of a shape (record 0xF122): a property table
// of its own beside the shape's ordinary one, whose metroBlob property holds
// a small package with the shape's DrawingML and whose tooltip property the
// shape's hyperlink tooltip. The package is read on demand into the values
// below and handed to the ordinary table once the record is loaded.

#include <cstdint>
#include <memory>

#include "engine/core/ClientAnchor.h"
#include "engine/drawing/ShapeFill.h"
#include "engine/drawing/ShapeGeom.h"
#include "engine/drawing/ShapeLine.h"
#include "engine/drawing/ShapeOptionList.h"
#include "engine/drawing/ShapeProperties.h"
#include "engine/drawing/TxPr.h"
#include "engine/drawingrecords/EscherRecord.h"
#include "platform/rtl/UString.h"

namespace dzv {

class IWorkbookApi;
class TEscherOPTRecord;

inline constexpr int32_t kEscherTertiaryOPTId = 0xF122;
inline constexpr int32_t kTertiaryTooltip = 0x038D;
inline constexpr int32_t kTertiaryMetroBlob = 0x03A9;

class TEscherXlsxShapeRecord final : public TEscherDataRecord {
 public:
  TEscherXlsxShapeRecord(const TEscherRecordHeader& header, TEscherDwgGroupCache* groupCache,
                         TEscherDwgCache* dwgCache, TEscherContainerRecord* parent);
  // Version 3, instance 1, with the tooltip alone; loaded.
  static std::unique_ptr<TEscherXlsxShapeRecord> CreateWithTooltip(const plat::UString& text,
                                                                   TEscherDwgGroupCache* groupCache,
                                                                   TEscherDwgCache* dwgCache,
                                                                   TEscherContainerRecord* parent);
  // The engine writes no DrawingML package: none.
  static std::unique_ptr<TEscherXlsxShapeRecord> CreateWithMetroBlob() { return nullptr; }

  // The property table before this record in its shape container, until
  // AfterCreate has handed it the package's values (not owned).
  TEscherOPTRecord* LinkedOPT = nullptr;

  // Reads the tooltip and the package (message 20 for an entry past the
  // data; a package the reader cannot read raises the reader's errors). A
  // metroBlob reaching past the data is not read.
  void Parse(IWorkbookApi* workbook);
  bool IsParsed() const { return parsed_; }

  // Each parses first when needed.
  bool GetRotateTextWithShape(IWorkbookApi* workbook) { return Parsed(workbook, rotateTextWithShape_); }
  const plat::UString& GetTooltip(IWorkbookApi* workbook) { return Parsed(workbook, tooltip_); }
  const TShapeGeomRef& GetGeometry(IWorkbookApi* workbook) { return Parsed(workbook, geometry_); }
  const plat::UString& GetTitle(IWorkbookApi* workbook) { return Parsed(workbook, title_); }
  const plat::UString& GetDescription(IWorkbookApi* workbook) { return Parsed(workbook, description_); }
  const TTxPr& GetTextProperties(IWorkbookApi* workbook) { return Parsed(workbook, textProperties_); }
  int32_t GetShapeType(IWorkbookApi* workbook) { return Parsed(workbook, shapeType_); }
  const TChildAnchor& GetChildAnchor(IWorkbookApi* workbook) { return Parsed(workbook, childAnchor_); }
  const TShapeOptionListRef& GetShapeOptions(IWorkbookApi* workbook) { return Parsed(workbook, shapeOptions_); }
  const TShapeFillRef& GetFill(IWorkbookApi* workbook) { return Parsed(workbook, fill_); }
  const TShapeLineRef& GetLine(IWorkbookApi* workbook) { return Parsed(workbook, line_); }
  // The shape's font reference and the object's effect reference.
  const TShapeFontRef& GetShapeExtra(IWorkbookApi* workbook) { return Parsed(workbook, shapeExtra_); }
  const TShapeEffectsRef& GetObjectExtra(IWorkbookApi* workbook) { return Parsed(workbook, objectExtra_); }

  // With a linked table: the package's values into it, then the link goes.
  void AfterCreate(IWorkbookApi* workbook) override;
  // The text and a zero character as property 0x038D; empty removes it.
  void SetTooltip(const plat::UString& text);
  // With bytes: the property's complex data becomes the bytes and
  // extraLength zero bytes (a new entry goes before the first with a higher
  // number); without: the entry and its data go.
  void SetComplexProperty(int32_t id, const plat::TBytes* bytes, int32_t extraLength);
  // The engine writes no DrawingML package: nothing changes.
  void SetMetroBlob() {}

  std::unique_ptr<TEscherRecord> Clone() const override;

 private:
  void EnsureParsed(IWorkbookApi* workbook) {
    if (!parsed_) Parse(workbook);
  }
  template <typename T>
  const T& Parsed(IWorkbookApi* workbook, const T& value) {
    EnsureParsed(workbook);
    return value;
  }
  void ClearValues();
  void ReadPackage(const uint8_t* data, size_t size, IWorkbookApi* workbook);
  void CopyValuesTo(TEscherXlsxShapeRecord& copy) const;

  bool parsed_ = false;
  bool rotateTextWithShape_ = false;
  plat::UString tooltip_;
  TShapeGeomRef geometry_;
  plat::UString title_;
  plat::UString description_;
  TTxPr textProperties_;
  int32_t shapeType_ = 0;
  TChildAnchor childAnchor_;
  TShapeOptionListRef shapeOptions_;
  TShapeFillRef fill_;
  TShapeLineRef line_;
  TShapeFontRef shapeExtra_;
  TShapeEffectsRef objectExtra_;
};

// The first child of container that is a tertiary property table, or none.
TEscherXlsxShapeRecord* FindXlsxShapeRecord(const TEscherContainerRecord& container);

}  // namespace dzv
