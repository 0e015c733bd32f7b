#pragma once
// What the workbook sees of a sheet drawing: its pictures (data, type,
// anchor, settings, replacing, clearing, deleting), the pictures of page
// headers and footers by name, the objects by index, path, name and shape
// id (anchors, names, properties, charts, deletion), their drawing order,
// the values of form controls, the description of a shape and its members,
// and the text of objects kept the same in the text box and in the
// DrawingML text.
//
// Two numberings, both from 0: objects follow the drawing's anchors (the
// order in which top-level shapes are drawn), pictures follow the property
// tables that show a picture of the workbook's store.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/CellAddress.h"
#include "engine/core/ClientAnchor.h"
#include "engine/core/MiscRecords.h"
#include "engine/core/RichString.h"
#include "engine/drawing/DrawingHyperlink.h"
#include "engine/drawing/DrawingRichString.h"
#include "engine/drawing/ImageProperties.h"
#include "engine/drawing/ObjectProperties.h"
#include "engine/drawing/ShapeProperties.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/UString.h"

namespace dzv {

class IAnchorSheet;
class IFormulaCellList;
class TParsedTokenList;
class IRowColSize;
class IWorkbookApi;
class TDzvChart;
class TEscherClientDataRecord;
class TEscherContainerRecord;
class TEscherDwgCache;
class TEscherOPTRecord;
class TEscherRecord;
class TEscherSpgrContainerRecord;
class TMsObj;
class TNoteList;
class TTXO;

// The bitmap a cleared picture shows: one white pixel, as a 44-byte
// device-independent bitmap (header and one padded row).
const plat::TBytes& PlaceholderBitmap();

// The name of a header or footer picture: "LH", "CH", "RH", "LF", "CF" or
// "RF" for positions 0 to 5 (empty for others), then "FIRST" for section 1
// and "EVEN" for section 2.
plat::UString GetHeaderFooterImageName(int32_t section, int32_t position);

// "\" and the position among the parent's children for each level from the
// patriarch down to container; core error 0 when a level cannot be found.
plat::UString GetObjectPath(const TEscherContainerRecord* container);

// The geometry to report for a geometry read from a package: the preset of
// its name made with its adjust values, itself when no preset has that
// name, none without a preset name.
TShapeGeomRef ResolvePresetGeometry(const TShapeGeomRef& geometry);

// The geometry text shape descriptions carry (a "shapeGeom" element), made
// by the drawing part writer, which installs it; without it the text stays
// empty.
using TShapeGeomXmlWriter = plat::UString (*)(const TShapeGeomRef& geometry);
void SetShapeGeomXmlWriter(TShapeGeomXmlWriter writer);

// The default caption font of check boxes, option buttons and group boxes
// put in front of text's runs when they do not begin at 0; other objects
// leave text alone.
TRichString ControlCaptionFont(const TRichString& text, IWorkbookApi* workbook, const TEscherRecord* clientData);

// The DrawingML text to store for a text box holding text with runCount
// runs before the caption font was added.
TDrawingRichString ChooseDrawingText(IWorkbookApi* workbook, const TDrawingRichString& drawingText,
                                     TDrawingAlignment alignment, int32_t runCount, const TRichString& text);

class TSheetDrawingObjects {
 public:
  // With the sheet's notes, deleting a comment's shape deletes its note.
  explicit TSheetDrawingObjects(TEscherDwgCache& cache, TNoteList* notes = nullptr) : cache_(cache), notes_(notes) {}

  // Pictures. Indexes at or beyond the count raise "Index out of range";
  // operations needing the drawing's tree on a sheet without one raise
  // xls message 20.
  int32_t ImageCount() const;
  TEscherOPTRecord* GetImageOPT(int32_t index) const;
  // Writes the picture's bytes and returns its type (0 EMF, 1 WMF, 2 JPEG,
  // 3 PNG, 4 bitmap); a path naming a shape without a picture writes
  // nothing and answers 8 (unknown).
  int32_t GetImage(int32_t index, const plat::UString& path, plat::TStream& stream) const;
  TCellAddressRange GetImageLinkedRange(IWorkbookApi* workbook, int32_t index, const plat::UString& path) const;
  std::unique_ptr<TImageProperties> GetImageProperties(IWorkbookApi* workbook, int32_t index) const;
  void SetImageProperties(int32_t index, const TImageProperties& properties, const IAnchorSheet* sheet);
  plat::UString GetImageName(int32_t index) const;
  // Empty bytes make it the placeholder picture.
  void SetImage(int32_t index, const plat::UString& path, const plat::TBytes& picture, int32_t imageType);
  void ClearImage(int32_t index);
  static void ClearImage(TEscherOPTRecord& opt);
  void DeleteImage(int32_t index);
  int32_t ImageToObjectIndex(int32_t imageIndex) const;
  int32_t ObjectToImageIndex(int32_t objectIndex) const;

