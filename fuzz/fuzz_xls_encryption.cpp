// xls protection and encryption records. The first byte picks the reader:
// 0 a FILEPASS body (its engine installed with the password "Dravix-43" or
// the default one, then the rest decrypted), 1 a protected-range FEAT body,
// 2 a FEATHEADR body, 3 WRITEACCESS and FILESHARING bodies, 4 a whole
// workbook stream read as the record reader does (FILEPASS, then every body
// decrypted at its stream offset).

#include "FuzzInput.h"
#include "engine/containers/EncryptionData.h"
#include "engine/containers/ProtectRecords.h"
#include "engine/containers/XlsEncryption.h"
#include "platform/rtl/Exception.h"

namespace {

void Decrypt(dzv::TEncryptionData& encryption, const plat::TBytes& body, int64_t position) {
  if (!encryption.Engine || body.empty()) return;
  const auto n = static_cast<int32_t>(body.size());
  const plat::TBytes plain = encryption.Engine->Decrypt(body, 0, n, n, position);
  if (plain.size() != body.size()) __builtin_trap();
}

void FilePass(const plat::TBytes& body, bool biff5) {
  for (const char16_t* password : {u"Dravix-43", u""}) {
    dzv::TEncryptionData encryption(password);
    try {
      dzv::InstallFilePassEngine(encryption, dzv::TFilePassRecord(body, biff5));
    } catch (const plat::Exception&) {
      continue;
    }
    Decrypt(encryption, body, 1000);
  }
}

void Stream(const plat::TBytes& stream) {
  dzv::TEncryptionData encryption(u"Dravix-43");
  for (size_t pos = 0; pos + 4 <= stream.size();) {
    const uint16_t id = static_cast<uint16_t>(stream[pos] | (stream[pos + 1] << 8));
    const size_t size = stream[pos + 2] | (stream[pos + 3] << 8);
    if (pos + 4 + size > stream.size()) return;
    const plat::TBytes body(stream.begin() + static_cast<ptrdiff_t>(pos + 4),
                            stream.begin() + static_cast<ptrdiff_t>(pos + 4 + size));
    if (id == dzv::kFilePassId)
      dzv::InstallFilePassEngine(encryption, dzv::TFilePassRecord(body, false));
    else if (id != 0x0809)
      Decrypt(encryption, body, static_cast<int64_t>(pos + 4));
    pos += 4 + size;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t kind = data[0] % 5;
  const plat::TBytes body = fuzz::Bytes(data + 1, size - 1);
  try {
    switch (kind) {
      case 0:
        FilePass(body, false);
        FilePass(body, true);
        break;
      case 1: {
        dzv::TProtectedRange range;
        if (dzv::IsProtectedRangeFeat(body) || body.size() > 2) dzv::LoadProtectedRange(body, range);
        dzv::TProtectedRangeList list;
        list.Add(range);
        break;
      }
      case 2: {
        std::unique_ptr<dzv::TFeatHdrRecord> record = dzv::CreateFeatHeaderRecord(body);
        if (dynamic_cast<dzv::TSheetProtectRecord*>(record.get())) {
          dzv::TSheetProtection protection;
          protection.SheetProtect.reset(static_cast<dzv::TSheetProtectRecord*>(record.release()));
          protection.SetOptions(protection.GetOptions());
        }
        break;
      }
      case 3: {
        dzv::TWriteAccessRecord access(body);
        access.GetUserName();
        access.SetUserName(u"Dravix");
        dzv::TFileSharingRecord sharing(body);
        sharing.GetUserName();
        sharing.GetPasswordVerifier();
        break;
      }
      default:
        Stream(body);
    }
  } catch (const plat::Exception&) {
  }
  return 0;
}
