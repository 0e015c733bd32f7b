// The legacy VML drawing parts of .xlsx sheets, written from the sheet's
// notes, its drawing and its header and footer pictures.

#include "engine/xlsx/XlsxVmlWriter.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "engine/biff8/NoteList.h"
#include "engine/biff8/RowColSize.h"
#include "engine/biff8/Sheet.h"
#include "engine/containers/OpenXmlNamespaces.h"
#include "engine/containers/OpenXmlWriter.h"
#include "engine/containers/PictureParts.h"
#include "engine/core/DzvFont.h"
#include "engine/core/DzvHtml.h"
#include "engine/core/RichString.h"
#include "engine/core/StrUtils.h"
#include "engine/core/WorkbookApi.h"
#include "engine/core/XlsMessages.h"
#include "engine/drawing/FillStyle.h"
#include "engine/drawing/LineStyle.h"
#include "engine/drawing/ShapeFill.h"
#include "engine/drawing/ShapeLine.h"
#include "engine/drawingrecords/ClientDataRecords.h"
#include "engine/drawingrecords/DrawingObjects.h"
#include "engine/drawingrecords/EscherOPT.h"
#include "engine/drawingrecords/FormControlDefinitions.h"
#include "engine/drawingrecords/MsObj.h"
#include "engine/drawingrecords/NoteRecords.h"
#include "engine/drawingrecords/ShapeRecords.h"
#include "engine/drawingrecords/SheetDrawing.h"
#include "engine/drawingrecords/TextBoxData.h"
#include "engine/xlsx/XlsxComments.h"
#include "engine/xlsx/XlsxControls.h"
#include "engine/xlsx/XlsxVml.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/Stream.h"

