#pragma once
// Helpers of the record tests: a record writer that keeps what it is given,
// the body a record writes, bytes from numbers or hex and a raw record.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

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

// The bytes of a list of numbers, each taken as a byte.
inline plat::TBytes Bytes(std::initializer_list<int> v) {
  plat::TBytes b;
  for (int x : v) b.push_back(static_cast<uint8_t>(x));
  return b;
}

// The bytes of a hex string such as "0a1B".
inline plat::TBytes FromHex(const std::string& hex) {
  plat::TBytes b;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    b.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return b;
}

// A record as it stands in a stream: its id and body.
struct RawRecord {
  uint16_t Id;
  plat::TBytes Body;
};

}  // namespace dzv
