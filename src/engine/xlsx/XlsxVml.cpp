// VML values, and the comment boxes of a sheet's VML drawing read into the
// comment locator; shapes that are not comment boxes are kept as read.

#include "engine/xlsx/XlsxVml.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

#include "engine/biff8/RowColSize.h"
#include "engine/biff8/Sheet.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/core/ClientAnchor.h"
#include "engine/core/DzvHtml.h"
#include "engine/core/ExcelColor.h"
#include "engine/drawing/FillStyle.h"
#include "engine/drawing/ImageProperties.h"
#include "engine/drawing/LineStyle.h"
#include "engine/drawing/ObjectProperties.h"
#include "engine/drawing/ShapeFill.h"
#include "engine/drawing/ShapeLine.h"
#include "engine/containers/Pictures.h"
#include "engine/core/RowColSize.h"
#include "engine/core/WorkbookApi.h"
#include "engine/drawing/Blip.h"
#include "engine/drawing/DrawingRichString.h"
#include "engine/drawing/DrawingWorkbook.h"
#include "engine/drawing/ShapeProperties.h"
#include "engine/drawingrecords/CommentLocator.h"
#include "engine/drawingrecords/FormControlDefinitions.h"
#include "engine/xlsx/XlsxChildren.h"
#include "engine/xlsx/XlsxShared.h"
#include "platform/rtl/FloatText.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/Stream.h"

