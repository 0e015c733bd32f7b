// New shapes in a sheet drawing: autoshapes and connectors with their
// connector rules, charts, groups with their members, whatever a
// description read from a file or given by the workbook API holds, the
// boxes of cell comments and the autofilter drop-down buttons of a sheet.

#include <algorithm>
#include <utility>

#include "engine/biff8/Sheet.h"
#include "engine/core/DudoZovTrace.h"
#include "engine/core/DzvMessages.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/core/NumberText.h"
#include "engine/core/WorkbookApi.h"
#include "engine/drawing/DrawingWorkbook.h"
#include "engine/drawing/FillStyle.h"
#include "engine/drawing/ShapeFill.h"
#include "engine/drawing/ShapeGeom.h"
#include "engine/drawing/ShapeProperties.h"
#include "engine/drawingrecords/ClientAnchorRecords.h"
#include "engine/drawingrecords/ClientDataRecords.h"
#include "engine/drawingrecords/DrawingCaches.h"
#include "engine/drawingrecords/EscherMessages.h"
#include "engine/drawingrecords/EscherShared.h"
#include "engine/drawingrecords/FormControlDefinitions.h"
#include "engine/drawingrecords/NoteRecords.h"
#include "engine/drawingrecords/RuleRecords.h"
#include "engine/drawingrecords/SheetDrawing.h"
#include "engine/drawingrecords/XlsxChartDefFactory.h"
#include "engine/drawingrecords/XlsxShapeReader.h"
#include "engine/drawingrecords/ShapeRecords.h"
#include "engine/formulas/ParsedTokenList.h"
#include "platform/rtl/Stream.h"

