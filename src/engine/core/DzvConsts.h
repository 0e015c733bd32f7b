#pragma once
// Sheet and formula limits, which depend on the file format in force, and the
// engine's compression settings.

#include <cstdint>

namespace dzv {

// 1 selects the xls (BIFF8) limits, anything else the xlsx ones (the default).
int32_t FileFormatMode();
void SetFileFormatMode(int32_t mode);

enum class CompressionLevel : int32_t { Default = 0, Fastest = 1, None = 2, Maximum = 3 };
int32_t ToZLibCompressionLevel(CompressionLevel level);
// The zlib levels of written zip entries and of drawing-layer streams.
int32_t ZipCompressionLevel();
int32_t CompressorCompressionLevel();
void SetZipCompressionLevel(CompressionLevel level);
void SetCompressorCompressionLevel(CompressionLevel level);

namespace DzvConsts {
int32_t MaxRow();
int32_t MaxRowCount();
int32_t MaxColumn();
int32_t MaxColumnCount();
int32_t MaxColumnLetterIndex();
int32_t MaxFormulaLen();
inline constexpr int32_t MaxFormulaLenXls = 1024;
inline constexpr int32_t MaxFormulaLenXlsx = 8192;
inline constexpr int32_t MaxFormulaStringLen = 255;
inline constexpr int32_t MaxDvErrorTitleLen = 32;
inline constexpr int32_t MaxDvErrorTextLen = 225;
inline constexpr int32_t MaxDvPromptTitleLen = 32;
inline constexpr int32_t MaxDvPromptTextLen = 255;
inline constexpr int32_t MaxCommentAuthorLen = 54;
inline constexpr int32_t MaxRowHeight = 8192;
}  // namespace DzvConsts

}  // namespace dzv
