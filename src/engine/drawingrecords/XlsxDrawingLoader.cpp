// The frame of the DrawingML reader: drawing parts, anchors with their
// markers, positions and extents, the object elements an anchor holds, the
// hand-over of each object to the sheet's drawing or comments, and the
// anchors of controls.

#include "engine/drawingrecords/XlsxDrawingLoader.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "engine/biff8/RowColSize.h"
#include "engine/biff8/Sheet.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/core/DudoZovTrace.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/DzvMath.h"
#include "engine/core/ExcelMetrics.h"
#include "engine/core/Hashing.h"
#include "engine/core/WorkbookApi.h"
#include "engine/core/XlsMessages.h"
#include "engine/drawing/DrawingMeasures.h"
#include "engine/drawing/ObjectProperties.h"
#include "engine/drawing/ShapeFill.h"
#include "engine/drawing/ShapeOptionList.h"
#include "engine/drawing/ShapeProperties.h"
#include "engine/drawingrecords/ChartShapeProps.h"
#include "engine/drawingrecords/ClientAnchorRecords.h"
#include "engine/drawingrecords/ClientDataRecords.h"
#include "engine/drawingrecords/CommentLocator.h"
#include "engine/drawingrecords/FormControlDefinitions.h"
#include "engine/drawingrecords/ShapeRecords.h"
#include "engine/drawingrecords/SheetDrawing.h"
#include "engine/drawingrecords/XlsxChartDefFactory.h"
#include "engine/drawingrecords/XlsxDrawingScopes.h"
#include "engine/drawingrecords/XlsxDrawingTags.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/StructRefToken.h"
#include "engine/containers/XmlChildren.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Math.h"

