/*
 * Keeps slicer, timeline, slicer cache and timeline cache parts as the text of their root
 * elements, and reads the pivot cache lists named in the workbook's extension list. On read, an
 * ext's uri chooses the target list, each item's r:id is resolved to the related part's bytes, and
 * RootText reduces them to the root element before they are appended to the sheet's
 * TXlsxSheetSlicers or to the globals. On write, a sheet's parts get relationship numbers from
 * relCounter + 1 on, in the order slicers, table slicers, timelines. WriteXlsxSheetSlicerListExts
 * and then WriteXlsxSheetTimelineRefsExt must walk that same order from the same starting counter,
 * or the ids in the ext lists will not match the relationships. On the workbook side,
 * XlsxWorkbookExtIds fixes one numbering that both the ext writers and WriteXlsxSlicerCacheParts
 * use.
 */
#include "engine/xlsx/XlsxSlicers.h"

#include <functional>
#include <memory>
#include <string_view>

#include "engine/biff8/Sheet.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/containers/OpenXmlWriter.h"
#include "engine/core/StrUtils.h"
#include "engine/xlsx/XlsxChildren.h"
#include "engine/xlsx/XlsxConditionalFormat.h"
#include "engine/xlsx/XlsxPivots.h"

namespace dzv {

namespace xlsx_slicers {

constexpr const char16_t* kX14 = kX14Namespace;
// Compared with the namespace of a workbook "slicerCaches" element to tell the x15 list from the
// x14 one, and declared as the prefix x15 on written exts.
constexpr char16_t kX15[] = u"http://schemas.microsoft.com/office/spreadsheetml/2010/11/main";
constexpr char16_t kWorkbookPartName[] = u"/xl/workbook.xml";

// Sheet extensions.
constexpr char16_t kSlicerListUri[] = u"{A8765BA9-456A-4dab-B4F3-ACF838C121DE}";
constexpr char16_t kTableSlicerListUri[] = u"{3A4CF648-6AED-40f4-86FF-DC5316D8AED3}";
constexpr char16_t kTimelineRefsUri[] = u"{7E03D99C-DC04-49d9-9315-930204A7B6E9}";
// Workbook extensions.
constexpr char16_t kX14PivotCachesUri[] = u"{876F7934-8845-4945-9796-88D515C7AA90}";
constexpr char16_t kX15PivotCachesUri[] = u"{841E416B-1EF1-43b6-AB56-02D37102CBD5}";
constexpr char16_t kX14SlicerCachesUri[] = u"{BBE1A952-AA13-448e-AADC-164F8A28A991}";
constexpr char16_t kX15SlicerCachesUri[] = u"{46BE6895-7355-4a93-B00E-2C351335B9C9}";
constexpr char16_t kTimelineCacheRefsUri[] = u"{D0CA8CA8-9F24-4464-BF8E-62219DCF47F9}";
constexpr char16_t kTimelinePivotCachesUri[] = u"{A2CB5862-8E78-49c6-8D9D-AF26E26ADB89}";

// The relationship types given to the parts written by WriteXlsxSheetSlicerParts (slicer,
// timeline) and WriteXlsxSlicerCacheParts (the two cache types).
constexpr char16_t kSlicerType[] = u"http://schemas.microsoft.com/office/2007/relationships/slicer";
constexpr char16_t kTimelineType[] = u"http://schemas.microsoft.com/office/2011/relationships/timeline";
constexpr char16_t kSlicerCacheType[] = u"http://schemas.microsoft.com/office/2007/relationships/slicerCache";
constexpr char16_t kTimelineCacheType[] = u"http://schemas.microsoft.com/office/2011/relationships/timelineCache";

// Only the four XML white-space characters; other Unicode spaces are kept as text.
bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// The root element of a part's bytes as text: the byte-order mark, the XML
// declaration and the white space before the root are left out.
plat::UString RootText(const plat::TBytes& data) {
  // The bytes are taken as UTF-8, and a leading UTF-8 byte-order mark is dropped before decoding.
  std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  plat::UString text = plat::FromUtf8(bytes);
  size_t start = 0;
  // Each pass skips white space and then one "<?...?>" construct, so any number of declarations
  // and processing instructions before the root go. The loop stops at the first text that does not
  // start with "<?", and it leaves an unterminated "<?" in place. Comments before the root are not
  // removed. Example: "\n<?xml ...?>\r\n<x14:slicers>..</x14:slicers>\n" becomes
  // "<x14:slicers>..</x14:slicers>".
  for (;;) {
    while (start < text.size() && IsSpace(text[start])) ++start;
    if (text.compare(start, 2, u"<?") != 0) break;
    const size_t end = text.find(u"?>", start);
    if (end == plat::UString::npos) break;
    start = end + 2;
  }
  // Trailing white space after the root is trimmed too, so the text written back ends at the
  // root's end tag.
  text.erase(0, start);
  while (!text.empty() && IsSpace(text.back())) text.pop_back();
  return text;
}

// The root text of the part a relationship of the current part names; empty
// when the part holds nothing.
plat::UString RelatedRootText(TOpenXmlReader& reader, plat::UStringView relId) {
  // Empty bytes give empty text, and every caller drops empty text, so an item whose part holds
  // nothing is not kept.
  const plat::TBytes data = ReadXlsxRelatedPartBytes(reader, relId);
  return data.empty() ? plat::UString() : RootText(data);
}

// Each grandchild of the ext named item, under a child named list: the text
// of the part its r:id names.
void ReadReferencedParts(TOpenXmlReader& reader, plat::UStringView list, plat::UStringView item,
                         const std::function<void(plat::UString)>& add) {
  // Only the child named list is entered; any other child of the ext is skipped whole.
  ReadChildren(reader, [&] {
    if (reader.GetLocalName() != list) return reader.SkipTag();
    ReadChildren(reader, [&] {
      if (reader.GetLocalName() == item) {
        // The id is read while the reader still stands on the item, before SkipTag moves it off;
        // the related part is fetched only after the item has been skipped.
        const plat::UString id = plat::Trim(reader.GetRelAttribute(u"id"));
        reader.SkipTag();
        plat::UString text = RelatedRootText(reader, id);
        if (!text.empty()) add(std::move(text));
      } else {
        reader.SkipTag();
      }
    });
  });
}

// keepAlways is passed through to each loaded cache. It is true for the timelines' pivot caches,
// and WriteXlsxWorkbookTimelineAndX15Exts later writes only the main-list entries that have it
// set.
void ReadPivotCacheEntries(TOpenXmlReader& reader, plat::UStringView list, TXlsxPivotCacheList& caches,
                           bool keepAlways) {
  ReadChildren(reader, [&] {
    if (reader.GetLocalName() != list) return reader.SkipTag();
    ReadChildren(reader, [&] {
      if (reader.GetLocalName() == u"pivotCache")
        caches.LoadCache(reader, keepAlways);
      else
        reader.SkipTag();
    });
  });
}

void WriteTextPart(TOpenXmlWriter& writer, const plat::UString& name, plat::UStringView contentType,
                   const plat::UString& text) {
  // The part is written as bare UTF-8 with no declaration or byte-order mark, as RootText left the
  // text.
  const std::string utf8 = plat::ToUtf8(text);
  writer.WritePart(name, contentType, plat::TBytes(utf8.begin(), utf8.end()));
}

// An ext of the given uri declaring prefix for uri's namespace.
void StartExt(TOpenXmlWriter& writer, plat::UStringView prefix, plat::UStringView ns, plat::UStringView uri) {
  // Leaves the ext open; the caller writes its content and then closes it with WriteEndElement.
  writer.WriteStartElement2(u"ext", false);
  writer.WriteAttributePrefixed(u"xmlns", prefix, ns, u"");
  writer.WriteAttribute(u"uri", uri);
}

// One list element holding an item per id, from first on.
void WriteIdList(TOpenXmlWriter& writer, plat::UStringView listPrefix, plat::UStringView listNs,
                 plat::UStringView list, plat::UStringView itemPrefix, plat::UStringView itemNs,
                 plat::UStringView item, int32_t first, size_t count) {
  // Item k gets relationship number first + k, so first 5 with count 3 writes 5, 6 and 7. Every
  // caller skips empty lists, so no empty list element is written.
  writer.WriteStartElementPrefixed(list, listPrefix, listNs, false);
  for (size_t j = 0; j < count; ++j) {
    writer.WriteStartElementPrefixed(item, itemPrefix, itemNs, false);
    writer.WriteRelIdAttribute(u"id", first + static_cast<int32_t>(j));
    writer.WriteEndElement();
  }
  writer.WriteEndElement();
}

// A list that was never created counts as zero caches.
int32_t PivotCount(const TXlsxPivotCacheList* list) { return list ? list->Count() : 0; }

}  // namespace xlsx_slicers

bool ReadXlsxSheetSlicerExt(TOpenXmlReader& reader, TSheet& sheet, plat::UStringView uri) {
  namespace s = xlsx_slicers;
  const bool slicers = plat::SameText(uri, s::kSlicerListUri);
  const bool tableSlicers = plat::SameText(uri, s::kTableSlicerListUri);
  const bool timelines = plat::SameText(uri, s::kTimelineRefsUri);
  if (!slicers && !tableSlicers && !timelines) return false;
  // The holder is created for any matching uri, even if no part is then read. That is why
  // HasXlsxSheetSlicers also asks Empty.
  if (!sheet.Slicers) sheet.Slicers = std::make_unique<TXlsxSheetSlicers>();
  TXlsxSheetSlicers& kept = *sheet.Slicers;
  if (timelines)
    s::ReadReferencedParts(reader, u"timelineRefs", u"timelineRef",
                           [&](plat::UString text) { kept.Timelines.push_back({std::move(text)}); });
  else
    s::ReadReferencedParts(reader, u"slicerList", u"slicer", [&](plat::UString text) {
      (slicers ? kept.Slicers : kept.TableSlicers).push_back(std::move(text));
    });
  return true;
}

bool ReadXlsxWorkbookPivotExt(TOpenXmlReader& reader, TWorkbookGlobals& globals, plat::UStringView uri) {
  namespace s = xlsx_slicers;
  if (uri == s::kX14PivotCachesUri || uri == s::kX15PivotCachesUri) {
    // The list is chosen by uri and created on first use. Caches read here have keepAlways false.
    auto& list = uri == s::kX14PivotCachesUri ? globals.PivotCachesX14 : globals.PivotCachesX15;
    if (!list) list = std::make_unique<TXlsxPivotCacheList>();
    s::ReadPivotCacheEntries(reader, u"pivotCaches", *list, false);
  } else if (uri == s::kTimelinePivotCachesUri) {
    // The timelines' pivot caches go into the globals' main pivot cache list, marked keepAlways.
    s::ReadPivotCacheEntries(reader, u"timelineCachePivotCaches", globals.PivotCaches(), true);
  } else if (uri == s::kX14SlicerCachesUri || uri == s::kX15SlicerCachesUri) {
    ReadChildren(reader, [&] {
      if (reader.GetLocalName() != u"slicerCaches") return reader.SkipTag();
      // Here the x14 or x15 list is chosen by the namespace of the slicerCaches element, not by
      // the ext's uri.
      auto& list = reader.GetNamespaceUri() == s::kX15 ? globals.SlicerCachesX15 : globals.SlicerCachesX14;
      ReadChildren(reader, [&] {
        if (reader.GetLocalName() != u"slicerCache") return reader.SkipTag();
        const plat::UString id = plat::Trim(reader.GetRelAttribute(u"id"));
        reader.SkipTag();
        plat::UString text = s::RelatedRootText(reader, id);
        if (!text.empty()) list.push_back(std::move(text));
      });
    });
  } else if (uri == s::kTimelineCacheRefsUri) {
    s::ReadReferencedParts(reader, u"timelineCacheRefs", u"timelineCacheRef",
                           [&](plat::UString text) { globals.TimelineCaches.push_back(std::move(text)); });
  } else {
    return false;
  }
  return true;
}

bool HasXlsxSheetSlicers(const TSheet& sheet) { return sheet.Slicers && !sheet.Slicers->Empty(); }

int32_t WriteXlsxSheetSlicerParts(TOpenXmlWriter& writer, const TSheet& sheet, plat::UStringView sheetPart,
                                  int32_t relCounter, int32_t& slicerParts, int32_t& timelineParts) {
  namespace s = xlsx_slicers;
  // With nothing kept, the counter comes back unchanged and no part is written.
  if (!HasXlsxSheetSlicers(sheet)) return relCounter;
  auto write = [&](const plat::UString& text, const char16_t* prefix, int32_t& parts, plat::UStringView contentType,
                   plat::UStringView type) {
    // The package-wide counters are incremented before use, so starting from 0 the first part is
    // slicer1.xml. Example: relCounter 4, slicerParts 0, two slicers and one timeline give
    // slicer1.xml as number 5, slicer2.xml as 6 and timeline1.xml as 7, and the function answers
    // 7.
    const plat::UString name = prefix + plat::IntToStr(++parts) + u".xml";
    s::WriteTextPart(writer, name, contentType, text);
    writer.AddPackageRelationship(sheetPart, UriMakeRelative(sheetPart, name), writer.GetRelId(++relCounter), type, 0);
  };
  const TXlsxSheetSlicers& kept = *sheet.Slicers;
  // Slicers first, then table slicers: the same order WriteXlsxSheetSlicerListExts numbers them
  // in.
  for (const auto* list : {&kept.Slicers, &kept.TableSlicers})
    for (const plat::UString& text : *list)
      write(text, u"/xl/slicers/slicer", slicerParts, u"application/vnd.ms-excel.slicer+xml", s::kSlicerType);
  for (const TTimeline& timeline : kept.Timelines)
    write(timeline.Xml, u"/xl/timelines/timeline", timelineParts, u"application/vnd.ms-excel.timeline+xml",
          s::kTimelineType);
  return relCounter;
}

void WriteXlsxSheetSlicerListExts(TOpenXmlWriter& writer, const TSheet& sheet, int32_t& relCounter) {
  namespace s = xlsx_slicers;
  if (!HasXlsxSheetSlicers(sheet)) return;
  const TXlsxSheetSlicers& kept = *sheet.Slicers;
  // The Office 2010 list, then the table slicers under the 2013 extension;
  // both lists are x14 slicer lists.
  const struct {
    const std::vector<plat::UString>& List;
    const char16_t* Prefix;
    const char16_t* Namespace;
    const char16_t* Uri;
  } lists[] = {{kept.Slicers, u"x14", s::kX14, s::kSlicerListUri},
               {kept.TableSlicers, u"x15", s::kX15, s::kTableSlicerListUri}};
  for (const auto& list : lists) {
    if (list.List.empty()) continue;
    s::StartExt(writer, list.Prefix, list.Namespace, list.Uri);
    // Both lists use x14 elements, even inside the ext that declares x15 for the table slicers.
    s::WriteIdList(writer, u"x14", s::kX14, u"slicerList", u"x14", s::kX14, u"slicer", relCounter + 1,
                   list.List.size());
    writer.WriteEndElement();
    // The counter is advanced past this list so the next list, and then the timeline references,
    // continue the numbering the parts got.
    relCounter += static_cast<int32_t>(list.List.size());
  }
}

void WriteXlsxSheetTimelineRefsExt(TOpenXmlWriter& writer, const TSheet& sheet, int32_t& relCounter) {
  namespace s = xlsx_slicers;
  // Must follow WriteXlsxSheetSlicerListExts with the same counter variable, so the timeline ids
  // come after the slicer ids as in WriteXlsxSheetSlicerParts.
  if (!HasXlsxSheetSlicers(sheet) || sheet.Slicers->Timelines.empty()) return;
  const size_t count = sheet.Slicers->Timelines.size();
  s::StartExt(writer, u"x15", s::kX15, s::kTimelineRefsUri);
  s::WriteIdList(writer, u"x15", s::kX15, u"timelineRefs", u"x15", s::kX15, u"timelineRef", relCounter + 1, count);
  writer.WriteEndElement();
  relCounter += static_cast<int32_t>(count);
}

TXlsxWorkbookExtIds XlsxWorkbookExtIds(const TWorkbookGlobals& globals, int32_t pivotBase) {
  const int32_t pivots = globals.GetPivotCacheCount();
  TXlsxWorkbookExtIds ids;
  ids.PivotBase = pivotBase;
  // The pivot caches take pivotBase onward. SlicerBase leaves four numbers after them, the x14
  // slicer caches and then the x15 ones follow, and TimelineBase skips one more number. Example:
  // pivotBase 3, two pivot caches, one x14 and one x15 slicer cache give SlicerBase 9, the x15
  // cache at 10, and TimelineBase 12.
  ids.SlicerBase = pivotBase + pivots + 4;
  ids.TimelineBase = ids.SlicerBase + static_cast<int32_t>(globals.SlicerCachesX14.size() +
                                                           globals.SlicerCachesX15.size()) + 1;
  return ids;
}

void WriteXlsxWorkbookX14Exts(TOpenXmlWriter& writer, const TWorkbookGlobals& globals,
                              const TXlsxWorkbookExtIds& ids) {
  namespace s = xlsx_slicers;
  if (s::PivotCount(globals.PivotCachesX14.get()) > 0) {
    s::StartExt(writer, u"x14", s::kX14, s::kX14PivotCachesUri);
    // The last argument is how many caches come before this list in the pivot cache numbering:
    // here the main list's count.
    WriteXlsxPivotCachesElement(writer, *globals.PivotCachesX14, u"x14", ids.PivotBase,
                                globals.PivotCaches().Count());
    writer.WriteEndElement();
  }
  if (!globals.SlicerCachesX14.empty()) {
    s::StartExt(writer, u"x14", s::kX14, s::kX14SlicerCachesUri);
    s::WriteIdList(writer, u"x14", s::kX14, u"slicerCaches", u"x14", s::kX14, u"slicerCache", ids.SlicerBase,
                   globals.SlicerCachesX14.size());
    writer.WriteEndElement();
  }
}

void WriteXlsxWorkbookX15PivotExt(TOpenXmlWriter& writer, const TWorkbookGlobals& globals,
                                  const TXlsxWorkbookExtIds& ids) {
  namespace s = xlsx_slicers;
  if (s::PivotCount(globals.PivotCachesX15.get()) == 0) return;
  s::StartExt(writer, u"x15", s::kX15, s::kX15PivotCachesUri);
  // For x15 both the main list and the x14 list come before, so its numbers follow theirs.
  WriteXlsxPivotCachesElement(writer, *globals.PivotCachesX15, u"x15", ids.PivotBase,
                              globals.PivotCaches().Count() + s::PivotCount(globals.PivotCachesX14.get()));
  writer.WriteEndElement();
}

void WriteXlsxWorkbookTimelineAndX15Exts(TOpenXmlWriter& writer, const TWorkbookGlobals& globals,
                                         const TXlsxWorkbookExtIds& ids) {
  namespace s = xlsx_slicers;
  // The timelines' pivot caches are written only when there are timeline caches, whatever
  // KeepAlways holds.
  if (!globals.TimelineCaches.empty()) {
    s::StartExt(writer, u"x15", s::kX15, s::kTimelinePivotCachesUri);
    writer.WriteStartElementPrefixed(u"timelineCachePivotCaches", u"x15", s::kX15, false);
    const TXlsxPivotCacheList& main = globals.PivotCaches();
    for (int32_t i = 0; i < main.Count(); ++i) {
      // Only main-list caches marked keepAlways are listed. Each is numbered by its index in the
      // main list, so skipped entries leave gaps.
      if (!main.Item(i).KeepAlways) continue;
      writer.WriteStartElement2(u"pivotCache", false);
      writer.WriteAttributeInt64(u"cacheId", main.Item(i).CacheId);
      writer.WriteRelIdAttribute(u"id", ids.PivotBase + i);
      writer.WriteEndElement();
    }
    writer.WriteEndElement();
    writer.WriteEndElement();
    s::StartExt(writer, u"x15", s::kX15, s::kTimelineCacheRefsUri);
    s::WriteIdList(writer, u"x15", s::kX15, u"timelineCacheRefs", u"x15", s::kX15, u"timelineCacheRef",
                   ids.TimelineBase, globals.TimelineCaches.size());
    writer.WriteEndElement();
  }
  if (!globals.SlicerCachesX15.empty()) {
    s::StartExt(writer, u"x15", s::kX15, s::kX15SlicerCachesUri);
    // The list element is in x15 while its items are x14 elements; their numbers start after the
    // x14 slicer caches.
    s::WriteIdList(writer, u"x15", s::kX15, u"slicerCaches", u"x14", s::kX14, u"slicerCache",
                   ids.SlicerBase + static_cast<int32_t>(globals.SlicerCachesX14.size()),
                   globals.SlicerCachesX15.size());
    writer.WriteEndElement();
  }
}

void WriteXlsxSlicerCacheParts(TOpenXmlWriter& writer, const TWorkbookGlobals& globals,
                               const TXlsxWorkbookExtIds& ids) {
  namespace s = xlsx_slicers;
  // n runs over both lists, x14 first, so names slicerCache1.xml onward and numbers SlicerBase + n
  // match the order of the two ext lists.
  int32_t n = 0;
  for (const auto* list : {&globals.SlicerCachesX14, &globals.SlicerCachesX15})
    for (const plat::UString& text : *list) {
      const plat::UString name = u"/xl/slicerCaches/slicerCache" + plat::IntToStr(n + 1) + u".xml";
      s::WriteTextPart(writer, name, u"application/vnd.ms-excel.slicerCache+xml", text);
      writer.AddPackageRelationship(s::kWorkbookPartName, UriMakeRelative(s::kWorkbookPartName, name),
                                    writer.GetRelId(ids.SlicerBase + n), s::kSlicerCacheType, 0);
      ++n;
    }
  for (size_t j = 0; j < globals.TimelineCaches.size(); ++j) {
    // Timeline cache j is named timelineCache(j + 1).xml and related under TimelineBase + j,
    // matching WriteIdList's numbering in the timeline cache ext.
    const plat::UString name = u"/xl/timelineCaches/timelineCache" + plat::IntToStr(static_cast<int32_t>(j) + 1) + u".xml";
    s::WriteTextPart(writer, name, u"application/vnd.ms-excel.timelineCache+xml", globals.TimelineCaches[j]);
    writer.AddPackageRelationship(s::kWorkbookPartName, UriMakeRelative(s::kWorkbookPartName, name),
                                  writer.GetRelId(ids.TimelineBase + static_cast<int32_t>(j)), s::kTimelineCacheType,
                                  0);
  }
}

}  // namespace dzv
