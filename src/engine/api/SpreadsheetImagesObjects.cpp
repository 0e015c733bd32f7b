// Pictures and drawing objects of the active sheet: header and footer
// pictures, picture data and settings, the sheet background, objects found
// by index, path, name and shape id, their anchors, descriptions, texts,
// shape options, form-control cells and macros, and their drawing order.
//
// Every operation checks the open file and its indexes before anything
// changes; the work is the sheet drawing's. The workbook counts pictures,
// objects, rows and columns from 1, the drawing from 0.

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/BgPicRecord.h"
#include "engine/biff8/RenderFactory.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/containers/Pictures.h"
#include "engine/core/CellRange.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/UIRectangle.h"
#include "engine/core/XlsMessages.h"
#include "engine/drawing/EmbeddedObjects.h"
#include "engine/drawing/ExcelObjectList.h"
#include "engine/drawing/ShapeProperties.h"
#include "engine/drawingrecords/ClientAnchorRecords.h"
#include "engine/drawingrecords/DrawingObjects.h"
#include "engine/drawingrecords/SheetDrawing.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/TextToTokens.h"

namespace dzv {

namespace {

// Gives the objects of the drawing held in sheet.HeaderImages, which keeps the header and footer
// pictures apart from sheet.Drawing.
TSheetDrawingObjects HeaderFooterObjectsOf(TSheet& sheet) {
  return TEscherDrawing::Of(sheet.HeaderImages.get()).Objects();
}

// Every anchor of a description and its members, depth first, made 1-based.
void IncObjectAnchors(TShapeProperties& properties) {
  // A null anchor is skipped and stays null.
  if (properties.ClientAnchor.IsNotNull()) properties.ClientAnchor = properties.ClientAnchor.Inc();
  for (int32_t i = 1; i <= properties.GetChildCount(); ++i)  // members count from 1
    if (const TShapePropertiesRef& child = properties.GetChild(i)) IncObjectAnchors(*child);
}

// A value in 16.16 fixed point: the integer part (which must fit 32 bits) in
// the high half, the fraction times 65536 in the low half, truncated towards
// zero as one number, so that -1.5 is -1.5 and not -0.5.
uint32_t FixedPoint16(double value) {
  // Example: 2.25 gives 147456 (0x24000). -1.5 gives -98304, which is stored as 0xFFFE8000.
  const double whole = std::trunc(value);
  // The negated test also rejects NaN. An integer part outside int32 raises ERangeError before the
  // product below could grow too large for int64.
  if (!(whole >= std::numeric_limits<int32_t>::min() && whole <= std::numeric_limits<int32_t>::max()))
    throw plat::ERangeError(u"Range check error");
  // Going through int64 lets a negative value wrap into the unsigned result as two's complement,
  // as in the -1.5 example.
  return static_cast<uint32_t>(static_cast<int64_t>(std::trunc(value * 65536.0)));
}

// Always throws an EDudoZovCoreException with code 0, whose message begins with the operation
// name, as in "RenderCells: drawing objects or cells into pictures is not supported.". Because it
// is marked noreturn, the int-returning render methods need no return after the call.
[[noreturn]] void RaiseRenderingNotSupported(const char* operation) {
  const std::string name(operation);
  throw EDudoZovCoreException(plat::UString(name.begin(), name.end()) +
                                  u": drawing objects or cells into pictures is not supported.",
                              0);
}

// The drawing's IEmbeddedObjects answered by the workbook's slots.
class TSpreadsheetEmbeddedObjects final : public IEmbeddedObjects {
 public:
  // Holds only a reference to the workbook; the workbook keeps the adapter in embeddedObjects_.
  explicit TSpreadsheetEmbeddedObjects(TSpreadsheet& book) : book_(book) {}

