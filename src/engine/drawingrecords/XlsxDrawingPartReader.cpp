// The DrawingML reader as the sheet reader of .xlsx packages reaches it:
// each drawing part of a sheet is read into the sheet's drawing with one id
// dictionary for the sheet, and connector rules are resolved through it once
// the sheet is done; the shape package an .xls shape keeps is read the same
// way.

#include <map>
#include <memory>

#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/core/BaseXlsxRecordLoader.h"
#include "engine/drawingrecords/XlsxDrawingLoader.h"
#include "engine/drawingrecords/XlsxDrawingReader.h"

namespace dzv {

namespace {

class TSheetDrawingPartReader final : public IXlsxDrawingReader {
 public:
  TSheetDrawingPartReader(TOpenXmlReader& reader, TWorkbook* book, IWorkbookApi* workbook,
                          TBaseXlsxRecordLoader& loader)
      : book_(book), workbook_(workbook), loader_(reader, loader.GetPendingStructRefs(), &loader, workbook) {}

  void ReadDrawingPart(int32_t sheetIndex, plat::UStringView relId, TLegacyInfo* legacy,
                       const TCommentLocator* comments) override {
    if (book_ == nullptr) return;
    TSheet& sheet = book_->Sheet(sheetIndex);
    loader_.LoadDrawing(relId, &sheet, &ids_[sheetIndex], comments, legacy, sheetIndex);
  }

  void ReadControlAnchor(TOpenXmlReader& reader, int32_t sheetIndex, TControlProperties& properties) override {
    if (book_ == nullptr) return;
    TXlsxDrawingLoader loader(reader, nullptr, nullptr, workbook_);
    loader.ReadControlAnchor(&book_->Sheet(sheetIndex), properties);
  }

  void AddLegacyObjects(int32_t sheetIndex, TLegacyInfo& legacy) override {
    if (book_ == nullptr) return;
    loader_.AddLegacyObjects(book_->Sheet(sheetIndex), legacy, sheetIndex);
  }

  void FinishSheet(int32_t sheetIndex) override {
    const auto it = ids_.find(sheetIndex);
    if (it == ids_.end() || book_ == nullptr) return;
    TXlsxDrawingLoader::ResolveConnectorIds(book_->Sheet(sheetIndex), it->second);
    ids_.erase(it);
  }

  void ReadShapePackage(TSheet* sheet, TWorkbookGlobals* globals, TObjectProperties& object) override {
    loader_.LoadShapeXml(sheet, globals, object);
  }

 private:
  TWorkbook* book_;
  IWorkbookApi* workbook_;
  TXlsxDrawingLoader loader_;
  std::map<int32_t, TXlsxIdToShapeDictionary> ids_;
};

std::unique_ptr<IXlsxDrawingReader> CreateSheetDrawingPartReader(TOpenXmlReader& reader, TWorkbook* book,
                                                                 IWorkbookApi* workbook,
                                                                 TBaseXlsxRecordLoader& loader) {
  return std::make_unique<TSheetDrawingPartReader>(reader, book, workbook, loader);
}

}  // namespace

void InstallXlsxDrawingReader() { SetXlsxDrawingReaderFactory(&CreateSheetDrawingPartReader); }
void UninstallXlsxDrawingReader() { SetXlsxDrawingReaderFactory(nullptr); }

}  // namespace dzv
