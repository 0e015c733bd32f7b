#pragma once
// Helpers of the record tests: a record writer that keeps what it is given,
// and the body a record writes.

#include <gtest/gtest.h>

#include "engine/core/MemoryDataStream.h"
#include "platform/rtl/UString.h"

namespace dzv {

// A stream that collects what records write.
using TCollectingStream = TMemoryDataStream;

template <typename R>
plat::TBytes WrittenBody(R& record) {
  TCollectingStream out;
  record.SaveToStream(out, nullptr, 0);
  EXPECT_EQ(static_cast<size_t>(record.TotalSize()), out.Bytes.size());
  return plat::TBytes(out.Bytes.begin() + 4, out.Bytes.end());
}

}  // namespace dzv
