/*
 * Binds each geometry part to a target geometry and compares parts for equality. Every BindTo
 * builds a new part whose guides come from TShapeGuide::BindTo on the target, so guides of the
 * same name resolve to one object there. InstantiateWith creates a geometry and fills it in a
 * fixed order: adjust values, then guides, then handles, connection sites, the text rectangle and
 * paths. That order lets later references find guides already added to the new lists. Equality
 * compares guides through the depth-limited ShapeGuidesEqual and lists index by index. Hashes use
 * only flags and counts, so objects that are equal always hash equal.
 */
#include "engine/drawing/ShapeGeom.h"

#include "engine/core/Hashing.h"

namespace dzv {
namespace {

// An unset guide stays none. Otherwise the guide's BindTo returns either the target's own guide of
// that name or a new bound copy.
TShapeGuideRef Bind(const TShapeGuideRef& guide, IShapeGeom& geometry) {
  return guide ? guide->BindTo(geometry) : nullptr;
}

// Same count and equal elements at each index.
template <class T>
bool ListsEqual(const TFVList<T>& a, const TFVList<T>& b) {
  if (a.Count() != b.Count()) return false;
  for (int32_t i = 0; i < a.Count(); ++i)
    if (!ObjEquals(a.GetItem(i), b.GetItem(i))) return false;
  return true;
}

}  // namespace

// ---- Actions ----

std::unique_ptr<TShapeAction> TShapeActionClose::BindTo(IShapeGeom& /*geometry*/) const { return Create(); }

bool TShapeActionClose::Equals(const TDudoZovObject* other) const {
  return dynamic_cast<const TShapeActionClose*>(other) != nullptr;
}

bool TShapeActionPointTo::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TShapeActionPointTo*>(other);
  // The kind is compared, so a MoveTo and a LineTo to the same point are not equal.
  return o && o->GetKind() == GetKind() && Point.Equals(o->Point);
}

std::unique_ptr<TShapeAction> TShapeActionMoveTo::BindTo(IShapeGeom& geometry) const {
  return Create(Point.BindTo(geometry));
}

std::unique_ptr<TShapeAction> TShapeActionLineTo::BindTo(IShapeGeom& geometry) const {
  return Create(Point.BindTo(geometry));
}

std::unique_ptr<TShapeAction> TShapeActionArcTo::BindTo(IShapeGeom& geometry) const {
  // Each radius and angle is bound on its own, and any one left unset stays none in the copy.
  auto arc = Create();
  arc->HR = Bind(HR, geometry);
  arc->WR = Bind(WR, geometry);
  arc->StAng = Bind(StAng, geometry);
  arc->SwAng = Bind(SwAng, geometry);
  return arc;
}

bool TShapeActionArcTo::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TShapeActionArcTo*>(other);
  return o && ShapeGuidesEqual(HR, o->HR) && ShapeGuidesEqual(WR, o->WR) && ShapeGuidesEqual(StAng, o->StAng) &&
         ShapeGuidesEqual(SwAng, o->SwAng);
}

bool TShapeActionBezierTo::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TShapeActionBezierTo*>(other);
  // The kind check keeps a cubic and a quadratic curve with the same points apart. Points are then
  // compared pairwise in order.
  if (!o || o->GetKind() != GetKind() || o->Points.size() != Points.size()) return false;
  for (size_t i = 0; i < Points.size(); ++i)
    if (!Points[i].Equals(o->Points[i])) return false;
  return true;
}

// Shared by both curve kinds: each point's X and Y guides are bound and kept in their original
// order.
std::vector<TShapePoint> TShapeActionBezierTo::BoundPoints(IShapeGeom& geometry) const {
  std::vector<TShapePoint> points;
  points.reserve(Points.size());
  for (const TShapePoint& p : Points) points.push_back(p.BindTo(geometry));
  return points;
}

std::unique_ptr<TShapeAction> TShapeActionCubicBezierTo::BindTo(IShapeGeom& geometry) const {
  return Create(BoundPoints(geometry));
}

std::unique_ptr<TShapeAction> TShapeActionQuadBezierTo::BindTo(IShapeGeom& geometry) const {
  return Create(BoundPoints(geometry));
}

// ---- Paths, handles, sites, text rectangle ----