  // Pictures of page headers and footers, by name; the newest of a name
  // wins.
  TEscherOPTRecord* FindHeaderFooterImage(int32_t section, int32_t position) const;
  // The picture type, or -1 when no picture has that name (nothing written).
  int32_t GetHeaderFooterImage(int32_t section, int32_t position, plat::TStream& stream) const;
  std::unique_ptr<THeaderOrFooterImageProperties> GetHeaderFooterImageProperties(int32_t section,
                                                                                  int32_t position) const;
  // Replaces the picture of that name and sets its size; false when there
  // is none (a new one is the picture adder's).
  bool SetHeaderFooterImage(int32_t section, int32_t position, const THeaderOrFooterImageProperties& properties,
                            const plat::TBytes& picture, int32_t imageType);
  void DeleteHeaderFooterImage(int32_t section, int32_t position);

  // Objects.
  int32_t ObjectCount() const;
  // The top-level shape or group container of an object.
  TEscherContainerRecord* GetObjectContainer(int32_t index) const;
  TEscherOPTRecord* GetObjectOPT(int32_t index) const;
  TEscherClientDataRecord* GetObjectClientData(int32_t index) const;
  plat::UString GetObjectName(int32_t index) const;
  int64_t GetObjectShapeId(int32_t index) const;
  // -2 when no top-level shape has that id.
  int32_t FindObjectByShapeId(int64_t shapeId) const;
  plat::UString FindObjectPath(const plat::UString& shapeName) const;
  std::vector<int64_t> GetShapeIdBlocks() const;
  // The container the path names (the index without a path); xls message
  // 58 when nothing matches.
  TEscherContainerRecord* ResolveObject(int32_t index, const plat::UString& path) const;
  // The first property table of the object (a group's own shape's).
  TEscherOPTRecord* FindObjectOPT(int32_t index, const plat::UString& path) const;
  // With the child anchor inside the groups; null without a table.
  TClientAnchor GetObjectAnchor(int32_t index, const plat::UString& path) const;
  void SetObjectAnchor(int32_t index, const plat::UString& path, const IAnchorSheet* sheet,
                       const TClientAnchor& anchor);
  // The anchor of a grouped shape on the sheet; null for no table.
  TClientAnchor GetObjectAbsoluteAnchor(const TEscherOPTRecord* opt, IRowColSize& sizes) const;
  TShapePropertiesRef GetObjectProperties(IWorkbookApi* workbook, int32_t index, const plat::UString& path,
                                          bool geometry) const;
  // None when no shape has that id.
  TShapePropertiesRef GetObjectPropertiesByShapeId(IWorkbookApi* workbook, bool geometry, int64_t shapeId) const;
  void SetObjectName(int32_t index, const plat::UString& path, const plat::UString& name);
  void SetObjectLongProperty(int32_t index, const plat::UString& path, int32_t propertyId, int64_t value);
  // In the Boolean group propertyId: the value bit b and its use bit b + 16.
  void SetObjectBoolProperty(int32_t index, const plat::UString& path, int32_t bit, bool value, int32_t propertyId);
  void SetObjectStringProperty(int32_t index, const plat::UString& path, int32_t propertyId,
                               const plat::UString& text);
  void SetObjectHyperlinkProperty(int32_t index, const plat::UString& path, int32_t propertyId,
                                  const TDrawingHyperlink& hyperlink);
  TDzvChart* GetChart(int32_t index, const plat::UString& path) const;
  // A comment's shape takes its note along (when the notes were given).
  void DeleteObject(int32_t index);
  void DeleteObjectByPath(int32_t index, const plat::UString& path);
  bool HasLegacyControls() const;
  TEscherClientDataRecord* FindClientDataByObjectId(int32_t objectId) const;

  // Drawing order; nothing for indexes outside the objects.
  void SendToBack(int32_t index);
  void BringToFront(int32_t index);
  void SendBackward(int32_t index);
  void BringForward(int32_t index);
  void SwapObjects(int32_t a, int32_t b);

