// The description of a shape and its group members, and the text of
// objects: set in the text box and in the DrawingML text so that both agree.

#include <atomic>

#include "engine/core/DzvFont.h"
#include "engine/core/WorkbookApi.h"
#include "engine/drawing/TxPr.h"
#include "engine/drawingrecords/ClientAnchorRecords.h"
#include "engine/drawingrecords/ClientDataRecords.h"
#include "engine/drawingrecords/DrawingObjects.h"
#include "engine/drawingrecords/EscherOPT.h"
#include "engine/drawingrecords/MsObj.h"
#include "engine/drawingrecords/RuleRecords.h"
#include "engine/drawingrecords/ShapePresets.h"
#include "engine/drawingrecords/ShapeRecords.h"
#include "engine/drawingrecords/TextBoxData.h"
#include "engine/drawingrecords/XlsxShapeRecord.h"

namespace dzv {

namespace {

IDrawingWorkbook* TextWorkbook(IWorkbookApi* workbook) { return DrawingWorkbookOf(workbook); }

// This is the font put at the start of the caption text of some controls: the default font, with
// its name and Size20 changed.
TDzvFont CaptionFont() {
  TDzvFont font = TDzvFont::Default();
  font.Name = u"Tahoma";
  font.Size20 = 160;
  return font;
}

// text's characters with run as their only run; an empty text stays empty,
// so that emptying a text removes its box.
TRichString WithOneRun(const TRichString& text, const TRTFRun& run) {
  if (text.GetLength() == 0) return TRichString();
  // Only run's font is kept, and it is placed at character 0; the start that run had is ignored.
  return TRichString::CreateWithRuns(text.GetValue(), TRTFRunArray{TRTFRun::Create(0, run.Font)});
}

// Returns null for a record that is not a client text box, or whose client data is not a TTXO.
TTXO* TextBoxData(TEscherRecord* record) {
  auto* box = dynamic_cast<TEscherClientTextBoxRecord*>(record);
  return box != nullptr ? dynamic_cast<TTXO*>(box->ClientData.get()) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Shape descriptions

namespace {
// Null until SetShapeGeomXmlWriter stores a writer. While it is null, ReadShape leaves
// ShapeGeomXml unset.
std::atomic<TShapeGeomXmlWriter> shapeGeomXmlWriter{nullptr};
}  // namespace

void SetShapeGeomXmlWriter(TShapeGeomXmlWriter writer) { shapeGeomXmlWriter.store(writer); }

TShapeGeomRef ResolvePresetGeometry(const TShapeGeomRef& geometry) {
  // A null geometry and an unnamed one both give null.
  if (!geometry || geometry->GetName().empty()) return nullptr;
  TShapeGeomRef preset;
  // A name found among the presets is instantiated with this geometry's adjust values. An unknown
  // name, or a null preset, returns the geometry unchanged.
  if (TShapePresets::ShapeList().TryGetValue(geometry->GetName(), preset) && preset)
    return preset->InstantiateWith(geometry->GetAvList());
  return geometry;
}

TShapePropertiesRef TSheetDrawingObjects::GetShapeProperties(IWorkbookApi* workbook,
                                                             const TEscherContainerRecord* container, bool geometry,
                                                             const plat::UString& path) const {
  TShapePropertiesRef out = TShapeProperties::CreateIntf();
  out->ObjectPath = path;
  // A null container gives properties that carry only the path.
  if (container == nullptr) return out;
  // groupCoords is passed by reference to each OPT's anchor reading. Each member gets its own
  // copy, so one member's changes do not reach its siblings.
  std::vector<int64_t> groupCoords;
  ReadShape(workbook, *container, geometry, path, groupCoords, *out);
  return out;
}

void TSheetDrawingObjects::ReadShape(IWorkbookApi* workbook, const TEscherContainerRecord& container, bool geometry,
                                     const plat::UString& path, std::vector<int64_t>& groupCoords,
                                     TShapeProperties& out) const {
  if (dynamic_cast<const TEscherSpgrContainerRecord*>(&container) != nullptr) {
    // A group: its first child is its own shape, the members follow.
    const TEscherRecordList& children = container.ContainedRecords;
    if (children.Count() == 0) return;
    // The group's own shape is read into out with the shared coordinates. Members copy those
    // coordinates only afterwards, so they see whatever that reading left in them.
    if (const auto* own = dynamic_cast<const TEscherContainerRecord*>(children[0]))
      ReadShape(workbook, *own, geometry, path, groupCoords, out);
    for (int32_t i = 1; i < children.Count(); ++i) {
      const auto* member = dynamic_cast<const TEscherContainerRecord*>(children[i]);
      if (member == nullptr) continue;
      TShapePropertiesRef child = TShapeProperties::CreateIntf();
      // A member's path adds a backslash and its index among the children; for example member 2
      // under "0" becomes "0\2". Index 0 is never a member.
      const plat::UString childPath = path + u"\\" + plat::IntToStr(i);
      child->ObjectPath = childPath;
      std::vector<int64_t> coords = groupCoords;
      ReadShape(workbook, *member, geometry, childPath, coords, *child);
      out.AddChild(std::move(child));
    }
    return;
  }

  const auto* shape = dynamic_cast<const TEscherSpContainerRecord*>(&container);
  // Set by client data that holds graphic XML. An OPT read later then keeps the shape hidden, and
  // client data read later hides it anyway.
  bool fallback = false;
  plat::UString hyperlinkText;
  for (int32_t i = 0; i < container.ContainedRecords.Count(); ++i) {
    TEscherRecord* record = container.ContainedRecords[i];
    if (const auto* opt = dynamic_cast<const TEscherOPTRecord*>(record)) {
      TClientAnchor anchor;
      TChildAnchor child;
      opt->GetAnchors(groupCoords, anchor, child);
      // A client anchor is stored only for a shape container that has one; the child anchor is
      // always stored.
      if (shape != nullptr && shape->ClientAnchor != nullptr) out.ClientAnchor = anchor;
      out.ChildAnchor = child;
      out.ShapeName = opt->GetShapeName();
      out.Visible = opt->IsVisible() && !fallback;
      // The first geometry found wins, so an xlsx shape record read later does not replace the
      // OPT's geometry.
      if (geometry && !out.ShapeGeom) out.ShapeGeom = opt->GetShapeGeom();
      // The geometry as DrawingML text: the kept one, else the preset of
      // the shape type with the table's adjust values.
      if (geometry)
        if (const TShapeGeomXmlWriter writeXml = shapeGeomXmlWriter.load())
          out.ShapeGeomXml = writeXml(opt->GetGeometryForXlsx(workbook));
      out.ShapeFill = opt->GetFillForXlsx(workbook);
      out.ShapeLine = opt->GetLineForXlsx(workbook);
      out.ShapeFont = opt->GetFontRef(workbook);
      const TTxPr txPr = opt->GetTxPr(workbook);
      out.Text = txPr.RichText;
      if (geometry) {
        out.ShapeOptions = opt->GetShapeOptions();
        if (const TEscherConnectorRuleRecord* rule = opt->GetConnectorRule()) {
          if (rule->StartShape != nullptr)
            out.StartConnection = TShapeConnectionRef::Create(rule->StartShape->GetShapeId(), rule->StartSite());
          if (rule->EndShape != nullptr)
            out.EndConnection = TShapeConnectionRef::Create(rule->EndShape->GetShapeId(), rule->EndSite());
        }
      }
      // RotateText is the opposite of Upright, and it is changed only when the text properties
      // carry a body.
      if (txPr.BodyPr.HasValue) out.RotateText = !txPr.BodyPr.Upright;
    } else if (auto* kept = dynamic_cast<TEscherXlsxShapeRecord*>(record)) {
      // A table holding only a tooltip read no text body to say it.
      if (kept->GetTextProperties(workbook).BodyPr.HasValue) out.RotateText = kept->GetRotateTextWithShape(workbook);
      hyperlinkText = kept->GetTooltip(workbook);
      // The kept geometry is used only when no OPT gave one before it.
      if (geometry && !out.ShapeGeom) out.ShapeGeom = ResolvePresetGeometry(kept->GetGeometry(workbook));
    } else if (const auto* sp = dynamic_cast<const TEscherSpRecord*>(record)) {
      const uint32_t flags = sp->GetFlags();
      out.ShapeId = sp->GetShapeId();
      out.ShapeType = sp->GetShapeType();
      out.FlipH = (flags & TEscherSpRecord::kFlipH) != 0;
      out.FlipV = (flags & TEscherSpRecord::kFlipV) != 0;
      out.IsConnector = (flags & TEscherSpRecord::kConnector) != 0;
    } else if (TTXO* txo = TextBoxData(record)) {
      // Text from the box replaces the OPT's text only when the OPT gave none, or when the box
      // takes its text from a formula.
      if (out.Text.IsEmpty() || txo->LinkFormula)
        out.Text = TDrawingRichString::FromRichString(txo->GetRichText(workbook), TextWorkbook(workbook),
                                                      HAlignToDrawingAlignment(txo->GetHAlignment()));
      out.TextFlags = txo->Options;
      out.TextRotation = txo->Rotation;
    } else if (const auto* data = dynamic_cast<const TEscherClientDataRecord*>(record)) {
      const TMsObj* obj = data->Obj();
      if (obj == nullptr) continue;
      out.ObjectType = obj->GetObjType();
      // An object with graphic XML is marked as a fallback and hidden, whatever the OPT said
      // before it.
      if (obj->HasGraphicXml()) {
        fallback = true;
        out.Visible = false;
      }
      out.Print = obj->IsPrinted();
      out.IsActiveX = obj->IsControl();
      out.IsOleObject = obj->IsOleObject();
      // Object type 25 is counted as internal, along with auto filter objects.
      out.IsInternal = obj->IsAutoFilter() || obj->GetObjType() == 25;
    } else if (const auto* member = dynamic_cast<const TEscherContainerRecord*>(record)) {
      // A nested container is read like a group member, with its path from its index and a copy of
      // the coordinates.
      TShapePropertiesRef child = TShapeProperties::CreateIntf();
      const plat::UString childPath = path + u"\\" + plat::IntToStr(i);
      child->ObjectPath = childPath;
      std::vector<int64_t> coords = groupCoords;
      ReadShape(workbook, *member, geometry, childPath, coords, *child);
      out.AddChild(std::move(child));
    }
  }
  // The tooltip the tertiary table keeps goes back on the shape's hyperlink.
  constexpr TShapeOption kShapeHyperlinkOption = 898;
  // The tooltip is applied only in geometry mode, when a kept shape record gave one and an OPT
  // gave shape options. A shape with no hyperlink gets no tooltip.
  if (geometry && !hyperlinkText.empty() && out.ShapeOptions) {
    TDrawingHyperlink hyperlink = out.ShapeOptions->GetHyperlink(kShapeHyperlinkOption, TDrawingHyperlink::Empty());
    if (!hyperlink.IsEmpty()) {
      hyperlink.Tooltip = hyperlinkText;
      out.ShapeOptions->SetHyperlink(hyperlink);
    }
  }
}

// ---------------------------------------------------------------------------
// Object text

TRichString ControlCaptionFont(const TRichString& text, IWorkbookApi* /*workbook*/, const TEscherRecord* clientData) {
  const auto* data = dynamic_cast<const TEscherClientDataRecord*>(clientData);
  // Only client data that is not itself a text box can change the text. Any other record returns
  // the text unchanged.
  if (data == nullptr || dynamic_cast<const TEscherClientTextBoxRecord*>(data) != nullptr) return text;
  const TMsObj* obj = data->Obj();
  if (obj == nullptr) return text;
  const int32_t type = obj->GetObjType();
  // Only object types 11, 12 and 19 get the caption font.
  if (type != 11 && type != 12 && type != 19) return text;
  // Text whose first run starts at character 0 or earlier is left alone. Otherwise, including text
  // with no runs, a caption run at 0 is put before the existing runs.
  if (text.GetRunCount() > 0 && text.GetRun(0).FirstChar <= 0) return text;
  TRTFRunArray runs{TRTFRun::Create(0, CaptionFont())};
  for (int32_t i = 0; i < text.GetRunCount(); ++i) runs.push_back(text.GetRun(i));
  return TRichString::CreateWithRuns(text.GetValue(), runs);
}

TDrawingRichString ChooseDrawingText(IWorkbookApi* workbook, const TDrawingRichString& drawingText,
                                     TDrawingAlignment alignment, int32_t runCount, const TRichString& text) {
  // When either text is empty, the drawing text is kept.
  if (text.IsEmpty() || drawingText.IsEmpty()) return drawingText;
  // The drawing text is rebuilt from the box text only when its runs start at 0 and their number
  // differs from runCount. For example, 1 run before a caption run was added becomes 2, so the
  // caption font reaches the drawing text.
  if (text.GetRunCount() > 0 && text.GetRunCount() != runCount && text.GetRun(0).FirstChar == 0)
    return TDrawingRichString::FromRichString(text, TextWorkbook(workbook), alignment);
  return drawingText;
}

void TSheetDrawingObjects::ApplyTextProperties(const TObjectTextProperties* textProperties, TTXO& box) {
  // Null properties leave the box's settings as they are.
  if (textProperties == nullptr) return;
  box.SetLockText(textProperties->LockText);
  box.SetHAlignment(textProperties->HAlignment);
  box.SetVAlignment(textProperties->VAlignment);
  box.SetTextRotation(textProperties->TextRotation);
}

void TSheetDrawingObjects::SetTextInContainer(TEscherContainerRecord* container, TRichString& text,
                                              const TObjectTextProperties* textProperties, IWorkbookApi* workbook) {
  if (container == nullptr) return;
  TEscherRecordList& children = container->ContainedRecords;
  for (int32_t i = 0; i < children.Count(); ++i) {
    TEscherRecord* child = children[i];
    // Every child up to the text box can prepend the caption run. text is a reference, so the
    // caller's text changes too.
    text = ControlCaptionFont(text, workbook, child);
    // Each OPT met up to the box has its DrawingML text cleared; the callers set it again after
    // this returns.
    if (auto* opt = dynamic_cast<TEscherOPTRecord*>(child)) opt->SetTextRichString(TDrawingRichString());
    auto* box = dynamic_cast<TEscherClientTextBoxRecord*>(child);
    TTXO* txo = TextBoxData(child);
    if (box == nullptr || txo == nullptr) continue;
    if (text.IsEmpty()) {
      // Emptying the text removes properties 128 to 255 from the first OPT, then removes the box
      // from the container.
      for (int32_t j = 0; j < children.Count(); ++j)
        if (auto* opt = dynamic_cast<TEscherOPTRecord*>(children[j])) {
          opt->DeletePropertyRange(128, 255);
          break;
        }
      children.Remove(box);
    } else {
      box->SetText(text, workbook);
      ApplyTextProperties(textProperties, *txo);
    }
    // Only the first text box is handled.
    return;
  }
  auto* shape = dynamic_cast<TEscherSpContainerRecord*>(container);
  // If no box was found, only a shape container gets a new one, added as its last child.
  if (shape == nullptr) return;
  auto box = std::make_unique<TEscherClientTextBoxRecord>(container->DwgGroupCache, container->DwgCache, container);
  auto txo = std::make_unique<TTXO>();
  TTXO* data = txo.get();
  // data is taken before ownership moves into the box, so that the properties can still be applied
  // to it.
  box->AssignData(std::move(txo), false);
  box->SetText(text, workbook);
  ApplyTextProperties(textProperties, *data);
  children.Add(std::move(box));
}

void TSheetDrawingObjects::SetObjectText(IWorkbookApi* workbook, TEscherOPTRecord* opt, int32_t mode,
                                         const TObjectTextProperties* textProperties,
                                         const TDrawingRichString& drawingText, const TRichString& richText,
                                         const plat::UString& path, int32_t index) {
  // Without an OPT, it is looked up by index and path. If none is found, nothing happens.
  if (opt == nullptr) opt = FindObjectOPT(index, path);
  if (opt == nullptr) return;
  const TShapeFontRef fontRef = opt->GetFontRef(workbook);
  TEscherContainerRecord* container = opt->Parent;
  IDrawingWorkbook* textWorkbook = TextWorkbook(workbook);

  TRichString text;
  // Mode 1 takes richText as given. Mode 0 takes the drawing text's plain text. Any other mode
  // converts the drawing text with the shape's font.
  if (mode == 1)
    text = richText;
  else if (mode == 0)
    text = drawingText.IsEmpty() ? TRichString() : TRichString(drawingText.GetPlainText());
  else
    text = drawingText.IsEmpty() ? TRichString() : drawingText.ToRichString(textWorkbook, fontRef.get());
  // given keeps the text from before any format is carried onto it; it is what gets stored in the
  // old layout below.
  const TRichString given = text;

  // Mode 2 ignores the OPT's current text, so no old format is carried or used as a template.
  const TDrawingRichString old = mode == 2 ? TDrawingRichString() : opt->GetTxPr(workbook).RichText;

  // The old format goes on with the new text.
  if (mode == 0 || text.GetRunCount() == 0) {
    bool carried = false;
    if (old.IsNotEmpty() && old.GetParagraphCount() > 0) {
      const TRichString oldRich = old.ToRichStringEx(textWorkbook, fontRef.get(), TDzvFont::Unset());
      if (oldRich.GetRunCount() > 0 && oldRich.GetRun(0).FirstChar == 0) {
        text = WithOneRun(text, oldRich.GetRun(0));
        carried = true;
      }
    }
    if (!carried && container != nullptr)
      for (int32_t i = 0; i < container->ContainedRecords.Count(); ++i)
        if (TTXO* txo = TextBoxData(container->ContainedRecords[i])) {
          const TRichString current = txo->GetRichText(workbook);
          if (current.GetRunCount() > 0 && current.GetRun(0).FirstChar == 0) text = WithOneRun(text, current.GetRun(0));
          break;
        }
  }

  TDrawingRichString stored = drawingText;
  // When there is old text and the mode is not 2, the given text is stored in the old text's
  // layout. Otherwise the drawing text is stored as passed.
  if (mode != 2 && old.IsNotEmpty()) stored = TDrawingRichString::FromRichStringWithTemplate(given, textWorkbook, old);
  // The run count is taken before SetTextInContainer, which may add a caption run to text.
  const int32_t runCount = text.IsEmpty() ? 0 : text.GetRunCount();
  SetTextInContainer(container, text, textProperties, workbook);
  const TDrawingAlignment alignment =
      textProperties != nullptr ? HAlignToDrawingAlignment(textProperties->HAlignment) : TDrawingAlignment(0);
  // The OPT's DrawingML text is set last, after SetTextInContainer has cleared it.
  opt->SetTextRichString(ChooseDrawingText(workbook, stored, alignment, runCount, text));
}

void TSheetDrawingObjects::SetObjectTextFromDrawingText(TEscherOPTRecord& opt, const TDrawingRichString& drawingText,
                                                        const TObjectTextProperties* textProperties,
                                                        const IShapeFont* fontRef, IWorkbookApi* workbook) {
  // Unlike SetObjectText, no old format is carried here; the drawing text is only converted with
  // fontRef.
  TRichString text =
      drawingText.IsEmpty() ? TRichString() : drawingText.ToRichString(TextWorkbook(workbook), fontRef);
  const int32_t runCount = text.IsEmpty() ? 0 : text.GetRunCount();
  SetTextInContainer(opt.Parent, text, textProperties, workbook);
  const TDrawingAlignment alignment =
      textProperties != nullptr ? HAlignToDrawingAlignment(textProperties->HAlignment) : TDrawingAlignment(0);
  // The drawing text is stored as given, unless a caption run changed the box text's run count.
  opt.SetTextRichString(ChooseDrawingText(workbook, drawingText, alignment, runCount, text));
}

}  // namespace dzv