namespace dzv {

namespace xlsxvmlwriter {

// Escapes through XmlEscapedUtf8, so &, <, > and the double quote become entities but an
// apostrophe does not; results are fit only for text and double-quoted attributes.
std::string Escape(plat::UStringView text) { return XmlEscapedUtf8(text); }

// A text as the XML writer escapes names: U+0000 as _x0000_.
std::string EscapeName(plat::UStringView text) {
  // Each UTF-16 unit below 0x20, except tab, LF and CR, becomes "_x00HH_" with two upper-case hex
  // digits, and the whole text is then XML-escaped. For example, U+0001 gives (1 >> 4) & 15 = 0
  // and 1 & 15 = 1, so "_x0001_", while a tab passes through unchanged.
  plat::UString escaped;
  for (const char16_t c : text) {
    if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') {
      static const char16_t* const kHex = u"0123456789ABCDEF";
      escaped += u"_x00";
      escaped.push_back(kHex[(c >> 4) & 15]);
      escaped.push_back(kHex[c & 15]);
      escaped += u"_";
    } else {
      escaped.push_back(c);
    }
  }
  return Escape(escaped);
}

std::string Num(int64_t value) { return std::to_string(value); }
// Point text through VmlPointsText, so at most two decimals with no trailing zeros; for example
// 12700 EMU / 12700.0 gives "1", and 19050 EMU gives "1.5".
std::string Points(double points) { return plat::ToUtf8(VmlPointsText(points)); }

// Fill, line and text settings of a shape, as VML writes them.
struct TShapeLook {
  // Empty means no fillcolor attribute is written; this is set only from a solid fill.
  plat::UString Fill;  // fillcolor text
  bool Filled = true;
  // The value of the fill colour's Alpha transform; a "v:fill" element is written only below 1.
  double Opacity = 1;
  plat::UString Stroke;  // strokecolor text
  bool Stroked = true;
  // -1 means unset; strokeweight is written only when positive, converted at 12700 EMU per point.
  int32_t StrokeWidth = -1;  // EMU
  TLineStyleRef LineStyle;
  plat::UString Name;
  // The defaults HAlign 1 and VAlign 0 map to no alignment element, because HAlignText and
  // VAlignText return null for them; Rotation 1 to 3 selects a vertical layout flow.
  int32_t HAlign = 1, VAlign = 0, Rotation = 0;
  bool LockText = true;
  // Set once a client text box or a TXO has been read; object client data writes the text
  // alignment only when this is true.
  bool HasText = false;
};

// With a null OPT, look keeps all its defaults. Filled follows the fill's own flag, but a colour
// is taken only from a solid fill style, so other fill styles leave Fill empty. When several Alpha
// transforms are present, the loop keeps the last one.
void ReadLook(const TEscherOPTRecord* opt, IWorkbookApi* workbook, IColorWorkbook* colors, TShapeLook& look) {
  if (opt == nullptr) return;
  look.Name = opt->GetShapeName();
  const TShapeFillRef fill = opt->GetFill(workbook, true, false);
  look.Filled = fill && fill->GetHasFill();
  if (fill)
    if (const auto solid = std::dynamic_pointer_cast<ISolidFill>(fill->GetFillStyle())) {
      const TDrawingColor& color = solid->GetColor();
      look.Fill = WriteVmlColor(color, colors);
      for (const TColorTransform& t : color.GetTransform())
        if (t.ColorTransformType == TColorTransformType::Alpha) look.Opacity = t.Value;
    }
  // Stroked needs both a line and its has-line flag. The line style is kept whenever one exists,
  // so the stroke element can read its join, dash, cap and compound type; colour comes only from a
  // solid fill, and width only when it has a value.
  const TShapeLineRef line = opt->GetLine(workbook, true, false, 0, false, true);
  look.Stroked = line && line->GetHasLine();
  if (line && line->GetLineStyle()) {
    look.LineStyle = line->GetLineStyle();
    if (const auto solid = std::dynamic_pointer_cast<ISolidFill>(look.LineStyle->GetFill()))
      look.Stroke = WriteVmlColor(solid->GetColor(), colors);
    if (look.LineStyle->GetWidth().GetHasValue()) look.StrokeWidth = look.LineStyle->GetWidth().GetValue();
  }
}

// Text settings come from the TXO of the note's client text box; when there is none, HasText stays
// false and the defaults stay.
void ReadText(const TEscherClientTextBoxRecord* text, TShapeLook& look) {
  if (text == nullptr) return;
  const TTXO& txo = text->Txo();
  look.HasText = true;
  look.LockText = txo.GetLockText();
  look.HAlign = txo.GetHAlignment();
  look.VAlign = txo.GetVAlignment();
  look.Rotation = txo.GetTextRotation();
}

// filled, fillcolor, stroked, strokecolor and strokeweight.
void WriteLookAttributes(std::string& out, const TShapeLook& look) {
  // When the shape is not stroked, only stroked="f" is written and any stroke colour and weight
  // are left out; for example, StrokeWidth 25400 gives strokeweight="2pt".
  if (!look.Filled) out += " filled=\"f\"";
  if (!look.Fill.empty()) out += " fillcolor=\"" + Escape(look.Fill) + "\"";
  if (!look.Stroked) {
    out += " stroked=\"f\"";
  } else {
    if (!look.Stroke.empty()) out += " strokecolor=\"" + Escape(look.Stroke) + "\"";
    if (look.StrokeWidth > 0) out += " strokeweight=\"" + Points(look.StrokeWidth / 12700.0) + "pt\"";
  }
}

void WriteFillElement(std::string& out, const TShapeLook& look) {
  // Opacity is written only for a filled shape with a colour and an opacity under 1; for example,
  // an alpha of 0.5 gives opacity "0.5".
  if (look.Filled && !look.Fill.empty() && look.Opacity < 1)
    out += "<v:fill opacity=\"" + plat::ToUtf8(TOpenXmlWriter::NumberText(look.Opacity)) + "\"/>";
}

// "v:stroke": the join always, the dashing, cap and compound type of a line
// style.
void WriteStrokeElement(std::string& out, const TShapeLook& look) {
  // Style is null for an unstroked shape, so only joinstyle="miter" is written then.
  const ILineStyle* style = look.Stroked ? look.LineStyle.get() : nullptr;
  const char* join = "miter";
  if (style != nullptr && style->GetJoin().GetHasValue()) {
    if (style->GetJoin().GetValue() == TLineJoin::Bevel) join = "bevel";
    if (style->GetJoin().GetValue() == TLineJoin::Round) join = "round";
  }
  out += std::string("<v:stroke joinstyle=\"") + join + "\"";
  if (style != nullptr) {
    if (style->GetDashing().GetHasValue()) {
      // Indexed by the dashing enum's value; 0 and any value outside 1..10 write no dashstyle.
      static const char* const kDashes[] = {nullptr, "dash", "1 1", "dashDot", "shortDashDotDot", "dot",
                                            "dash", "longDash", "dashDot", "longDashDot", "longDashDotDot"};
      const int32_t dash = static_cast<int32_t>(style->GetDashing().GetValue());
      if (dash > 0 && dash <= 10) out += std::string(" dashstyle=\"") + kDashes[dash] + "\"";
    }
    if (style->GetCap().GetHasValue()) {
      if (style->GetCap().GetValue() == TLineCap::Round) out += " endcap=\"round\"";
      if (style->GetCap().GetValue() == TLineCap::Square) out += " endcap=\"square\"";
    }
    if (style->GetCompoundType().GetHasValue()) {
      // Indexed by the compound-type enum's value; 0 and any value outside 1..4 write no linestyle
      // attribute.
      static const char* const kCompound[] = {nullptr, "thinThin", "thickThin", "thinThick", "thickBetweenThin"};
      const int32_t compound = static_cast<int32_t>(style->GetCompoundType().GetValue());
      if (compound > 0 && compound <= 4) out += std::string(" linestyle=\"") + kCompound[compound] + "\"";
    }
  }
  out += "/>";
}

void WriteTextBoxStart(std::string& out, const TShapeLook& look, bool fitToText) {
  // The text box style always starts with the direction setting; fitToText and Rotation codes 1 to
  // 3 add to it, and any other rotation adds nothing.
  out += "<v:textbox style=\"mso-direction-alt:auto";
  if (fitToText) out += ";mso-fit-shape-to-text:t";
  if (look.Rotation == 1) out += ";layout-flow:vertical;mso-layout-flow-alt:bottom-to-top";
  if (look.Rotation == 2) out += ";layout-flow:vertical";
  if (look.Rotation == 3) out += ";layout-flow:vertical;mso-layout-flow-alt:top-to-bottom";
  out += "\">";
}

// Only codes 2, 3, 5 and 7 name an alignment; any other code (for example 1) gives null, and
// WriteTextAlignment then writes no element.
const char* HAlignText(int32_t code) {
  switch (code) {
    case 2: return "Center";
    case 3: return "Right";
    case 5: return "Justify";
    case 7: return "Distributed";
    default: return nullptr;
  }
}
const char* VAlignText(int32_t code) {
  switch (code) {
    case 1: return "Center";
    case 2: return "Bottom";
    case 3: return "Justify";
    case 4: return "Distributed";
    default: return nullptr;
  }
}

// The moving and sizing elements and "x:Anchor": offsets measured by sizes
// and multiplied by factor.
void WriteClientAnchor(std::string& out, const TClientAnchor& anchor, IRowColSize& sizes, double factor) {
  // A null anchor writes nothing at all, not even the moving or sizing elements.
  if (anchor.IsNull()) return;
  const int32_t type = anchor.AnchorFlags;
  // AnchorFlags 0 writes neither element, 2 writes only SizeWithCells, and any other value writes
  // both.
  if (type != 0 && type != 2) out += "<x:MoveWithCells/>";
  if (type != 0) out += "<x:SizeWithCells/>";
  // With factor 1 the offset passes through unchanged; otherwise it is scaled and rounded, for
  // example 10 at factor 1.5 gives 15.
  auto scaled = [&](int32_t points) { return factor == 1 ? int64_t{points} : plat::Round(points * factor); };
  // The order is col1, dx1, row1, dy1, col2, dx2, row2, dy2. Rows and columns are written one
  // lower because callers pass an anchor raised by Inc(); for example, Col1 3 is written as 2.
  const int64_t parts[8] = {anchor.Col1 - 1, scaled(anchor.GetDx1Points(sizes)), anchor.Row1 - 1,
                            scaled(anchor.GetDy1Points(sizes)), anchor.Col2 - 1, scaled(anchor.GetDx2Points(sizes)),
                            anchor.Row2 - 1, scaled(anchor.GetDy2Points(sizes))};
  out += "<x:Anchor>";
  // The parts are joined by ", ", for example "2, 15, 0, 10, 4, 15, 4, 2".
  for (int32_t i = 0; i < 8; ++i) out += (i > 0 ? ", " : "") + Num(parts[i]);
  out += "</x:Anchor>";
}

void WriteTextAlignment(std::string& out, const TShapeLook& look) {
  if (const char* h = HAlignText(look.HAlign)) out += std::string("<x:TextHAlign>") + h + "</x:TextHAlign>";
  if (const char* v = VAlignText(look.VAlign)) out += std::string("<x:TextVAlign>") + v + "</x:TextVAlign>";
  // LockText is written only when it is false.
  if (!look.LockText) out += "<x:LockText>False</x:LockText>";
}

// ---- comment boxes -------------------------------------------------------

struct TNoteBox {
  int32_t Row = 0, Col = 0;
  // Stays null when the note gives no anchor; the note shape then has zero size and no "x:Anchor".
  TClientAnchor Anchor = TClientAnchor::Null();
  bool Hidden = true;
  // -1 means no number yet; WriteXlsxVmlDrawing replaces any non-positive or already used number.
  int64_t ShapeId = -1;
  TShapeLook Look;
};

// Requires sheet.Drawing to be set, since it is dereferenced. The shape number comes from
// LegacyShapeKey first and falls back to the OPT's shape id only when that is not positive. The
// look comes from the note's OPT and the text settings from its client text box.
TNoteBox NoteBox(TSheet& sheet, TNoteRecord& note, int32_t row, int32_t col, IWorkbookApi* workbook,
                 IColorWorkbook* colors) {
  TNoteBox box;
  box.Row = row;
  box.Col = col;
  box.Hidden = !note.Shown();
  box.Anchor = note.GetAnchor(*sheet.Drawing, sheet, row, col);
  box.ShapeId = LegacyShapeNumber(note.LegacyShapeKey);
  if (const TEscherOPTRecord* opt = note.GetOPT(*sheet.Drawing)) {
    if (box.ShapeId <= 0) box.ShapeId = opt->GetShapeId();
    ReadLook(opt, workbook, colors, box.Look);
  }
  ReadText(note.GetClientTextBox(*sheet.Drawing), box.Look);
  return box;
}

// The id is the escaped shape name when the note has one, and o:spid then carries the number;
// without a name the number goes into the id. The type points to the _x0000_t202 shape type, which
// the caller writes before any note.
void WriteNoteShape(std::string& out, TSheet& sheet, const TNoteBox& box, int64_t shapeId, int32_t zIndex) {
  const TShapeLook& look = box.Look;
  out += "<v:shape";
  if (!look.Name.empty())
    out += " id=\"" + EscapeName(look.Name) + "\"";
  else
    out += " id=\"_x0000_s" + Num(shapeId) + "\"";
  out += " type=\"#_x0000_t202\"";
  // The box's size; its place is the anchor's.
  const std::shared_ptr<RowColSize> sizes = RowColSize::Create(100, sheet, 1, 1);
  TUISize size;
  if (box.Anchor.IsNotNull()) size = box.Anchor.Inc().CalcImageSize(*sizes);
  // The size is scaled by 0.75, points per pixel at 96 per inch; for example, 130 by 75 gives
  // width 97.5pt and height 56.25pt.
  out += " style=\"position:absolute;margin-left:0;margin-top:0;width:" + Points(size.Width * 0.75) +
         "pt;height:" + Points(size.Height * 0.75) + "pt;z-index:" + Num(zIndex);
  // A hidden note adds visibility:hidden before the style attribute closes.
  out += box.Hidden ? ";visibility:hidden\"" : "\"";
  WriteLookAttributes(out, look);
  out += " o:insetmode=\"auto\"";
  if (!look.Name.empty() && shapeId >= 0) out += " o:spid=\"_x0000_s" + Num(shapeId) + "\"";
  out += ">";
  WriteFillElement(out, look);
  out += "<v:shadow on=\"t\" color=\"black\" obscured=\"t\"/>";
  out += "<v:path o:connecttype=\"none\"/>";
  WriteTextBoxStart(out, look, false);
  // The text box holds an empty div; no note text is written into this part.
  out += "<div style=\"text-align:left\"></div></v:textbox>";
  out += "<x:ClientData ObjectType=\"Note\">";
  if (box.Anchor.IsNotNull()) WriteClientAnchor(out, box.Anchor.Inc(), *sizes, 1);
  out += "<x:AutoFill>False</x:AutoFill>";
  WriteTextAlignment(out, look);
  // Row and column are written as NoteBox received them from the note list.
  out += "<x:Row>" + Num(box.Row) + "</x:Row><x:Column>" + Num(box.Col) + "</x:Column>";
  // Visible is written only for a shown note.
  if (!box.Hidden) out += "<x:Visible/>";
  out += "</x:ClientData></v:shape>";
}

// ---- drawing objects -------------------------------------------------------

// The picture relationships of one VML part: one per media part.
class TVmlPictures {
 public:
  // Gives one relationship per media part, so a picture used by several shapes of one VML part is
  // related once.
  TVmlPictures(const TXlsxVmlWriteContext& context, plat::UString vmlPart)
      : context_(context), vmlPart_(std::move(vmlPart)) {}
  // The relationship id of the picture of opt; empty without one.
  plat::UString RelationshipOf(const TEscherOPTRecord& opt, bool header) {
    // An empty part name, meaning no blip or an unknown image type, gives an empty id and adds no
    // relationship.
    const plat::UString part = XlsxShapePicturePart(context_, opt, header);
    if (part.empty()) return {};
    // The first sighting of a part numbers its relationship by the map's size, so the first
    // distinct picture gets GetRelId(1) and the second GetRelId(2); a repeated part reuses its id.
    auto [it, added] = ids_.emplace(part, plat::UString());
    if (added) {
      it->second = context_.Writer->GetRelId(static_cast<int32_t>(ids_.size()));
      context_.Writer->AddPackageRelationship(vmlPart_, UriMakeRelative(vmlPart_, part), it->second,
                                              context_.Writer->Namespaces()[TOfficeNamespace::RelImage], 0);
    }
    return it->second;
  }

