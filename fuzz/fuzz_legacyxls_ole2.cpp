// The older engine's compound file: "Workbook" (or, failing that, the first
// stream of the seed's own names) read to its end in record-sized pieces,
// then the container rewritten with that stream replaced and, once, with a
// storage removed, and the new stream read back from the result.
// fuzz-seeds: tests/data/ole2
// fuzz-seeds: fuzz/seeds/ole2

#include <cstdlib>
#include <vector>

#include "FuzzInput.h"
#include "legacyxls/Ole2File.h"
#include "platform/rtl/Exception.h"

namespace {

void ReadToEnd(legacyxls::TOle2File& file) {
  uint8_t buffer[8224];
  int64_t step = 4;
  while (!file.GetEof()) {
    const int64_t n = std::min<int64_t>(step, file.GetLength() - file.GetPosition());
    file.ReadMem(buffer, n);
    step = step == 4 ? static_cast<int64_t>(sizeof buffer) : 4;
  }
}

void Rewrite(const plat::TBytes& bytes, const std::vector<plat::UString>& deleteStorages) {
  plat::TMemoryStream source(bytes);
  legacyxls::TOle2File file(source, true);
  if (file.NotXls97()) return;
  plat::TMemoryStream out;
  file.PrepareForWrite(out, u"Workbook", deleteStorages);
  const uint8_t body[6] = {0x09, 0x08, 0x02, 0x00, 0x00, 0x06};
  file.WriteMem(body, sizeof body);
  file.FinishWrite();
  out.SetPosition(0);
  legacyxls::TOle2File again(out);
  again.SelectStream(u"Workbook");
  uint8_t back[sizeof body];
  again.ReadMem(back, sizeof back);
  if (std::memcmp(back, body, sizeof body) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const plat::TBytes bytes = fuzz::Bytes(data, size);
  try {
    plat::TMemoryStream stream(bytes);
    legacyxls::TOle2File file(stream, true);
    if (file.NotXls97()) return 0;
    for (const char16_t* name : {u"Workbook", u"Book", u"\x05SummaryInformation"}) {
      try {
        file.SelectStream(name);
        ReadToEnd(file);
      } catch (const plat::Exception&) {
      }
    }
  } catch (const plat::Exception&) {
    return 0;
  }
  for (const std::vector<plat::UString>& storages :
       {std::vector<plat::UString>{}, std::vector<plat::UString>{u"Sub", u"ObjectPool", u"MBD0000"}}) {
    try {
      Rewrite(bytes, storages);
    } catch (const plat::Exception&) {
    }
  }
  return 0;
}
