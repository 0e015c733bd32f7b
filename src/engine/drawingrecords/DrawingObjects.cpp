/*
 * Gives a sheet access to its drawing objects, which are stored as a tree of Escher records under
 * one patriarch group: pictures, header and footer pictures, general objects, drawing order and
 * form controls. An object is reached in one of two ways: by an index into a cache (OPTCache for
 * pictures, AnchorCache for top-level objects), or by a path string resolved from the patriarch;
 * GetObjectPath builds such paths as backslash-separated child positions. Every method works on
 * the shared cache_ set, and most of them call RequirePatriarch first, which raises when the
 * drawing did not load. Removals edit a parent's ContainedRecords list, and RemoveContainer also
 * tells notes_ to forget the comments inside the removed subtree.
 */
#include "engine/drawingrecords/DrawingObjects.h"

#include <cmath>

#include "engine/biff8/NoteList.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/XlsMessages.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/core/RowColSize.h"
#include "engine/core/StrUtils.h"
#include "engine/core/XlsImgType.h"
#include "engine/drawingrecords/BlipStore.h"
#include "engine/drawingrecords/ClientAnchorRecords.h"
#include "engine/drawingrecords/ClientDataRecords.h"
#include "engine/drawingrecords/DrawingCaches.h"
#include "engine/drawingrecords/EscherLoader.h"
#include "engine/drawingrecords/EscherMessages.h"
#include "engine/drawingrecords/EscherOPT.h"
#include "engine/drawingrecords/MsObj.h"
#include "engine/drawingrecords/ObjSubrecords.h"
#include "engine/drawingrecords/RadioButtonCache.h"
#include "engine/drawingrecords/ShapeRecords.h"
#include "engine/drawingrecords/TextBoxData.h"
#include "platform/rtl/Exception.h"

