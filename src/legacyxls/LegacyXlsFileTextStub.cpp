// TEMPORARY, removed when the text entry lands: a stand-in for the typed
// text entry so that this branch links and its tests run. A text that reads
// whole as a plain number (with "." as the decimal separator) becomes that
// number, anything else stays text.

#include "legacyxls/LegacyXlsFile.h"
#include "legacyxls/XlsFormatValue.h"
#include "platform/rtl/Exception.h"

namespace legacyxls {

namespace legacyxlsfiletextstub {

TXlsVariant TypedValue(const plat::UString& Text) {
  try {
    if (!Text.empty() && Text.find_first_of(u" \t") == plat::UString::npos) return InvariantTextToFloat(Text);
  } catch (const plat::Exception&) {
  }
  return Text;
}

}  // namespace legacyxlsfiletextstub

void TLegacyXlsFile::SetCellString(int32_t aRow, int32_t aCol, const plat::UString& Text, const plat::UString&,
                                   const plat::UString&) {
  SetCellValue(aRow, aCol, legacyxlsfiletextstub::TypedValue(Text));
}

void TLegacyXlsFile::SetCellString(int32_t aRow, int32_t aCol, const plat::UString& Text, const TDzvFormat& Fm,
                                   const plat::UString&, const plat::UString&) {
  SetCellValueX(aRow, aCol, TXlsCellValue{legacyxlsfiletextstub::TypedValue(Text), AddFormat(Fm), false});
}

}  // namespace legacyxls
