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
  // The style XF index of a named style, -1 when there is none.
  virtual int32_t GetStyleXF(plat::UStringView name) = 0;
  // The name of the style whose XF this is, "" when none.
  virtual plat::UString GetStyleName(int32_t styleXF) = 0;
  // Creates a missing built-in style and gives its style XF; 0 for other names.
  virtual int32_t CreateBuiltInParent(plat::UStringView name) = 0;
};

}  // namespace dzv
