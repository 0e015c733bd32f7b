// New form controls in a sheet drawing: check boxes, option buttons, group
// boxes, labels, buttons, list boxes, drop-downs, spinners and scroll bars
// (shape type 201 with the default blocks of their kind), ActiveX controls
// and OLE objects with their preview pictures, and the controls of an
// .xlsx sheet's legacy drawing, added by their object type.

#include <utility>

#include "engine/containers/Pictures.h"
#include "engine/core/WorkbookApi.h"
#include "engine/drawing/Blip.h"
#include "engine/drawing/DrawingWorkbook.h"
#include "engine/drawing/FillStyle.h"
#include "engine/drawing/ShapeFill.h"
#include "engine/drawing/ShapeProperties.h"
#include "engine/drawingrecords/ClientDataRecords.h"
#include "engine/drawingrecords/DrawingCaches.h"
#include "engine/drawingrecords/EscherMessages.h"
#include "engine/drawingrecords/EscherOPT.h"
#include "engine/drawingrecords/EscherShared.h"
#include "engine/drawingrecords/MsObj.h"
#include "engine/drawingrecords/ObjSubrecords.h"
#include "engine/drawingrecords/RadioButtonCache.h"
#include "engine/drawingrecords/SheetDrawing.h"
#include "engine/drawingrecords/ShapeRecords.h"
#include "engine/formulas/ParsedTokenList.h"

