// Where a remembered password lives: the desktop's secret store (the Secret
// Service over D-Bus, through libsecret), never a file that a key built into
// every copy deciphers. Without a reachable store nothing is remembered and
// the callers keep only the user id.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace services {

class SecretStore {
 public:
  virtual ~SecretStore() = default;
  // Replaces the one remembered password (for `account`); false when there
  // is no store to keep it.
  virtual bool Store(const std::string& account, const std::string& secret) = 0;
  // The password remembered for `account`, if any.
  virtual std::optional<std::string> Lookup(const std::string& account) = 0;
  // Forgets every remembered password of this program.
  virtual void Clear() = 0;
};

// The desktop's store. Calls block for the D-Bus round trip (the keyring may
// ask the user to unlock it); a session without a store fails them at once.
std::unique_ptr<SecretStore> MakeDesktopSecretStore();

}  // namespace services
