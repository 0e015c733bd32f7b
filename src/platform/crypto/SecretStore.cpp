#include "platform/crypto/SecretStore.h"

#include <libsecret/secret.h>

#include <atomic>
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

  // A search that asks to unlock what it finds: a locked keyring whose
  // unlocking is declined (or cannot be asked: no prompter) still finds the
  // item, locked, where a plain lookup would answer "no such secret".
  std::optional<UString> Lookup(UStringView name) override {
    const std::string key = ToUtf8(name);
    GHashTable* attributes = secret_attributes_build(Schema(), "application", application_.c_str(), "profile",
                                                     profile_.c_str(), "name", key.c_str(), nullptr);
    ErrorHolder e;
    GList* items = secret_service_search_sync(
        nullptr, Schema(), attributes,
        static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS), nullptr,
        &e.error);
    g_hash_table_unref(attributes);
    std::optional<UString> value;
    bool lockedItem = false;
    for (GList* it = items; it; it = it->next) {
      SecretItem* item = SECRET_ITEM(it->data);
      SecretValue* secret = secret_item_get_locked(item) ? nullptr : secret_item_get_secret(item);
      if (!secret) {
        lockedItem = true;
        continue;
      }
      const gchar* text = secret_value_get_text(secret);
      if (text && !value) value = FromUtf8(text);
      secret_value_unref(secret);
    }
    g_list_free_full(items, g_object_unref);
    // Finding nothing tells nothing of the lock: the state stays.
    if (e.Failed() || (!value && lockedItem)) locked_ = true;
    else if (value) locked_ = false;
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
    locked_ = !stored || e.Failed();
    return !locked_;
  }

  void Remove(UStringView name) override {
    const std::string key = ToUtf8(name);
    ErrorHolder e;
    secret_password_clear_sync(Schema(), nullptr, &e.error, "application", application_.c_str(), "profile",
                               profile_.c_str(), "name", key.c_str(), nullptr);
  }

  bool Locked() const override { return locked_; }

 private:
  std::string application_, profile_;
  std::atomic<bool> locked_{false};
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
