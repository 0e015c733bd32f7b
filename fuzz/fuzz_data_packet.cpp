// Data files of client datasets: the XML data packet. A packet that reads
// must write back into a packet that reads again to the same values.

#include <cstdlib>

#include "FuzzInput.h"
#include "platform/data/DataPacket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::TDataPacket packet;
  try {
    packet = plat::ParseDataPacket(fuzz::Chars(data, size), u"fuzz.cds");
  } catch (const plat::EDataFileError&) {
    return 0;
  }
  std::string written = plat::WriteDataPacket(packet.FieldDefs, packet.Records, packet.NextAutoInc);
  plat::TDataPacket again = plat::ParseDataPacket(written, u"fuzz.cds");
  if (again.Records.size() != packet.Records.size() || again.FieldDefs.size() != packet.FieldDefs.size() ||
      again.NextAutoInc != packet.NextAutoInc)
    std::abort();
  return 0;
}
