// The alternates around the graphic frames of slicers, timeslicers and web
// extensions, the web extension references those frames queue, and the kept web extension parts written
// after the drawing parts.

#include "engine/charts/XlsxDrawingWriterExtensionFrames.h"

#include <functional>
#include <memory>
#include <vector>

#include "engine/containers/FutureStorage.h"
#include "engine/containers/OpenXmlNamespaces.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/containers/OpenXmlWriter.h"
#include "engine/drawingrecords/EscherOPT.h"
#include "engine/drawingrecords/MsObj.h"
#include "engine/drawingrecords/XlsxDrawingLoader.h"
#include "engine/drawingrecords/XlsxDrawingRecords.h"

namespace dzv {

namespace xlsx_drawing_writer_extension_frames {

// Where kept web extension parts go whose names leave the package.
constexpr char16_t kWebExtensionFolder[] = u"/xl/webextensions/";
constexpr char16_t kWebExtensionFallbackName[] = u"webextension.xml";

}  // namespace xlsx_drawing_writer_extension_frames

bool IsKeptGraphicDataElement(plat::UStringView xml) {
  const size_t open = xml.find(u'<');
  if (open == plat::UStringView::npos) return false;
  size_t end = open + 1;
  while (end < xml.size() && xml[end] != u' ' && xml[end] != u'>' && xml[end] != u'/' && xml[end] != u'\t' &&
         xml[end] != u'\r' && xml[end] != u'\n')
    ++end;
  plat::UStringView name = xml.substr(open + 1, end - open - 1);
  if (const size_t colon = name.find(u':'); colon != plat::UStringView::npos) name.remove_prefix(colon + 1);
  return name == u"graphicData";
}

namespace xlsx_drawing_writer_extension_frames {

// A resolved part name with a ".." segment lies outside the package.
bool LeavesPackage(plat::UStringView name) {
  size_t start = 0;
  while (start <= name.size()) {
    size_t slash = name.find(u'/', start);
    if (slash == plat::UStringView::npos) slash = name.size();
    if (name.substr(start, slash - start) == u"..") return true;
    start = slash + 1;
  }
  return false;
}

plat::UString FileNameOf(plat::UStringView name) {
  const size_t slash = name.rfind(u'/');
  const plat::UStringView file = slash == plat::UStringView::npos ? name : name.substr(slash + 1);
  if (file.empty() || file == u"." || file == u"..") return kWebExtensionFallbackName;
  return plat::UString(file);
}

// The copy of parts whose names stay in the package, moved tells whether
// any part had to move.
std::unique_ptr<TPartsAndRelationships> CopyInPackage(const TPartsAndRelationships& parts,
                                                      plat::UStringView sourcePart,
                                                      const std::function<void(const plat::UString&)>& onMoved,
                                                      bool& moved) {
  auto copy = std::make_unique<TPartsAndRelationships>();
  copy->Data = parts.Data;
  copy->ContentType = parts.ContentType;
  copy->Relationship = parts.Relationship;
  plat::UString name = ResolveRelationshipTarget(sourcePart, parts.Relationship.Target);
  // An external target names no part of the package.
  if (parts.Relationship.TargetMode != 1 && LeavesPackage(name)) {
    if (onMoved) onMoved(name);
    name = kWebExtensionFolder + FileNameOf(name);
    copy->Relationship.Target = name;
    moved = true;
  }
  for (const auto& child : parts.Children()) copy->AddChild(CopyInPackage(*child, name, onMoved, moved));
  return copy;
}

// mc:AlternateContent: a Choice requiring prefix, declared for
// namespaceUri, with what choice writes, and a Fallback with what fallback
// writes.
void WriteAlternates(TOpenXmlWriter& w, plat::UStringView prefix, plat::UStringView namespaceUri,
                     const std::function<void()>& choice, const std::function<void()>& fallback) {
  w.WriteStartAlternateContent();
  w.WriteStartChoice(prefix, namespaceUri);
  choice();
  w.WriteEndElement();
  w.WriteStartElementPrefixed(u"Fallback", u"mc", kMarkupCompatibilityNamespace, false);
  fallback();
  w.WriteEndElement();
  w.WriteEndElement();
}

}  // namespace xlsx_drawing_writer_extension_frames

namespace ext_frames = xlsx_drawing_writer_extension_frames;

plat::UString XlsxGraphicDataUri(int32_t kind) {
  switch (kind) {
    case 2: case 3: return kSlicer2010Namespace;
    case 4: return kTimeslicerNamespace;
    case 5: return kWebExtensionNamespace;
    default: return kChartNamespace;
  }
}

std::unique_ptr<TPartsAndRelationships> WebExtensionPartsInPackage(
    const TPartsAndRelationships& parts, plat::UStringView sourcePart,
    const std::function<void(const plat::UString& name)>& onMoved) {
  bool moved = false;
  std::unique_ptr<TPartsAndRelationships> copy = ext_frames::CopyInPackage(parts, sourcePart, onMoved, moved);
  if (!moved) return nullptr;
  return copy;
}

void TXlsxDrawingFrames::WriteSlicerFrame(TXlsxDrawingWriter& writer, const TSheetDrawingContext& context,
                                          TEscherOPTRecord& opt, TMsObj& obj) {
  const int32_t kind = obj.Extension ? obj.Extension->Kind : 0;
  const bool table = kind == 3, timeslicer = kind == 4;
  // Readers without slicers see the shape that stands in for it.
  ext_frames::WriteAlternates(
      writer.w_, table ? u"sle15" : timeslicer ? u"tsle" : u"a14",
      table ? kSlicer2012Namespace : timeslicer ? kTimeslicerNamespace : kDrawing2010Namespace,
      [&] { writer.WriteGraphicFrame(context, opt, obj); }, [&] { writer.WriteShape(context, opt, obj, false); });
}

void TXlsxDrawingFrames::WriteWebExtensionObject(TXlsxDrawingWriter& writer, const TSheetDrawingContext& context,
                                                 TEscherOPTRecord& opt, TMsObj& obj) {
  const auto* extension = dynamic_cast<const TXlsxWebExtension*>(obj.Extension.get());
  if (extension == nullptr || !extension->Relationships) {
    // A reference to parts that are not there would break the package.
    writer.Trace(u"A web extension without its parts is written as its picture.");
    writer.WritePicture(context, opt, obj);
    return;
  }
  ext_frames::WriteAlternates(
      writer.w_, u"we", kWebExtensionNamespace, [&] { writer.WriteGraphicFrame(context, opt, obj); },
      [&] { writer.WritePicture(context, opt, obj); });
}

void TXlsxDrawingFrames::WriteWebExtensionRef(TXlsxDrawingWriter& writer, const TXlsxWebExtension& extension) {
  TOpenXmlWriter& w = writer.w_;
  const plat::UString relId = w.GetRelId(writer.NextRelId());
  w.WriteStartElementPrefixed(u"webextensionref", u"we", kWebExtensionNamespace, false);
  w.WriteAttributePrefixed(u"r", u"id", relId, w.Namespaces()[TOfficeNamespace::Relationships]);
  w.WriteEndElement();
  // The relationship comes with the parts.
  writer.pendingWebExtensions_.emplace_back(relId, w.GetCurrentPartName(), extension.Relationships.get());
}

void TXlsxDrawingWriter::WriteWebExtensionParts() {
  for (const TXlsxWebExtAndUri& entry : pendingWebExtensions_) {
    if (entry.Parts == nullptr) continue;
    // A name read from a file may climb out of the package: such a part
    // goes into the web extensions' folder.
    const std::unique_ptr<TPartsAndRelationships> moved =
        WebExtensionPartsInPackage(*entry.Parts, entry.SourcePart, [this](const plat::UString& name) {
          Trace(u"The web extension part \"" + name + u"\" lies outside the package and is written under " +
                ext_frames::kWebExtensionFolder + u".");
        });
    w_.WriteStoredPart(entry.RelId, entry.SourcePart, moved ? *moved : *entry.Parts);
  }
}

}  // namespace dzv
