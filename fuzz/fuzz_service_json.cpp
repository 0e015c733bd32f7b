// An online service's JSON answer: read, written back and read again to the
// same text, each storage entry read as the storage client reads it, the
// photo, feed and mail lists read as their clients read them, and the token
// fields taken as the sign-in takes them.

#include "FuzzInput.h"
#include "platform/net/CloudStorage.h"
#include "platform/net/Json.h"
#include "platform/net/PhotoServices.h"
#include "platform/rtl/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    const plat::TJsonValue v = plat::ParseJson(fuzz::Chars(data, size));
    const std::string text = v.ToText();
    if (plat::ParseJson(text).ToText() != text) __builtin_trap();
    for (const plat::TJsonValue& item : v["entries"].Items()) {
      try {
        (void)plat::ReadStorageItem(item);
      } catch (const plat::Exception&) {
      }
    }
    try {
      (void)plat::ReadPhotoAlbums(v);
      (void)plat::ReadSharedPhotos(v);
      (void)plat::ReadFeed(v);
      (void)plat::ReadWebMails(v);
    } catch (const plat::Exception&) {
    }
    (void)v["access_token"].AsString();
    (void)v["expires_in"].AsNumber();
  } catch (const plat::Exception&) {
  }
  return 0;
}