namespace dzv {

namespace {

// Both index checks call this, so a bad index raises plat::ERangeError instead of returning a
// sentinel.
[[noreturn]] void IndexOutOfRange() { throw plat::ERangeError(std::string_view("Index out of range")); }

// The shape container whose records describe container: a group's own
// shape is its first child.
const TEscherContainerRecord* OwnShape(const TEscherContainerRecord* container) {
  // An empty group is returned as is. If a group's first child is not a container, the
  // dynamic_cast yields null, and every caller checks for that.
  if (dynamic_cast<const TEscherSpgrContainerRecord*>(container) != nullptr && container->ContainedRecords.Count() > 0)
    return dynamic_cast<const TEscherContainerRecord*>(container->ContainedRecords[0]);
  return container;
}

// Looks only at the direct children of the own shape, so for a group this finds the group's own
// table and not a member's. Returns null for a null container or when there is no table.
TEscherOPTRecord* FirstOPT(const TEscherContainerRecord* container) {
  const TEscherContainerRecord* own = container != nullptr ? OwnShape(container) : nullptr;
  if (own == nullptr) return nullptr;
  for (int32_t i = 0; i < own->ContainedRecords.Count(); ++i)
    if (auto* opt = dynamic_cast<TEscherOPTRecord*>(own->ContainedRecords[i])) return opt;
  return nullptr;
}

// The first client-data record holding OBJ data, in the container or its
// own shape.
TEscherClientDataRecord* FirstObjRecord(const TEscherContainerRecord* container) {
  const TEscherContainerRecord* own = container != nullptr ? OwnShape(container) : nullptr;
  if (own == nullptr) return nullptr;
  for (int32_t i = 0; i < own->ContainedRecords.Count(); ++i) {
    auto* data = dynamic_cast<TEscherClientDataRecord*>(own->ContainedRecords[i]);
    if (data != nullptr && dynamic_cast<TEscherClientTextBoxRecord*>(data) == nullptr && data->Obj() != nullptr)
      return data;
  }
  return nullptr;
}

// The shape id of a top-level object: its own shape's.
int64_t ShapeIdOf(const TEscherContainerRecord* container) {
  // Gives -1 when the own shape is not an Sp container or carries no Sp record.
  const auto* own = dynamic_cast<const TEscherSpContainerRecord*>(container ? OwnShape(container) : nullptr);
  return own != nullptr && own->Sp != nullptr ? own->Sp->GetShapeId() : -1;
}

// Classifies by OBJ type alone, plus a few flags. Type 20 counts unless IsUIDropDown is set, and
// type 8 counts only as ActiveX, OLE or a linked picture.
bool IsControlObj(const TMsObj& obj) {
  switch (obj.GetObjType()) {
    case 7: case 11: case 12: case 14: case 16: case 17: case 18: case 19:
      return true;
    case 20:
      return !obj.IsUIDropDown();
    case 8:
      return obj.IsActiveX() || obj.IsOleObject() || obj.IsLinkedPicture();
    default:
      return false;
  }
}

// A group counts when one of its members does, from the second child on;
// a member group is entered through its first child.
bool ContainerHasControl(const TEscherContainerRecord* container, int32_t depth) {
  // The depth bound stops the recursion on deeply nested groups; anything deeper than
  // kMaxEscherDepth is treated as having no control.
  if (container == nullptr || depth > kMaxEscherDepth) return false;
  const TEscherClientDataRecord* data = FirstObjRecord(container);
  if (data == nullptr) return false;
  const TMsObj& obj = *data->Obj();
  // A non-zero type decides at once. Type 0 falls through and counts only for a group, whose
  // members are then searched.
  if (obj.GetObjType() != 0) return IsControlObj(obj);
  if (dynamic_cast<const TEscherSpgrContainerRecord*>(container) == nullptr) return false;
  // The loop starts at 1 because child 0 is the group's own shape, which FirstObjRecord has
  // already examined.
  for (int32_t i = 1; i < container->ContainedRecords.Count(); ++i)
    if (ContainerHasControl(dynamic_cast<const TEscherContainerRecord*>(container->ContainedRecords[i]), depth + 1))
      return true;
  return false;
}

// The anchor of target: a top-level shape's own, a grouped shape's the
// outermost group's with the shape's child anchor inside its group. Null
// without a property table.
TClientAnchor AnchorThroughGroups(const TEscherContainerRecord* target, const TEscherRecord* patriarch) {
  // The property table must exist because it supplies both the client anchor and the child anchor.
  const TEscherOPTRecord* opt = FirstOPT(target);
  if (opt == nullptr) return TClientAnchor::Null();
  // The enclosing groups' own tables, outermost first.
  std::vector<const TEscherOPTRecord*> chain;
  // Walks up from the own shape and stops at the patriarch. When the target is itself a group, its
  // own shape's parent is the target, and that is skipped. Inserting at the front leaves the
  // outermost group first.
  for (const TEscherRecord* r = OwnShape(target)->Parent; r != nullptr && r != patriarch; r = r->Parent)
    if (dynamic_cast<const TEscherSpgrContainerRecord*>(r) != nullptr && r != target)
      if (const TEscherOPTRecord* groupOpt = FirstOPT(static_cast<const TEscherContainerRecord*>(r)))
        chain.insert(chain.begin(), groupOpt);
  std::vector<int64_t> coords;
  TClientAnchor anchor = TClientAnchor::Null();
  // Only the first non-null client anchor is kept, which is the outermost group's. The coords
  // buffer is reused across the calls.
  for (const TEscherOPTRecord* groupOpt : chain) {
    TClientAnchor a;
    TChildAnchor c;
    groupOpt->GetAnchors(coords, a, c);
    if (anchor.IsNull()) anchor = a;
  }
  TClientAnchor own;
  TChildAnchor child;
  opt->GetAnchors(coords, own, child);
  // A shape with no enclosing group keeps its own client anchor. For example, with a shape in
  // group G inside group H, chain is [H, G], and the result is H's anchor carrying the shape's
  // child anchor.
  if (chain.empty()) return own;
  anchor.ChildAnchor = child;
  return anchor;
}

}  // namespace

// ClearImage puts this in when a picture is emptied, so the shape keeps a valid picture. Being
// static, it is built once and the returned reference never dangles.
const plat::TBytes& PlaceholderBitmap() {
  // BITMAPINFOHEADER: 40 bytes, 1 x 1, one plane, 24 bits, no compression,
  // 4 bytes of pixels; then the white pixel padded to four bytes.
  static const plat::TBytes bitmap = {
      40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0,    0,    0, 4, 0,
      0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0xFF, 0xFF, 0xFF, 0};
  return bitmap;
}

// An out-of-range position gives an empty prefix. Section 1 or 2 adds a suffix and any other
// section adds none; for example, section 2, position 4 gives "CF" + "EVEN" = "CFEVEN".
plat::UString GetHeaderFooterImageName(int32_t section, int32_t position) {
  static const char16_t* const kCodes[] = {u"LH", u"CH", u"RH", u"LF", u"CF", u"RF"};
  plat::UString name = position >= 0 && position < 6 ? kCodes[position] : u"";
  if (section == 1) name += u"FIRST";
  if (section == 2) name += u"EVEN";
  return name;
}

// Prepends "\index" at each step up to the patriarch. For example, a child at index 3 of a group
// at index 1 under the patriarch gives "\1\3". The result is empty for a null container or for the
// patriarch itself.
plat::UString GetObjectPath(const TEscherContainerRecord* container) {
  plat::UString path;
  const TEscherRecord* patriarch = container != nullptr && container->DwgCache != nullptr
                                       ? container->DwgCache->Patriarch
                                       : nullptr;
  const TEscherRecord* current = container;
  while (current != nullptr && current != patriarch) {
    const TEscherContainerRecord* parent = current->Parent;
    // Raises when the chain breaks before the patriarch: a record with no parent, or one missing
    // from its parent's list. This includes a container without a DwgCache, whose walk then
    // reaches the root.
    if (parent == nullptr) DzvRaiseCoreError(0);
    const int32_t position = parent->ContainedRecords.IndexOf(current);
    if (position < 0) DzvRaiseCoreError(0);
    path = u"\\" + plat::IntToStr(position) + path;
    current = parent;
  }
  return path;
}

// ---------------------------------------------------------------------------
// Pictures

TEscherSpgrContainerRecord* TSheetDrawingObjects::RequirePatriarch() const {
  // Returns the patriarch so that deleting callers can edit its top-level list directly.
  if (cache_.Patriarch == nullptr) DzvRaiseXlsError(EscherMsg::ErrLoadingEscher);
  return cache_.Patriarch;
}

// Without the cache the count is 0, so every image index check raises.
int32_t TSheetDrawingObjects::ImageCount() const { return cache_.OPTCache ? cache_.OPTCache->Count() : 0; }

void TSheetDrawingObjects::CheckImageIndex(int32_t index) const {
  if (index < 0 || index >= ImageCount()) IndexOutOfRange();
}

// Returns null when there is no cache at all, but raises on a bad index when the cache exists.
TEscherOPTRecord* TSheetDrawingObjects::GetImageOPT(int32_t index) const {
  if (!cache_.OPTCache) return nullptr;
  CheckImageIndex(index);
  return cache_.OPTCache->Item(index);
}

// A non-empty path takes precedence; the index then goes to FindObjectByPath instead of OPTCache.
// An empty path with no cache raises in CheckImageIndex before Item is reached.
TEscherOPTRecord* TSheetDrawingObjects::PictureOPT(int32_t index, const plat::UString& path) const {
  RequirePatriarch();
  if (!path.empty()) return FirstOPT(ResolveObject(index, path));
  CheckImageIndex(index);
  return cache_.OPTCache->Item(index);
}

int32_t TSheetDrawingObjects::GetImage(int32_t index, const plat::UString& path, plat::TStream& stream) const {
  TEscherOPTRecord* opt = PictureOPT(index, path);
  // Nothing is written to stream in this case. Note that GetHeaderFooterImage returns -1 here
  // instead.
  if (opt == nullptr || !opt->HasBlip()) return static_cast<int32_t>(TXlsImgType::Unknown);
  const int32_t type = opt->GetImageType();
  opt->SaveBlipToStream(stream);
  return type;
}

TCellAddressRange TSheetDrawingObjects::GetImageLinkedRange(IWorkbookApi* workbook, int32_t index,
                                                           const plat::UString& path) const {
  const TEscherOPTRecord* opt = PictureOPT(index, path);
  return opt != nullptr ? opt->GetLinkedPictureRange(workbook) : TCellAddressRange::Empty();
}

// The workbook is unused. The anchor is resolved through groups, so a grouped picture reports its
// outermost group's sheet anchor.
std::unique_ptr<TImageProperties> TSheetDrawingObjects::GetImageProperties(IWorkbookApi* /*workbook*/,
                                                                           int32_t index) const {
  RequirePatriarch();
  CheckImageIndex(index);
  const TEscherOPTRecord* opt = cache_.OPTCache->Item(index);
  auto p = std::make_unique<TImageProperties>();
  p->Anchor = AnchorThroughGroups(opt->ShapeContainer(), cache_.Patriarch);
  p->CropArea = opt->GetCropArea();
  p->TransparentColor = opt->GetTransparentColor();
  p->Brightness = opt->GetBrightness();
  p->Contrast = opt->GetContrast();
  p->Gamma = opt->GetGamma();
  p->Grayscale = opt->GetGrayscale();
  p->BiLevel = opt->GetBiLevel();
  p->LockAspectRatio = opt->GetLockAspectRatio();
  p->PreferRelativeSize = opt->GetPreferRelativeResize();
  // Without an OBJ record, the lock, print and auto flags keep TImageProperties' defaults.
  if (const TMsObj* obj = opt->GetMsObj()) {
    p->Lock = obj->IsLocked();
    p->Print = obj->IsPrinted();
    p->Published = obj->IsPublished();
    p->Disabled = obj->IsDisabled();
    p->AutoFill = obj->IsAutoFill();
    p->AutoLine = obj->IsAutoLine();
    p->AutoPict = obj->IsAutoPict();
    p->DefaultSize = obj->IsDefaultSize();
  }
  p->AltText = opt->GetDescription();
  p->ShapeName = opt->GetShapeName();
  p->FileName = opt->GetPictureFileName();
  return p;
}

// Writes back only the anchor, the shape name and the alt text; every other field of properties is
// ignored. Without a cache the call does nothing, but a bad index raises.
void TSheetDrawingObjects::SetImageProperties(int32_t index, const TImageProperties& properties,
                                              const IAnchorSheet* sheet) {
  TEscherOPTRecord* opt = GetImageOPT(index);
  if (opt == nullptr) return;
  opt->SetAnchor(properties.Anchor, sheet);
  opt->SetShapeName(properties.ShapeName);
  opt->SetString(0x0381, properties.AltText);
}

// Raises when there is no cache, since the count is then 0.
plat::UString TSheetDrawingObjects::GetImageName(int32_t index) const {
  CheckImageIndex(index);
  return cache_.OPTCache->Item(index)->GetShapeName();
}

// Unlike GetImage, an out-of-range index is ignored silently here instead of raising.
void TSheetDrawingObjects::SetImage(int32_t index, const plat::UString& path, const plat::TBytes& picture,
                                    int32_t imageType) {
  TEscherOPTRecord* opt = nullptr;
  if (!path.empty())
    opt = FirstOPT(ResolveObject(index, path));
  else if (cache_.OPTCache && index >= 0 && index < cache_.OPTCache->Count())
    opt = cache_.OPTCache->Item(index);
  if (opt == nullptr) return;
  // An empty picture swaps in the placeholder bitmap rather than deleting the shape.
  if (picture.empty())
    ClearImage(*opt);
  else
    opt->ReplaceBlipFromData(picture, imageType);
}

// Only the blip changes; the shape, its anchor and its name stay.
void TSheetDrawingObjects::ClearImage(TEscherOPTRecord& opt) {
  opt.ReplaceBlipFromData(PlaceholderBitmap(), static_cast<int32_t>(TXlsImgType::Bmp));
}

void TSheetDrawingObjects::ClearImage(int32_t index) {
  CheckImageIndex(index);
  ClearImage(*cache_.OPTCache->Item(index));
}

// Removes whatever FindRoot returns from the patriarch's direct children, so a picture nested in a
// group takes the whole top-level entry with it.
void TSheetDrawingObjects::DeleteImage(int32_t index) {
  if (!cache_.OPTCache) return;
  TEscherSpgrContainerRecord* patriarch = RequirePatriarch();
  CheckImageIndex(index);
  TEscherRecord* root = cache_.OPTCache->Item(index)->FindRoot();
  if (root != nullptr) patriarch->ContainedRecords.Remove(root);
}

// Maps indexes by comparing roots in a linear scan. Returns -1 for an out-of-range index or when
// no root matches.
int32_t TSheetDrawingObjects::ImageToObjectIndex(int32_t imageIndex) const {
  if (imageIndex < 0 || imageIndex >= ImageCount()) return -1;
  const TEscherRecord* root = cache_.OPTCache->Item(imageIndex)->FindRoot();
  for (int32_t i = 0; i < ObjectCount(); ++i)
    if (cache_.AnchorCache->Item(i)->FindRoot() == root) return i;
  return -1;
}

int32_t TSheetDrawingObjects::ObjectToImageIndex(int32_t objectIndex) const {
  if (objectIndex < 0 || objectIndex >= ObjectCount()) return -1;
  const TEscherRecord* root = cache_.AnchorCache->Item(objectIndex)->FindRoot();
  for (int32_t i = 0; i < ImageCount(); ++i)
    if (cache_.OPTCache->Item(i)->FindRoot() == root) return i;
  return -1;
}

// ---------------------------------------------------------------------------
// Header and footer pictures

TEscherOPTRecord* TSheetDrawingObjects::FindHeaderFooterImage(int32_t section, int32_t position) const {
  const plat::UString name = GetHeaderFooterImageName(section, position);
  for (int32_t i = ImageCount() - 1; i >= 0; --i) {
    TEscherOPTRecord* opt = cache_.OPTCache->Item(i);
    if (StrEquals(opt->GetShapeName(), name, 5)) return opt;
  }
  return nullptr;
}

// Returns -1 when the picture or its blip is missing.
int32_t TSheetDrawingObjects::GetHeaderFooterImage(int32_t section, int32_t position, plat::TStream& stream) const {
  const TEscherOPTRecord* opt = FindHeaderFooterImage(section, position);
  if (opt == nullptr || !opt->HasBlip()) return -1;
  const int32_t type = opt->GetImageType();
  opt->SaveBlipToStream(stream);
  return type;
}

// Returns null when no such picture exists. Unlike GetImageProperties, it reads the header anchor
// and does no group resolution.
std::unique_ptr<THeaderOrFooterImageProperties> TSheetDrawingObjects::GetHeaderFooterImageProperties(
    int32_t section, int32_t position) const {
  const TEscherOPTRecord* opt = FindHeaderFooterImage(section, position);
  if (opt == nullptr) return nullptr;
  auto p = std::make_unique<THeaderOrFooterImageProperties>();
  opt->GetHeaderAnchor(p->Anchor);
  p->CropArea = opt->GetCropArea();
  p->TransparentColor = opt->GetTransparentColor();
  p->Brightness = opt->GetBrightness();
  p->Contrast = opt->GetContrast();
  p->Gamma = opt->GetGamma();
  p->LockAspectRatio = opt->GetLockAspectRatio();
  p->PreferRelativeSize = opt->GetPreferRelativeResize();
  p->BiLevel = opt->GetBiLevel();
  p->Grayscale = opt->GetGrayscale();
  p->FileName = opt->GetPictureFileName();
  return p;
}

// Returns false and creates nothing when the picture does not exist. The anchor is written after
// the blip, even when the blip was just cleared.
bool TSheetDrawingObjects::SetHeaderFooterImage(int32_t section, int32_t position,
                                                const THeaderOrFooterImageProperties& properties,
                                                const plat::TBytes& picture, int32_t imageType) {
  TEscherOPTRecord* opt = FindHeaderFooterImage(section, position);
  if (opt == nullptr) return false;
  if (picture.empty())
    ClearImage(*opt);
  else
    opt->ReplaceBlipFromData(picture, imageType);
  opt->SetHeaderAnchor(properties.Anchor);
  return true;
}

// Does nothing without a cache or a matching name, but raises first when the patriarch is missing.
void TSheetDrawingObjects::DeleteHeaderFooterImage(int32_t section, int32_t position) {
  if (!cache_.OPTCache) return;
  TEscherSpgrContainerRecord* patriarch = RequirePatriarch();
  TEscherOPTRecord* opt = FindHeaderFooterImage(section, position);
  if (opt == nullptr) return;
  if (TEscherRecord* root = opt->FindRoot()) patriarch->ContainedRecords.Remove(root);
}

// ---------------------------------------------------------------------------
// Objects

int32_t TSheetDrawingObjects::ObjectCount() const { return cache_.AnchorCache ? cache_.AnchorCache->Count() : 0; }

void TSheetDrawingObjects::CheckObjectIndex(int32_t index) const {
  if (index < 0 || index >= ObjectCount()) IndexOutOfRange();
}

// Raises on a missing patriarch or a bad index. Returns null when the root is not a container.
TEscherContainerRecord* TSheetDrawingObjects::GetObjectContainer(int32_t index) const {
  RequirePatriarch();
  CheckObjectIndex(index);
  return dynamic_cast<TEscherContainerRecord*>(cache_.AnchorCache->Item(index)->FindRoot());
}

TEscherOPTRecord* TSheetDrawingObjects::GetObjectOPT(int32_t index) const {
  return FirstOPT(GetObjectContainer(index));
}

// Unlike FirstObjRecord, this returns the first non-text-box client-data record even when it has
// no Obj().
TEscherClientDataRecord* TSheetDrawingObjects::GetObjectClientData(int32_t index) const {
  const TEscherContainerRecord* container = GetObjectContainer(index);
  const TEscherContainerRecord* own = container != nullptr ? OwnShape(container) : nullptr;
  if (own == nullptr) return nullptr;
  for (int32_t i = 0; i < own->ContainedRecords.Count(); ++i) {
    auto* data = dynamic_cast<TEscherClientDataRecord*>(own->ContainedRecords[i]);
    if (data != nullptr && dynamic_cast<TEscherClientTextBoxRecord*>(data) == nullptr) return data;
  }
  return nullptr;
}

plat::UString TSheetDrawingObjects::GetObjectName(int32_t index) const {
  const TEscherOPTRecord* opt = GetObjectOPT(index);
  return opt != nullptr ? opt->GetShapeName() : plat::UString();
}

// Gives -1 when the object has no property table.
int64_t TSheetDrawingObjects::GetObjectShapeId(int32_t index) const {
  const TEscherOPTRecord* opt = GetObjectOPT(index);
  return opt != nullptr ? opt->GetShapeId() : -1;
}

// Returns -2 both when there is no cache and when no object matches, after a linear scan of the
// roots.
int32_t TSheetDrawingObjects::FindObjectByShapeId(int64_t shapeId) const {
  if (!cache_.AnchorCache) return -2;
  for (int32_t i = 0; i < ObjectCount(); ++i)
    if (ShapeIdOf(dynamic_cast<const TEscherContainerRecord*>(cache_.AnchorCache->Item(i)->FindRoot())) == shapeId)
      return i;
  return -2;
}

plat::UString TSheetDrawingObjects::FindObjectPath(const plat::UString& shapeName) const {
  // Returns an empty path when the name cache is missing.
  return cache_.OptByNameCache ? cache_.OptByNameCache->GetUniquePath(shapeName) : plat::UString();
}

std::vector<int64_t> TSheetDrawingObjects::GetShapeIdBlocks() const {
  return cache_.OptByNameCache ? cache_.OptByNameCache->GetDrawingNumbers() : std::vector<int64_t>();
}

// Every lookup, by index or by path, needs the patriarch. The index is still passed along with the
// path for FindObjectByPath to use.
TEscherContainerRecord* TSheetDrawingObjects::ResolveObject(int32_t index, const plat::UString& path) const {
  TEscherSpgrContainerRecord* patriarch = RequirePatriarch();
  if (path.empty()) return GetObjectContainer(index);
  return FindObjectByPath(patriarch, index, path, cache_.OptByNameCache.get());
}

TEscherOPTRecord* TSheetDrawingObjects::FindObjectOPT(int32_t index, const plat::UString& path) const {
  return FirstOPT(ResolveObject(index, path));
}

TClientAnchor TSheetDrawingObjects::GetObjectAnchor(int32_t index, const plat::UString& path) const {
  return AnchorThroughGroups(ResolveObject(index, path), cache_.Patriarch);
}

void TSheetDrawingObjects::SetObjectAnchor(int32_t index, const plat::UString& path, const IAnchorSheet* sheet,
                                           const TClientAnchor& anchor) {
  if (TEscherOPTRecord* opt = FindObjectOPT(index, path)) opt->SetAnchor(anchor, sheet);
}

// Collects opt's table first, then each enclosing group's table, innermost first. A group reached
// from its own shape adds nothing, because that shape's table is already in the list.
TClientAnchor TSheetDrawingObjects::GetObjectAbsoluteAnchor(const TEscherOPTRecord* opt, IRowColSize& sizes) const {
  if (opt == nullptr) return TClientAnchor::Null();
  // The shape's table, then each enclosing group's own table, innermost
  // first.
  std::vector<const TEscherOPTRecord*> tables{opt};
  const TEscherRecord* shape = opt->Parent;
  for (const TEscherRecord* r = shape != nullptr ? shape->Parent : nullptr; r != nullptr && r != cache_.Patriarch;
       r = r->Parent) {
    const auto* group = dynamic_cast<const TEscherSpgrContainerRecord*>(r);
    if (group == nullptr) continue;
    if (group->ContainedRecords.Count() > 0 && group->ContainedRecords[0] == shape) {
      shape = group;
      continue;  // the group's own shape: its table is already first
    }
    if (const TEscherOPTRecord* t = FirstOPT(group)) tables.push_back(t);
    shape = group;
  }
  std::vector<int64_t> coords;
  TClientAnchor outer;
  TChildAnchor unused;
  // The last table belongs to the outermost group, and its client anchor fixes the position on the
  // sheet.
  tables.back()->GetAnchors(coords, outer, unused);
  if (tables.size() == 1) return outer;
  // Each inner child anchor is applied as a fraction of its parent's extent, in points. For
  // example, an outer size of 200x100 with Dx1=0.25, Dx2=0.75, Dy1=0, Dy2=0.5 gives x=50, y=0,
  // width=100, height=50.
  const TUISize size = outer.CalcImageSize(sizes);
  double x = 0, y = 0, width = size.Width, height = size.Height;
  // The loop runs i from size-2 down to 0, ending with opt's own child anchor. Tables without a
  // child anchor leave the box unchanged.
  for (size_t i = tables.size() - 1; i-- > 0;) {
    TClientAnchor a;
    TChildAnchor c;
    tables[i]->GetAnchors(coords, a, c);
    if (c.IsNull()) continue;
    x += width * c.Dx1;
    y += height * c.Dy1;
    width *= c.Dx2 - c.Dx1;
    height *= c.Dy2 - c.Dy1;
  }
  // The result keeps the outer anchor's row and column, adds the offsets to its in-cell offsets,
  // and rounds each point value to the nearest integer.
  return TClientAnchor::CreateFromSize(outer.AnchorFlags, outer.Row1,
                                       std::nearbyint(outer.GetDy1Points(sizes) + y), outer.Col1,
                                       std::nearbyint(outer.GetDx1Points(sizes) + x), std::nearbyint(height),
                                       std::nearbyint(width), &sizes);
}

TShapePropertiesRef TSheetDrawingObjects::GetObjectProperties(IWorkbookApi* workbook, int32_t index,
                                                              const plat::UString& path, bool geometry) const {
  const TEscherContainerRecord* container = ResolveObject(index, path);
  // The path is rebuilt from the resolved container, so the returned properties carry its location
  // even when the lookup was by index.
  return GetShapeProperties(workbook, container, geometry, GetObjectPath(container));
}

TShapePropertiesRef TSheetDrawingObjects::GetObjectPropertiesByShapeId(IWorkbookApi* workbook, bool geometry,
                                                                       int64_t shapeId) const {
  RequirePatriarch();
  // Returns null when the name cache is missing or the id is unknown. The properties describe the
  // container FindRoot returns, not the table itself.
  TEscherOPTRecord* opt = cache_.OptByNameCache ? cache_.OptByNameCache->FindById(shapeId) : nullptr;
  if (opt == nullptr) return nullptr;
  const auto* root = dynamic_cast<const TEscherContainerRecord*>(opt->FindRoot());
  return GetShapeProperties(workbook, root, geometry, GetObjectPath(root));
}

void TSheetDrawingObjects::SetObjectName(int32_t index, const plat::UString& path, const plat::UString& name) {
  if (TEscherOPTRecord* opt = FindObjectOPT(index, path)) opt->SetShapeName(name);
}

void TSheetDrawingObjects::SetObjectLongProperty(int32_t index, const plat::UString& path, int32_t propertyId,
                                                 int64_t value) {
  // The cast keeps only the low 32 bits; for example, 0x100000001 is stored as 1.
  if (TEscherOPTRecord* opt = FindObjectOPT(index, path))
    opt->SetUInt(propertyId, static_cast<uint32_t>(value), std::nullopt);
}

// Bits 0 to 15 hold values, and bit + 16 marks the value as used. For example, bit 3 set on 0
// gives 0x00080008, and cleared gives 0x00080000. A bit outside 0 to 15 is ignored.
void TSheetDrawingObjects::SetObjectBoolProperty(int32_t index, const plat::UString& path, int32_t bit, bool value,
                                                 int32_t propertyId) {
  TEscherOPTRecord* opt = FindObjectOPT(index, path);
  if (opt == nullptr || bit < 0 || bit > 15) return;
  const uint32_t valueBit = 1u << bit;
  const uint32_t useBit = valueBit << 16;
  const uint32_t current = opt->GetUInt(propertyId, 0);
  opt->SetUInt(propertyId, value ? (current | valueBit | useBit) : ((current & ~valueBit) | useBit), std::nullopt);
}

void TSheetDrawingObjects::SetObjectStringProperty(int32_t index, const plat::UString& path, int32_t propertyId,
                                                   const plat::UString& text) {
  if (TEscherOPTRecord* opt = FindObjectOPT(index, path)) opt->SetString(propertyId, text);
}

void TSheetDrawingObjects::SetObjectHyperlinkProperty(int32_t index, const plat::UString& path, int32_t propertyId,
                                                      const TDrawingHyperlink& hyperlink) {
  if (TEscherOPTRecord* opt = FindObjectOPT(index, path)) opt->SetHyperlinkProperty(propertyId, hyperlink);
}

TDzvChart* TSheetDrawingObjects::GetChart(int32_t index, const plat::UString& path) const {
  RequirePatriarch();
  const TEscherContainerRecord* container = ResolveObject(index, path);
  const TEscherContainerRecord* own = container != nullptr ? OwnShape(container) : nullptr;
  if (own == nullptr) return nullptr;
  // Scans from the last child backward. The first client-data record found decides the result,
  // even if its client data holds no chart.
  for (int32_t i = own->ContainedRecords.Count() - 1; i >= 0; --i)
    if (auto* data = dynamic_cast<TEscherClientDataRecord*>(own->ContainedRecords[i]))
      return data->ClientData ? data->ClientData->GetChart() : nullptr;
  return nullptr;
}

namespace {

// The object ids of the comments (OBJ type 25) in record and below it.
void CollectCommentIds(const TEscherRecord* record, std::vector<int32_t>& ids) {
  if (const auto* data = dynamic_cast<const TEscherClientDataRecord*>(record)) {
    const auto* obj = dynamic_cast<const TMsObj*>(data->ClientData.get());
    if (obj != nullptr && obj->GetObjType() == 25) ids.push_back(obj->GetId());
  }
  if (const auto* container = dynamic_cast<const TEscherContainerRecord*>(record))
    for (int32_t i = 0; i < container->ContainedRecords.Count(); ++i)
      CollectCommentIds(container->ContainedRecords[i], ids);
}

}  // namespace

// The comment ids are gathered before the subtree leaves its parent. Nothing is gathered or
// forgotten when notes_ is null. container must have a parent, and both callers check this.
void TSheetDrawingObjects::RemoveContainer(TEscherContainerRecord* container) {
  std::vector<int32_t> comments;
  if (notes_ != nullptr) CollectCommentIds(container, comments);
  container->Parent->ContainedRecords.Remove(container);
  if (notes_ != nullptr) notes_->ForgetNotesOfObjects(comments);
}

// A root that is not a container, or has no parent, is ignored silently, whereas
// DeleteObjectByPath raises error 58 with the path.
void TSheetDrawingObjects::DeleteObject(int32_t index) {
  RequirePatriarch();
  TEscherContainerRecord* root = GetObjectContainer(index);
  if (root != nullptr && root->Parent != nullptr) RemoveContainer(root);
}

void TSheetDrawingObjects::DeleteObjectByPath(int32_t index, const plat::UString& path) {
  RequirePatriarch();
  TEscherContainerRecord* container = ResolveObject(index, path);
  if (container == nullptr || container->Parent == nullptr) DzvRaiseXlsError(58, {path});
  RemoveContainer(container);
}

// Checks every top-level object, starting each recursion at depth 0.
bool TSheetDrawingObjects::HasLegacyControls() const {
  if (!cache_.AnchorCache) return false;
  for (int32_t i = 0; i < ObjectCount(); ++i)
    if (ContainerHasControl(dynamic_cast<const TEscherContainerRecord*>(cache_.AnchorCache->Item(i)->FindRoot()), 0))
      return true;
  return false;
}

TEscherClientDataRecord* TSheetDrawingObjects::FindClientDataByObjectId(int32_t objectId) const {
  // Returns null when the object cache is missing.
  return cache_.ObjCache ? cache_.ObjCache->FindById(objectId) : nullptr;
}

// ---------------------------------------------------------------------------
// Drawing order

void TSheetDrawingObjects::SwapObjects(int32_t a, int32_t b) {
  const int32_t count = ObjectCount();
  // Invalid or equal indexes, or a missing patriarch, make this a no-op. So BringForward on the
  // last object and SendBackward on the first do nothing.
  if (a < 0 || b < 0 || a >= count || b >= count || a == b || cache_.Patriarch == nullptr) return;
  TEscherRecord* rootA = cache_.AnchorCache->Item(a)->FindRoot();
  TEscherRecord* rootB = cache_.AnchorCache->Item(b)->FindRoot();
  TEscherRecordList& top = cache_.Patriarch->ContainedRecords;
  const int32_t posA = rootA != nullptr ? top.IndexOf(rootA) : -1;
  const int32_t posB = rootB != nullptr ? top.IndexOf(rootB) : -1;
  // Both roots must be direct children of the patriarch. The cache and the top-level list are then
  // exchanged together, keeping their orders in step.
  if (posA < 0 || posB < 0) return;
  cache_.AnchorCache->Exchange(a, b);
  top.Exchange(posA, posB);
}

void TSheetDrawingObjects::SendToBack(int32_t index) {
  if (index < 0 || index >= ObjectCount()) return;
  // Moves the object down by adjacent swaps; for example, index 3 swaps (3,2), (2,1) and (1,0),
  // and the former objects 0 to 2 move to 1 to 3.
  for (int32_t i = index; i > 0; --i) SwapObjects(i, i - 1);
}

void TSheetDrawingObjects::BringToFront(int32_t index) {
  const int32_t count = ObjectCount();
  if (index < 0 || index >= count) return;
  // Moves the object up by adjacent swaps to the last index; the objects it passes each move down
  // by one.
  for (int32_t i = index; i < count - 1; ++i) SwapObjects(i, i + 1);
}

void TSheetDrawingObjects::SendBackward(int32_t index) { SwapObjects(index, index - 1); }

void TSheetDrawingObjects::BringForward(int32_t index) { SwapObjects(index, index + 1); }

// ---------------------------------------------------------------------------
// Form controls

TMsObj* TSheetDrawingObjects::FindControl(int32_t index, const plat::UString& path,
                                          TEscherClientDataRecord** record) const {
  // record, when given, receives the client-data record or null, so callers can reach its parent
  // for radio-button grouping.
  TEscherClientDataRecord* data = FirstObjRecord(ResolveObject(index, path));
  if (record != nullptr) *record = data;
  return data != nullptr ? data->Obj() : nullptr;
}

int32_t TSheetDrawingObjects::GetCheckBoxState(int32_t index, const plat::UString& path) const {
  const TMsObj* obj = FindControl(index, path);
  // Gives 2 when there is no control or its type is not 11.
  return obj != nullptr && obj->GetObjType() == 11 ? obj->GetCheckBoxState() : 2;
}

bool TSheetDrawingObjects::SetCheckBoxState(int32_t index, const plat::UString& path, int32_t state) {
  TMsObj* obj = FindControl(index, path);
  if (obj == nullptr || obj->GetObjType() != 11) return false;
  // Any state other than 0 or 1 is passed on as 2. Returns false for objects that are not type 11.
  return obj->SetCheckBoxState(state == 0 || state == 1 ? state : 2);
}

bool TSheetDrawingObjects::IsRadioButtonChecked(int32_t index, const plat::UString& path) const {
  const TMsObj* obj = FindControl(index, path);
  return obj != nullptr && obj->GetObjType() == 12 && obj->GetCheckBoxState() == 1;
}

bool TSheetDrawingObjects::SetRadioButton(int32_t index, const plat::UString& path, bool checked,
                                          IWorkbookApi* workbook, int32_t& position) {
  // position is reset first, so every early return leaves it 0.
  position = 0;
  TEscherClientDataRecord* record = nullptr;
  TMsObj* obj = FindControl(index, path, &record);
  if (obj == nullptr || obj->GetObjType() != 12) return false;
  const bool changed = obj->SetCheckBoxState(checked ? 1 : 0);
  // Unchecking, or having no radio-button cache, touches only this button.
  if (!checked || !cache_.RadioButtonCache) return changed;
  std::vector<TEscherClientDataRecord*> group;
  if (!cache_.RadioButtonCache->GetGroup(record->Parent, workbook, group)) return changed;
  // Clears every other member of the group, so at most one stays checked. position is 1-based in
  // the group's order. The result reports only this button's own change.
  for (size_t i = 0; i < group.size(); ++i) {
    if (group[i] == record) {
      position = static_cast<int32_t>(i) + 1;
      continue;
    }
    if (TMsObj* other = group[i]->Obj()) other->SetCheckBoxState(0);
  }
  return changed;
}

int32_t TSheetDrawingObjects::GetRadioButtonPosition(int32_t index, const plat::UString& path,
                                                     IWorkbookApi* workbook) const {
  TEscherClientDataRecord* record = nullptr;
  // Returns 0 when there is no control, no cache, no group, or the record is not in its group. The
  // type is not checked.
  if (FindControl(index, path, &record) == nullptr || !cache_.RadioButtonCache) return 0;
  std::vector<TEscherClientDataRecord*> group;
  if (!cache_.RadioButtonCache->GetGroup(record->Parent, workbook, group)) return 0;
  for (size_t i = 0; i < group.size(); ++i)
    if (group[i] == record) return static_cast<int32_t>(i) + 1;
  return 0;
}

int32_t TSheetDrawingObjects::GetListSelection(int32_t index, const plat::UString& path) const {
  const TMsObj* obj = FindControl(index, path);
  // Gives 0 when there is no control; the type is not checked.
  return obj != nullptr ? obj->GetSelectedIndex() : 0;
}

void TSheetDrawingObjects::SetListSelection(int32_t index, const plat::UString& path, int32_t selected) {
  if (TMsObj* obj = FindControl(index, path)) obj->SetSelectedIndex(selected);
}

int32_t TSheetDrawingObjects::GetScrollValue(int32_t index, const plat::UString& path) const {
  TMsObj* obj = FindControl(index, path);
  return obj != nullptr ? obj->GetScrollValue(false, 0) : 0;
}

void TSheetDrawingObjects::SetScrollValue(int32_t index, const plat::UString& path, int32_t value) {
  TMsObj* obj = FindControl(index, path);
  // Controls without scroll-bar data ignore the value.
  if (obj != nullptr && obj->HasScrollBarData()) obj->SetScrollValue(value);
}

TSpinProperties TSheetDrawingObjects::GetSpinProperties(int32_t index, const plat::UString& path) const {
  TMsObj* obj = FindControl(index, path);
  if (obj == nullptr || !obj->HasScrollBarData()) return TSpinProperties::Empty();
  // Value is replaced with the current scroll value.
  TSpinProperties properties = obj->GetSpinProperties();
  properties.Value = obj->GetScrollValue(false, 0);
  return properties;
}

void TSheetDrawingObjects::SetSpinProperties(int32_t index, const plat::UString& path,
                                             const TSpinProperties& properties) {
  TMsObj* obj = FindControl(index, path);
  if (obj == nullptr) return;
  const int32_t type = obj->GetObjType();
  // Other types ignore the call silently.
  if (type == 16 || type == 17 || type == 18 || type == 20) obj->SetSpinProperties(properties);
}

TCellAddress TSheetDrawingObjects::GetLinkedCell(int32_t index, const plat::UString& path,
                                                 IWorkbookApi* workbook) const {
  TEscherClientDataRecord* record = nullptr;
  const TMsObj* obj = FindControl(index, path, &record);
  if (obj == nullptr) return TCellAddress();
  // For type 12 with a cache, the link is read from the group's first member, so every button in a
  // group reports the same cell. Otherwise the control's own link is used.
  if (obj->GetObjType() == 12 && cache_.RadioButtonCache) {
    std::vector<TEscherClientDataRecord*> group;
    if (cache_.RadioButtonCache->GetGroup(record->Parent, workbook, group) && !group.empty() &&
        group[0]->Obj() != nullptr)
      return group[0]->Obj()->GetCellLinkAddress(workbook);
  }
  return obj->GetCellLinkAddress(workbook);
}

void TSheetDrawingObjects::SetLinkedCell(int32_t index, const plat::UString& path, IWorkbookApi* workbook,
                                         const TCellAddress& cell) {
  TEscherClientDataRecord* record = nullptr;
  TMsObj* obj = FindControl(index, path, &record);
  if (obj == nullptr) return;
  const int32_t type = obj->GetObjType();
  // Type 12 goes through the radio-button cache. Without the cache it falls to the check below,
  // which skips it unless it is a linked picture.
  if (type == 12 && cache_.RadioButtonCache) {
    cache_.RadioButtonCache->SetLinkedCell(workbook, record, false, nullptr, cell);
    return;
  }
  // Any other type ignores the call.
  if (type == 11 || type == 16 || type == 17 || type == 18 || type == 20 || obj->IsLinkedPicture())
    obj->SetCellLink(workbook, cell, nullptr);
}

TCellAddressRange TSheetDrawingObjects::GetInputRange(int32_t index, const plat::UString& path,
                                                      IWorkbookApi* workbook) const {
  const TMsObj* obj = FindControl(index, path);
  return obj != nullptr ? obj->GetInputRange(workbook) : TCellAddressRange::Empty();
}

void TSheetDrawingObjects::SetInputRange(int32_t index, const plat::UString& path, IWorkbookApi* workbook,
                                         const TCellAddressRange& range) {
  TMsObj* obj = FindControl(index, path);
  if (obj == nullptr) return;
  const int32_t type = obj->GetObjType();
  // Lists keep the range in their list data, linked pictures in their
  // picture formula.
  const bool list = type == 18 || type == 20;
  // The third argument is true only for linked pictures. Other types ignore the range.
  if (list || obj->IsLinkedPicture()) obj->SetInputRange(workbook, range, !list, nullptr);
}

plat::UString TSheetDrawingObjects::GetMacro(int32_t index, const plat::UString& path, IFormulaCellList* cells) const {
  const TMsObj* obj = FindControl(index, path);
  return obj != nullptr ? obj->GetMacro(cells) : plat::UString();
}

void TSheetDrawingObjects::SetMacro(int32_t index, const plat::UString& path,
                                    std::unique_ptr<TParsedTokenList> tokens) {
  // The control takes ownership of tokens. Without a control, tokens are destroyed when the call
  // returns.
  if (TMsObj* obj = FindControl(index, path)) obj->SetMacro(std::move(tokens));
}

// Searches only the direct children of container, not its own shape. Only the first text box
// carrying a TTXO is updated; null tokens clear its LinkFormula. The call does nothing when there
// is no such box.
void TSheetDrawingObjects::SetTextBoxFormula(TEscherContainerRecord* container,
                                             std::unique_ptr<TParsedTokenList> tokens) {
  if (container == nullptr) return;
  for (int32_t i = 0; i < container->ContainedRecords.Count(); ++i) {
    auto* box = dynamic_cast<TEscherClientTextBoxRecord*>(container->ContainedRecords[i]);
    TTXO* txo = box != nullptr ? dynamic_cast<TTXO*>(box->ClientData.get()) : nullptr;
    if (txo == nullptr) continue;
    txo->LinkFormula = tokens ? std::make_unique<TObjFormula>(std::move(tokens)) : nullptr;
    return;
  }
}

}  // namespace dzv
