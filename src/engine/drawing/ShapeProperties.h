#pragma once
// What the workbook API tells about one drawn shape: identity and path in
// its group tree, anchors, type, flags, text, fill, line, options and
// geometry, connections of connectors, and the members of a group.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/ClientAnchor.h"
#include "engine/core/RichString.h"
#include "engine/drawing/DrawingRichString.h"
#include "engine/drawing/ShapeFill.h"
#include "engine/drawing/ShapeGeom.h"
#include "engine/drawing/ShapeLine.h"
#include "engine/drawing/ShapeOptionList.h"
#include "engine/drawing/ThemeFont.h"
#include "platform/rtl/UString.h"

namespace dzv {

class IDrawingWorkbook;

// A connection of a connector: shape id and site, both stored one higher so
// that the all-zero value means none.
struct TShapeConnectionRef {
  int32_t ShapeIdPlusOne = 0;
  int32_t SitePlusOne = 0;

  static TShapeConnectionRef Create(int64_t shapeId, int32_t site) {
    return TShapeConnectionRef{static_cast<int32_t>(shapeId + 1), site + 1};
  }
  int64_t GetShapeId() const { return static_cast<int64_t>(ShapeIdPlusOne) - 1; }
  int32_t GetSite() const { return SitePlusOne - 1; }
  bool IsEmpty() const { return ShapeIdPlusOne == 0 && SitePlusOne == 0; }
  void Clear() { *this = TShapeConnectionRef(); }
};

class TShapeProperties;
using TShapePropertiesRef = std::shared_ptr<TShapeProperties>;
// Below zero, zero or above zero as the first shape orders before, with or
// after the second.
using TShapePropertiesComparer = std::function<int32_t(const TShapeProperties*, const TShapeProperties*)>;

// The members of a group, in order.
class TShapePropertiesList {
 public:
  int32_t Add(TShapePropertiesRef properties);
  // Index 0 to count, else "Index out of bounds".
  void Insert(int32_t index, TShapePropertiesRef properties);
  int32_t GetCount() const { return static_cast<int32_t>(items_.size()); }
  // 0-based; "Index out of bounds" outside the list.
  const TShapePropertiesRef& GetItem(int32_t index) const;
  const TShapePropertiesRef& operator[](int32_t index) const { return GetItem(index); }
  // The first of the items equal to the one searched for, or the bitwise
  // complement of its insertion point; the list must be sorted by the
  // comparer (without one, by identity).
  int32_t BinarySearch(const TShapeProperties* properties, const TShapePropertiesComparer& comparer = nullptr) const;
  // A list of deep copies of every item.
  TShapePropertiesList CloneDeep() const;

 private:
  std::vector<TShapePropertiesRef> items_;
};

class TShapeProperties {
 public:
  TShapeProperties() : ShapeOptions(TShapeOptionList::CreateIntf()) {}
  virtual ~TShapeProperties() = default;
  static TShapePropertiesRef CreateIntf() { return std::make_shared<TShapeProperties>(); }

  int64_t ShapeId = 0;
  TDrawingRichString Text;
  int32_t TextFlags = 0;
  int32_t TextRotation = 0;
  bool RotateText = false;
  bool FlipH = false;
  bool FlipV = false;
  bool IsConnector = false;
  TShapeConnectionRef StartConnection;
  TShapeConnectionRef EndConnection;
  TClientAnchor ClientAnchor = TClientAnchor::Null();
  TChildAnchor ChildAnchor;
  TShapePropertiesList Children;
  int32_t ShapeType = 0;
  int32_t ObjectType = -1;  // none
  plat::UString ShapeName;
  // "\" and the position of the shape's container in its parent, per level.
  plat::UString ObjectPath;
  TShapeOptionListRef ShapeOptions;
  bool Print = true;
  bool Visible = true;
  TShapeGeomRef ShapeGeom;
  TShapeFontRef ShapeFont;
  plat::UString ShapeGeomXml;
  bool IsActiveX = false;
  bool IsOleObject = false;
  bool IsInternal = false;
  TShapeFillRef ShapeFill;
  TShapeLineRef ShapeLine;
  int32_t Tag = 0;

  // A copy that owns everything it holds: its own anchor, children, option
  // list, bound geometry, fill, line and font.
  TShapePropertiesRef CloneIntf() const;

  int32_t GetChildCount() const { return Children.GetCount(); }
  // 1-based; "Index out of bounds" outside 1 .. count.
  const TShapePropertiesRef& GetChild(int32_t index) const;
  void AddChild(TShapePropertiesRef child) { Children.Add(std::move(child)); }

  // The text as a rich string with the workbook's fonts; empty without text.
  TRichString GetRichText(IDrawingWorkbook* workbook) const;
  // The own options, or for a group without its own anchor those of its
  // first member.
  TShapeOptionListRef GetEffectiveOptions() const;
  // The own anchor, or for a group without one whose first member has no
  // shape type, that member's anchor.
  TClientAnchor GetEffectiveAnchor() const;
  // The description, else the WordArt text, else the RTF text or the shape
  // name; empty without options.
  plat::UString GetAltText() const;
  // The path below the first level: "\2\5" of "\8\2\5"; empty for one level.
  plat::UString GetNestedPath() const;
  // "|" and the shape id.
  plat::UString GetShapeIdKey() const;
  // The picture of a picture fill (fillBlip): from a picture record held in
  // the options or from the workbook's picture store; its size in points
  // from fillWidth and fillHeight (EMU). Empty when the shape has none.
  plat::TBytes GetFillImage(IDrawingWorkbook* workbook, double& width, double& height) const;

 protected:
  // Every field as it is: the children, option list, geometry, fill, line
  // and font stay shared with this object. Only CloneIntf uses it, and
  // replaces them.
  virtual TShapePropertiesRef Clone() const { return std::make_shared<TShapeProperties>(*this); }
};

// The picture kind of a picture record's bytes (0 emf, 1 wmf, 2 jpeg, 3 png,
// 4 bmp, 8 unknown) from its record instance, and for a known kind the
// image data the workbook finds in the record.
int32_t BlipToImageStream(IDrawingWorkbook* workbook, const plat::TBytes& blip, plat::TBytes& image);

}  // namespace dzv
