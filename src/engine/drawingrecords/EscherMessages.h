#pragma once
// The xls messages the drawing record layer raises.

#include <cstdint>

namespace dzv::EscherMsg {
inline constexpr int32_t ErrEscherNotLoaded = 19;
inline constexpr int32_t ErrLoadingEscher = 20;
inline constexpr int32_t ErrDuplicatedBStore = 21;
inline constexpr int32_t ErrDuplicatedDg = 22;
inline constexpr int32_t ErrDuplicatedDgg = 23;
inline constexpr int32_t ErrDuplicatedSolver = 24;
inline constexpr int32_t ErrProcessingEscher = 25;
inline constexpr int32_t ErrUnsupportedDrawing = 30;
}  // namespace dzv::EscherMsg
