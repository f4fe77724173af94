#include "secrets/secret_store.h"

#include <memory>
#include <utility>

#include <libsecret/secret.h>

#include "bridge/glib_error.h"
#include "bridge/glib_handles.h"
#include "bridge/worker.h"

namespace tavrin::secrets {
namespace {

using bridge::Outcome;
using bridge::Respond;

const SecretSchema* schema() {
    static const SecretSchema value = [] {
        SecretSchema s{};
        s.name = "com.korvix.Tavrin.Secret";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0].name = "name";
        s.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        return s;
    }();
    return &value;
}

// Failures name the operation and the store's own message, never the secret.
Outcome storeFailure(const GError* error) {
    if (error != nullptr && (error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR)) {
        return Outcome::failure(errorText(error, "credential store unavailable"));
    }
    return Outcome::failure(errorText(error, "credential store error"));
}

// Carries the responder through libsecret's C callback.
struct Pending {
    Respond respond;
};

// Responds, keeping any exception from crossing back into libsecret.
void answer(Pending& pending, const std::function<Outcome()>& outcome) {
    Outcome result = bridge::guarded(outcome);
    try {
        pending.respond(std::move(result));
    } catch (...) {
        g_warning("a bridge responder threw");
    }
}

struct SecretFree {
    void operator()(gchar* secret) const noexcept { secret_password_free(secret); }
};

void onStored(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
    answer(*pending, [&] {
        GErrorPtr error;
        if (!secret_password_store_finish(result, ErrorOut(error))) return storeFailure(error.get());
        return Outcome::success();
    });
}

void onLookedUp(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
    answer(*pending, [&] {
        GErrorPtr error;
        std::unique_ptr<gchar, SecretFree> secret(secret_password_lookup_finish(result, ErrorOut(error)));
        if (error) return storeFailure(error.get());
        if (!secret) return Outcome::success(nullptr);
        return Outcome::success(std::string(secret.get()));
    });
}

void onCleared(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
    answer(*pending, [&] {
        GErrorPtr error;
        secret_password_clear_finish(result, ErrorOut(error));
        if (error) return storeFailure(error.get());
        return Outcome::success();
    });
}

}  // namespace

void storeSecret(const std::string& name, const std::string& secret, Respond respond) {
    std::string label = "Tavrin: " + name;
    secret_password_store(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(), nullptr, onStored,
                          new Pending{std::move(respond)}, "name", name.c_str(), nullptr);
}

void readSecret(const std::string& name, Respond respond) {
    secret_password_lookup(schema(), nullptr, onLookedUp, new Pending{std::move(respond)}, "name", name.c_str(),
                           nullptr);
}

void deleteSecret(const std::string& name, Respond respond) {
    secret_password_clear(schema(), nullptr, onCleared, new Pending{std::move(respond)}, "name", name.c_str(),
                          nullptr);
}

}  // namespace tavrin::secrets
