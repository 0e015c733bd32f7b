#pragma once
// The DrawingML geometry of a shape: adjust values, guides, adjust handles,
// connection sites, text rectangle and paths. One class serves as a preset
// definition, as the geometry stored with a shape, and as an instance: a
// private, bound copy with the shape's adjust values, which is what gets
// evaluated.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/DudoZovTypes.h"
#include "engine/core/MicroCollections.h"
#include "engine/core/MicroDictionary.h"
#include "engine/drawing/ShapeGuide.h"
#include "platform/rtl/UString.h"

namespace dzv {

// DrawingML "norm", "none", "lighten", "lightenLess", "darken", "darkenLess".
enum class TShapePathFill : int32_t { Norm = 0, None = 1, Lighten = 2, LightenLess = 3, Darken = 4, DarkenLess = 5 };
enum class TShapeActionKind : int32_t { Close = 0, MoveTo = 1, LineTo = 2, ArcTo = 3, CubicBezierTo = 4, QuadBezierTo = 5 };

class TShapeAction : public TDudoZovObject {
 public:
  TShapeActionKind GetKind() const { return kind_; }
  virtual std::unique_ptr<TShapeAction> BindTo(IShapeGeom& geometry) const = 0;
  // Hashes here are coarse (kinds and counts) but agree with Equals.
  int32_t GetHashCode() const override { return static_cast<int32_t>(kind_); }

 protected:
  explicit TShapeAction(TShapeActionKind kind) : kind_(kind) {}

 private:
  TShapeActionKind kind_;
};

class TShapeActionClose final : public TShapeAction {
 public:
  TShapeActionClose() : TShapeAction(TShapeActionKind::Close) {}
  static std::unique_ptr<TShapeActionClose> Create() { return std::make_unique<TShapeActionClose>(); }
  std::unique_ptr<TShapeAction> BindTo(IShapeGeom& geometry) const override;
  bool Equals(const TDudoZovObject* other) const override;
};

// A move or a line to one point.
class TShapeActionPointTo : public TShapeAction {
 public:
  TShapePoint Point;
  bool Equals(const TDudoZovObject* other) const override;

 protected:
  TShapeActionPointTo(TShapeActionKind kind, TShapePoint point) : TShapeAction(kind), Point(std::move(point)) {}
};

class TShapeActionMoveTo final : public TShapeActionPointTo {
 public:
  explicit TShapeActionMoveTo(TShapePoint point) : TShapeActionPointTo(TShapeActionKind::MoveTo, std::move(point)) {}
  static std::unique_ptr<TShapeActionMoveTo> Create(TShapePoint point) {
    return std::make_unique<TShapeActionMoveTo>(std::move(point));
  }
  std::unique_ptr<TShapeAction> BindTo(IShapeGeom& geometry) const override;
};

class TShapeActionLineTo final : public TShapeActionPointTo {
 public:
  explicit TShapeActionLineTo(TShapePoint point) : TShapeActionPointTo(TShapeActionKind::LineTo, std::move(point)) {}
  static std::unique_ptr<TShapeActionLineTo> Create(TShapePoint point) {
    return std::make_unique<TShapeActionLineTo>(std::move(point));
  }
  std::unique_ptr<TShapeAction> BindTo(IShapeGeom& geometry) const override;
};

// An arc from the current point, the point at StAng of the ellipse with
// radii WR and HR, sweeping SwAng.
class TShapeActionArcTo final : public TShapeAction {
 public:
  TShapeGuideRef HR, WR, StAng, SwAng;

  TShapeActionArcTo() : TShapeAction(TShapeActionKind::ArcTo) {}
  static std::unique_ptr<TShapeActionArcTo> Create() { return std::make_unique<TShapeActionArcTo>(); }
  std::unique_ptr<TShapeAction> BindTo(IShapeGeom& geometry) const override;
  bool Equals(const TDudoZovObject* other) const override;
};

class TShapeActionBezierTo : public TShapeAction {
 public:
  std::vector<TShapePoint> Points;
  bool Equals(const TDudoZovObject* other) const override;

