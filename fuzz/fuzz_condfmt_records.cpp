// A sheet's conditional format records: CONDFMT, CONDFMT12, CF, CF12 and
// CFEX handed to the loader as the sheet reader does, the blocks finished
// into the workbook's differential formats, then every rule written again
// as CF, CF12 and CFEX bytes and every cell of the blocks' first rows
// evaluated.
// Input: records as in a BIFF8 stream (id and size, 16 bits each, then the
// body); other ids are passed over.

#include "FuzzFormulaBook.h"
#include "FuzzInput.h"
#include "engine/biff8/CondFmtRecords.h"
#include "engine/core/DzvFormat.h"
#include "engine/formulas/FormulaWorkbook.h"
#include "platform/rtl/Exception.h"

namespace {

struct TGlobals final : dzv::ICondFmtGlobals {
  dzv::TDXFRecordList DxfList;
  dzv::TFormatRecordList FormatList;
  dzv::TDXFRecordList& Dxfs() override { return DxfList; }
  dzv::TFormatRecordList& Formats() override { return FormatList; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FormulaBook book;
  TGlobals globals;
  dzv::TConditionalFormatDXFList list;
  dzv::TCondFmtRecordContext context;
  context.Names = &book.Model;
  context.References = &book.Model;
  context.Cache = &book.Book.Cache;
  context.Formats = &globals.FormatList;
  try {
    std::unique_ptr<dzv::TXlsConditionalFormatLoader> loader;
    const auto need = [&] {
      if (!loader) loader = std::make_unique<dzv::TXlsConditionalFormatLoader>(list, context);
    };
    size_t pos = 0;
    while (pos + 4 <= size) {
      const uint16_t id = static_cast<uint16_t>(data[pos] | data[pos + 1] << 8);
      const size_t length = std::min<size_t>(static_cast<size_t>(data[pos + 2] | data[pos + 3] << 8), size - pos - 4);
      plat::TBytes body(data + pos + 4, data + pos + 4 + length);
      pos += 4 + length;
      switch (id) {
        case dzv::TCondFmtRecord::kCondFmtId:
        case dzv::TCondFmtRecord::kCondFmt12Id:
          need();
          loader->AddCondFmt(*dzv::TCondFmtRecord::Create(id, std::move(body)));
          break;
        case dzv::TCFExRecord::kId:
          need();
          loader->AddCFEx(std::make_unique<dzv::TCFExRecord>(std::move(body)));
          break;
        case dzv::TCFRecord::kId:
          if (!loader) dzv::DzvRaiseXlsError(33);
          loader->AddCF(dzv::TCFRecord(std::move(body)));
          break;
        case dzv::TCF12Record::kId:
          if (!loader) dzv::DzvRaiseXlsError(33);
          loader->AddCF12(dzv::TCF12Record(std::move(body)));
          break;
        default:
          break;
      }
    }
    if (loader) loader->Finish(globals.DxfList);
  } catch (const plat::Exception&) {
    return 0;
  }
  // What was read is written and evaluated again.
  for (int32_t b = 0; b < list.GetCount(); ++b) {
    const dzv::TConditionalFormatDXF& block = list.GetItem(b);
    const dzv::TExcelRange first = block.Ranges.Count() ? block.Ranges.Items(0) : dzv::TExcelRange();
    for (const auto& rule : block.Rules) {
      try {
        dzv::TCFRecord::GetBytes(*rule, globals.DxfList, first, context);
        dzv::TCF12Record::GetBytes(*rule, globals.DxfList, first, context);
        dzv::TCFExRecord::GetBytes(rule.get(), globals.DxfList, 0, 1, false, block.Bounds, nullptr);
      } catch (const plat::Exception&) {
      }
    }
  }
  try {
    for (int32_t b = 0; b < list.GetCount(); ++b) {
      const dzv::TExcelRange bounds = list.GetItem(b).Bounds;
      for (int32_t col = bounds.FirstCol; col <= std::min(bounds.LastCol, bounds.FirstCol + 3); ++col) {
        std::optional<dzv::TDzvFormat> format;
        std::shared_ptr<dzv::TDrawingConditionalFormat> drawing;
        list.GetCellFormat(&book.Book, globals, format, drawing, col, bounds.FirstRow, dzv::TDzvFormat::InitEmpty(),
                           dzv::TCondFmtContext());
      }
    }
  } catch (const plat::Exception&) {
  }
  return 0;
}
