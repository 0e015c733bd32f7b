#pragma once
// Descriptions of drawing objects as the workbook API and the readers hand
// them around: the cell range of an object's input, scroll bar and list
// settings, the DrawingML-only data of an object, and the object's own
// settings (protection, printing, automatic formats, OLE settings).

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/CellAddress.h"
#include "platform/rtl/UString.h"

namespace dzv {

// Two corners; empty when both are.
struct TCellAddressRange {
  TCellAddress TopLeft;
  TCellAddress BottomRight;

  // An empty corner raises core error 169 naming it.
  static TCellAddressRange Create(const TCellAddress& topLeft, const TCellAddress& bottomRight);
  static TCellAddressRange Empty() { return TCellAddressRange(); }
  bool IsEmpty() const { return TopLeft.IsNull() && BottomRight.IsNull(); }
};

// Scroll bar and spinner settings.
struct TSpinProperties {
  int32_t Value = 0;
  int32_t Min = 0;
  int32_t Max = 0;
  int32_t Incr = 0;
  int32_t Page = 0;
  int32_t Dx = 0;
  bool Horizontal = false;

  static TSpinProperties CreateDefault() {
    TSpinProperties p;
    p.Dx = 16;
    return p;
  }
  static TSpinProperties Empty() { return TSpinProperties(); }
  // The value and the direction take no part.
  bool IsEmpty() const { return Min == 0 && Max == 0 && Incr == 0 && Page == 0 && Dx == 0; }
};

// List settings of list boxes and drop-downs.
class TComboBoxProperties {
 public:
  int32_t DropLines = 8;
  plat::UString ListFillRange;
  int32_t Selected = 0;
  int32_t SelectionType = 0;
  std::vector<bool> MultiSelection;

  std::unique_ptr<TComboBoxProperties> Clone() const { return std::make_unique<TComboBoxProperties>(*this); }
};

// DrawingML graphic data of an object that the drawing records cannot hold
// (slicers, timelines, web extensions): its kind and its XML as text.
class TXlsxObjectExtension {
 public:
  TXlsxObjectExtension() = default;
  TXlsxObjectExtension(int32_t kind, plat::UString xml) : Kind(kind), Xml(std::move(xml)) {}
  virtual ~TXlsxObjectExtension() = default;
  // 0 none, 2 slicer, 3 slicer of the 2012 namespace, 4 timeline, 5 web extension.
  int32_t Kind = 0;
  plat::UString Xml;

  virtual std::unique_ptr<TXlsxObjectExtension> Clone() const { return std::make_unique<TXlsxObjectExtension>(*this); }
};

// The settings of a drawing object, form control or group that the object
// records take from it.
class TObjectProperties {
 public:
  TObjectProperties() = default;
  TObjectProperties(const TObjectProperties& other);
  TObjectProperties& operator=(const TObjectProperties&) = delete;
  virtual ~TObjectProperties();

  bool Lock = true;
  bool Print = true;
  bool Published = false;
  bool Disabled = false;
  bool DefaultSize = false;
  bool AutoFill = false;
  bool AutoLine = false;
  bool AutoPict = true;
  plat::UString Macro;
  bool Hidden = false;
  int32_t Checked = 0;
  plat::UString LinkedCell;
  bool ThreeD = false;
  // What the OLE object record takes: shown as an icon, loaded
  // automatically, the program id, link and update mode texts, and the
  // DDE flag.
  bool OleIcon = false;
  plat::UString OleProgId;
  plat::UString OleLink;
  plat::UString OleUpdate;
  bool OleAutoLoad = false;
  bool OleDde = false;
  TSpinProperties SpinProperties;
  std::unique_ptr<TComboBoxProperties> ComboBoxProperties;
  // Not owned here: a chart object clears it when it takes the chart.
  std::shared_ptr<TXlsxObjectExtension> Extension;

  TComboBoxProperties& EnsureComboBox();
  std::unique_ptr<TObjectProperties> Clone() const { return std::make_unique<TObjectProperties>(*this); }
};

// Text layout of a text box or a comment: the lock-text flag, then the
// horizontal alignment, the vertical alignment and the text rotation as
// the workbook API numbers them.
struct TObjectTextProperties {
  bool LockText = true;
  int32_t HAlignment = 1;
  int32_t VAlignment = 0;
  int32_t TextRotation = 0;

  bool Equals(const TObjectTextProperties& o) const {
    return LockText == o.LockText && HAlignment == o.HAlignment && VAlignment == o.VAlignment &&
           TextRotation == o.TextRotation;
  }
};

// The kind names of the object types ("Group", "CheckBox" ...); empty text
// for a type without one.
plat::UString ObjectTypeToString(int32_t objectType);

}  // namespace dzv
