/*
 * Writes the DrawingML drawing part of an .xlsx package for one sheet from the sheet's Escher
 * record model. NeedsDrawingPart and TraceObjectsLeftOut decide in advance whether any object will
 * go into a part. WriteDrawingPart then opens the part and sends each object through
 * WriteAnchoredObject, WriteAnchor and WriteMarker. Pictures are related through
 * WriteImageReference or UseStoredPicture, which record the stored ones they use in
 * usedStoredPictures_. WriteStoredPictures writes those media parts afterwards, so it must run
 * after every part that uses them. sizes_ holds the row and column measures of the sheet being
 * written, and linkedImageIds_ holds the numbers already given an image relationship.
 */
#include "engine/charts/XlsxDrawingWriter.h"

#include <memory>
#include <utility>

#include "engine/biff8/RowColSize.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/charts/ChartDef.h"
#include "engine/containers/OpenXmlNamespaces.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/containers/OpenXmlWriter.h"
#include "engine/containers/PictureParts.h"
#include "engine/core/CellAddress.h"
#include "engine/core/DudoZovTrace.h"
#include "engine/core/DzvMath.h"
#include "engine/core/ExcelMetrics.h"
#include "engine/core/StrUtils.h"
#include "engine/drawing/DrawingMeasures.h"
#include "engine/drawingrecords/BlipStore.h"
#include "engine/drawingrecords/MsObj.h"
#include "engine/drawingrecords/NoteRecords.h"
#include "engine/drawingrecords/SheetDrawing.h"
#include "engine/drawingrecords/XlsxDrawingLoader.h"
#include "engine/drawingrecords/XlsxDrawingRecords.h"

