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
#include "engine/drawing/FillStyle.h"
#include "engine/drawing/LineStyle.h"
#include "engine/drawing/ObjectProperties.h"
#include "engine/drawing/ShapeFill.h"
#include "engine/drawing/ShapeLine.h"
#include "engine/drawingrecords/CommentLocator.h"
#include "engine/xlsx/XlsxChildren.h"
#include "platform/rtl/FloatText.h"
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
  if (text.size() > 2 && !(IsDigit(text[text.size() - 1]) && IsDigit(text[text.size() - 2]))) {
    unit = text.substr(text.size() - 2);
    number = plat::Trim(plat::UStringView(text).substr(0, text.size() - 2));
  }
  double value = 0;
  if (!ParseFloat(number, value)) return 0;
  double factor = 1;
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
  for (const auto& [text, value] : kNames)
    if (name == text) {
      system = value;
      return true;
    }
  return false;
}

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
  static const uint32_t kFixed[] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF};
  if (index >= 0 && index < 8) return TDrawingColor::FromColor(TUIColor::FromArgb(0xFF000000u | kFixed[index]));
  if (index >= 8 && palette != nullptr) {
    const TUIColor rgb = palette->GetColorPalette(index - 7);
    if (rgb != TUIColor::Empty()) return TDrawingColor::FromColor(rgb);
  }
  return TDrawingColor::FromColor(TUIColor::FromArgb(0xFF000000u));
}

}  // namespace xlsxvml

int64_t ReadVmlLength(plat::UStringView text) { return xlsxvml::ReadLength(text, false); }
int64_t ReadVmlPixels(plat::UStringView text) { return xlsxvml::ReadLength(text, true); }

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

bool ReadVmlBool(const plat::UString* text, bool defaultValue) {
  if (text == nullptr) return defaultValue;
  return *text == u"t" || *text == u"T" || *text == u"true" || *text == u"True";
}

