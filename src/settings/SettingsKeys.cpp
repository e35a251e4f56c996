/*
 * Maps each typed key to a call on the profile: text keys are read with their capacity, integer
 * and flag keys as int, and every write goes out as text. The two passwords take a detour through
 * the secret store. ReadPassword prefers the file's value and asks the store only when that value
 * is empty. SaveInKeyring tries the store first and tells the caller whether the file's "pw"
 * should be written empty. Keyring trouble lands in the shared secretProblem_, where
 * TakeSecretProblem hands it out once.
 */
#include "settings/SettingsKeys.h"

#include <string>
#include <vector>

namespace ostiva {

std::u16string Settings::Read(const TextKey& key) const {
    return profile_.GetString(key.section, key.name, key.defaultValue, key.capacity);
}

int Settings::Read(const IntKey& key) const {
    return profile_.GetInt(key.section, key.name, key.defaultValue);
}

int Settings::Read(const FlagKey& key) const {
    return profile_.GetInt(key.section, key.name, key.defaultValue);
}

bool Settings::Write(const TextKey& key, std::u16string_view value) {
    return profile_.WriteString(key.section, key.name, value);
}

bool Settings::Write(const IntKey& key, int value) {
    // std::to_string gives only ASCII digits and a minus sign, so widening each char to char16_t
    // is exact: -12 becomes u"-12".
    std::string digits = std::to_string(value);
    return profile_.WriteString(key.section, key.name,
                                std::u16string(digits.begin(), digits.end()));
}

bool Settings::Write(const IntKey& key, std::u16string_view typed) {
    return profile_.WriteString(key.section, key.name, typed);
}

bool Settings::SetHelperLogin(std::u16string_view id,
                              std::optional<std::u16string_view> savedPassword, bool autoLogin) {
    // All entries go out in one WriteStrings call in this order: id, pw (only when saving),
    // savepw, autologin.
    std::vector<ProfileEntry> entries{{keys::kHelperId.section, keys::kHelperId.name, id}};
    if (savedPassword) {
        // The keyring is keyed by the id being saved now, the same id this batch writes to the
        // file, so HelperPassword later looks under it.
        const bool inKeyring = SaveInKeyring(SecretKind::HelperPassword, id, *savedPassword);
        entries.push_back({keys::kHelperPassword.section, keys::kHelperPassword.name,
                           inKeyring ? std::u16string_view() : *savedPassword});
    }
    // savepw follows whether a password was passed, not where it landed; with none, the stored
    // "pw" is left as it was.
    entries.push_back(
        {keys::kSavePassword.section, keys::kSavePassword.name, savedPassword ? u"1" : u"0"});
    entries.push_back({keys::kAutoLogin.section, keys::kAutoLogin.name, autoLogin ? u"1" : u"0"});
    return profile_.WriteStrings(entries);
}

bool Settings::Write(const FlagKey& key, bool on) {
    return profile_.WriteString(key.section, key.name, on ? u"1" : u"0");
}

// ---- passwords in the keyring ----

void Settings::UseSecrets(std::shared_ptr<SecretStore> store) {
    secrets_ = std::move(store);
}

bool Settings::PasswordsInKeyring() const {
    return secrets_ && secrets_->Reachable();
}

// Reading and clearing under one lock means each noted problem is handed out once.
std::optional<SecretStatus> Settings::TakeSecretProblem() const {
    std::lock_guard<std::mutex> hold(secretProblem_->lock);
    std::optional<SecretStatus> problem = secretProblem_->status;
    secretProblem_->status.reset();
    return problem;
}

std::u16string Settings::ProxyAccount() const {
    return ProxyId() + u"@" + ProxyAddress();
}

std::u16string Settings::HelperPassword() const {
    return ReadPassword(keys::kHelperPassword, SecretKind::HelperPassword, HelperId());
}

std::u16string Settings::ProxyPassword() const {
    return ReadPassword(keys::kProxyPassword, SecretKind::ProxyPassword, ProxyAccount());
}

bool Settings::SetProxyPassword(std::u16string_view pw) {
    const bool inKeyring = SaveInKeyring(SecretKind::ProxyPassword, ProxyAccount(), pw);
    return Write(keys::kProxyPassword, inKeyring ? std::u16string_view() : pw);
}

std::u16string Settings::ReadPassword(const TextKey& key, SecretKind kind,
                                      std::u16string_view account) const {
    std::u16string inFile = Read(key);
    // A non-empty file value wins, so a plain password already in the file is still used.
    if (!inFile.empty() || !secrets_) return inFile;
    std::u16string inKeyring;
    const SecretStatus status = secrets_->Read(kind, account, &inKeyring);
    if (status == SecretStatus::Locked) secretProblem_->Note(SecretStatus::Locked);
    if (status != SecretStatus::Done) return inFile;
    // Cut to the key's capacity, as a value read from the file would be.
    if (inKeyring.size() >= key.capacity) inKeyring.resize(key.capacity - 1);
    return inKeyring;
}

bool Settings::SaveInKeyring(SecretKind kind, std::u16string_view account,
                             std::u16string_view password) {
    if (!secrets_) return false;
    const SecretStatus status = secrets_->Write(kind, account, password);
    if (status == SecretStatus::Done) return true;
    // NoKeyring stays silent because the file then keeps the password as expected; any other
    // failed write is reported as Refused.
    if (status != SecretStatus::NoKeyring) secretProblem_->Note(SecretStatus::Refused);
    return false;
}

}  // namespace ostiva