 private:
  // Held by reference, so the context must outlive this object.
  const TXlsxVmlWriteContext& context_;
  plat::UString vmlPart_;
  std::map<plat::UString, plat::UString> ids_;
};

// "v:imagedata" with the picture settings that differ from their defaults.
void WriteImageData(std::string& out, const TEscherOPTRecord& opt, const plat::UString& relId) {
  // Crop sides are written only for a non-null crop, and each setting only when it differs from
  // its default, as an "f" value.
  out += "<v:imagedata o:relid=\"" + Escape(relId) + "\"";
  const plat::UString title = opt.GetPictureFileName();
  if (!title.empty()) out += " o:title=\"" + Escape(title) + "\"";
  const TCropArea crop = opt.GetCropArea();
  auto fixed = [&](const char* name, int32_t value, int32_t defaultValue) {
    if (value != defaultValue) out += std::string(" ") + name + "=\"" + Num(value) + "f\"";
  };
  if (!crop.IsNull()) {
    fixed("croptop", crop.CropFromTop, 0);
    fixed("cropbottom", crop.CropFromBottom, 0);
    fixed("cropleft", crop.CropFromLeft, 0);
    fixed("cropright", crop.CropFromRight, 0);
  }
  fixed("blacklevel", opt.GetBrightness(), 0);
  // Gain's default is 65536, so a contrast of 65536 writes nothing, while 32768 writes
  // gain="32768f".
  fixed("gain", opt.GetContrast(), 65536);
  fixed("gamma", opt.GetGamma(), 0);
  const int64_t chroma = opt.GetTransparentColor();
  // Only values 0..0xFFFFFF are taken; anything else writes no chromakey. For example, 0x0000FF is
  // read as red 0xFF, green 0 and blue 0.
  if (chroma >= 0 && chroma <= 0xFFFFFF) {
    // Stored as 0x00bbggrr.
    const TUIColor color = TUIColor::FromRgb(static_cast<uint8_t>(chroma & 0xFF), static_cast<uint8_t>((chroma >> 8) & 0xFF),
                                             static_cast<uint8_t>((chroma >> 16) & 0xFF));
    out += " chromakey=\"" + Escape(HtmlColorToText(color)) + "\"";
  }
  if (opt.GetGrayscale()) out += " grayscale=\"t\"";
  if (opt.GetBiLevel()) out += " bilevel=\"t\"";
  out += "/>";
}

// "x:ClientData" of a drawing object.
void WriteObjectClientData(std::string& out, const TXlsxVmlWriteContext& context, TSheet& sheet,
                           const TXlsxLegacyObject& object, IRowColSize& sizes, const TShapeLook& look) {
  // Anchors here are scaled by ScreenScaling / 100, for example 125 gives a factor of 1.25.
  const TMsObj& obj = *object.Obj;
  const int32_t type = obj.GetObjType();
  out += std::string("<x:ClientData ObjectType=\"") + VmlObjectTypeName(type) + "\">";
  WriteClientAnchor(out, object.Anchor, sizes, context.ScreenScaling / 100.0);
  // Each of these flag elements is written in one state of its flag only.
  if (!obj.IsLocked()) out += "<x:Locked>False</x:Locked>";
  if (obj.IsDefaultSize()) out += "<x:DefaultSize/>";
  if (!obj.IsPrinted()) out += "<x:PrintObject>False</x:PrintObject>";
  if (obj.IsDisabled()) out += "<x:Disabled/>";
  if (!obj.IsAutoFill()) out += "<x:AutoFill>False</x:AutoFill>";
  if (!obj.IsAutoLine()) out += "<x:AutoLine>False</x:AutoLine>";
  // Only for types 11 and 12; the state is clamped to 0..2, so 5 is written as 2.
  if (type == 11 || type == 12) out += "<x:Checked>" + Num(std::clamp(obj.GetCheckBoxState(), 0, 2)) + "</x:Checked>";
  IFormulaCellList* cells = sheet.Cells.get();
  // Formula texts lose one leading '=' through XlsxObjectFormulaText and are skipped when empty.
  const plat::UString link = XlsxObjectFormulaText(obj.GetCellLink(cells));
  if (!link.empty()) out += "<x:FmlaLink>" + Escape(link) + "</x:FmlaLink>";
  if (const TTXO* txo = object.Opt->GetTXO()) {
    const plat::UString text = XlsxObjectFormulaText(txo->GetFormulaText());
    if (!text.empty()) out += "<x:FmlaTxbx>" + Escape(text) + "</x:FmlaTxbx>";
  }
  // Scroll data is written as Val, Min, Max, Inc, Page, then Horiz when horizontal, then Dx.
  if (obj.HasScrollBarData()) {
    const TSpinProperties spin = obj.GetSpinProperties();
    out += "<x:Val>" + Num(object.Obj->GetScrollValue(false, 0)) + "</x:Val><x:Min>" + Num(spin.Min) + "</x:Min><x:Max>" + Num(spin.Max) +
           "</x:Max><x:Inc>" + Num(spin.Incr) + "</x:Inc><x:Page>" + Num(spin.Page) + "</x:Page>";
    if (spin.Horizontal) out += "<x:Horiz/>";
    out += "<x:Dx>" + Num(spin.Dx) + "</x:Dx>";
  }
  const plat::UString range = XlsxObjectFormulaText(obj.GetInputRangeText(cells));
  if (!range.empty()) out += "<x:FmlaRange>" + Escape(range) + "</x:FmlaRange>";
  // Selection data is written only for types 18 and 20 that have combo-box properties; DropLines
  // is written only for type 20 and only when positive.
  if (type == 18 || type == 20)
    if (const std::unique_ptr<TComboBoxProperties> list = obj.GetComboBoxProperties()) {
      out += "<x:Sel>" + Num(obj.GetSelectedIndex()) + "</x:Sel>";
      if (type == 20 && list->DropLines > 0) out += "<x:DropLines>" + Num(list->DropLines) + "</x:DropLines>";
      const int32_t selection = obj.GetSelectionType();
      if (selection == 1) out += "<x:SelType>Multi</x:SelType>";
      if (selection == 2) out += "<x:SelType>Extend</x:SelType>";
      const plat::UString multi = WriteMultiSelection(obj.GetSelection());
      if (!multi.empty()) out += "<x:MultiSel>" + Escape(multi) + "</x:MultiSel>";
    }
  plat::UString macro = XlsxObjectFormulaText(obj.GetMacro(cells));
  // KeptMacro is used only when the macro formula gives no text.
  if (macro.empty()) macro = obj.KeptMacro;
  if (!macro.empty()) out += "<x:FmlaMacro>" + Escape(macro) + "</x:FmlaMacro>";
  // Types 18 and 20 use NoThreeD2 and all other types use NoThreeD.
  if (!obj.Is3D()) out += (type == 18 || type == 20) ? "<x:NoThreeD2/>" : "<x:NoThreeD/>";
  const bool activeX = obj.IsActiveX(), ole = obj.IsOleObject();
  // CF, AutoPict, MapOCX and DDE are written only for ActiveX or OLE objects; DDE needs an OLE
  // object.
  if (activeX || ole) {
    out += "<x:CF>Pict</x:CF>";
    if (obj.IsAutoPict()) out += "<x:AutoPict/>";
    if (activeX) out += "<x:MapOCX/>";
    if (ole && obj.IsDde()) out += "<x:DDE/>";
  }
  if (type == 12 && obj.IsFirstRadioButton()) out += "<x:FirstButton/>";
  if (obj.IsLinkedPicture()) out += "<x:Camera/>";
  if (look.HasText) WriteTextAlignment(out, look);
  out += "</x:ClientData>";
}

// The text of a control's text box as HTML, every run naming its font.
std::string ControlTextHtml(const TXlsxVmlWriteContext& context, const TRichString& text) {
  // The base font is workbook font 0, or a default font without a workbook, with its name replaced
  // by U+0001; sizes are written as absolute values.
  TDzvFont base = context.Workbook != nullptr ? context.Workbook->GetFont(0) : TDzvFont();
  base.Name = u"\u0001";
  TRichStringHtmlOptions options;
  options.AbsoluteSizes = true;
  const plat::UString html = RichStringToHtml(text, context.Colors, base, options);
  // The part is XML: HTML's named entities become characters (a kept
  // space a plain one), escaped where XML needs it.
  plat::UString out;
  for (size_t i = 0; i < html.size(); ++i) {
    // An '&' counts as an entity only when a ';' follows within 12 units; otherwise it is copied
    // as is.
    const size_t end = html[i] == u'&' ? html.find(u';', i) : plat::UString::npos;
    uint32_t code = 0;
    if (end == plat::UString::npos || end - i > 12) {
      out.push_back(html[i]);
      continue;
    }
    const plat::UStringView name = plat::UStringView(html).substr(i + 1, end - i - 1);
    // The five XML entities, numeric references and names HtmlDecodeEntity cannot decode are
    // copied unchanged.
    if (name == u"amp" || name == u"lt" || name == u"gt" || name == u"quot" || name == u"apos" ||
        name.starts_with(u"#") || !HtmlDecodeEntity(name, code)) {
      out.append(html, i, end - i + 1);
    } else {
      // Any other named entity becomes a numeric reference, for example "&eacute;" gives "&#233;",
      // while "&nbsp;" (0xA0) gives a plain space; i = end then resumes after the ';'.
      out += code == 0xA0 ? plat::UString(u" ") : u"&#" + plat::IntToStr(static_cast<int64_t>(code)) + u";";
    }
    i = end;
  }
  return plat::ToUtf8(out);
}

// Unlike note shapes, the text settings come from the OPT's TXO, and the id and o:spid use
// object.ShapeId as set by NumberXlsxLegacyObjects.
void WriteObjectShape(std::string& out, const TXlsxVmlWriteContext& context, TSheet& sheet,
                      const TXlsxLegacyObject& object, IRowColSize& sizes, TVmlPictures& pictures) {
  const TEscherOPTRecord& opt = *object.Opt;
  const TMsObj& obj = *object.Obj;
  TShapeLook look;
  ReadLook(&opt, context.Workbook, context.Colors, look);
  const TTXO* txo = opt.GetTXO();
  if (txo != nullptr) {
    look.HasText = true;
    look.LockText = txo->GetLockText();
    look.HAlign = txo->GetHAlignment();
    look.VAlign = txo->GetVAlignment();
    look.Rotation = txo->GetTextRotation();
  }
  out += "<v:shape";
  if (!look.Name.empty())
    out += " id=\"" + EscapeName(look.Name) + "\"";
  else
    out += " id=\"_x0000_s" + Num(object.ShapeId) + "\"";
  // The OPT's string property 0x0381 becomes alt only when it is non-empty.
  const plat::UString description = opt.GetString(0x0381);
  if (!description.empty()) out += " alt=\"" + Escape(description) + "\"";
  WriteLookAttributes(out, look);
  // Every object shape uses the same 21600 by 21600 rectangle path and o:spt 201; only its
  // visibility varies.
  out += std::string(" style=\"position:absolute") + (opt.IsVisible() ? "" : ";visibility:hidden") + "\"";
  out += " coordsize=\"21600,21600\" path=\"m,l,21600r21600,l21600,xe\" o:spt=\"201\" o:insetmode=\"auto\"";
  if (!look.Name.empty()) out += " o:spid=\"_x0000_s" + Num(object.ShapeId) + "\"";
  out += ">";
  WriteFillElement(out, look);
  WriteStrokeElement(out, look);
  // Image data is written only when the OPT has a blip and a relationship could be made for it.
  if (opt.HasBlip()) {
    const plat::UString relId = pictures.RelationshipOf(opt, false);
    if (!relId.empty()) WriteImageData(out, opt, relId);
  }
  // Geometry booleans: shadowok, strokeok and fillok.
  const bool ole = obj.IsOleObject();
  auto geometry = [&](int32_t bit, bool defaultValue) {
    // When property 0x017F is present, each flag is its bit; otherwise shadowok defaults to f and
    // strokeok and fillok default to whether the object is OLE. For example, 0x9 gives fillok t,
    // strokeok t and shadowok f.
    const bool value = opt.HasProperty(0x017F) ? ((opt.GetUInt(0x017F, 0) >> bit) & 1) != 0 : defaultValue;
    return value ? "t" : "f";
  };
  out += std::string("<v:path shadowok=\"") + geometry(5, false) + "\" o:extrusionok=\"f\" strokeok=\"" +
         geometry(3, ole) + "\" fillok=\"" + geometry(0, ole) + "\" o:connecttype=\"rect\"/>";
  const uint32_t lock = opt.GetUInt(0x007F, 0);
  // The lock element is written only when both 0x80 and 0x800000 are set in property 0x007F.
  if ((lock & 0x80) != 0 && (lock & 0x800000) != 0) out += "<o:lock v:ext=\"edit\" aspectratio=\"t\"/>";
  if (txo != nullptr) {
    const uint32_t text = opt.GetUInt(0x00BF, 0);
    // The text box fits the shape only when both 0x2 and 0x20000 are set in property 0x00BF.
    WriteTextBoxStart(out, look, (text & 0x2) != 0 && (text & 0x20000) != 0);
    out += "<div style=\"text-align:left\">" + ControlTextHtml(context, txo->Text) + "</div></v:textbox>";
  }
  WriteObjectClientData(out, context, sheet, object, sizes, look);
  out += "</v:shape>";
}

// "o:shapelayout" with the blocks of 1024 shape numbers ids fall in.
std::string ShapeLayout(const std::set<int64_t>& ids) {
  std::set<int64_t> blocks;
  for (const int64_t id : ids) blocks.insert(id / 1024);
  std::string idmap;
  for (const int64_t block : blocks) idmap += (idmap.empty() ? "" : ",") + Num(block);
  if (idmap.empty()) idmap = "1";
  return "<o:shapelayout v:ext=\"edit\"><o:idmap v:ext=\"edit\" data=\"" + idmap + "\"/></o:shapelayout>";
}

// The root declares the VML, Office and Excel prefixes with the same URIs as kVmlNamespace,
// kVmlOfficeNamespace and kVmlExcelNamespace.
constexpr char kVmlRoot[] =
    "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
    "xmlns:x=\"urn:schemas-microsoft-com:office:excel\">";

// The next VML part's name, related from sheetPart.
plat::UString NewVmlPart(TOpenXmlWriter& writer, plat::UStringView sheetPart, int32_t relNumber,
                         int32_t& vmlCounter) {
  // The counter is raised before use and is shared through the reference, so parts are numbered on
  // across sheets, starting at vmlDrawing1.vml; MakeUniquePartName may still change the name.
  const plat::UString name =
      writer.MakeUniquePartName(u"/xl/drawings/vmlDrawing" + plat::IntToStr(++vmlCounter) + u".vml");
  writer.AddPackageRelationship(sheetPart, UriMakeRelative(sheetPart, name), writer.GetRelId(relNumber),
                                kVmlDrawingRelationshipType, 0);
  return name;
}

// Calls visit for every shape of container (groups entered), with whether
// it is a member of a group.
void ForEachShape(TEscherContainerRecord* container, bool grouped,
                  const std::function<void(TEscherOPTRecord&, bool)>& visit) {
  if (container == nullptr) return;
  // In a group container, the first contained record keeps the caller's flag and every later one
  // is marked grouped. Records that are not containers give null and return at the top of the
  // recursive call.
  if (dynamic_cast<TEscherSpgrContainerRecord*>(container) != nullptr) {
    for (int32_t i = 0; i < container->ContainedRecords.Count(); ++i)
      ForEachShape(dynamic_cast<TEscherContainerRecord*>(container->ContainedRecords[i]), grouped || i > 0, visit);
    return;
  }
  // For a plain shape container, only its first OPT is visited.
  for (int32_t i = 0; i < container->ContainedRecords.Count(); ++i)
    if (auto* opt = dynamic_cast<TEscherOPTRecord*>(container->ContainedRecords[i])) {
      visit(*opt, grouped);
      return;
    }
}

bool GoesToVml(const TMsObj& obj) {
  // Type 8 goes to VML only as ActiveX, a linked picture or OLE; every other type goes only when
  // IsXlsxFormControl accepts it.
  if (obj.GetObjType() == 8) return obj.IsActiveX() || obj.IsLinkedPicture() || obj.IsOleObject();
  return IsXlsxFormControl(obj);
}

}  // namespace xlsxvmlwriter