 protected:
  TShapeActionBezierTo(TShapeActionKind kind, std::vector<TShapePoint> points)
      : TShapeAction(kind), Points(std::move(points)) {}
  std::vector<TShapePoint> BoundPoints(IShapeGeom& geometry) const;
};

class TShapeActionCubicBezierTo final : public TShapeActionBezierTo {
 public:
  explicit TShapeActionCubicBezierTo(std::vector<TShapePoint> points)
      : TShapeActionBezierTo(TShapeActionKind::CubicBezierTo, std::move(points)) {}
  static std::unique_ptr<TShapeActionCubicBezierTo> Create(std::vector<TShapePoint> points) {
    return std::make_unique<TShapeActionCubicBezierTo>(std::move(points));
  }
  std::unique_ptr<TShapeAction> BindTo(IShapeGeom& geometry) const override;
};

class TShapeActionQuadBezierTo final : public TShapeActionBezierTo {
 public:
  explicit TShapeActionQuadBezierTo(std::vector<TShapePoint> points)
      : TShapeActionBezierTo(TShapeActionKind::QuadBezierTo, std::move(points)) {}
  static std::unique_ptr<TShapeActionQuadBezierTo> Create(std::vector<TShapePoint> points) {
    return std::make_unique<TShapeActionQuadBezierTo>(std::move(points));
  }
  std::unique_ptr<TShapeAction> BindTo(IShapeGeom& geometry) const override;
};

using TShapeActionList = TFVList<TShapeAction>;

// One outline. W and H are the path's own coordinate space; 0 uses the
// guide values unscaled.
class TShapePath : public TDudoZovObject {
 public:
  bool ExtrusionOk = false;
  TShapePathFill Fill = TShapePathFill::Norm;
  bool Stroke = false;
  int32_t W = 0;
  int32_t H = 0;
  TShapeActionList Actions;

  static std::unique_ptr<TShapePath> Create() { return std::make_unique<TShapePath>(); }
  std::unique_ptr<TShapePath> BindTo(IShapeGeom& geometry) const;
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;
};

class TShapeAdjustHandle : public TDudoZovObject {
 public:
  TShapePoint Pos;
  virtual std::unique_ptr<TShapeAdjustHandle> BindTo(IShapeGeom& geometry) const = 0;
  int32_t GetHashCode() const override { return 1; }
};

// "ahXY": GdRefX and GdRefY are the adjust values the handle moves.
class TShapeAdjustHandleXY final : public TShapeAdjustHandle {
 public:
  TShapeGuideRef GdRefX, GdRefY, MinX, MaxX, MinY, MaxY;
  static std::unique_ptr<TShapeAdjustHandleXY> Create() { return std::make_unique<TShapeAdjustHandleXY>(); }
  std::unique_ptr<TShapeAdjustHandle> BindTo(IShapeGeom& geometry) const override;
  bool Equals(const TDudoZovObject* other) const override;
};

// "ahPolar".
class TShapeAdjustHandlePolar final : public TShapeAdjustHandle {
 public:
  TShapeGuideRef GdRefR, GdRefAng, MinR, MaxR, MinAng, MaxAng;
  static std::unique_ptr<TShapeAdjustHandlePolar> Create() { return std::make_unique<TShapeAdjustHandlePolar>(); }
  std::unique_ptr<TShapeAdjustHandle> BindTo(IShapeGeom& geometry) const override;
  bool Equals(const TDudoZovObject* other) const override;
};

class TShapeConnection : public TDudoZovObject {
 public:
  TShapePoint Pos;
  TShapeGuideRef Ang;
  static std::unique_ptr<TShapeConnection> Create() { return std::make_unique<TShapeConnection>(); }
  std::unique_ptr<TShapeConnection> BindTo(IShapeGeom& geometry) const;
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override { return 2; }
};

class TShapeTextRect : public TDudoZovObject {
 public:
  TShapeGuideRef L, T, R, B;
  static std::unique_ptr<TShapeTextRect> Create() { return std::make_unique<TShapeTextRect>(); }
  std::unique_ptr<TShapeTextRect> BindTo(IShapeGeom& geometry) const;
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override { return 3; }
};

using TShapePathList = TFVList<TShapePath>;
using TShapeAdjustHandleList = TFVList<TShapeAdjustHandle>;
using TShapeConnectionList = TFVList<TShapeConnection>;

class IShapeGeom;
using TShapeGeomRef = std::shared_ptr<IShapeGeom>;

class IShapeGeom : public TRefCountObject {
 public:
  // GdList by name, then AvList, then (when allowed) the built-ins.
  virtual bool FindGuide(const plat::UString& name, bool allowBuiltIns, TShapeGuideRef& guide) const = 0;
  virtual TShapeGeomRef Instantiate() const = 0;
  // Each adjust value replaced by the first guide of its name in adjustValues.
  virtual TShapeGeomRef InstantiateWith(const TShapeGuideList& adjustValues) const = 0;
  virtual const plat::UString& GetName() const = 0;
  // The lists themselves: callers fill them directly.
  virtual TShapeGuideList& GetAvList() = 0;
  virtual TShapeGuideList& GetGdList() = 0;
  virtual TShapeAdjustHandleList& GetAhList() = 0;
  virtual TShapeConnectionList& GetCxnList() = 0;
  // None until set.
  virtual TShapeTextRect* GetTextRect() const = 0;
  virtual TShapePathList& GetPathList() = 0;
  virtual void SetTextRect(std::unique_ptr<TShapeTextRect> textRect) = 0;

