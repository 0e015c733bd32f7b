// Object elements of drawing parts other than pictures: shapes, groups with
// their members, connectors with their connections, graphic frames with the
// graphic data the drawing keeps (slicers, timelines), and the style
// references of shapes, pictures and connectors.

#include <utility>

#include "engine/biff8/Sheet.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/core/DudoZovTrace.h"
#include "engine/core/XlsMessages.h"
#include "engine/drawing/FillStyle.h"
#include "engine/drawing/ObjectProperties.h"
#include "engine/drawing/ShapeFill.h"
#include "engine/drawing/ShapeLine.h"
#include "engine/drawing/ShapeOptionList.h"
#include "engine/drawing/ShapeProperties.h"
#include "engine/drawing/ThemeFont.h"
#include "engine/formulas/StructRefToken.h"
#include "engine/drawingrecords/XlsxChartPartHook.h"
#include "engine/drawingrecords/XlsxDrawingLoader.h"
#include "engine/drawingrecords/XlsxDrawingRecords.h"
#include "engine/drawingrecords/XlsxDrawingScopes.h"
#include "engine/containers/XmlChildren.h"

namespace dzv {

namespace xlsx_drawing_shapes {

// The strict-conformance DrawingML namespace, accepted beside the reader's own DrawingML main
// namespace for the graphic element.
constexpr char16_t kStrictDrawingMain[] = u"http://purl.oclc.org/ooxml/drawingml/main";

// The theme style index of a style reference's idx: 1000 and more count
// from 1000, at least 1, then 0-based.
int32_t ThemeStyleIndex(int32_t idx) {
  // Worked values: 1002 becomes 2 and then index 1; both 0 and 1000 become 0, are raised to 1, and
  // give index 0.
  if (idx >= 1000) idx -= 1000;
  if (idx < 1) idx = 1;
  return idx - 1;
}

void TraceLeftOut(const char16_t* text) {
  // The message is built only when a trace listener exists.
  if (DudoZovTrace::HasListener())
    DudoZovTrace::Write(std::make_unique<TDudoZovErrorInfo>(kXlsxDrawingSkippedTrace, plat::UString(text)));
}

}  // namespace xlsx_drawing_shapes


// Reads only cNvPr of a non-visual properties element; every other child is skipped.
void TXlsxDrawingLoader::ReadNonVisualOf(TObjectProperties& object) {
  ReadChildren(reader_, [&] {
    if (IsDrawingTag(reader_, u"cNvPr"))
      ReadNonVisualProps(object);
    else
      reader_.SkipTag();
  });
}

void TXlsxDrawingLoader::ReadShape(TObjectProperties& object) {
  object.Macro = reader_.GetAttribute(u"macro");
  object.Published = reader_.GetAttributeAsBool(u"fPublished", false);
  // Text is locked unless fLocksText says otherwise; the text properties are created when missing
  // so the flag has somewhere to go.
  const bool locksText = reader_.GetAttributeAsBool(u"fLocksText", true);
  if (!object.TextProperties) object.TextProperties = std::make_unique<TObjectTextProperties>();
  object.TextProperties->LockText = locksText;
  // The textlink attribute becomes the object's linked cell, empty when absent.
  object.LinkedCell = reader_.GetAttribute(u"textlink");
  ReadChildren(reader_, [&] {
    if (IsDrawingTag(reader_, u"nvSpPr")) {
      ReadNonVisualOf(object);
    } else if (IsDrawingTag(reader_, u"spPr")) {
      ReadShapeProps(object);
    } else if (IsDrawingTag(reader_, u"style")) {
      ReadStyleRefs(object);
    } else if (IsDrawingTag(reader_, u"txBody")) {
      // The text body is read with the shape's text properties, which exist at this point.
      ReadTextBody(object.TextBody, object.TextProperties.get());
    } else {
      reader_.SkipTag();
    }
  });
}

void TXlsxDrawingLoader::ReadGroup(TObjectProperties& object, TWorkbookGlobals* globals, TSheet* chartSheet) {
  // The depth test comes before the increment, so an over-deep group raises the error without
  // touching the counter.
  if (groupDepth_ >= kMaxGroupDepth) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  ++groupDepth_;
  struct TLeave {
    int32_t& Depth;
    // Decrements on every exit, including one by exception, so the depth counter stays balanced.
    ~TLeave() { --Depth; }
  } leave{groupDepth_};
  // The group's own shape properties are given object type 0.
  ShapePropertiesOf(object).ObjectType = 0;
  ReadChildren(reader_, [&] {
    if (IsDrawingTag(reader_, u"grpSpPr")) {
      // From grpSpPr only the transform is read, under the DrawingML main namespace; fill and
      // other group properties are skipped.
      TXlsxMainNamespaceScope scope(reader_, reader_.Namespaces()[TOfficeNamespace::DrawingMain]);
      ReadChildren(reader_, [&] {
        if (IsDrawingTag(reader_, u"xfrm"))
          ReadTransform(object);
        else
          reader_.SkipTag();
      });
      return;
    }
    if (IsDrawingTag(reader_, u"nvGrpSpPr")) {
      ReadNonVisualOf(object);
      return;
    }
    // Each child that is neither grpSpPr nor nvGrpSpPr is read as a new member object with its own
    // shape properties.
    const TObjectPropertiesRef member = TObjectProperties::CreateIntf();
    member->ShapeProperties = TShapeProperties::CreateIntf();
    // Members lie in the group by their transforms, not on cells.
    member->Anchor = TClientAnchor::Null();
    // The flag is saved and cleared so it reflects this member alone; it is put back afterwards so
    // the group's own state survives.
    const bool skippedBefore = objectSkipped_;
    objectSkipped_ = false;
    // A child that ReadObject does not take is skipped; a member it read but marked as skipped is
    // dropped from the group.
    if (!ReadObject(*member, globals, chartSheet))
      reader_.SkipTag();
    else if (!objectSkipped_)
      object.Children.push_back(member);
    objectSkipped_ = skippedBefore;
  });
}

void TXlsxDrawingLoader::ReadConnector(TObjectProperties& object) {
  // The macro and published flag as for shapes: a connector the file does
  // not publish stays unpublished.
  object.Macro = reader_.GetAttribute(u"macro");
  object.Published = reader_.GetAttributeAsBool(u"fPublished", false);
  TShapeProperties& shape = ShapePropertiesOf(object);
  shape.IsConnector = true;
  // A missing id or idx is stored as -1; the element has no children worth reading, so it is
  // skipped.
  const auto connection = [&](TShapeConnectionRef& target) {
    target = TShapeConnectionRef::Create(reader_.GetAttributeAsInt(u"id", -1), reader_.GetAttributeAsInt(u"idx", -1));
    reader_.SkipTag();
  };
  ReadChildren(reader_, [&] {
    if (IsDrawingTag(reader_, u"nvCxnSpPr")) {
      ReadChildren(reader_, [&] {
        // cNvPr gives the connector its non-visual properties; the connections are read only
        // inside cNvCxnSpPr.
        if (IsDrawingTag(reader_, u"cNvPr")) return ReadNonVisualProps(object);
        if (!IsDrawingTag(reader_, u"cNvCxnSpPr")) return reader_.SkipTag();
        TXlsxMainNamespaceScope scope(reader_, reader_.Namespaces()[TOfficeNamespace::DrawingMain]);
        ReadChildren(reader_, [&] {
          if (IsDrawingTag(reader_, u"stCxn"))
            connection(shape.StartConnection);
          else if (IsDrawingTag(reader_, u"endCxn"))
            connection(shape.EndConnection);
          else
            reader_.SkipTag();
        });
      });
    } else if (IsDrawingTag(reader_, u"spPr")) {
      ReadShapeProps(object);
    } else if (IsDrawingTag(reader_, u"style")) {
      ReadStyleRefs(object);
    } else {
      reader_.SkipTag();
    }
  });
}

void TXlsxDrawingLoader::ReadGraphicFrame(TObjectProperties& object, TWorkbookGlobals* globals, TSheet* chartSheet) {
  using namespace xlsx_drawing_shapes;
  // Restores the previous frame globals and chart sheet on every exit, so a nested frame does not
  // leave its values behind for its parent.
  struct TFrameScope {
    TXlsxDrawingLoader& Loader;
    TWorkbookGlobals* Globals;
    TSheet* ChartSheet;
    ~TFrameScope() {
      Loader.frameGlobals_ = Globals;
      Loader.frameChartSheet_ = ChartSheet;
    }
  } frameScope{*this, frameGlobals_, frameChartSheet_};
  frameGlobals_ = globals;
  frameChartSheet_ = chartSheet;
  object.Macro = reader_.GetAttribute(u"macro");
  object.Published = reader_.GetAttributeAsBool(u"fPublished", false);
  // A frame locks its aspect ratio only where its locks say so.
  object.LockAspectRatio = false;
  const plat::UString& drawingMain = reader_.Namespaces()[TOfficeNamespace::DrawingMain];
  ReadChildren(reader_, [&] {
    const plat::UString uri = reader_.GetNamespaceUri();
    const plat::UStringView local = reader_.GetLocalName();
    // The graphic element is matched by local name and namespace, accepting either the reader's
    // DrawingML namespace or the strict one.
    if (local == u"graphic" && (uri == drawingMain || uri == kStrictDrawingMain)) {
      object.Extension = ReadGraphic();
      return;
    }
    if (IsDrawingTag(reader_, u"nvGraphicFramePr")) {
      ReadChildren(reader_, [&] {
        if (IsDrawingTag(reader_, u"cNvPr")) return ReadNonVisualProps(object);
        if (!IsDrawingTag(reader_, u"cNvGraphicFramePr")) return reader_.SkipTag();
        ReadChildren(reader_, [&] {
          // The locks element is matched against the reader's DrawingML namespace only.
          if (reader_.GetLocalName() == u"graphicFrameLocks" && reader_.GetNamespaceUri() == drawingMain)
            object.LockAspectRatio = reader_.GetAttributeAsBool(u"noChangeAspect", false);
          reader_.SkipTag();
        });
      });
      return;
    }
    if (IsDrawingTag(reader_, u"xfrm")) {
      // The frame's transform is read with DrawingML main as the main namespace for its children.
      TXlsxMainNamespaceScope scope(reader_, drawingMain);
      ReadTransform(object);
      return;
    }
    reader_.SkipTag();
  });
}

std::shared_ptr<TXlsxObjectExtension> TXlsxDrawingLoader::ReadGraphic() {
  using namespace xlsx_drawing_shapes;
  std::shared_ptr<TXlsxObjectExtension> result;
  ReadChildren(reader_, [&] {
    // Children other than graphicData are skipped; when several are present, the last one sets the
    // result.
    if (reader_.GetLocalName() != u"graphicData") return reader_.SkipTag();
    const plat::UString uri = reader_.GetAttribute(u"uri");
    if (uri == kSlicer2010Namespace) {
      // Slicer data is kind 3 when the reader's requires namespace is the 2012 slicer namespace,
      // else kind 2; timeline data is kind 4.
      const int32_t kind = reader_.GetRequiresNamespace() == kSlicer2012Namespace ? 3 : 2;
      result = std::make_unique<TXlsxObjectExtension>(kind, reader_.ReadOuterXml());
    } else if (uri == kTimeslicerNamespace) {
      result = std::make_unique<TXlsxObjectExtension>(4, reader_.ReadOuterXml());
    } else if (IsChartNamespace(uri)) {
      result = ReadChartGraphic();
      if (!result) {
        TraceLeftOut(u"A chart of a drawing part was left out.");
        // The flag tells the caller to leave this object out, for example when it is a group
        // member.
        objectSkipped_ = true;
      }
    } else if (uri == kWebExtensionNamespace) {
      // Gives null without marking the object skipped when the data holds no reference.
      result = ReadWebExtension();
    } else {
      // Unknown graphic data: no extension object.
      result.reset();
      reader_.SkipTag();
    }
  });
  return result;
}

std::shared_ptr<TXlsxObjectExtension> TXlsxDrawingLoader::ReadChartGraphic() {
  const plat::UString& relationships = reader_.Namespaces()[TOfficeNamespace::Relationships];
  plat::UString relId;
  bool found = false;
  ReadChildren(reader_, [&] {
    // Only the first chart element is taken; all children are skipped after their id is read.
    if (!found && reader_.GetLocalName() == u"chart" && IsChartNamespace(reader_.GetNamespaceUri())) {
      relId = reader_.GetAttributeNS(u"id", relationships);
      found = true;
    }
    reader_.SkipTag();
  });
  const TXlsxChartPartReader readChart = XlsxChartPartReader();
  // A chart drawn on a chart is not read: a chart part cannot reach itself.
  if (!found || readChart == nullptr || chartDepth_ > 0 || !inAnchoredObject_) return nullptr;
  std::unique_ptr<TDzvChart> made;
  // The owner is the frame's chart sheet when that is a chart; otherwise a new chart is made from
  // the frame globals, and it stays null when there are none.
  TDzvChart* owner = dynamic_cast<TDzvChart*>(frameChartSheet_);
  if (owner == nullptr && frameGlobals_ != nullptr) {
    made = std::make_unique<TDzvChart>(frameGlobals_, true);
    made->SheetId = NewSheetGuid();
    made->CompleteDefaults();
    owner = made.get();
  }
  ++chartDepth_;
  struct TDepth {
    int32_t& Depth;
    ~TDepth() { --Depth; }
  } depth{chartDepth_};
  TPendingChart pending;
  // What the chart's own user shapes leave out is theirs: the frame read
  // here keeps its own flag.
  const bool skipped = objectSkipped_;
  std::unique_ptr<TXlsxObjectExtension> chartSpace =
      readChart(*this, reader_, workbook_, recordLoader_, owner, &pending.StructRefs, relId);
  objectSkipped_ = skipped;
  // When no chart space is read, a chart made here is destroyed with this frame.
  if (!chartSpace) return nullptr;
  // The object points at the chart space; the pending chart owns it until
  // a chart definition takes it.
  TXlsxObjectExtension* space = chartSpace.get();
  pending.ChartSpace = std::move(chartSpace);
  pending.Chart = std::move(made);
  pendingCharts_.push_back(std::move(pending));
  // The shared pointer has a no-op deleter and owns nothing: the chart space stays valid only
  // while its pending chart, or whatever takes it over, keeps it alive.
  return std::shared_ptr<TXlsxObjectExtension>(space, [](TXlsxObjectExtension*) {});
}

std::unique_ptr<TXlsxObjectExtension> TXlsxDrawingLoader::ReadWebExtension() {
  using namespace xlsx_drawing_shapes;
  const plat::UString& relationships = reader_.Namespaces()[TOfficeNamespace::Relationships];
  plat::UString relId;
  ReadChildren(reader_, [&] {
    // The last webextensionref with the matching namespace gives the relationship id.
    if (reader_.GetLocalName() == u"webextensionref" && reader_.GetNamespaceUri() == kWebExtensionNamespace)
      relId = reader_.GetAttributeNS(u"id", relationships);
    reader_.SkipTag();
  });
  // Without a reference there is nothing to keep.
  if (relId.empty()) return nullptr;
  auto extension = std::make_unique<TXlsxWebExtension>();
  // The relationships are the parts reached from the referenced part, read through the reader.
  extension->Relationships = reader_.ReadPartsAndRelationships(relId);
  return extension;
}

void TXlsxDrawingLoader::ReadStyleRefs(TObjectProperties& object) {
  using namespace xlsx_drawing_shapes;
  TXlsxMainNamespaceScope scope(reader_, reader_.Namespaces()[TOfficeNamespace::DrawingMain]);
  ReadChildren(reader_, [&] {
    const plat::UStringView tag = reader_.GetTagName();
    if (tag == u"lnRef") {
      const int32_t idx = reader_.GetAttributeAsInt(u"idx", 0);
      bool found = false;
      const TDrawingColor color = ReadColor(found);
      // The theme index is reduced as ThemeStyleIndex shows, while an existing line only has its
      // index and colour changed.
      const int32_t index = ThemeStyleIndex(idx);
      if (object.Line) {
        object.Line->SetStyleIndex(index);
        object.Line->SetStyleColor(color);
      } else {
        // A new line is present only for idx values other than 0 and 1000, and it has no style of
        // its own.
        object.Line = TShapeLine::CreateIntfFull(idx != 0 && idx != 1000, nullptr, color, index);
      }
    } else if (tag == u"fillRef") {
      int32_t idx = reader_.GetAttributeAsInt(u"idx", 0);
      // An idx of 1000 or more refers to a background fill: for example, 1003 becomes background
      // with idx 3 and style index 2.
      const bool background = idx >= 1000;
      if (background) idx -= 1000;
      bool found = false;
      const TDrawingColor color = ReadColor(found);
      const TFillStyleRef current = object.Fill ? object.Fill->GetFillStyle() : nullptr;
      const bool currentFills = current && current->GetFillType() != TFillStyleType::NoFill;
      if (idx != 0)
        object.Fill = TShapeFill::CreateIntf2(current, !current || currentFills, idx - 1, background, color);
      else
        object.Fill = TShapeFill::CreateIntf2(current, currentFills, 0, background, color);
    } else if (tag == u"effectRef") {
      const int32_t idx = reader_.GetAttributeAsInt(u"idx", 0);
      bool found = false;
      const TDrawingColor color = ReadColor(found);
      // The effect reference keeps the raw idx, with no 1000 offset or 1-based shift.
      object.EffectRef = TShapeEffects::CreateIntf(idx, color);
    } else if (tag == u"fontRef") {
      const plat::UString idx = reader_.GetAttribute(u"idx");
      // major gives 2, minor gives 1, and any other value or a missing idx gives 0.
      const int32_t font = idx == u"major" ? 2 : idx == u"minor" ? 1 : 0;
      bool found = false;
      const TDrawingColor color = ReadColor(found);
      ShapePropertiesOf(object).ShapeFont = TShapeFont::CreateIntf(font, color);
    } else {
      reader_.SkipTag();
    }
  });
}

}  // namespace dzv
