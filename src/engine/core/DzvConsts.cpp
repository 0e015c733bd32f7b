/*
 * Holds the file format mode and the two compression settings in process-wide atomics. The sheet
 * limits are worked out from the mode on every call, so a mode change affects every limit read
 * after it.
 */
#include "engine/core/DzvConsts.h"

#include <atomic>

namespace dzv {
namespace {
std::atomic<int32_t> fileFormatMode{0};
std::atomic<int32_t> zipLevel{0};
std::atomic<int32_t> compressorLevel{0};
// Only mode 1 means xls, so the initial 0 and any other value give the xlsx limits.
bool Xls() { return fileFormatMode.load(std::memory_order_relaxed) == 1; }
}  // namespace

int32_t FileFormatMode() { return fileFormatMode.load(std::memory_order_relaxed); }
void SetFileFormatMode(int32_t mode) { fileFormatMode.store(mode, std::memory_order_relaxed); }

// Fastest maps to 1, None to 0 and Maximum to 9; Default and any unknown value map to -1.
int32_t ToZLibCompressionLevel(CompressionLevel level) {
  switch (level) {
    case CompressionLevel::Fastest: return 1;
    case CompressionLevel::None: return 0;
    case CompressionLevel::Maximum: return 9;
    default: return -1;  // zlib's default level
  }
}
// Each setting is stored as the enum's integer and starts at 0, which is Default and so yields -1.
int32_t ZipCompressionLevel() { return ToZLibCompressionLevel(static_cast<CompressionLevel>(zipLevel.load())); }
int32_t CompressorCompressionLevel() {
  return ToZLibCompressionLevel(static_cast<CompressionLevel>(compressorLevel.load()));
}
void SetZipCompressionLevel(CompressionLevel level) { zipLevel.store(static_cast<int32_t>(level)); }
void SetCompressorCompressionLevel(CompressionLevel level) { compressorLevel.store(static_cast<int32_t>(level)); }

namespace DzvConsts {
// The result is a zero-based last index: 65535 is row 65536 of xls and 1048575 is row 1048576 of
// xlsx, and MaxRowCount adds 1 to get the count.
int32_t MaxRow() { return Xls() ? 65535 : 1048575; }
int32_t MaxRowCount() { return MaxRow() + 1; }
int32_t MaxColumn() { return Xls() ? 255 : 16383; }
int32_t MaxColumnCount() { return MaxColumn() + 1; }
// Column letters needed: the last xls column, 255, is "IV" (two letters), and the last xlsx
// column, 16383, is "XFD" (three).
int32_t MaxColumnLetterIndex() { return Xls() ? 2 : 3; }
int32_t MaxFormulaLen() { return Xls() ? MaxFormulaLenXls : MaxFormulaLenXlsx; }
}  // namespace DzvConsts

}  // namespace dzv
