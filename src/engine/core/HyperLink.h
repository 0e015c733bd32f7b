#pragma once
// A hyperlink as the workbook API hands it out and takes it: a web address,
// a file, a UNC path or a place in the workbook, with a description, a
// target frame, a location inside the target and a tooltip.

#include <cstdint>

#include "platform/rtl/UString.h"

namespace dzv {

enum THyperLinkType : int32_t { hl_URL = 0, hl_LocalFile = 1, hl_UNC = 2, hl_CurrentWorkbook = 3 };

struct THyperLink {
  int32_t LinkType = hl_URL;  // a THyperLinkType; other values are refused on save
  plat::UString Description;
  plat::UString TargetFrame;
  plat::UString TextMark;  // the location inside the target
  plat::UString Text;      // the URL or the path; empty for a place in the workbook
  plat::UString Hint;      // the tooltip

  // A web address with every text empty.
  static THyperLink Empty() { return THyperLink(); }
  static THyperLink Create(int32_t linkType, plat::UString text, plat::UString description, plat::UString targetFrame,
                           plat::UString textMark, plat::UString hint = {}) {
    THyperLink link;
    link.LinkType = linkType;
    link.Description = std::move(description);
    link.TargetFrame = std::move(targetFrame);
    link.TextMark = std::move(textMark);
    link.Text = std::move(text);
    link.Hint = std::move(hint);
    return link;
  }
  // A web address without text, location, description or frame; the hint
  // does not count.
  bool IsEmpty() const {
    return LinkType == hl_URL && Text.empty() && Description.empty() && TargetFrame.empty() && TextMark.empty();
  }
  bool HasValue() const { return !IsEmpty(); }
  friend bool operator==(const THyperLink&, const THyperLink&) = default;
};

}  // namespace dzv
