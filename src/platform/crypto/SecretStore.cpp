#include "platform/crypto/SecretStore.h"

#include <libsecret/secret.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace plat {

namespace {

const SecretSchema* Schema() {
  static const SecretSchema schema = {
      "org.dravix.Secret",
      SECRET_SCHEMA_NONE,
      {{"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {"profile", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {"name", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

struct ErrorHolder {
  GError* error = nullptr;
  ~ErrorHolder() {
    if (error) g_error_free(error);
  }
  bool Failed() const { return error != nullptr; }
};

class TKeyringStore final : public ISecretStore {
 public:
  TKeyringStore(std::string_view application, std::string_view profile)
      : application_(application), profile_(profile) {}

  // Asks the service something harmless: false when nobody answers.
  bool Answers() {
    ErrorHolder e;
    gchar* found = secret_password_lookup_sync(Schema(), nullptr, &e.error, "application", application_.c_str(),
                                               "profile", profile_.c_str(), "name", "", nullptr);
    if (found) secret_password_free(found);
    return !e.Failed();
  }

  std::optional<UString> Lookup(UStringView name) override {
    const std::string key = ToUtf8(name);
    ErrorHolder e;
    gchar* found = secret_password_lookup_sync(Schema(), nullptr, &e.error, "application", application_.c_str(),
                                               "profile", profile_.c_str(), "name", key.c_str(), nullptr);
    if (!found) return std::nullopt;
    UString value = FromUtf8(found);
    secret_password_free(found);
    return value;
  }

  bool Store(UStringView name, UStringView value) override {
    const std::string key = ToUtf8(name), secret = ToUtf8(value);
    const std::string label = application_ + ": " + key;
    ErrorHolder e;
    const gboolean stored =
        secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(), nullptr,
                                   &e.error, "application", application_.c_str(), "profile", profile_.c_str(),
                                   "name", key.c_str(), nullptr);
    return stored && !e.Failed();
  }

  void Remove(UStringView name) override {
    const std::string key = ToUtf8(name);
    ErrorHolder e;
    secret_password_clear_sync(Schema(), nullptr, &e.error, "application", application_.c_str(), "profile",
                               profile_.c_str(), "name", key.c_str(), nullptr);
  }

 private:
  std::string application_, profile_;
};

}  // namespace

std::unique_ptr<ISecretStore> ConnectKeyring(std::string_view application, std::string_view profile) {
  // Without a session bus there is no keyring to ask; the D-Bus library would
  // otherwise try to start a bus of its own.
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code ec;
  if ((!address || !*address) && !(runtime && *runtime && std::filesystem::exists(std::filesystem::path(runtime) / "bus", ec)))
    return nullptr;
  auto store = std::make_unique<TKeyringStore>(application, profile);
  if (!store->Answers()) return nullptr;
  return store;
}

}  // namespace plat
