#pragma once
// What the sheet reader asks of the DrawingML reader, which lives with the
// drawing records: the drawing parts a sheet part names are read into the
// sheet, one part at a time, and each sheet is finished once its parts are
// read. The drawing records' module installs the factory.

#include <cstdint>
#include <memory>

#include "platform/rtl/UString.h"

namespace dzv {

class IWorkbookApi;
class TBaseXlsxRecordLoader;
class TCommentLocator;
class TControlProperties;
class TLegacyInfo;
class TObjectProperties;
class TOpenXmlReader;
class TSheet;
class TThemeRecord;
class TWorkbook;
class TWorkbookGlobals;

class IXlsxDrawingReader {
 public:
  virtual ~IXlsxDrawingReader() = default;
  // The drawing part relId of the current (sheet) part targets, read into
  // sheet sheetIndex (0-based); its controls joined with the objects and
  // control entries of legacy (may be none), the shapes whose ids comments
  // holds (may be none) made those comments' boxes.
  virtual void ReadDrawingPart(int32_t sheetIndex, plat::UStringView relId, TLegacyInfo* legacy,
                               const TCommentLocator* comments) = 0;
  // After the drawing parts: the objects of the legacy drawings that no
  // drawing object took, added alone.
  virtual void AddLegacyObjects(int32_t sheetIndex, TLegacyInfo& legacy) = 0;
  // The "anchor" of a control's or OLE object's properties that reader
  // stands on, measured on sheet sheetIndex.
  virtual void ReadControlAnchor(TOpenXmlReader& reader, int32_t sheetIndex, TControlProperties& properties) = 0;
  // After the sheet's parts: what refers across objects is resolved.
  virtual void FinishSheet(int32_t sheetIndex) = 0;
  // The shape a package of its own holds (a legacy shape's DrawingML), read
  // into object; sheet and globals may be none.
  virtual void ReadShapePackage(TSheet* sheet, TWorkbookGlobals* globals, TObjectProperties& object) = 0;
};

// Borrowed arguments outlive the reader it makes. book is none for a loader
// without a workbook model (it reads shape packages only); workbook may be
// none.
using TXlsxDrawingReaderFactory = std::unique_ptr<IXlsxDrawingReader> (*)(TOpenXmlReader& reader, TWorkbook* book,
                                                                         IWorkbookApi* workbook,
                                                                         TBaseXlsxRecordLoader& loader);
// None before the drawing records' module starts: drawing parts are then
// left out.
TXlsxDrawingReaderFactory XlsxDrawingReaderFactory();
void SetXlsxDrawingReaderFactory(TXlsxDrawingReaderFactory factory);

// The reader of a theme part at the reader into a record, which the
// DrawingML reader installs; none leaves theme parts unread.
using TXlsxThemePartReader = void (*)(TOpenXmlReader& reader, TThemeRecord& record);
TXlsxThemePartReader XlsxThemePartReader();
void SetXlsxThemePartReader(TXlsxThemePartReader reader);

}  // namespace dzv
