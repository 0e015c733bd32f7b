/*
 * Copies and compares picture descriptions. Each class's Clone makes a copy of the right class,
 * and CloneIntf builds on it, swapping shared pointer fields layer by layer: the base does the
 * picture fill, the sheet picture its extension. Equals is layered the same way: the base rejects
 * another class by typeid, so the derived overrides can cast other without checking.
 */
#include "engine/drawing/ImageProperties.h"

#include <typeinfo>

#include "engine/drawing/ObjectProperties.h"

namespace dzv {

// ---------------------------------------------------------------------------
// TBaseImageProperties

std::shared_ptr<TBaseImageProperties> TBaseImageProperties::CloneIntf() const {
  // Clone is virtual, so c already has this object's class; only the pointer fields still need
  // replacing.
  std::shared_ptr<TBaseImageProperties> c = Clone();
  if (BlipFill) c->BlipFill = BlipFill->CloneIntf();
  return c;
}

bool TBaseImageProperties::Equals(const TDudoZovObject* other) const {
  if (other == nullptr || typeid(*other) != typeid(*this)) return false;
  const auto& o = static_cast<const TBaseImageProperties&>(*other);
  return FileName == o.FileName && CropArea == o.CropArea && TransparentColor == o.TransparentColor &&
         Contrast == o.Contrast && Brightness == o.Brightness && Gamma == o.Gamma && Lock == o.Lock &&
         Print == o.Print && Published == o.Published && Macro == o.Macro &&
         PreferRelativeSize == o.PreferRelativeSize && LockAspectRatio == o.LockAspectRatio &&
         BiLevel == o.BiLevel && Grayscale == o.Grayscale;
}

// ---------------------------------------------------------------------------
// THeaderOrFooterImageProperties

std::shared_ptr<TBaseImageProperties> THeaderOrFooterImageProperties::CloneIntf() const {
  std::shared_ptr<TBaseImageProperties> c = TBaseImageProperties::CloneIntf();
  // Writing the copied crop area back through SetCropArea turns a null area (four negatives) into
  // zeros, and only when the anchor has a size.
  if (Anchor.HasSize()) c->SetCropArea(CropArea);
  return c;
}

bool THeaderOrFooterImageProperties::Equals(const TDudoZovObject* other) const {
  return TBaseImageProperties::Equals(other) &&
         Anchor.Equals(static_cast<const THeaderOrFooterImageProperties*>(other)->Anchor);
}

// ---------------------------------------------------------------------------
// TImageProperties

TImageProperties::~TImageProperties() = default;

std::shared_ptr<TBaseImageProperties> TImageProperties::CloneIntf() const {
  std::shared_ptr<TBaseImageProperties> c = TBaseImageProperties::CloneIntf();
  // The cast holds because Clone gave c this object's class, which is TImageProperties or derived
  // from it.
  auto* image = static_cast<TImageProperties*>(c.get());
  // The copy gets the extension's Clone instead of the pointer it shared after Clone.
  if (Extension) image->Extension = Extension->Clone();
  return c;
}

bool TImageProperties::ImageEquals(const TImageProperties& o) const {
  return Anchor.Equals(o.Anchor) && ShapeName == o.ShapeName && AltText == o.AltText && Title == o.Title;
}

bool TImageProperties::Equals(const TDudoZovObject* other) const {
  return TBaseImageProperties::Equals(other) && ImageEquals(static_cast<const TImageProperties&>(*other));
}

TImageProperties& TImageProperties::IncAnchor() {
  // Inc returns a new anchor rather than changing this one, so it is assigned back; the returned
  // reference lets calls chain.
  Anchor = Anchor.Inc();
  return *this;
}

TImageProperties& TImageProperties::DecAnchor() {
  Anchor = Anchor.Dec();
  return *this;
}

std::shared_ptr<TImageProperties> TImageProperties::IncAnchorCopy() const {
  // Clone shares the picture fill and the extension with this object; only the anchor differs.
  auto c = std::static_pointer_cast<TImageProperties>(Clone());
  c->IncAnchor();
  return c;
}

std::shared_ptr<TImageProperties> TImageProperties::DecAnchorCopy() const {
  auto c = std::static_pointer_cast<TImageProperties>(Clone());
  c->DecAnchor();
  return c;
}

}  // namespace dzv
