#pragma once
// The file-type tables of the main window: upper-case extensions without the
// point, by kind, and the labelled filters of the open dialogs.

#include <array>

#include "platform/rtl/UString.h"

namespace app {

struct TFileTypeTables {
  std::array<plat::UString, 71> EXT_PICT_ARR;
  std::array<plat::UString, 71> EXT_MULT_ARR;
  std::array<plat::UString, 71> EXT_TEXT_ARR;
  std::array<plat::UString, 11> EXT_DATA_ARR;
  int32_t LASTPICTURE = 0, LASTMEDIA = 0, LASTTEXT = 0, LASTDATA = 0;
  std::array<plat::UString, 51> FILELABEL_ARR;
  std::array<plat::UString, 51> FILEFILTR_ARR;
  int32_t TOTAL_FILTERS = 0;
  plat::UString WKFILTER;  // label|filter| for the first TOTAL_FILTERS filters
  plat::UString FILE_EXT;

  void FillFileTypeTables();
};

}  // namespace app