// Works on UTF-8 bytes; the bytes of multi-byte characters are 0x80 or above and so pass
// unchanged.
std::string XmlEscapedUtf8(plat::UStringView text) {
  std::string out;
  for (const char ch : plat::ToUtf8(text)) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += ch; break;
    }
  }
  return out;
}

plat::UString XlsxObjectFormulaText(plat::UStringView text) {
  // Removes one '=' only, so "=A1" gives "A1" and "==A1" gives "=A1"; an empty text stays empty.
  if (text.starts_with(u'=')) text.remove_prefix(1);
  return plat::UString(text);
}

// The reverse of VmlObjectType; any other number gives null.
const char* VmlObjectTypeName(int32_t objectType) {
  switch (objectType) {
    case 7: return "Button";
    case 8: return "Pict";
    case 11: return "Checkbox";
    case 12: return "Radio";
    case 14: return "Label";
    case 16: return "Spin";
    case 17: return "Scroll";
    case 18: return "List";
    case 19: return "GBox";
    case 20: return "Drop";
    case kVmlNoteType: return "Note";
    default: return nullptr;
  }
}

// Returns nothing without a drawing or with an empty one. Objects keep drawing order; grouped
// shapes get an absolute anchor measured at 100% sizes, and others use their own anchor. Shapes
// without an anchor are dropped, and the rest are raised by Inc(), which WriteClientAnchor undoes.
std::vector<TXlsxLegacyObject> XlsxLegacyObjects(TSheet& sheet) {
  using namespace xlsxvmlwriter;
  std::vector<TXlsxLegacyObject> objects;
  if (!sheet.Drawing || sheet.Drawing->IsEmpty()) return objects;
  const TEscherDrawing& drawing = TEscherDrawing::Of(sheet.Drawing.get());
  const TSheetDrawingObjects list = drawing.Objects();
  const std::shared_ptr<RowColSize> sizes = RowColSize::Create(100, sheet, 1, 1);
  for (int32_t i = 0; i < list.ObjectCount(); ++i)
    ForEachShape(list.GetObjectContainer(i), false, [&](TEscherOPTRecord& opt, bool grouped) {
      TMsObj* obj = opt.GetMsObj();
      if (obj == nullptr || !GoesToVml(*obj)) return;
      TXlsxLegacyObject object;
      object.Opt = &opt;
      object.Obj = obj;
      if (grouped) {
        object.Anchor = list.GetObjectAbsoluteAnchor(&opt, *sizes);
      } else {
        // The group coordinates and child anchor are filled but not used.
        std::vector<int64_t> groupCoords;
        TChildAnchor child;
        opt.GetAnchors(groupCoords, object.Anchor, child);
      }
      if (object.Anchor.IsNull()) return;
      object.Anchor = object.Anchor.Inc();
      objects.push_back(object);
    });
  return objects;
}

