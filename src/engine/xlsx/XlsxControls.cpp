// The "oleObjects" and "controls" entries of a sheet part read into the
// control definitions of the sheet's legacy drawing.

#include "engine/xlsx/XlsxControls.h"

#include <memory>
#include <string>
#include <utility>

#include "engine/containers/OpenXmlReader.h"
#include "engine/containers/FutureStorage.h"
#include "engine/containers/OpenXmlNamespaces.h"
#include "engine/drawingrecords/FormControlDefinitions.h"
#include "engine/xlsx/XlsxChildren.h"
#include "engine/xlsx/XlsxVml.h"
#include "platform/rtl/Stream.h"

namespace dzv {

namespace xlsxcontrols {

constexpr char16_t kNullTarget[] = u"NULL";

// The "formControlPr" roots of the part the reader stands in.
void ReadFormControlRoots(TOpenXmlReader& reader, TFormControlProperties& properties) {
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

void ReadXlsxFormControlPr(TOpenXmlReader& reader, TFormControlProperties& p) {
  p.ObjectType = FormControlObjectType(reader.GetAttribute(u"objectType"));
  p.Checked = FormControlCheckState(reader.GetAttribute(u"checked"));
  p.DropLines = reader.GetAttributeAsInt(u"dropLines", -1);
  p.Dx = reader.GetAttributeAsInt(u"dx", -1);
  p.FmlaLink = reader.GetAttribute(u"fmlaLink");
  p.FmlaRange = reader.GetAttribute(u"fmlaRange");
  if (p.FmlaLink.empty()) p.FmlaLink = reader.GetAttribute(u"fmlaTxbx");
  p.Horiz = reader.GetAttributeAsBool(u"horiz", false);
  p.Inc = reader.GetAttributeAsInt(u"inc", 1);
  p.LockText = reader.GetAttributeAsBool(u"lockText", false);
  p.Max = reader.GetAttributeAsInt(u"max", 0);
  p.Min = reader.GetAttributeAsInt(u"min", 0);
  p.MultiSel = ReadMultiSelection(reader.GetAttribute(u"multiSel"));
  p.ThreeD = !reader.GetAttributeAsBool(u"noThreeD", false);
  p.Page = reader.GetAttributeAsInt(u"page", -1);
  p.Sel = reader.GetAttributeAsInt(u"sel", -1);
  p.SelType = FormControlSelectionType(reader.GetAttribute(u"seltype"));
  p.Val = reader.GetAttributeAsInt(u"val", -1);
  // The list items and any other child are read and dropped.
  ReadChildren(reader, [&] { reader.SkipTag(); });
}

void ReadXlsxFormControlPart(const std::vector<uint8_t>& data, TFormControlProperties& properties) {
  plat::TMemoryStream stream(data);
  stream.SetPosition(0);
  std::unique_ptr<TOpenXmlReader> reader = TOpenXmlReader::CreateStreamReader(stream, false);
  reader->SetMainNamespace(kX14MainNamespace);
  xlsxcontrols::ReadFormControlRoots(*reader, properties);
}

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
  ReadChildren(reader, [&] {
    if (reader.GetTagName() == u"anchor" && context.ReadAnchor)
      context.ReadAnchor(reader, p);
    else
      reader.SkipTag();
  });
}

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
    if (tag == u"controlPr" || tag == u"objectPr") {
      auto properties = std::make_unique<TControlProperties>();
      ReadXlsxObjectPr(reader, context, !d.IsControl, *properties);
      d.ControlProperties = std::move(properties);
    } else {
      reader.SkipTag();
    }
  });
}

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
  if (!reader->NextTag()) return;
  ReadChildren(*reader, [&] {
    const plat::UStringView tag = reader->GetTagName();
    if (tag == u"controls" || tag == u"oleObjects")
      ReadXlsxControls(*reader, context, legacy);
    else
      reader->SkipTag();
  });
}

}  // namespace dzv
