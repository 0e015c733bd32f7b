// New objects in a sheet drawing: the empty drawing a sheet gets for its
// first object, new shape and group containers, the shape atom with its
// property table, anchor and object data, and the steps every adder shares
// (descriptions, shape options, macros, object formulas, stand-ins for
// DrawingML content); then pictures, from bytes or from a description's
// picture fill.

#include <cmath>
#include <utility>

#include "engine/containers/PictureParts.h"
#include "engine/containers/Pictures.h"
#include "engine/core/DudoZovTrace.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/WorkbookApi.h"
#include "engine/core/XlsImgType.h"
#include "engine/core/XlsMessages.h"
#include "engine/drawing/Blip.h"
#include "engine/drawing/FillStyle.h"
#include "engine/drawing/ShapeFill.h"
#include "engine/drawing/ShapeLine.h"
#include "engine/drawingrecords/BlipStore.h"
#include "engine/drawingrecords/ClientAnchorRecords.h"
#include "engine/drawingrecords/ClientDataRecords.h"
#include "engine/drawingrecords/EscherMessages.h"
#include "engine/drawingrecords/ObjSubrecords.h"
#include "engine/drawingrecords/SheetDrawing.h"
#include "engine/drawingrecords/ShapeRecords.h"
#include "engine/formulas/FormulaWorkbook.h"
#include "engine/formulas/ParsedToken.h"
#include "engine/formulas/TextToTokens.h"

