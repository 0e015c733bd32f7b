#pragma once
// What the xlsx sheet reader gathers about form controls, ActiveX controls
// and OLE objects before the sheet's drawing adds them: the keyword tables
// of the "formControlPr" attributes, the "multiSel" list, the settings of a
// "formControlPr" element, the definition of a "control" or "oleObject"
// element, and the loader that keys the legacy drawing's objects by their
// shape number so that drawing objects can be joined with them.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/containers/FutureStorage.h"
#include "engine/drawing/ObjectProperties.h"
#include "platform/rtl/UString.h"

namespace dzv {

// The highest row number of an xlsx sheet; "multiSel" ignores item
// numbers above it.
inline constexpr int32_t kFormControlMaxListItem = 1048576;

// "objectType" as the object type of the binary records: "Button" 7,
// "CheckBox" 11, "Radio" 12, "Label" 14, "Spin" 16, "Scroll" 17, "List" 18,
// "GBox" 19, "Drop" 20; any other text (matched case-sensitively) -1.
int32_t FormControlObjectType(plat::UStringView keyword);
// "checked": "Unchecked" 0, "Checked" 1, "Mixed" 2; anything else -1.
int32_t FormControlCheckState(plat::UStringView keyword);
// "seltype": "multi" 1, "extend" 2; anything else 0.
int32_t FormControlSelectionType(plat::UStringView keyword);
// "dvAspect" of an OLE object: shown as an icon only for exactly
// "DVASPECT_ICON".
bool OleShownAsIcon(plat::UStringView dvAspect);
// "cf" of a control's properties: an empty or absent value reads as "pict".
plat::UString ControlClipboardFormat(plat::UStringView cf);
// "multiSel": comma-separated 1-based item numbers; element i is true when
// item i + 1 is listed, the length is the largest number listed. Pieces
// that are no integer are skipped, numbers of 0 or less and numbers above
// kFormControlMaxListItem mark nothing.
std::vector<bool> ReadMultiSelection(plat::UStringView text);
// The other way: the 1-based numbers of the true elements from the highest
// to the lowest, joined by ", "; empty when none is true.
plat::UString WriteMultiSelection(const std::vector<bool>& selection);

// The number of a legacy drawing's shape key: U+0000, "s" and a number (the
// file text _x0000_s1025); -1 for any other text.
int32_t LegacyShapeNumber(plat::UStringView key);

// The settings of a "formControlPr" element.
class TFormControlProperties {
 public:
  int32_t ObjectType = -1;
  int32_t Checked = -1;
  int32_t DropLines = -1;
  int32_t Dx = -1;
  plat::UString FmlaLink;   // "fmlaLink", else "fmlaTxbx"
  plat::UString FmlaRange;
  bool Horiz = false;
  int32_t Inc = 1;
  bool LockText = false;
  int32_t Max = 0;
  int32_t Min = 0;
  std::vector<bool> MultiSel;
  bool ThreeD = false;  // the reader sets it from "noThreeD", negated
  int32_t Page = -1;
  int32_t Sel = -1;
  int32_t SelType = 0;
  int32_t Val = -1;

  // Writes the settings into the description: the object type when it has
  // none yet, default spin, text and list settings where it has none, then
  // every value that was given.
  void ApplyTo(TObjectProperties& object) const;
};

// The "controlPr" or "objectPr" child of a control or OLE object element
// (the picture settings inherited from the base are read from it too).
class TControlProperties final : public TBaseImageProperties {
 public:
  TControlProperties() = default;
  TControlProperties(const TControlProperties&) = default;

  std::shared_ptr<TBaseImageProperties> Clone() const override { return std::make_shared<TControlProperties>(*this); }

  bool Locked = true;
  bool RecalcAlways = false;
  bool UiObject = false;
  bool Dde = false;
  plat::UString AltText;
  plat::UString Cf = u"pict";
  plat::UString ListFillRange;
  plat::UString LinkedCell;
  // The preview picture: the bytes, path and content type of the part the
  // element's relationship targets; empty without one.
  plat::TBytes ImageData;
  plat::UString ImagePath;
  plat::UString ImageContentType;
  // 1-based rows and columns; null without an "anchor" child.
  TClientAnchor Anchor = TClientAnchor::Null();

  // The DDE flag, the locked, default-size, print, disabled, automatic
  // format and macro settings, the alternative text, the linked cell, the
  // list range of a description with list settings, and the anchor of a
  // description that has one.
  void ApplyTo(TObjectProperties& object) const;
};

// One "control" (IsControl) or "oleObject" element.
class TControlDefinition {
 public:
  explicit TControlDefinition(bool isControl) : IsControl(isControl) {}

  const bool IsControl;
  int32_t ShapeId = -1;
  plat::UString Name;
  plat::UString ProgId;
  plat::UString Link;
  plat::UString OleUpdate;
  bool AutoLoad = false;
  bool ShowAsIcon = false;  // "dvAspect" exactly "DVASPECT_ICON"
  // The part the element's relationship targets, with the parts it refers
  // to, unless that is a control-properties part: an ActiveX control's
  // part, an OLE object's embedded object. The drawing uses it as the
  // object's relationships.
  std::unique_ptr<TPartsAndRelationships> Parts;
  std::unique_ptr<TControlProperties> ControlProperties;
  std::unique_ptr<TFormControlProperties> FormControlProperties;

  // The name, the control and form-control settings (a description without
  // form-control settings and without object type becomes a picture), and
  // for an OLE object its program id, link, update mode, automatic load and
  // icon flag.
  void ApplyTo(TObjectProperties& object) const;
  // The same, and a picture becomes an ActiveX control (a "control" entry)
  // or an OLE object.
  void ApplyToObject(TObjectProperties& object) const;
};

// The descriptions of a sheet's legacy drawing objects, in the order they
// were read, with those whose legacy key is U+0000, "s" and a number also
// found by the number.
class TObjPropLoader {
 public:
  void Add(const TObjectPropertiesRef& object);
  bool HasPending() const { return pending_ > 0; }
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  // 0-based; ERangeError outside the list.
  const TObjectPropertiesRef& GetItem(int32_t index) const;
  bool IsUsed(int32_t index) const { return GetItem(index)->Used; }
  // Counts one object as joined and marks the one stored under id used;
  // "Key not found in uDictionary" for an id never stored (the count is
  // lowered first).
  void MarkUsed(int32_t id);
  // Whether an object is stored under id; object is it, or null.
  bool TryGet(int32_t id, TObjectPropertiesRef& object) const;

 private:
  int32_t pending_ = 0;
  std::vector<TObjectPropertiesRef> items_;
  std::map<int32_t, TObjectPropertiesRef> byId_;
};

// What the sheet reader collects from one sheet part: the relationship ids
// of its legacy drawings, legacy header and footer drawings and drawings,
// its control definitions by shape id, and its legacy drawing's objects.
class TLegacyInfo {
 public:
  std::vector<plat::UString> LegacyDrawings;
  std::vector<plat::UString> LegacyDrawingsHF;
  std::vector<plat::UString> Drawings;
  std::map<int32_t, std::unique_ptr<TControlDefinition>> Controls;
  TObjPropLoader ObjProps;

  // Keeps a definition with a shape id of 0 or more, replacing one kept
  // under the same id; drops others.
  void AddControl(std::unique_ptr<TControlDefinition> definition);
};

}  // namespace dzv
