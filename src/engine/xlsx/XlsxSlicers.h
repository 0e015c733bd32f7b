#pragma once
// Slicers and timelines of .xlsx packages, kept for the round trip: each
// slicer part and timeline part of a sheet, and each slicer cache and
// timeline cache part of the workbook, as the XML text of its root element,
// written back as a part of the same kind with the references to it rebuilt
// in the extension lists. Nothing in them is read, so they do not follow
// cells that move. The workbook's extension list also names the pivot
// caches of the Office 2010 and 2013 extensions and those of the timelines;
// they are read here into the globals' pivot cache lists.

#include <cstdint>
#include <vector>

#include "engine/biff8/XlsxKeptLists.h"
#include "platform/rtl/UString.h"

namespace dzv {

class TOpenXmlReader;
class TOpenXmlWriter;
class TSheet;
class TWorkbookGlobals;

// With the reader on an "ext" of a sheet's "extLst" whose uri names a
// slicer list or timeline references: the parts named are read into the
// sheet and the reader moves past the ext. False (the reader unmoved) for
// other uris.
bool ReadXlsxSheetSlicerExt(TOpenXmlReader& reader, TSheet& sheet, plat::UStringView uri);
// The same for an "ext" of the workbook's "extLst": the pivot caches of the
// extensions and of the timelines, the slicer caches and the timeline
// caches.
bool ReadXlsxWorkbookPivotExt(TOpenXmlReader& reader, TWorkbookGlobals& globals, plat::UStringView uri);

// The sheet's slicer parts (both lists) and timeline parts, related from
// sheetPart with the numbers from relCounter + 1 on; slicerParts and
// timelineParts count the parts of the package. Answers the last number.
int32_t WriteXlsxSheetSlicerParts(TOpenXmlWriter& writer, const TSheet& sheet, plat::UStringView sheetPart,
                                  int32_t relCounter, int32_t& slicerParts, int32_t& timelineParts);
// Inside the sheet's "extLst": the two slicer lists, then (a second call)
// the timeline references, their ids numbered on from relCounter as the
// parts were.
void WriteXlsxSheetSlicerListExts(TOpenXmlWriter& writer, const TSheet& sheet, int32_t& relCounter);
void WriteXlsxSheetTimelineRefsExt(TOpenXmlWriter& writer, const TSheet& sheet, int32_t& relCounter);
bool HasXlsxSheetSlicers(const TSheet& sheet);

// The numbers of the workbook part's relationships to its pivot caches
// (Base + k), slicer caches and timeline caches.
struct TXlsxWorkbookExtIds {
  int32_t PivotBase = 0;
  int32_t SlicerBase = 0;    // x14 slicer caches; the x15 ones follow
  int32_t TimelineBase = 0;
};
TXlsxWorkbookExtIds XlsxWorkbookExtIds(const TWorkbookGlobals& globals, int32_t pivotBase);
// The workbook's "ext" items, each written only when it has something:
// before the x14 kept extensions: the x14 pivot caches and slicer caches;
// before the x15 kept extensions: the x15 pivot caches; after them: the
// timelines' pivot caches, the timeline cache references and the x15 slicer
// caches.
void WriteXlsxWorkbookX14Exts(TOpenXmlWriter& writer, const TWorkbookGlobals& globals, const TXlsxWorkbookExtIds& ids);
void WriteXlsxWorkbookX15PivotExt(TOpenXmlWriter& writer, const TWorkbookGlobals& globals,
                                  const TXlsxWorkbookExtIds& ids);
void WriteXlsxWorkbookTimelineAndX15Exts(TOpenXmlWriter& writer, const TWorkbookGlobals& globals,
                                         const TXlsxWorkbookExtIds& ids);
// The slicer cache and timeline cache parts, related from the workbook part
// under the ids above.
void WriteXlsxSlicerCacheParts(TOpenXmlWriter& writer, const TWorkbookGlobals& globals,
                               const TXlsxWorkbookExtIds& ids);

}  // namespace dzv
