#pragma once
// What the record layer tests share: bare record streams put into a
// compound file, every record of a "Workbook" stream loaded, records saved
// into a new container, and records built from header and body bytes.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "legacyxls/Ole2File.h"
#include "legacyxls/XlsBaseRecords.h"
#include "legacyxls/XlsMessages.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/UString.h"

namespace legacyxls {
class TOle2File;
}

namespace legacyxls::kit {

using Records = std::vector<std::unique_ptr<TBaseRecord>>;

// A container whose "Workbook" stream holds exactly stream.
plat::TBytes WrapWorkbook(const plat::TBytes& stream);
// Every record of the file's current stream, as the loaders read them: from
// the first header until an EOF record with fewer than 4 bytes after it.
Records LoadAllRecords(TOle2File& file);
// A bare stream of records in a container, the file positioned on the
// header of its first record. The container pads a stream of less than 4096
// bytes; one filler record in front keeps the stream's end where the test
// put it.
struct BareStream {
  explicit BareStream(const plat::TBytes& stream);
  plat::TMemoryStream In;
  TOle2File File;
};
// The records of a bare stream.
Records LoadStream(const plat::TBytes& stream);
// The bytes the records write, read back from the container they went to
// (without the padding of a short stream).
plat::TBytes SaveRecords(const Records& records);
// The bytes write puts into a new container's "Workbook" stream.
plat::TBytes SaveWith(const std::function<void(TOle2File&)>& write);
// One record: id, size and body (size taken from the body).
plat::TBytes Rec(uint16_t id, const plat::TBytes& body);
plat::TBytes Cat(std::initializer_list<plat::TBytes> parts);
// A BIFF8 BOF body (16 bytes) of the substream type.
plat::TBytes BofBody(uint16_t type = 0x0010);
// The bare stream with every block of neighbouring records that ours picks
// (with the CONTINUE records that follow them) replaced by replacement(k)
// for the k-th block; BOUNDSHEET positions follow the sheets that moved.
plat::TBytes ReplaceRecords(const plat::TBytes& stream, const std::function<bool(uint16_t id)>& ours,
                            const std::function<plat::TBytes(int block)>& replacement);

// The sheet info of a row or column change on sheet, formulas read there.
inline TSheetInfo OnSheet(int32_t sheet) {
  TSheetInfo info;
  info.InsSheet = sheet;
  info.FormulaSheet = sheet;
  return info;
}

}  // namespace legacyxls::kit