namespace dzv {

namespace {

// Record id of the drawing container that roots the tree CreateEmptyDrawing builds.
constexpr int32_t kEscherDgContainerId = 0xF002;
// The shape type AddPicture writes for every picture, header and footer pictures included.
constexpr int32_t kPictureShapeType = 75;

// Property ids.
constexpr int32_t kPropRotation = 0x0004;
constexpr int32_t kPropLockBools = 0x007F;
constexpr int32_t kPropTextFlow = 0x0088;
constexpr int32_t kPropTextBools = 0x00BF;
constexpr int32_t kPropAdjust1 = 0x0147;
constexpr int32_t kPropFillFlag = 0x01BB;
constexpr int32_t kPropConnectorStyle = 0x0303;
constexpr int32_t kPropDescription = 0x0381;
constexpr int32_t kPropClickHyperlink = 0x0382;

// The system colour pictures and shapes take their line defaults from.
constexpr TSystemColor kLineBase = 21;

// Raised by EnsureDrawing and CreateEmptyDrawing when the sheet has no drawing group to take ids
// from.
[[noreturn]] void NoDrawingGroup() {
  throw EDudoZovException(u"DrawingGroup can't be null (Assertion failure)");
}

// Shape types whose first adjust value ApplyObjectProperties deletes when it holds exactly 10800;
// any other value is kept.
bool DropsDefaultAdjust(int32_t shapeType) {
  return shapeType == 13 || shapeType == 14 || (shapeType >= 66 && shapeType <= 70) || shapeType == 93 ||
         shapeType == 94 || shapeType == 1021;
}

// First direct child of type T, or null; the search goes one level deep only.
template <typename T>
T* FindChild(const TEscherContainerRecord& container) {
  for (int32_t i = 0; i < container.ContainedRecords.Count(); ++i)
    if (auto* r = dynamic_cast<T*>(container.ContainedRecords[i])) return r;
  return nullptr;
}

// Text written into a shape that stands in for content of kinds 2 to 4; any other kind gets null,
// and ApplySpecialShape then leaves the fill and line alone.
const char16_t* StandInText(int32_t kind) {
  switch (kind) {
    case 2:
      return u"This shape represents a slicer. Slicers are supported in Excel 2010 or later. If the shape was "
             u"modified in an earlier version of Excel, or if the workbook was saved in Excel 2003 or earlier, the "
             u"slicer cannot be used.";
    case 3:
      return u"This shape represents a table slicer. Table slicers are supported in Excel 2013 or later. If the "
             u"shape was modified in an earlier version of Excel, or if the workbook was saved in Excel 2007 or "
             u"earlier, the slicer can't be used.";
    case 4:
      return u"Timeline: Works in Excel or higher. Do not move or resize.";
    default:
      return nullptr;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// The drawing's tree

void TEscherDrawing::EnsureDrawing() {
  TEscherDrawingGroup* group = EscherGroup();
  if (group == nullptr) NoDrawingGroup();
  group->EnsureDwgGroup();
  // A drawing read from a file keeps its tree even when it lacks parts:
  // adding to it then fails instead of wiping what it holds.
  if (stream_->Root() == nullptr || !stream_->DwgCache().AnchorCache) CreateEmptyDrawing();
}

// Clears any tree the stream holds and resets every cache index first, so no record of an earlier
// tree stays reachable through the caches.
void TEscherDrawing::CreateEmptyDrawing() {
  TEscherDrawingGroup* group = EscherGroup();
  if (group == nullptr) NoDrawingGroup();
  // The Dgg must exist before a drawing id and shape id cluster are taken from it below.
  if (stream_->GroupCache()->Dgg == nullptr) group->EnsureDwgGroup();
  if (stream_->Root() != nullptr) Clear();
  TEscherDwgGroupCache* groupCache = stream_->GroupCache();
  TEscherDwgCache* cache = &stream_->DwgCache();
  cache->Dg = nullptr;
  cache->Solver = nullptr;
  cache->Patriarch = nullptr;
  // Object numbering restarts at 0 for the new drawing.
  cache->MaxObjId = 0;
  cache->ShapeCache.clear();
  cache->ClearRecordIndexes();

  // The tree built: the root holds a Dg record and the patriarch group container, which holds one
  // shape container with a group record and a shape atom flagged as group and patriarch.
  auto root = std::make_unique<TEscherContainerRecord>(
      TEscherRecordHeader::Make(kEscherContainerVersion, 0, kEscherDgContainerId, 0), groupCache, cache, nullptr);
  int32_t dgId = 0;
  int64_t firstShapeId = 0;
  // Reserves a new drawing id and the first shape id of its cluster from the shared Dgg.
  groupCache->Dgg->GetNewDgIdAndCluster(dgId, firstShapeId);
  auto* dg = static_cast<TEscherDgRecord*>(root->ContainedRecords.Add(
      std::make_unique<TEscherDgRecord>(dgId, 0, firstShapeId, groupCache, cache, root.get())));
  auto* patriarch = static_cast<TEscherSpgrContainerRecord*>(
      root->ContainedRecords.Add(std::make_unique<TEscherSpgrContainerRecord>(
          TEscherRecordHeader::Make(kEscherContainerVersion, 0, kEscherSpgrContainerId, 0), groupCache, cache,
          root.get())));
  cache->Patriarch = patriarch;
  auto* own = static_cast<TEscherSpContainerRecord*>(
      patriarch->ContainedRecords.Add(std::make_unique<TEscherSpContainerRecord>(
          TEscherRecordHeader::Make(kEscherContainerVersion, 0, kEscherSpContainerId, 0), groupCache, cache,
          patriarch)));
  own->ContainedRecords.Add(TEscherSpgrRecord::Create(0, 0, 0, 0, groupCache, cache, own));
  // The patriarch's own atom takes its shape id from the Dg record through IncMaxShapeId.
  own->ContainedRecords.Add(std::make_unique<TEscherSpRecord>(
      2, TEscherSpRecord::kGroup | TEscherSpRecord::kPatriarch, dg->IncMaxShapeId(), groupCache, cache, own));
  // The stream takes ownership of the root, and Attach runs only once the whole tree is in place.
  stream_->SetRoot(std::move(root));
  Attach();
}

// Makes a container that is not yet in the tree: its parent is set to parent or the patriarch, but
// only CreateShape appends it. EnsureDrawing runs first so that the patriarch exists.
std::unique_ptr<TEscherSpContainerRecord> TEscherDrawing::NewShapeContainer(TEscherContainerRecord* parent) {
  EnsureDrawing();
  TEscherDwgCache* cache = &stream_->DwgCache();
  return std::make_unique<TEscherSpContainerRecord>(
      TEscherRecordHeader::Make(kEscherContainerVersion, 0, kEscherSpContainerId, 0), stream_->GroupCache(), cache,
      parent != nullptr ? parent : cache->Patriarch);
}

// The group counterpart of NewShapeContainer; the container returned is not appended here.
std::unique_ptr<TEscherSpgrContainerRecord> TEscherDrawing::NewGroupContainer(TEscherContainerRecord* parent) {
  EnsureDrawing();
  TEscherDwgCache* cache = &stream_->DwgCache();
  return std::make_unique<TEscherSpgrContainerRecord>(
      TEscherRecordHeader::Make(kEscherContainerVersion, 0, kEscherSpgrContainerId, 0), stream_->GroupCache(), cache,
      parent != nullptr ? parent : cache->Patriarch);
}

// Shape containers keep a direct pointer to their atom; any other container, or one whose pointer
// is still null, is searched instead.
TEscherSpRecord* TEscherDrawing::ShapeRecordOf(const TEscherContainerRecord& container) {
  if (const auto* sp = dynamic_cast<const TEscherSpContainerRecord*>(&container); sp != nullptr && sp->Sp != nullptr)
    return sp->Sp;
  return FindChild<TEscherSpRecord>(container);
}

TEscherOPTRecord* TEscherDrawing::OptionsOf(const TEscherContainerRecord& container) {
  return FindChild<TEscherOPTRecord>(container);
}

TEscherClientDataRecord* TEscherDrawing::CreateShape(std::unique_ptr<TEscherSpContainerRecord> container,
                                                     TNewShape shape) {
  // The property table points at the container: should anything below
  // fail, the table goes first, whatever order the arguments go in.
  std::unique_ptr<TEscherSpContainerRecord> owned = std::move(container);
  std::unique_ptr<TEscherOPTRecord> ownOptions = std::move(shape.Options);
  // May build a new empty drawing, which is why the caches and the target are read only after it.
  EnsureDrawing();
  TEscherDwgCache* cache = &stream_->DwgCache();
  TEscherDwgGroupCache* groupCache = stream_->GroupCache();
  // AppendTo decides where the container goes and falls back on the patriarch; ParentGroup only
  // decides the child flag below.
  TEscherContainerRecord* target = shape.AppendTo != nullptr ? shape.AppendTo : cache->Patriarch;
  // Raised when the tree lacks a Dg record or a patriarch, as a drawing read from a file may,
  // since EnsureDrawing keeps such a tree.
  if (cache->Dg == nullptr || target == nullptr) DzvRaiseXlsError(EscherMsg::ErrLoadingEscher);
  TEscherSpContainerRecord* sp = owned.get();

  // The exchange reads keptShapeId_ and resets it to 0, so a kept id is handed to one shape at
  // most.
  const int64_t shapeId = cache->Dg->TakeKeptShapeId(std::exchange(keptShapeId_, 0));
  // A shape placed directly in the patriarch is not a child; only shapes inside a nested group get
  // kChild.
  const bool child = shape.ParentGroup != nullptr && shape.ParentGroup != cache->Patriarch;
  uint32_t flags = TEscherSpRecord::kHaveAnchor;
  if (shape.Group) flags |= TEscherSpRecord::kGroup;
  if (child) flags |= TEscherSpRecord::kChild;
  if (shape.Connector) flags |= TEscherSpRecord::kConnector;
  // Type 0 leaves kHaveSpt clear; the type goes into the atom's first argument shifted left by 4.
  if (shape.ShapeType != 0) flags |= TEscherSpRecord::kHaveSpt;
  sp->ContainedRecords.Add(
      std::make_unique<TEscherSpRecord>(2 | (shape.ShapeType << 4), flags, shapeId, groupCache, cache, sp));

  TEscherOPTRecord* options = nullptr;
  if (ownOptions) {
    options = ownOptions.get();
    sp->ContainedRecords.Add(std::move(ownOptions))->SetParent(sp);
  }

  // A header anchor for header and footer pictures, a client anchor when one is given, and
  // otherwise a child anchor from ChildFrame and Rotation.
  if (shape.HeaderAnchor.has_value()) {
    auto anchor = std::make_unique<TEscherHeaderAnchorRecord>(
        TEscherRecordHeader::Make(0, 0, kEscherClientAnchorId, 8), groupCache, cache, sp);
    anchor->SetSize(*shape.HeaderAnchor);
    anchor->LoadedDataSize = 8;
    sp->ContainedRecords.Add(std::move(anchor));
  } else if (!shape.ClientAnchor.IsNull()) {
    sp->ContainedRecords.Add(TEscherImageAnchorRecord::CreateFromAnchor(shape.ClientAnchor, false,
                                                                        shape.RecomputeAnchor, shape.Sheet, sp,
                                                                        groupCache, cache));
  } else {
    sp->ContainedRecords.Add(TEscherChildAnchorRecord::CreateRotated(
        shape.ChildFrame.X, shape.ChildFrame.Y, shape.ChildFrame.Width, shape.ChildFrame.Height, shape.Rotation,
        groupCache, cache, sp));
  }

  TEscherClientDataRecord* clientData = nullptr;
  // Header and footer pictures never get client data, even when given an OBJ, and this method then
  // returns null.
  if (shape.Obj && !shape.HeaderAnchor.has_value()) {
    clientData = static_cast<TEscherClientDataRecord*>(
        sp->ContainedRecords.Add(std::make_unique<TEscherClientDataRecord>(kEscherClientDataId, groupCache, cache, sp)));
    clientData->AssignData(std::move(shape.Obj), false);
  }

  // Runs only once the atom with its shape id is in the container.
  if (options != nullptr) options->RegisterShapeId();

  // Appended last, so a failure above leaves the tree untouched and the records built so far are
  // freed with owned.
  owned->SetParent(target);
  target->ContainedRecords.Add(std::move(owned));
  return clientData;
}

// A top-level shape with a client anchor: no parent group is set, so the container goes to the
// patriarch; a null anchor gives a child anchor at the default frame.
TEscherClientDataRecord* TEscherDrawing::CreateShapeWithAnchor(std::unique_ptr<TEscherSpContainerRecord> container,
                                                               int32_t shapeType, std::unique_ptr<TMsObj> obj,
                                                               std::unique_ptr<TEscherOPTRecord> options,
                                                               const IAnchorSheet* sheet,
                                                               const TClientAnchor& anchor) {
  TNewShape shape;
  shape.ShapeType = shapeType;
  shape.Obj = std::move(obj);
  shape.Options = std::move(options);
  shape.Sheet = sheet;
  shape.ClientAnchor = anchor;
  return CreateShape(std::move(container), std::move(shape));
}

// ---------------------------------------------------------------------------
// Steps every adder shares

void TEscherDrawing::ApplyObjectProperties(IWorkbookApi* workbook, const IAnchorSheet* /*sheet*/,
                                           const TObjectProperties* properties, bool line, TSystemColor lineBase,
                                           TSystemColor fillBase, TEscherOPTRecord& options) {
  if (properties == nullptr) return;
  // The caller's description stays as it was: what is written and then
  // cleared belongs to this copy.
  TObjectPropertiesRef copy = properties->CloneObject();
  TObjectProperties& p = *copy;

  // Name and alt text are written only when not empty, so empty ones never erase values the table
  // already holds.
  if (!p.ShapeName.empty()) options.SetShapeName(p.ShapeName);
  if (!p.AltText.empty()) options.SetString(kPropDescription, p.AltText);

  const int32_t shapeType = options.GetShapeType();
  // A shape of type 13 whose first adjust value is 10800 loses the property; the same value on
  // type 12 is kept.
  if (DropsDefaultAdjust(shapeType) && options.HasProperty(kPropAdjust1) && options.GetInt(kPropAdjust1, 0) == 10800)
    options.DeleteProperty(kPropAdjust1);

  if (p.LockAspectRatio != options.GetLockAspectRatio()) options.SetLockAspectRatio(p.LockAspectRatio);
  if (p.TextProperties) {
    // Text rotations 1, 2 and 3 write text flow values 2, 3 and 5; any other rotation writes
    // nothing.
    switch (p.TextProperties->TextRotation) {
      case 1:
        options.SetIntNoDefault(kPropTextFlow, 2);
        break;
      case 2:
        options.SetIntNoDefault(kPropTextFlow, 3);
        break;
      case 3:
        options.SetIntNoDefault(kPropTextFlow, 5);
        break;
      default:
        break;
    }
  }

  // Fill and line need the workbook: without one both are skipped, while the rest of the
  // description is still written.
  if (workbook != nullptr) {
    if (p.Fill) {
      // Filled unless the shape options hold a fill flag of 0; with no shape options the fill
      // counts as filled.
      bool filled = true;
      if (p.ShapeProperties && p.ShapeProperties->ShapeOptions)
        filled = p.ShapeProperties->ShapeOptions->GetNumber(kPropFillFlag, 1) != 0;
      options.SetFill(workbook, p.Fill, filled, fillBase);
      p.Fill.reset();
    }
    // AddPicture passes line as false, so pictures never take a line from here; controls pass
    // true.
    if (line && p.Line) {
      options.SetLine(workbook, p.Line, lineBase);
      p.Line.reset();
    }
  }

  if (p.EffectStyle) options.SetEffectStyle(p.EffectStyle.get());
  if (p.EffectRef) options.SetEffectRef(p.EffectRef);
  if (!p.HyperlinkClick.IsEmpty()) {
    options.SetHyperlinkProperty(kPropClickHyperlink, p.HyperlinkClick);
    p.HyperlinkClick = TDrawingHyperlink();
  }
  if (!p.HyperlinkHover.IsEmpty()) {
    options.SetHoverHyperlink(p.HyperlinkHover);
    p.HyperlinkHover = TDrawingHyperlink();
  }
  if (!p.TextBody.IsEmpty()) {
    options.SetBodyPr(p.TextBody.BodyPr);
    options.SetListStyleXml(p.TextBody.ListStyleXml);
    options.SetTextRichString(p.TextBody.RichText);
  }
  // Written every time, so a description that is not hidden makes the shape visible even when the
  // table had it hidden.
  options.SetVisible(!p.Hidden);
  if (p.ShapeProperties) {
    if (p.ShapeProperties->ShapeGeom) options.SetXlsxGeometry(p.ShapeProperties->ShapeGeom);
    if (p.ShapeProperties->ShapeFont) options.SetFontRef(p.ShapeProperties->ShapeFont);
  }
}

// Clears both flip bits before setting them, so a false argument removes a flip already set; does
// nothing when the container has no atom.
void TEscherDrawing::SetFlips(TEscherContainerRecord& container, bool flipH, bool flipV) {
  TEscherSpRecord* sp = ShapeRecordOf(container);
  if (sp == nullptr) return;
  uint32_t flags = sp->GetFlags() & ~(TEscherSpRecord::kFlipH | TEscherSpRecord::kFlipV);
  if (flipH) flags |= TEscherSpRecord::kFlipH;
  if (flipV) flags |= TEscherSpRecord::kFlipV;
  sp->SetFlags(flags);
}

void TEscherDrawing::ApplyShapeOptions(const TShapeProperties* shapeProperties, TEscherOPTRecord& options,
                                       TEscherContainerRecord& container) {
  if (shapeProperties == nullptr) return;
  SetFlips(container, shapeProperties->FlipH, shapeProperties->FlipV);
  const IShapeOptionList* list = shapeProperties->ShapeOptions.get();
  bool connectorStyleSet = false;
  if (list != nullptr) {
    // Numbers are written as unsigned property values and byte arrays as blip properties; options
    // of any other kind are skipped.
    for (TShapeOption id : list->GetKeys()) {
      const TShapeOptionValue value = list->GetValue(id);
      if (value.IsNumber()) {
        options.SetUInt(id, static_cast<uint32_t>(value.Number), std::nullopt);
        if (id == kPropConnectorStyle) connectorStyleSet = true;
      } else if (value.IsByteArray() || value.IsImageByteArray()) {
        options.AddBlipProperty(id, value.GetBytes());
      }
    }
  }
  // A connector style from the list wins; otherwise types 32, 33 to 36 and 37 to 40 get styles 0,
  // 1 and 2, and other types get none.
  if (connectorStyleSet) return;
  const int32_t type = shapeProperties->ShapeType;
  if (type == 32)
    options.SetUInt(kPropConnectorStyle, 0, std::nullopt);
  else if (type >= 33 && type <= 36)
    options.SetUInt(kPropConnectorStyle, 1, std::nullopt);
  else if (type >= 37 && type <= 40)
    options.SetUInt(kPropConnectorStyle, 2, std::nullopt);
}

std::unique_ptr<TParsedTokenList> TEscherDrawing::ParseObjectFormula(IWorkbookApi* workbook, int32_t sheetIndex,
                                                                     const plat::UString& text) {
  // Empty text gives null, which callers take as no formula. The text is parsed with an equals
  // sign in front and the sheet index made 1-based, so sheet index 0 goes in as 1.
  if (text.empty()) return nullptr;
  auto* formulas = dynamic_cast<IFormulaWorkbook*>(workbook);
  TFormulaConvertTextToInternal parser(formulas, u"=" + text, sheetIndex + 1);
  parser.Parse();
  return parser.TakeParsedTokens();
}

void TEscherDrawing::ApplyMacro(IWorkbookApi* workbook, int32_t sheetIndex, const TBaseImageProperties* properties,
                                bool xlsx, TMsObj* obj) {
  // Nothing is done without a description, an OBJ or macro text.
  if (properties == nullptr || obj == nullptr || properties->Macro.empty()) return;
  plat::UString text = properties->Macro;
  // Macro texts of the API carry their equals sign; those of xlsx files
  // do not.
  if (!xlsx && !text.empty() && text[0] == u'=') text.erase(0, 1);
  if (!xlsx) {
    // A parse error of an API macro passes to the caller; only .xlsx macros are caught below.
    obj->SetMacro(ParseObjectFormula(workbook, sheetIndex, text));
    return;
  }
  // "[0]!" names this workbook. A macro of a file that names no defined
  // name of it (a VBA procedure) is left off the object, not the file.
  if (text.starts_with(u"[0]!")) text.erase(0, 4);
  try {
    obj->SetMacro(ParseObjectFormula(workbook, sheetIndex, text));
  } catch (const plat::Exception&) {
    // Kept as text for an .xlsx save.
    obj->KeptMacro = properties->Macro;
    if (DudoZovTrace::HasListener())
      DudoZovTrace::Write(std::make_unique<TDudoZovErrorInfo>(
          kXlsxMacroDroppedTrace, u"The macro \"" + properties->Macro + u"\" of a drawing object was not read."));
  }
}

double TEscherDrawing::GetRotation(const IShapeOptionList* options) {
  if (options == nullptr) return 0;
  // Read through GetFixed, with 0 when there are no options or no rotation property.
  return options->GetFixed(kPropRotation, 0);
}

plat::UString TEscherDrawing::ApplySpecialShape(IWorkbookApi* workbook, const TImageProperties* properties,
                                                TMsObj* obj, TEscherOPTRecord& options) {
  if (properties == nullptr || !properties->Extension) return {};
  const int32_t kind = properties->Extension->Kind;
  if (obj != nullptr) obj->Extension = properties->Extension->CloneIntf();
  const char16_t* text = StandInText(kind);
  if (text == nullptr) return {};
  options.SetFill(workbook, TShapeFill::CreateIntf(true, TSolidFill::CreateIntf(TDrawingColor::FromRgb(255, 255, 255))),
                  true, 0);
  options.SetLine(workbook, TShapeLine::CreateDefaultIntf(), 0);
  return text;
}

// ---------------------------------------------------------------------------
// Pictures

TEscherSpContainerRecord* TEscherDrawing::AddPicture(IWorkbookApi* workbook, const plat::TBytes& picture,
                                                     int32_t imageType, int32_t orientation, bool xlsx,
                                                     TEscherContainerRecord* parentGroup, int32_t sheetIndex,
                                                     const IAnchorSheet* sheet, const plat::UString& name, bool header,
                                                     const TBaseImageProperties* properties,
                                                     std::unique_ptr<TParsedTokenList> formula) {
  plat::TBytes bytes = picture;
  auto type = static_cast<TXlsImgType>(imageType);
  // Empty bytes become the placeholder bitmap, so a picture shape always has a picture to show.
  if (bytes.empty()) {
    bytes = PlaceholderBitmap();
    type = TXlsImgType::Bmp;
  }
  NormalizeImage(bytes, type, true);

  // The description may be of any of these three types; each cast is null when it is not, and each
  // governs its own steps below.
  const auto* imageProperties = dynamic_cast<const TImageProperties*>(properties);
  const auto* objectProperties = dynamic_cast<const TObjectProperties*>(properties);
  const auto* headerProperties = dynamic_cast<const THeaderOrFooterImageProperties*>(properties);

  std::unique_ptr<TEscherSpContainerRecord> container = NewShapeContainer(parentGroup);
  TEscherSpContainerRecord* sp = container.get();
  TEscherDwgCache* cache = &stream_->DwgCache();
  std::unique_ptr<TEscherOPTRecord> table = TEscherOPTRecord::CreateFromDataImg(
      bytes, static_cast<int32_t>(type), TNewPictureSettings::From(properties), sp, cache, stream_->GroupCache(), name);
  TEscherOPTRecord* options = table.get();

  TNewShape shape;
  shape.ParentGroup = parentGroup;
  shape.AppendTo = parentGroup;
  shape.ShapeType = kPictureShapeType;
  shape.Sheet = sheet;
  if (objectProperties != nullptr) shape.ChildFrame = objectProperties->ChildFrame;

  std::unique_ptr<TMsObj> obj;
  // Header pictures take a header anchor and no OBJ; the others take the image anchor, when there
  // is one, and an OBJ.
  if (header) {
    shape.HeaderAnchor = headerProperties != nullptr ? headerProperties->Anchor : THeaderOrFooterAnchor();
  } else {
    if (imageProperties != nullptr) shape.ClientAnchor = imageProperties->Anchor;
    // The OBJ takes its flags from the description.
    TObjectProperties flags;
    // Only the base part is copied, so fields of a derived description do not reach the OBJ.
    if (properties != nullptr) static_cast<TBaseImageProperties&>(flags) = *properties;
    const TObjectProperties* given = properties != nullptr ? &flags : nullptr;
    // A linked picture only for a cell-range picture given a formula; otherwise a plain image OBJ,
    // and any formula is dropped.
    if (objectProperties != nullptr && objectProperties->IsCellRangePicture && formula)
      obj = TMsObj::CreateLinkedPicture(cache->MaxObjId, given, std::make_unique<TObjFormula>(std::move(formula)));
    else
      obj = TMsObj::CreateImage(cache->MaxObjId, given);
  }

  // Runs before CreateShape, so the extension lands on the OBJ while this method still owns it.
  const plat::UString standIn = ApplySpecialShape(workbook, imageProperties, obj.get(), *options);
  if (objectProperties != nullptr && objectProperties->Fill) {
    if (auto blipFill = std::dynamic_pointer_cast<IBlipFill>(objectProperties->Fill->GetFillStyle())) {
      TBlipRef blip = blipFill->GetBlip();
      if (blip && blip->GetTransforms() != nullptr) options->SetBlipTransforms(workbook, blip->GetTransforms());
    }
  }
  const TShapeProperties* shapeProperties =
      objectProperties != nullptr ? objectProperties->ShapeProperties.get() : nullptr;
  shape.Rotation = GetRotation(shapeProperties != nullptr ? shapeProperties->ShapeOptions.get() : nullptr);
  shape.Options = std::move(table);
  shape.Obj = std::move(obj);
  TEscherClientDataRecord* clientData = CreateShape(std::move(container), std::move(shape));

  if (!standIn.empty()) {
    TRichString text(standIn);
    TSheetDrawingObjects::SetTextInContainer(sp, text, nullptr, workbook);
  }
  bool ownFlipH = false, ownFlipV = false;
  if (properties != nullptr) {
    if (shapeProperties != nullptr) {
      // Flips are kept for the orientation step below, which combines them with the JPEG
      // orientation.
      ApplyShapeOptions(shapeProperties, *options, *sp);
      ownFlipH = shapeProperties->FlipH;
      ownFlipV = shapeProperties->FlipV;
    }
    // Header pictures have no client data, so the OBJ passed is null and no macro is set.
    ApplyMacro(workbook, sheetIndex, properties, xlsx, clientData != nullptr ? clientData->Obj() : nullptr);
  }
  if (objectProperties != nullptr) {
    // Object properties write the full description, with no line; otherwise only the alt text of
    // image properties is written.
    ApplyObjectProperties(workbook, sheet, objectProperties, false, kLineBase, kLineBase, *options);
  } else if (imageProperties != nullptr && !imageProperties->AltText.empty()) {
    options->SetString(kPropDescription, imageProperties->AltText);
  }
  // Orientation 0 means none; the shape atom is needed because the orientation is written through
  // its flip flags.
  if (orientation != 0 && sp->Sp != nullptr) ApplyJpegOrientation(orientation, ownFlipH, ownFlipV, *sp->Sp, *options);
  return sp;
}

TEscherSpContainerRecord* TEscherDrawing::AddImageFromProperties(IWorkbookApi* workbook, const IAnchorSheet* sheet,
                                                                 std::unique_ptr<TParsedTokenList> formula,
                                                                 bool xlsx, TEscherContainerRecord* parentGroup,
                                                                 const TObjectProperties* properties,
                                                                 int32_t sheetIndex) {
  // Returns null, adding nothing, unless the description has a picture fill with a picture in it.
  if (properties == nullptr || !properties->Fill) return nullptr;
  auto blipFill = std::dynamic_pointer_cast<IBlipFill>(properties->Fill->GetFillStyle());
  TBlipRef blip = blipFill ? blipFill->GetBlip() : nullptr;
  if (!blip) return nullptr;
  const plat::TBytes& bytes = blip->GetData();
  TObjectPropertiesRef own = properties->CloneObject();
  const TOptionalRelativeRect& source = blipFill->GetSourceRect();
  if (source.GetHasValue()) {
    const TDrawingRelativeRect r = source.GetValue();
    // Crop fractions become values in 65536ths: 0.25 gives lround(16384) = 16384.
    auto fraction = [](double v) { return static_cast<int32_t>(std::lround(v * 65536)); };
    own->CropArea = TCropArea::Create(fraction(r.Top), fraction(r.Bottom), fraction(r.Left), fraction(r.Right));
  } else {
    own->CropArea = TCropArea::Empty();
  }
  TXlsImgType type = GetImageType(bytes);
  // When the type can't be told from the bytes, the picture's content type decides.
  if (type == TXlsImgType::Unknown) type = ImageTypeFromContentType(blip->GetContentType());
  own->FileName = blip->GetFileName();
  // The fill is the picture itself: written again as the shape's fill it
  // would count a second use of the same picture in the store.
  own->Fill = nullptr;
  // Added as a picture that is not a header picture and has no orientation; the copy, not the
  // caller's description, goes in.
  return AddPicture(workbook, bytes, static_cast<int32_t>(type), 0, xlsx, parentGroup, sheetIndex, sheet,
                    properties->ShapeName, false, own.get(), std::move(formula));
}

// Anchor sizes come from the sheet when one is given, and the JPEG orientation from the bytes.
// Adds at the top level and returns the new object's index.
int32_t TEscherDrawing::AddImage(IWorkbookApi* workbook, const TSheet* sheet, int32_t sheetIndex,
                                 const plat::TBytes& picture, int32_t imageType, const TImageProperties& properties) {
  std::unique_ptr<TSheetAnchorSizes> sizes;
  if (sheet != nullptr) sizes = std::make_unique<TSheetAnchorSizes>(*sheet);
  AddPicture(workbook, picture, imageType, GetJpegOrientation(picture), false, nullptr, sheetIndex, sizes.get(),
             properties.ShapeName, false, &properties);
  return ObjectCount() - 1;
}

void TEscherDrawing::SetHeaderFooterImage(int32_t section, int32_t position,
                                          const THeaderOrFooterImageProperties& properties,
                                          const plat::TBytes& picture, int32_t imageType) {
  // A drawing that already has a tree first tries to replace the picture at this section and
  // position; only when that reports false is a new header picture added, with no workbook and
  // sheet index -1.
  if (stream_->Root() != nullptr && Objects().SetHeaderFooterImage(section, position, properties, picture, imageType))
    return;
  AddPicture(nullptr, picture, imageType, GetJpegOrientation(picture), false, nullptr, -1, nullptr,
             GetHeaderFooterImageName(section, position), true, &properties);
}

}  // namespace dzv
