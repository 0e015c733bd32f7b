#pragma once
// Cell formats of the workbook globals: XF records combine a font, a number
// format, alignment, borders, fill and protection; FONT records and FORMAT
// records (number format texts by id) are referred to by them. Conversion
// to and from the API's TDzvFormat and TDzvFont, reuse of equal records when
// formats are added, the built-in number formats and the colours in use.
//
// Colour indexes of the API are BIFF8 indexes minus 7 (API 1 is the first
// palette entry, 57 the automatic colour).

#include <cstdint>
#include <memory>

#include "legacyxls/DzvFormats.h"
#include "legacyxls/XlsBaseRecords.h"
#include "legacyxls/XlsRecordLists.h"

namespace plat {
struct TFormatSettings;
}

namespace legacyxls {

class TFontRecordList;
class TFormatRecordList;

class TFontRecord : public TBaseRecord {
 public:
  static constexpr uint16_t kId = 0x0031;
  using TBaseRecord::TBaseRecord;
  static std::unique_ptr<TFontRecord> CreateFromDzvFont(const TDzvFont& aFont);

  plat::UString Name() const;
  uint16_t Height() const { return Word(0); }
  // BIFF8 colour index - 8.
  int32_t ColorIndex() const { return Word(4) - 8; }
  uint8_t Family() const { return GetByte(Data, 11); }
  uint8_t Charset() const { return GetByte(Data, 12); }
  TDzvFontStyles Style() const;
  TDzvUnderline Underline() const;
  TDzvFont DzvFont() const;
  LEGACYXLS_RECREATE(TFontRecord)
};

class TFormatRecord : public TBaseRecord {
 public:
  static constexpr uint16_t kId = 0x041E;
  using TBaseRecord::TBaseRecord;
  static std::unique_ptr<TFormatRecord> CreateFromData(plat::UStringView Fmt, int32_t NewID);
  uint16_t FormatId() const { return Word(0); }
  plat::UString Value() const;
  LEGACYXLS_RECREATE(TFormatRecord)
};

// Kept as read; not interpreted.
class TStyleRecord : public TBaseRecord {
 public:
  using TBaseRecord::TBaseRecord;
  LEGACYXLS_RECREATE(TStyleRecord)
};

class TXFRecord : public TBaseRecord {
 public:
  static constexpr uint16_t kId = 0x00E0;
  using TBaseRecord::TBaseRecord;
  // A new XF for the format; its font and number format are added to the
  // lists when they are new.
  static std::unique_ptr<TXFRecord> CreateFromFormat(const TDzvFormat& Fmt, TFontRecordList& FontList,
                                                     TFormatRecordList& FormatList);

  uint16_t FontIndex() const { return Word(0); }
  uint16_t FormatIndex() const { return Word(2); }
  // The list position of its font (0 when outside the list).
  int32_t GetActualFontIndex(const TFontRecordList& FontList) const;

  int32_t GetBorderStyle(size_t aPos, int FirstBit) const;
  int32_t GetBorderStyleExt(size_t aPos, int FirstBit) const;
  int32_t GetBorderColorIndex(size_t aPos, int FirstBit) const;
  int32_t GetBorderColorIndexExt(size_t aPos, int FirstBit) const;
  TDzvDiagonalBorder DiagonalStyle() const { return static_cast<TDzvDiagonalBorder>((Word(12) >> 14) & 3); }
  int32_t CellPattern() const { return static_cast<int32_t>(GetCardinal(Data, 14) >> 26); }
  int32_t CellFgColorIndex() const { return (Word(18) & 0x7F) - 7; }
  int32_t CellBgColorIndex() const { return ((Word(18) >> 7) & 0x7F) - 7; }
  THDzvAlignment HAlign() const;
  TVDzvAlignment VAlign() const;
  uint8_t Rotation() const { return static_cast<uint8_t>(Word(6) >> 8); }
  bool WrapText() const { return (Word(6) & 8) != 0; }
  // Locked, Hidden, Parent (the word at 4 without its low 4 bits: the
  // parent index times 16), WrapText, ShrinkToFit, Rotation, Indent.
  void FillMisc(TDzvFormat& Fmt) const;

  TDzvFormat DzvFormat(const TFontRecordList& FontList, const TFormatRecordList& FormatList) const;
  void FillUsedColors(BooleanArray& UsedColors, const TFontRecordList& FontList) const;
  LEGACYXLS_RECREATE(TXFRecord)
};

class TXFRecordList : public TTypedRecordList<TXFRecord> {
 public:
  // The first XF whose body begins with XF's body.
  bool FindFormat(const TXFRecord& XF, int32_t& Index) const;
  BooleanArray GetUsedColors(int32_t ColorCount, const TFontRecordList& FontList) const;
};

class TFontRecordList : public TTypedRecordList<TFontRecord> {
 public:
  // The font index (list position, plus 1 from position 4 on) of an equal
  // FONT record, added when there is none.
  int32_t AddFont(const TDzvFont& aFont);
};

class TFormatRecordList : public TTypedRecordList<TFormatRecord> {
 public:
  bool Sorted = false;
  int32_t Add(std::unique_ptr<TFormatRecord> aRecord) {
    Sorted = false;
    return TTypedRecordList::Add(std::move(aRecord));
  }
  void Sort();
  // Binary search by id (sorting first); Index is the position found or
  // where the id would go.
  bool Find(int32_t aItem, int32_t& Index);
  int32_t AddFormat(plat::UStringView Fmt);
  // The record's text, else the built-in text (empty for other ids).
  plat::UString GetFormat(int32_t FormatId) const;
};

// The built-in number format of id 0..49 (empty for the others); 14 and 22
// follow the short date pattern and separators of Settings.
plat::UString GetBuiltInFormat(int32_t id, const plat::TFormatSettings& Settings);
// The same with the engine's default settings.
plat::UString GetBuiltInFormat(int32_t id);

}  // namespace legacyxls
