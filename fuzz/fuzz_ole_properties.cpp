// Property set streams: the input is put as a stream into a compound file by
// our writer and read as section 0 and 1, with and without the heading
// pairs, every value turned into text.

#include "FuzzInput.h"
#include "engine/containers/Ole2File.h"
#include "engine/containers/OleProperties.h"
#include "engine/containers/XlsxEncryption.h"
#include "platform/rtl/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const plat::TBytes shell = dzv::BuildEmptyEncryptedFile();
  plat::TMemoryStream file(dzv::RewriteOle2Stream(shell, u"EncryptionInfo", fuzz::Bytes(data, size)));
  for (int32_t section = 0; section < 2; ++section) {
    for (bool skip : {false, true}) {
      try {
        file.SetPosition(0);
        dzv::TOle2File ole(file);
        ole.OpenStreamByName(u"EncryptionInfo");
        dzv::TOle2Properties props;
        props.Load(ole, skip, section);
        for (const auto& [id, values] : props.Properties()) {
          plat::UString text;
          dzv::OleValueToText(values, text);
          props.GetPropertyText(id);
        }
      } catch (const plat::Exception&) {
      }
    }
  }
  return 0;
}
