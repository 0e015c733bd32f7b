#include "engine/biff8/BofEofRecords.h"

namespace dzv {

std::unique_ptr<TBaseRecord> TBOFRecord::ShallowClone() const { return std::make_unique<TBOFRecord>(Id, Data); }

std::unique_ptr<TBaseRecord> TEOFRecord::ShallowClone() const { return std::make_unique<TEOFRecord>(Id, Data); }

}  // namespace dzv
