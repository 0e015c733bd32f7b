#pragma once
// Descriptions of drawing objects as the workbook API and the readers hand
// them around: the cell range of an object's input, scroll bar and list
// settings, the DrawingML-only data of an object, and the description of a
// drawing object, form control, group or comment box with everything the
// readers know of it. Descriptions are shared (std::shared_ptr); the parts
// a description owns are copied by CloneIntf.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/CellAddress.h"
#include "engine/core/DudoZovTypes.h"
#include "engine/core/UIRectangle.h"
#include "engine/drawing/DrawingHyperlink.h"
#include "engine/drawing/ImageProperties.h"
#include "engine/drawing/ShapeFill.h"
#include "engine/drawing/ShapeLine.h"
#include "engine/drawing/TxPr.h"
#include "platform/rtl/UString.h"

namespace dzv {

class IDrawingWorkbook;
class IShapeFont;
class TEffectStyle;
class TRichString;
class TShapeProperties;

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
  int32_t Value = 0;       // "val"
  int32_t Min = 0;         // "min"
  int32_t Max = 0;         // "max"
  int32_t Incr = 0;        // "inc"
  int32_t Page = 0;        // "page"
  int32_t Dx = 0;          // "dx"
  bool Horizontal = false;  // "horiz"

  static TSpinProperties CreateDefault() {
    TSpinProperties p;
    p.Dx = 16;
    return p;
  }
  static TSpinProperties Empty() { return TSpinProperties(); }
  // The value and the direction take no part.
  bool IsEmpty() const { return Min == 0 && Max == 0 && Incr == 0 && Page == 0 && Dx == 0; }
  friend bool operator==(const TSpinProperties&, const TSpinProperties&) = default;
};

// List settings of list boxes and drop-downs.
class TComboBoxProperties {
 public:
  int32_t DropLines = 8;             // "dropLines"
  plat::UString ListFillRange;       // "fmlaRange", "listFillRange"
  int32_t Selected = 0;              // "sel"
  int32_t SelectionType = 0;         // "seltype"
  std::vector<bool> MultiSelection;  // "multiSel"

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
  std::unique_ptr<TXlsxObjectExtension> CloneIntf() const { return Clone(); }
};

// Text layout of a text box or a comment: the lock-text flag ("lockText"),
// then the horizontal alignment, the vertical alignment and the text
// rotation as the workbook API numbers them.
struct TObjectTextProperties {
  bool LockText = true;
  int32_t HAlignment = 1;
  int32_t VAlignment = 0;
  int32_t TextRotation = 0;

  std::unique_ptr<TObjectTextProperties> Clone() const { return std::make_unique<TObjectTextProperties>(*this); }
  bool Equals(const TObjectTextProperties& o) const {
    return LockText == o.LockText && HAlignment == o.HAlignment && VAlignment == o.VAlignment &&
           TextRotation == o.TextRotation;
  }
};

// The drawing-record options an object carries; the record layer derives
// its options object from it.
class TObjectShapeOptions {
 public:
  virtual ~TObjectShapeOptions() = default;
  // 5 for the options of a group.
  virtual int32_t GetKind() const = 0;
  virtual std::unique_ptr<TObjectShapeOptions> Clone() const = 0;
};

// An offset and an extent in whole units.
struct TObjectFrame {
  int32_t X = 0, Y = 0, Width = 0, Height = 0;
  friend bool operator==(const TObjectFrame&, const TObjectFrame&) = default;
};

class TObjectProperties;
using TObjectPropertiesRef = std::shared_ptr<TObjectProperties>;

// The settings of a drawing object, form control or group (names in quotes
// are the xlsx attributes the readers take them from).
class TObjectProperties : public TImageProperties {
 public:
  TObjectProperties();
  // Anchor and shape name; no text properties.
  TObjectProperties(const TClientAnchor& anchor, const plat::UString& shapeName);
  // Owned parts are copied; shared parts (fill, line, shape properties,
  // children) stay shared.
  TObjectProperties(const TObjectProperties& other);
  TObjectProperties& operator=(const TObjectProperties&) = delete;
  ~TObjectProperties() override;

  static TObjectPropertiesRef CreateIntf() { return std::make_shared<TObjectProperties>(); }
  static TObjectPropertiesRef CreateIntf(const TClientAnchor& anchor, const plat::UString& shapeName) {
    return std::make_shared<TObjectProperties>(anchor, shapeName);
  }