namespace dzv {

namespace xlsxvml {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool ParseFloat(plat::UStringView text, double& value) {
  const plat::UString trimmed = plat::Trim(text);
  if (trimmed.empty()) return false;
  return plat::TryStrToFloat(trimmed, plat::TFormatSettings::Invariant(), value) && std::isfinite(value);
}

int64_t ClampToInt64(double value) {
  if (!(value == value)) return 0;
  if (value >= 9.2233720368547748e18) return std::numeric_limits<int64_t>::max();
  if (value <= -9.2233720368547748e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);  // toward zero
}

// The number and its unit; the unit is the last two characters unless they
// are both digits.
int64_t ReadLength(plat::UStringView raw, bool pixels) {
  const plat::UString text = plat::Trim(raw);
  if (text.empty()) return 0;
  plat::UString number = text;
  plat::UString unit;
  // A unit is split off only when the text is longer than two characters. Examples: "12pt" gives
  // 12 × 12700 = 152400 EMU or 12 × 96 / 72 = 16 pixels. "10" ends in two digits and reads as 10.
  // "5%" is too short to split, fails to parse and gives 0.
  if (text.size() > 2 && !(IsDigit(text[text.size() - 1]) && IsDigit(text[text.size() - 2]))) {
    unit = text.substr(text.size() - 2);
    number = plat::Trim(plat::UStringView(text).substr(0, text.size() - 2));
  }
  double value = 0;
  if (!ParseFloat(number, value)) return 0;
  double factor = 1;
  // Factors convert to English Metric Units (914400 per inch) or to pixels at 96 per inch; an
  // unknown unit gives 0.
  if (unit.empty()) factor = 1;
  else if (unit == u"cm") factor = pixels ? 96 / 2.54 : 360000;
  else if (unit == u"in") factor = pixels ? 96 : 914400;
  else if (unit == u"mm") factor = pixels ? 96 / 25.4 : 36000;
  else if (unit == u"pc") factor = pixels ? 12.0 * 96 / 72 : 152400;
  else if (unit == u"pt") factor = pixels ? 96.0 / 72 : 12700;
  else if (unit == u"px") factor = pixels ? 1 : 9525;
  else return 0;
  return ClampToInt64(value * factor);
}

// The VML names of system colours.
bool VmlSystemColor(plat::UStringView name, TSystemColor& system) {
  static const std::pair<const char16_t*, TSystemColor> kNames[] = {
      {u"buttonFace", 7},  {u"buttonHighlight", 8}, {u"buttonShadow", 9}, {u"buttonText", 10},
      {u"highlight", 15},  {u"infoBackground", 21}, {u"scrollbar", 27},   {u"window", 28},
      {u"windowFrame", 29}, {u"windowText", 30},
  };
  // Names match exactly, case included; no match leaves system unchanged.
  for (const auto& [text, value] : kNames)
    if (name == text) {
      system = value;
      return true;
    }
  return false;
}

// Text that the HTML colour parser maps to the empty colour fails and leaves color unchanged.
bool NamedOrHexColor(plat::UStringView text, TDrawingColor& color) {
  const plat::UString trimmed = plat::Trim(text);
  if (trimmed.empty()) return false;
  const TUIColor rgb = HtmlTextToColor(trimmed);
  if (rgb == TUIColor::Empty()) return false;
  color = TDrawingColor::FromColor(rgb);
  return true;
}

// A BIFF8 colour index: 64 and above system colours, below that the eight
// fixed colours and the palette.
TDrawingColor IndexedColor(int32_t index, IColorWorkbook* palette) {
  if (index >= 64) return TDrawingColor::FromBiff8SystemIndex(index);
  if (index >= 0 && index < 8) return TDrawingColor::FromColor(FixedIndexColor(index));
  // Palette entries are numbered from 1 at index 8, so index 8 reads entry 1. Without a palette,
  // for an empty entry or for a negative index, the colour is opaque black.
  if (index >= 8 && palette != nullptr) {
    const TUIColor rgb = palette->GetColorPalette(index - 7);
    if (rgb != TUIColor::Empty()) return TDrawingColor::FromColor(rgb);
  }
  return TDrawingColor::FromColor(TUIColor::FromArgb(0xFF000000u));
}

}  // namespace xlsxvml

// Lengths in EMU; ReadVmlPixels gives the same lengths in pixels.
int64_t ReadVmlLength(plat::UStringView text) { return xlsxvml::ReadLength(text, false); }
int64_t ReadVmlPixels(plat::UStringView text) { return xlsxvml::ReadLength(text, true); }

// A trailing f marks a raw 16.16 fixed value, which must fit int32. Anything else is a fraction
// scaled by 65536, truncated toward zero and clamped to the int32 range. Examples: "32768f" and
// "0.5" both give 32768. Null, empty or unparsable text gives the default.
int32_t ReadVmlFixed(const plat::UString* text, int32_t defaultValue) {
  if (text == nullptr) return defaultValue;
  const plat::UString trimmed = plat::Trim(*text);
  if (trimmed.empty()) return defaultValue;
  if (trimmed.back() == u'f') {
    int64_t value = 0;
    if (!plat::TryStrToInt64(plat::UStringView(trimmed).substr(0, trimmed.size() - 1), value) ||
        value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
      return defaultValue;
    return static_cast<int32_t>(value);
  }
  double value = 0;
  if (!xlsxvml::ParseFloat(trimmed, value)) return defaultValue;
  value *= 65536.0;
  if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// Examples: "32768f" gives 0.5, "50%" gives 0.5 and "0.25" gives 0.25. body drops the last
// character and is used only when that character is f or %.
double ReadVmlFraction(const plat::UString* text, double defaultValue) {
  if (text == nullptr) return defaultValue;
  const plat::UString trimmed = plat::Trim(*text);
  if (trimmed.empty()) return defaultValue;
  const plat::UStringView body = plat::UStringView(trimmed).substr(0, trimmed.size() - 1);
  if (trimmed.back() == u'f') {
    int64_t value = 0;
    return plat::TryStrToInt64(body, value) ? static_cast<double>(value) / 65536.0 : defaultValue;
  }
  double value = 0;
  if (trimmed.back() == u'%') return xlsxvml::ParseFloat(body, value) ? value / 100.0 : defaultValue;
  return xlsxvml::ParseFloat(trimmed, value) ? value : defaultValue;
}

// Accepts a plain name or hex colour, or a name followed by a bracketed index. A bracket at the
// start is taken as plain text, and a bracket with no closing one after it gives system colour 28
// and false. Otherwise the name is tried as an HTML colour, then as a VML system name, and only
// then is the index read. The index must be a non-negative int32, or the result is again system
// colour 28 and false.
bool ReadVmlColor(plat::UStringView text, IColorWorkbook* palette, TDrawingColor& color) {
  const size_t open = text.find(u'[');
  if (open == plat::UStringView::npos || open == 0) return xlsxvml::NamedOrHexColor(text, color);
  const size_t close = text.find(u']');
  if (close == plat::UStringView::npos || close < open) {
    color = TDrawingColor::FromSystem(28);
    return false;
  }
  // The name ends before the character that precedes the bracket.
  const plat::UString name = plat::Trim(text.substr(0, open - 1));
  if (xlsxvml::NamedOrHexColor(name, color)) return true;
  TSystemColor system = 0;
  if (xlsxvml::VmlSystemColor(name, system)) {
    color = TDrawingColor::FromSystem(system);
    return true;
  }
  int64_t index = 0;
  if (!plat::TryStrToInt64(plat::Trim(text.substr(open + 1, close - open - 1)), index) || index < 0 ||
      index > std::numeric_limits<int32_t>::max()) {
    color = TDrawingColor::FromSystem(28);
    return false;
  }
  color = xlsxvml::IndexedColor(static_cast<int32_t>(index), palette);
  return true;
}

// Exact, case-sensitive match. Any other text gives -1, and the client data reader then skips the
// element, so the shape is neither a box nor an object.
int32_t VmlObjectType(plat::UStringView text) {
  static const std::pair<const char16_t*, int32_t> kTypes[] = {
      {u"Button", 7}, {u"Pict", 8},  {u"Checkbox", 11}, {u"Radio", 12}, {u"Label", 14}, {u"Spin", 16},
      {u"Scroll", 17}, {u"List", 18}, {u"GBox", 19},    {u"Drop", 20},  {u"Note", 25},
  };
  for (const auto& [name, code] : kTypes)
    if (text == name) return code;
  return -1;
}

// A non-positive scale percent counts as 100; without a workbook or its sizes, the scaling and
// factors keep their initial values.
TVmlReadContext TVmlReadContext::Of(IWorkbookApi* workbook, IColorWorkbook* palette) {
  TVmlReadContext context;
  context.Workbook = workbook;
  context.Palette = palette;
  if (workbook != nullptr)
    if (const IRowColSize* sizes = workbook->GetRowColSize()) {
      context.ScreenScaling = sizes->GetScalePercent() > 0 ? sizes->GetScalePercent() : 100;
      context.RowColSizeFactor1 = sizes->GetColSizeFactor();
      context.RowColSizeFactor2 = sizes->GetRowSizeFactor();
    }
  return context;
}

// Only t, T, true and True are true; any other present text is false, and absence gives the
// default.
bool ReadVmlBool(const plat::UString* text, bool defaultValue) {
  if (text == nullptr) return defaultValue;
  return *text == u"t" || *text == u"T" || *text == u"true" || *text == u"True";
}

// A system colour becomes its name, followed by " [index]" when it has a BIFF8 index, or empty
// text when it has no name. Other colours become the HTML text of their RGB with hex letters
// lowered. The bracket form is one ReadVmlColor reads back.
plat::UString WriteVmlColor(const TDrawingColor& color, IColorWorkbook* workbook) {
  if (color.ColorType == TDrawingColorType::System) {
    const TSystemColor system = color.GetSystem();
    const plat::UString name = SystemColorName(system);
    if (name.empty()) return {};
    const int32_t index = TDrawingColor::SystemToBiff8Index(system);
    return index >= 0 ? name + u" [" + plat::IntToStr(index) + u"]" : name;
  }
  uint8_t r = 0, g = 0, b = 0;
  color.ToRgbBytes(workbook, r, g, b);
  plat::UString text = HtmlColorToText(TUIColor::FromArgb(0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | b));
  for (char16_t& c : text)
    if (c >= u'A' && c <= u'F') c = static_cast<char16_t>(c - u'A' + u'a');
  return text;
}

// Up to two decimals, without trailing zeros: 10.5 gives 10.5 and 12 gives 12.
plat::UString VmlPointsText(double points) {
  return plat::FormatFloatPicture(u"0.##", points, plat::TFormatSettings::Invariant());
}

// row and col are 1-based. The anchor starts one row above the cell, never above row 1, and one
// column to its right. The box is hidden and filled with the system colour at BIFF8 index 80.
std::shared_ptr<TCommentProperties> XlsxStandardCommentBox(TSheet& sheet, int32_t row, int32_t col) {
  // As TCommentProperties::CreateStandard makes it, measured on this sheet
  // (the workbook's sizes are those of its active sheet).
  auto box = std::make_shared<TCommentProperties>();
  const std::shared_ptr<RowColSize> sizes = RowColSize::Create(100, sheet, 1, 1);
  box->Anchor = TClientAnchor::CreateFromSize(3, std::max(1, row - 1), 8, col + 1, 14, 75, 130, sizes.get());
  constexpr int32_t kInfoBackground = 80;
  box->Fill = TShapeFill::CreateIntf(true, TSolidFill::CreateIntf(TDrawingColor::FromBiff8SystemIndex(kInfoBackground)));
  box->Line = TShapeLine::CreateDefaultIntf();
  box->Hidden = true;
  return box;
}

// ---------------------------------------------------------------------------
// Reading

namespace xlsxvml {

// What a shape takes from its shapetype; these defaults stand when the type is unknown.
struct TShapeType {
  bool Filled = true;
  bool Stroked = true;
  bool LockAspect = false;
};
using TShapeTypes = std::map<int32_t, TShapeType>;

// The attribute's text, or none when it is absent or empty.
const plat::UString* Attr(TOpenXmlReader& reader, plat::UStringView name, plat::UStringView ns, plat::UString& buf) {
  buf = ns.empty() ? reader.GetAttribute(name) : reader.GetAttributeNS(name, ns);
  return buf.empty() ? nullptr : &buf;
}

// Matches both the local name and the namespace URI, whatever the prefix.
bool IsVml(TOpenXmlReader& reader, plat::UStringView local) {
  return reader.GetLocalName() == local && reader.GetNamespaceUri() == kVmlNamespace;
}
bool IsOffice(TOpenXmlReader& reader, plat::UStringView local) {
  return reader.GetLocalName() == local && reader.GetNamespaceUri() == kVmlOfficeNamespace;
}

// A shapetype without a usable o:spt is skipped whole. A later shapetype with the same number
// replaces the earlier one, and an o:lock child without aspectratio sets LockAspect to false.
void ReadShapeType(TOpenXmlReader& reader, TShapeTypes& types) {
  plat::UString buf;
  int64_t spt = 0;
  const plat::UString* sptText = Attr(reader, u"spt", kVmlOfficeNamespace, buf);
  if (sptText == nullptr || !plat::TryStrToInt64(plat::Trim(*sptText), spt) || spt < INT32_MIN || spt > INT32_MAX) {
    reader.SkipTag();
    return;
  }
  TShapeType type;
  if (const plat::UString* stroked = Attr(reader, u"stroked", u"", buf)) type.Stroked = ReadVmlBool(stroked, true);
  if (const plat::UString* filled = Attr(reader, u"filled", u"", buf)) type.Filled = ReadVmlBool(filled, true);
  ReadChildren(reader, [&] {
    if (IsOffice(reader, u"lock")) type.LockAspect = ReadVmlBool(Attr(reader, u"aspectratio", u"", buf), false);
    reader.SkipTag();
  });
  types[static_cast<int32_t>(spt)] = type;
}

// "#" U+0000 "t" and a number.
TShapeType FindType(const TShapeTypes& types, const plat::UString& reference) {
  // The reference is decoded from XML name escapes first; a badly formed reference or an unknown
  // number gives the default type.
  const plat::UString decoded = DecodeXmlNameEscapes(reference);
  if (decoded.size() < 4 || decoded[0] != u'#' || decoded[1] != u'\0' || decoded[2] != u't') return {};
  int64_t number = 0;
  if (!plat::TryStrToInt64(plat::UStringView(decoded).substr(3), number) || number < INT32_MIN || number > INT32_MAX)
    return {};
  const auto found = types.find(static_cast<int32_t>(number));
  return found == types.end() ? TShapeType() : found->second;
}

// Declarations "name:value" split at ";".
template <typename F>
void ForEachStyle(plat::UStringView style, F&& visit) {
  size_t start = 0;
  while (start <= style.size()) {
    size_t end = style.find(u';', start);
    if (end == plat::UStringView::npos) end = style.size();
    const plat::UStringView item = style.substr(start, end - start);
    const size_t colon = item.find(u':');
    if (colon != plat::UStringView::npos && colon > 0 && colon + 1 < item.size())
      visit(plat::Trim(item.substr(0, colon)), plat::Trim(item.substr(colon + 1)));
    start = end + 1;
  }
}

}  // namespace xlsxvml

// The image is read through package's relationships by o:relid; a target of NULL drops the data,
// and no data gives an Unknown type. Crop, brightness and gamma are 16.16 fixed values that
// default to 0, and gain defaults to 65536. A chroma key is stored as 0x00BBGGRR. The rest of the
// element is skipped.
void ReadVmlImageData(TOpenXmlReader& reader, TOpenXmlReader& package, IColorWorkbook* palette, TVmlImage& image,
                      TBaseImageProperties& properties) {
  using xlsxvml::Attr;
  plat::UString buf;
  const plat::UString relId = reader.GetAttributeNS(u"relid", kVmlOfficeNamespace);
  if (!relId.empty()) {
    plat::UString target;
    package.ReadRelatedPart(relId, 0, image.Data, target, image.ContentType, 0);
    if (target == u"NULL") image.Data.clear();
    image.Path = target;
  }
  image.Type = image.Data.empty() ? TXlsImgType::Unknown : GetImageType(image.Data);
  image.Title = reader.GetAttributeNS(u"title", kVmlOfficeNamespace);
  image.Crop.CropFromTop = ReadVmlFixed(Attr(reader, u"croptop", u"", buf), 0);
  image.Crop.CropFromBottom = ReadVmlFixed(Attr(reader, u"cropbottom", u"", buf), 0);
  image.Crop.CropFromLeft = ReadVmlFixed(Attr(reader, u"cropleft", u"", buf), 0);
  image.Crop.CropFromRight = ReadVmlFixed(Attr(reader, u"cropright", u"", buf), 0);
  properties.SetCropArea(image.Crop);
  properties.Brightness = ReadVmlFixed(Attr(reader, u"blacklevel", u"", buf), 0);
  properties.Contrast = ReadVmlFixed(Attr(reader, u"gain", u"", buf), 65536);
  properties.Gamma = ReadVmlFixed(Attr(reader, u"gamma", u"", buf), 0);
  properties.Grayscale = ReadVmlBool(Attr(reader, u"grayscale", u"", buf), false);
  properties.BiLevel = ReadVmlBool(Attr(reader, u"bilevel", u"", buf), false);
  TDrawingColor key;
  if (ReadVmlColor(reader.GetAttribute(u"chromakey"), palette, key)) {
    uint8_t r = 0, g = 0, b = 0;
    key.ToRgbBytes(palette, r, g, b);
    properties.TransparentColor = (int64_t(b) << 16) | (int64_t(g) << 8) | r;
  }
  reader.SkipTag();
}

namespace xlsxvml {

// Only false, f and False are false; empty text counts as true.
bool ElementBool(const plat::UString& text) { return !(text == u"false" || text == u"f" || text == u"False"); }

int32_t ElementInt(TOpenXmlReader& reader) { return plat::StrToInt(plat::Trim(reader.ReadElementText())); }

// What the client data tells the shape reader besides the settings it
// writes into the description.
struct TClientDataRead {
  int32_t ObjectType = -1;
  int32_t Row = -1, Col = -1;
  plat::UString Anchor;
  int32_t AnchorType = 0;
  bool AnchorTypeSet = false;
};

// Unknown alignment text gives 1 here and 0 in VAlignCode.
int32_t HAlignCode(plat::UStringView text) {
  if (text == u"Center") return 2;
  if (text == u"Right") return 3;
  if (text == u"Justify") return 5;
  if (text == u"Distributed") return 7;
  return 1;
}
int32_t VAlignCode(plat::UStringView text) {
  if (text == u"Center") return 1;
  if (text == u"Bottom") return 2;
  if (text == u"Justify") return 3;
  if (text == u"Distributed") return 4;
  return 0;
}

// The spin settings, reset to all zero with a width of 16 while still empty.
TSpinProperties& SpinOf(TObjectProperties& object) {
  if (object.SpinProperties.IsEmpty()) object.SpinProperties = TSpinProperties::CreateDefault();
  return object.SpinProperties;
}

// Creates the text settings on first use.
TObjectTextProperties& TextOf(TObjectProperties& object) {
  if (!object.TextProperties) object.TextProperties = std::make_unique<TObjectTextProperties>();
  return *object.TextProperties;
}

// The element of a flag of the picture settings; none for other names.
bool TBaseImageProperties::*FlagMember(plat::UStringView name) {
  // Two element names differ from their members: Locked sets Lock and PrintObject sets Print.
  static const std::pair<const char16_t*, bool TBaseImageProperties::*> kFlags[] = {
      {u"AutoFill", &TBaseImageProperties::AutoFill},       {u"AutoLine", &TBaseImageProperties::AutoLine},
      {u"AutoPict", &TBaseImageProperties::AutoPict},       {u"DefaultSize", &TBaseImageProperties::DefaultSize},
      {u"Disabled", &TBaseImageProperties::Disabled},       {u"Locked", &TBaseImageProperties::Lock},
      {u"PrintObject", &TBaseImageProperties::Print},
  };
  for (const auto& [text, member] : kFlags)
    if (name == text) return member;
  return nullptr;
}

// An unknown ObjectType skips the whole element and leaves data.ObjectType negative, so the shape
// reader neither adds a box nor makes an object. Only children in the Excel VML namespace are
// read; when an element repeats, the last one wins.
void ReadClientData(TOpenXmlReader& reader, TObjectProperties& object, TClientDataRead& data) {
  data.ObjectType = VmlObjectType(reader.GetAttribute(u"ObjectType"));
  if (data.ObjectType < 0) {
    reader.SkipTag();
    return;
  }
  ReadChildren(reader, [&] {
    if (reader.GetNamespaceUri() != kVmlExcelNamespace) {
      reader.SkipTag();
      return;
    }
    const plat::UString name(reader.GetLocalName());
    auto flag = [&]() { return ElementBool(reader.ReadElementText()); };
    if (name == u"Anchor") {
      data.Anchor = reader.ReadElementText();
    } else if (name == u"Row") {
      data.Row = ElementInt(reader);
    } else if (name == u"Column") {
      data.Col = ElementInt(reader);
    } else if (name == u"MoveWithCells") {
      // Moving, alone or together with sizing, gives anchor type 3 and sizing alone gives 2,
      // whichever of the two elements comes first.
      if (flag()) {
        data.AnchorType = 3;
        data.AnchorTypeSet = true;
      }
    } else if (name == u"SizeWithCells") {
      if (flag()) {
        data.AnchorType = data.AnchorTypeSet ? 3 : 2;
        data.AnchorTypeSet = true;
      }
    } else if (name == u"TextHAlign") {
      TextOf(object).HAlignment = HAlignCode(plat::Trim(reader.ReadElementText()));
    } else if (name == u"TextVAlign") {
      TextOf(object).VAlignment = VAlignCode(plat::Trim(reader.ReadElementText()));
    } else if (name == u"LockText") {
      TextOf(object).LockText = flag();
    } else if (const auto flagMember = FlagMember(name)) {
      object.*flagMember = flag();
    } else if (name == u"Camera") {
      object.IsCellRangePicture = flag();
    } else if (name == u"NoThreeD" || name == u"NoThreeD2") {
      object.ThreeD = !flag();
    } else if (name == u"Checked") {
      // Only states 1 and 2 are taken; any other state leaves Checked unchanged.
      const int32_t state = ElementInt(reader);
      if (state == 1 || state == 2) object.Checked = state;
    } else if (name == u"FmlaLink" || name == u"FmlaTxbx" || name == u"FmlaPict") {
      // All three formulas share LinkedCell, so the last one read wins.
      object.LinkedCell = reader.ReadElementText();
    } else if (name == u"FmlaMacro") {
      object.Macro = reader.ReadElementText();
    } else if (name == u"FmlaRange") {
      object.EnsureComboBox().ListFillRange = reader.ReadElementText();
    } else if (name == u"DropLines") {
      object.EnsureComboBox().DropLines = ElementInt(reader);
    } else if (name == u"Sel") {
      object.EnsureComboBox().Selected = ElementInt(reader);
    } else if (name == u"SelType") {
      const plat::UString type = plat::Trim(reader.ReadElementText());
      object.EnsureComboBox().SelectionType = type == u"Multi" ? 1 : type == u"Extend" ? 2 : 0;
    } else if (name == u"MultiSel") {
      object.EnsureComboBox().MultiSelection = ReadMultiSelection(reader.ReadElementText());
    } else if (name == u"Val") {
      SpinOf(object).Value = ElementInt(reader);
    } else if (name == u"Min") {
      SpinOf(object).Min = ElementInt(reader);
    } else if (name == u"Max") {
      SpinOf(object).Max = ElementInt(reader);
    } else if (name == u"Inc") {
      SpinOf(object).Incr = ElementInt(reader);
    } else if (name == u"Page") {
      SpinOf(object).Page = ElementInt(reader);
    } else if (name == u"Dx") {
      SpinOf(object).Dx = ElementInt(reader);
    } else if (name == u"Horiz") {
      // Empty or not (x:Horiz written with an end tag reads like x:Horiz/).
      SpinOf(object).Horizontal = true;
      reader.SkipTag();
    } else {
      reader.SkipTag();
    }
  });
}

// "col, dx, row, dy, col, dx, row, dy" into a 1-based anchor; null for any
// other count of parts. Offsets of objects other than notes are stored at
// the screen scaling of the workbook that wrote them.
TClientAnchor VmlAnchor(const plat::UString& text, int32_t anchorType, TSheet& sheet, const TVmlReadContext& context,
                        bool note) {
  std::vector<int32_t> parts;
  size_t start = 0;
  // Text without exactly seven commas gives fewer or more than eight parts and so a null anchor;
  // empty text gives one part.
  while (start <= text.size()) {
    size_t end = text.find(u',', start);
    if (end == plat::UString::npos) end = text.size();
    parts.push_back(plat::StrToInt(plat::Trim(plat::UStringView(text).substr(start, end - start))));
    start = end + 1;
  }
  if (parts.size() != 8) return TClientAnchor::Null();
  // Columns and rows must lie in 0..1048575.
  for (const int32_t part : {parts[0], parts[2], parts[4], parts[6]})
    if (part < 0 || part >= 1048576) return TClientAnchor::Null();
  // Chart sheets take the values as they stand, with no scaling and no 1-based shift.
  if (sheet.IsChartSheet())
    return TClientAnchor::Create(true, anchorType, parts[2], parts[3], parts[0], parts[1], parts[6], parts[7],
                                 parts[4], parts[5]);
  // Example: at a scaling of 125, an offset of 25 becomes 20. Notes are always measured at 100.
  const int32_t percent = note ? 100 : context.ScreenScaling;
  if (percent != 100)
    for (const int32_t i : {1, 3, 5, 7}) parts[i] = static_cast<int32_t>(plat::Round(parts[i] * 100.0 / percent));
  const std::shared_ptr<RowColSize> sizes = note ? RowColSize::Create(100, sheet, 1, 1)
                                                 : RowColSize::Create(context.ScreenScaling, sheet,
                                                                      context.RowColSizeFactor1,
                                                                      context.RowColSizeFactor2);
  // Rows and columns become 1-based, and each corner is passed row first.
  return TClientAnchor::CreateFromPoints(anchorType, parts[2] + 1, parts[3], parts[0] + 1, parts[1], parts[6] + 1,
                                         parts[7], parts[4] + 1, parts[5], sizes.get(), true);
}

// Each stroke reader gives null for unknown text, which leaves that line property unset.
Nullable<TLineCap> StrokeCap(plat::UStringView text) {
  if (text == u"round") return TLineCap::Round;
  if (text == u"square") return TLineCap::Square;
  if (text == u"flat") return TLineCap::Flat;
  return {};
}
Nullable<TCompoundLineType> StrokeCompound(plat::UStringView text) {
  static const char16_t* const kNames[] = {u"single", u"thinThin", u"thickThin", u"thinThick", u"thickBetweenThin"};
  // A name's position in the list is taken as its enum value.
  for (int32_t i = 0; i < 5; ++i)
    if (text == kNames[i]) return static_cast<TCompoundLineType>(i);
  return {};
}
Nullable<TLineDashing> StrokeDashing(plat::UStringView text) {
  static const std::pair<const char16_t*, TLineDashing> kNames[] = {
      {u"solid", TLineDashing::Solid},           {u"1 1", TLineDashing::DotSys},
      {u"dot", TLineDashing::DotGEL},            {u"dash", TLineDashing::DashGEL},
      {u"longDash", TLineDashing::LongDashGEL},  {u"dashDot", TLineDashing::DashDotGEL},
      {u"longDashDot", TLineDashing::LongDashDotGEL}, {u"longDashDotDot", TLineDashing::LongDashDotDotGEL},
  };
  for (const auto& [name, value] : kNames)
    if (text == name) return value;
  return {};
}
Nullable<TLineJoin> StrokeJoin(plat::UStringView text) {
  if (text == u"bevel") return TLineJoin::Bevel;
  if (text == u"miter") return TLineJoin::Miter;
  if (text == u"round") return TLineJoin::Round;
  return {};
}

// A v:shape parsed from its own XML. A comment box goes into the locator
// (answering true); any other shape with a usable anchor into objects.
bool ReadVmlShape(TOpenXmlReader& package, const plat::UString& xml, const TShapeTypes& types, TSheet& sheet,
                  const TVmlReadContext& context, TCommentLocator& locator,
                  std::vector<TObjectPropertiesRef>* objects) {
  const std::string utf8 = plat::ToUtf8(xml);
  plat::TMemoryStream stream(plat::TBytes(utf8.begin(), utf8.end()));
  stream.SetPosition(0);
  // The shape is read again from its own XML with a fresh reader, since the caller's reader has
  // already moved past it.
  std::unique_ptr<TOpenXmlReader> reader = TOpenXmlReader::CreateStreamReader(stream, false);
  reader->SetMainNamespace(u"");
  if (!reader->NextTag()) return false;
  plat::UString buf;
  // Every shape is read as a comment box would be; one that is no note is
  // handed on as a plain description.
  auto box = std::make_shared<TCommentProperties>();
  box->TextProperties = std::make_unique<TObjectTextProperties>();
  const plat::UString id = DecodeXmlNameEscapes(reader->GetAttribute(u"id"));
  plat::UString key;
  // An id whose decoded text starts with NUL serves as the legacy key, and any other id as the
  // shape name; o:spid, when present, replaces the key.
  if (!id.empty() && id[0] == u'\0')
    key = id;
  else if (!id.empty())
    box->ShapeName = id;
  const plat::UString spidText = DecodeXmlNameEscapes(reader->GetAttributeNS(u"spid", kVmlOfficeNamespace));
  if (!spidText.empty()) key = spidText;
  box->LegacyShapeKey = key;
  const TShapeType type = FindType(types, reader->GetAttribute(u"type"));
  box->AltText = reader->GetAttribute(u"alt");
  TDrawingColor fillColor;
  const bool hasFillColor = ReadVmlColor(reader->GetAttribute(u"fillcolor"), context.Palette, fillColor);
  // filled and stroked fall back to the shapetype's values when the attributes are absent or
  // empty.
  const bool filled = ReadVmlBool(Attr(*reader, u"filled", u"", buf), type.Filled);
  TDrawingColor strokeColor;
  const bool hasStrokeColor = ReadVmlColor(reader->GetAttribute(u"strokecolor"), context.Palette, strokeColor);
  // The stroke weight is read in EMU; it is 0 when absent or unparsable.
  const int64_t weight = ReadVmlLength(reader->GetAttribute(u"strokeweight"));
  const bool stroked = ReadVmlBool(Attr(*reader, u"stroked", u"", buf), type.Stroked);
  ForEachStyle(reader->GetAttribute(u"style"), [&](const plat::UString& name, const plat::UString& value) {
    if (name == u"visibility" && value == u"hidden") box->Hidden = true;
  });
  box->LockAspectRatio = type.LockAspect;
  double opacity = -1;
  Nullable<TLineCap> cap;
  Nullable<TCompoundLineType> compound;
  Nullable<TLineDashing> dashing;
  Nullable<TLineJoin> join;
  bool hasText = false;
  bool fitToText = false;
  TRichString text;
  TClientDataRead data;
  ReadChildren(*reader, [&] {
    if (reader->GetLocalName() == u"ClientData" && reader->GetNamespaceUri() == kVmlExcelNamespace) {
      ReadClientData(*reader, *box, data);
    } else if (IsOffice(*reader, u"lock")) {
      // An o:lock here without aspectratio falls back to the type's value, while in ReadShapeType
      // it gives false.
      box->LockAspectRatio = ReadVmlBool(Attr(*reader, u"aspectratio", u"", buf), type.LockAspect);
      reader->SkipTag();
    } else if (IsVml(*reader, u"fill")) {
      // Opacity stays -1 when absent, and then no alpha is added to the fill.
      opacity = ReadVmlFraction(Attr(*reader, u"opacity", u"", buf), -1);
      reader->SkipTag();
    } else if (IsVml(*reader, u"stroke")) {
      cap = StrokeCap(reader->GetAttribute(u"endcap"));
      compound = StrokeCompound(reader->GetAttribute(u"linestyle"));
      dashing = StrokeDashing(reader->GetAttribute(u"dashstyle"));
      join = StrokeJoin(reader->GetAttribute(u"joinstyle"));
      reader->SkipTag();
    } else if (IsVml(*reader, u"imagedata")) {
      TVmlImage image;
      ReadVmlImageData(*reader, package, context.Palette, image, *box);
      if (!image.Data.empty())
        box->BlipFill = TBlipFill::CreateIntf(0, true,
                                              TBlip::CreateIntf2(TBlipCompression::None, image.Data, plat::UString(),
                                                                 image.ContentType),
                                              nullptr, TOptionalRelativeRect());
    } else if (IsVml(*reader, u"textbox")) {
      // Vertical text takes rotation 2 unless the alternative flow picks 1 or 3; without
      // layout-flow:vertical the rotation is left alone.
      bool vertical = false;
      int32_t rotation = 2;
      ForEachStyle(reader->GetAttribute(u"style"), [&](const plat::UString& name, const plat::UString& value) {
        if (name == u"layout-flow" && value == u"vertical") vertical = true;
        if (name == u"mso-layout-flow-alt") {
          if (value == u"bottom-to-top") rotation = 1;
          if (value == u"top-to-bottom") rotation = 3;
        }
        if (name == u"mso-fit-shape-to-text") fitToText = ReadVmlBool(&value, false);
      });
      if (vertical) box->TextProperties->TextRotation = rotation;
      if (reader->IsEmptyTag()) {
        reader->SkipTag();
      } else {
        // The text box holds HTML; VML gives font sizes in twentieths of a
        // point.
        const plat::UString html = reader->ReadInnerXml();
        // The workbook's font 0 is the base for the HTML runs; without a workbook a default font
        // is used.
        const TDzvFont base = context.Workbook != nullptr ? context.Workbook->GetFont(0) : TDzvFont();
        text = TRichString::FromHtmlEx(html, base, true, context.Palette);
        hasText = true;
      }
    } else {
      reader->SkipTag();
    }
  });
  const bool note = data.ObjectType == kVmlNoteType;
  // With no ClientData or an unknown object type the answer is false, so the caller keeps the
  // shape's XML.
  if (data.ObjectType < 0) return false;
  // A note's box for a cell outside the sheet has no comment to belong to.
  if (note && (data.Row < 0 || data.Col < 0 || data.Row > kMaxXlsxRow || data.Col > kMaxXlsxCol)) return true;
  TClientAnchor anchor =
      data.Anchor.empty() ? TClientAnchor::Null() : VmlAnchor(data.Anchor, data.AnchorType, sheet, context, note);

  // The alpha from v:fill is appended to the colour's own transforms.
  if (hasFillColor) {
    TDrawingColor color = fillColor;
    if (opacity >= 0) {
      TColorTransformList transforms = color.GetTransform();
      transforms.push_back(TColorTransform::Create(TColorTransformType::Alpha, opacity));
      color = color.SetTransform(transforms);
    }
    box->Fill = TShapeFill::CreateIntf(filled, TSolidFill::CreateIntf(color));
  } else {
    box->Fill = TShapeFill::CreateIntf(filled, nullptr);
  }
  if (stroked) {
    // Weights outside 1..2147483646 EMU leave the width unset, and the line colour defaults to
    // opaque black.
    const Nullable<int32_t> width =
        weight >= 1 && weight <= 2147483646 ? Nullable<int32_t>(static_cast<int32_t>(weight)) : Nullable<int32_t>();
    const TFillStyleRef lineFill = TSolidFill::CreateIntf(
        hasStrokeColor ? strokeColor : TDrawingColor::FromColor(TUIColor::FromArgb(0xFF000000u)));
    box->Line = TShapeLine::CreateIntf(
        true, TLineStyle::CreateIntf(lineFill, width, {}, cap, compound, dashing, join, {}, {}, {}));
  } else {
    box->Line = TShapeLine::CreateIntf(false, nullptr);
  }

  if (note) {
    // A box without a usable anchor (as some writers leave it) stands where
    // a new comment's box would.
    box->Anchor = anchor.IsNull() ? XlsxStandardCommentBox(sheet, data.Row + 1, data.Col + 1)->Anchor.Dec()
                                  : anchor.Dec();
    // Boxes are keyed by the 1-based cell.
    locator.AddShape({data.Row + 1, data.Col + 1}, box);
    return true;
  }
  // Without an anchor, or without a list to add to, the shape is only kept as XML.
  if (anchor.IsNull() || objects == nullptr) return false;
  // Any other object: a plain description with its object type, anchored
  // 1-based as legacy drawings are.
  const TObjectPropertiesRef object = std::make_shared<TObjectProperties>(*box);
  // The anchor from the client data replaces the box's, and the new shape properties carry the
  // object type.
  object->Anchor = anchor;
  object->ShapeProperties = TShapeProperties::CreateIntf();
  object->ShapeProperties->ObjectType = data.ObjectType;
  if (hasText)
    object->TextBody.RichText =
        TDrawingRichString::FromRichString(text, DrawingWorkbookOf(context.Workbook), TDrawingAlignment::Left);
  // Fit-to-text turns on autofit over the default body settings.
  if (fitToText) {
    object->TextBody.BodyPr = TBodyPr::Default();
    object->TextBody.BodyPr.AutoFit = true;
  }
  objects->push_back(object);
  return false;
}

// Takes the spid, else the id, decoded. Only keys of the form NUL, 's', number give an id: NUL
// followed by s1025 gives 1025, and anything else gives -1.
int64_t KeptShapeId(TOpenXmlReader& reader) {
  plat::UString key = DecodeXmlNameEscapes(reader.GetAttributeNS(u"spid", kVmlOfficeNamespace));
  if (key.empty()) key = DecodeXmlNameEscapes(reader.GetAttribute(u"id"));
  int64_t number = -1;
  if (key.size() > 2 && key[0] == u'\0' && key[1] == u's' &&
      plat::TryStrToInt64(plat::UStringView(key).substr(2), number))
    return number;
  return -1;
}

// Calls readRoot with the reader on each "xml" root element of a VML part
// (it moves past it); other top-level elements are skipped.
template <typename F>
void ForEachVmlRoot(TOpenXmlReader& reader, F&& readRoot) {
  while (reader.NextTag()) {
    if (reader.IsEndTag()) continue;
    if (reader.GetLocalName() != u"xml" || !reader.GetNamespaceUri().empty())
      reader.SkipTag();
    else
      readRoot();
    if (reader.Eof()) break;
  }
}

// Shapetypes are known only within their own root. Non-note shapes, with that root's non-note
// shapetypes ahead of them, are appended to kept along with their ids; a root with no such shape
// adds nothing.
void ReadVmlRoot(TOpenXmlReader& reader, TSheet& sheet, const TVmlReadContext& context, TCommentLocator& locator,
                 TLegacyInfo* legacy, TVmlKeptShapes& kept) {
  ForEachVmlRoot(reader, [&] {
    TShapeTypes types;
    plat::UString typesXml;
    plat::UString shapesXml;
    int32_t shapes = 0;
    ReadChildren(reader, [&] {
      if (IsVml(reader, u"shapetype")) {
        plat::UString buf;
        const plat::UString* spt = Attr(reader, u"spt", kVmlOfficeNamespace, buf);
        const bool notes = spt != nullptr && plat::Trim(*spt) == u"202";
        // A copy goes with the kept shapes; the comments' own type is
        // written anew.
        const plat::UString xml = reader.ReadOuterXml();
        if (!notes) typesXml += xml;
        std::unique_ptr<TOpenXmlReader> typeReader;
        // The type is parsed from the copy because ReadOuterXml has already moved the reader past
        // the element.
        const std::string utf8 = plat::ToUtf8(xml);
        plat::TMemoryStream stream(plat::TBytes(utf8.begin(), utf8.end()));
        stream.SetPosition(0);
        typeReader = TOpenXmlReader::CreateStreamReader(stream, false);
        typeReader->SetMainNamespace(u"");
        if (typeReader->NextTag()) ReadShapeType(*typeReader, types);
      } else if (IsVml(reader, u"shape")) {
        // The id is read before ReadOuterXml moves the reader on, and reader, positioned in this
        // part, also serves as the package for image relationships.
        const int64_t id = KeptShapeId(reader);
        const plat::UString xml = reader.ReadOuterXml();
        std::vector<TObjectPropertiesRef> objects;
        const bool note = ReadVmlShape(reader, xml, types, sheet, context, locator, legacy ? &objects : nullptr);
        // Objects are collected only when legacy is given.
        for (const TObjectPropertiesRef& object : objects) legacy->ObjProps.Add(object);
        if (!note) {
          shapesXml += xml;
          ++shapes;
          if (id >= 0) kept.ShapeIds.insert(id);
        }
      } else {
        reader.SkipTag();
      }
    });
    if (shapes > 0) {
      kept.Xml += typesXml;
      kept.Xml += shapesXml;
      kept.ShapeCount += shapes;
    }
  });
}

// "LH" 0 .. "RF" 5 and "" 0, "FIRST" 1, "EVEN" 2; false for other ids.
bool HeaderFooterSection(plat::UStringView id, int32_t& section, int32_t& page) {
  static const char16_t* const kSections[] = {u"LH", u"CH", u"RH", u"LF", u"CF", u"RF"};
  if (id.size() < 2) return false;
  section = -1;
  for (int32_t i = 0; i < 6; ++i)
    if (id.substr(0, 2) == kSections[i]) section = i;
  const plat::UStringView rest = id.substr(2);
  // Example: CHFIRST gives section 1 and page 1, and RHEVEN gives section 2 and page 2. An id
  // shorter than two characters, or with another suffix, is rejected.
  page = rest.empty() ? 0 : rest == u"FIRST" ? 1 : rest == u"EVEN" ? 2 : -1;
  return section >= 0 && page >= 0;
}

// Shapes whose id names no header or footer section are skipped. The size comes from the width and
// height in the style, in pixels, and preferrelative defaults to true. Only image data of a known
// type reaches the callback, which gets the page before the section.
void ReadHeaderFooterShape(TOpenXmlReader& reader, const TShapeTypes& types, IColorWorkbook* palette,
                           const TVmlHeaderFooterPicture& picture) {
  int32_t section = 0, page = 0;
  if (!HeaderFooterSection(reader.GetAttribute(u"id"), section, page)) {
    reader.SkipTag();
    return;
  }
  plat::UString buf;
  const TShapeType type = FindType(types, reader.GetAttribute(u"type"));
  THeaderOrFooterImageProperties properties;
  properties.LockAspectRatio = type.LockAspect;
  int64_t width = 0, height = 0;
  ForEachStyle(reader.GetAttribute(u"style"), [&](const plat::UString& name, const plat::UString& value) {
    if (name == u"width") width = ReadVmlPixels(value);
    if (name == u"height") height = ReadVmlPixels(value);
  });
  properties.Anchor = THeaderOrFooterAnchor::Create(width, height);
  properties.PreferRelativeSize = ReadVmlBool(Attr(reader, u"preferrelative", kVmlOfficeNamespace, buf), true);
  TVmlImage image;
  ReadChildren(reader, [&] {
    if (IsOffice(reader, u"lock")) {
      properties.LockAspectRatio = ReadVmlBool(Attr(reader, u"aspectratio", u"", buf), type.LockAspect);
      reader.SkipTag();
    } else if (IsVml(reader, u"imagedata")) {
      ReadVmlImageData(reader, reader, palette, image, properties);
    } else {
      reader.SkipTag();
    }
  });
  if (image.Data.empty() || image.Type == TXlsImgType::Unknown) return;
  picture(page, section, properties, image.Data, image.Type);
}

// Shapetypes are read straight from the reader here, since no XML is kept.
void ReadHeaderFooterRoot(TOpenXmlReader& reader, IColorWorkbook* palette, const TVmlHeaderFooterPicture& picture) {
  ForEachVmlRoot(reader, [&] {
    TShapeTypes types;
    ReadChildren(reader, [&] {
      if (IsVml(reader, u"shapetype"))
        ReadShapeType(reader, types);
      else if (IsVml(reader, u"shape"))
        ReadHeaderFooterShape(reader, types, palette, picture);
      else
        reader.SkipTag();
    });
  });
}

}  // namespace xlsxvml

void ReadXlsxHeaderFooterVml(TOpenXmlReader& reader, plat::UStringView relId, IColorWorkbook* palette,
                             const TVmlHeaderFooterPicture& picture) {
  // The related part is selected with an empty main namespace.
  ReadXlsxRelatedPart(reader, relId, u"", [&] { xlsxvml::ReadHeaderFooterRoot(reader, palette, picture); });
}

void ReadXlsxHeaderFooterVmlBytes(const std::vector<uint8_t>& data, IColorWorkbook* palette,
                                  const TVmlHeaderFooterPicture& picture) {
  // The same as ReadXlsxHeaderFooterVml for a part given as bytes, read from position 0 with an
  // empty main namespace.
  plat::TMemoryStream stream(data);
  stream.SetPosition(0);
  std::unique_ptr<TOpenXmlReader> reader = TOpenXmlReader::CreateStreamReader(stream, false);
  reader->SetMainNamespace(u"");
  xlsxvml::ReadHeaderFooterRoot(*reader, palette, picture);
}

void ReadXlsxVmlDrawing(TOpenXmlReader& reader, plat::UStringView relId, TSheet& sheet,
                        const TVmlReadContext& context, TCommentLocator& locator, TLegacyInfo* legacy,
                        TVmlKeptShapes& kept) {
  ReadXlsxRelatedPart(reader, relId, u"",
                      [&] { xlsxvml::ReadVmlRoot(reader, sheet, context, locator, legacy, kept); });
}

// Saves the main namespace before selecting, since selecting sets it, and restores it on every
// path. The part is popped only once selecting has succeeded, and exceptions from either step pass
// on.
void ReadXlsxRelatedPart(TOpenXmlReader& reader, plat::UStringView relId, plat::UStringView mainNamespace,
                         const std::function<void()>& read) {
  const plat::UString main = reader.GetMainNamespace();
  try {
    reader.SelectPartByRelId(relId, mainNamespace);
  } catch (...) {
    reader.SetMainNamespace(main);
    throw;
  }
  try {
    read();
  } catch (...) {
    reader.PopPart();
    reader.SetMainNamespace(main);
    throw;
  }
  reader.PopPart();
  reader.SetMainNamespace(main);
}

// The same as ReadXlsxVmlDrawing for a part given as bytes, read from position 0 with an empty
// main namespace.
void ReadXlsxVmlDrawingBytes(const std::vector<uint8_t>& data, TSheet& sheet, const TVmlReadContext& context,
                             TCommentLocator& locator, TLegacyInfo* legacy, TVmlKeptShapes& kept) {
  plat::TMemoryStream stream(data);
  stream.SetPosition(0);
  std::unique_ptr<TOpenXmlReader> reader = TOpenXmlReader::CreateStreamReader(stream, false);
  reader->SetMainNamespace(u"");
  xlsxvml::ReadVmlRoot(*reader, sheet, context, locator, legacy, kept);
}

}  // namespace dzv
