// The desktop keyring through libsecret's synchronous calls. Each password is
// an item of the default collection with the attributes "kind" (helper or
// proxy) and "account".

#include <libsecret/secret.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "settings/Secrets.h"
#include "util/Utf.h"

namespace ostiva {

namespace {

const SecretSchema* Schema() {
    static const SecretSchema schema = {
        "org.ostiva.Password",
        SECRET_SCHEMA_NONE,
        {
            {"kind", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &schema;
}

const char* KindName(SecretKind kind) {
    return kind == SecretKind::HelperPassword ? "helper" : "proxy";
}

// A session bus to ask: named in the environment, or the usual socket in
// the runtime directory. Without one no bus is started (D-Bus would launch
// one on an X display), and the passwords stay in the file.
bool SessionBusNamed() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return false;
    struct stat info {};
    return ::stat((std::string(runtime) + "/bus").c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// Owns one GLib reference.
template <typename T>
struct GRef {
    T* object = nullptr;
    ~GRef() {
        if (object) g_object_unref(object);
    }
};

struct GErrorHolder {
    GError* error = nullptr;
    ~GErrorHolder() {
        if (error) g_error_free(error);
    }
};

class LibsecretKeyring : public SecretStore {
  public:
    bool Reachable() override {
        GRef<SecretService> service;
        return Connect(&service);
    }

    SecretStatus Read(SecretKind kind, std::u16string_view account,
                      std::u16string* value) override {
        GRef<SecretService> service;
        if (!Connect(&service)) return SecretStatus::NoKeyring;
        const std::string accountText = ToUtf8(account);
        GHashTable* attributes = secret_attributes_build(Schema(), "kind", KindName(kind),
                                                         "account", accountText.c_str(), nullptr);
        GErrorHolder failure;
        // Locked items are listed too (and not unlocked here: that would ask
        // through a prompt), so "locked" is told apart from "missing".
        GList* items = secret_service_search_sync(
            service.object, Schema(), attributes,
            static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS), nullptr,
            &failure.error);
        g_hash_table_unref(attributes);
        if (failure.error) return SecretStatus::Locked;
        SecretStatus status = SecretStatus::Missing;
        for (GList* entry = items; entry; entry = entry->next) {
            SecretItem* item = static_cast<SecretItem*>(entry->data);
            if (secret_item_get_locked(item)) {
                status = SecretStatus::Locked;
                continue;
            }
            SecretValue* secret = secret_item_get_secret(item);
            if (!secret) continue;
            gsize length = 0;
            const gchar* text = secret_value_get(secret, &length);
            std::string bytes(text ? text : "", text ? length : 0);
            *value = FromUtf8(bytes);
            // The copy is wiped before its memory goes back.
            for (char& c : bytes) *const_cast<volatile char*>(&c) = 0;
            secret_value_unref(secret);
            status = SecretStatus::Done;
            break;
        }
        g_list_free_full(items, g_object_unref);
        return status;
    }

    SecretStatus Write(SecretKind kind, std::u16string_view account,
                       std::u16string_view value) override {
        if (!SessionBusNamed()) return SecretStatus::NoKeyring;
        GRef<SecretService> service;
        if (!Connect(&service)) return SecretStatus::NoKeyring;
        const std::string accountText = ToUtf8(account);
        std::string password = ToUtf8(value);
        const std::string label =
            std::string("Ostiva Manager ") + KindName(kind) + " password for " + accountText;
        GErrorHolder failure;
        const gboolean stored = secret_password_store_sync(
            Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), password.c_str(), nullptr,
            &failure.error, "kind", KindName(kind), "account", accountText.c_str(), nullptr);
        for (char& c : password) *const_cast<volatile char*>(&c) = 0;
        return stored ? SecretStatus::Done : SecretStatus::Refused;
    }

  private:
    // The service with an open session; false when none answers.
    static bool Connect(GRef<SecretService>* service) {
        if (!SessionBusNamed()) return false;
        GErrorHolder failure;
        service->object =
            secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &failure.error);
        return service->object != nullptr && failure.error == nullptr;
    }
};

}  // namespace

std::shared_ptr<SecretStore> DesktopKeyring() {
    return std::make_shared<LibsecretKeyring>();
}

}  // namespace ostiva
