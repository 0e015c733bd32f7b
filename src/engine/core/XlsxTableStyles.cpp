/*
 * Maps the slots of a table style to their xlsx element type names and back through one fixed
 * array, whose order is the slot order.
 */
#include "engine/core/XlsxTableStyles.h"

namespace dzv {

namespace {

// Position i is slot i; the list must hold exactly kTableStyleElementTypeCount names.
constexpr plat::UStringView kTypeNames[kTableStyleElementTypeCount] = {
    u"wholeTable",           u"headerRow",           u"totalRow",
    u"firstColumn",          u"lastColumn",          u"firstRowStripe",
    u"secondRowStripe",      u"firstColumnStripe",   u"secondColumnStripe",
    u"firstHeaderCell",      u"lastHeaderCell",      u"firstTotalCell",
    u"lastTotalCell",        u"firstSubtotalColumn", u"secondSubtotalColumn",
    u"thirdSubtotalColumn",  u"firstSubtotalRow",    u"secondSubtotalRow",
    u"thirdSubtotalRow",     u"blankRow",            u"firstColumnSubheading",
    u"secondColumnSubheading", u"thirdColumnSubheading", u"firstRowSubheading",
    u"secondRowSubheading",  u"thirdRowSubheading",  u"pageFieldLabels",
    u"pageFieldValues"};

}  // namespace

// Out-of-range slots, negative ones included, get an empty view rather than a read past the array.
plat::UStringView TableStyleTypeName(int32_t type) {
  return type >= 0 && type < kTableStyleElementTypeCount ? kTypeNames[type] : plat::UStringView();
}

// A linear, case-sensitive search, so "HeaderRow" is not found and gives -1.
int32_t TableStyleTypeIndex(plat::UStringView name) {
  for (int32_t i = 0; i < kTableStyleElementTypeCount; ++i)
    if (kTypeNames[i] == name) return i;
  return -1;
}

}  // namespace dzv