  std::shared_ptr<TBaseImageProperties> Clone() const override { return std::make_shared<TObjectProperties>(*this); }
  // Also copies of the fill, the style fill, the line and every child.
  std::shared_ptr<TBaseImageProperties> CloneIntf() const override;
  TObjectPropertiesRef CloneObject() const { return std::static_pointer_cast<TObjectProperties>(CloneIntf()); }
  // The picture equality, the text settings, the flag of the full
  // constructor, fill, style fill and line (equal values), the shape
  // properties and the effect style (the same objects), both hyperlinks,
  // the text body, Hidden and ThreeD.
  bool Equals(const TDudoZovObject* other) const override;

  std::unique_ptr<TObjectTextProperties> TextProperties;
  // Given to the full constructor; kept and compared, its meaning is the
  // readers'.
  bool ConstructorFlag = false;
  bool Hidden = false;           // "hidden"
  int32_t Checked = 0;           // "checked"
  plat::UString LinkedCell;      // "fmlaLink", "linkedCell"; the range of a cell-range picture
  bool IsCellRangePicture = false;  // a picture of a range of cells ("cellRange")
  bool ThreeD = false;           // not "noThreeD"
  int32_t ShapeId = -1;          // "id"
  TShapeFillRef Fill;
  // A second fill: what chart series paint negative values with.
  TShapeFillRef StyleRef;
  TShapeLineRef Line;
  // The style's effect reference ("effectRef"), shared.
  TShapeEffectsRef EffectRef;
  // What the OLE object record takes: shown as an icon, the program id,
  // link and update mode texts, loaded automatically, and the DDE flag.
  bool OleIcon = false;
  plat::UString OleProgId;
  plat::UString OleLink;
  plat::UString OleUpdate;
  bool OleAutoLoad = false;
  bool OleDde = false;
  TTxPr TextBody;
  TDrawingHyperlink HyperlinkClick;
  TDrawingHyperlink HyperlinkHover;
  // Owned; compared as the same object.
  std::unique_ptr<TEffectStyle> EffectStyle;
  std::shared_ptr<TShapeProperties> ShapeProperties;
  std::unique_ptr<TObjectShapeOptions> ShapeOptions;
  plat::UString LegacyObjectText;
  std::unique_ptr<TComboBoxProperties> ComboBoxProperties;
  TSpinProperties SpinProperties;
  std::vector<TObjectPropertiesRef> Children;
  // What GetPosition and GetSize answer while Position or Size is absent.
  TObjectFrame Frame;
  TObjectFrame ChildFrame;
  Nullable<TPointF> Position;
  Nullable<TUISize> Size;
  // The key of the object in the sheet's legacy drawing, and whether the
  // loader matched a drawing object to it.
  plat::UString LegacyShapeKey;
  // The one extension of the non-visual properties ("cNvPr") that the
  // readers do not know, kept whole.
  plat::UString NonVisualExtensionXml;
  bool Used = false;

  TPointF GetPosition() const;
  TUISize GetSize() const;
  TComboBoxProperties& EnsureComboBox();
  bool IsGroupOptions() const { return ShapeOptions && ShapeOptions->GetKind() == 5; }
  // The text of the text body with the font of the shape's style; empty
  // without text.
  TRichString GetText(IDrawingWorkbook* workbook) const;
};

// The box of a cell comment.
class TCommentProperties final : public TObjectProperties {
 public:
  TCommentProperties() = default;
  TCommentProperties(const TCommentProperties&) = default;

  std::shared_ptr<TBaseImageProperties> Clone() const override { return std::make_shared<TCommentProperties>(*this); }
  // The given text settings, or new default ones.
  void SetTextProperties(const TObjectTextProperties* value);
  // The box of a new comment of a cell (1-based): one row up and right of
  // the cell's merged range, 130 x 75 pixels, filled with the info
  // background colour, with a default line, hidden.
  static std::shared_ptr<TCommentProperties> CreateStandard(int32_t row, int32_t col, IDrawingWorkbook* workbook);
};

// The kind names of the object types ("Group", "CheckBox" ...); empty text
// for a type without one.
plat::UString ObjectTypeToString(int32_t objectType);

}  // namespace dzv
