#pragma once
// Keyword tables of the formula language and the xlsx readers, beside the
// HTML ones: each maps an exact text to a small id, anything else to 0.

#include <cstdint>

#include "platform/rtl/UString.h"

namespace dzv {

// Special items of a structured reference, lower-cased; the ids are their
// bits in a reference's set of specials.
enum TStructRefItem : int32_t {
  StructRefNone = 0, StructRefAll = 1, StructRefHeaders = 2, StructRefData = 4, StructRefTotals = 8,
  StructRefThisRow = 16,
};
// "#all", "#headers", "#data", "#totals", "#this row".
int32_t StructRefItemId(plat::UStringView lowerText);

enum TCellInfoType : int32_t {
  CellInfoNone = 0, CellInfoAddress, CellInfoCol, CellInfoContents, CellInfoFilename, CellInfoPrefix,
  CellInfoProtect, CellInfoRow, CellInfoType, CellInfoWidth,
};
// The info types of CELL, lower-cased: "address", "col", "contents",
// "filename", "prefix", "protect", "row", "type", "width".
int32_t CellInfoKeyword(plat::UStringView lowerText);

// The xlsx text of a built-in defined name ("_xlnm.Print_Area") to its
// built-in code plus one (Consolidate_Area 1 .. _FilterDatabase 14).
int32_t BuiltInNameKeyword(plat::UStringView text);

enum TXmlBooleanWord : int32_t { XmlBoolNone = 0, XmlBoolFalse = 1, XmlBoolTrue = 2 };
// "0", "false", "off" and "1", "true", "on".
int32_t XmlBooleanKeyword(plat::UStringView text);
// The Boolean an XML word stands for; other texts raise core error 1.
bool XmlTextToBoolean(plat::UStringView text);

}  // namespace dzv
