#pragma once
// A page header or footer section (with its "&" codes) as HTML for one page.

#include <cstdint>
#include <functional>

#include "engine/core/DzvHtml.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/UString.h"

namespace dzv {

class IColorWorkbook;

// What the conversion reads of the workbook and the moment it runs.
struct THeaderFooterHtmlSource {
  IColorWorkbook* Workbook = nullptr;  // colours and the font event's workbook
  plat::UString SheetName;             // "&A"
  plat::UString FileName;              // with its folder: "&F" and "&Z"
  // "&D" and "&T"; the current time when empty.
  std::function<plat::TDateTime()> Clock;
};

// HtmlVersion 1 ends line breaks as " />", others as ">". The picture code
// "&G" inserts imageHtml as it stands.
plat::UString HeaderFooterToHtml(const THeaderFooterHtmlSource& source, plat::UStringView section,
                                 plat::UStringView imageHtml, const THtmlFontEvent& fontEvent, int32_t htmlVersion,
                                 int32_t pageCount, int32_t pageNumber);

}  // namespace dzv