void NumberXlsxLegacyObjects(std::vector<TXlsxLegacyObject>& objects, std::set<int64_t>& usedShapeIds) {
  // Numbering starts from the largest used id, or 1024 when none are used, and is raised to the
  // largest id wanted.
  int64_t next = usedShapeIds.empty() ? 1024 : *usedShapeIds.rbegin();
  std::vector<int64_t> wanted;
  for (const TXlsxLegacyObject& object : objects) {
    int64_t id = LegacyShapeNumber(object.Obj->LegacyShapeKey);
    if (id <= 0) id = object.Opt->GetShapeId();
    wanted.push_back(id);
    next = std::max(next, id);
  }
  for (size_t i = 0; i < objects.size(); ++i) {
    int64_t id = wanted[i];
    // A wanted id is kept only when it is positive and not yet used. For example, with used {1025}
    // and wanted {1025, 0, 1030}, next is 1030, so the objects get 1031, 1032 and 1030. Every id
    // is added to usedShapeIds, so later sheets avoid it.
    if (id <= 0 || usedShapeIds.contains(id)) id = ++next;
    usedShapeIds.insert(id);
    objects[i].ShapeId = id;
  }
}

bool XlsxSheetWritesVml(const TSheet& sheet, bool strict, size_t objectCount) {
  // Strict output never gets a VML part; otherwise a part is written for comments or for at least
  // one object.
  if (strict) return false;
  return XlsxSheetWritesComments(sheet) || objectCount > 0;
}

