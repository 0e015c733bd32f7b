#pragma once
// The PALETTE record (the 56 changeable colours, BIFF8 indexes 8-63) and
// the default palette. Colours are 0x00BBGGRR; palette index 0 is BIFF8
// colour index 8, and the API's colour index is the palette index + 1.

#include <cstdint>
#include <memory>

#include "legacyxls/XlsBaseRecords.h"

namespace legacyxls {

class TPaletteRecord : public TBaseRecord {
 public:
  using TBaseRecord::TBaseRecord;
  // 56 colours of the default palette.
  static std::unique_ptr<TPaletteRecord> CreateStandard();
  int32_t Count() const { return Word(0); }
  uint32_t GetColor(int32_t index) const;
  void SetColor(int32_t index, uint32_t Value);
  LEGACYXLS_RECREATE(TPaletteRecord)
};

uint32_t GetStandardPaletteColor(int32_t index);

}  // namespace legacyxls
