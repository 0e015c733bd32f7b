#pragma once
// External link parts: the workbooks, DDE and OLE links that formulas refer
// to as "[n]", read into the workbook's references and written back from
// them.

#include <cstdint>

#include "platform/rtl/UString.h"

namespace dzv {

class TOpenXmlReader;
class TOpenXmlWriter;
class TReferences;

// Reads the external link part that a relationship of the main part names
// and appends its entry to the references, with the cached values of its
// sheets (dates in the given date system) and the children of the part
// that are not read, kept.
void ReadXlsxExternalLink(TOpenXmlReader& reader, TReferences& references, plat::UStringView relId,
                          bool dates1904 = false);

// True for an entry that is written as an external link part: neither this
// workbook's own entry nor the add-in functions, with a path or link text.
bool IsWrittenExternalLink(const TReferences& references, int32_t index);

// The `externalReferences` element of the workbook part: entry i takes the
// relationship number sheetCount + 4 + i. Nothing without such an entry.
void WriteXlsxExternalReferences(TOpenXmlWriter& writer, const TReferences& references, int32_t sheetCount);

// One part "/xl/externalLinks/externalLink" (i + 1) ".xml" per written entry.
void WriteXlsxExternalLinks(TOpenXmlWriter& writer, const TReferences& references, int32_t sheetCount);

// The path a relationship target stands for: without a leading "file:///",
// each "%" and two hexadecimal digits replaced by that character.
plat::UString ExternalLinkTargetToPath(plat::UStringView target);
// The relationship target of a path; absolute paths (beginning with "\\" or
// with ":" as second character) get "file:///" and keep their backslashes,
// relative ones use "/". Space, "#", "%", "^", "`", "{" and "}" are escaped.
plat::UString ExternalLinkPathToTarget(plat::UStringView path);

}  // namespace dzv
