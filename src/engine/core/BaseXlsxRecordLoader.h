#pragma once
// What core code may ask of an xlsx reader without knowing the package
// reader: the loader's seven operations, and the factory that makes a loader
// over a reader (installed at start-up by the xlsx module).

#include <memory>
#include <vector>

#include "engine/core/DudoZovTypes.h"
#include "platform/rtl/UString.h"

namespace dzv {

class IWorkbookApi;
class TDXFRecordList;
class TObjectProperties;
class TOpenXmlReader;
class TPageSetup;
class TSheet;
class TWorkbookGlobals;
struct TPendingStructRef;
class TXlsxTableStyleRecordList;

class TBaseXlsxRecordLoader : public TDudoZovObject {
 public:
  // The shape of a package whose root relationship is of the shapeXml type
  // (else of the pictureXml type), read into object; sheet and globals may
  // be none.
  virtual void ReadShapePackage(TSheet* sheet, TWorkbookGlobals* globals, TObjectProperties& object) = 0;
  // The theme of the workbook part (fromWorkbook) or of the current stream.
  virtual void ReadTheme(bool fromWorkbook) = 0;
  // The page setup children (headerFooter, pageMargins, pageSetup) of the
  // current element (a chart part's printSettings) into setup.
  virtual void ReadChartPageSetup(TPageSetup& setup) = 0;
  // The drawing part named by a relationship of the current part.
  virtual void ReadDrawingPart(int32_t sheetIndex, plat::UStringView relId) = 0;
  // A dxfs element into a differential format list.
  virtual void ReadDxfs(TDXFRecordList& list) = 0;
  // A tableStyles element appended to list; every dxfId is moved by
  // dxfOffset.
  virtual void ReadTableStyles(TXlsxTableStyleRecordList& list, int32_t dxfOffset) = 0;
  // The structured references left to resolve once every table is read.
  virtual std::vector<TPendingStructRef>* GetPendingStructRefs() = 0;
};

class TBaseXlsxRecordLoaderFactory : public TDudoZovObject {
 public:
  // A loader over reader with no workbook model: for themes, charts, table
  // style streams and the shape packages of .xls shapes. workbook (may be
  // none) gives the palette and error options a shape package is read
  // with. The caller owns it.
  virtual std::unique_ptr<TBaseXlsxRecordLoader> CreateLoader(TOpenXmlReader& reader, IWorkbookApi* workbook) = 0;
};

// The factory the xlsx module installs (null before start-up and after shutdown).
TBaseXlsxRecordLoaderFactory* XlsxRecordLoaderFactory();
void SetXlsxRecordLoaderFactory(TBaseXlsxRecordLoaderFactory* factory);

}  // namespace dzv