namespace dzv {

namespace {

// An EMU length as whole pixels at 96 dpi, halves to even; a range error
// when it does not fit 32 bits.
double EmuToPixels(int64_t emu) {
  // Worked example: one inch is 914400 EMU, which is 72 points at 12700 EMU each and then 96
  // pixels at 4/3 pixel per point. The range test runs before rounding, so plat::Round is only
  // given values within 32 bits.
  const double pixels = static_cast<double>(emu) / 12700.0 * 4.0 / 3.0;
  if (!(std::fabs(pixels) <= static_cast<double>(std::numeric_limits<int32_t>::max())))
    throw plat::ERangeError(u"A drawing length is out of range");
  const int64_t rounded = plat::Round(pixels);
  // The rounded value is checked against the same 32-bit range before it is handed back as a
  // double.
  if (rounded > std::numeric_limits<int32_t>::max() || rounded < std::numeric_limits<int32_t>::min())
    throw plat::ERangeError(u"A drawing length is out of range");
  return static_cast<double>(rounded);
}

// The text of a marker offset: a universal measure ("1.5cm") or EMU.
int64_t MarkerCoordinate(const plat::UString& text) { return XmlTextToCoordinate(plat::Trim(text)); }

}  // namespace

// pendingStructRefs may be null. KeepPendingChart then drops a chart's structured references
// instead of handing them on.
TXlsxDrawingLoader::TXlsxDrawingLoader(TOpenXmlReader& reader, std::vector<TPendingStructRef>* pendingStructRefs,
                                       TBaseXlsxRecordLoader* recordLoader, IWorkbookApi* workbook)
    : reader_(reader), pendingStructRefs_(pendingStructRefs), recordLoader_(recordLoader), workbook_(workbook) {}

TXlsxDrawingLoader::~TXlsxDrawingLoader() = default;

// Matches by pointer identity: a pending chart belongs to the object whose extension is that very
// chart space. Only extensions of the chart kind are looked up. The returned pointer points into
// pendingCharts_ and is valid only until that vector changes.
TXlsxDrawingLoader::TPendingChart* TXlsxDrawingLoader::FindPendingChart(const TObjectProperties& object) {
  if (!object.Extension || object.Extension->Kind != kXlsxChartExtensionKind) return nullptr;
  for (TPendingChart& pending : pendingCharts_)
    if (pending.ChartSpace && pending.ChartSpace.get() == object.Extension.get()) return &pending;
  return nullptr;
}

// The chart's structured references are appended to the shared list only when a definition was
// created. They are cleared in every case, so a second call for the same pending chart adds
// nothing twice.
std::unique_ptr<TCoreChartDef> TXlsxDrawingLoader::KeepPendingChart(TPendingChart& pending, TWorkbookGlobals* globals,
                                                                    TObjectProperties& object) {
  // The object stops pointing at the chart space before the definition
  // takes it.
  object.Extension.reset();
  std::unique_ptr<TCoreChartDef> definition = CreateXlsxChartDef(globals, &object, pending.ChartSpace);
  if (definition && pendingStructRefs_ != nullptr)
    pendingStructRefs_->insert(pendingStructRefs_->end(), pending.StructRefs.begin(), pending.StructRefs.end());
  pending.StructRefs.clear();
  return definition;
}

// ---------------------------------------------------------------------------
// Drawing parts

void TXlsxDrawingLoader::LoadDrawing(plat::UStringView relId, TSheet* sheet, TXlsxIdToShapeDictionary* ids,
                                     const TCommentLocator* comments, TLegacyInfo* legacy, int32_t sheetIndex) {
  // The scopes restore the reader's main namespace and part when the method returns, including on
  // a throw. So the caller's reading position is back in place afterwards.
  const plat::UString& drawingNamespace = reader_.Namespaces()[TOfficeNamespace::SpreadsheetDrawing];
  TXlsxMainNamespaceScope outer(reader_, reader_.GetMainNamespace());
  reader_.SelectPartByRelId(relId, drawingNamespace);
  TXlsxPartScope part(reader_);
  // The hash of the tag name is computed once, on the first call, and then reused.
  static const uint32_t kWsDr = StrSwitchCode(u"wsDr");
  while (reader_.NextTag()) {
    if (reader_.IsEndTag()) continue;
    // Only a wsDr root in the drawing namespace is read. Every other top-level element is skipped
    // whole.
    if (reader_.GetNamespaceUri() == drawingNamespace && StrSwitchCode(reader_.GetLocalName()) == kWsDr)
      ReadWorksheetDrawing(sheet, ids, comments, legacy, sheetIndex);
    else
      reader_.SkipTag();
    if (reader_.Eof()) break;
  }
}

// Legacy objects that no drawing anchor claimed are added here as form controls. Entries marked
// used are passed over, so an object already placed through the drawing part is not added again.
void TXlsxDrawingLoader::AddLegacyObjects(TSheet& sheet, TLegacyInfo& legacy, int32_t sheetIndex) {
  if (!sheet.Drawing) return;
  TEscherDrawing& drawing = TEscherDrawing::Of(sheet.Drawing.get());
  const TSheetAnchorSizes sizes(sheet);
  for (int32_t i = 0; i < legacy.ObjProps.Count(); ++i) {
    if (legacy.ObjProps.IsUsed(i)) continue;
    // A clone is added, so the object in legacy.ObjProps is not changed by the control's
    // properties.
    const TObjectPropertiesRef object = legacy.ObjProps.GetItem(i)->CloneObject();
    const TPartsAndRelationships* relationships = nullptr;
    const int32_t id = LegacyShapeNumber(object->LegacyShapeKey);
    // A negative shape number means no control applies, even though the lookup itself runs first.
    // When a control is found, its properties go onto the object and its parts go with it to
    // AddFormControl.
    if (auto it = legacy.Controls.find(id); id >= 0 && it != legacy.Controls.end()) {
      it->second->ApplyToObject(*object);
      relationships = it->second->Parts.get();
    }
    // The scope spans the AddFormControl call, so the new shape is created while the legacy shape
    // number is kept.
    const TEscherDrawing::TKeptShapeId kept(drawing, id);
    drawing.AddFormControl(workbook_, nullptr, relationships, object.get(), &sizes, sheetIndex);
  }
}

// Fills the given object from the shape package part, not from a sheet drawing. Nothing is added
// to any drawing here; ReadObjProps only reads and, with a sheet, sets the anchor.
void TXlsxDrawingLoader::LoadShapeXml(TSheet* sheet, TWorkbookGlobals* globals, TObjectProperties& object) {
  const plat::UString& drawingNamespace = reader_.Namespaces()[TOfficeNamespace::SpreadsheetDrawing];
  TXlsxMainNamespaceScope outer(reader_, reader_.GetMainNamespace());
  // The current part is pushed before the shape package part is selected, so the part scope can
  // return to it.
  reader_.PushPart();
  TXlsxPartScope part(reader_);
  reader_.SelectShapePackagePart();
  TXlsxFileFormatScope level(reader_, TSpreadsheetFormat::v2013);
  while (reader_.NextTag()) {
    if (reader_.IsEndTag()) continue;
    if (reader_.GetLocalName() != u"anchor") {
      reader_.SkipTag();
      continue;
    }
    const plat::UString uri(reader_.GetNamespaceUri());
    // An anchor in a chart namespace places the shape inside a chart, not on a sheet grid.
    if (IsChartNamespace(uri)) {
      // A shape drawn on a chart: its place in the chart area.
      TChartShapePropsList anchors;
      ReadChartAnchors(anchors);
      // The child anchor is set only when exactly one chart anchor was read. With none or several,
      // the object's shape properties stay as they were.
      if (anchors.Count() == 1 && object.ShapeProperties) {
        const TChartShapeProps& anchor = *anchors[0];
        object.ShapeProperties->ChildAnchor = TChildAnchor::Create(anchor.FromX, anchor.FromY, anchor.ToX, anchor.ToY);
      }
      continue;
    }
    if (uri != drawingNamespace) {
      reader_.SkipTag();
      continue;
    }
    // Sheet-drawing anchors in the drawing namespace are read in the same way ReadWorksheetDrawing
    // reads them, but into the caller's object.
    ReadChildren(reader_, [&] {
      switch (LookupDrawingAnchor(reader_.GetTagName())) {
        case xmltag::twoCellAnchor: ReadObjProps(sheet, globals, object, kXlsxTwoCellAnchor); break;
        case xmltag::oneCellAnchor: ReadObjProps(sheet, globals, object, kXlsxOneCellAnchor); break;
        case xmltag::absoluteAnchor: ReadObjProps(sheet, globals, object, kXlsxAbsoluteAnchor); break;
        default: reader_.SkipTag(); break;
      }
    });
  }
}

void TXlsxDrawingLoader::ReadChartAnchors(TChartShapePropsList& list, TSheet* sheet, int32_t sheetIndex) {
  // The chart drawing namespace is made the main one while the anchors are read, and restored on
  // return.
  TXlsxMainNamespaceScope scope(reader_, reader_.Namespaces()[TOfficeNamespace::ChartDrawing]);
  ReadChildren(reader_, [&] {
    const bool relative = IsDrawingTag(reader_, u"relSizeAnchor");
    // Only relSizeAnchor and absSizeAnchor are read; any other child is skipped. IsAbsSize records
    // which of the two it was.
    if (!relative && !IsDrawingTag(reader_, u"absSizeAnchor")) return reader_.SkipTag();
    auto anchor = std::make_unique<TChartShapeProps>();
    anchor->IsAbsSize = !relative;
    const TObjectPropertiesRef object = TObjectProperties::CreateIntf();
    object->ShapeProperties = TShapeProperties::CreateIntf();
    // The flag is reset for each anchor, so a skip in one anchor does not drop the next.
    objectSkipped_ = false;
    ReadChartAnchor(*anchor, *object, sheet != nullptr ? sheet->Globals : nullptr);
    // The shape joins the sheet's drawing only when there is a sheet with a drawing and the object
    // was not skipped. Either way, the anchor still joins the list.
    if (sheet != nullptr && sheet->Drawing && !objectSkipped_) {
      TEscherDrawing& drawing = TEscherDrawing::Of(sheet->Drawing.get());
      const TSheetAnchorSizes sizes(*sheet);
      AddDrawingObject(drawing, sizes, nullptr, nullptr, *object, nullptr, sheetIndex);
      // Records the drawing's patriarch group container as the group this chart shape was added
      // under.
      anchor->ShapeGroup = AsEscherGroupContainer(drawing.Stream().DwgCache().Patriarch);
    }
    list.Add(std::move(anchor));
  });
}

void TXlsxDrawingLoader::LoadChartUserShapes(TSheet* sheet, int32_t sheetIndex, TChartShapePropsList& list,
                                             plat::UStringView relId) {
  const plat::UString& drawingNamespace = reader_.Namespaces()[TOfficeNamespace::SpreadsheetDrawing];
  TXlsxMainNamespaceScope outer(reader_, reader_.GetMainNamespace());
  reader_.SelectPartByRelId(relId, drawingNamespace);
  TXlsxPartScope part(reader_);
  while (reader_.NextTag()) {
    if (reader_.IsEndTag()) continue;
    // Only a userShapes root in a chart namespace is read; everything else at the top level is
    // skipped.
    if (reader_.GetLocalName() == u"userShapes" && IsChartNamespace(reader_.GetNamespaceUri()))
      ReadChartAnchors(list, sheet, sheetIndex);
    else
      reader_.SkipTag();
    if (reader_.Eof()) break;
  }
}

void TXlsxDrawingLoader::ReadChartAnchor(TChartShapeProps& anchor, TObjectProperties& object,
                                         TWorkbookGlobals* globals) {
  static const uint32_t kFrom = StrSwitchCode(u"from");
  static const uint32_t kTo = StrSwitchCode(u"to");
  static const uint32_t kExt = StrSwitchCode(u"ext");
  ReadChildren(reader_, [&] {
    const plat::UStringView tag = reader_.GetTagName();
    // The hash is compared first and the exact name second, so a name that only shares the hash is
    // not taken for from, to or ext.
    const uint32_t code = StrSwitchCode(tag);
    if (code == kFrom && tag == u"from") return ReadChartPoint(anchor.FromX, anchor.FromY);
    if (code == kTo && tag == u"to") return ReadChartPoint(anchor.ToX, anchor.ToY);
    if (code == kExt && tag == u"ext") {
      // ext sizes are read as plain doubles, defaulting to 0 when absent, and the element is then
      // skipped.
      anchor.ExtCx = reader_.GetAttributeAsDouble(u"cx", 0);
      anchor.ExtCy = reader_.GetAttributeAsDouble(u"cy", 0);
      return reader_.SkipTag();
    }
    // Any other child is offered to ReadObject with no chart sheet. Unknown elements are skipped.
    if (!ReadObject(object, globals, nullptr)) reader_.SkipTag();
  });
  // Chart coordinates: the fractions of the chart area in 4000ths.
  const auto units = [](double value) {
    const double scaled = std::trunc(value * 4000.0);
    if (!(std::fabs(scaled) <= static_cast<double>(std::numeric_limits<int32_t>::max())))
      throw plat::ERangeError(u"A chart shape's position is out of range");
    return static_cast<int32_t>(scaled);
  };
  // For each corner the y fraction is passed ahead of the x fraction, with every offset 0.
  object.Anchor = TClientAnchor::Create(true, 0, units(anchor.FromY), 0, units(anchor.FromX), 0, units(anchor.ToY),
                                        0, units(anchor.ToX), 0);
}

// A missing x or y child leaves the caller's value unchanged.
void TXlsxDrawingLoader::ReadChartPoint(double& x, double& y) {
  ReadChildren(reader_, [&] {
    const plat::UStringView tag = reader_.GetTagName();
    // Single-letter names are checked by length and character, with no string comparison.
    if (tag.size() == 1 && tag[0] == u'x')
      x = reader_.ReadElementAsDouble();
    else if (tag.size() == 1 && tag[0] == u'y')
      y = reader_.ReadElementAsDouble();
    else
      reader_.SkipTag();
  });
}

void TXlsxDrawingLoader::ReadWorksheetDrawing(TSheet* sheet, TXlsxIdToShapeDictionary* ids,
                                              const TCommentLocator* comments, TLegacyInfo* legacy,
                                              int32_t sheetIndex) {
  // Each anchor's objects are read at the 2013 format level for the whole wsDr element.
  TXlsxFileFormatScope level(reader_, TSpreadsheetFormat::v2013);
  ReadChildren(reader_, [&] {
    // The three anchor elements differ only in the kind passed on. Any other child of wsDr is
    // skipped.
    switch (LookupDrawingAnchor(reader_.GetTagName())) {
      case xmltag::twoCellAnchor:
        ReadAnchoredObject(sheet, ids, comments, legacy, sheetIndex, kXlsxTwoCellAnchor);
        break;
      case xmltag::oneCellAnchor:
        ReadAnchoredObject(sheet, ids, comments, legacy, sheetIndex, kXlsxOneCellAnchor);
        break;
      case xmltag::absoluteAnchor:
        ReadAnchoredObject(sheet, ids, comments, legacy, sheetIndex, kXlsxAbsoluteAnchor);
        break;
      default: reader_.SkipTag(); break;
    }
  });
}

void TXlsxDrawingLoader::ReadAnchoredObject(TSheet* sheet, TXlsxIdToShapeDictionary* ids,
                                            const TCommentLocator* comments, TLegacyInfo* legacy,
                                            int32_t sheetIndex, int32_t anchorKind) {
  // Each anchor gets a fresh object with fresh shape properties. The skip and range flags are
  // reset, so state from an earlier anchor cannot carry over.
  const TObjectPropertiesRef object = TObjectProperties::CreateIntf();
  object->ShapeProperties = TShapeProperties::CreateIntf();
  objectSkipped_ = false;
  anchorOutOfRange_ = false;
  // Sections of charts that were read but not added go with the object.
  struct TPendingScope {
    std::vector<TPendingChart>& Pending;
    bool& Reading;
    // Runs on every way out, including a throw. Pending charts never outlive the anchor they were
    // read in, and inAnchoredObject_ is false again after it.
    ~TPendingScope() {
      Pending.clear();
      Reading = false;
    }
  } pendingScope{pendingCharts_, inAnchoredObject_};
  inAnchoredObject_ = true;
  try {
    ReadObjProps(sheet, sheet != nullptr ? sheet->Globals : nullptr, *object, anchorKind);
  } catch (const plat::ERangeError&) {
    // anchorOutOfRange_ is set only when SetAnchor throws. A range error from reading the object's
    // own elements still reaches the caller.
    if (!anchorOutOfRange_) throw;
    // A position past what the anchors can hold: the object is left out.
    if (DudoZovTrace::HasListener())
      DudoZovTrace::Write(std::make_unique<TDudoZovErrorInfo>(
          kXlsxDrawingSkippedTrace, u"A drawing object lies outside the sheet and was left out."));
    return;
  }
  // Without a sheet, the object is only read and goes nowhere.
  if (objectSkipped_ || sheet == nullptr) return;

  // The box of a cell comment becomes that comment.
  if (comments != nullptr) {
    // A shape whose id a comment names is turned into that comment's note, not into a drawing
    // shape.
    if (const TXlsxCommentInfo* comment = comments->FindCommentInfo(object->ShapeId)) {
      const TEscherDrawing::TKeptShapeId kept(TEscherDrawing::Of(sheet->Drawing.get()), object->ShapeId);
      // The comment's row and column are lowered by one for AddNote. For example, row 5 and column
      // 3 are passed as 4 and 2.
      TBaseNoteRecord* note = sheet->Notes.AddNote(comment->Address.Row - 1, comment->Address.Col - 1, *sheet,
                                                   workbook_, object.get(), *sheet->Drawing, comment->Author,
                                                   comment->Text);
      // The box keeps the id the comment names it by.
      if (note != nullptr) note->LegacyShapeKey = plat::UString(1, u'\0') + u"s" + plat::IntToStr(object->ShapeId);
      return;
    }
  }

  // Only on a chart sheet does a pending chart become the sheet's chart. On other sheets it goes
  // on to AddDrawingObject as an embedded chart.
  if (TPendingChart* pending = FindPendingChart(*object); pending != nullptr && sheet->IsChartSheet()) {
    // The chart of a chart sheet: the sheet's chart definition now holds
    // it, and nothing joins the drawing.
    if (std::unique_ptr<TCoreChartDef> definition = KeepPendingChart(*pending, sheet->Globals, *object))
      sheet->ChartDef = std::move(definition);
    return;
  }

  TEscherDrawing& drawing = TEscherDrawing::Of(sheet->Drawing.get());
  const TSheetAnchorSizes sizes(*sheet);
  // The object counts as a legacy control when legacy info is given and the object either has a
  // legacy key or its shape id names a control.
  const bool legacyControl =
      legacy != nullptr && (!object->LegacyShapeKey.empty() || legacy->Controls.contains(object->ShapeId));
  // ObjectType 0 marks a group, as AddDrawingObject also treats it.
  const bool group = object->ShapeProperties && object->ShapeProperties->ObjectType == 0;
  const std::shared_ptr<IBlipFill> picture = TEscherDrawing::FillPictureOf(object.get());

  // Only a plain picture takes this path. A picture fill on a control, a group or an object with
  // an extension goes through AddDrawingObject instead.
  if (picture && !legacyControl && !group && !object->Extension) {
    // A picture: its container joins the id dictionary, and a camera-tool
    // picture shows the cells of its range.
    std::unique_ptr<TParsedTokenList> formula;
    // A formula is built only for a range picture with a linked cell and no legacy key. Otherwise
    // the image is added with no formula.
    if (object->IsCellRangePicture && !object->LinkedCell.empty() && object->LegacyShapeKey.empty())
      formula = TEscherDrawing::ParseObjectFormula(workbook_, sheetIndex, object->LinkedCell);
    // The fill is replaced unless its fill style is already this same picture object, compared by
    // pointer.
    if (!object->Fill || object->Fill->GetFillStyle() != std::static_pointer_cast<IFillStyle>(picture))
      object->Fill = TShapeFill::CreateIntf(true, picture);
    const TEscherDrawing::TKeptShapeId kept(drawing, object->ShapeId);
    TEscherSpContainerRecord* container = drawing.AddImageFromProperties(workbook_, &sizes, std::move(formula), true,
                                                                         nullptr, object.get(), sheetIndex);
    // Only a created container under a non-negative id enters the dictionary.
    if (container != nullptr && ids != nullptr && object->ShapeId >= 0) (*ids)[object->ShapeId] = container;
    return;
  }

  AddDrawingObject(drawing, sizes, legacy, nullptr, *object, ids, sheetIndex);
}

// Recurses through groups. Each member is added with the group just created as its parent, so the
// nesting in the drawing follows the nesting in the file.
void TXlsxDrawingLoader::AddDrawingObject(TEscherDrawing& drawing, const IAnchorSheet& sizes, TLegacyInfo* legacy,
                                          TEscherContainerRecord* parentGroup, TObjectProperties& object,
                                          TXlsxIdToShapeDictionary* ids, int32_t sheetIndex) {
  // The object keeps the id it has in the file where it can.
  const TEscherDrawing::TKeptShapeId kept(drawing, object.ShapeId);
  if (object.ShapeProperties && object.ShapeProperties->ObjectType == 0) {
    // A group and its members, each joining the id dictionary so that
    // connectors can name them.
    if (object.Children.empty()) return;
    TEscherSpgrContainerRecord* group = drawing.AddGroup(workbook_, &sizes, true, parentGroup, &object, sheetIndex);
    if (group == nullptr) return;
    // The id names the first record the group container holds, and only when that record is a
    // shape container.
    if (ids != nullptr && object.ShapeId >= 0 && group->ContainedRecords.Count() > 0)
      if (auto* container = dynamic_cast<TEscherSpContainerRecord*>(group->ContainedRecords[0]))
        (*ids)[object.ShapeId] = container;
    for (const TObjectPropertiesRef& member : object.Children)
      AddDrawingObject(drawing, sizes, legacy, group, *member, ids, sheetIndex);
    return;
  }
  TEscherClientDataRecord* record = nullptr;
  TPendingChart* pending = FindPendingChart(object);
  // A chart is added only when the sizes come from a sheet, because its definition needs that
  // sheet's globals. Other sizes, or a pending entry without a chart section, take the plain
  // object path.
  const auto* sheetSizes = dynamic_cast<const TSheetAnchorSizes*>(&sizes);
  if (pending != nullptr && pending->Chart && sheetSizes != nullptr && object.ShapeProperties) {
    // An embedded chart: the section its part was read with (it holds the
    // shapes drawn on the chart) around a definition of the chart space.
    std::unique_ptr<TCoreChartDef> definition = KeepPendingChart(*pending, sheetSizes->Sheet().Globals, object);
    // When no definition is created, the object is left out of the drawing altogether.
    if (!definition) return;
    // The chart section is moved out, so the pending entry no longer owns it once it is in the
    // drawing.
    std::unique_ptr<TDzvChart> chart = std::move(pending->Chart);
    chart->ChartDef = std::move(definition);
    record = drawing.AddChart(workbook_, &sizes, std::move(chart), true, parentGroup, &object, sheetIndex);
  } else {
    record = drawing.AddObject(workbook_, &sizes, legacy, true, parentGroup, &object, sheetIndex);
  }
  if (record == nullptr) return;
  // The dictionary maps the file id to the shape container that holds the client data record.
  if (ids != nullptr && object.ShapeId >= 0)
    if (auto* container = dynamic_cast<TEscherSpContainerRecord*>(record->GetParent()))
      (*ids)[object.ShapeId] = container;
}

// Must run after every object of the sheet has joined the id dictionary. The solver's rules name
// shapes by their file ids, and FixXlsxIds maps those ids through the dictionary.
void TXlsxDrawingLoader::ResolveConnectorIds(TSheet& sheet, const TXlsxIdToShapeDictionary& ids) {
  // A sheet whose drawing is not an Escher drawing, an empty drawing, or one without a solver is
  // left unchanged.
  auto* drawing = dynamic_cast<TEscherDrawing*>(sheet.Drawing.get());
  if (drawing == nullptr || drawing->IsEmpty()) return;
  TEscherSolverContainerRecord* solver = drawing->Stream().DwgCache().Solver;
  if (solver == nullptr) return;
  for (int32_t i = 0; i < solver->ContainedRecords.Count(); ++i)
    if (auto* rule = dynamic_cast<TRuleRecord*>(solver->ContainedRecords[i])) rule->FixXlsxIds(ids);
}

// ---------------------------------------------------------------------------
// Anchors

void TXlsxDrawingLoader::ReadObjProps(TSheet* sheet, TWorkbookGlobals* globals, TObjectProperties& object,
                                      int32_t anchorKind) {
  // absolute gives 3 and oneCell gives 2. Any other value, or none, gives 0. SetAnchor overrides
  // this for absolute and one-cell anchors.
  const plat::UString& editAs = reader_.GetAttribute(u"editAs");
  int32_t anchorType = 0;
  if (editAs == u"absolute")
    anchorType = 3;
  else if (editAs == u"oneCell")
    anchorType = 2;

  TAnchorRead read;
  {
    TXlsxFileFormatScope level(reader_, TSpreadsheetFormat::v2013);
    // While this block runs, the names of skipped elements are passed to OnSkippedElement.
    TXlsxSkippedTagScope skipped(reader_, [this](plat::UStringView name) { OnSkippedElement(name); });
    // current_ names the object being read for OnSkippedElement. It is restored on every way out,
    // so a nested call hands the outer object back.
    TObjectProperties* const previous = current_;
    current_ = &object;
    struct TRestore {
      TObjectProperties*& Field;
      TObjectProperties* Value;
      ~TRestore() { Field = Value; }
    } restore{current_, previous};

    static const uint32_t kFrom = StrSwitchCode(u"from");
    static const uint32_t kTo = StrSwitchCode(u"to");
    static const uint32_t kExt = StrSwitchCode(u"ext");
    ReadChildren(reader_, [&] {
      const uint32_t code = StrSwitchCode(reader_.GetTagName());
      // As in ReadChartAnchor, an equal hash is confirmed by the exact name.
      if (code == kFrom && reader_.GetTagName() == u"from") {
        // A from marker counts only for cell anchors; in an absolute anchor it is skipped. A to
        // marker counts only for two-cell anchors.
        if (anchorKind == kXlsxOneCellAnchor || anchorKind == kXlsxTwoCellAnchor)
          read.From = ReadMarker();
        else
          reader_.SkipTag();
        return;
      }
      if (code == kTo && reader_.GetTagName() == u"to") {
        if (anchorKind == kXlsxTwoCellAnchor)
          read.To = ReadMarker();
        else
          reader_.SkipTag();
        return;
      }
      if (code == kExt && reader_.GetTagName() == u"ext") {
        // ext supplies the size of absolute and one-cell anchors. Its attributes are read and the
        // element is skipped in every case.
        if (anchorKind == kXlsxAbsoluteAnchor || anchorKind == kXlsxOneCellAnchor) {
          read.Cx = reader_.GetAttributeAsCoordinate(u"cx", 0);
          read.Cy = reader_.GetAttributeAsCoordinate(u"cy", 0);
        }
        reader_.SkipTag();
        return;
      }
      switch (LookupDrawingAnchorChild(reader_.GetTagName())) {
        case xmltag::pos:
          // pos is the position of an absolute anchor and is ignored for the other kinds.
          if (anchorKind == kXlsxAbsoluteAnchor) {
            read.X = reader_.GetAttributeAsCoordinate(u"x", 0);
            read.Y = reader_.GetAttributeAsCoordinate(u"y", 0);
          }
          reader_.SkipTag();
          return;
        case xmltag::clientData: ReadClientData(object); return;
        default: break;
      }
      // ReadObject is given the sheet only when it is a chart sheet.
      if (!ReadObject(object, globals, sheet != nullptr && sheet->IsChartSheet() ? sheet : nullptr))
        reader_.SkipTag();
    });
  }
  // The anchor needs the sheet's row and column sizes, so without a sheet it stays unset.
  if (sheet == nullptr) return;
  try {
    SetAnchor(*sheet, object, anchorKind, anchorType, read);
  } catch (const plat::ERangeError&) {
    // Marks this range error as an anchor outside the sheet, which ReadAnchoredObject drops
    // instead of passing on.
    anchorOutOfRange_ = true;
    throw;
  }
}

namespace {

// A marker's 0-based cell made 1-based. A number past the sheet's last cell
// is kept past it (the anchor is then refused as outside the sheet) but no
// further, so that nothing after it overflows or walks the cells up to it.
int32_t MarkerCell(int32_t cell, int32_t last) { return std::clamp(cell, -1, last + 2) + 1; }

// A marker's offset into a hidden column (row), whose corner lies where the
// hidden cell does: dx in 1/1,024 of the column's width as shown (dy in
// 1/255 of the row's height), so that the marker keeps its cell and offset;
// nothing where the cell is shown, has no size, or the offset passes it.
struct THiddenOffsets {
  // Each field is empty when its corner is not in a hidden column or row, or when there is no
  // offset to keep.
  std::optional<int32_t> Dx, Dy;
};
THiddenOffsets HiddenCellOffsets(IRowColSize& sizes, int32_t row, double rowOffset, int32_t col, double colOffset) {
  const auto part = [](double offset, double shown, int32_t denominator) -> std::optional<int32_t> {
    // A zero or negative offset, a cell with no shown size, or an offset past the shown size gives
    // no value.
    if (!(offset > 0) || !(shown > 0) || offset > shown) return std::nullopt;
    // Worked example: 30 pixels into a column shown 60 wide gives 512, and 5 pixels into a row
    // shown 20 high gives 64.
    return RoundToInt(offset / shown * denominator);
  };
  THiddenOffsets offsets;
  // Hidden means a 1-based column within the sheet whose width in pixels is 0. Its offset is
  // measured against the width it has when shown.
  if (col >= 1 && col <= DzvConsts::MaxColumn() + 1 && ExcelMetrics::ColWidthPixels(sizes, col) == 0)
    offsets.Dx = part(colOffset, ExcelMetrics::ColWidthPixelsShown(sizes, col), 1024);
  if (row >= 1 && row <= DzvConsts::MaxRow() + 1 && ExcelMetrics::RowHeightPixels(sizes, row) == 0)
    offsets.Dy = part(rowOffset, ExcelMetrics::RowHeightPixelsShown(sizes, row), 255);
  return offsets;
}

}  // namespace

TXlsxDrawingLoader::TMarker TXlsxDrawingLoader::ReadMarker() {
  TMarker marker;
  ReadChildren(reader_, [&] {
    switch (LookupDrawingMarker(reader_.GetTagName())) {
      // Worked example: a 0-based column 5 becomes 6. A column of -7 is clamped to -1 and becomes
      // 0, which the anchor builders reject as missing.
      case xmltag::col: marker.Col = MarkerCell(reader_.ReadElementAsInt(), DzvConsts::MaxColumn()); break;
      case xmltag::row: marker.Row = MarkerCell(reader_.ReadElementAsInt(), DzvConsts::MaxRow()); break;
      // Offsets are read as trimmed text, so they may be given either as a universal measure or as
      // plain EMU.
      case xmltag::colOff: marker.ColOff = MarkerCoordinate(reader_.ReadElementText()); break;
      case xmltag::rowOff: marker.RowOff = MarkerCoordinate(reader_.ReadElementText()); break;
      default: reader_.SkipTag(); break;
    }
  });
  return marker;
}

void TXlsxDrawingLoader::ReadClientData(TObjectProperties& object) {
  // Both flags default to true when the attribute is absent.
  object.Lock = reader_.GetAttributeAsBool(u"fLocksWithSheet", true);
  object.Print = reader_.GetAttributeAsBool(u"fPrintsWithSheet", true);
  reader_.SkipTag();
}

void TXlsxDrawingLoader::SetAnchor(TSheet& sheet, TObjectProperties& object, int32_t anchorKind,
                                   int32_t anchorType, const TAnchorRead& read) {
  const std::shared_ptr<RowColSize> sizes = RowColSize::Create(100, sheet, 1, 1);
  TMarker from = read.From;
  TClientAnchor anchor = TClientAnchor::Null();
  // The position is turned into a cell by building a box from the top-left of A1 whose size is the
  // position. The box's far corner is the cell under the position and the offset within it.
  if (anchorKind == kXlsxAbsoluteAnchor) {
    // The cell under the position: the far corner of a box from A1.
    const TClientAnchor cell =
        TClientAnchor::CreateFromSize(0, 1, 0, 1, 0, EmuToPixels(read.Y), EmuToPixels(read.X), sizes.get());
    from.Row = cell.Row2;
    from.Col = cell.Col2;
    from.RowOff = TDrawingCoordinate::FromPixels(cell.GetDy2Points(*sizes)).GetEmu();
    from.ColOff = TDrawingCoordinate::FromPixels(cell.GetDx2Points(*sizes)).GetEmu();
    // An absolute anchor is always built with type 3 and a one-cell anchor with type 2, whatever
    // editAs said.
    anchorType = 3;
  } else if (anchorKind == kXlsxOneCellAnchor) {
    anchorType = 2;
  }
  // A corner in a hidden column or row is placed where the cell lies and
  // keeps its offset in it, as read.
  const bool cellMarkers = anchorKind != kXlsxAbsoluteAnchor;
  double fromY = EmuToPixels(from.RowOff), fromX = EmuToPixels(from.ColOff);
  const THiddenOffsets hiddenFrom =
      cellMarkers ? HiddenCellOffsets(*sizes, from.Row, fromY, from.Col, fromX) : THiddenOffsets{};
  // A kept hidden offset zeroes the pixel offset, so the anchor is built at the start of that
  // cell.
  if (hiddenFrom.Dx) fromX = 0;
  if (hiddenFrom.Dy) fromY = 0;
  THiddenOffsets hiddenTo;
  if (anchorKind == kXlsxAbsoluteAnchor || anchorKind == kXlsxOneCellAnchor) {
    // A size anchor needs a positive width and height and positive marker cells. Otherwise the
    // anchor stays null.
    if (read.Cx > 0 && read.Cy > 0 && from.Row > 0 && from.Col > 0)
      anchor = TClientAnchor::CreateFromSize(anchorType, from.Row, fromY, from.Col, fromX, EmuToPixels(read.Cy),
                                             EmuToPixels(read.Cx), sizes.get());
  } else if (from.Row > 0 && read.To.Row > 0 && from.Col > 0 && read.To.Col > 0) {
    double toY = EmuToPixels(read.To.RowOff), toX = EmuToPixels(read.To.ColOff);
    hiddenTo = HiddenCellOffsets(*sizes, read.To.Row, toY, read.To.Col, toX);
    if (hiddenTo.Dx) toX = 0;
    if (hiddenTo.Dy) toY = 0;
    anchor = TClientAnchor::CreateFromPoints(anchorType, from.Row, fromY, from.Col, fromX, read.To.Row, toY,
                                             read.To.Col, toX, sizes.get(), true);
  }
  if (!anchor.IsNull()) {
    // A kept offset is written back only if the built anchor's corner is still in the marker's
    // cell.
    if (hiddenFrom.Dx && anchor.Col1 == from.Col) anchor.SetDx1(*hiddenFrom.Dx);
    if (hiddenFrom.Dy && anchor.Row1 == from.Row) anchor.SetDy1(*hiddenFrom.Dy);
    if (hiddenTo.Dx && anchor.Col2 == read.To.Col) anchor.SetDx2(*hiddenTo.Dx);
    if (hiddenTo.Dy && anchor.Row2 == read.To.Row) anchor.SetDy2(*hiddenTo.Dy);
    anchor.HiddenCellOffsetsKept = hiddenFrom.Dx || hiddenFrom.Dy || hiddenTo.Dx || hiddenTo.Dy;
  }
  // A null anchor is stored as it is, without Dec or the chart and kind settings.
  if (anchor.IsNull()) {
    object.Anchor = anchor;
    return;
  }
  anchor = anchor.Dec();
  anchor.ChartCoordinates = sheet.IsChartSheet();
  // Records which of the three anchor elements the object came from.
  anchor.ExtraValue = anchorKind;
  object.Anchor = anchor;
}

// ---------------------------------------------------------------------------
// Objects

bool TXlsxDrawingLoader::ReadObject(TObjectProperties& object, TWorkbookGlobals* globals, TSheet* chartSheet) {
  // Unknown elements return false so the caller skips them. Every recognised element resets
  // Published and Macro and then reads into the same object.
  const int32_t token = LookupDrawingObject(reader_.GetTagName());
  if (token == xmltag::None) return false;
  object.Published = true;
  object.Macro.clear();
  switch (token) {
    case xmltag::pic: ReadPicture(object); break;
    case xmltag::sp: ReadShape(object); break;
    case xmltag::grpSp: ReadGroup(object, globals, chartSheet); break;
    case xmltag::cxnSp: ReadConnector(object); break;
    case xmltag::graphicFrame: ReadGraphicFrame(object, globals, chartSheet); break;
    default: return false;
  }
  return true;
}

void TXlsxDrawingLoader::OnSkippedElement(plat::UStringView localName) {
  // The preview picture a web extension's fallback carries.
  if (current_ == nullptr || !current_->Extension || current_->Extension->Kind != 5 || localName != u"blipFill")
    return;
  if (TFillStyleRef fill = ReadBlipFill()) current_->BlipFill = std::move(fill);
}

void TXlsxDrawingLoader::ReadControlAnchor(TSheet* sheet, TControlProperties& control) {
  const bool move = reader_.GetAttributeAsBool(u"moveWithCells", false);
  const bool size = reader_.GetAttributeAsBool(u"sizeWithCells", false);
  // Not moving gives 3, moving without sizing gives 2, and moving with sizing gives 0.
  const int32_t anchorType = !move ? 3 : (!size ? 2 : 0);
  TMarker from, to;
  static const uint32_t kFrom = StrSwitchCode(u"from");
  static const uint32_t kTo = StrSwitchCode(u"to");
  // The markers' children are of the drawing namespace.
  TXlsxMainNamespaceScope scope(reader_, reader_.Namespaces()[TOfficeNamespace::SpreadsheetDrawing]);
  ReadChildren(reader_, [&] {
    const plat::UStringView name = reader_.GetLocalName();
    const uint32_t code = StrSwitchCode(name);
    if (code == kFrom && name == u"from")
      from = ReadMarker();
    else if (code == kTo && name == u"to")
      to = ReadMarker();
    else
      reader_.SkipTag();
  });
  // Without a sheet or with a missing marker cell, control.Anchor is left as it was.
  if (sheet == nullptr || from.Row <= 0 || to.Row <= 0 || from.Col <= 0 || to.Col <= 0) return;
  const std::shared_ptr<RowColSize> sizes = RowColSize::Create(100, *sheet, 1, 1);
  // Both corners are converted from EMU to pixels and passed to CreateFromPoints as they were
  // read; no hidden-cell offsets are kept here.
  control.Anchor = TClientAnchor::CreateFromPoints(anchorType, from.Row, EmuToPixels(from.RowOff), from.Col,
                                                   EmuToPixels(from.ColOff), to.Row, EmuToPixels(to.RowOff), to.Col,
                                                   EmuToPixels(to.ColOff), sizes.get(), true);
}

}  // namespace dzv
