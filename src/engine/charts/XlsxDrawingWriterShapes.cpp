// The object writers of the drawing writer: the element an object of the
// Escher drawing model is written as (shapes and connectors, groups,
// pictures, controls and comment boxes in choice mode), with its
// non-visual properties, transform and shape properties.

#include <array>
#include <cmath>
#include <memory>

#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/charts/XlsxDrawingWriter.h"
#include "engine/charts/XlsxDrawingWriterExtensionFrames.h"
#include "engine/containers/OpenXmlNamespaces.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/containers/OpenXmlWriter.h"
#include "engine/containers/PictureParts.h"
#include "engine/core/MiscRecords.h"
#include "engine/core/ShapeTypes.h"
#include "engine/core/WorkbookApi.h"
#include "engine/drawing/BlipTransform.h"
#include "engine/drawing/DrawingEffects.h"
#include "engine/drawing/DrawingHyperlink.h"
#include "engine/drawing/FillStyle.h"
#include "engine/drawing/LineStyle.h"
#include "engine/drawing/ObjectProperties.h"
#include "engine/drawing/ShapeFill.h"
#include "engine/drawing/ShapeLine.h"
#include "engine/drawing/ThemeFont.h"
#include "engine/drawingrecords/EscherOPT.h"
#include "engine/drawingrecords/MsObj.h"
#include "engine/drawingrecords/RuleRecords.h"
#include "engine/drawingrecords/ShapeRecords.h"
#include "engine/drawingrecords/TextBoxData.h"
#include "engine/drawingrecords/XlsxDrawingLoader.h"
#include "engine/xlsx/XlsxVmlWriter.h"

