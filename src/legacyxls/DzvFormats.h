#pragma once
// The value types that cross the older engine's workbook API (TSpreadsheet):
// cell values, ranges, names, margins, anchors, hyperlinks, fonts and formats,
// with their enumerations in the order the API numbers them.

#include <cstdint>
#include <functional>
#include <variant>
#include <vector>

#include "platform/rtl/UString.h"

namespace plat {
class TStream;
}

namespace legacyxls {

class TSpreadsheet;

// The API's variant. Dates are a kind of their own (a day serial since
// 1899-12-30), so the 1904 date system touches dates and nothing else.
struct TXlsNull {
  bool operator==(const TXlsNull&) const = default;
};
struct TXlsDate {
  double Serial = 0;
  bool operator==(const TXlsDate&) const = default;
};
// A cell error by its BIFF8 code (0x00 #NULL!, 0x07 #DIV/0!, 0x0F #VALUE!,
// 0x17 #REF!, 0x1D #NAME?, 0x24 #NUM!, 0x2A #N/A).
struct TXlsError {
  uint8_t Code = 0;
  bool operator==(const TXlsError&) const = default;
};
// Empty (std::monostate), null, Boolean, integer, number, text, date, error.
using TXlsVariant = std::variant<std::monostate, TXlsNull, bool, int64_t, double, plat::UString, TXlsDate, TXlsError>;

struct TXlsCellValue {
  TXlsVariant Value;
  int32_t XF = -1;  // cell format index, -1 for none
  bool IsFormula = false;
};

struct TRTFRun {
  uint16_t FirstChar = 0;
  uint16_t FontIndex = 0;
};
using TRTFRunList = std::vector<TRTFRun>;

struct TRichString {
  plat::UString Value;
  TRTFRunList RTFRuns;
};

struct TXlsCellRange {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool operator==(const TXlsCellRange&) const = default;
};

struct TXlsNamedRange {
  plat::UString Name;
  plat::UString RangeFormula;
  int32_t OptionFlags = 0;
  int32_t NameSheetIndex = 0;
};

// In inches.
struct TXlsMargins {
  long double Left = 0, Top = 0, Right = 0, Bottom = 0, Header = 0, Footer = 0;
};

struct TPrinterDriverSettings {
  uint16_t OperatingEnviroment = 0;
  plat::TBytes Data;
};

struct TClientAnchor {
  uint16_t Flag = 0, Col1 = 0, Dx1 = 0, Row1 = 0, Dy1 = 0, Col2 = 0, Dx2 = 0, Row2 = 0, Dy2 = 0;
};

struct TImageProperties {
  int32_t Col1 = 0, dx1 = 0, Row1 = 0, dy1 = 0, Col2 = 0, dx2 = 0, Row2 = 0, dy2 = 0;
  plat::UString FileName;
};

enum class TXlsSheetVisible { sv_Visible, sv_Hidden, sv_VeryHidden };
enum class THyperLinkType { hl_URL, hl_LocalFile, hl_UNC, hl_CurrentWorkbook };
enum class TXlsImgTypes { xli_Emf, xli_Wmf, xli_Jpeg, xli_Png, xli_Bmp, xli_Unknown };
enum class TDzvAnchorType { at_MoveAndResize, at_MoveAndDontResize, at_DontMoveAndDontResize };
enum class THDzvAlignment {
  fha_general,
  fha_left,
  fha_center,
  fha_right,
  fha_fill,
  fha_justify,
  fha_center_across_selection
};
enum class TVDzvAlignment { fva_top, fva_center, fva_bottom, fva_justify, fva_distributed };
enum class TDzvBorderStyle {
  fbs_None,
  fbs_Thin,
  fbs_Medium,
  fbs_Dashed,
  fbs_Dotted,
  fbs_Thick,
  fbs_Double,
  fbs_Hair,
  fbs_Medium_dashed,
  fbs_Dash_dot,
  fbs_Medium_dash_dot,
  fbs_Dash_dot_dot,
  fbs_Medium_dash_dot_dot,
  fbs_Slanted_dash_dot
};
enum class TDzvDiagonalBorder { fdb_None, fdb_DiagDown, fdb_DiagUp, fdb_Both };
enum class TDzvFontStyle { flsBold, flsItalic, flsStrikeOut, flsSuperscript, flsSubscript };
enum class TDzvUnderline { fu_None, fu_Single, fu_Double, fu_SingleAccounting, fu_DoubleAccounting };
enum class TExcelSaveFormatNative { snXLS, snCSVComma, snCSVSemiColon, snTabDelimited };

// A set of TDzvFontStyle, one bit per member in its order.
class TDzvFontStyles {
 public:
  TDzvFontStyles() = default;
  TDzvFontStyles(std::initializer_list<TDzvFontStyle> styles) {
    for (TDzvFontStyle s : styles) Include(s);
  }
  bool Contains(TDzvFontStyle s) const { return (bits_ & Bit(s)) != 0; }
  void Include(TDzvFontStyle s) { bits_ |= Bit(s); }
  void Exclude(TDzvFontStyle s) { bits_ &= static_cast<uint8_t>(~Bit(s)); }
  bool Empty() const { return bits_ == 0; }
  bool operator==(const TDzvFontStyles&) const = default;

