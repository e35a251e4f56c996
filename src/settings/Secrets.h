#pragma once
// Passwords kept in the desktop keyring (a Secret Service on the session
// D-Bus) instead of in info.dat, where there is one.
//
// The settings reach the keyring through SecretStore, so the rules of what
// goes where (SettingsKeys.cpp) are tested against a real keyring daemon and
// stay the same for the window and ostiva-cli. No password ever goes to a
// log or into a message.

#include <memory>
#include <string>
#include <string_view>

namespace ostiva {

enum class SecretStatus {
    Done,       // read (found) or written
    Missing,    // the keyring holds no such password
    NoKeyring,  // no Secret Service is reachable: the file keeps passwords
    Locked,     // the keyring holds it but is locked
    Refused,    // the keyring would not take it (locked, or refused)
};

// The two passwords the settings hold, each under the account it belongs
// to: the helper ID, or the proxy's "user@host".
enum class SecretKind { HelperPassword, ProxyPassword };

class SecretStore {
  public:
    virtual ~SecretStore() = default;
    // Whether a Secret Service answers now.
    virtual bool Reachable() = 0;
    virtual SecretStatus Read(SecretKind kind, std::u16string_view account,
                              std::u16string* value) = 0;
    virtual SecretStatus Write(SecretKind kind, std::u16string_view account,
                               std::u16string_view value) = 0;
};

// The desktop keyring through libsecret, or nothing without a session bus
// (it never starts one). Each call asks the service afresh, so a keyring
// that appears or goes away later is noticed.
std::shared_ptr<SecretStore> DesktopKeyring();

}  // namespace ostiva