  // Form controls: the first OBJ data of the object.
  int32_t GetCheckBoxState(int32_t index, const plat::UString& path) const;
  bool SetCheckBoxState(int32_t index, const plat::UString& path, int32_t state);
  bool IsRadioButtonChecked(int32_t index, const plat::UString& path) const;
  // Whether the button was found; position: its 1-based place in its group
  // when checked (0 when not grouped).
  bool SetRadioButton(int32_t index, const plat::UString& path, bool checked, IWorkbookApi* workbook,
                      int32_t& position);
  int32_t GetRadioButtonPosition(int32_t index, const plat::UString& path, IWorkbookApi* workbook) const;
  int32_t GetListSelection(int32_t index, const plat::UString& path) const;
  void SetListSelection(int32_t index, const plat::UString& path, int32_t selected);
  int32_t GetScrollValue(int32_t index, const plat::UString& path) const;
  void SetScrollValue(int32_t index, const plat::UString& path, int32_t value);
  TSpinProperties GetSpinProperties(int32_t index, const plat::UString& path) const;
  void SetSpinProperties(int32_t index, const plat::UString& path, const TSpinProperties& properties);
  // An option button answers the first button of its group's cell.
  TCellAddress GetLinkedCell(int32_t index, const plat::UString& path, IWorkbookApi* workbook) const;
  void SetLinkedCell(int32_t index, const plat::UString& path, IWorkbookApi* workbook, const TCellAddress& cell);
  TCellAddressRange GetInputRange(int32_t index, const plat::UString& path, IWorkbookApi* workbook) const;
  void SetInputRange(int32_t index, const plat::UString& path, IWorkbookApi* workbook,
                     const TCellAddressRange& range);

  // The macro formula of an object's OBJ data as text ("=" in front); none
  // clears it.
  plat::UString GetMacro(int32_t index, const plat::UString& path, IFormulaCellList* cells) const;
  void SetMacro(int32_t index, const plat::UString& path, std::unique_ptr<TParsedTokenList> tokens);
  // The text box of container shows what the formula gives; none unlinks
  // it. Nothing for a container without text box.
  static void SetTextBoxFormula(TEscherContainerRecord* container, std::unique_ptr<TParsedTokenList> tokens);

  // The description of container and its members; path is its object path.
  TShapePropertiesRef GetShapeProperties(IWorkbookApi* workbook, const TEscherContainerRecord* container,
                                         bool geometry, const plat::UString& path) const;

  // Object text. mode 0: plain text taken from drawingText; 1: the rich
  // string; 2: the drawing text. Without opt the object is found by index
  // or path; nothing happens for an object without property table.
  void SetObjectText(IWorkbookApi* workbook, TEscherOPTRecord* opt, int32_t mode,
                     const TObjectTextProperties* textProperties, const TDrawingRichString& drawingText,
                     const TRichString& richText, const plat::UString& path, int32_t index);
  static void SetObjectTextFromDrawingText(TEscherOPTRecord& opt, const TDrawingRichString& drawingText,
                                           const TObjectTextProperties* textProperties, const IShapeFont* fontRef,
                                           IWorkbookApi* workbook);
  // Writes the text box of container; text may come back with the caption
  // font added.
  static void SetTextInContainer(TEscherContainerRecord* container, TRichString& text,
                                 const TObjectTextProperties* textProperties, IWorkbookApi* workbook);
  static void ApplyTextProperties(const TObjectTextProperties* textProperties, TTXO& box);

 private:
  TEscherDwgCache& cache_;
  TNoteList* notes_ = nullptr;

  // Removes container from its parent; the notes of the comments in it go.
  void RemoveContainer(TEscherContainerRecord* container);

  TEscherSpgrContainerRecord* RequirePatriarch() const;
  void CheckImageIndex(int32_t index) const;
  // The property table of picture index, or of the object at path when one
  // is given.
  TEscherOPTRecord* PictureOPT(int32_t index, const plat::UString& path) const;
  void CheckObjectIndex(int32_t index) const;
  TMsObj* FindControl(int32_t index, const plat::UString& path, TEscherClientDataRecord** record = nullptr) const;
  void ReadShape(IWorkbookApi* workbook, const TEscherContainerRecord& container, bool geometry,
                 const plat::UString& path, std::vector<int64_t>& groupCoords, TShapeProperties& out) const;
};

}  // namespace dzv