// Objects must already carry their shape numbers from NumberXlsxLegacyObjects; notes are numbered
// here in the same way against usedShapeIds.
void WriteXlsxVmlDrawing(const TXlsxVmlWriteContext& context, TSheet& sheet,
                         const std::vector<TXlsxLegacyObject>& objects, plat::UStringView sheetPart,
                         int32_t relNumber, int32_t& vmlCounter, std::set<int64_t>& usedShapeIds) {
  using namespace xlsxvmlwriter;
  std::vector<TNoteBox> boxes;
  // Notes are read only when the sheet has a drawing, and only TNoteRecord entries become boxes.
  if (sheet.Drawing)
    sheet.Notes.ForEach([&](int32_t row, int32_t col, TBaseNoteRecord& note) {
      if (auto* bound = dynamic_cast<TNoteRecord*>(&note))
        boxes.push_back(NoteBox(sheet, *bound, row, col, context.Workbook, context.Colors));
    });
  // Shape numbers: the notes keep theirs unless an object or an earlier
  // shape of the package has it.
  std::set<int64_t> mine;
  // The idmap covers both the objects' and the notes' numbers of this part.
  for (const TXlsxLegacyObject& object : objects) mine.insert(object.ShapeId);
  int64_t next = usedShapeIds.empty() ? 1024 : *usedShapeIds.rbegin();
  for (const TNoteBox& box : boxes) next = std::max(next, box.ShapeId);
  std::vector<int64_t> ids;
  for (const TNoteBox& box : boxes) {
    int64_t id = box.ShapeId;
    if (id <= 0 || usedShapeIds.contains(id)) id = ++next;
    usedShapeIds.insert(id);
    mine.insert(id);
    ids.push_back(id);
  }
  TOpenXmlWriter& writer = *context.Writer;
  const plat::UString name = NewVmlPart(writer, sheetPart, relNumber, vmlCounter);
  TVmlPictures pictures(context, name);
  std::string out = kVmlRoot + ShapeLayout(mine);
  // The comment shape type is written only when there is at least one note.
  if (!boxes.empty())
    out +=
        "<v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" o:spt=\"202\" "
        "path=\"m,l,21600r21600,l21600,xe\"><v:stroke joinstyle=\"miter\"/>"
        "<v:path gradientshapeok=\"t\" o:connecttype=\"rect\"/></v:shapetype>";
  // Z-index counts from 1 in the note list's order.
  for (size_t i = 0; i < boxes.size(); ++i) WriteNoteShape(out, sheet, boxes[i], ids[i], static_cast<int32_t>(i) + 1);
  if (!objects.empty()) {
    // Objects are measured at the screen scaling and size factors, while notes are measured at
    // 100% with factors 1.
    const std::shared_ptr<RowColSize> sizes = RowColSize::Create(context.ScreenScaling, sheet,
                                                                 context.RowColSizeFactor1, context.RowColSizeFactor2);
    for (const TXlsxLegacyObject& object : objects) WriteObjectShape(out, context, sheet, object, *sizes, pictures);
  }
  out += "</xml>";
  writer.WritePart(name, kVmlContentType, plat::TBytes(out.begin(), out.end()));
}

