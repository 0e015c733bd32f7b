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
  plat::UString Text;         // the URL or the path; empty for a place in the workbook
  plat::UString TextMark;     // the location inside the target
  plat::UString Description;
  plat::UString TargetFrame;
  plat::UString Hint;  // the tooltip

  static THyperLink Empty() { return THyperLink(); }
  friend bool operator==(const THyperLink&, const THyperLink&) = default;
};

}  // namespace dzv
