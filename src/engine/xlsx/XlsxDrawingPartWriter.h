#pragma once
// What the package writer asks of the DrawingML part writer, which lives
// with the charts: the drawing part of a sheet whose drawing the package
// did not keep as read (drawings of .xls files and drawings made through
// the workbook object), and at the end the stored pictures those parts
// show. The charts' module installs the factory.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/rtl/UString.h"

namespace dzv {

class TOpenXmlWriter;
class TSheet;
class TWorkbook;

class IXlsxDrawingPartWriter {
 public:
  virtual ~IXlsxDrawingPartWriter() = default;
  // The pictures of the workbook's stores: media numbers 1 to this count
  // are theirs.
  virtual int32_t StoredPictureCount() = 0;
  // Whether a chart sheet can be written: its chart has a chart space and
  // the properties of its frame (a chart sheet of an .xls file has not).
  virtual bool CanWriteChartSheet(const TSheet& sheet) = 0;
  // Whether the model's drawing of the sheet needs a part; asked once per
  // sheet written. A sheet without one has its objects left out noted here
  // (those of a part are noted as it is written).
  virtual bool NeedsDrawingPart(const TSheet& sheet) = 0;
  // After the sheet part: the drawing part drawingNumber, related from the
  // sheet part with number relId.
  virtual void WriteDrawingPart(int32_t relId, TSheet& sheet, plat::UStringView sheetPartName,
                                int32_t drawingNumber) = 0;
  // The media part of a stored picture (of the header store with header)
  // by its 1-based position in its store, written with the stored pictures
  // shown; empty for a position outside the store.
  virtual plat::UString StoredPicturePart(bool header, int32_t position, plat::UStringView contentType) = 0;
  // After the sheets: the chart parts the drawing parts referred to, with
  // the drawings of their user shapes.
  virtual void WriteChartParts() = 0;
  // After the sheets: the kept parts of the web extensions the drawing
  // parts refer to.
  virtual void WriteWebExtensionParts() = 0;
  // After the sheets: the media parts of the stored pictures shown.
  virtual void WriteStoredPictures() = 0;
  // The theme part of the workbook's theme model, related from the
  // workbook part with number relNumber.
  virtual void WriteThemePart(int32_t relNumber) = 0;
};

struct TXlsxDrawingPartWriterSetup {
  TOpenXmlWriter* Writer = nullptr;
  TWorkbook* Book = nullptr;
  int32_t RowColSizePercent = 100;
  double RowColSizeFactor1 = 1;
  double RowColSizeFactor2 = 1;
  // The next free number of the package's media part names.
  std::function<int32_t()> NextMediaNumber;
};

using TXlsxDrawingPartWriterFactory = std::unique_ptr<IXlsxDrawingPartWriter> (*)(
    const TXlsxDrawingPartWriterSetup& setup);
// None before the charts' module starts: such drawings are then left out.
TXlsxDrawingPartWriterFactory XlsxDrawingPartWriterFactory();
void SetXlsxDrawingPartWriterFactory(TXlsxDrawingPartWriterFactory factory);

}  // namespace dzv