std::unique_ptr<TShapePath> TShapePath::BindTo(IShapeGeom& geometry) const {
  // Flags and the path's own W and H are copied as values. Actions are bound one by one and keep
  // their order.
  auto path = Create();
  path->ExtrusionOk = ExtrusionOk;
  path->Fill = Fill;
  path->Stroke = Stroke;
  path->W = W;
  path->H = H;
  for (const TShapeAction* action : Actions) path->Actions.Add(action->BindTo(geometry));
  return path;
}

bool TShapePath::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TShapePath*>(other);
  return o && ExtrusionOk == o->ExtrusionOk && Fill == o->Fill && Stroke == o->Stroke && W == o->W && H == o->H &&
         ListsEqual(Actions, o->Actions);
}

int32_t TShapePath::GetHashCode() const {
  // Only fields that Equals also requires to match go into the hash, with the action count
  // standing in for the actions themselves.
  return HashCombineInts({ExtrusionOk ? 1 : 0, static_cast<int32_t>(Fill), Stroke ? 1 : 0, W, H, Actions.Count()});
}

std::unique_ptr<TShapeAdjustHandle> TShapeAdjustHandleXY::BindTo(IShapeGeom& geometry) const {
  // The position and all six guides are bound, including the limits. Unset limits stay none.
  auto h = Create();
  h->Pos = Pos.BindTo(geometry);
  h->GdRefX = Bind(GdRefX, geometry);
  h->GdRefY = Bind(GdRefY, geometry);
  h->MinX = Bind(MinX, geometry);
  h->MaxX = Bind(MaxX, geometry);
  h->MinY = Bind(MinY, geometry);
  h->MaxY = Bind(MaxY, geometry);
  return h;
}

bool TShapeAdjustHandleXY::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TShapeAdjustHandleXY*>(other);
  return o && Pos.Equals(o->Pos) && ShapeGuidesEqual(GdRefX, o->GdRefX) && ShapeGuidesEqual(GdRefY, o->GdRefY) &&
         ShapeGuidesEqual(MinX, o->MinX) && ShapeGuidesEqual(MaxX, o->MaxX) && ShapeGuidesEqual(MinY, o->MinY) &&
         ShapeGuidesEqual(MaxY, o->MaxY);
}

std::unique_ptr<TShapeAdjustHandle> TShapeAdjustHandlePolar::BindTo(IShapeGeom& geometry) const {
  auto h = Create();
  h->Pos = Pos.BindTo(geometry);
  h->GdRefR = Bind(GdRefR, geometry);
  h->GdRefAng = Bind(GdRefAng, geometry);
  h->MinR = Bind(MinR, geometry);
  h->MaxR = Bind(MaxR, geometry);
  h->MinAng = Bind(MinAng, geometry);
  h->MaxAng = Bind(MaxAng, geometry);
  return h;
}

bool TShapeAdjustHandlePolar::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TShapeAdjustHandlePolar*>(other);
  return o && Pos.Equals(o->Pos) && ShapeGuidesEqual(GdRefR, o->GdRefR) && ShapeGuidesEqual(GdRefAng, o->GdRefAng) &&
         ShapeGuidesEqual(MinR, o->MinR) && ShapeGuidesEqual(MaxR, o->MaxR) && ShapeGuidesEqual(MinAng, o->MinAng) &&
         ShapeGuidesEqual(MaxAng, o->MaxAng);
}

std::unique_ptr<TShapeConnection> TShapeConnection::BindTo(IShapeGeom& geometry) const {
  auto c = Create();
  c->Pos = Pos.BindTo(geometry);
  c->Ang = Bind(Ang, geometry);
  return c;
}

bool TShapeConnection::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TShapeConnection*>(other);
  return o && Pos.Equals(o->Pos) && ShapeGuidesEqual(Ang, o->Ang);
}

std::unique_ptr<TShapeTextRect> TShapeTextRect::BindTo(IShapeGeom& geometry) const {
  auto r = Create();
  r->L = Bind(L, geometry);
  r->T = Bind(T, geometry);
  r->R = Bind(R, geometry);
  r->B = Bind(B, geometry);
  return r;
}

bool TShapeTextRect::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TShapeTextRect*>(other);
  return o && ShapeGuidesEqual(L, o->L) && ShapeGuidesEqual(T, o->T) && ShapeGuidesEqual(R, o->R) &&
         ShapeGuidesEqual(B, o->B);
}

