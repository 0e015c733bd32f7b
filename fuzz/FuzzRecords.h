#pragma once
// Fuzz input read as a stream of BIFF8 records: 4-byte headers (id, length;
// a length past the end is cut to what is left), CONTINUE records joined to
// the record before them.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/TxBaseRecord.h"

namespace fuzz {

inline std::vector<std::unique_ptr<dzv::TxBaseRecord>> SplitRecords(const uint8_t* data, size_t size) {
  std::vector<std::unique_ptr<dzv::TxBaseRecord>> records;
  dzv::TxBaseRecord* tail = nullptr;  // the last record of the current chain
  size_t pos = 0;
  while (pos + 4 <= size) {
    const uint16_t id = static_cast<uint16_t>(data[pos] | (data[pos + 1] << 8));
    const size_t length = std::min<size_t>(data[pos + 2] | (data[pos + 3] << 8), size - pos - 4);
    plat::TBytes body(data + pos + 4, data + pos + 4 + length);
    pos += 4 + length;
    if (id == 0x003C && tail != nullptr) {
      tail->AddContinue(std::make_unique<dzv::TContinueRecord>(id, std::move(body)));
      tail = tail->Continue.get();
      continue;
    }
    records.push_back(std::make_unique<dzv::TxBaseRecord>(id, std::move(body)));
    tail = records.back().get();
  }
  return records;
}

}  // namespace fuzz
