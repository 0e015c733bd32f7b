#pragma once
// The DrawingML text properties of a shape or chart element: the body
// properties ("bodyPr"), the list style kept as raw XML and the text.

#include <cstdint>
#include <optional>

#include "engine/drawing/DrawingRichString.h"
#include "platform/rtl/UString.h"

namespace dzv {

// Vertical anchors of a text body ("t", "ctr", "b", "just", "dist").
enum class TBodyAnchor : int32_t { Top = 0, Center = 1, Bottom = 2, Justified = 3, Distributed = 4 };

// "bodyPr". Without a value (HasValue false) the body says nothing and the
// other fields are not looked at.
struct TBodyPr {
  bool HasValue = false;
  int64_t LeftInset = 91440;  // EMU
  int64_t TopInset = 45720;
  int64_t RightInset = 91440;
  int64_t BottomInset = 45720;
  TBodyAnchor Anchor = TBodyAnchor::Top;
  bool AnchorCtr = false;
  bool Upright = false;
  std::optional<double> Rotation;  // degrees
  int32_t Vertical = 0;            // "horz" 0, "vert" 1, "vert270" 2, ...
  bool Wrap = true;
  bool AutoFit = false;  // "spAutoFit"
  plat::UString Xml;     // the whole element as read

  // A body with a value and the DrawingML defaults.
  static TBodyPr Default() {
    TBodyPr b;
    b.HasValue = true;
    return b;
  }
  static TBodyPr Empty() { return {}; }
  bool IsEmpty() const { return !HasValue; }
  // Both empty, or both with a value and equal field by field.
  friend bool operator==(const TBodyPr& a, const TBodyPr& b);
};

struct TTxPr {
  TBodyPr BodyPr;
  plat::UString ListStyleXml;
  TDrawingRichString RichText;

  static TTxPr Create(TBodyPr bodyPr, plat::UString listStyleXml, TDrawingRichString richText) {
    return TTxPr{std::move(bodyPr), std::move(listStyleXml), std::move(richText)};
  }
  static TTxPr Empty() { return {}; }
  bool IsEmpty() const { return BodyPr.IsEmpty() && ListStyleXml.empty() && RichText.IsEmpty(); }
  // A copy whose body fields are taken over only when the body has a value.
  TTxPr Clone() const;
  friend bool operator==(const TTxPr& a, const TTxPr& b) {
    return a.BodyPr == b.BodyPr && a.ListStyleXml == b.ListStyleXml && a.RichText == b.RichText;
  }
};

}  // namespace dzv