  // Goes through the convenience overload, so an empty path is used. A null result comes back as
  // null.
  std::shared_ptr<TShapeProperties> GetObjectProperties(int32_t index, bool geometry) override {
    std::shared_ptr<TShapeProperties> properties;
    book_.GetObjectProperties(index, properties, geometry);
    return properties;
  }
  void SetObjectText(int32_t index, const plat::UString& path, const plat::UString& text) override {
    book_.SetObjectText(index, path, text);
  }
  void SetObjectRichText(int32_t index, const plat::UString& path, const TRichString& text) override {
    book_.SetObjectRichText(index, path, text);
  }
  void SetObjectDrawingText(int32_t index, const plat::UString& path, const TDrawingRichString& text) override {
    book_.SetObjectDrawingText(index, path, text);
  }
  // Forwards with an empty path, deleting the top-level object at that index.
  void DeleteObject(int32_t index) override { book_.DeleteObject(index); }
  void GetImage(int32_t index, const plat::UString& path, bool byPath, plat::TStream& stream,
                TXlsImgType& imageType) override {
    book_.GetImage(index, path, byPath, stream, imageType);
  }
  int32_t GetObjectCount() override { return book_.GetObjectCount(); }

 private:
  // The workbook every call is forwarded to.
  TSpreadsheet& book_;
};

}  // namespace

TSheetDrawingObjects TDzvSpreadsheet::CheckedImages(TSheet& sheet, int32_t index) {
  // Counts pictures only, so callers then address the objects with index - 1 as a picture index,
  // not an object index.
  CheckParameterRange(index, 1, SheetImageCount(sheet), DzvParam::ImageIndex);
  return SheetObjects(sheet);
}

TSheetDrawingObjects TDzvSpreadsheet::CheckedObjects(TSheet& sheet, int32_t index) {
  // Counts all drawing objects, pictures included.
  CheckParameterRange(index, 1, SheetObjectCount(sheet), DzvParam::ObjectIndex);
  return SheetObjects(sheet);
}

// ---------------------------------------------------------------------------
// Conveniences of the base class

void TSpreadsheet::GetObjectProperties(int32_t index, std::shared_ptr<TShapeProperties>& properties, bool geometry) {
  // An empty path addresses the top-level object itself.
  GetObjectProperties(index, plat::UString(), properties, geometry);
}

void TSpreadsheet::DeleteObject(int32_t index) { DeleteObject(index, plat::UString()); }

IEmbeddedObjects& TSpreadsheet::EmbeddedObjects() {
  // Created on the first call and kept, so every later call returns the same adapter.
  if (!embeddedObjects_) embeddedObjects_ = std::make_shared<TSpreadsheetEmbeddedObjects>(*this);
  return *embeddedObjects_;
}

// ---------------------------------------------------------------------------
// Header and footer pictures (in the sheet's own header and footer drawing)

void TDzvSpreadsheet::GetHeaderFooterImage(int32_t section, int32_t pageKind, TXlsImgType& imageType,
                                           plat::TStream& stream) {
  TSheet& sheet = CheckedSheet();
  const auto* drawing = dynamic_cast<const TEscherDrawing*>(sheet.HeaderImages.get());
  // When the header drawing is not an escher drawing, stream and imageType are left as the caller
  // had them.
  if (drawing == nullptr) return;
  const int32_t type = drawing->Objects().GetHeaderFooterImage(pageKind, section, stream);
  // A negative type from the drawing means no picture; imageType is then left unchanged.
  if (type >= 0) imageType = static_cast<TXlsImgType>(type);
}

void TDzvSpreadsheet::GetHeaderFooterImageProperties(int32_t section, int32_t pageKind,
                                                     std::shared_ptr<THeaderOrFooterImageProperties>& properties) {
  TSheet& sheet = CheckedSheet();
  // Reset first, so the caller gets null when there is no escher drawing.
  properties.reset();
  const auto* drawing = dynamic_cast<const TEscherDrawing*>(sheet.HeaderImages.get());
  if (drawing == nullptr) return;
  properties = drawing->Objects().GetHeaderFooterImageProperties(pageKind, section);
}

void TDzvSpreadsheet::SetHeaderFooterImage(int32_t section, int32_t pageKind,
                                           const THeaderOrFooterImageProperties* properties, TXlsImgType imageType,
                                           const plat::TBytes* picture) {
  TSheet& sheet = CheckedSheet();
  // A null picture deletes the picture of that section and page kind instead of setting one.
  if (picture == nullptr) {
    HeaderFooterObjectsOf(sheet).DeleteHeaderFooterImage(pageKind, section);
    return;
  }
  // Missing properties become a default-constructed description.
  const THeaderOrFooterImageProperties given = properties != nullptr ? *properties : THeaderOrFooterImageProperties();
  // Replaced when the sheet has a picture of that name, else added.
  Model().SetHeaderFooterImage(activeSheet_ - 1, pageKind, section, given, *picture, static_cast<int32_t>(imageType));
}

// ---------------------------------------------------------------------------
// Pictures

void TDzvSpreadsheet::SetImage(int32_t index, const plat::TBytes& picture, const plat::UString& path, bool byPath,
                               TXlsImgType imageType) {
  TSheet& sheet = CheckedSheet();
  const auto type = static_cast<int32_t>(imageType);
  // With byPath false, index counts pictures only and the path is ignored.
  if (!byPath) {
    CheckParameterRange(index, 1, SheetImageCount(sheet), DzvParam::ImageIndex);
    SheetObjects(sheet).SetImage(index - 1, plat::UString(), picture, type);
    return;
  }
  // With byPath true, index counts all objects and is checked against the object count. With a
  // path, the object the path leads to is changed.
  CheckObjectIndexRange(path, index, 1, SheetObjectCount(sheet), DzvParam::ImageIndex);
  TSheetDrawingObjects objects = SheetObjects(sheet);
  if (!path.empty()) {
    objects.SetImage(index - 1, path, picture, type);
    return;
  }
  // Without a path, the object is mapped to its picture index. An object that is not a picture
  // gives a negative index and nothing is changed.
  const int32_t image = objects.ObjectToImageIndex(index - 1);
  if (image >= 0) objects.SetImage(image, plat::UString(), picture, type);
}

void TDzvSpreadsheet::SetImageProperties(int32_t index, const IImageProperties* properties) {
  TSheet& sheet = CheckedSheet();
  // The index is checked before the null test, so a bad index raises even when properties is null.
  TSheetDrawingObjects objects = CheckedImages(sheet, index);
  if (properties == nullptr) return;
  TImageProperties changed;
  // Only these three values are copied from the caller. The anchor is made 0-based; the other
  // fields of changed keep their defaults.
  changed.Anchor = properties->GetAnchor().Dec();
  changed.ShapeName = properties->GetShapeName();
  changed.AltText = properties->GetAltText();
  const TSheetAnchorSizes sizes(sheet);
  objects.SetImageProperties(index - 1, changed, &sizes);
}

void TDzvSpreadsheet::GetImageName(int32_t index, plat::UString& name) {
  TSheet& sheet = CheckedSheet();
  const TSheetDrawingObjects objects = CheckedImages(sheet, index);
  name = objects.GetImageName(index - 1);
}

// The whole description when the caller gave one, else a default picture
// with the caller's anchor and names; the drawing reads the orientation of a
// photo from its bytes.
void TDzvSpreadsheet::AddImage(const plat::TBytes& picture, TXlsImgType imageType,
                               const IImageProperties& properties) {
  CheckedSheet();
  // When the caller passed a full TImageProperties, its other fields are kept. The anchor and both
  // names are still taken through the interface.
  const auto* full = dynamic_cast<const TImageProperties*>(&properties);
  TImageProperties given = full != nullptr ? *full : TImageProperties();
  given.Anchor = properties.GetAnchor().Dec();
  given.ShapeName = properties.GetShapeName();
  given.AltText = properties.GetAltText();
  // The sheet is passed 0-based.
  Model().AddImage(activeSheet_ - 1, picture, static_cast<int32_t>(imageType), given);
}

void TDzvSpreadsheet::DeleteImage(int32_t index) {
  TSheet& sheet = CheckedSheet();
  TSheetDrawingObjects objects = CheckedImages(sheet, index);
  objects.DeleteImage(index - 1);
}

void TDzvSpreadsheet::ClearImage(int32_t index) {
  TSheet& sheet = CheckedSheet();
  TSheetDrawingObjects objects = CheckedImages(sheet, index);
  objects.ClearImage(index - 1);
}

void TDzvSpreadsheet::SetSheetBackground(const plat::TBytes* picture) {
  TSheet& sheet = CheckedSheet();
  // Null and empty bytes both remove the background.
  if (picture == nullptr || picture->empty()) {
    sheet.SetBackgroundPicture(nullptr);
    return;
  }
  // The picture type is detected from the bytes, not given by the caller.
  sheet.SetBackgroundPicture(TBgPicRecord::Create(GetImageType(*picture), *picture));
}

void TDzvSpreadsheet::GetSheetBackground(TXlsImgType& imageType, plat::TBytes& picture) {
  const TSheet& sheet = CheckedSheet();
  // Unknown and empty are what the caller gets when the sheet has no background.
  imageType = TXlsImgType::Unknown;
  picture.clear();
  if (sheet.BgPic) sheet.BgPic->GetPicture(imageType, picture);
}

int32_t TDzvSpreadsheet::GetObjectIndexOfImage(int32_t index) {
  TSheet& sheet = CheckedSheet();
  const TSheetDrawingObjects objects = CheckedImages(sheet, index);
  // Adding 1 turns the drawing's 0-based object index back to the caller's count.
  return objects.ImageToObjectIndex(index - 1) + 1;
}

int32_t TDzvSpreadsheet::GetImageIndexOfObject(int32_t index) {
  TSheet& sheet = CheckedSheet();
  const TSheetDrawingObjects objects = CheckedObjects(sheet, index);
  // An object that is not a picture gets a negative index from the drawing, which comes back as 0
  // or less.
  return objects.ObjectToImageIndex(index - 1) + 1;
}

// ---------------------------------------------------------------------------
// Objects by index, name and shape id

void TDzvSpreadsheet::GetObjectName(int32_t index, plat::UString& name) {
  TSheet& sheet = CheckedSheet();
  const TSheetDrawingObjects objects = CheckedObjects(sheet, index);
  name = objects.GetObjectName(index - 1);
}

int64_t TDzvSpreadsheet::GetObjectShapeId(int32_t index) {
  TSheet& sheet = CheckedSheet();
  const TSheetDrawingObjects objects = CheckedObjects(sheet, index);
  return objects.GetObjectShapeId(index - 1);
}

void TDzvSpreadsheet::FindObjectPath(const plat::UString& name, plat::UString& path) {
  const TSheet& sheet = CheckedSheet();
  // Cleared first, so the path stays empty when the sheet has no escher drawing.
  path.clear();
  if (const auto* drawing = dynamic_cast<const TEscherDrawing*>(sheet.Drawing.get()))
    path = drawing->Objects().FindObjectPath(name);
}

int32_t TDzvSpreadsheet::FindObjectByShapeId(int64_t shapeId) {
  const TSheet& sheet = CheckedSheet();
  const auto* drawing = dynamic_cast<const TEscherDrawing*>(sheet.Drawing.get());
  if (drawing == nullptr) return -1;
  const int32_t found = drawing->Objects().FindObjectByShapeId(shapeId);
  // Not found is -1 for the caller too; a found object becomes 1-based.
  return found < 0 ? -1 : found + 1;
}

void TDzvSpreadsheet::GetObjectAnchor(int32_t index, const plat::UString& path, TClientAnchor& anchor) {
  TSheet& sheet = CheckedSheet();
  CheckObjectIndexRange(path, index, 1, SheetObjectCount(sheet), DzvParam::ObjectIndex);
  const TSheetDrawingObjects objects = SheetObjects(sheet);
  anchor = objects.GetObjectAnchor(index - 1, path);
  // A null anchor is returned as it is; others are shifted to the caller's 1-based rows and
  // columns.
  if (anchor.IsNotNull()) anchor = anchor.Inc();
}

void TDzvSpreadsheet::SetObjectAnchor(int32_t index, const plat::UString& path, const TClientAnchor& anchor) {
  TSheet& sheet = CheckedSheet();
  CheckObjectIndexRange(path, index, 1, SheetObjectCount(sheet), DzvParam::ObjectIndex);
  TSheetDrawingObjects objects = SheetObjects(sheet);
  const TSheetAnchorSizes sizes(sheet);
  // The caller's 1-based anchor is made 0-based for the drawing, which also gets the sheet's
  // sizes.
  objects.SetObjectAnchor(index - 1, path, &sizes, anchor.Dec());
}

void TDzvSpreadsheet::GetObjectProperties(int32_t index, const plat::UString& path,
                                          std::shared_ptr<TShapeProperties>& properties, bool geometry) {
  TSheet& sheet = CheckedSheet();
  CheckObjectIndexRange(path, index, 1, SheetObjectCount(sheet), DzvParam::ObjectIndex);
  const TSheetDrawingObjects objects = SheetObjects(sheet);
  properties = objects.GetObjectProperties(this, index - 1, path, geometry);
  // The whole description tree is made 1-based, the same counting SetObjectAnchor and AddAutoShape
  // take.
  if (properties) IncObjectAnchors(*properties);
}

void TDzvSpreadsheet::GetObjectPropertiesByShapeId(bool geometry, std::shared_ptr<TShapeProperties>& properties,
                                                   int64_t shapeId) {
  const TSheet& sheet = CheckedSheet();
  properties.reset();
  const auto* drawing = dynamic_cast<const TEscherDrawing*>(sheet.Drawing.get());
  // Null without a drawing or with an empty one.
  if (drawing == nullptr || drawing->IsEmpty()) return;
  properties = drawing->Objects().GetObjectPropertiesByShapeId(this, geometry, shapeId);
  if (properties) IncObjectAnchors(*properties);
}

// ---------------------------------------------------------------------------
// Object texts, names and shape options

void TDzvSpreadsheet::SetObjectText(int32_t index, const plat::UString& path, const plat::UString& text) {
  TSheet& sheet = CheckedSheet();
  CheckObjectIndexRange(path, index, 1, SheetObjectCount(sheet), DzvParam::ObjectIndex);
  TSheetDrawingObjects objects = SheetObjects(sheet);
  // The three text setters differ only in this integer and in which text is filled. 0 passes the
  // plain text made a drawing string, 1 the rich string, and 2 the drawing string as given; the
  // unused text goes empty.
  objects.SetObjectText(this, nullptr, 0, nullptr, TDrawingRichString::FromText(text), TRichString(), path,
                        index - 1);
}

void TDzvSpreadsheet::SetObjectRichText(int32_t index, const plat::UString& path, const TRichString& text) {
  TSheet& sheet = CheckedSheet();
  CheckObjectIndexRange(path, index, 1, SheetObjectCount(sheet), DzvParam::ObjectIndex);
  TSheetDrawingObjects objects = SheetObjects(sheet);
  objects.SetObjectText(this, nullptr, 1, nullptr, TDrawingRichString(), text, path, index - 1);
}

void TDzvSpreadsheet::SetObjectDrawingText(int32_t index, const plat::UString& path, const TDrawingRichString& text) {
  TSheet& sheet = CheckedSheet();
  CheckObjectIndexRange(path, index, 1, SheetObjectCount(sheet), DzvParam::ObjectIndex);
  TSheetDrawingObjects objects = SheetObjects(sheet);
  objects.SetObjectText(this, nullptr, 2, nullptr, text, TRichString(), path, index - 1);
}

void TDzvSpreadsheet::SetObjectName(int32_t index, const plat::UString& path, const plat::UString& name) {
  TSheet& sheet = CheckedSheet();
  CheckObjectIndexRange(path, index, 1, SheetObjectCount(sheet), DzvParam::ObjectIndex);
  TSheetDrawingObjects objects = SheetObjects(sheet);
  objects.SetObjectName(index - 1, path, name);
}

void TDzvSpreadsheet::SetObjectStringOption(int32_t index, const plat::UString& path, const plat::UString& text,
                                           int32_t optionId) {
  TSheet& sheet = CheckedSheet();
  CheckObjectIndexRange(path, index, 1, SheetObjectCount(sheet), DzvParam::ObjectIndex);
  TSheetDrawingObjects objects = SheetObjects(sheet);
  objects.SetObjectStringProperty(index - 1, path, optionId, text);
}

void TDzvSpreadsheet::SetObjectIntegerOption(int32_t index, const plat::UString& path, int64_t value,
                                            int32_t optionId) {
  TSheet& sheet = CheckedSheet();
  CheckObjectIndexRange(path, index, 1, SheetObjectCount(sheet), DzvParam::ObjectIndex);
  TSheetDrawingObjects objects = SheetObjects(sheet);
  objects.SetObjectLongProperty(index - 1, path, optionId, value);
}

void TDzvSpreadsheet::SetObjectNumberOption(int32_t index, const plat::UString& path, double value,
                                           int32_t optionId) {
  TSheet& sheet = CheckedSheet();
  CheckObjectIndexRange(path, index, 1, SheetObjectCount(sheet), DzvParam::ObjectIndex);
  TSheetDrawingObjects objects = SheetObjects(sheet);
  // Numbers go through the same long setter as integers, as 16.16 fixed point; for example, 0.5 is
  // stored as 32768. Values whose integer part is outside int32 raise a range error.
  objects.SetObjectLongProperty(index - 1, path, optionId, FixedPoint16(value));
}

void TDzvSpreadsheet::SetObjectFlagOption(int32_t index, const plat::UString& path, bool value, int32_t bit,
                                         int32_t optionId) {
  TSheet& sheet = CheckedSheet();
  CheckObjectIndexRange(path, index, 1, SheetObjectCount(sheet), DzvParam::ObjectIndex);
  TSheetDrawingObjects objects = SheetObjects(sheet);
  // Note the argument order here: bit and value come before the option id.
  objects.SetObjectBoolProperty(index - 1, path, bit, value, optionId);
}

void TDzvSpreadsheet::SetObjectHyperlinkOption(int32_t index, const plat::UString& path,
                                              const TDrawingHyperlink& hyperlink, int32_t optionId) {
  TSheet& sheet = CheckedSheet();
  CheckObjectIndexRange(path, index, 1, SheetObjectCount(sheet), DzvParam::ObjectIndex);
  TSheetDrawingObjects objects = SheetObjects(sheet);
  objects.SetObjectHyperlinkProperty(index - 1, path, optionId, hyperlink);
}

// ---------------------------------------------------------------------------
// Adding, deleting and finding objects

// The description's anchor is 1-based, as the caller gave it; the sheet
// raises core error 169 for none.
int32_t TDzvSpreadsheet::AddAutoShape(const TShapeProperties* properties) {
  TSheet& sheet = CheckedSheet();
  const int32_t kind = GetActiveSheetKind();
  // Only sheet kinds 0 and 1 take shapes. Any other kind returns -1 without adding anything.
  if (kind != 0 && kind != 1) return -1;
  return sheet.AddShape(this, activeSheet_ - 1, properties);
}

void TDzvSpreadsheet::DeleteObject(int32_t index, const plat::UString& path) {
  TSheet& sheet = CheckedSheet();
  CheckObjectIndexRange(path, index, 1, SheetObjectCount(sheet), DzvParam::ObjectIndex);
  TSheetDrawingObjects objects = SheetObjects(sheet);
  // An empty path deletes the top-level object. With a path, only the object the path leads to is
  // deleted.
  if (path.empty())
    objects.DeleteObject(index - 1);
  else
    objects.DeleteObjectByPath(index - 1, path);
}

// An object lies in the range when both its corner cells do.
void TDzvSpreadsheet::GetObjectsInRange(const TXlsCellRange& range, TExcelObjectList& objects) {
  const TSheet& sheet = CheckedSheet();
  const auto* drawing = dynamic_cast<const TEscherDrawing*>(sheet.Drawing.get());
  // Nothing is added to objects when there is no drawing or it is empty.
  if (drawing == nullptr || drawing->IsEmpty()) return;
  const TSheetDrawingObjects found = drawing->Objects();
  // Corners are put in order and made 0-based to compare with the drawing's anchors; for example,
  // rows 5 to 2 become 1 to 4.
  const int32_t top = std::min(range.Top, range.Bottom) - 1, bottom = std::max(range.Top, range.Bottom) - 1;
  const int32_t left = std::min(range.Left, range.Right) - 1, right = std::max(range.Left, range.Right) - 1;
  for (int32_t n = 0; n < found.ObjectCount(); ++n) {
    const TClientAnchor anchor = found.GetObjectAnchor(n, plat::UString());
    // Objects without an anchor never count as inside.
    if (anchor.IsNull()) continue;
    if (anchor.Row1 >= top && anchor.Row1 <= bottom && anchor.Row2 >= top && anchor.Row2 <= bottom &&
        anchor.Col1 >= left && anchor.Col1 <= right && anchor.Col2 >= left && anchor.Col2 <= right)
      objects.Add(n + 1, found.GetObjectShapeId(n));
  }
}

// ---------------------------------------------------------------------------
// Form-control cells and macros

void TDzvSpreadsheet::GetObjectLinkedCell(int32_t index, const plat::UString& path, TCellAddress& cell) {
  TSheet& sheet = CheckedSheet();
  CheckObjectIndexRange(path, index, 1, SheetObjectCount(sheet), DzvParam::ObjectIndex);
  const TSheetDrawingObjects objects = SheetObjects(sheet);
  cell = objects.GetLinkedCell(index - 1, path, this);
}

void TDzvSpreadsheet::SetObjectLinkedCell(int32_t index, const plat::UString& path, const TCellAddress& cell) {
  TSheet& sheet = CheckedSheet();
  CheckObjectIndexRange(path, index, 1, SheetObjectCount(sheet), DzvParam::ObjectIndex);
  TSheetDrawingObjects objects = SheetObjects(sheet);
  objects.SetLinkedCell(index - 1, path, this, cell);
}

void TDzvSpreadsheet::GetObjectInputRange(int32_t index, const plat::UString& path, TCellAddressRange& range) {
  TSheet& sheet = CheckedSheet();
  CheckObjectIndexRange(path, index, 1, SheetObjectCount(sheet), DzvParam::ObjectIndex);
  const TSheetDrawingObjects objects = SheetObjects(sheet);
  range = objects.GetInputRange(index - 1, path, this);
}

void TDzvSpreadsheet::SetObjectInputRange(int32_t index, const plat::UString& path, const TCellAddressRange& range) {
  TSheet& sheet = CheckedSheet();
  CheckObjectIndexRange(path, index, 1, SheetObjectCount(sheet), DzvParam::ObjectIndex);
  TSheetDrawingObjects objects = SheetObjects(sheet);
  objects.SetInputRange(index - 1, path, this, range);
}

void TDzvSpreadsheet::GetObjectMacro(int32_t index, const plat::UString& path, plat::UString& macro) {
  TSheet& sheet = CheckedSheet();
  CheckObjectIndexRange(path, index, 1, SheetObjectCount(sheet), DzvParam::ObjectIndex);
  const TSheetDrawingObjects objects = SheetObjects(sheet);
  macro = objects.GetMacro(index - 1, path, sheet.Cells.get());
}

// The macro is a formula of the active sheet: "=" and the text; a name it
// uses that the workbook does not define yet is added.
void TDzvSpreadsheet::SetObjectMacro(int32_t index, const plat::UString& path, const plat::UString* macro) {
  TSheet& sheet = CheckedSheet();
  CheckObjectIndexRange(path, index, 1, SheetObjectCount(sheet), DzvParam::ObjectIndex);
  TSheetDrawingObjects objects = SheetObjects(sheet);
  if (macro == nullptr) {
    // A null macro clears the object's macro.
    objects.SetMacro(index - 1, path, nullptr);
    return;
  }
  // New names are allowed only while parsing. The previous setting is restored on both the normal
  // and the thrown path, so a failed parse leaves the setting as it was.
  const bool allowedNames = allowNewNamesInFormulas_;
  allowNewNamesInFormulas_ = true;
  std::unique_ptr<TParsedTokenList> tokens;
  try {
    TA1Scope a1(*this);
    // The text gets a leading "=", so "Macro1" is parsed as "=Macro1".
    TFormulaConvertTextToInternal parser(this, u"=" + *macro, activeSheet_);
    parser.Parse();
    tokens = parser.TakeParsedTokens();
  } catch (...) {
    allowNewNamesInFormulas_ = allowedNames;
    throw;
  }
  allowNewNamesInFormulas_ = allowedNames;
  // The tokens reach the object only after a successful parse, so a parse error leaves the old
  // macro in place.
  objects.SetMacro(index - 1, path, std::move(tokens));
}

// ---------------------------------------------------------------------------
// Pictures of objects and cells, and the size of a block of cells

int32_t TDzvSpreadsheet::RenderObject(int32_t index, const plat::UString& path, const TShapeProperties* /*properties*/,
                                      plat::TStream& /*stream*/) {
  TSheet& sheet = CheckedSheet();
  // The index and path are still checked, so a bad one raises its own error before the
  // not-supported one.
  CheckObjectIndexRange(path, index, 1, SheetObjectCount(sheet), DzvParam::ObjectIndex);
  if (!path.empty()) SheetObjects(sheet).ResolveObject(index - 1, path);  // message 58 when it leads nowhere
  // Every call ends here with the not-supported exception; no picture is written to the stream.
  RaiseRenderingNotSupported("RenderObject");
}

int32_t TDzvSpreadsheet::RenderCells(int32_t row1, int32_t col1, int32_t row2, int32_t col2,
                                     plat::TStream& /*stream*/) {
  CheckActiveSheet();
  // Rows and columns are checked first, so an out-of-range one raises its own error before the
  // not-supported one.
  CheckRow(row1, false);
  CheckRow(row2, false);
  CheckCol(col1, false);
  CheckCol(col2, false);
  RaiseRenderingNotSupported("RenderCells");
}

TUIRectangle TDzvSpreadsheet::CalcCellRangeSize(int32_t row1, int32_t col1, int32_t row2, int32_t col2,
                                                bool includeMargins) {
  CheckActiveSheet();
  CheckRow(row1, false);
  CheckRow(row2, false);
  CheckCol(col1, false);
  CheckCol(col2, false);
  // Unlike rendering, measuring is carried out by the render factory. The corners are passed
  // 1-based and in the order given.
  return TRenderFactory::GetFactory().CalcCellRangeSize(*this, row1, col1, row2, col2, includeMargins);
}

void TDzvSpreadsheet::RenderObjectAsSVG(int32_t index, const plat::UString& path, plat::TStream& /*stream*/) {
  TSheet& sheet = CheckedSheet();
  CheckObjectIndexRange(path, index, 1, SheetObjectCount(sheet), DzvParam::ObjectIndex);
  if (!path.empty()) SheetObjects(sheet).ResolveObject(index - 1, path);  // message 58 when it leads nowhere
  RaiseRenderingNotSupported("RenderObjectAsSVG");
}

void TDzvSpreadsheet::RenderObjectAsSVG(const TShapeProperties& /*properties*/, plat::TStream& /*stream*/) {
  // Only the active sheet is checked; the description is never read.
  CheckActiveSheet();
  RaiseRenderingNotSupported("RenderObjectAsSVG");
}

// ---------------------------------------------------------------------------
// Drawing order

void TDzvSpreadsheet::SendObjectToBack(int32_t index) {
  TSheet& sheet = CheckedSheet();
  // These reorder by object index, not picture index, so the check is against the object count.
  TSheetDrawingObjects objects = CheckedObjects(sheet, index);
  objects.SendToBack(index - 1);
}

void TDzvSpreadsheet::BringObjectToFront(int32_t index) {
  TSheet& sheet = CheckedSheet();
  TSheetDrawingObjects objects = CheckedObjects(sheet, index);
  objects.BringToFront(index - 1);
}

void TDzvSpreadsheet::BringObjectForward(int32_t index) {
  TSheet& sheet = CheckedSheet();
  TSheetDrawingObjects objects = CheckedObjects(sheet, index);
  objects.BringForward(index - 1);
}

void TDzvSpreadsheet::SendObjectBackward(int32_t index) {
  TSheet& sheet = CheckedSheet();
  TSheetDrawingObjects objects = CheckedObjects(sheet, index);
  objects.SendBackward(index - 1);
}

}  // namespace dzv