  // While an instance is bound: the named guides made for it that are in no
  // list (yet), so that every reference finds one object.
  virtual TShapeGuideRef FindBoundGuide(const plat::UString& name) const = 0;
  virtual void KeepBoundGuide(const TShapeGuideRef& guide) = 0;
};

class TShapeGeom final : public IShapeGeom {
 public:
  explicit TShapeGeom(plat::UString name) : name_(std::move(name)) {}
  static TShapeGeomRef CreateIntf(plat::UString name);

  bool FindGuide(const plat::UString& name, bool allowBuiltIns, TShapeGuideRef& guide) const override;
  TShapeGeomRef Instantiate() const override;
  TShapeGeomRef InstantiateWith(const TShapeGuideList& adjustValues) const override;
  const plat::UString& GetName() const override { return name_; }
  TShapeGuideList& GetAvList() override { return avList_; }
  TShapeGuideList& GetGdList() override { return gdList_; }
  TShapeAdjustHandleList& GetAhList() override { return ahList_; }
  TShapeConnectionList& GetCxnList() override { return cxnList_; }
  TShapeTextRect* GetTextRect() const override { return textRect_.get(); }
  TShapePathList& GetPathList() override { return pathList_; }
  void SetTextRect(std::unique_ptr<TShapeTextRect> textRect) override { textRect_ = std::move(textRect); }
  TShapeGuideRef FindBoundGuide(const plat::UString& name) const override;
  void KeepBoundGuide(const TShapeGuideRef& guide) override;

  // Every list and the text rectangle equal; the name is not compared.
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;

 private:
  plat::UString name_;
  TShapeGuideList avList_, gdList_;
  TShapeAdjustHandleList ahList_;
  TShapeConnectionList cxnList_;
  std::unique_ptr<TShapeTextRect> textRect_;
  TShapePathList pathList_;
  // Guides made while binding this instance: kept alive here, found by name.
  std::vector<TShapeGuideRef> keptGuides_;
  TFDictionary<plat::UString, TShapeGuideRef> boundGuides_;
};

}  // namespace dzv
