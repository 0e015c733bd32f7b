#pragma once
// What the workbook API tells about one drawn shape: identity and path in
// its group tree, anchors, type, flags, text, fill, line, options and
// geometry, connections of connectors, and the members of a group.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/ClientAnchor.h"
#include "engine/drawing/DrawingRichString.h"
#include "engine/drawing/ShapeFill.h"
#include "engine/drawing/ShapeGeom.h"
#include "engine/drawing/ShapeLine.h"
#include "engine/drawing/ShapeOptionList.h"
#include "engine/drawing/ThemeFont.h"
#include "platform/rtl/UString.h"

namespace dzv {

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

class TShapeProperties {
 public:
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
  std::vector<TShapePropertiesRef> Children;
  int32_t ShapeType = 0;
  int32_t ObjectType = -1;  // none
  plat::UString ShapeName;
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

  int32_t GetChildCount() const { return static_cast<int32_t>(Children.size()); }
  void AddChild(TShapePropertiesRef child) { Children.push_back(std::move(child)); }
};

}  // namespace dzv