namespace dzv {

namespace {

// The default system colour of the lines and fills of controls.
constexpr TSystemColor kControlColorBase = 28;

// One value per control AddControlShape builds; it picks the property-table and OBJ factory pair,
// whether a caption is written, the 3D default and whether a selection type applies.
enum class TControlKind { CheckBox, RadioButton, GroupBox, Label, Button, ComboBox, ListBox, Spinner, ScrollBar };

// Only these five kinds get object text; list boxes, drop-downs, spinners and scroll bars are made
// without any, whatever Caption holds.
bool ShowsCaption(TControlKind kind) {
  return kind == TControlKind::CheckBox || kind == TControlKind::RadioButton || kind == TControlKind::GroupBox ||
         kind == TControlKind::Label || kind == TControlKind::Button;
}

// Arguments of AddControlShape, filled by Request and the public adders. The pointers are borrowed
// for the call only. A null Anchor writes a null client anchor, so CreateShape gives the shape a
// child anchor from the description's frame instead. InitialState 0 means no check state was
// given, and SelectionType is read for list boxes only.
struct TControlRequest {
  TControlKind Kind = TControlKind::Button;
  const TClientAnchor* Anchor = nullptr;
  const TRichString* Caption = nullptr;
  TEscherContainerRecord* ParentGroup = nullptr;
  plat::UString Name;
  const TObjectProperties* Properties = nullptr;
  const IAnchorSheet* Sheet = nullptr;
  IWorkbookApi* Workbook = nullptr;
  int32_t InitialState = 0;
  int32_t SelectionType = 0;
};

// What every control adder does; the new object's index.
int32_t AddControlShape(TEscherDrawing& drawing, const TControlRequest& request,
                        TEscherClientDataRecord*& clientData) {
  const TObjectProperties* properties = request.Properties;
  // The container is made before the property table because the table factories take a pointer to
  // it; it stays owned here until CreateShape takes it.
  std::unique_ptr<TEscherSpContainerRecord> container = drawing.NewShapeContainer(request.ParentGroup);
  TEscherSpContainerRecord* made = container.get();
  TEscherDwgCache& cache = drawing.Stream().DwgCache();
  TEscherDwgGroupCache* groupCache = drawing.Stream().GroupCache();

  TNewShape shape;
  shape.ParentGroup = request.ParentGroup;
  shape.AppendTo = request.ParentGroup;
  shape.ShapeType = kControlShapeType;
  shape.ClientAnchor = request.Anchor != nullptr ? *request.Anchor : TClientAnchor::Null();
  shape.Sheet = request.Sheet;
  // Check boxes and option buttons share one property-table factory, as do spinners and scroll
  // bars; only the OBJ factory tells each pair apart.
  switch (request.Kind) {
    case TControlKind::CheckBox:
      shape.Options = TEscherOPTRecord::CreateFromDataCheckBox(groupCache, &cache, made);
      shape.Obj = TMsObj::CreateCheckBox(cache.MaxObjId, properties);
      break;
    case TControlKind::RadioButton:
      shape.Options = TEscherOPTRecord::CreateFromDataCheckBox(groupCache, &cache, made);
      shape.Obj = TMsObj::CreateRadioButton(cache.MaxObjId, properties);
      break;
    case TControlKind::GroupBox:
      shape.Options = TEscherOPTRecord::CreateFromDataGroupBox(groupCache, &cache, made);
      shape.Obj = TMsObj::CreateGroupBox(cache.MaxObjId, properties);
      break;
    case TControlKind::Label:
      shape.Options = TEscherOPTRecord::CreateFromDataLabel(groupCache, &cache, made);
      shape.Obj = TMsObj::CreateLabel(cache.MaxObjId, properties);
      break;
    case TControlKind::Button:
      shape.Options = TEscherOPTRecord::CreateFromDataButton(groupCache, &cache, made);
      shape.Obj = TMsObj::CreateButton(cache.MaxObjId, properties);
      break;
    case TControlKind::ComboBox:
      shape.Options = TEscherOPTRecord::CreateFromDataComboBox(groupCache, &cache, made);
      shape.Obj = TMsObj::CreateComboBox(cache.MaxObjId, properties);
      break;
    case TControlKind::ListBox:
      shape.Options = TEscherOPTRecord::CreateFromDataListBox(groupCache, &cache, made);
      shape.Obj = TMsObj::CreateListBox(cache.MaxObjId, properties);
      break;
    case TControlKind::Spinner:
      shape.Options = TEscherOPTRecord::CreateFromDataSpinOrScroll(groupCache, &cache, made);
      shape.Obj = TMsObj::CreateSpinner(cache.MaxObjId, properties);
      break;
    case TControlKind::ScrollBar:
      shape.Options = TEscherOPTRecord::CreateFromDataSpinOrScroll(groupCache, &cache, made);
      shape.Obj = TMsObj::CreateScrollBar(cache.MaxObjId, properties);
      break;
  }
  // Without a description the shape keeps the defaults of TNewShape for its frame and rotation,
  // and ApplyShapeOptions below returns at once.
  const TShapeProperties* shapeProperties = properties != nullptr ? properties->ShapeProperties.get() : nullptr;
  if (properties != nullptr) {
    shape.ChildFrame = properties->Frame;
    if (shapeProperties != nullptr) shape.Rotation = TEscherDrawing::GetRotation(shapeProperties->ShapeOptions.get());
  }
  // References are taken before shape is moved: the table and OBJ it owns end up inside the
  // container in the tree, so both stay usable after CreateShape.
  TEscherOPTRecord& options = *shape.Options;
  TMsObj& obj = *shape.Obj;
  // CreateShape appends the container to ParentGroup, or to the patriarch when that is null, and
  // returns its client data record through the caller's out-parameter.
  clientData = drawing.CreateShape(std::move(container), std::move(shape));

  // Runs after CreateShape because the flips it sets live on the shape atom, which only exists
  // once CreateShape has added it to the container.
  drawing.ApplyShapeOptions(shapeProperties, options, *made);
  const bool scroller = request.Kind == TControlKind::Spinner || request.Kind == TControlKind::ScrollBar;
  // A description's own 3D flag wins; without a description, spinners and scroll bars are 3D and
  // every other kind is flat.
  obj.Set3D(properties != nullptr ? properties->ThreeD : scroller);

  // Used only when the description has no text properties: text locked, horizontal alignment 1,
  // and vertical alignment 0 for group boxes but 1 for the rest.
  TObjectTextProperties defaults;
  defaults.LockText = true;
  defaults.HAlignment = 1;
  defaults.VAlignment = request.Kind == TControlKind::GroupBox ? 0 : 1;
  defaults.TextRotation = 0;
  const TObjectTextProperties* textProperties =
      properties != nullptr && properties->TextProperties ? properties->TextProperties.get() : &defaults;
  if (ShowsCaption(request.Kind)) {
    const TRichString caption = request.Caption != nullptr ? *request.Caption : TRichString();
    drawing.Objects().SetObjectText(request.Workbook, &options, 1, textProperties, TDrawingRichString(), caption,
                                    plat::UString(), 0);
  }
  if (properties != nullptr) {
    if (properties->ComboBoxProperties) obj.SetComboBoxProperties(properties->ComboBoxProperties.get());
    if (!properties->SpinProperties.IsEmpty()) {
      obj.SetSpinProperties(properties->SpinProperties);
      // A value of 0 skips SetScrollValue, so only a non-zero value is written on top of the spin
      // properties.
      if (properties->SpinProperties.Value != 0) obj.SetScrollValue(properties->SpinProperties.Value);
    }
  }
  // Only AddCheckBox and AddRadioButton set InitialState; 0 leaves the OBJ's state as its factory
  // made it.
  if (request.InitialState != 0) obj.SetCheckBoxState(request.InitialState);
  if (request.Kind == TControlKind::ListBox) obj.SetSelectionType(request.SelectionType);
  // ApplyObjectProperties below sets the description's ShapeName again when it is not empty, after
  // this explicit name.
  if (!request.Name.empty()) options.SetShapeName(request.Name);
  // Controls take kControlColorBase as the base of both line and fill colours; line is true, so a
  // description's line is written too.
  drawing.ApplyObjectProperties(request.Workbook, request.Sheet, properties, true, kControlColorBase,
                                kControlColorBase, options);
  // Taken as the index of the last object, on the rule that the control just added is the
  // drawing's last object.
  return drawing.ObjectCount() - 1;
}

// Fills the fields every kind shares; InitialState and SelectionType stay 0 for the caller to set.
// The request keeps the anchor's address, so the anchor must outlive the AddControlShape call.
TControlRequest Request(TControlKind kind, const TClientAnchor& anchor, const TRichString* caption,
                        TEscherContainerRecord* parentGroup, const plat::UString& name,
                        const TObjectProperties* properties, const IAnchorSheet* sheet, IWorkbookApi* workbook) {
  TControlRequest r;
  r.Kind = kind;
  r.Anchor = &anchor;
  r.Caption = caption;
  r.ParentGroup = parentGroup;
  r.Name = name;
  r.Properties = properties;
  r.Sheet = sheet;
  r.Workbook = workbook;
  return r;
}

// The preview picture of an ActiveX control or OLE object: the bytes of
// the description's picture fill as the drawing stores pictures (the
// placeholder bitmap when there are none), and their type.
plat::TBytes PreviewPicture(const TObjectProperties* properties, TXlsImgType& type) {
  // A description with no picture fill, or a fill without bytes, ends in the placeholder branch
  // below.
  const std::shared_ptr<IBlipFill> fill = TEscherDrawing::FillPictureOf(properties);
  const TBlipRef blip = fill != nullptr ? fill->GetBlip() : nullptr;
  plat::TBytes bytes = blip ? blip->GetData() : plat::TBytes();
  // The placeholder is returned as it is: its type is set directly, with no detection from the
  // bytes and no NormalizeImage.
  if (bytes.empty()) {
    type = static_cast<TXlsImgType>(4);
    return PlaceholderBitmap();
  }
  // Detected from the bytes, then handed with them to NormalizeImage by reference before both go
  // into the property table.
  type = GetImageType(bytes);
  NormalizeImage(bytes, type, true);
  return bytes;
}

// The OBJ behind a client data record, or null when the record is null or holds data of another
// type; the lambdas of AddFormControl use it to skip controls that were not made.
TMsObj* ObjOf(TEscherClientDataRecord* data) {
  return data != nullptr ? dynamic_cast<TMsObj*>(data->ClientData.get()) : nullptr;
}

}  // namespace

// The caption is written as object text; a non-zero initialState sets the check state. Returns the
// new object's index and hands back its client data through clientData.
int32_t TEscherDrawing::AddCheckBox(const TClientAnchor& anchor, const TRichString& text,
                                    TEscherClientDataRecord*& clientData, TEscherContainerRecord* parentGroup,
                                    const plat::UString& name, const TObjectProperties* properties,
                                    const IAnchorSheet* sheet, IWorkbookApi* workbook, int32_t initialState) {
  TControlRequest r =
      Request(TControlKind::CheckBox, anchor, &text, parentGroup, name, properties, sheet, workbook);
  r.InitialState = initialState;
  return AddControlShape(*this, r, clientData);
}

// Like AddCheckBox, with an option-button OBJ but the same check-box property table.
int32_t TEscherDrawing::AddRadioButton(const TClientAnchor& anchor, const TRichString& text,
                                       TEscherClientDataRecord*& clientData, TEscherContainerRecord* parentGroup,
                                       const plat::UString& name, const TObjectProperties* properties,
                                       const IAnchorSheet* sheet, IWorkbookApi* workbook, int32_t initialState) {
  TControlRequest r =
      Request(TControlKind::RadioButton, anchor, &text, parentGroup, name, properties, sheet, workbook);
  r.InitialState = initialState;
  return AddControlShape(*this, r, clientData);
}

// Group boxes alone get vertical alignment 0 in the default text properties.
int32_t TEscherDrawing::AddGroupBox(const TClientAnchor& anchor, const TRichString& text,
                                    TEscherClientDataRecord*& clientData, TEscherContainerRecord* parentGroup,
                                    const plat::UString& name, const TObjectProperties* properties,
                                    const IAnchorSheet* sheet, IWorkbookApi* workbook) {
  return AddControlShape(
      *this, Request(TControlKind::GroupBox, anchor, &text, parentGroup, name, properties, sheet, workbook),
      clientData);
}

// Labels show their caption, with the same default text properties as check boxes and buttons.
int32_t TEscherDrawing::AddLabel(const TClientAnchor& anchor, const TRichString& text,
                                 TEscherClientDataRecord*& clientData, TEscherContainerRecord* parentGroup,
                                 const plat::UString& name, const TObjectProperties* properties,
                                 const IAnchorSheet* sheet, IWorkbookApi* workbook) {
  return AddControlShape(
      *this, Request(TControlKind::Label, anchor, &text, parentGroup, name, properties, sheet, workbook),
      clientData);
}

// No caption is passed: a drop-down gets no object text, and its list settings come from the
// description's ComboBoxProperties.
int32_t TEscherDrawing::AddComboBox(const TClientAnchor& anchor, TEscherClientDataRecord*& clientData,
                                    TEscherContainerRecord* parentGroup, const plat::UString& name,
                                    const TObjectProperties* properties, const IAnchorSheet* sheet,
                                    IWorkbookApi* workbook) {
  return AddControlShape(
      *this, Request(TControlKind::ComboBox, anchor, nullptr, parentGroup, name, properties, sheet, workbook),
      clientData);
}

// Without a description the scroll bar is 3D; its range and value come from the description's
// SpinProperties.
int32_t TEscherDrawing::AddScrollBar(const TClientAnchor& anchor, TEscherClientDataRecord*& clientData,
                                     TEscherContainerRecord* parentGroup, const plat::UString& name,
                                     const TObjectProperties* properties, const IAnchorSheet* sheet,
                                     IWorkbookApi* workbook) {
  return AddControlShape(
      *this, Request(TControlKind::ScrollBar, anchor, nullptr, parentGroup, name, properties, sheet, workbook),
      clientData);
}

// Same defaults as AddScrollBar: 3D without a description, values from SpinProperties.
int32_t TEscherDrawing::AddSpinner(const TClientAnchor& anchor, TEscherClientDataRecord*& clientData,
                                   TEscherContainerRecord* parentGroup, const plat::UString& name,
                                   const TObjectProperties* properties, const IAnchorSheet* sheet,
                                   IWorkbookApi* workbook) {
  return AddControlShape(
      *this, Request(TControlKind::Spinner, anchor, nullptr, parentGroup, name, properties, sheet, workbook),
      clientData);
}

// selectionType reaches the OBJ through the request; AddFormControl passes 0 when the description
// has no ComboBoxProperties.
int32_t TEscherDrawing::AddListBox(const TClientAnchor& anchor, TEscherClientDataRecord*& clientData,
                                   TEscherContainerRecord* parentGroup, int32_t selectionType,
                                   const plat::UString& name, const TObjectProperties* properties,
                                   const IAnchorSheet* sheet, IWorkbookApi* workbook) {
  TControlRequest r =
      Request(TControlKind::ListBox, anchor, nullptr, parentGroup, name, properties, sheet, workbook);
  r.SelectionType = selectionType;
  return AddControlShape(*this, r, clientData);
}

// Unlike the other adders, caption and name come from the description itself, and are empty when
// properties is null. The caption is a local that lives for the call only.
int32_t TEscherDrawing::AddButton(const TClientAnchor& anchor, IWorkbookApi* workbook,
                                  TEscherClientDataRecord*& clientData, TEscherContainerRecord* parentGroup,
                                  const TObjectProperties* properties, const IAnchorSheet* sheet) {
  const TRichString caption =
      properties != nullptr ? properties->GetText(DrawingWorkbookOf(workbook)) : TRichString();
  const plat::UString name = properties != nullptr ? properties->ShapeName : plat::UString();
  return AddControlShape(
      *this, Request(TControlKind::Button, anchor, &caption, parentGroup, name, properties, sheet, workbook),
      clientData);
}

// ---------------------------------------------------------------------------
// ActiveX controls and OLE objects

int32_t TEscherDrawing::AddActiveX(const TClientAnchor& anchor, IWorkbookApi* workbook,
                                   TEscherContainerRecord* parentGroup, std::unique_ptr<TParsedTokenList> linkedCell,
                                   std::unique_ptr<TParsedTokenList> listFill,
                                   const TPartsAndRelationships* relationships, const TObjectProperties* properties,
                                   const IAnchorSheet* sheet) {
  // Built here rather than through AddControlShape: the property table carries the preview
  // picture, the OBJ carries the two formulas, and no caption, text defaults, 3D flag or name step
  // is applied.
  TXlsImgType type{};
  const plat::TBytes picture = PreviewPicture(properties, type);
  const plat::UString name = properties != nullptr ? properties->ShapeName : plat::UString();
  std::unique_ptr<TEscherSpContainerRecord> container = NewShapeContainer(parentGroup);
  TEscherSpContainerRecord* made = container.get();
  TEscherDwgCache& cache = stream_->DwgCache();
  TNewShape shape;
  shape.ParentGroup = parentGroup;
  shape.AppendTo = parentGroup;
  shape.ShapeType = kControlShapeType;
  shape.ClientAnchor = anchor;
  shape.Sheet = sheet;
  if (properties != nullptr) shape.ChildFrame = properties->Frame;
  shape.Options = TEscherOPTRecord::CreateFromDataActiveX(picture, static_cast<int32_t>(type),
                                                          TNewPictureSettings::From(properties), made, &cache,
                                                          stream_->GroupCache(), name);
  // A missing formula becomes an empty TObjFormula, so the OBJ always receives two formula
  // holders; the ProgID is empty without a description.
  shape.Obj = TMsObj::CreateActiveX(cache.MaxObjId, properties, properties != nullptr ? properties->OleProgId : u"",
                                    relationships, linkedCell ? std::make_unique<TObjFormula>(std::move(linkedCell))
                                                              : std::make_unique<TObjFormula>(),
                                    listFill ? std::make_unique<TObjFormula>(std::move(listFill))
                                             : std::make_unique<TObjFormula>());
  TEscherOPTRecord& options = *shape.Options;
  // The client data record CreateShape returns is not kept; the index below is the only result.
  CreateShape(std::move(container), std::move(shape));
  ApplyShapeOptions(properties != nullptr ? properties->ShapeProperties.get() : nullptr, options, *made);
  // Line and fill take the same control colour base as the other controls.
  ApplyObjectProperties(workbook, sheet, properties, true, kControlColorBase, kControlColorBase, options);
  return ObjectCount() - 1;
}

// The same steps as AddActiveX, with an OLE OBJ and no ProgID; the icon flag is true only when a
// description sets OleIcon.
int32_t TEscherDrawing::AddOleObject(const TClientAnchor& anchor, IWorkbookApi* workbook,
                                     TEscherContainerRecord* parentGroup,
                                     std::unique_ptr<TParsedTokenList> linkedCell,
                                     std::unique_ptr<TParsedTokenList> listFill,
                                     const TPartsAndRelationships* relationships,
                                     const TObjectProperties* properties, const IAnchorSheet* sheet) {
  TXlsImgType type{};
  const plat::TBytes picture = PreviewPicture(properties, type);
  const plat::UString name = properties != nullptr ? properties->ShapeName : plat::UString();
  std::unique_ptr<TEscherSpContainerRecord> container = NewShapeContainer(parentGroup);
  TEscherSpContainerRecord* made = container.get();
  TEscherDwgCache& cache = stream_->DwgCache();
  TNewShape shape;
  shape.ParentGroup = parentGroup;
  shape.AppendTo = parentGroup;
  shape.ShapeType = kControlShapeType;
  shape.ClientAnchor = anchor;
  shape.Sheet = sheet;
  if (properties != nullptr) shape.ChildFrame = properties->Frame;
  shape.Options = TEscherOPTRecord::CreateFromDataOleObject(
      picture, static_cast<int32_t>(type), TNewPictureSettings::From(properties), made, &cache, stream_->GroupCache(),
      properties != nullptr && properties->OleIcon, name);
  shape.Obj = TMsObj::CreateOleObject(cache.MaxObjId, properties, relationships,
                                      linkedCell ? std::make_unique<TObjFormula>(std::move(linkedCell))
                                                 : std::make_unique<TObjFormula>(),
                                      listFill ? std::make_unique<TObjFormula>(std::move(listFill))
                                               : std::make_unique<TObjFormula>());
  TEscherOPTRecord& options = *shape.Options;
  CreateShape(std::move(container), std::move(shape));
  ApplyShapeOptions(properties != nullptr ? properties->ShapeProperties.get() : nullptr, options, *made);
  ApplyObjectProperties(workbook, sheet, properties, true, kControlColorBase, kControlColorBase, options);
  return ObjectCount() - 1;
}

// ---------------------------------------------------------------------------
// Controls of an .xlsx sheet's legacy drawing

void TEscherDrawing::AddFormControl(IWorkbookApi* workbook, TEscherContainerRecord* parentGroup,
                                    const TPartsAndRelationships* relationships,
                                    const TObjectProperties* properties, const IAnchorSheet* sheet,
                                    int32_t sheetIndex) {
  // Nothing is added without shape properties, since they hold the ObjectType that chooses the
  // adder.
  if (properties == nullptr || !properties->ShapeProperties) return;
  // Legacy drawings count rows and columns from 1.
  const TObjectPropertiesRef own = properties->CloneObject();
  // The shift is made on the clone, so the caller's description keeps its 1-based anchor; a null
  // anchor is left as it is.
  if (!own->Anchor.IsNull()) own->DecAnchor();
  const TClientAnchor& anchor = own->Anchor;
  const TShapeProperties& shapeProperties = *own->ShapeProperties;
  // Read for every kind, but passed only to check boxes, option buttons, labels and group boxes.
  const TRichString caption = own->GetText(DrawingWorkbookOf(workbook));
  // The list fill range of list boxes and drop-downs; empty without combo-box properties, in which
  // case ParseObjectFormula gives null and no input range is set.
  const plat::UString inputText = own->ComboBoxProperties ? own->ComboBoxProperties->ListFillRange : plat::UString();
  // Filled by the adders that take a clientData out-parameter; it stays null for picture-filled
  // objects and unknown types, so the lambdas then do nothing.
  TEscherClientDataRecord* data = nullptr;

  // Runs after an adder has filled data. An empty LinkedCell parses to null and nothing is linked.
  // An OBJ of type 12 is linked through the drawing's RadioButtonCache when one exists; other
  // OBJs, or type 12 without that cache, take the link directly.
  auto linkCell = [&]() {
    TMsObj* obj = ObjOf(data);
    if (obj == nullptr) return;
    std::unique_ptr<TParsedTokenList> tokens = ParseObjectFormula(workbook, sheetIndex, own->LinkedCell);
    if (!tokens) return;
    if (obj->GetObjType() == 12 && stream_->DwgCache().RadioButtonCache) {
      stream_->DwgCache().RadioButtonCache->SetLinkedCell(workbook, data, false, std::move(tokens), TCellAddress());
      return;
    }
    obj->SetCellLink(workbook, TCellAddress(), std::move(tokens));
  };
  // Gives list boxes and drop-downs their list fill range; nothing happens when the text is empty
  // or there is no OBJ.
  auto inputRange = [&]() {
    TMsObj* obj = ObjOf(data);
    if (obj == nullptr) return;
    std::unique_ptr<TParsedTokenList> tokens = ParseObjectFormula(workbook, sheetIndex, inputText);
    if (tokens) obj->SetInputRange(workbook, TCellAddressRange::Empty(), false, std::move(tokens));
  };
  // ApplyMacro in .xlsx mode: a "[0]!" prefix is dropped, and a macro that fails to parse is kept
  // as text on the OBJ instead of raising.
  auto macro = [&]() { ApplyMacro(workbook, sheetIndex, own.get(), true, ObjOf(data)); };
  // The object made is the last child of its parent.
  TEscherContainerRecord* const parentBefore = parentGroup != nullptr ? parentGroup : stream_->DwgCache().Patriarch;
  // The count before adding lets the key step at the end tell whether anything was appended: with
  // 3 children before and 3 after, no key is stored.
  const int32_t childrenBefore = parentBefore != nullptr ? parentBefore->ContainedRecords.Count() : 0;

  // ObjectType values are matched as they stand; any other type adds nothing, and the key step
  // then finds no new child.
  switch (shapeProperties.ObjectType) {
    case 7:
      AddButton(anchor, workbook, data, parentGroup, own.get(), sheet);
      macro();
      break;
    case 8: {
      // Needs a picture fill, or nothing is added. ActiveX comes before OLE; any other picture is
      // added only as a cell-range picture with a linked cell.
      if (!FillPictureOf(own.get())) break;
      if (shapeProperties.IsActiveX) {
        AddActiveX(anchor, workbook, parentGroup, ParseObjectFormula(workbook, sheetIndex, own->LinkedCell),
                   ParseObjectFormula(workbook, sheetIndex, inputText), relationships, own.get(), sheet);
      } else if (shapeProperties.IsOleObject) {
        AddOleObject(anchor, workbook, parentGroup, ParseObjectFormula(workbook, sheetIndex, own->LinkedCell),
                     ParseObjectFormula(workbook, sheetIndex, inputText), relationships, own.get(), sheet);
      } else if (own->IsCellRangePicture && !own->LinkedCell.empty()) {
        // The picture adder reads the picture from the fill.
        const std::shared_ptr<IBlipFill> picture = FillPictureOf(own.get());
        // The fill is replaced only when it does not already hold this picture fill, compared by
        // pointer.
        if (!own->Fill || own->Fill->GetFillStyle() != std::static_pointer_cast<IFillStyle>(picture))
          own->Fill = TShapeFill::CreateIntf(true, picture);
        AddImageFromProperties(workbook, sheet, ParseObjectFormula(workbook, sheetIndex, own->LinkedCell), true,
                               parentGroup, own.get(), sheetIndex);
      }
      break;
    }
    case 11:
      // The description's Checked value is the initial state; 0 leaves the state unset.
      AddCheckBox(anchor, caption, data, parentGroup, own->ShapeName, own.get(), sheet, workbook, own->Checked);
      linkCell();
      macro();
      break;
    case 12:
      AddRadioButton(anchor, caption, data, parentGroup, own->ShapeName, own.get(), sheet, workbook, own->Checked);
      linkCell();
      macro();
      break;
    case 14:
      AddLabel(anchor, caption, data, parentGroup, own->ShapeName, own.get(), sheet, workbook);
      // A label's linked cell becomes the formula of its text box, set on the container that holds
      // the client data, instead of a cell link.
      if (data != nullptr)
        TSheetDrawingObjects::SetTextBoxFormula(data->Parent,
                                                ParseObjectFormula(workbook, sheetIndex, own->LinkedCell));
      macro();
      break;
    case 16:
      AddSpinner(anchor, data, parentGroup, own->ShapeName, own.get(), sheet, workbook);
      linkCell();
      macro();
      break;
    case 17:
      AddScrollBar(anchor, data, parentGroup, own->ShapeName, own.get(), sheet, workbook);
      linkCell();
      macro();
      break;
    case 18:
      AddListBox(anchor, data, parentGroup, own->ComboBoxProperties ? own->ComboBoxProperties->SelectionType : 0,
                 own->ShapeName, own.get(), sheet, workbook);
      linkCell();
      inputRange();
      macro();
      break;
    case 19:
      AddGroupBox(anchor, caption, data, parentGroup, own->ShapeName, own.get(), sheet, workbook);
      macro();
      break;
    case 20:
      AddComboBox(anchor, data, parentGroup, own->ShapeName, own.get(), sheet, workbook);
      linkCell();
      inputRange();
      macro();
      break;
    default:
      break;
  }
  // The legacy shape key is copied only onto an OBJ made by this call; without a key there is
  // nothing more to do.
  if (own->LegacyShapeKey.empty()) return;
  // Read again after adding, since an adder may have created the drawing and with it the
  // patriarch.
  TEscherContainerRecord* const parent = parentGroup != nullptr ? parentGroup : stream_->DwgCache().Patriarch;
  if (parent == nullptr) return;
  const int32_t children = parent->ContainedRecords.Count();
  // When the parent changed, as when the patriarch was null before and the adder created it, the
  // threshold is 0, so one new child passes.
  if (children <= (parent == parentBefore ? childrenBefore : 0)) return;
  // Only the last child is looked at, and only when it is a container.
  const auto* made = dynamic_cast<const TEscherContainerRecord*>(parent->ContainedRecords[children - 1]);
  if (made == nullptr) return;
  // The first property table found ends the search, whether or not it carries an OBJ.
  for (int32_t i = 0; i < made->ContainedRecords.Count(); ++i)
    if (const auto* opt = dynamic_cast<const TEscherOPTRecord*>(made->ContainedRecords[i])) {
      if (TMsObj* obj = opt->GetMsObj()) obj->LegacyShapeKey = own->LegacyShapeKey;
      return;
    }
}

}  // namespace dzv