plat::UString DecodeXmlNameEscapes(plat::UStringView text) {
  plat::UString out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && text[i + 6] == u'_') {
      int32_t value = 0;
      bool hex = true;
      for (size_t k = 2; k < 6; ++k) {
        const int32_t digit = plat::HexDigitValue(text[i + k]);
        if (digit < 0) {
          hex = false;
          break;
        }
        value = value * 16 + digit;
      }
      if (hex) {
        out.push_back(static_cast<char16_t>(value));
        i += 6;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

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

plat::UString VmlPointsText(double points) {
  return plat::FormatFloatPicture(u"0.##", points, plat::TFormatSettings::Invariant());
}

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

bool IsVml(TOpenXmlReader& reader, plat::UStringView local) {
  return reader.GetLocalName() == local && reader.GetNamespaceUri() == kVmlNamespace;
}
bool IsOffice(TOpenXmlReader& reader, plat::UStringView local) {
  return reader.GetLocalName() == local && reader.GetNamespaceUri() == kVmlOfficeNamespace;
}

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

bool ElementBool(const plat::UString& text) { return !(text == u"false" || text == u"f" || text == u"False"); }

int32_t ElementInt(TOpenXmlReader& reader) { return plat::StrToInt(plat::Trim(reader.ReadElementText())); }

// The client data of a comment box.
struct TNoteData {
  bool IsNote = false;
  bool Known = false;
  int32_t Row = -1, Col = -1;
  plat::UString Anchor;
  int32_t AnchorType = 0;
  bool AnchorTypeSet = false;
  int32_t HAlign = 1, VAlign = 0;
  bool LockText = true;
  bool LockTextSet = false;
};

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

bool KnownObjectType(plat::UStringView type) {
  static const char16_t* const kTypes[] = {u"Button", u"Pict", u"Checkbox", u"Radio", u"Label", u"Spin",
                                           u"Scroll", u"List", u"GBox",     u"Drop",  u"Note"};
  for (const char16_t* known : kTypes)
    if (type == known) return true;
  return false;
}

void ReadClientData(TOpenXmlReader& reader, TNoteData& data) {
  const plat::UString type = reader.GetAttribute(u"ObjectType");
  data.Known = KnownObjectType(type);
  data.IsNote = type == u"Note";
  if (!data.Known) {
    reader.SkipTag();
    return;
  }
  ReadChildren(reader, [&] {
    if (reader.GetNamespaceUri() != kVmlExcelNamespace) {
      reader.SkipTag();
      return;
    }
    const plat::UString name(reader.GetLocalName());
    if (name == u"Anchor") {
      data.Anchor = reader.ReadElementText();
    } else if (name == u"Row") {
      data.Row = ElementInt(reader);
    } else if (name == u"Column") {
      data.Col = ElementInt(reader);
    } else if (name == u"MoveWithCells") {
      if (ElementBool(reader.ReadElementText())) {
        data.AnchorType = 3;
        data.AnchorTypeSet = true;
      }
    } else if (name == u"SizeWithCells") {
      if (ElementBool(reader.ReadElementText())) {
        data.AnchorType = data.AnchorTypeSet ? 3 : 2;
        data.AnchorTypeSet = true;
      }
    } else if (name == u"TextHAlign") {
      data.HAlign = HAlignCode(plat::Trim(reader.ReadElementText()));
    } else if (name == u"TextVAlign") {
      data.VAlign = VAlignCode(plat::Trim(reader.ReadElementText()));
    } else if (name == u"LockText") {
      data.LockText = ElementBool(reader.ReadElementText());
      data.LockTextSet = true;
    } else {
      // Empty or not (x:Horiz written with an end tag reads like x:Horiz/).
      reader.SkipTag();
    }
  });
}

// "col, dx, row, dy, col, dx, row, dy" into a 0-based anchor; null for any
// other count of parts.
TClientAnchor NoteAnchor(const plat::UString& text, int32_t anchorType, TSheet& sheet) {
  std::vector<int32_t> parts;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(u',', start);
    if (end == plat::UString::npos) end = text.size();
    parts.push_back(plat::StrToInt(plat::Trim(plat::UStringView(text).substr(start, end - start))));
    start = end + 1;
  }
  if (parts.size() != 8) return TClientAnchor::Null();
  for (const int32_t part : {parts[0], parts[2], parts[4], parts[6]})
    if (part < 0 || part >= 1048576) return TClientAnchor::Null();
  if (sheet.IsChartSheet())
    return TClientAnchor::Create(true, anchorType, parts[2], parts[3], parts[0], parts[1], parts[6], parts[7],
                                 parts[4], parts[5]);
  const std::shared_ptr<RowColSize> sizes = RowColSize::Create(100, sheet, 1, 1);
  TClientAnchor anchor =
      TClientAnchor::CreateFromPoints(anchorType, parts[2] + 1, parts[3], parts[0] + 1, parts[1], parts[6] + 1,
                                      parts[7], parts[4] + 1, parts[5], sizes.get(), true);
  return anchor.IsNull() ? anchor : anchor.Dec();
}

// A v:shape parsed from its own XML: a comment box into locator, true; any
// other shape false.
bool ReadNoteShape(const plat::UString& xml, const TShapeTypes& types, TSheet& sheet, IColorWorkbook* palette,
                   TCommentLocator& locator, int64_t& spid) {
  const std::string utf8 = plat::ToUtf8(xml);
  plat::TMemoryStream stream(plat::TBytes(utf8.begin(), utf8.end()));
  stream.SetPosition(0);
  std::unique_ptr<TOpenXmlReader> reader = TOpenXmlReader::CreateStreamReader(stream, false);
  reader->SetMainNamespace(u"");
  if (!reader->NextTag()) return false;
  plat::UString buf;
  auto box = std::make_shared<TCommentProperties>();
  box->TextProperties = std::make_unique<TObjectTextProperties>();
  const plat::UString id = DecodeXmlNameEscapes(reader->GetAttribute(u"id"));
  plat::UString key;
  if (!id.empty() && id[0] == u'\0')
    key = id;
  else if (!id.empty())
    box->ShapeName = id;
  const plat::UString spidText = DecodeXmlNameEscapes(reader->GetAttributeNS(u"spid", kVmlOfficeNamespace));
  if (!spidText.empty()) key = spidText;
  spid = -1;
  if (key.size() > 2 && key[0] == u'\0' && key[1] == u's') {
    int64_t number = 0;
    if (plat::TryStrToInt64(plat::UStringView(key).substr(2), number)) spid = number;
  }
  box->LegacyShapeKey = key;
  const TShapeType type = FindType(types, reader->GetAttribute(u"type"));
  const plat::UString alt = reader->GetAttribute(u"alt");
  TDrawingColor fillColor;
  const bool hasFillColor = ReadVmlColor(reader->GetAttribute(u"fillcolor"), palette, fillColor);
  const bool filled = ReadVmlBool(Attr(*reader, u"filled", u"", buf), type.Filled);
  TDrawingColor strokeColor;
  const bool hasStrokeColor = ReadVmlColor(reader->GetAttribute(u"strokecolor"), palette, strokeColor);
  const int64_t weight = ReadVmlLength(reader->GetAttribute(u"strokeweight"));
  const bool stroked = ReadVmlBool(Attr(*reader, u"stroked", u"", buf), type.Stroked);
  bool hidden = false;
  ForEachStyle(reader->GetAttribute(u"style"), [&](const plat::UString& name, const plat::UString& value) {
    if (name == u"visibility" && value == u"hidden") hidden = true;
  });
  double opacity = -1;
  TNoteData data;
  ReadChildren(*reader, [&] {
    if (reader->GetLocalName() == u"ClientData" && reader->GetNamespaceUri() == kVmlExcelNamespace) {
      ReadClientData(*reader, data);
    } else if (IsVml(*reader, u"fill")) {
      opacity = ReadVmlFraction(Attr(*reader, u"opacity", u"", buf), -1);
      reader->SkipTag();
    } else if (IsVml(*reader, u"textbox")) {
      bool vertical = false;
      int32_t rotation = 2;
      ForEachStyle(reader->GetAttribute(u"style"), [&](const plat::UString& name, const plat::UString& value) {
        if (name == u"layout-flow" && value == u"vertical") vertical = true;
        if (name == u"mso-layout-flow-alt") {
          if (value == u"bottom-to-top") rotation = 1;
          if (value == u"top-to-bottom") rotation = 3;
        }
      });
      if (vertical) box->TextProperties->TextRotation = rotation;
      reader->SkipTag();
    } else {
      reader->SkipTag();
    }
  });
  if (!data.IsNote) return false;
  if (data.Row < 0 || data.Col < 0) return true;
  // A box without a usable anchor (as some writers leave it) stands where a
  // new comment's box would.
  box->Anchor = data.Anchor.empty() ? TClientAnchor::Null() : NoteAnchor(data.Anchor, data.AnchorType, sheet);
  if (box->Anchor.IsNull()) box->Anchor = XlsxStandardCommentBox(sheet, data.Row + 1, data.Col + 1)->Anchor.Dec();
  box->Hidden = hidden;
  box->AltText = alt;
  box->TextProperties->HAlignment = data.HAlign;
  box->TextProperties->VAlignment = data.VAlign;
  if (data.LockTextSet) box->TextProperties->LockText = data.LockText;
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
    const Nullable<int32_t> width =
        weight >= 1 && weight <= 2147483646 ? Nullable<int32_t>(static_cast<int32_t>(weight)) : Nullable<int32_t>();
    box->Line = TShapeLine::CreateIntf(
        true, TLineStyle::CreateIntfWidth(
                  TSolidFill::CreateIntf(hasStrokeColor ? strokeColor : TDrawingColor::FromColor(TUIColor::FromArgb(
                                                                            0xFF000000u))),
                  width));
  } else {
    box->Line = TShapeLine::CreateIntf(false, nullptr);
  }
  locator.AddShape({data.Row + 1, data.Col + 1}, box);
  return true;
}

