// A sheet's background picture: a BITMAP record and the CONTINUE records
// after it joined as the sheet reader joins them, the body built for writing
// (32-bit bitmaps made 24-bit) and written with its size checked, and the
// picture asked for as the API asks.
// Input: records as in a BIFF8 stream (id and size, 16 bits each, then the
// body); CONTINUE records join the record before them, and the first
// BITMAP is read.

#include <algorithm>
#include <cstdlib>

#include "FuzzRecords.h"

#include "engine/biff8/BgPicRecord.h"
#include "engine/biff8/HLinks.h"
#include "engine/core/TxBaseRecord.h"
#include "platform/rtl/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto records = fuzz::SplitRecords(data, size);
  const auto first = std::find_if(records.begin(), records.end(),
                                  [](const auto& r) { return r->Id == dzv::TBgPicRecord::kId; });
  if (first == records.end()) return 0;
  try {
    auto picture = dzv::TBgPicRecord::CreateFromBiff8(**first);
    if (picture->PictureData.size() > static_cast<size_t>(picture->LoadedSize)) std::abort();
    dzv::TXlsImgType type{};
    plat::TBytes bytes;
    picture->GetPicture(type, bytes);
    const int32_t announced = picture->TotalSize();
    dzv::MemOle2 out;
    picture->SaveToStream(out, nullptr, 0);
    if (static_cast<int64_t>(out.GetPosition()) != announced) std::abort();
  } catch (const plat::Exception&) {
  }
  return 0;
}