// ---- TShapeGeom ----

TShapeGeomRef TShapeGeom::CreateIntf(plat::UString name) { return std::make_shared<TShapeGeom>(std::move(name)); }

// Guides are searched before adjust values, so a guide hides an adjust value of the same name.
// Built-ins are consulted only when allowBuiltIns is set and no list entry matched.
bool TShapeGeom::FindGuide(const plat::UString& name, bool allowBuiltIns, TShapeGuideRef& guide) const {
  guide = gdList_.FindByName(name);
  if (!guide) guide = avList_.FindByName(name);
  if (!guide && allowBuiltIns) FindBuiltInGuide(name, guide);
  return guide != nullptr;
}

// The geometry's own adjust list is passed in, so the address check in InstantiateWith skips the
// replacement search and each adjust value is bound as it is.
TShapeGeomRef TShapeGeom::Instantiate() const { return InstantiateWith(avList_); }

TShapeGeomRef TShapeGeom::InstantiateWith(const TShapeGuideList& adjustValues) const {
  auto n = std::make_shared<TShapeGeom>(name_);
  // Adjust values are bound first so that guides bound later find them in the instance's avList by
  // name and share them instead of making copies. A second adjust value with a name already added
  // binds to the first one.
  for (const TShapeGuideRef& adjust : avList_) {
    TShapeGuideRef chosen = adjust;
    // Replacement goes by name only, and the first match wins. Unnamed adjust values, and those
    // with no match, keep their own formula, and extra entries in adjustValues are ignored. For
    // example, a preset adj of val 50000 with adjustValues holding adj of val 25000 yields a bound
    // copy of the 25000 guide.
    if (&adjustValues != &avList_ && adjust && !adjust->GetName().empty()) {
      for (const TShapeGuideRef& o : adjustValues)
        if (o && o->GetName() == adjust->GetName()) {
          chosen = o;
          break;
        }
    }
    n->avList_.Add(Bind(chosen, *n));
  }
  // A guide that refers to a later guide gets that guide's copy through KeepBoundGuide. When the
  // loop reaches the later guide, FindBoundGuide returns that same copy, so both references share
  // one object.
  for (const TShapeGuideRef& guide : gdList_) n->gdList_.Add(Bind(guide, *n));
  // These parts are bound after all guides, so their references resolve to entries already in the
  // instance's lists.
  for (const TShapeAdjustHandle* h : ahList_) n->ahList_.Add(h->BindTo(*n));
  for (const TShapeConnection* c : cxnList_) n->cxnList_.Add(c->BindTo(*n));
  if (textRect_) n->textRect_ = textRect_->BindTo(*n);
  for (const TShapePath* p : pathList_) n->pathList_.Add(p->BindTo(*n));
  return n;
}

// Returns none when no guide of that name was kept.
TShapeGuideRef TShapeGeom::FindBoundGuide(const plat::UString& name) const {
  const TShapeGuideRef* found = boundGuides_.Find(name);
  return found ? *found : nullptr;
}

// Every non-null guide is held in keptGuides_, which keeps alive copies that argument links may
// hold only weakly. A later guide with the same name replaces the lookup entry but stays kept.
void TShapeGeom::KeepBoundGuide(const TShapeGuideRef& guide) {
  if (!guide) return;
  keptGuides_.push_back(guide);
  if (!guide->GetName().empty()) boundGuides_.SetItem(guide->GetName(), guide);
}

bool TShapeGeom::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TShapeGeom*>(other);
  // The text rectangles are compared as pointers through ObjEquals, and the name plays no part.
  return o && avList_.Equals(o->avList_) && gdList_.Equals(o->gdList_) && ListsEqual(ahList_, o->ahList_) &&
         ListsEqual(cxnList_, o->cxnList_) && ObjEquals(textRect_.get(), o->textRect_.get()) &&
         ListsEqual(pathList_, o->pathList_);
}

int32_t TShapeGeom::GetHashCode() const {
  // The hash is built from counts alone, so geometries that Equals accepts, which always have
  // equal counts, always hash alike.
  return HashCombineInts({avList_.GetCount(), gdList_.GetCount(), ahList_.Count(), cxnList_.Count(),
                          textRect_ ? 1 : 0, pathList_.Count()});
}

}  // namespace dzv
