/*
 * Turns the attribute text of xlsx form-control, control and OLE-object elements into numbers and
 * flags, and copies the gathered settings into a drawing object's TObjectProperties.
 * TControlDefinition::ApplyTo runs the controlPr settings first and the formControlPr settings
 * second, so a non-empty form-control link or range replaces what the control settings wrote.
 * TObjPropLoader keeps every added description in order and also keys those whose legacy key
 * carries a shape number in a map. TryGet and MarkUsed reach objects only through that map, and
 * MarkUsed lowers the pending count that Add raised.
 */
#include "engine/drawingrecords/FormControlDefinitions.h"

#include <algorithm>
#include <utility>

#include "engine/core/MicroDictionary.h"
#include "engine/core/NumberText.h"
#include "engine/drawing/Blip.h"
#include "engine/drawing/FillStyle.h"
#include "engine/drawing/ShapeProperties.h"
#include "platform/rtl/Exception.h"

namespace dzv {

namespace {

// One table entry: the exact attribute text and the number it maps to.
struct TKeyword {
  const char16_t* Text;
  int32_t Value;
};

// Linear scan with exact, case-sensitive comparison; the first matching entry wins, and otherwise
// is returned when none matches, an empty keyword included.
int32_t LookUp(plat::UStringView keyword, const TKeyword* table, size_t count, int32_t otherwise) {
  for (size_t i = 0; i < count; ++i) {
    if (keyword == table[i].Text) return table[i].Value;
  }
  return otherwise;
}

constexpr TKeyword kObjectTypes[] = {{u"Button", 7}, {u"CheckBox", 11}, {u"Radio", 12},
                                     {u"Label", 14},  {u"Spin", 16},     {u"Scroll", 17},
                                     {u"List", 18},   {u"GBox", 19},     {u"Drop", 20}};
constexpr TKeyword kCheckStates[] = {{u"Unchecked", 0}, {u"Checked", 1}, {u"Mixed", 2}};
constexpr TKeyword kSelectionTypes[] = {{u"multi", 1}, {u"extend", 2}};

}  // namespace

int32_t FormControlObjectType(plat::UStringView keyword) {
  return LookUp(keyword, kObjectTypes, std::size(kObjectTypes), -1);
}

int32_t FormControlCheckState(plat::UStringView keyword) {
  return LookUp(keyword, kCheckStates, std::size(kCheckStates), -1);
}

// Unlike the two lookups above, an unknown selection type falls back to 0 rather than -1.
int32_t FormControlSelectionType(plat::UStringView keyword) {
  return LookUp(keyword, kSelectionTypes, std::size(kSelectionTypes), 0);
}

bool OleShownAsIcon(plat::UStringView dvAspect) { return dvAspect == u"DVASPECT_ICON"; }

plat::UString ControlClipboardFormat(plat::UStringView cf) {
  return cf.empty() ? plat::UString(u"pict") : plat::UString(cf);
}

std::vector<bool> ReadMultiSelection(plat::UStringView text) {
  // A list box holds at most one item per sheet row: a larger number cannot
  // name an item, and sizing the array by it would let a few bytes of a
  // file claim gigabytes.
  std::vector<int32_t> items;
  int32_t largest = 0;
  for (const plat::UString& piece : plat::SplitString(text, u',')) {
    int32_t n = 0;
    // Pieces that fail to parse or fall outside 1..kFormControlMaxListItem are dropped here,
    // before they can size the result.
    if (!TryStrToIntStyle(piece, 0, n) || n <= 0 || n > kFormControlMaxListItem) continue;
    items.push_back(n);
    largest = std::max(largest, n);
  }
  // Example: "3,1,x,0" keeps 3 and 1, so the result has 3 elements {true, false, true}; a text
  // with no valid piece gives an empty vector, and a repeated number just sets the same element
  // again.
  std::vector<bool> result(static_cast<size_t>(largest), false);
  for (int32_t n : items) result[static_cast<size_t>(n - 1)] = true;
  return result;
}

plat::UString WriteMultiSelection(const std::vector<bool>& selection) {
  plat::UString text;
  // Walks from the last element down, so {true, false, true} becomes "3, 1"; reading that text
  // back gives the same vector.
  for (size_t i = selection.size(); i > 0; --i) {
    if (!selection[i - 1]) continue;
    if (!text.empty()) text += u", ";
    text += plat::IntToStr(static_cast<int64_t>(i));
  }
  return text;
}

// Values of -1, and false for Horiz, mean "not given" and leave the object's own setting; Inc,
// LockText, Min, Max, MultiSel, ThreeD and SelType are written every time, defaults included.
void TFormControlProperties::ApplyTo(TObjectProperties& object) const {
  if (object.ShapeProperties && object.ShapeProperties->ObjectType == -1) {
    object.ShapeProperties->ObjectType = ObjectType;
  }
  // Spin and text settings are created only when missing, so the writes below always have a
  // target.
  if (object.SpinProperties.IsEmpty()) object.SpinProperties = TSpinProperties::CreateDefault();
  if (!object.TextProperties) object.TextProperties = std::make_unique<TObjectTextProperties>();
  // The object's list settings, which DropLines, FmlaRange, Sel, MultiSel and SelType go into.
  TComboBoxProperties& combo = object.EnsureComboBox();
  if (DropLines >= 0) combo.DropLines = DropLines;
  if (Checked >= 0) object.Checked = Checked;
  // This runs after TControlProperties::ApplyTo in TControlDefinition::ApplyTo, so a non-empty
  // link here replaces the LinkedCell taken from controlPr.
  if (!FmlaLink.empty()) object.LinkedCell = FmlaLink;
  if (!FmlaRange.empty()) combo.ListFillRange = FmlaRange;
  TSpinProperties& spin = object.SpinProperties;
  if (Dx >= 0) spin.Dx = Dx;
  if (Horiz) spin.Horizontal = true;
  spin.Incr = Inc;
  object.TextProperties->LockText = LockText;
  spin.Min = Min;
  spin.Max = Max;
  combo.MultiSelection = MultiSel;
  object.ThreeD = ThreeD;
  if (Page >= 0) spin.Page = Page;
  if (Sel >= 0) combo.Selected = Sel;
  combo.SelectionType = SelType;
  if (Val >= 0) spin.Value = Val;
}

void TControlProperties::ApplyTo(TObjectProperties& object) const {
  object.OleDde = Dde;
  // Builds an uncompressed blip from the preview bytes and replaces any earlier picture fill;
  // without bytes the object's fill is kept.
  if (!ImageData.empty()) {
    TBlipRef blip = TBlip::CreateIntf2(TBlipCompression::None, ImageData, plat::UString(), ImageContentType);
    object.BlipFill = std::make_shared<TBlipFill>(0, false, blip, nullptr, TOptionalRelativeRect());
  }
  object.Lock = Locked;
  object.DefaultSize = DefaultSize;
  object.Print = Print;
  object.Disabled = Disabled;
  object.AutoFill = AutoFill;
  object.AutoLine = AutoLine;
  object.AutoPict = AutoPict;
  object.Macro = Macro;
  object.AltText = AltText;
  object.LinkedCell = LinkedCell;
  // Only a description that already has list settings takes the range; form-control settings,
  // which create them, have not run yet at this point.
  if (object.ComboBoxProperties) object.ComboBoxProperties->ListFillRange = ListFillRange;
  // Replaced only when both are set, so a description without an anchor does not gain one from the
  // element.
  if (Anchor.IsNotNull() && object.Anchor.IsNotNull()) object.Anchor = Anchor;
}

void TControlDefinition::ApplyTo(TObjectProperties& object) const {
  if (!Name.empty()) object.ShapeName = Name;
  if (ControlProperties) ControlProperties->ApplyTo(object);
  if (FormControlProperties) {
    FormControlProperties->ApplyTo(object);
  } else if (object.ShapeProperties && object.ShapeProperties->ObjectType == -1) {
    object.ShapeProperties->ObjectType = 8;
  }
  // Program id, link, update mode, auto-load and icon flag are copied only for oleObject entries;
  // for a control the object keeps its own.
  if (!IsControl) {
    object.OleProgId = ProgId;
    object.OleLink = Link;
    object.OleUpdate = OleUpdate;
    object.OleAutoLoad = AutoLoad;
    object.OleIcon = ShowAsIcon;
  }
}

void TControlDefinition::ApplyToObject(TObjectProperties& object) const {
  ApplyTo(object);
  // Only objects that ended with type 8 are tagged; a form control keeps both flags as they were.
  if (object.ShapeProperties && object.ShapeProperties->ObjectType == 8) {
    object.ShapeProperties->IsActiveX = IsControl;
    object.ShapeProperties->IsOleObject = !IsControl;
  }
}

void TObjPropLoader::Add(const TObjectPropertiesRef& object) {
  // The count rises for every added object, including those whose key carries no number and so can
  // never be reached by MarkUsed.
  ++pending_;
  items_.push_back(object);
  const int32_t id = LegacyShapeNumber(object->LegacyShapeKey);
  // A later object with the same number replaces the earlier one in the map, while items_ keeps
  // both.
  if (id >= 0) byId_[id] = object;
}

int32_t LegacyShapeNumber(plat::UStringView key) {
  int32_t id = -1;
  // Example: U+0000, 's', "1025" gives 1025; a key shorter than three characters or with another
  // start gives -1, as does a tail that does not parse or is negative.
  if (key.size() < 3 || key[0] != u'\0' || key[1] != u's') return -1;
  return TryStrToIntStyle(key.substr(2), 0, id) && id >= 0 ? id : -1;
}

const TObjectPropertiesRef& TObjPropLoader::GetItem(int32_t index) const {
  if (index < 0 || index >= Count()) throw plat::ERangeError(std::string_view("Index out of bounds"));
  return items_[static_cast<size_t>(index)];
}

void TObjPropLoader::MarkUsed(int32_t id) {
  --pending_;
  auto it = byId_.find(id);
  if (it == byId_.end()) RaiseKeyNotFound();
  it->second->Used = true;
}

bool TObjPropLoader::TryGet(int32_t id, TObjectPropertiesRef& object) const {
  auto it = byId_.find(id);
  object = it == byId_.end() ? nullptr : it->second;
  return it != byId_.end();
}

void TLegacyInfo::AddControl(std::unique_ptr<TControlDefinition> definition) {
  if (!definition || definition->ShapeId < 0) return;
  int32_t id = definition->ShapeId;
  Controls[id] = std::move(definition);
}

}  // namespace dzv
