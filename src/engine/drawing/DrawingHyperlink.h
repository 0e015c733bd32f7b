#pragma once
// A DrawingML hyperlink ("hlinkClick", "hlinkMouseOver") of a shape or a
// text run, and its conversion to and from the hyperlink of the workbook
// API.

#include <cstdint>

#include "engine/core/HyperLink.h"
#include "platform/rtl/UString.h"

namespace dzv {

struct TDrawingHyperlink {
  plat::UString Target;  // empty: no hyperlink
  plat::UString TargetFrame;
  bool History = false;
  bool HighlightClick = false;
  bool EndSound = false;
  plat::UString Tooltip;
  plat::UString Action;

  static TDrawingHyperlink Create(plat::UString target, plat::UString targetFrame, plat::UString tooltip,
                                  plat::UString action, bool highlightClick, bool history, bool endSound);
  static TDrawingHyperlink Empty() { return {}; }
  // Only the target counts.
  bool IsEmpty() const { return Target.empty(); }
  bool HasValue() const { return !IsEmpty(); }

  // Target, frame, tooltip and action (ordinal), then the three flags.
  int32_t CompareTo(const TDrawingHyperlink& o) const;
  friend bool operator==(const TDrawingHyperlink& a, const TDrawingHyperlink& b) { return a.CompareTo(b) == 0; }

  // "#..." (or no target) a place in the workbook, "file:///\\" a UNC path,
  // "file:///" a local file, anything else a web address.
  THyperLinkType LinkType() const;
  // The target split at its first "#" into text and location; the tooltip
  // becomes the hint.
  THyperLink ToHyperLink() const;
  // Text and location joined with "#"; history on, the description dropped.
  static TDrawingHyperlink FromHyperLink(const THyperLink& link);
};

}  // namespace dzv