 private:
  static uint8_t Bit(TDzvFontStyle s) { return static_cast<uint8_t>(1u << static_cast<unsigned>(s)); }
  uint8_t bits_ = 0;
};

struct THyperLink {
  THyperLinkType LinkType = THyperLinkType::hl_URL;
  plat::UString Description, TargetFrame, TextMark, Text, Hint;
};

struct TDzvFont {
  plat::UString Name;
  uint16_t Size20 = 0;  // in twips
  int32_t ColorIndex = 0;
  TDzvFontStyles Style;
  TDzvUnderline Underline = TDzvUnderline::fu_None;
  uint8_t Family = 0;
  uint8_t CharSet = 0;
};

struct TDzvOneBorder {
  TDzvBorderStyle Style = TDzvBorderStyle::fbs_None;
  int32_t ColorIndex = 0;
};

struct TDzvBorders {
  TDzvOneBorder Left, Right, Top, Bottom, Diagonal;
  TDzvDiagonalBorder DiagonalStyle = TDzvDiagonalBorder::fdb_None;
};

// Pattern 0 to 19.
using TDzvPatternStyle = uint8_t;

struct TDzvFillPattern {
  TDzvPatternStyle Pattern = 0;
  int32_t FgColorIndex = 0;
  int32_t BgColorIndex = 0;
};

struct TDzvFormat {
  TDzvFont Font;
  TDzvBorders Borders;
  plat::UString Format;  // number format
  TDzvFillPattern FillPattern;
  THDzvAlignment HAlignment = THDzvAlignment::fha_general;
  TVDzvAlignment VAlignment = TVDzvAlignment::fva_top;
  bool Locked = false;
  bool Hidden = false;
  int32_t Parent = 0;
  bool WrapText = false;
  bool ShrinkToFit = false;
  uint8_t Rotation = 0;
  uint8_t Indent = 0;
};

// A palette entry number, 1 to 56.
using TColorPaletteRange = int32_t;
using ByteArray = std::vector<uint8_t>;
using BooleanArray = std::vector<bool>;
using WideCharArray = std::vector<char16_t>;
using WidestringArray = std::vector<plat::UString>;

// An RGB colour of the palette, 0x00BBGGRR.
using TColor = uint32_t;

// May change the file name used for one save format (its ordinal). The
// sender is the file object that saves.
using TOnGetFileNameEvent = std::function<void(TSpreadsheet* sender, int32_t fileFormat, plat::UString& fileName)>;
// May supply the stream to write one save format into (not owned).
using TOnGetOutStreamEvent =
    std::function<void(TSpreadsheet* sender, int32_t fileFormat, plat::TStream*& outStream)>;

}  // namespace legacyxls
