// Pictures of drawing parts: the pic element, the non-visual properties
// every object carries (id, names, hyperlinks, extensions), the picture
// settings of cNvPicPr with the camera tool, and picture fills with their
// blips, crop rectangles, stretch or tile modes and picture transforms.

#include <utility>

#include "engine/containers/OpenXmlReader.h"
#include "engine/core/Hashing.h"
#include "engine/core/XlsMessages.h"
#include "engine/drawing/Blip.h"
#include "engine/drawing/BlipTransform.h"
#include "engine/drawing/FillDefinitions.h"
#include "engine/drawing/ObjectProperties.h"
#include "engine/drawingrecords/DrawingMLNames.h"
#include "engine/drawingrecords/XlsxDrawingLoader.h"
#include "engine/drawingrecords/XlsxDrawingScopes.h"
#include "engine/drawingrecords/XlsxDrawingTags.h"
#include "engine/containers/XmlChildren.h"
#include "platform/rtl/UString.h"

namespace dzv {

namespace {

// The extension uri whose a14 compatExt child carries the legacy shape key; a non-visual extension
// with any other uri is kept whole as raw XML.
constexpr char16_t kCompatExtUri[] = u"{63B3BB69-23CF-44E3-9099-C40C66FF867C}";
// Only a picLocks extension with this uri is looked into, for a cameraTool child that marks the
// picture as a cell-range picture.
constexpr char16_t kCameraToolUri[] = u"{84589F7E-364E-4C9E-8A38-B11213B215E9}";
// The relationship target that stands for no picture.
constexpr char16_t kNullTarget[] = u"NULL";

// The code of "ext" is computed once; the cheap code comparison comes first, and the string
// comparison then rejects a different name that happens to share the code.
bool IsExt(TOpenXmlReader& reader) {
  static const uint32_t kExt = StrSwitchCode(u"ext");
  const plat::UStringView name = reader.GetTagName();
  return StrSwitchCode(name) == kExt && name == u"ext";
}

// Reads attributes only: l, t, r and b each default to 0 when absent, and the caller must still
// skip the element.
TDrawingRelativeRect ReadRelativeRect(TOpenXmlReader& reader) {
  return TDrawingRelativeRect::Create(reader.GetAttributeAsPercent(u"l", 0), reader.GetAttributeAsPercent(u"t", 0),
                                      reader.GetAttributeAsPercent(u"r", 0), reader.GetAttributeAsPercent(u"b", 0));
}

}  // namespace

// Fills object from a pic element: its attributes first, then each known child; unknown children
// are skipped, so the reader always ends past the pic element.
void TXlsxDrawingLoader::ReadPicture(TObjectProperties& object) {
  object.Macro = reader_.GetAttribute(u"macro");
  object.Published = reader_.GetAttributeAsBool(u"fPublished", false);
  ReadChildren(reader_, [&] {
    switch (LookupDrawingPicture(reader_.GetTagName())) {
      case xmltag::blipFill: object.BlipFill = ReadBlipFill(); break;
      case xmltag::nvPicPr:
        ReadChildren(reader_, [&] {
          switch (LookupDrawingNvPicPr(reader_.GetTagName())) {
            case xmltag::cNvPr: ReadNonVisualProps(object); break;
            case xmltag::cNvPicPr: ReadNonVisualPicProps(object); break;
            default: reader_.SkipTag(); break;
          }
        });
        break;
      case xmltag::spPr: ReadShapeProps(object); break;
      case xmltag::style: ReadStyleRefs(object); break;
      default: reader_.SkipTag(); break;
    }
  });
}

// The scope makes the main drawing namespace current while cNvPr's children are looked up.
void TXlsxDrawingLoader::ReadNonVisualProps(TObjectProperties& object) {
  TXlsxMainNamespaceScope scope(reader_, reader_.Namespaces()[TOfficeNamespace::DrawingMain]);
  // An absent id defaults to -1, so it raises the same message as a negative one.
  const int32_t id = reader_.GetAttributeAsInt(u"id", -1);
  if (id < 0) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  object.ShapeId = id;
  object.ShapeName = reader_.GetAttribute(u"name");
  object.AltText = reader_.GetAttribute(u"descr");
  object.Hidden = reader_.GetAttributeAsBool(u"hidden", false);
  object.Title = reader_.GetAttribute(u"title");
  ReadChildren(reader_, [&] {
    switch (LookupDrawingNvProps(reader_.GetTagName())) {
      case xmltag::hlinkClick: ReadHyperlink(object.HyperlinkClick); break;
      case xmltag::hlinkHover: ReadHyperlink(object.HyperlinkHover); break;
      case xmltag::extLst: ReadNonVisualExtensions(object); break;
      default: reader_.SkipTag(); break;
    }
  });
}

// Every child that is not an ext element is skipped.
void TXlsxDrawingLoader::ReadNonVisualExtensions(TObjectProperties& object) {
  ReadChildren(reader_, [&] {
    if (!IsExt(reader_)) return reader_.SkipTag();
    if (reader_.GetAttribute(u"uri") != kCompatExtUri) {
      // Kept whole; a later one replaces it.
      object.NonVisualExtensionXml = reader_.ReadOuterXml();
      return;
    }
    ReadChildren(reader_, [&] {
      if (LookupDrawingExtension(reader_.GetTagName()) == xmltag::a14_compatExt)
        object.LegacyShapeKey = DecodeXmlNameEscapes(reader_.GetAttribute(u"spid"));
      reader_.SkipTag();
    });
  });
}

void TXlsxDrawingLoader::ReadHyperlink(TDrawingHyperlink& hyperlink) {
  // Resetting first keeps values from an earlier read of the same hyperlink from surviving when
  // this element leaves those attributes out.
  hyperlink = TDrawingHyperlink();
  const plat::UString relId = reader_.GetRelAttribute(u"id");
  // Without an r:id the target stays empty; message 79 is raised only when the reader's error
  // actions include the invalid-hyperlink flag.
  if (!relId.empty())
    hyperlink.Target = reader_.GetRelationshipTarget(relId);
  else if ((reader_.ErrorActions() & kErrorActionInvalidHyperlink) != 0)
    DzvRaiseXlsError(79);
  hyperlink.Action = reader_.GetAttribute(u"action");
  hyperlink.Tooltip = reader_.GetAttribute(u"tooltip");
  hyperlink.TargetFrame = reader_.GetAttribute(u"tgtFrame");
  hyperlink.HighlightClick = reader_.GetAttributeAsBool(u"highlightClick", false);
  // history defaults to true; every other flag defaults to false.
  hyperlink.History = reader_.GetAttributeAsBool(u"history", true);
  hyperlink.EndSound = reader_.GetAttributeAsBool(u"endSnd", false);
  // Children of the hyperlink element are not read.
  reader_.SkipTag();
}

void TXlsxDrawingLoader::ReadNonVisualPicProps(TObjectProperties& object) {
  // preferRelativeResize defaults to true when absent.
  object.PreferRelativeSize = reader_.GetAttributeAsBool(u"preferRelativeResize", true);
  TXlsxMainNamespaceScope scope(reader_, reader_.Namespaces()[TOfficeNamespace::DrawingMain]);
  ReadChildren(reader_, [&] {
    // Only picLocks is read for its noChangeAspect attribute; every other child, not only extLst,
    // is read as an extension list.
    if (LookupDrawingPicLocks(reader_.GetTagName()) == xmltag::picLocks) {
      object.LockAspectRatio = reader_.GetAttributeAsBool(u"noChangeAspect", false);
      reader_.SkipTag();
    } else {
      ReadPicLocksExtensions(object);
    }
  });
}

// A matching cameraTool sets IsCellRangePicture, takes the linked range from cellRange, and takes
// the legacy shape key from spid, overwriting any key that cNvPr's extensions set.
void TXlsxDrawingLoader::ReadPicLocksExtensions(TObjectProperties& object) {
  ReadChildren(reader_, [&] {
    if (!IsExt(reader_) || reader_.GetAttribute(u"uri") != kCameraToolUri) return reader_.SkipTag();
    ReadChildren(reader_, [&] {
      if (LookupDrawingExtension(reader_.GetTagName()) == xmltag::a14_cameraTool) {
        object.IsCellRangePicture = true;
        object.LinkedCell = reader_.GetAttribute(u"cellRange");
        object.LegacyShapeKey = DecodeXmlNameEscapes(reader_.GetAttribute(u"spid"));
      }
      reader_.SkipTag();
    });
  });
}

// The scope keeps the main drawing namespace current for blipFill's children, whichever part the
// element comes from.
TFillStyleRef TXlsxDrawingLoader::ReadBlipFill() {
  TXlsxMainNamespaceScope scope(reader_, reader_.Namespaces()[TOfficeNamespace::DrawingMain]);
  return ReadBlipFillElement();
}

TFillStyleRef TXlsxDrawingLoader::ReadBlipFillElement() {
  // dpi defaults to 0 and rotWithShape defaults to true.
  const int32_t dpi = reader_.GetAttributeAsInt(u"dpi", 0);
  const bool rotateWithShape = reader_.GetAttributeAsBool(u"rotWithShape", true);
  TBlipRef blip;
  std::unique_ptr<TBlipFillMode> mode;
  TOptionalRelativeRect sourceRect;
  // Later children replace earlier ones: a second blip, srcRect, stretch or tile overwrites what
  // the first one set.
  ReadChildren(reader_, [&] {
    switch (LookupDrawingBlipFill(reader_.GetTagName())) {
      case xmltag::blip: blip = ReadBlip(); break;
      case xmltag::srcRect:
        sourceRect = TOptionalRelativeRect(ReadRelativeRect(reader_));
        reader_.SkipTag();
        break;
      // A stretch without a fillRect child leaves stretch null, so it clears any mode an earlier
      // tile set.
      case xmltag::stretch: {
        std::unique_ptr<TBlipFillMode> stretch;
        ReadChildren(reader_, [&] {
          if (LookupDrawingStretch(reader_.GetTagName()) == xmltag::fillRect)
            stretch = std::make_unique<TBlipFillStretch>(ReadRelativeRect(reader_));
          reader_.SkipTag();
        });
        mode = std::move(stretch);
        break;
      }
      case xmltag::tile:
        // Offsets tx and ty are EMU coordinates defaulting to 0; scales sx and sy default to 1.
        mode = std::make_unique<TBlipFillTile>(
            DrawingRectAlignFromName(reader_.GetAttribute(u"algn")),
            DrawingFlipModeFromName(reader_.GetAttribute(u"flip")),
            TDrawingCoordinate::FromEmu(reader_.GetAttributeAsCoordinate(u"tx", 0)),
            TDrawingCoordinate::FromEmu(reader_.GetAttributeAsCoordinate(u"ty", 0)),
            reader_.GetAttributeAsPercent(u"sx", 1), reader_.GetAttributeAsPercent(u"sy", 1));
        reader_.SkipTag();
        break;
      default: reader_.SkipTag(); break;
    }
  });
  return TBlipFill::CreateIntf(dpi, rotateWithShape, blip, std::move(mode), sourceRect);
}

TBlipRef TXlsxDrawingLoader::ReadBlip() {
  // cstate names the compression; an absent or unknown name is left to
  // DrawingBlipCompressionFromName.
  const TBlipCompression compression = DrawingBlipCompressionFromName(reader_.GetAttribute(u"cstate"));
  plat::TBytes data;
  plat::UString target, contentType;
  // Only parts of the package are read: an external target gives nothing.
  reader_.ReadLinkedPart(u"embed", 0, data, target, contentType, 0);
  // A relationship target of "NULL" gives a blip with no bytes, though its content type is kept.
  if (target == kNullTarget) data.clear();

  TBlipTransformList::TEntries transforms;
  ReadChildren(reader_, [&] {
    // Unlike the other lookups, this one dispatches on the local name, so the element prefix does
    // not matter here.
    switch (LookupDrawingBlipTransform(reader_.GetLocalName())) {
      case xmltag::alphaModFix:
        transforms.push_back(std::make_unique<TAlphaModFixBlipTransform>(reader_.GetAttributeAsPercent(u"amt", 1)));
        reader_.SkipTag();
        break;
      case xmltag::clrChange: {
        // useA defaults to true.
        const bool useAlpha = reader_.GetAttributeAsBool(u"useA", true);
        TDrawingColor from = TDrawingColor::Transparent(), to = TDrawingColor::Transparent();
        bool hasFrom = false, hasTo = false;
        ReadChildren(reader_, [&] {
          switch (LookupDrawingColorChange(reader_.GetTagName())) {
            case xmltag::clrFrom: from = ReadColor(hasFrom); break;
            case xmltag::clrTo: to = ReadColor(hasTo); break;
            default: reader_.SkipTag(); break;
          }
        });
        // A clrChange is dropped unless both clrFrom and clrTo held a colour.
        if (hasFrom && hasTo) transforms.push_back(std::make_unique<TColorChangeBlipTransform>(from, to, useAlpha));
        break;
      }
      // Any other transform is kept as its local name together with its raw XML.
      default: {
        plat::UString name(reader_.GetLocalName());
        plat::UString xml = reader_.ReadOuterXml();
        transforms.push_back(std::make_unique<TUnknownBlipTransform>(std::move(name), std::move(xml)));
        break;
      }
    }
  });
  // With no transforms, no list is made and the blip gets a null list; the blip's path is always
  // empty.
  std::unique_ptr<TBlipTransformList> list;
  if (!transforms.empty()) list = TBlipTransformList::CreateFrom(std::move(transforms));
  return TBlip::CreateIntf(compression, data, plat::UString(), contentType, list.get());
}

}  // namespace dzv
