#pragma once
// The trace code of what an .xlsx save leaves out, which the records and the
// xlsx writers share.

#include <cstdint>

namespace dzv {

// Trace code of what a save leaves out.
inline constexpr int32_t kXlsxDroppedPartTrace = 0x0700;

}  // namespace dzv