namespace dzv {

namespace {

// WriteDrawingPart appends the drawing number and ".xml" to this, so drawing 2 becomes
// "/xl/drawings/drawing2.xml".
constexpr char16_t kDrawingPartPrefix[] = u"/xl/drawings/drawing";
constexpr char16_t kDrawingContentType[] = u"application/vnd.openxmlformats-officedocument.drawing+xml";

int64_t PixelsToEmu(double pixels) { return TDrawingCoordinate::FromPixels(pixels).GetEmu(); }

// A marker's offsets in EMU: dx in 1/1,024 of its column, dy in 1/255 of its
// row, in whole pixels. A corner in a hidden column or row has none, unless
// the anchor keeps the offset a drawing part gave it there: then it is a
// share of the cell as shown, written as the length it was read as.
int64_t MarkerDxEmu(const TClientAnchor& anchor, IRowColSize& sizes, int32_t col, int32_t dx) {
  // For example, dx 512 in a 64-pixel column gives 512 * 64 / 1024 = 32 pixels, which is rounded
  // and then converted to EMU.
  const double width = anchor.HiddenCellOffsetsKept ? ExcelMetrics::ColWidthPixelsShown(sizes, col)
                                                    : ExcelMetrics::ColWidthPixels(sizes, col);
  return PixelsToEmu(RoundToInt(dx * width / 1024));
}
int64_t MarkerDyEmu(const TClientAnchor& anchor, IRowColSize& sizes, int32_t row, int32_t dy) {
  // For example, dy 128 in a 20-pixel row gives 128 * 20 / 255 ≈ 10.04, which rounds to 10 pixels.
  const double height = anchor.HiddenCellOffsetsKept ? ExcelMetrics::RowHeightPixelsShown(sizes, row)
                                                     : ExcelMetrics::RowHeightPixels(sizes, row);
  return PixelsToEmu(RoundToInt(dy * height / 255));
}

// Only a non-empty Escher drawing group yields a blip store; a null group, a group of another kind
// or an empty one gives null.
TEscherBStoreRecord* StoreOf(TDrawingGroup* group) {
  auto* escher = dynamic_cast<TEscherDrawingGroup*>(group);
  return escher != nullptr && !escher->IsEmpty() ? escher->GetBStore() : nullptr;
}

// A missing store counts as 0 pictures, so the numbering in the constructor simply skips that
// store.
int32_t StoreCount(TDrawingGroup* group) {
  const TEscherBStoreRecord* store = StoreOf(group);
  return store != nullptr ? store->GetBlipCount() : 0;
}

// The drawing of a sheet as the record model holds it, or none.
TEscherDrawing* EscherDrawingOf(const TSheet& sheet) {
  // A drawing of another kind, or an empty one, counts as none.
  auto* drawing = dynamic_cast<TEscherDrawing*>(sheet.Drawing.get());
  return drawing != nullptr && !drawing->IsEmpty() ? drawing : nullptr;
}

// The sheet anchor of an object (1-based); null for one inside a group.
TClientAnchor SheetAnchorOf(const TEscherOPTRecord& opt) {
  std::vector<int64_t> groupCoords;
  TClientAnchor anchor;
  TChildAnchor child;
  // GetAnchors fills the group, sheet and child anchors; only the sheet anchor is used here.
  opt.GetAnchors(groupCoords, anchor, child);
  // A null anchor is returned unchanged so callers can still test IsNull; any other anchor is
  // shifted to 1-based by Inc.
  return anchor.IsNull() ? anchor : anchor.Inc();
}

}  // namespace

// Saves the writer's main prefix and sets a new one; the destructor puts the saved prefix back
// when the scope ends.
TXlsxPrefixScope::TXlsxPrefixScope(TOpenXmlWriter& writer, plat::UStringView prefix)
    : writer_(writer), saved_(writer.MainPrefix) {
  writer_.MainPrefix.assign(prefix);
}

TXlsxPrefixScope::~TXlsxPrefixScope() { writer_.MainPrefix = saved_; }

// Without a workbook or globals, both store counts stay 0 and relationship numbering starts at 0.
TXlsxDrawingWriter::TXlsxDrawingWriter(TOpenXmlWriter& writer, TWorkbook* workbook, TXlsxDrawingWriterOptions options)
    : w_(writer), workbook_(workbook), options_(std::move(options)) {
  if (workbook_ != nullptr && workbook_->Globals) {
    drawingStoreCount_ = StoreCount(workbook_->Globals->DrawingGroup.get());
    headerStoreCount_ = StoreCount(workbook_->Globals->HeaderImageGroup.get());
  }
  // Numbers 1 to the stored pictures are theirs in every part.
  relIdCounter_ = drawingStoreCount_ + headerStoreCount_;
}

TXlsxDrawingWriter::~TXlsxDrawingWriter() = default;

// Empties the set of numbers that already have an image relationship, so the next part adds its
// own relationships for them.
void TXlsxDrawingWriter::ClearLinkedIds() { linkedImageIds_.clear(); }

// Strictness follows the namespace set of the writer, not an option of this class.
bool TXlsxDrawingWriter::Strict() const { return w_.Namespaces().Strict(); }

int32_t TXlsxDrawingWriter::SheetType(const TSheet& sheet) const { return sheet.GetSheetKind(); }

// The error info is built only when a trace listener exists.
void TXlsxDrawingWriter::Trace(const plat::UString& text) const {
  if (DudoZovTrace::HasListener())
    DudoZovTrace::Write(std::make_unique<TDudoZovErrorInfo>(kXlsxDrawingWriterTrace, text));
}

// Decides by object type whether an object belongs in the drawing part. Type 0 always does; type 5
// needs a non-empty chart definition or an xlsx chart space; type 25 only in strict packages; the
// listed types never; any other type from 1 to 30 only on sheet types 0 and 1. Numbers outside 1
// to 30 are never written.
bool TXlsxDrawingWriter::IsDrawingObjectWritten(int32_t sheetType, const TMsObj* obj, const TEscherOPTRecord* opt,
                                                bool strict) {
  if (obj == nullptr) return false;
  const int32_t type = obj->GetObjType();
  switch (type) {
    case 0: return true;
    case 5: {
      const TDzvChart* chart = obj->GetChart();
      return chart != nullptr && chart->ChartDef && (!chart->ChartDef->IsEmpty() || chart->ChartDef->HasXlsxChartSpace());
    }
    case 8:
      // An object of type 8 without a blip is dropped; an ActiveX one also needs its object parts
      // and a non-negative shape id.
      if (opt == nullptr || !opt->HasBlip()) return false;
      if (obj->IsActiveX()) return opt->GetObjectParts() != nullptr && opt->GetShapeId() >= 0;
      return true;
    // Type 20 goes only onto sheets of kind 0, and only when it is neither a UI drop-down nor an
    // auto-filter.
    case 20: return sheetType == 0 && !obj->IsUIDropDown() && !obj->IsAutoFilter();
    case 25: return strict;
    case 10: case 15: case 21: case 22: case 23: case 24: case 26: case 27: case 28: case 29: return false;
    default: return type >= 1 && type <= 30 && (sheetType == 0 || sheetType == 1);
  }
}

// Applies the same checks as WriteAnchoredObject and also requires a sheet anchor, so a part is
// made only when something will actually be written into it.
bool TXlsxDrawingWriter::WritesAnchoredObject(const TSheet& sheet, const TEscherOPTRecord& opt) const {
  const TMsObj* obj = opt.GetMsObj();
  // Comment boxes go with the comments (a strict package's follow the
  // objects, counted by NeedsDrawingPart).
  if (obj == nullptr || obj->GetObjType() == 25) return false;
  if (!IsDrawingObjectWritten(SheetType(sheet), obj, &opt, Strict()) || !CanWriteObject(opt)) return false;
  // Objects inside a group have no sheet anchor and are not counted.
  return !SheetAnchorOf(opt).IsNull();
}

bool TXlsxDrawingWriter::NeedsDrawingPart(const TSheet& sheet) const {
  // A chart sheet always gets a part for its chart anchor, and a strict package with notes gets
  // one for the comment boxes.
  if (SheetType(sheet) == skChart) return true;
  if (Strict() && sheet.Notes.NoteCount() > 0) return true;
  const TEscherDrawing* drawing = EscherDrawingOf(sheet);
  if (drawing == nullptr) return false;
  const TSheetDrawingObjects objects = drawing->Objects();
  for (int32_t i = 0; i < objects.ObjectCount(); ++i) {
    const TEscherOPTRecord* opt = objects.GetObjectOPT(i);
    if (opt != nullptr && WritesAnchoredObject(sheet, *opt)) return true;
  }
  return false;
}

// Reports only objects that pass the type check but fail CanWriteObject; these are the same ones
// WriteAnchoredObject skips with a trace. Chart sheets are not scanned.
void TXlsxDrawingWriter::TraceObjectsLeftOut(const TSheet& sheet) const {
  if (!DudoZovTrace::HasListener() || SheetType(sheet) == skChart) return;
  const TEscherDrawing* drawing = EscherDrawingOf(sheet);
  if (drawing == nullptr) return;
  const TSheetDrawingObjects objects = drawing->Objects();
  for (int32_t i = 0; i < objects.ObjectCount(); ++i) {
    const TEscherOPTRecord* opt = objects.GetObjectOPT(i);
    if (opt == nullptr) continue;
    const TMsObj* obj = opt->GetMsObj();
    if (obj == nullptr || obj->GetObjType() == 25) continue;
    // Objects not written by type are silent; objects that can be written are not left out.
    if (!IsDrawingObjectWritten(SheetType(sheet), obj, opt, Strict()) || CanWriteObject(*opt)) continue;
    const TClientAnchor anchor = SheetAnchorOf(*opt);
    if (!anchor.IsNull()) TraceObjectLeftOut(sheet, anchor, *opt);
  }
}

// The sheet is found by address, not by name. The result is empty when there are no globals or the
// sheet is not in the workbook.
plat::UString TXlsxDrawingWriter::SheetNameOf(const TSheet& sheet) const {
  if (workbook_ == nullptr || !workbook_->Globals) return {};
  for (int32_t i = 0; i < workbook_->SheetCount(); ++i)
    if (&workbook_->Sheet(i) == &sheet) return workbook_->Globals->GetSheetName(i);
  return {};
}

void TXlsxDrawingWriter::TraceObjectLeftOut(const TSheet& sheet, const TClientAnchor& anchor,
                                            const TEscherOPTRecord& opt) const {
  if (!DudoZovTrace::HasListener()) return;
  const TMsObj* obj = opt.GetMsObj();
  // The object by its name, its sheet and the cell its anchor starts at.
  const plat::UString name = opt.GetShapeName();
  plat::UString place;
  const plat::UString sheetName = SheetNameOf(sheet);
  if (!sheetName.empty()) place = u" on the sheet \"" + sheetName + u"\"";
  // The cell is added only when both anchor coordinates are valid 1-based values.
  if (anchor.Col1 >= 1 && anchor.Row1 >= 1)
    place += u" at " + ColToLetters(anchor.Col1) + plat::IntToStr(anchor.Row1);
  // A chart gets its own message; any other object reports its type number, or -1 when it has no
  // object record.
  if (obj != nullptr && obj->GetObjType() == 5)
    Trace((name.empty() ? plat::UString(u"The chart") : u"The chart \"" + name + u"\"") + place +
          u" has no chart space (a chart of an .xls file) and was left out of the .xlsx file.");
  else
    Trace(u"A drawing object of type " + plat::IntToStr(obj != nullptr ? obj->GetObjType() : -1) + place +
          u" is not written to the drawing part yet.");
}

// The order matters: create the part, relate it from the sheet part under relId, declare the xdr,
// a and r namespaces on wsDr, measure the sheet, write the objects (and, when strict, the comment
// boxes), then end the document.
void TXlsxDrawingWriter::WriteDrawingPart(int32_t relId, TSheet& sheet, plat::UStringView sheetPartName,
                                          int32_t drawingNumber) {
  const plat::UString partName = kDrawingPartPrefix + plat::IntToStr(drawingNumber) + u".xml";
  w_.CreatePart(partName, kDrawingContentType);
  w_.AddPartRelationship(sheetPartName, w_.Namespaces()[TOfficeNamespace::RelDrawing], relId);
  const TXlsxPrefixScope prefix(w_, u"xdr");
  w_.WriteStartDocument(u"wsDr", u"xdr", w_.Namespaces()[TOfficeNamespace::SpreadsheetDrawing]);
  w_.WriteAttributePrefixed(u"xmlns", u"a", w_.Namespaces()[TOfficeNamespace::DrawingMain], u"");
  w_.WriteAttributePrefixed(u"xmlns", u"r", w_.Namespaces()[TOfficeNamespace::Relationships], u"");
  // The measures are built before any object is written, because every marker offset reads them.
  sizes_ = RowColSize::Create(options_.RowColSizePercent, sheet, options_.RowColSizeFactor1,
                              options_.RowColSizeFactor2);
  const TSheetDrawingContext context{&sheet, drawingNumber};
  WriteObjects(context);
  if (Strict()) WriteComments(context);
  w_.WriteEndDocument();
  w_.MainPrefix.clear();
  // Dropping the measures makes a later WriteAnchor outside a part build them for its own
  // context's sheet instead of reusing this sheet's.
  sizes_.reset();
}

// A chart sheet writes only its single chart anchor. Other sheets write objects in record order,
// skipping comment boxes and objects without a sheet anchor.
void TXlsxDrawingWriter::WriteObjects(const TSheetDrawingContext& context) {
  TSheet& sheet = *context.Sheet;
  if (SheetType(sheet) == skChart) {
    WriteChartSheetAnchor(context);
    return;
  }
  TEscherDrawing* drawing = EscherDrawingOf(sheet);
  if (drawing == nullptr) return;
  const TSheetDrawingObjects objects = drawing->Objects();
  for (int32_t i = 0; i < objects.ObjectCount(); ++i) {
    TEscherOPTRecord* opt = objects.GetObjectOPT(i);
    if (opt == nullptr) continue;
    // Comment boxes follow the objects, in the order of their notes.
    const TMsObj* obj = opt->GetMsObj();
    if (obj != nullptr && obj->GetObjType() == 25) continue;
    std::vector<int64_t> groupCoords;
    TClientAnchor anchor;
    TChildAnchor child;
    opt->GetAnchors(groupCoords, anchor, child);
    if (anchor.IsNull()) continue;
    // The anchor is made 1-based here because WriteMarker subtracts 1 from each coordinate.
    WriteAnchoredObject(anchor.Inc(), context, *opt);
  }
}

// Comment boxes are found through each note's record and anchored from the note's row and column.
// They are gathered first and written after the walk, in note order.
void TXlsxDrawingWriter::WriteComments(const TSheetDrawingContext& context) {
  TSheet& sheet = *context.Sheet;
  // Without a drawing, no note can find its OPT record.
  if (!sheet.Drawing) return;
  std::vector<std::pair<TClientAnchor, TEscherOPTRecord*>> boxes;
  sheet.Notes.ForEach([&](int32_t row, int32_t col, TBaseNoteRecord& note) {
    auto* record = dynamic_cast<TNoteRecord*>(&note);
    if (record == nullptr) return;
    TEscherOPTRecord* opt = record->GetOPT(*sheet.Drawing);
    if (opt == nullptr) return;
    const TClientAnchor anchor = record->GetAnchor(*sheet.Drawing, sheet, row, col);
    if (!anchor.IsNull()) boxes.emplace_back(anchor.Inc(), opt);
  });
  for (auto& [anchor, opt] : boxes) WriteAnchoredObject(anchor, context, *opt);
}

void TXlsxDrawingWriter::WriteAnchoredObject(const TClientAnchor& anchor, const TSheetDrawingContext& context,
                                             TEscherOPTRecord& opt) {
  const TMsObj* obj = opt.GetMsObj();
  if (!IsDrawingObjectWritten(SheetType(*context.Sheet), obj, &opt, Strict())) return;
  // Unwritable objects are traced and skipped rather than written partly.
  if (!CanWriteObject(opt)) return TraceObjectLeftOut(*context.Sheet, anchor, opt);
  const bool wrapped = NeedsCompatibilityWrapper(*obj);
  // A wrapped object is written inside an mc:AlternateContent Choice that requires the a14
  // namespace.
  if (wrapped) {
    w_.WriteStartAlternateContent();
    w_.WriteStartChoice(u"a14", kDrawing2010Namespace);
  }
  // The DrawingML anchor kind rides in the anchor's extra value.
  WriteAnchor(anchor, context, opt, anchor.ExtraValue);
  // These calls close the Choice, add an empty Fallback and close AlternateContent.
  if (wrapped) {
    w_.WriteEndElement();
    w_.WriteStartElementPrefixed(u"Fallback", u"mc", kMarkupCompatibilityNamespace, false);
    w_.WriteEndElement();
    w_.WriteEndElement();
  }
}

// Kind 0 writes an absolute position and extent, kind 1 a from marker plus the image's pixel size,
// and kind 2 from and to markers. Any other kind writes nothing at all, not even the object.
void TXlsxDrawingWriter::WriteAnchor(const TClientAnchor& anchor, const TSheetDrawingContext& context,
                                     TEscherOPTRecord& opt, int32_t kind) {
  // Outside a drawing part, the context's sheet measures.
  if (!sizes_)
    sizes_ = RowColSize::Create(options_.RowColSizePercent, *context.Sheet, options_.RowColSizeFactor1,
                                options_.RowColSizeFactor2);
  IRowColSize& sizes = *sizes_;
  switch (kind) {
    case 0: WriteAbsoluteAnchorStart(anchor, sizes); break;
    case 1: {
      const TUISize size = anchor.CalcImageSize(sizes);
      w_.WriteStartElement(u"oneCellAnchor");
      WriteMarker(u"from", anchor.Col1, MarkerDxEmu(anchor, sizes, anchor.Col1, anchor.GetDx1()), anchor.Row1,
                  MarkerDyEmu(anchor, sizes, anchor.Row1, anchor.GetDy1()));
      w_.WriteStartElement2(u"ext", false);
      w_.WriteAttributeInt64(u"cx", PixelsToEmu(size.Width));
      w_.WriteAttributeInt64(u"cy", PixelsToEmu(size.Height));
      w_.WriteEndElement();
      break;
    }
    case 2:
      w_.WriteStartElement(u"twoCellAnchor");
      // Other anchor flags leave editAs out, so the DrawingML default applies.
      if (anchor.AnchorFlags == kAnchorMoveDontResize) w_.WriteAttribute(u"editAs", u"oneCell");
      if (anchor.AnchorFlags == kAnchorDontMoveDontResize) w_.WriteAttribute(u"editAs", u"absolute");
      WriteMarker(u"from", anchor.Col1, MarkerDxEmu(anchor, sizes, anchor.Col1, anchor.GetDx1()), anchor.Row1,
                  MarkerDyEmu(anchor, sizes, anchor.Row1, anchor.GetDy1()));
      WriteMarker(u"to", anchor.Col2, MarkerDxEmu(anchor, sizes, anchor.Col2, anchor.GetDx2()), anchor.Row2,
                  MarkerDyEmu(anchor, sizes, anchor.Row2, anchor.GetDy2()));
      break;
    default: return;
  }
  // The object and its client data go inside the anchor element that was opened above; the last
  // call closes that element.
  WriteObject(context, opt);
  WriteClientData(opt.GetMsObj());
  w_.WriteEndElement();
}

// Opens absoluteAnchor and writes pos and ext, both converted from pixels; WriteAnchor closes the
// element.
void TXlsxDrawingWriter::WriteAbsoluteAnchorStart(const TClientAnchor& anchor, IRowColSize& sizes) {
  const TUIRectangle rect = anchor.CalcImageRect(sizes);
  w_.WriteStartElement(u"absoluteAnchor");
  w_.WriteStartElement2(u"pos", false);
  w_.WriteAttributeInt64(u"x", PixelsToEmu(rect.Left));
  w_.WriteAttributeInt64(u"y", PixelsToEmu(rect.Top));
  w_.WriteEndElement();
  w_.WriteStartElement2(u"ext", false);
  w_.WriteAttributeInt64(u"cx", PixelsToEmu(rect.Width));
  w_.WriteAttributeInt64(u"cy", PixelsToEmu(rect.Height));
  w_.WriteEndElement();
}

void TXlsxDrawingWriter::WriteMarker(plat::UStringView name, int32_t col, int64_t colOffset, int32_t row,
                                     int64_t rowOffset) {
  w_.WriteStartElement2(name, false);
  // Markers are 0-based in DrawingML, so column 1, row 1 is written as 0, 0.
  w_.WriteElementInt(u"col", col - 1);
  w_.WriteElementInt(u"colOff", colOffset);
  w_.WriteElementInt(u"row", row - 1);
  w_.WriteElementInt(u"rowOff", rowOffset);
  w_.WriteEndElement();
}

void TXlsxDrawingWriter::WriteClientData(const TMsObj* obj) {
  // With no object record, the element is written without attributes; otherwise each flag is
  // passed with true as its default.
  w_.WriteStartElement2(u"clientData", false);
  if (obj != nullptr) {
    w_.WriteAttributeBoolDef(u"fLocksWithSheet", obj->IsLocked(), true);
    w_.WriteAttributeBoolDef(u"fPrintsWithSheet", obj->IsPrinted(), true);
  }
  w_.WriteEndElement();
}

// ---------------------------------------------------------------------------
// Pictures

void TXlsxDrawingWriter::WriteImageReference(plat::UStringView contentType, int32_t relId, bool embed,
                                             const plat::TBytes* data, int32_t imageNumber) {
  // A non-negative imageNumber names a stored picture; otherwise the next relationship number is
  // taken.
  const bool stored = imageNumber >= 0;
  const int32_t number = stored ? imageNumber : NextRelId();
  // A picture of its own data takes the package's next media name.
  const int32_t fileNumber = stored || !options_.NextMediaNumber ? number : options_.NextMediaNumber();
  const plat::UString fileName = GetImageFileName(contentType, fileNumber);
  if (embed)
    w_.WriteAttributePrefixed(u"r", u"embed", w_.GetRelId(number), w_.Namespaces()[TOfficeNamespace::Relationships]);
  const plat::UString& part = w_.GetCurrentPartName();
  const plat::UString target = GetImageTarget(part, fileName, u"../");
  // The relationship is added only the first time a number is seen since the last ClearLinkedIds.
  // It uses relId when given, else the number.
  if (linkedImageIds_.insert(number).second)
    w_.AddRelationship(UriMakeRelative(part, target), 0, w_.GetRelId(relId >= 0 ? relId : number),
                       w_.Namespaces()[TOfficeNamespace::RelImage]);
  // Stored pictures are only recorded for WriteStoredPictures; a picture with its own data is
  // queued as a pending part at the target.
  if (stored) {
    TStoredPicture& picture = usedStoredPictures_[number];
    picture.Number = number;
    picture.ContentType.assign(contentType);
  } else if (data != nullptr) {
    w_.AddPendingPart(target, plat::UString(contentType), *data);
  }
}

// For example, 4 gives "/xl/drawings/chartdrawing4.xml".
plat::UString GetChartDrawingPartName(int32_t n) {
  return u"/xl/drawings/chartdrawing" + plat::IntToStr(n) + u".xml";
}

plat::UString TXlsxDrawingWriter::UseStoredPicture(bool header, int32_t position, plat::UStringView contentType) {
  // A position outside its store returns an empty name and records nothing.
  if (position < 1 || position > (header ? headerStoreCount_ : drawingStoreCount_)) return {};
  // Header pictures are numbered after the drawing store: with 3 drawing pictures, header position
  // 2 becomes number 5.
  const int32_t number = header ? drawingStoreCount_ + position : position;
  TStoredPicture& picture = usedStoredPictures_[number];
  picture.Number = number;
  picture.ContentType.assign(contentType);
  return kMediaPartPrefix + plat::IntToStr(number) + GetImageExtension(picture.ContentType);
}

// Writes one media part for each recorded number, using the last content type recorded for it.
void TXlsxDrawingWriter::WriteStoredPictures() {
  if (workbook_ == nullptr || !workbook_->Globals) return;
  TEscherBStoreRecord* drawingStore = StoreOf(workbook_->Globals->DrawingGroup.get());
  TEscherBStoreRecord* headerStore = StoreOf(workbook_->Globals->HeaderImageGroup.get());
  for (const auto& [number, picture] : usedStoredPictures_) {
    // The drawing store numbers 1 to D, the header store D + 1 on.
    TEscherBStoreRecord* store = number <= drawingStoreCount_ ? drawingStore : headerStore;
    // This reverses UseStoredPicture: with 3 drawing pictures, number 5 reads position 2 of the
    // header store.
    const int32_t position = number <= drawingStoreCount_ ? number : number - drawingStoreCount_;
    // A missing store, an out-of-range position or an entry that is not a BSE record is skipped
    // without writing a part.
    if (store == nullptr || position < 1 || position > store->GetBlipCount()) continue;
    const auto* entry = dynamic_cast<const TEscherBSERecord*>(store->ContainedRecords[position - 1]);
    if (entry == nullptr) continue;
    plat::TMemoryStream data;
    entry->SaveGraphicToStream(data);
    w_.WritePart(kMediaPartPrefix + plat::IntToStr(number) + GetImageExtension(picture.ContentType),
                 picture.ContentType, data.Bytes());
  }
}

}  // namespace dzv
