#include "engine/core/DataStream.h"

#include "platform/rtl/Exception.h"

namespace dzv {

TEncryptionData& TCountingDataStream::GetEncryptionData() {
  throw plat::Exception("The counting record writer does not encrypt");
}

}  // namespace dzv
