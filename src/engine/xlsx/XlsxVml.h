#pragma once
// The legacy VML drawing parts of .xlsx sheets: the value forms of VML
// (lengths, fixed-point numbers, fractions, colours, booleans), the comment
// boxes of a VML drawing read into the comment locator, the shapes that are
// not comment boxes kept as read, and the VML part written for a sheet's
// comments with those kept shapes after them.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "engine/containers/XmlChildren.h"
#include "engine/core/DrawingColor.h"
#include "engine/core/MiscRecords.h"
#include "engine/core/XlsImgType.h"
#include "platform/rtl/UString.h"

namespace dzv {

class IColorWorkbook;
class IWorkbookApi;
class TBaseImageProperties;
class THeaderOrFooterImageProperties;
class TCommentLocator;
class TLegacyInfo;
class TCommentProperties;
class TOpenXmlReader;
class TSheet;

inline constexpr char16_t kVmlNamespace[] = u"urn:schemas-microsoft-com:vml";
inline constexpr char16_t kVmlOfficeNamespace[] = u"urn:schemas-microsoft-com:office:office";
inline constexpr char16_t kVmlExcelNamespace[] = u"urn:schemas-microsoft-com:office:excel";
inline constexpr char16_t kVmlContentType[] = u"application/vnd.openxmlformats-officedocument.vmlDrawing";

// ---- values ------------------------------------------------------------------

// A length in EMU: a number with one of the units cm, in, mm, pc, pt, px, or
// none (EMU). Anything unreadable, and any other unit, is 0.
int64_t ReadVmlLength(plat::UStringView text);
// The same in pixels at 96 per inch; no unit is pixels.
int64_t ReadVmlPixels(plat::UStringView text);
// A 16.16 number: "6554f" as it stands, "0.1" times 65536 truncated; absent
// (null text) or empty gives defaultValue, and so does an unreadable "...f".
int32_t ReadVmlFixed(const plat::UString* text, int32_t defaultValue);
// "32768f" (1/65536 units), "50%" or a plain number; absent or empty gives
// defaultValue.
double ReadVmlFraction(const plat::UString* text, double defaultValue);
// A VML colour: a colour name or #rgb, or "name [index]" with a system
// colour name or a palette/system index. False when nothing was found (a
// broken bracket form gives the system colour window).
bool ReadVmlColor(plat::UStringView text, IColorWorkbook* palette, TDrawingColor& color);
// "t", "T", "true" and "True" are true, any other present text false; an
// absent attribute (null) gives defaultValue.
bool ReadVmlBool(const plat::UString* text, bool defaultValue);
// A fill or stroke colour as VML writes it: a system colour by its VML name
// with " [index]" when it has a BIFF8 index, any other by its HTML name or
// "#rrggbb"; empty when it has no text.
plat::UString WriteVmlColor(const TDrawingColor& color, IColorWorkbook* workbook);
// "0.##": up to two decimals, no trailing zeros.
plat::UString VmlPointsText(double points);

// The box of a new comment of the cell (1-based) measured on the sheet: one
// row up and right of the cell, 130 x 75 pixels; the anchor 1-based.
std::shared_ptr<TCommentProperties> XlsxStandardCommentBox(TSheet& sheet, int32_t row, int32_t col);

// Selects the part relId of the current part names with mainNamespace as
// its main namespace, runs read on it, and goes back to the current part
// and its main namespace, also when read fails.
void ReadXlsxRelatedPart(TOpenXmlReader& reader, plat::UStringView relId, plat::UStringView mainNamespace,
                         const std::function<void()>& read);

// ---- reading -----------------------------------------------------------------

// The object type of "ObjectType" ("Button" 7, "Pict" 8, "Checkbox" 11,
// "Radio" 12, "Label" 14, "Spin" 16, "Scroll" 17, "List" 18, "GBox" 19,
// "Drop" 20, "Note" 25); -1 for any other text.
int32_t VmlObjectType(plat::UStringView text);
inline constexpr int32_t kVmlNoteType = 25;

// What the VML readers need of the workbook: the default font (text boxes),
// the palette, and the screen scaling and size factors that anchors of
// objects other than notes are written at.
struct TVmlReadContext {
  IWorkbookApi* Workbook = nullptr;
  IColorWorkbook* Palette = nullptr;
  int32_t ScreenScaling = 100;
  double RowColSizeFactor1 = 1;
  double RowColSizeFactor2 = 1;
  // Taken from the workbook's sizes when it has them.
  static TVmlReadContext Of(IWorkbookApi* workbook, IColorWorkbook* palette);
};

// The picture of a "v:imagedata" element.
struct TVmlImage {
  plat::TBytes Data;
  plat::UString Path;
  plat::UString ContentType;
  plat::UString Title;
  TXlsImgType Type = TXlsImgType::Unknown;
  TCropArea Crop;
};
// Reads the "v:imagedata" element reader stands on: the picture part its
// o:relid names among the relationships of package's current part (none
// for a "NULL" target), the crop, colour and level settings into
// properties; moves past the element.
void ReadVmlImageData(TOpenXmlReader& reader, TOpenXmlReader& package, IColorWorkbook* palette, TVmlImage& image,
                      TBaseImageProperties& properties);

// What one VML drawing part held besides the comment boxes: the shape types
// and shapes kept as read (to be written back after the comments), and the
// shape numbers of those shapes.
struct TVmlKeptShapes {
  plat::UString Xml;
  std::set<int64_t> ShapeIds;
  int32_t ShapeCount = 0;
};

// Reads the VML drawing part relId of the current part names: each comment
// box ("Note" client data with a row and a column) into locator, the other
// shapes with a known object type and an anchor as descriptions into
// legacy's objects (when given), and every shape that is no comment box
// kept in kept as well. The reader is back on the current part afterwards.
void ReadXlsxVmlDrawing(TOpenXmlReader& reader, plat::UStringView relId, TSheet& sheet,
                        const TVmlReadContext& context, TCommentLocator& locator, TLegacyInfo* legacy,
                        TVmlKeptShapes& kept);
// The same over the bytes of a part (the fuzz target's way in).
void ReadXlsxVmlDrawingBytes(const std::vector<uint8_t>& data, TSheet& sheet, const TVmlReadContext& context,
                             TCommentLocator& locator, TLegacyInfo* legacy, TVmlKeptShapes& kept);

// ---- header and footer pictures ------------------------------------------------

// A picture of a header or footer VML part: its page kind (0 all or odd
// pages, 1 first page, 2 even pages), its section (0 "LH" .. 5 "RF"), its
// settings with its size in pixels, and its bytes of a known image type.
using TVmlHeaderFooterPicture =
    std::function<void(int32_t page, int32_t section, const THeaderOrFooterImageProperties& properties,
                       const plat::TBytes& picture, TXlsImgType imageType)>;
// Reads the header or footer VML part relId of the current part names: each
// shape whose id names a section ("LH", "CHFIRST", "RFEVEN" ...) and whose
// picture is of a known type goes to picture; others are passed over. The
// reader is back on the current part afterwards.
void ReadXlsxHeaderFooterVml(TOpenXmlReader& reader, plat::UStringView relId, IColorWorkbook* palette,
                             const TVmlHeaderFooterPicture& picture);
// The same over the bytes of a part (the fuzz target's way in).
void ReadXlsxHeaderFooterVmlBytes(const std::vector<uint8_t>& data, IColorWorkbook* palette,
                                  const TVmlHeaderFooterPicture& picture);

}  // namespace dzv
