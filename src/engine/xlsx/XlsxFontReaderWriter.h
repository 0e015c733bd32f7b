#pragma once
// Font properties as the styles part (font), differential formats and rich
// text runs (rPr) all spell them, and the rich text items of shared and
// inline strings.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/containers/FutureStorage.h"
#include "engine/core/ApplyFormat.h"
#include "engine/core/DzvFont.h"
#include "engine/core/RichString.h"
#include "platform/rtl/UString.h"

namespace dzv {

class IColorWorkbook;
class TOpenXmlReader;
class TOpenXmlWriter;

class TXlsxFontReaderWriter {
 public:
  // Reads the children of the font or run-properties element the reader
  // stands on into font, flagging in apply (when it tracks) each part met.
  static void ReadFont(TOpenXmlReader& reader, TDzvFont& font, TDzvApplyFont& apply);
  // Writes the children of a font element the caller has opened: name with
  // useNameElement (the styles part), else rFont (run properties). With a
  // tracking apply only the flagged parts, "off" values written out.
  static void WriteFont(IColorWorkbook* workbook, TOpenXmlWriter& writer, const TDzvFont& font, bool indexedAsRgb,
                        const TDzvApplyFont& apply, bool useNameElement);
};

// 2 for "major", 1 for "minor", 0 for anything else.
TFontScheme ParseFontScheme(plat::UStringView text);

struct TRichTextRun {
  int32_t FirstChar = 0;
  TDzvFont Font;
};
// FirstChar 0, the default font.
void InitRichTextRun(TRichTextRun& run);

// One rich text item: a shared string item or an inline string.
class TxSSTRecord : public TXlsxBaseRecord {
 public:
  plat::UString Text;
  TRTFRunArray Runs;

  // Reads the item element the reader stands on and moves past it.
  static std::unique_ptr<TxSSTRecord> ReadItem(TOpenXmlReader& reader);
  // The same into this record, which starts empty.
  void ReadContent(TOpenXmlReader& reader);
  std::unique_ptr<TBaseRecord> ShallowClone() const override;
};

// An item read as the engine's rich string.
TRichString ReadRichTextItem(TOpenXmlReader& reader, IColorWorkbook* workbook);

}  // namespace dzv
