// The "oleObjects" and "controls" entries of a sheet part read into the
// control definitions of the sheet's legacy drawing.

#include "engine/xlsx/XlsxControls.h"

#include <memory>
#include <string>
#include <utility>

#include "engine/biff8/RowColSize.h"
#include "engine/biff8/Sheet.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/containers/FutureStorage.h"
#include "engine/containers/OpenXmlNamespaces.h"
#include "engine/containers/OpenXmlWriter.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/StrUtils.h"
#include "engine/drawing/ObjectProperties.h"
#include "engine/drawingrecords/EscherOPT.h"
#include "engine/drawingrecords/FormControlDefinitions.h"
#include "engine/drawingrecords/MsObj.h"
#include "engine/drawingrecords/TextBoxData.h"
#include "engine/xlsx/XlsxChildren.h"
#include "engine/xlsx/XlsxSheetParts.h"
#include "engine/xlsx/XlsxVml.h"
#include "engine/xlsx/XlsxVmlWriter.h"
#include "platform/rtl/Stream.h"

namespace dzv {

namespace xlsxcontrols {

// A relationship target equal to this text names no part, so ReadXlsxObjectPr drops the image data
// and content type it read for it.
constexpr char16_t kNullTarget[] = u"NULL";

// The "formControlPr" roots of the part the reader stands in.
void ReadFormControlRoots(TOpenXmlReader& reader, TFormControlProperties& properties) {
  // Walks every tag of the part and skips end tags. Each formControlPr fills the same properties
  // object, so a later root overwrites the fields of an earlier one. Any other tag is skipped
  // whole.
  while (reader.NextTag()) {
    if (reader.IsEndTag()) continue;
    if (reader.GetTagName() == u"formControlPr")
      ReadXlsxFormControlPr(reader, properties);
    else
      reader.SkipTag();
    if (reader.Eof()) break;
  }
}

}  // namespace xlsxcontrols

// Absent attributes get defaults that the writer relies on. XlsxFormControlPrXml leaves out inc
// when it is 1 and max or min when they are 0, so reading them back gives the same values. The
// defaults of -1 for dropLines, dx, page, sel and val are read back when an attribute is absent.
void ReadXlsxFormControlPr(TOpenXmlReader& reader, TFormControlProperties& p) {
  p.ObjectType = FormControlObjectType(reader.GetAttribute(u"objectType"));
  p.Checked = FormControlCheckState(reader.GetAttribute(u"checked"));
  p.DropLines = reader.GetAttributeAsInt(u"dropLines", -1);
  p.Dx = reader.GetAttributeAsInt(u"dx", -1);
  p.FmlaLink = reader.GetAttribute(u"fmlaLink");
  p.FmlaRange = reader.GetAttribute(u"fmlaRange");
  // A text box writes its text formula as fmlaTxbx. It lands in FmlaLink only when no fmlaLink is
  // present.
  if (p.FmlaLink.empty()) p.FmlaLink = reader.GetAttribute(u"fmlaTxbx");
  p.Horiz = reader.GetAttributeAsBool(u"horiz", false);
  p.Inc = reader.GetAttributeAsInt(u"inc", 1);
  p.LockText = reader.GetAttributeAsBool(u"lockText", false);
  p.Max = reader.GetAttributeAsInt(u"max", 0);
  p.Min = reader.GetAttributeAsInt(u"min", 0);
  p.MultiSel = ReadMultiSelection(reader.GetAttribute(u"multiSel"));
  // Stored inverted, so an element without noThreeD reads as 3-D. The writer emits noThreeD="1"
  // only for flat controls.
  p.ThreeD = !reader.GetAttributeAsBool(u"noThreeD", false);
  p.Page = reader.GetAttributeAsInt(u"page", -1);
  p.Sel = reader.GetAttributeAsInt(u"sel", -1);
  p.SelType = FormControlSelectionType(reader.GetAttribute(u"seltype"));
  p.Val = reader.GetAttributeAsInt(u"val", -1);
  // The list items and any other child are read and dropped.
  ReadChildren(reader, [&] { reader.SkipTag(); });
}

// Parses a whole ctrlProp part held in memory with a non-strict reader and the x14 main namespace.
// The stream is rewound first so the reader starts at the first byte.
void ReadXlsxFormControlPart(const std::vector<uint8_t>& data, TFormControlProperties& properties) {
  plat::TMemoryStream stream(data);
  stream.SetPosition(0);
  std::unique_ptr<TOpenXmlReader> reader = TOpenXmlReader::CreateStreamReader(stream, false);
  reader->SetMainNamespace(kX14MainNamespace);
  xlsxcontrols::ReadFormControlRoots(*reader, properties);
}

// The boolean defaults match what WriteXlsxControlEntries leaves out: it writes locked,
// defaultSize, print and the auto flags only when they are off. An absent attribute therefore
// reads back as on. dde is read only for embedded objects.
void ReadXlsxObjectPr(TOpenXmlReader& reader, const TXlsxControlsContext& context, bool isOle,
                      TControlProperties& p) {
  p.Locked = reader.GetAttributeAsBool(u"locked", true);
  p.DefaultSize = reader.GetAttributeAsBool(u"defaultSize", true);
  p.Print = reader.GetAttributeAsBool(u"print", true);
  p.Disabled = reader.GetAttributeAsBool(u"disabled", false);
  p.RecalcAlways = reader.GetAttributeAsBool(u"recalcAlways", false);
  p.UiObject = reader.GetAttributeAsBool(u"uiObject", false);
  p.AutoFill = reader.GetAttributeAsBool(u"autoFill", true);
  p.AutoLine = reader.GetAttributeAsBool(u"autoLine", true);
  p.AutoPict = reader.GetAttributeAsBool(u"autoPict", true);
  p.Macro = reader.GetAttribute(u"macro");
  p.AltText = reader.GetAttribute(u"altText");
  p.LinkedCell = reader.GetAttribute(u"linkedCell");
  p.ListFillRange = reader.GetAttribute(u"listFillRange");
  p.Cf = ControlClipboardFormat(reader.GetAttribute(u"cf"));
  if (isOle) p.Dde = reader.GetAttributeAsBool(u"dde", false);
  // The picture is read through the sheet part. ImagePath is resolved against that part's own
  // name, so a relative target such as "../media/x.emf" becomes a package path.
  const plat::UString relId = plat::Trim(reader.GetRelAttribute(u"id"));
  if (!relId.empty() && context.SheetPart != nullptr) {
    plat::UString target;
    context.SheetPart->ReadRelatedPart(relId, 0, p.ImageData, target, p.ImageContentType, 0);
    if (target == xlsxcontrols::kNullTarget) {
      p.ImageData.clear();
      p.ImageContentType.clear();
    } else if (!target.empty()) {
      p.ImagePath = ResolveRelationshipTarget(context.SheetPart->CurrentPartName(), target);
    }
  }
  // Only an anchor child is handed on, and only when the context supplies ReadAnchor. Without
  // ReadAnchor the anchor is skipped like any other child.
  ReadChildren(reader, [&] {
    if (reader.GetTagName() == u"anchor" && context.ReadAnchor)
      context.ReadAnchor(reader, p);
    else
      reader.SkipTag();
  });
}

// A missing shapeId reads as -1. The OLE-only attributes are read only when the definition was not
// created as a control.
void ReadXlsxControlEntry(TOpenXmlReader& reader, const TXlsxControlsContext& context, TControlDefinition& d) {
  d.ShapeId = reader.GetAttributeAsInt(u"shapeId", -1);
  if (!d.IsControl) {
    d.ProgId = reader.GetAttribute(u"progId");
    d.Link = reader.GetAttribute(u"link");
    d.ShowAsIcon = OleShownAsIcon(reader.GetAttribute(u"dvAspect"));
    d.OleUpdate = reader.GetAttribute(u"oleUpdate");
    d.AutoLoad = reader.GetAttributeAsBool(u"autoLoad", false);
  }
  const plat::UString relId = plat::Trim(reader.GetRelAttribute(u"id"));
  if (!relId.empty() && context.SheetPart != nullptr) {
    TOpenXmlReader& part = *context.SheetPart;
    // A ctrlProp relationship is parsed into form control properties. Any other relationship, such
    // as an OLE object or an ActiveX part, is kept as its raw parts tree.
    if (part.GetRelationshipType(relId) == kCtrlPropRelationshipType) {
      auto properties = std::make_unique<TFormControlProperties>();
      ReadXlsxRelatedPart(part, relId, kX14MainNamespace,
                          [&] { xlsxcontrols::ReadFormControlRoots(part, *properties); });
      d.FormControlProperties = std::move(properties);
    } else {
      // An OLE object or an ActiveX control: its part and what it refers
      // to, written back as read.
      d.Parts = part.ReadPartsAndRelationships(relId);
    }
  }
  d.Name = reader.GetAttribute(u"name");
  ReadChildren(reader, [&] {
    const plat::UStringView tag = reader.GetTagName();
    // Both property elements are read the same way. isOle follows the definition kind, and a
    // second property element replaces the first.
    if (tag == u"controlPr" || tag == u"objectPr") {
      auto properties = std::make_unique<TControlProperties>();
      ReadXlsxObjectPr(reader, context, !d.IsControl, *properties);
      d.ControlProperties = std::move(properties);
    } else {
      reader.SkipTag();
    }
  });
}

// Each control or oleObject child becomes one definition, added to the legacy info in document
// order. The tag decides IsControl.
void ReadXlsxControls(TOpenXmlReader& reader, const TXlsxControlsContext& context, TLegacyInfo& legacy) {
  ReadChildren(reader, [&] {
    const plat::UStringView tag = reader.GetTagName();
    if (tag != u"control" && tag != u"oleObject") {
      reader.SkipTag();
      return;
    }
    auto definition = std::make_unique<TControlDefinition>(tag == u"control");
    ReadXlsxControlEntry(reader, context, *definition);
    legacy.AddControl(std::move(definition));
  });
}

// The kept fragment has no namespace declarations of its own, so it is wrapped in a root that
// declares them before parsing. Strictness follows the sheet part. Without a sheet part the
// transitional namespaces are used.
void ReadXlsxControlsXml(const plat::UString& xml, const TXlsxControlsContext& context, TLegacyInfo& legacy) {
  const bool strict = context.SheetPart != nullptr && context.SheetPart->Namespaces().Strict();
  const TOpenXmlNamespaces& namespaces = GetOpenXmlNamespaces(strict);
  // The kept element stood in the sheet part's namespaces: a root declares
  // the main one and the prefix its blocks require.
  const std::string utf8 = "<kept xmlns=\"" + plat::ToUtf8(namespaces[TOfficeNamespace::SpreadsheetMain]) +
                           "\" xmlns:x14=\"" + plat::ToUtf8(kX14MainNamespace) + "\">" + plat::ToUtf8(xml) +
                           "</kept>";
  plat::TMemoryStream stream(plat::TBytes(utf8.begin(), utf8.end()));
  stream.SetPosition(0);
  std::unique_ptr<TOpenXmlReader> reader = TOpenXmlReader::CreateStreamReader(stream, strict);
  reader->SetMainNamespace(namespaces[TOfficeNamespace::SpreadsheetMain]);
  reader->PushFileFormat(TSpreadsheetFormat::v2013);
  // Moves onto the wrapping root. An empty stream reads nothing.
  if (!reader->NextTag()) return;
  // Only controls and oleObjects lists directly under the root are read. Any other child is
  // skipped.
  ReadChildren(*reader, [&] {
    const plat::UStringView tag = reader->GetTagName();
    if (tag == u"controls" || tag == u"oleObjects")
      ReadXlsxControls(*reader, context, legacy);
    else
      reader->SkipTag();
  });
}

// ---- writing ------------------------------------------------------------------

namespace xlsxcontrolswriter {

// These namespaces are declared inline in the raw XML below, so the enclosing part does not have
// to declare them.
constexpr char kMcNamespace[] = "http://schemas.openxmlformats.org/markup-compatibility/2006";
constexpr char kXdrNamespace[] = "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";

// The entries are built as UTF-8 text, so every attribute value is escaped and converted on the
// way in.
std::string Esc(plat::UStringView text) { return XmlEscapedUtf8(text); }
std::string Num(int64_t value) { return std::to_string(value); }

// "objectType": the VML names but for the check box's.
const char* FormControlTypeName(int32_t type) {
  // Types 8 and the note type get no name. XlsxFormControlPrXml raises an error when this returns
  // nothing.
  if (type == 11) return "CheckBox";
  return type == 8 || type == kVmlNoteType ? nullptr : VmlObjectTypeName(type);
}

// Opens an AlternateContent whose Choice requires x14 and declares both prefixes on the spot. The
// caller must close it with </mc:Choice></mc:AlternateContent>.
std::string AlternateStart() {
  return std::string("<mc:AlternateContent xmlns:mc=\"") + kMcNamespace + "\"><mc:Choice xmlns:x14=\"" +
         plat::ToUtf8(kX14MainNamespace) + "\" Requires=\"x14\">";
}

// "anchor": the moving flags by the anchor type, and the two corners with
// their offsets in EMU.
std::string AnchorXml(const TClientAnchor& anchor, IRowColSize& sizes) {
  // AnchorFlags 0 writes both moving flags and 2 writes only moveWithCells. Any other value writes
  // neither.
  std::string out = "<anchor";
  if (anchor.AnchorFlags == 0) out += " moveWithCells=\"1\" sizeWithCells=\"1\"";
  if (anchor.AnchorFlags == 2) out += " moveWithCells=\"1\"";
  out += std::string(" xmlns:xdr=\"") + kXdrNamespace + "\">";
  // Columns and rows are stored 1-based and written 0-based, and offsets are multiplied by 9525.
  // For example, Col1 3 with an offset of 10 gives
  // <xdr:col>2</xdr:col><xdr:colOff>95250</xdr:colOff>.
  auto corner = [&](const char* name, int32_t col, int64_t colOff, int32_t row, int64_t rowOff) {
    out += std::string("<") + name + "><xdr:col>" + Num(col - 1) + "</xdr:col><xdr:colOff>" + Num(colOff * 9525) +
           "</xdr:colOff><xdr:row>" + Num(row - 1) + "</xdr:row><xdr:rowOff>" + Num(rowOff * 9525) +
           "</xdr:rowOff></" + name + ">";
  };
  corner("from", anchor.Col1, anchor.GetDx1Points(sizes), anchor.Row1, anchor.GetDy1Points(sizes));
  corner("to", anchor.Col2, anchor.GetDx2Points(sizes), anchor.Row2, anchor.GetDy2Points(sizes));
  return out + "</anchor>";
}

}  // namespace xlsxcontrolswriter

// Type 20 counts only when it is neither a UI drop-down nor an autofilter's.
bool IsXlsxFormControl(const TMsObj& obj) {
  switch (obj.GetObjType()) {
    case 7: case 11: case 12: case 14: case 16: case 17: case 18: case 19: return true;
    case 20: return !obj.IsUIDropDown() && !obj.IsAutoFilter();
    default: return false;
  }
}

// Writes either the OLE list or the controls list. Each relationship takes the next counter
// number, and the last number used is returned. Relationships that still need a part are recorded
// in saves for WriteXlsxCtrlPropsParts.
int32_t WriteXlsxControlEntries(const TXlsxVmlWriteContext& context, TSheet& sheet,
                                const std::vector<TXlsxLegacyObject>& objects, bool ole, plat::UStringView sheetPart,
                                int32_t relCounter, std::vector<TControlSaveInfo>& saves) {
  using namespace xlsxcontrolswriter;
  TOpenXmlWriter& writer = *context.Writer;
  std::vector<const TXlsxLegacyObject*> entries;
  bool activeX = false;
  for (const TXlsxLegacyObject& object : objects) {
    const TMsObj& obj = *object.Obj;
    // Objects without a positive shape id are left out, since an entry has to point at its shape.
    if (object.ShapeId <= 0) continue;
    const bool isOle = obj.IsOleObject();
    const bool isControl = obj.IsActiveX() || IsXlsxFormControl(obj);
    if (ole ? !isOle : !isControl) continue;
    // One ActiveX control among the entries is enough to leave the controls list unwrapped.
    activeX = activeX || obj.IsActiveX();
    entries.push_back(&object);
  }
  // Nothing is written and no number is used when no object qualifies.
  if (entries.empty()) return relCounter;
  const std::shared_ptr<RowColSize> sizes =
      RowColSize::Create(context.ScreenScaling, sheet, context.RowColSizeFactor1, context.RowColSizeFactor2);
  IFormulaCellList* cells = sheet.Cells.get();
  // Form controls alone wrap the list; embedded objects always do.
  const bool wrapped = ole || !activeX;
  std::string out;
  if (wrapped) out += AlternateStart();
  out += ole ? "<oleObjects>" : "<controls>";
  for (const TXlsxLegacyObject* object : entries) {
    const TEscherOPTRecord& opt = *object->Opt;
    const TMsObj& obj = *object->Obj;
    const TPartsAndRelationships* parts = obj.GetRelationships();
    const bool formControl = IsXlsxFormControl(obj);
    // The entry's element without its end: its attributes and relationship.
    std::string entry = ole ? "<oleObject" : "<control";
    if (ole) {
      if (!obj.OleProgId.empty()) entry += " progId=\"" + Esc(obj.OleProgId) + "\"";
      if (obj.IsIcon()) entry += " dvAspect=\"DVASPECT_ICON\"";
      if (!obj.OleLink.empty()) entry += " link=\"" + Esc(obj.OleLink) + "\"";
      if (!obj.OleUpdate.empty()) entry += " oleUpdate=\"" + Esc(obj.OleUpdate) + "\"";
      if (obj.IsAutoLoad()) entry += " autoLoad=\"1\"";
    } else {
      // Controls carry the shape's name; embedded objects carry their OLE attributes instead.
      entry += " name=\"" + Esc(opt.GetShapeName()) + "\"";
    }
    entry += " shapeId=\"" + Num(object->ShapeId) + "\"";
    // A form control always takes a relationship and is saved with null parts, which makes
    // WriteXlsxCtrlPropsParts generate its ctrlProp part. Other objects take one only when they
    // have kept parts. The entry's number is taken before the picture's.
    if (parts != nullptr || formControl) {
      ++relCounter;
      entry += " r:id=\"" + Esc(writer.GetRelId(relCounter)) + "\"";
      saves.push_back(TControlSaveInfo{relCounter, &opt, formControl ? nullptr : parts});
    }
    // Flags are written only when they differ from the reader's defaults.
    std::string properties = ole ? "<objectPr" : "<controlPr";
    if (!obj.IsLocked()) properties += " locked=\"0\"";
    if (!obj.IsDefaultSize()) properties += " defaultSize=\"0\"";
    if (!obj.IsPrinted()) properties += " print=\"0\"";
    if (obj.IsDisabled()) properties += " disabled=\"1\"";
    if (!obj.IsAutoFill()) properties += " autoFill=\"0\"";
    if (!obj.IsAutoLine()) properties += " autoLine=\"0\"";
    if (!obj.IsAutoPict()) properties += " autoPict=\"0\"";
    // The macro formula comes first; the macro text kept from reading is used only when there is
    // no formula.
    plat::UString macro = XlsxObjectFormulaText(obj.GetMacro(cells));
    if (macro.empty()) macro = obj.KeptMacro;
    if (!macro.empty()) properties += " macro=\"" + Esc(macro) + "\"";
    // The picture file name stands in when the shape has no description.
    plat::UString alt = opt.GetDescription();
    if (alt.empty()) alt = opt.GetPictureFileName();
    if (!alt.empty()) properties += " altText=\"" + Esc(alt) + "\"";
    if (ole && obj.IsDde()) properties += " dde=\"1\"";
    // Only ActiveX controls carry linkedCell and listFillRange here. Form controls write the same
    // links as fmlaLink and fmlaRange in their ctrlProp part.
    if (obj.IsActiveX()) {
      const plat::UString linked = XlsxObjectFormulaText(obj.GetCellLink(cells));
      if (!linked.empty()) properties += " linkedCell=\"" + Esc(linked) + "\"";
      const plat::UString range = XlsxObjectFormulaText(obj.GetInputRangeText(cells));
      if (!range.empty()) properties += " listFillRange=\"" + Esc(range) + "\"";
    }
    // The picture relationship is added at once with the image type, under the next counter
    // number.
    const plat::UString picture = XlsxShapePicturePart(context, opt, false);
    if (!picture.empty()) {
      ++relCounter;
      properties += " r:id=\"" + Esc(writer.GetRelId(relCounter)) + "\"";
      writer.AddPackageRelationship(sheetPart, UriMakeRelative(sheetPart, picture), writer.GetRelId(relCounter),
                                    writer.Namespaces()[TOfficeNamespace::RelImage], 0);
    }
    // Without an anchor the properties element closes itself.
    properties += object->Anchor.IsNull() ? "/>" : ">" + AnchorXml(object->Anchor, *sizes) +
                                                       (ole ? "</objectPr>" : "</controlPr>");
    const std::string end = ole ? "</oleObject>" : "</control>";
    // Each entry gets its own x14 Choice. Only embedded objects and ActiveX controls also get a
    // Fallback with the bare entry element, which has no properties.
    out += AlternateStart() + entry + ">" + properties + end + "</mc:Choice>";
    if (ole || obj.IsActiveX()) out += "<mc:Fallback>" + entry + "/></mc:Fallback>";
    out += "</mc:AlternateContent>";
  }
  out += ole ? "</oleObjects>" : "</controls>";
  // Closes the wrapper opened by AlternateStart when the list was wrapped.
  if (wrapped) out += "</mc:Choice></mc:AlternateContent>";
  writer.WriteRaw(plat::FromUtf8(out));
  return relCounter;
}

// Builds the root element of a ctrlProp part. Each attribute is written only for the object types
// and states that use it, and values equal to the reader's defaults are left out.
std::string XlsxFormControlPrXml(TSheet& sheet, const TEscherOPTRecord& options) {
  using namespace xlsxcontrolswriter;
  TMsObj* obj = options.GetMsObj();
  const int32_t type = obj != nullptr ? obj->GetObjType() : -1;
  const char* name = FormControlTypeName(type);
  // An object type without a name stops the write before any of the object's data is used.
  if (name == nullptr) DzvRaiseCoreError(0);
  IFormulaCellList* cells = sheet.Cells.get();
  // Scroll data gates dx, horiz, inc, max, min, page and val.
  const bool scroll = obj->HasScrollBarData();
  const TSpinProperties spin = scroll ? obj->GetSpinProperties() : TSpinProperties();
  // Combo properties are fetched only for types 18 and 20. Their presence also gates sel.
  const std::unique_ptr<TComboBoxProperties> list =
      (type == 18 || type == 20) ? obj->GetComboBoxProperties() : nullptr;
  const TTXO* txo = options.GetTXO();
  std::string out = "<formControlPr xmlns=\"" + plat::ToUtf8(kX14MainNamespace) + "\" objectType=\"" + name + "\"";
  if (type == 11 || type == 12) {
    const int32_t state = obj->GetCheckBoxState();
    if (state == 1) out += " checked=\"Checked\"";
    if (state == 2) out += " checked=\"Mixed\"";
  }
  // Only positive line counts other than 8 are written. When the attribute is absent the reader
  // takes -1.
  if (type == 20 && list && list->DropLines > 0 && list->DropLines != 8)
    out += " dropLines=\"" + Num(list->DropLines) + "\"";
  if (type == 20) out += " dropStyle=\"combo\"";
  if (scroll) out += " dx=\"" + Num(spin.Dx) + "\"";
  if (type == 12 && obj->IsFirstRadioButton()) out += " firstButton=\"1\"";
  if (type == 11 || type == 12 || type == 16 || type == 17 || type == 18 || type == 20) {
    const plat::UString link = XlsxObjectFormulaText(obj->GetCellLink(cells));
    if (!link.empty()) out += " fmlaLink=\"" + Esc(link) + "\"";
  }
  if (type == 18 || type == 20) {
    const plat::UString range = XlsxObjectFormulaText(obj->GetInputRangeText(cells));
    if (!range.empty()) out += " fmlaRange=\"" + Esc(range) + "\"";
  }
  // The text box's formula goes to fmlaTxbx, which the reader folds into FmlaLink.
  if (type == 14 && txo != nullptr) {
    const plat::UString text = XlsxObjectFormulaText(txo->GetFormulaText());
    if (!text.empty()) out += " fmlaTxbx=\"" + Esc(text) + "\"";
  }
  if (type == 17 && scroll && spin.Horizontal) out += " horiz=\"1\"";
  // An increment of 1 is left out, matching the reader's default of 1.
  if ((type == 16 || type == 17) && scroll && spin.Incr != 1) out += " inc=\"" + Num(spin.Incr) + "\"";
  if ((type == 7 || type == 11 || type == 12 || type == 14) && txo != nullptr && txo->GetLockText())
    out += " lockText=\"1\"";
  if ((type == 16 || type == 17) && scroll) {
    if (spin.Max != 0) out += " max=\"" + Num(spin.Max) + "\"";
    if (spin.Min != 0) out += " min=\"" + Num(spin.Min) + "\"";
  }
  // A multi-select list writes its selection and, further down, seltype="multi".
  if (type == 18 && obj->GetSelectionType() == 1) {
    const plat::UString multi = WriteMultiSelection(obj->GetSelection());
    if (!multi.empty()) out += " multiSel=\"" + Esc(multi) + "\"";
  }
  // Types 7 and 14 never write noThreeD.
  if (type != 7 && type != 14 && !obj->Is3D()) out += " noThreeD=\"1\"";
  if ((type == 16 || type == 17) && scroll) out += " page=\"" + Num(spin.Page) + "\"";
  if (list) {
    // sel is written for every object with combo properties, even with no selection made.
    out += " sel=\"" + Num(obj->GetSelectedIndex()) + "\"";
    if (type == 18 && obj->GetSelectionType() == 1) out += " seltype=\"multi\"";
    if (type == 18 && obj->GetSelectionType() == 2) out += " seltype=\"extend\"";
  }
  if (scroll) out += " val=\"" + Num(obj->GetScrollValue(false, 0)) + "\"";
  return out + "/>";
}

// Must run after WriteXlsxControlEntries. The relationship ids are rebuilt from the saved numbers
// with GetRelId, so they match the r:id values already written in the entries.
void WriteXlsxCtrlPropsParts(const TXlsxVmlWriteContext& context, TXlsxKeptSheetPartsWriter& keptParts,
                             TSheet& sheet, plat::UStringView sheetPart, const std::vector<TControlSaveInfo>& saves) {
  TOpenXmlWriter& writer = *context.Writer;
  for (const TControlSaveInfo& save : saves) {
    const plat::UString relId = writer.GetRelId(save.RelationshipNumber);
    // Kept parts are written back as a tree under the same relationship id.
    if (save.Parts != nullptr) {
      keptParts.WriteTree(relId, sheetPart, *save.Parts);
      continue;
    }
    // The XML declaration and a CRLF precede the generated root.
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n" +
                            XlsxFormControlPrXml(sheet, *save.Options);
    // The part number comes from the kept-parts writer, and the writer makes the name unique. For
    // example, a next number of 3 gives "/xl/ctrlProps/ctrlProp3.xml" unless that name is taken.
    const plat::UString name = writer.MakeUniquePartName(
        u"/xl/ctrlProps/ctrlProp" + plat::IntToStr(keptParts.NextPartNumber(u"/xl/ctrlProps/ctrlProp")) + u".xml");
    // The relationship runs from the sheet part to the new part under the id already written in
    // the entry.
    writer.AddPackageRelationship(sheetPart, UriMakeRelative(sheetPart, name), relId, kCtrlPropRelationshipType, 0);
    // The part is stored as the UTF-8 bytes of the text built above.
    writer.WritePart(name, kCtrlPropContentType, plat::TBytes(xml.begin(), xml.end()));
  }
}

}  // namespace dzv