namespace dzv {

namespace {

// The shape type AddComment gives every comment box it makes.
constexpr int32_t kCommentShapeType = 202;
// The default system colour of lines and fills that name none.
constexpr TSystemColor kShapeColorBase = 21;
// The kind of the DrawingML extension of a chart space.
constexpr int32_t kChartSpaceExtension = 1;
// The hyperlink a click on a shape follows.
constexpr int32_t kClickHyperlinkOption = 0x0382;
// The trace kind of a drawing object that was not added.
constexpr int32_t kSkippedObjectTrace = 0x2001;

// What the legacy drawing's description of a control adds to the drawing's
// description of it. Fill, line and text come from the legacy drawing only
// where the drawing gave none: its VML keeps less of them (a switched-off
// line without its style, fonts by lower-case names), and a control saved
// and read again must come back as it was.
void MergeLegacyObject(const TObjectProperties& legacy, TObjectProperties& into) {
  if (legacy.TextProperties) into.TextProperties = legacy.TextProperties->Clone();
  if (!legacy.ShapeName.empty()) into.ShapeName = legacy.ShapeName;
  if (!legacy.Anchor.IsNull()) into.Anchor = legacy.Anchor;
  // Frame, child frame, position, size and the cell-range-picture flag are always taken from the
  // legacy object, even when it left them unset, so placement comes from the legacy drawing.
  into.Frame = legacy.Frame;
  into.ChildFrame = legacy.ChildFrame;
  into.Position = legacy.Position;
  into.Size = legacy.Size;
  into.IsCellRangePicture = legacy.IsCellRangePicture;
  // Fill and line are cloned so that the merged description shares no fill or line object with the
  // legacy one.
  if (legacy.Fill && !into.Fill) into.Fill = legacy.Fill->CloneIntf();
  if (legacy.Line && !into.Line) into.Line = legacy.Line->CloneIntf();
  // The form-control data of the legacy drawing.
  if (legacy.ShapeProperties && legacy.ShapeProperties->ObjectType > 0) {
    // Created empty when the drawing gave no shape properties, so that only the legacy object type
    // is carried over.
    if (!into.ShapeProperties) into.ShapeProperties = TShapeProperties::CreateIntf();
    into.ShapeProperties->ObjectType = legacy.ShapeProperties->ObjectType;
  }
  // Checked and ThreeD are overwritten unconditionally, unlike the optional members around them.
  into.Checked = legacy.Checked;
  into.ThreeD = legacy.ThreeD;
  if (!legacy.LinkedCell.empty()) into.LinkedCell = legacy.LinkedCell;
  if (!legacy.Macro.empty()) into.Macro = legacy.Macro;
  if (legacy.ComboBoxProperties) into.ComboBoxProperties = legacy.ComboBoxProperties->Clone();
  if (!legacy.SpinProperties.IsEmpty()) into.SpinProperties = legacy.SpinProperties;
  // The legacy text body is taken only when the drawing's rich text is empty, so text the drawing
  // gave wins.
  if (!legacy.TextBody.IsEmpty() && into.TextBody.RichText.IsEmpty()) into.TextBody = legacy.TextBody;
}

// A deep copy through CloneObject, or null for a null description; AddComment relies on the null
// case and checks the copy before each use.
TObjectPropertiesRef CopyOf(const TObjectProperties* properties) {
  return properties != nullptr ? properties->CloneObject() : nullptr;
}

// The text an autoshape shows: its text body, else the text of its shape
// properties.
const TDrawingRichString& ShapeText(const TObjectProperties& p) {
  // With an empty text body and no shape properties the empty text body itself is returned; the
  // reference lives as long as p does.
  if (!p.TextBody.RichText.IsEmpty() || !p.ShapeProperties) return p.TextBody.RichText;
  return p.ShapeProperties->Text;
}

}  // namespace

// ---------------------------------------------------------------------------
// Autoshapes, charts, groups

TEscherClientDataRecord* TEscherDrawing::AddShape(IWorkbookApi* workbook, const IAnchorSheet* sheet, bool xlsx,
                                                  TEscherContainerRecord* parentGroup,
                                                  const TObjectProperties* properties, int32_t sheetIndex) {
  // The same path as AddChart, with chartObject false and no chart to own.
  return AddShapeOrChart(workbook, sheet, false, nullptr, xlsx, parentGroup, properties, sheetIndex);
}

TEscherClientDataRecord* TEscherDrawing::AddChart(IWorkbookApi* workbook, const IAnchorSheet* sheet,
                                                  std::unique_ptr<TDzvChart> chart, bool xlsx,
                                                  TEscherContainerRecord* parentGroup,
                                                  const TObjectProperties* properties, int32_t sheetIndex) {
  return AddShapeOrChart(workbook, sheet, true, std::move(chart), xlsx, parentGroup, properties, sheetIndex);
}

TEscherClientDataRecord* TEscherDrawing::AddShapeOrChart(IWorkbookApi* workbook, const IAnchorSheet* sheet,
                                                         bool chartObject, std::unique_ptr<TDzvChart> chart,
                                                         bool xlsx, TEscherContainerRecord* parentGroup,
                                                         const TObjectProperties* properties, int32_t sheetIndex) {
  if (properties == nullptr || !properties->ShapeProperties) return nullptr;
  // The steps take kept DrawingML content out of the description: they work
  // on a copy.
  const TObjectPropertiesRef own = CopyOf(properties);
  const TShapeProperties& shapeProperties = *own->ShapeProperties;
  // made is kept as a raw pointer because container is moved into CreateShape below, and the steps
  // after that still reach the container through it.
  std::unique_ptr<TEscherSpContainerRecord> container = NewShapeContainer(parentGroup);
  TEscherSpContainerRecord* made = container.get();
  TEscherDwgCache& cache = stream_->DwgCache();

  TNewShape shape;
  shape.ParentGroup = parentGroup;
  shape.AppendTo = parentGroup;
  shape.ClientAnchor = own->Anchor;
  shape.Sheet = sheet;
  if (chartObject) {
    shape.Options = TEscherOPTRecord::CreateFromDataChart(stream_->GroupCache(), &cache, made);
    shape.Obj = TMsObj::CreateChart(cache.MaxObjId, own.get(), xlsx, std::move(chart));
  } else {
    shape.Options = TEscherOPTRecord::CreateFromDataShape(stream_->GroupCache(), &cache, made);
    shape.Obj = TMsObj::CreateShape(cache.MaxObjId, own.get(), xlsx);
  }
  TEscherOPTRecord& options = *shape.Options;
  TMsObj* obj = shape.Obj.get();
  const plat::UString standIn = ApplySpecialShape(workbook, own.get(), obj, options);
  shape.ShapeType = shapeProperties.ShapeType;
  // A chart is never a connector, whatever its shape properties say.
  shape.Connector = !chartObject && shapeProperties.IsConnector;
  shape.Rotation = GetRotation(shapeProperties.ShapeOptions.get());
  shape.ChildFrame = own->Frame;
  // options and obj were taken from shape before this move, so the steps below still reach the
  // same options and object records.
  TEscherClientDataRecord* clientData = CreateShape(std::move(container), std::move(shape));

  ApplyShapeOptions(&shapeProperties, options, *made);
  if (!chartObject && !standIn.empty()) {
    TRichString text(standIn);
    TSheetDrawingObjects::SetTextInContainer(made, text, own->TextProperties.get(), workbook);
  } else if (const TDrawingRichString& text = ShapeText(*own); !text.IsEmpty()) {
    TSheetDrawingObjects::SetObjectTextFromDrawingText(options, text, own->TextProperties.get(),
                                                       shapeProperties.ShapeFont.get(), workbook);
  }
  ApplyMacro(workbook, sheetIndex, own.get(), xlsx, obj);
  if (!chartObject) {
    // The rule needs the shape id of the new sp record, so it can only be added after CreateShape;
    // a container without one adds no rule.
    if (const TEscherSpRecord* atom = ShapeRecordOf(*made))
      AddConnectorRule(&shapeProperties, atom->GetShapeId(), xlsx);
  }
  // A chart's description is written without the sheet.
  ApplyObjectProperties(workbook, chartObject ? nullptr : sheet, own.get(), true, kShapeColorBase, kShapeColorBase,
                        options);
  return clientData;
}

// Builds a group container whose first member is a shape container holding the group's coordinate
// box, options and object. The group is attached to parentGroup, or to the patriarch at top level,
// and returned so that AddObject can add the members into it.
TEscherSpgrContainerRecord* TEscherDrawing::AddGroup(IWorkbookApi* workbook, const IAnchorSheet* sheet, bool xlsx,
                                                     TEscherContainerRecord* parentGroup,
                                                     const TObjectProperties* properties, int32_t sheetIndex) {
  if (properties == nullptr) return nullptr;
  const TObjectPropertiesRef own = CopyOf(properties);
  std::unique_ptr<TEscherSpgrContainerRecord> group = NewGroupContainer(parentGroup);
  TEscherSpgrContainerRecord* madeGroup = group.get();
  std::unique_ptr<TEscherSpContainerRecord> container = NewShapeContainer(madeGroup);
  TEscherSpContainerRecord* made = container.get();
  TEscherDwgCache& cache = stream_->DwgCache();

  // The group's coordinate box, in which its members' child anchors lie.
  const TObjectFrame& box = own->ChildFrame;
  made->ContainedRecords.Add(
      TEscherSpgrRecord::Create(box.X, box.Y, box.Width, box.Height, stream_->GroupCache(), &cache, made));

  const TShapeProperties* shapeProperties = own->ShapeProperties.get();
  TNewShape shape;
  shape.ParentGroup = parentGroup;
  // Unlike an autoshape, the group's own shape container goes into the new group, not into the
  // parent.
  shape.AppendTo = madeGroup;
  shape.Group = true;
  // Shape properties are optional for a group: without them the type and the rotation are 0.
  shape.ShapeType = shapeProperties != nullptr ? shapeProperties->ShapeType : 0;
  shape.Options = TEscherOPTRecord::GroupCreateFromData(stream_->GroupCache(), &cache, made);
  shape.Obj = TMsObj::CreateGroup(cache.MaxObjId, own.get(), xlsx);
  shape.ClientAnchor = own->Anchor;
  shape.ChildFrame = own->Frame;
  shape.Rotation = shapeProperties != nullptr ? GetRotation(shapeProperties->ShapeOptions.get()) : 0;
  shape.Sheet = sheet;
  TEscherOPTRecord& options = *shape.Options;
  TMsObj* obj = shape.Obj.get();
  CreateShape(std::move(container), std::move(shape));

  ApplyShapeOptions(shapeProperties, options, *made);
  ApplyMacro(workbook, sheetIndex, own.get(), xlsx, obj);
  if (!own->ShapeName.empty()) options.SetShapeName(own->ShapeName);

  // The group is attached only after its own shape was built; with neither a parent nor a
  // patriarch this raises a loading error.
  TEscherContainerRecord* target = parentGroup != nullptr ? parentGroup : cache.Patriarch;
  if (target == nullptr) DzvRaiseXlsError(EscherMsg::ErrLoadingEscher);
  // The parent is set before the move, after which group no longer holds the record.
  group->SetParent(target);
  target->ContainedRecords.Add(std::move(group));
  return madeGroup;
}

// ---------------------------------------------------------------------------
// Descriptions

TEscherClientDataRecord* TEscherDrawing::AddObject(IWorkbookApi* workbook, const IAnchorSheet* sheet,
                                                   TLegacyInfo* legacy, bool xlsx,
                                                   TEscherContainerRecord* parentGroup,
                                                   const TObjectProperties* properties, int32_t sheetIndex) {
  // Routes a description by its kind: a group with its members, a form control of the legacy
  // drawing, an embedded chart, a picture or an autoshape. It returns a client data record only on
  // the autoshape and chart paths, and null on every other path.
  if (properties == nullptr) return nullptr;
  const TShapeProperties* shapeProperties = properties->ShapeProperties.get();
  // Without shape properties the type is -1, so the description goes past the group case.
  const int32_t objectType = shapeProperties != nullptr ? shapeProperties->ObjectType : -1;

  if (objectType == 0) {
    // A group and its members.
    if (properties->Children.empty()) return nullptr;
    // Members are added recursively into the new group with the same legacy info; a group without
    // members is not made at all.
    TEscherSpgrContainerRecord* group = AddGroup(workbook, sheet, xlsx, parentGroup, properties, sheetIndex);
    for (const TObjectPropertiesRef& member : properties->Children)
      AddObject(workbook, sheet, legacy, xlsx, group, member.get(), sheetIndex);
    return nullptr;
  }

  if (legacy != nullptr) {
    // A control of the sheet's legacy drawing: the drawing object and the
    // legacy shape with the same number are one object.
    const plat::UString& key = properties->LegacyShapeKey;
    // With a legacy key the control number comes from the key, else the description's shape id is
    // used; for example an empty key and ShapeId 5 look up control 5.
    const int32_t controlId = key.empty() ? properties->ShapeId : LegacyShapeNumber(key);
    // A description with a key always ends in this branch, even when nothing matches; one without
    // a key only when its id is a known control.
    if (!key.empty() || (controlId >= 0 && legacy->Controls.contains(controlId))) {
      const TObjectPropertiesRef merged = CopyOf(properties);
      bool found = false;
      TObjectPropertiesRef legacyObject;
      if (controlId >= 0 && legacy->ObjProps.TryGet(controlId, legacyObject)) {
        legacy->ObjProps.MarkUsed(controlId);
        // The legacy object is merged first and the control's data applied after it, so the
        // control's values land on top.
        MergeLegacyObject(*legacyObject, *merged);
        found = true;
      }
      const TPartsAndRelationships* relationships = nullptr;
      if (auto it = legacy->Controls.find(controlId); controlId >= 0 && it != legacy->Controls.end()) {
        it->second->ApplyToObject(*merged);
        relationships = it->second->Parts.get();
        found = true;
      }
      // When neither the legacy object nor the control was found nothing is added, and the
      // description is still not handled further, since this branch returns.
      if (found) AddFormControl(workbook, parentGroup, relationships, merged.get(), sheet, sheetIndex);
      return nullptr;
    }
  }

  if (properties->Extension && properties->Extension->Kind == kChartSpaceExtension) {
    // An embedded chart of its own (a new identifier) around a definition
    // that holds a copy of the chart space.
    const auto* sizes = dynamic_cast<const TSheetAnchorSizes*>(sheet);
    // Anchor sizes that are not built on a sheet give the chart definition no workbook globals.
    TWorkbookGlobals* globals = sizes ? sizes->Sheet().Globals : nullptr;
    std::unique_ptr<TXlsxObjectExtension> chartSpace = properties->Extension->Clone();
    std::unique_ptr<TCoreChartDef> definition = CreateXlsxChartDef(globals, nullptr, chartSpace);
    if (definition) {
      auto chart = std::make_unique<TDzvChart>(globals, true);
      // Each embedded chart gets a new sheet id.
      chart->SheetId = NewSheetGuid();
      chart->CompleteDefaults();
      chart->ChartDef = std::move(definition);
      // The caller's description, not a copy, goes on: AddShapeOrChart makes its own copy.
      return AddChart(workbook, sheet, std::move(chart), xlsx, parentGroup, properties, sheetIndex);
    }
    // Without the chart layer the object is left out.
    if (DudoZovTrace::HasListener())
      DudoZovTrace::Write(std::make_unique<TDudoZovErrorInfo>(
          kSkippedObjectTrace, u"The chart \"" + properties->ShapeName + u"\" was not added: charts of this kind "
                               u"cannot be built yet."));
    return nullptr;
  }
  // A description without a picture fill becomes a plain autoshape.
  const std::shared_ptr<IBlipFill> picture = FillPictureOf(properties);
  if (!picture) return AddShape(workbook, sheet, xlsx, parentGroup, properties, sheetIndex);
  // When the picture is the fill's own style the description goes through unchanged; when it came
  // from BlipFill, a copy gets a fill built around it.
  if (properties->Fill && properties->Fill->GetFillStyle() == std::static_pointer_cast<IFillStyle>(picture)) {
    AddImageFromProperties(workbook, sheet, nullptr, xlsx, parentGroup, properties, sheetIndex);
  } else {
    // The picture is the description's own picture fill: the picture adder
    // reads it from the fill.
    const TObjectPropertiesRef own = CopyOf(properties);
    own->Fill = TShapeFill::CreateIntf(true, picture);
    AddImageFromProperties(workbook, sheet, nullptr, xlsx, parentGroup, own.get(), sheetIndex);
  }
  return nullptr;
}

// The fill's style when it is a picture fill, else the separate BlipFill when that is one; null
// when neither is, or when properties is null.
std::shared_ptr<IBlipFill> TEscherDrawing::FillPictureOf(const TObjectProperties* properties) {
  if (properties == nullptr) return nullptr;
  if (properties->Fill)
    if (auto fill = std::dynamic_pointer_cast<IBlipFill>(properties->Fill->GetFillStyle())) return fill;
  return std::dynamic_pointer_cast<IBlipFill>(properties->BlipFill);
}

// Adds one shape given by the workbook API: it checks the shape, turns its 1-based anchor 0-based,
// builds a description with geometry, click hyperlink and text, and adds it through AddObject as a
// non-xlsx object without legacy info. Returns the object count after adding.
int32_t TEscherDrawing::AddShapeObject(IWorkbookApi* workbook, const TSheet& sheet, int32_t sheetIndex,
                                       const TShapeProperties* shape) {
  // A null shape or null shape options raise core error 169 with the missing argument's name.
  if (shape == nullptr) DzvRaiseCoreError(169, {u"shapeProperties"});
  if (!shape->ShapeOptions) DzvRaiseCoreError(169, {u"shapeProperties.ShapeOptions"});
  // The API counts rows and columns from 1.
  const TClientAnchor anchor = shape->ClientAnchor.IsNull() ? TClientAnchor::Null() : shape->ClientAnchor.Dec();
  const TObjectPropertiesRef properties = TObjectProperties::CreateIntf(anchor, shape->ShapeName);
  properties->ShapeProperties = shape->CloneIntf();
  // The geometry XML is read only when no parsed geometry was given.
  if (!shape->ShapeGeom && !shape->ShapeGeomXml.empty())
    properties->ShapeProperties->ShapeGeom = ReadShapeGeomXml(shape->ShapeGeomXml);
  properties->HyperlinkClick = shape->ShapeOptions->GetHyperlink(kClickHyperlinkOption, TDrawingHyperlink());
  properties->TextBody.RichText = shape->Text;
  const TSheetAnchorSizes sizes(sheet);
  AddObject(workbook, &sizes, nullptr, false, nullptr, properties.get(), sheetIndex);
  // A connector joins the shapes its ends name.
  if (shape->IsConnector) ResolveConnectorRules();
  return ObjectCount();
}

// ---------------------------------------------------------------------------
// Connector rules

void TEscherDrawing::AddConnectorRule(const TShapeProperties* shapeProperties, int64_t connectorShapeId, bool xlsx) {
  // A non-connector adds no rule.
  if (shapeProperties == nullptr || !shapeProperties->IsConnector) return;
  TEscherDwgCache& cache = stream_->DwgCache();
  // The first rule creates the solver container under the root; cache.Solver is read again right
  // after, and a loading error is raised if it is still null.
  if (cache.Solver == nullptr) {
    TEscherContainerRecord* root = stream_->Root();
    if (root == nullptr) DzvRaiseXlsError(EscherMsg::ErrLoadingEscher);
    root->ContainedRecords.Add(std::make_unique<TEscherSolverContainerRecord>(
        TEscherRecordHeader::Make(kEscherContainerVersion, 0, kEscherSolverContainerId, 0), stream_->GroupCache(),
        &cache, root));
  }
  TEscherSolverContainerRecord* solver = cache.Solver;
  if (solver == nullptr) DzvRaiseXlsError(EscherMsg::ErrLoadingEscher);
  const TShapeConnectionRef& start = shapeProperties->StartConnection;
  const TShapeConnectionRef& end = shapeProperties->EndConnection;
  // The rule holds only the ids of the connector and of both end shapes with their sites;
  // ResolveConnectorRules runs FixPointers on the solver once the shapes exist, as AddShapeObject
  // does after a connector.
  solver->ContainedRecords.Add(TEscherConnectorRuleRecord::CreateNew(
      solver, xlsx, end.GetSite(), start.GetSite(), connectorShapeId, end.GetShapeId(), start.GetShapeId()));
}

void TEscherDrawing::ResolveConnectorRules() {
  // Nothing happens while no connector rule has created a solver.
  if (TEscherSolverContainerRecord* solver = stream_->DwgCache().Solver) solver->FixPointers();
}

// ---------------------------------------------------------------------------
// Comment boxes

TEscherClientDataRecord* TEscherDrawing::AddComment(IWorkbookApi* workbook, const TObjectProperties* properties,
                                                    bool xlsx, const IAnchorSheet* sheet) {
  // properties may be null: the copy is then null, and the steps below check it, so the box gets
  // no anchor, no shape properties and no text properties from a description.
  const TObjectPropertiesRef own = CopyOf(properties);
  std::unique_ptr<TEscherSpContainerRecord> container = NewShapeContainer(nullptr);
  TEscherSpContainerRecord* made = container.get();
  TEscherDwgCache& cache = stream_->DwgCache();

  TNewShape shape;
  shape.ShapeType = kCommentShapeType;
  shape.Options = TEscherOPTRecord::CreateFromDataNote(stream_->GroupCache(), &cache, made);
  shape.Obj = TMsObj::CreateComment(cache.MaxObjId, own.get(), xlsx);
  if (own) shape.ClientAnchor = own->Anchor;
  // A comment box keeps its place beside its cell through its note.
  shape.RecomputeAnchor = false;
  shape.Sheet = sheet;
  TEscherOPTRecord& options = *shape.Options;
  TEscherClientDataRecord* clientData = CreateShape(std::move(container), std::move(shape));

  const TObjectTextProperties* textProperties = own ? own->TextProperties.get() : nullptr;
  ApplyShapeOptions(own && own->ShapeProperties ? own->ShapeProperties.get() : nullptr, options, *made);
  // Only the text properties are applied here, with empty text; TNoteRecord::CreateShape sets the
  // note's text with SetText afterwards.
  TSheetDrawingObjects::SetObjectTextFromDrawingText(options, TDrawingRichString(), textProperties, nullptr,
                                                     workbook);
  ApplyObjectProperties(workbook, sheet, own.get(), true, kShapeColorBase, kShapeColorBase, options);
  return clientData;
}

// Makes the comment box of the note at the 0-based row and col in an Escher drawing, links the
// note to the box's object id, binds it to the cell and sets its text. A drawing of another kind
// gets nothing.
void TNoteRecord::CreateShape(TDrawing& drawing, const TSheet& sheet, IWorkbookApi* workbook,
                              const TObjectProperties* properties, int32_t row, int32_t col,
                              const TRichString& text) {
  auto* escher = dynamic_cast<TEscherDrawing*>(&drawing);
  if (escher == nullptr) return;
  const TSheetAnchorSizes sizes(sheet);
  std::shared_ptr<TObjectProperties> standard;
  if (properties == nullptr) {
    // The standard box counts rows and columns from 1, as the API does.
    standard = TCommentProperties::CreateStandard(row + 1, col + 1, DrawingWorkbookOf(workbook));
    standard->DecAnchor();
    properties = standard.get();
  }
  TEscherClientDataRecord* data = escher->AddComment(workbook, properties, false, &sizes);
  // Without client data there is no object id for the note to name, so this raises a loading
  // error.
  if (data == nullptr || !data->ClientData) DzvRaiseXlsError(EscherMsg::ErrLoadingEscher);
  Grbit = 0;
  IdObj = data->ClientData->GetId();
  // Keeps the box's place beside the cell.
  BindShape(drawing, sheet, row, col);
  SetText(drawing, text, workbook);
}

// ---------------------------------------------------------------------------
// Autofilter drop-downs

void TEscherDrawing::AddAutoFilterButtons(int32_t row, const std::vector<TColumnSpan>& spans, const TSheet& sheet) {
  // Nothing is added without spans or without an Escher group.
  if (spans.empty() || EscherGroup() == nullptr) return;
  const TSheetAnchorSizes sizes(sheet);
  for (const TColumnSpan& span : spans) {
    std::unique_ptr<TEscherSpContainerRecord> container = NewShapeContainer(nullptr);
    TEscherDwgCache& cache = stream_->DwgCache();
    TNewShape shape;
    shape.ShapeType = kControlShapeType;
    shape.Options = TEscherOPTRecord::CreateFromDataAutoFilter(stream_->GroupCache(), &cache, container.get());
    shape.Obj = TMsObj::CreateAutoFilter(cache.MaxObjId);
    // Each button spans one row and the span's columns with zero offsets: row 0 with span 2..4
    // anchors from row 0, column 2 to row 1, column 5.
    shape.ClientAnchor = TClientAnchor::Create(false, 1, row, 0, span.First, 0, row + 1, 0, span.Last + 1, 0);
    shape.Sheet = &sizes;
    CreateShape(std::move(container), std::move(shape));
  }
}

// Removes the root record of each autofilter button object from its parent. The loop runs from the
// last object down, so removals that shrink the cache do not skip later objects.
void TEscherDrawing::RemoveAutoFilter() {
  TEscherDwgCache& cache = stream_->DwgCache();
  TEscherObjCache* objects = cache.ObjCache.get();
  if (objects == nullptr || objects->Count() == 0) return;
  if (cache.Patriarch == nullptr) DzvRaiseXlsError(EscherMsg::ErrLoadingEscher);
  for (int32_t i = objects->Count() - 1; i >= 0; --i) {
    // One removal may drop more than one cached object, so an index past the new count is skipped.
    if (i >= objects->Count()) continue;
    TEscherClientDataRecord* data = objects->Item(i);
    const auto* obj = dynamic_cast<const TMsObj*>(data->ClientData.get());
    if (obj == nullptr || !obj->IsAutoFilter()) continue;
    TEscherRecord* root = data->FindRoot();
    // A root without a parent stays in place.
    if (root != nullptr && root->Parent != nullptr) root->Parent->ContainedRecords.Remove(root);
  }
}

}  // namespace dzv
