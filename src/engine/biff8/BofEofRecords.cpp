#include "engine/biff8/BofEofRecords.h"

#include "engine/core/PxlStream.h"

namespace dzv {

std::unique_ptr<TBaseRecord> TBOFRecord::ShallowClone() const { return std::make_unique<TBOFRecord>(Id, Data); }

std::unique_ptr<TBaseRecord> TEOFRecord::ShallowClone() const { return std::make_unique<TEOFRecord>(Id, Data); }

void TEOFRecord::SaveToPxl(TPxlStream& pxl, TPxlSaveData* /*saveData*/) { pxl.WriteByte(10); }

}  // namespace dzv