int64_t KeptShapeId(TOpenXmlReader& reader) {
  plat::UString key = DecodeXmlNameEscapes(reader.GetAttributeNS(u"spid", kVmlOfficeNamespace));
  if (key.empty()) key = DecodeXmlNameEscapes(reader.GetAttribute(u"id"));
  int64_t number = -1;
  if (key.size() > 2 && key[0] == u'\0' && key[1] == u's' &&
      plat::TryStrToInt64(plat::UStringView(key).substr(2), number))
    return number;
  return -1;
}

void ReadVmlRoot(TOpenXmlReader& reader, TSheet& sheet, IColorWorkbook* palette, TCommentLocator& locator,
                 TVmlKeptShapes& kept) {
  while (reader.NextTag()) {
    if (reader.IsEndTag()) continue;
    if (reader.GetLocalName() != u"xml" || !reader.GetNamespaceUri().empty()) {
      reader.SkipTag();
      if (reader.Eof()) break;
      continue;
    }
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
        const std::string utf8 = plat::ToUtf8(xml);
        plat::TMemoryStream stream(plat::TBytes(utf8.begin(), utf8.end()));
        stream.SetPosition(0);
        typeReader = TOpenXmlReader::CreateStreamReader(stream, false);
        typeReader->SetMainNamespace(u"");
        if (typeReader->NextTag()) ReadShapeType(*typeReader, types);
      } else if (IsVml(reader, u"shape")) {
        const int64_t id = KeptShapeId(reader);
        const plat::UString xml = reader.ReadOuterXml();
        int64_t spid = -1;
        if (!ReadNoteShape(xml, types, sheet, palette, locator, spid)) {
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
    if (reader.Eof()) break;
  }
}

}  // namespace xlsxvml

void ReadXlsxVmlDrawing(TOpenXmlReader& reader, plat::UStringView relId, TSheet& sheet, IColorWorkbook* palette,
                        TCommentLocator& locator, TVmlKeptShapes& kept) {
  ReadXlsxRelatedPart(reader, relId, u"", [&] { xlsxvml::ReadVmlRoot(reader, sheet, palette, locator, kept); });
}

void ReadXlsxRelatedPart(TOpenXmlReader& reader, plat::UStringView relId, plat::UStringView mainNamespace,
                         const std::function<void()>& read) {
  const plat::UString main = reader.GetMainNamespace();
  try {
    reader.SelectPartByRelId(relId, mainNamespace);
    read();
  } catch (...) {
    reader.PopPart();
    reader.SetMainNamespace(main);
    throw;
  }
  reader.PopPart();
  reader.SetMainNamespace(main);
}

void ReadXlsxVmlDrawingBytes(const std::vector<uint8_t>& data, TSheet& sheet, IColorWorkbook* palette,
                             TCommentLocator& locator, TVmlKeptShapes& kept) {
  plat::TMemoryStream stream(data);
  stream.SetPosition(0);
  std::unique_ptr<TOpenXmlReader> reader = TOpenXmlReader::CreateStreamReader(stream, false);
  reader->SetMainNamespace(u"");
  xlsxvml::ReadVmlRoot(*reader, sheet, palette, locator, kept);
}

}  // namespace dzv