// ---- header and footer pictures ---------------------------------------------

bool XlsxSheetWritesHeaderVml(const TSheet& sheet, bool strict) {
  // Strict output, no header images or an empty drawing give false; otherwise true only when the
  // drawing has at least one image.
  if (strict || !sheet.HeaderImages || sheet.HeaderImages->IsEmpty()) return false;
  return TEscherDrawing::Of(sheet.HeaderImages.get()).Objects().ImageCount() > 0;
}

void WriteXlsxHeaderFooterVml(const TXlsxVmlWriteContext& context, TSheet& sheet, plat::UStringView sheetPart,
                              int32_t relNumber, int32_t& vmlCounter) {
  using namespace xlsxvmlwriter;
  // Requires sheet.HeaderImages to be set, as XlsxSheetWritesHeaderVml checks.
  const TSheetDrawingObjects images = TEscherDrawing::Of(sheet.HeaderImages.get()).Objects();
  TOpenXmlWriter& writer = *context.Writer;
  const plat::UString name = NewVmlPart(writer, sheetPart, relNumber, vmlCounter);
  TVmlPictures pictures(context, name);
  // The idmap takes every image OPT's id, including those that are skipped later.
  std::set<int64_t> ids;
  for (int32_t i = 0; i < images.ImageCount(); ++i)
    if (const TEscherOPTRecord* opt = images.GetImageOPT(i)) ids.insert(opt->GetShapeId());
  std::string out = kVmlRoot + ShapeLayout(ids);
  // Defines shape type 75, which every picture shape of this part refers to.
  out +=
      "<v:shapetype id=\"_x0000_t75\" coordsize=\"21600,21600\" o:spt=\"75\" o:preferrelative=\"t\" "
      "path=\"m@4@5l@4@11@9@11@9@5xe\" filled=\"f\" stroked=\"f\"><v:stroke joinstyle=\"miter\"/><v:formulas>";
  for (const char* eqn :
       {"if lineDrawn pixelLineWidth 0", "sum @0 1 0", "sum 0 0 @1", "prod @2 1 2", "prod @3 21600 pixelWidth",
        "prod @3 21600 pixelHeight", "sum @0 0 1", "prod @6 1 2", "prod @7 21600 pixelWidth", "sum @8 21600 0",
        "prod @7 21600 pixelHeight", "sum @10 21600 0"})
    out += std::string("<v:f eqn=\"") + eqn + "\"/>";
  out +=
      "</v:formulas><v:path o:extrusionok=\"f\" gradientshapeok=\"t\" o:connecttype=\"rect\"/>"
      "<o:lock v:ext=\"edit\" aspectratio=\"t\"/></v:shapetype>";
  for (int32_t i = 0; i < images.ImageCount(); ++i) {
    const TEscherOPTRecord* opt = images.GetImageOPT(i);
    // Images without a blip are skipped; an image type outside 0..7 raises error 4.
    if (opt == nullptr || !opt->HasBlip()) continue;
    const int32_t type = opt->GetImageType();
    if (type < 0 || type > 7) DzvRaiseXlsError(4);
    const plat::UString relId = pictures.RelationshipOf(*opt, true);
    // An image without a picture part is skipped; z-index still counts from its position i, so
    // gaps can appear.
    if (relId.empty()) continue;
    THeaderOrFooterAnchor size;
    opt->GetHeaderAnchor(size);
    // The size is converted at 72/96, for example 96 by 48 gives 72pt by 36pt.
    out += "<v:shape id=\"" + EscapeName(opt->GetShapeName()) + "\" o:spid=\"_x0000_s" + Num(opt->GetShapeId()) +
           "\" type=\"#_x0000_t75\" style=\"position:absolute;margin-left:0;margin-top:0;width:" +
           plat::ToUtf8(TOpenXmlWriter::NumberText(size.Width * 72.0 / 96.0)) +
           "pt;height:" + plat::ToUtf8(TOpenXmlWriter::NumberText(size.Height * 72.0 / 96.0)) +
           "pt;z-index:" + Num(i + 1) + "\"";
    // Written only when false, because the shape type already sets o:preferrelative="t".
    if (!opt->GetPreferRelativeResize()) out += " o:preferrelative=\"f\"";
    out += ">";
    WriteImageData(out, *opt, relId);
    out += "<o:lock v:ext=\"edit\" rotation=\"t\"";
    if (!opt->GetLockAspectRatio()) out += " aspectratio=\"f\"";
    out += "/></v:shape>";
  }
  out += "</xml>";
  writer.WritePart(name, kVmlContentType, plat::TBytes(out.begin(), out.end()));
}

