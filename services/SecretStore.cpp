/*
 * Implements SecretStore with libsecret's synchronous calls under one schema keyed by an "account"
 * attribute. Store clears every item first, so at most one password stays remembered. GErrors are
 * freed and not reported; failures show only as a false or empty result.
 */
#include "services/SecretStore.h"

#include <libsecret/secret.h>

namespace services {
namespace {

// One item per program: the account attribute tells whose password it is.
const SecretSchema* AccountSchema() {
  static const SecretSchema schema = {
      "org.riffbox.SavedAccount",
      SECRET_SCHEMA_NONE,
      {{"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

class DesktopSecretStore : public SecretStore {
 public:
  bool Store(const std::string& account, const std::string& secret) override {
    // Clearing first means a password stored for another account does not survive.
    Clear();
    GError* error = nullptr;
    const gboolean stored = secret_password_store_sync(AccountSchema(), SECRET_COLLECTION_DEFAULT, "RiffBox account",
                                                       secret.c_str(), nullptr, &error, "account", account.c_str(),
                                                       nullptr);
    // The error is discarded; the returned flag alone decides the result.
    if (error) g_error_free(error);
    return stored;
  }

  std::optional<std::string> Lookup(const std::string& account) override {
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(AccountSchema(), nullptr, &error, "account", account.c_str(), nullptr);
    if (error) g_error_free(error);
    // Null covers both "nothing stored" and a failed lookup.
    if (!found) return std::nullopt;
    std::string secret(found);
    // The secret is copied into the string before libsecret's buffer is freed.
    secret_password_free(found);
    return secret;
  }

  void Clear() override {
    GError* error = nullptr;
    // No attributes: every item of the schema.
    GHashTable* none = g_hash_table_new(g_str_hash, g_str_equal);
    // An empty attribute table matches every item of the schema.
    secret_password_clearv_sync(AccountSchema(), none, nullptr, &error);
    g_hash_table_unref(none);
    if (error) g_error_free(error);
  }
};

}  // namespace

std::unique_ptr<SecretStore> MakeDesktopSecretStore() { return std::make_unique<DesktopSecretStore>(); }

}  // namespace services
