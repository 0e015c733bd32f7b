// A sheet's background picture: a BITMAP record and the CONTINUE records
// after it joined as the sheet reader joins them, the body built for writing
// (32-bit bitmaps made 24-bit) and written with its size checked, and the
// picture asked for as the API asks.
// Input: records as in a BIFF8 stream (id and size, 16 bits each, then the
// body); the first BITMAP starts the chain, CONTINUE records extend it,
// other ids are passed over.

#include <cstdlib>

#include "engine/biff8/BgPicRecord.h"
#include "engine/biff8/HLinks.h"
#include "engine/core/TxBaseRecord.h"
#include "platform/rtl/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<dzv::TxBaseRecord> first;
  dzv::TxBaseRecord* last = nullptr;
  size_t pos = 0;
  while (pos + 4 <= size) {
    const uint16_t id = static_cast<uint16_t>(data[pos] | data[pos + 1] << 8);
    const size_t length = std::min<size_t>(static_cast<size_t>(data[pos + 2] | data[pos + 3] << 8), size - pos - 4);
    plat::TBytes body(data + pos + 4, data + pos + 4 + length);
    pos += 4 + length;
    if (id == dzv::TBgPicRecord::kId && !first) {
      first = std::make_unique<dzv::TxBaseRecord>(id, std::move(body));
      last = first.get();
    } else if (id == dzv::TBgPicRecord::kContinueId && last) {
      auto next = std::make_unique<dzv::TContinueRecord>(id, std::move(body));
      dzv::TxBaseRecord* added = next.get();
      last->AddContinue(std::move(next));
      last = added;
    }
  }
  if (!first) return 0;
  try {
    auto picture = dzv::TBgPicRecord::CreateFromBiff8(*first);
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