namespace dzv {

namespace xlsx_drawing_writer_shapes {

// The uri of the ext element that WriteCNvPr writes around a14:compatExt.
constexpr char16_t kCompatExtUri[] = u"{63B3BB69-23CF-44E3-9099-C40C66FF867C}";
// The uri of the ext element that WritePicture writes around a14:cameraTool for a linked picture.
constexpr char16_t kCameraToolUri[] = u"{84589F7E-364E-4C9E-8A38-B11213B215E9}";
// Compared with the shape type in WriteEscherShapeProperties; for this type the fill and line are
// requested with their second argument set to false.
constexpr int32_t kPictureFrameShapeType = 75;
// The option number read through GetBits with the kShadowObscured mask, and passed on to
// WriteShapePropertiesExtensions.
constexpr int32_t kShadowFlagsOption = 0x023F;
// Bit 1 of the shadow flags, the shadow obscured, with its use bit.
constexpr uint32_t kShadowObscured = 0x00020002;

// The spid of a shape in the Office 2010 extensions: U+0000, "s" and the
// shape id (the XML escaping writes the U+0000 as "_x0000_").
plat::UString ShapeKey(int64_t shapeId) { return plat::UString(1, u'\0') + u"s" + plat::IntToStr(shapeId); }

// The shape's rotation in degrees, its sign turned for exactly one flip.
double SignedRotation(const TEscherOPTRecord& opt, uint32_t flags) {
  const bool flipH = (flags & TEscherSpRecord::kFlipH) != 0, flipV = (flags & TEscherSpRecord::kFlipV) != 0;
  const double rotation = opt.GetRotation();
  return flipH != flipV ? -rotation : rotation;
}

// Halves to even, as every length and angle of the format.
int64_t RoundEven(double value) { return std::isfinite(value) ? static_cast<int64_t>(std::nearbyint(value)) : 0; }

}  // namespace xlsx_drawing_writer_shapes

namespace shapes = xlsx_drawing_writer_shapes;

bool TXlsxDrawingWriter::CanWriteObject(const TEscherOPTRecord& opt) const {
  const TMsObj* obj = opt.GetMsObj();
  if (obj == nullptr) return false;
  const int32_t type = obj->GetObjType();
  // A chart of an .xls file holds records, no chart space.
  if (type == 5) return EmbeddedChartSpace(*obj) != nullptr;
  if (type == 0) {
    // A group is written when every child can be; a chart of an .xls file
    // is left out of it.
    const TEscherSpContainerRecord* own = opt.ShapeContainer();
    // The group container is the parent of the shape's own container. Its record 0 is the group's
    // own shape, so the loop starts at 1.
    const auto* group = own != nullptr ? dynamic_cast<const TEscherSpgrContainerRecord*>(own->Parent) : nullptr;
    if (group == nullptr) return false;
    for (int32_t i = 1; i < group->ContainedRecords.Count(); ++i) {
      const TEscherOPTRecord* child = GroupChildOptions(group->ContainedRecords[i]);
      const TMsObj* childObj = child != nullptr ? child->GetMsObj() : nullptr;
      // A child chart without a chart space does not block the group, because WriteGroup skips it
      // and traces it; a nested group is checked recursively through its own shape.
      if (childObj != nullptr && childObj->GetObjType() != 5 && !CanWriteObject(*child)) return false;
    }
    return true;
  }
  return true;
}

const TEscherOPTRecord* TXlsxDrawingWriter::GroupChildOptions(const TEscherRecord* record) {
  // A nested group is represented by its first record, which is its own shape container; an empty
  // group or a record that is not a shape container yields null.
  const TEscherRecord* shape = record;
  // A group in a group stands for itself by its own shape.
  if (const auto* group = dynamic_cast<const TEscherSpgrContainerRecord*>(record))
    shape = group->ContainedRecords.Count() > 0 ? group->ContainedRecords[0] : nullptr;
  const auto* container = dynamic_cast<const TEscherSpContainerRecord*>(shape);
  return container != nullptr ? dynamic_cast<const TEscherOPTRecord*>(container->OPT) : nullptr;
}

void TXlsxDrawingWriter::WriteObject(const TSheetDrawingContext& context, TEscherOPTRecord& opt) {
  TMsObj* obj = opt.GetMsObj();
  // When CanWriteObject passes, obj is known to be non-null, so the switch can dereference it.
  if (!IsDrawingObjectWritten(SheetType(*context.Sheet), obj, &opt, Strict()) || !CanWriteObject(opt)) return;
  // Object types that match no case and fail the default test write nothing at all.
  switch (const int32_t type = obj->GetObjType()) {
    case 0: WriteGroup(context, opt); break;
    case 5: WriteGraphicFrame(context, opt, *obj); break;
    case 1: case 2: case 3: case 4: case 6: case 9: case 13: case 30:
      WriteShapeWithAlternates(context, opt, *obj);
      break;
    case 8:
      // ActiveX and OLE objects of type 8 are written as sp in choice mode; all other type 8
      // objects become a web extension or a pic.
      if (!obj->IsActiveX() && !obj->IsOleObject()) {
        if (obj->Extension && obj->Extension->Kind == 5)
          TXlsxDrawingFrames::WriteWebExtensionObject(*this, context, opt, *obj);
        else
          WritePicture(context, opt, *obj);
      } else
        WriteShape(context, opt, *obj, true);
      break;
    default:
      if (type == 7 || type == 11 || type == 12 || type == 14 || (type >= 16 && type <= 20) || type == 25)
        WriteShape(context, opt, *obj, true);
      break;
  }
}

void TXlsxDrawingWriter::WriteShapeWithAlternates(const TSheetDrawingContext& context, TEscherOPTRecord& opt,
                                                  TMsObj& obj) {
  // Extension kinds 2 to 4 go to the slicer frame writer and kind 5 to the web extension writer,
  // before any check for text fields.
  switch (obj.Extension ? obj.Extension->Kind : 0) {
    case 2: case 3: case 4: TXlsxDrawingFrames::WriteSlicerFrame(*this, context, opt, obj); return;
    case 5: TXlsxDrawingFrames::WriteWebExtensionObject(*this, context, opt, obj); return;
    default: break;
  }
  if (!HasFieldText(opt)) {
    WriteShape(context, opt, obj, false);
    return;
  }
  // Text fields read from a file stay as read where they are understood.
  w_.WriteStartAlternateContent();
  w_.WriteStartChoice(u"a14", kDrawing2010Namespace);
  WriteShape(context, opt, obj, true);
  w_.WriteEndElement();
  w_.WriteStartElementPrefixed(u"Fallback", u"mc", kMarkupCompatibilityNamespace, false);
  WriteShape(context, opt, obj, false);
  w_.WriteEndElement();
  w_.WriteEndElement();
}

plat::UString TXlsxDrawingWriter::MacroText(const TSheetDrawingContext& context, const TMsObj& obj) const {
  plat::UString macro = XlsxObjectFormulaText(obj.GetMacro(context.Sheet->Cells.get()));
  // Falls back to the kept macro text when the macro formula yields an empty string.
  return macro.empty() ? obj.KeptMacro : macro;
}

void TXlsxDrawingWriter::WriteShape(const TSheetDrawingContext& context, TEscherOPTRecord& opt, TMsObj& obj,
                                    bool choice) {
  const bool connector = opt.IsConnector();
  TTXO* textBox = opt.GetTXO();
  w_.WriteStartElement(connector ? u"cxnSp" : u"sp");
  w_.WriteAttribute(u"macro", MacroText(context, obj));
  if (obj.IsPublished()) w_.WriteAttribute(u"fPublished", u"1");
  const plat::UString link = textBox != nullptr ? XlsxObjectFormulaText(textBox->GetFormulaText()) : plat::UString();
  // The textlink attribute is written only on sp, never on cxnSp.
  if (!connector) w_.WriteAttribute(u"textlink", link);
  if (connector) {
    w_.WriteStartElement(u"nvCxnSpPr");
    WriteObjectCNvPr(opt, obj);
    w_.WriteStartElement2(u"cNvCxnSpPr", false);
    // Connection ends are written only when a connector rule exists, and each end only when its
    // shape is set.
    if (const TEscherConnectorRuleRecord* rule = opt.GetConnectorRule()) {
      const TXlsxPrefixScope prefix(w_, u"a");
      if (rule->StartShape != nullptr) {
        w_.WriteStartElement2(u"stCxn", false);
        w_.WriteAttributeInt64(u"id", rule->StartShape->GetShapeId());
        w_.WriteAttributeInt64(u"idx", rule->StartSite());
        w_.WriteEndElement();
      }
      if (rule->EndShape != nullptr) {
        w_.WriteStartElement2(u"endCxn", false);
        w_.WriteAttributeInt64(u"id", rule->EndShape->GetShapeId());
        w_.WriteAttributeInt64(u"idx", rule->EndSite());
        w_.WriteEndElement();
      }
    }
    w_.WriteEndElement();
    w_.WriteEndElement();
  } else {
    w_.WriteStartElement(u"nvSpPr");
    WriteObjectCNvPr(opt, obj);
    w_.WriteStartElement2(u"cNvSpPr", false);
    w_.WriteEndElement();
    w_.WriteEndElement();
  }
  WriteEscherShapeProperties(opt);
  WriteShapeStyle(opt);
  // A connector holds no text. A comment's text is written as ordinary
  // paragraphs: only a text-linked shape gets the field of its cell.
  if (!connector) WriteTextBody(textBox, opt, choice, !link.empty());
  w_.WriteEndElement();
}

void TXlsxDrawingWriter::WriteObjectCNvPr(const TEscherOPTRecord& opt, const TMsObj& obj) {
  const int64_t shapeId = opt.GetShapeId();
  const int32_t type = obj.GetObjType();
  const bool compatibility = obj.IsControlOrOleObject();
  plat::UString name = opt.GetShapeName();
  // With no stored name, a default name is built from a type name plus a space and the shape id;
  // for example, a type 8 control with id 1025 becomes "Object 1025".
  if (name.empty()) {
    plat::UString defaultName;
    if (type == 8 && compatibility)
      defaultName = u"Object";
    else if (type == 30)
      defaultName = ShapeTypeName(opt.GetShapeType());
    else
      defaultName = ObjectTypeToString(type);
    name = defaultName + u" " + plat::IntToStr(shapeId);
  }
  // The object is hidden when it is not visible, or when it is a control or OLE object and the
  // output is not strict.
  const bool hidden = !opt.IsVisible() || (compatibility && !Strict());
  WriteCNvPr(name, opt.GetDescription(), compatibility, obj.ExtensionListXml, opt.GetHoverHyperlink(),
             opt.GetShapeHyperlink(), u"", hidden, shapeId);
}

void TXlsxDrawingWriter::WriteCNvPr(plat::UStringView name, plat::UStringView description, bool compatibility,
                                    plat::UStringView extensionXml, const TDrawingHyperlink& hover,
                                    const TDrawingHyperlink& click, plat::UStringView title, bool hidden, int64_t id) {
  w_.WriteStartElement2(u"cNvPr", false);
  w_.WriteAttributeInt64(u"id", id);
  w_.WriteAttributeOrEmpty(u"name", name, false);
  w_.WriteAttribute(u"descr", description);
  if (hidden) w_.WriteAttribute(u"hidden", u"1");
  w_.WriteAttribute(u"title", title);
  const TXlsxPrefixScope prefix(w_, u"a");
  // compatExt is written only for controls or OLE objects, and only outside strict mode; its spid
  // comes from ShapeKey.
  if (!Strict() && compatibility) {
    w_.WriteStartElement2(u"extLst", false);
    w_.WriteStartElement2(u"ext", false);
    w_.WriteAttribute(u"uri", shapes::kCompatExtUri);
    w_.WriteStartElementPrefixed(u"compatExt", u"a14", kDrawing2010Namespace, false);
    w_.WriteAttribute(u"spid", shapes::ShapeKey(id));
    w_.WriteEndElement();
    w_.WriteEndElement();
    w_.WriteEndElement();
  }
  // hlinkClick is written before hlinkHover.
  WriteHyperlink(u"hlinkClick", click);
  // The hover link of non-visual properties is hlinkHover in the schema.
  WriteHyperlink(u"hlinkHover", hover);
  // The object's own extension XML is written raw in a second extLst placed after the hyperlinks.
  if (!extensionXml.empty()) {
    w_.WriteStartElement2(u"extLst", false);
    w_.WriteRaw(extensionXml);
    w_.WriteEndElement();
  }
  w_.WriteEndElement();
}

void TXlsxDrawingWriter::WriteTransform(const TEscherOPTRecord* opt, const std::array<int64_t, 4>* groupCoords,
                                        bool pending) {
  w_.WriteStartElement2(u"xfrm", pending);
  const TXlsxPrefixScope prefix(w_, u"a");
  // The rectangle starts at zero. The group coordinates, when given, are copied in first and may
  // then be changed by the child anchor. With no options and no group, as for a chart sheet, off
  // and ext are all zeros.
  std::array<int64_t, 4> rect{0, 0, 0, 0};
  if (groupCoords != nullptr) rect = *groupCoords;
  if (opt != nullptr) {
    const TEscherSpContainerRecord* container = opt->ShapeContainer();
    const uint32_t flags = container != nullptr && container->Sp != nullptr ? container->Sp->GetFlags() : 0;
    // Degrees are scaled by 60000: 30.5 degrees gives 1830000, or -1830000 when exactly one flip
    // is set. A rotation of 0 is omitted.
    const int64_t rot = shapes::RoundEven(shapes::SignedRotation(*opt, flags) * 60000);
    if (rot != 0) w_.WriteAttributeInt64(u"rot", rot);
    if ((flags & TEscherSpRecord::kFlipH) != 0) w_.WriteAttribute(u"flipH", u"1");
    if ((flags & TEscherSpRecord::kFlipV) != 0) w_.WriteAttribute(u"flipV", u"1");
    // A shape in a group sits at its child anchor, turned with the shape.
    auto* child = container != nullptr ? dynamic_cast<TEscherChildAnchorRecord*>(container->ChildAnchor) : nullptr;
    if (child != nullptr) child->ApplyRotation(&rect, opt->GetRotation());
  }
  auto writePair = [this](plat::UStringView element, plat::UStringView a, int64_t x, plat::UStringView b, int64_t y) {
    w_.WriteStartElement2(element, false);
    w_.WriteAttributeInt64(a, x);
    w_.WriteAttributeInt64(b, y);
    w_.WriteEndElement();
  };
  writePair(u"off", u"x", rect[0], u"y", rect[1]);
  // ext is the right minus the left and the bottom minus the top. The rectangle {100, 200, 400,
  // 600} gives off 100,200 and ext 300,400.
  writePair(u"ext", u"cx", rect[2] - rect[0], u"cy", rect[3] - rect[1]);
  if (groupCoords != nullptr) {
    const std::array<int64_t, 4>& g = *groupCoords;
    // The child offset and extent come from the group coordinates unchanged, not from the rotated
    // rectangle.
    writePair(u"chOff", u"x", g[0], u"y", g[1]);
    writePair(u"chExt", u"cx", g[2] - g[0], u"cy", g[3] - g[1]);
  }
  w_.WriteEndElement();
}

void TXlsxDrawingWriter::WriteEscherShapeProperties(const TEscherOPTRecord& opt) {
  static const char16_t* const kBlackWhite[] = {u"gray",       u"ltGray",     u"invGray", u"grayWhite", u"blackGray",
                                                u"blackWhite", u"black",      u"white",   u"hidden"};
  IWorkbookApi* api = workbook_ != nullptr ? workbook_->Workbook : nullptr;
  w_.WriteStartElement2(u"spPr", false);
  const int32_t mode = opt.GetBlackWhiteMode();
  // Modes 2 to 10 index the table at mode minus 2, so mode 7 writes "blackWhite"; other modes
  // write no bwMode.
  if (mode >= 2 && mode <= 10) w_.WriteAttribute(u"bwMode", kBlackWhite[mode - 2]);
  {
    const TXlsxPrefixScope prefix(w_, u"a");
    WriteTransform(&opt, nullptr, true);
    WriteGeometry(opt.GetGeometryForXlsx(api));
    const bool frame = opt.GetShapeType() == shapes::kPictureFrameShapeType;
    const TShapeFillRef fill = opt.GetFill(api, !frame, false);
    if (fill) WriteFill(fill->GetFillStyle().get(), fill->GetHasFill());
    const TShapeLineRef line = opt.GetLine(api, !frame, false, 0, false, !frame);
    if (line && line->GetLineStyle()) WriteLine(line->GetLineStyle().get(), line->GetHasLine(), false);
    if (const TEffectStyle* effects = opt.GetEffectStyle()) WriteEffectStyle(effects, true);
    // The obscured-shadow bits are passed along with the fill and line that were already resolved,
    // so the extensions see the same fill and line as spPr.
    WriteShapePropertiesExtensions(opt.GetBits(shapes::kShadowFlagsOption, shapes::kShadowObscured), fill.get(),
                                   line.get());
  }
  w_.WriteEndElement();
}

void TXlsxDrawingWriter::WriteShapeStyle(const TEscherOPTRecord& opt) {
  // Only a shape read from a package holds all four references.
  IWorkbookApi* api = workbook_ != nullptr ? workbook_->Workbook : nullptr;
  const TShapeLineRef line = opt.GetLineForXlsx(api);
  const TShapeFillRef fill = opt.GetFillForXlsx(api);
  const TShapeEffectsRef effect = opt.GetEffectRef(api);
  const TShapeFontRef font = opt.GetFontRef(api);
  // The style element is written only when all four references resolve; otherwise nothing is
  // written.
  if (!line || !fill || !effect || !font) return;
  w_.WriteStartElement(u"style");
  {
    const TXlsxPrefixScope prefix(w_, u"a");
    auto reference = [this](plat::UStringView name, plat::UStringView idx, const TDrawingColor* color) {
      w_.WriteStartElement2(name, false);
      w_.WriteAttribute(u"idx", idx);
      if (color != nullptr) WriteColor(*color);
      w_.WriteEndElement();
    };
    const std::optional<TDrawingColor>& lineColor = line->GetStyleColor();
    reference(u"lnRef", plat::IntToStr(line->GetLnRefIdx()), lineColor ? &*lineColor : nullptr);
    reference(u"fillRef", plat::IntToStr(fill->GetFillRefIdx()), fill->GetStyleColor());
    const TDrawingColor effectColor = effect->GetColor();
    reference(u"effectRef", plat::IntToStr(effect->GetEffectIndex()), &effectColor);
    const int32_t index = font->GetFontIndex();
    const TDrawingColor fontColor = font->GetColor();
    // Font index 1 maps to "minor", 2 to "major", and any other value to "none".
    reference(u"fontRef", index == 1 ? u"minor" : index == 2 ? u"major" : u"none", &fontColor);
  }
  w_.WriteEndElement();
}

void TXlsxDrawingWriter::WriteGroup(const TSheetDrawingContext& context, TEscherOPTRecord& opt) {
  const TEscherSpContainerRecord* own = opt.ShapeContainer();
  auto* group = own != nullptr ? dynamic_cast<TEscherSpgrContainerRecord*>(own->Parent) : nullptr;
  if (group == nullptr) return;
  TMsObj* obj = opt.GetMsObj();
  w_.WriteStartElement(u"grpSp");
  w_.WriteStartElement2(u"nvGrpSpPr", false);
  WriteObjectCNvPr(opt, *obj);
  w_.WriteStartElement2(u"cNvGrpSpPr", false);
  w_.WriteEndElement();
  w_.WriteEndElement();
  // The group's own coordinate space, from its group record.
  std::array<int64_t, 4> space{0, 0, 0, 0};
  // When several group records are present, the last one found sets the coordinate space.
  for (int32_t i = 0; i < own->ContainedRecords.Count(); ++i)
    if (const auto* record = dynamic_cast<const TEscherSpgrRecord*>(own->ContainedRecords[i]))
      space = record->GetAnchor();
  w_.WriteStartElement(u"grpSpPr");
  {
    const TXlsxPrefixScope prefix(w_, u"a");
    WriteTransform(&opt, &space, true);
  }
  w_.WriteEndElement();
  // The loop starts at 1 because record 0 is the group's own shape, which is written above.
  for (int32_t i = 1; i < group->ContainedRecords.Count(); ++i) {
    auto* child = const_cast<TEscherOPTRecord*>(GroupChildOptions(group->ContainedRecords[i]));
    if (child == nullptr) continue;
    const TMsObj* childObj = child->GetMsObj();
    // A chart without a chart space is traced with the sheet's name when the sheet has one, and
    // the loop moves on to the next child.
    if (childObj != nullptr && childObj->GetObjType() == 5 && !CanWriteObject(*child)) {
      const plat::UString sheetName = SheetNameOf(*context.Sheet);
      Trace(u"The chart \"" + child->GetShapeName() + u"\" of a group" +
            (sheetName.empty() ? plat::UString() : u" on the sheet \"" + sheetName + u"\"") +
            u" has no chart space (a chart of an .xls file) and was left out of the .xlsx file.");
      continue;
    }
    // Wrapped objects go in an a14 Choice followed by an empty Fallback.
    const bool wrapped = childObj != nullptr && NeedsCompatibilityWrapper(*childObj);
    if (wrapped) {
      w_.WriteStartAlternateContent();
      w_.WriteStartChoice(u"a14", kDrawing2010Namespace);
    }
    WriteObject(context, *child);
    if (wrapped) {
      w_.WriteEndElement();
      w_.WriteStartElementPrefixed(u"Fallback", u"mc", kMarkupCompatibilityNamespace, false);
      w_.WriteEndElement();
      w_.WriteEndElement();
    }
  }
  w_.WriteEndElement();
}

bool TXlsxDrawingWriter::NeedsCompatibilityWrapper(const TMsObj& obj) {
  return obj.IsActiveX() || obj.IsFormControl() || obj.IsLinkedPicture() || obj.IsOleObject();
}

void TXlsxDrawingWriter::WritePicture(const TSheetDrawingContext& context, TEscherOPTRecord& opt, TMsObj& obj) {
  const int64_t shapeId = opt.GetShapeId();
  w_.WriteStartElement(u"pic");
  w_.WriteAttribute(u"macro", MacroText(context, obj));
  if (obj.IsPublished()) w_.WriteAttribute(u"fPublished", u"1");
  w_.WriteStartElement2(u"nvPicPr", false);
  WriteObjectCNvPr(opt, obj);
  w_.WriteStartElement2(u"cNvPicPr", false);
  // preferRelativeResize is written only when it is false.
  if (!opt.GetPreferRelativeResize()) w_.WriteAttribute(u"preferRelativeResize", u"0");
  {
    const TXlsxPrefixScope prefix(w_, u"a");
    w_.WriteStartElement(u"picLocks");
    if (opt.GetLockAspectRatio()) w_.WriteAttribute(u"noChangeAspect", u"1");
    if (obj.IsLinkedPicture()) {
      w_.WriteStartElement2(u"extLst", false);
      w_.WriteStartElement2(u"ext", false);
      w_.WriteAttribute(u"uri", shapes::kCameraToolUri);
      w_.WriteStartElementPrefixed(u"cameraTool", u"a14", kDrawing2010Namespace, false);
      w_.WriteAttribute(u"cellRange", XlsxObjectFormulaText(obj.GetCellLink(context.Sheet->Cells.get())));
      w_.WriteAttribute(u"spid", shapes::ShapeKey(shapeId));
      w_.WriteEndElement();
      w_.WriteEndElement();
      w_.WriteEndElement();
    }
    w_.WriteEndElement();
  }
  w_.WriteEndElement();
  w_.WriteEndElement();

  if (opt.HasBlip()) {
    w_.WriteStartElement2(u"blipFill", false);
    w_.WriteAttribute(u"rotWithShape", u"1");
    const TXlsxPrefixScope prefix(w_, u"a");
    w_.WriteStartElement2(u"blip", false);
    const int32_t position = opt.GetBlipIndex();
    const plat::UString contentType = GetImageContentType(static_cast<TXlsImgType>(opt.GetImageType()));
    // A positive blip index refers to a stored image by its position; otherwise the blip is saved
    // to a stream and its bytes are passed along.
    if (position >= 1) {
      WriteImageReference(contentType, -1, true, nullptr, position);
    } else {
      plat::TMemoryStream data;
      opt.SaveBlipToStream(data);
      const plat::TBytes bytes = data.Bytes();
      WriteImageReference(contentType, -1, true, &bytes, -1);
    }
    const std::unique_ptr<TBlipTransformList> transforms = opt.GetBlipTransforms();
    WriteBlipTransforms(transforms.get());
    w_.WriteEndElement();
    // The crop as fractions of the picture, 16.16 fixed point.
    const TCropArea crop = opt.GetCropArea();
    TDrawingRelativeRect source;
    source.Left = crop.CropFromLeft / 65536.0;
    source.Top = crop.CropFromTop / 65536.0;
    source.Right = crop.CropFromRight / 65536.0;
    source.Bottom = crop.CropFromBottom / 65536.0;
    WriteRelativeRect(u"srcRect", source);
    w_.WriteStartElement2(u"stretch", false);
    // fillRect is written with a default-constructed rectangle.
    WriteRelativeRect(u"fillRect", TDrawingRelativeRect());
    w_.WriteEndElement();
    w_.WriteEndElement();
  }
  // spPr is written after blipFill, or directly after nvPicPr when there is no blip.
  WriteEscherShapeProperties(opt);
  w_.WriteEndElement();
}

}  // namespace dzv
