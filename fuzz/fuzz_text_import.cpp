// Delimited and fixed-width text imported into a sheet: a mode byte (bit 0
// fixed width, bit 1 virtual mode), the delimiter and quote characters, a
// byte of column codes, then the text as UTF-8. Cells land in a bounded
// table checked against the sheet's limits.

#include <map>

#include "FuzzInput.h"
#include "engine/biff8/TextImportExport.h"
#include "engine/core/CellValue.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/DzvFont.h"
#include "engine/core/VirtualCells.h"
#include "engine/core/WorkbookApi.h"
#include "platform/rtl/Exception.h"

namespace {

// Stands in for the workbook the importers write into. Every cell they set, whether from a string,
// from text or through a virtual read, goes through Store, which checks the position and keeps the
// text.
class TFuzzSheet final : public dzv::IWorkbookApi {
 public:
  explicit TFuzzSheet(bool virtualMode) : virtual_(virtualMode) {}
  dzv::TDzvFont GetFont(int32_t) override { return dzv::TDzvFont::Init(); }
  int32_t AddFont(const dzv::TDzvFont&) override { return 0; }
  bool GetVirtualMode() override { return virtual_; }
  // In virtual mode, cells arrive here. From the 1001st call on, Reply is set to 1 on each call.
  void DoVirtualCellRead(dzv::TVirtualCellReadEventArgs& args) override {
    Store(args.Cell.Row, args.Cell.Col, args.Cell.Value.ToString());
    if (++reads_ > 1000) args.Reply = 1;
  }
  void SetCellFromString(int32_t row, int32_t col, int32_t, const plat::UString& text) override {
    Store(row, col, text);
  }
  void SetCellFromText(int32_t row, int32_t col, int32_t, const plat::UString& text) override {
    Store(row, col, text);
  }

 private:
  // Rows and columns are 1-based. Anything below 1 or beyond the sheet's limit plus one throws,
  // and the caller's catch absorbs that. Once 10000 cells are held, further writes are dropped,
  // even writes to cells already held, which bounds memory.
  void Store(int32_t row, int32_t col, const plat::UString& text) {
    if (row < 1 || col < 1 || row > dzv::DzvConsts::MaxRow() + 1 || col > dzv::DzvConsts::MaxColumn() + 1)
      throw plat::Exception(u"cell outside the sheet");
    if (cells_.size() < 10000) cells_[{row, col}] = text;
  }
  bool virtual_;
  int32_t reads_ = 0;
  std::map<std::pair<int32_t, int32_t>, plat::UString> cells_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzInput input(data, size);
  const auto mode = input.Take<uint8_t>();
  const auto delimiter = static_cast<char16_t>(input.Take<uint8_t>());
  const auto quote = static_cast<char16_t>(input.Take<uint8_t>());
  const auto codes = input.Take<uint8_t>();
  std::vector<int32_t> formats;
  std::vector<int32_t> widths;
  // Each of the four columns gets a two-bit format code and a width of 1 to 8. The width fields
  // overlap, so codes 0xE4 gives formats 0,1,2,3 and widths 5,3,2,5.
  for (int32_t i = 0; i < 4; ++i) {
    formats.push_back((codes >> (2 * i)) & 3);
    widths.push_back(1 + ((codes >> i) & 7));
  }
  // Bit 1 of the mode turns on virtual mode.
  TFuzzSheet sheet((mode & 2) != 0);
  dzv::TStringCharReader reader(input.RestUtf8());
  try {
    // Bit 0 picks fixed-width import with the derived widths. Otherwise the delimiter and quote
    // bytes drive the delimited reader.
    if (mode & 1)
      dzv::TextFixedWidth::Import(reader, sheet, widths, 0, formats, 1, 1);
    else
      dzv::TextDelim::Import(reader, sheet, delimiter, 0, formats, 1, 1, quote);
  } catch (const plat::Exception&) {
  }
  return 0;
}