plat::UString XlsxShapePicturePart(const TXlsxVmlWriteContext& context, const TEscherOPTRecord& opt, bool header) {
  // No blip, or a type without a content type, gives an empty name.
  if (!opt.HasBlip()) return {};
  const int32_t type = opt.GetImageType();
  const plat::UString contentType = FindImageContentType(static_cast<TXlsImgType>(type));
  if (contentType.empty()) return {};
  const int32_t position = opt.GetBlipIndex();
  // A positive blip index with a StoredPicturePart callback reuses the part it returns; an empty
  // answer falls through to writing a new part.
  if (position > 0 && context.StoredPicturePart) {
    plat::UString part = context.StoredPicturePart(header, position, contentType);
    if (!part.empty()) return part;
  }
  plat::TMemoryStream data;
  opt.SaveBlipToStream(data);
  // Without a NextMediaNumber callback the number is 1, and MakeUniquePartName keeps the names
  // apart.
  const int32_t number = context.NextMediaNumber ? context.NextMediaNumber() : 1;
  const plat::UString part = context.Writer->MakeUniquePartName(kMediaPartPrefix + plat::IntToStr(number) +
                                                                GetImageExtension(contentType));
  // Written with the next part: a sheet part may be open.
  context.Writer->AddPendingPart(part, contentType, data.Bytes());
  return part;
}

}  // namespace dzv
