#pragma once
// The print settings of a sheet as the workbook object hands them out: the
// six margins in inches, and the printer driver's own data (the body of the
// sheet's PLS record), empty when the sheet has none.

#include "engine/core/DudoZovTypes.h"

namespace dzv {

struct TXlsMargins {
  double Left = 0;
  double Top = 0;
  double Right = 0;
  double Bottom = 0;
  double Header = 0;
  double Footer = 0;
  friend bool operator==(const TXlsMargins&, const TXlsMargins&) = default;
};

struct TPrinterDriverSettings {
  plat::TBytes Data;
  static TPrinterDriverSettings Create(const plat::TBytes& bytes) { return TPrinterDriverSettings{bytes}; }
  static TPrinterDriverSettings Empty() { return {}; }
  bool HasData() const { return !Data.empty(); }
  const plat::TBytes& GetData() const { return Data; }
};

}  // namespace dzv
