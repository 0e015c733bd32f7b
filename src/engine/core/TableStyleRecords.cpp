#include "engine/core/TableStyleRecords.h"

namespace dzv {

std::unique_ptr<TxBaseRecord> CreateTableStyleRecord(int32_t id, plat::TBytes body) {
  switch (id) {
    case 0x088D:
    case 0x088E: return std::make_unique<TTableStylesRecord>(id, std::move(body));
    case 0x088F: return std::make_unique<TTableStyleRecord>(id, std::move(body));
    case 0x0890: return std::make_unique<TTableStyleElementRecord>(id, std::move(body));
    default: return nullptr;
  }
}

}  // namespace dzv
