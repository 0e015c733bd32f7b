#pragma once
// What cell format records need of the workbook globals: the font and format
// lists, the two XF lists, the border and fill pools, the palette and the
// named styles. The record model's workbook globals implement it.

#include <cstdint>

#include "engine/core/UIColor.h"
#include "platform/rtl/UString.h"

namespace dzv {

class IColorWorkbook;
class TBorderList;
class TFontRecordList;
class TFormatRecordList;
class TPatternList;
class TStyleRecordList;
class TXFRecordList;

class IFormatGlobals {
 public:
  virtual ~IFormatGlobals() = default;
  virtual TFontRecordList& Fonts() = 0;
  virtual TFormatRecordList& Formats() = 0;
  virtual TBorderList& Borders() = 0;
  virtual TPatternList& Patterns() = 0;
  virtual TXFRecordList& CellXFs() = 0;
  virtual TXFRecordList& StyleXFs() = 0;
  // The workbook whose palette and theme resolve colours; may be null.
  virtual IColorWorkbook* ColorWorkbook() = 0;
  // The workbook object's file-kind setting; 1 turns XFEXT records off.
  virtual int32_t FileKind() = 0;
  // 1-based palette entry.
  virtual void SetPaletteColor(int32_t index, TUIColor color) = 0;
  virtual TStyleRecordList& StyleList() = 0;
};

}  // namespace dzv
