/*
 * Wraps libsecret's asynchronous password calls so that each caller gets one C++ callback. Each
 * public call allocates a Pending holding the caller's function and passes it as libsecret's user
 * data. The matching C callback takes ownership back in a unique_ptr, finishes the call, and turns
 * any GError into a Failed through storeFailure. It then answers through answer(), which keeps
 * exceptions from crossing into libsecret. All items share one static schema and are found by the
 * single "name" attribute.
 */
#include "secrets/secret_store.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <libsecret/secret.h>

#include "base/glib_error.h"
#include "base/glib_handles.h"

namespace tavrin::secrets {
namespace {

// What the calls are answered with: Done's and Found's arguments.
using Ended = std::optional<Failed>;
using Lookup = Result<std::optional<std::string>>;

const SecretSchema* schema() {
    // The schema is built once, on first use. Value-initialising s leaves every attribute slot
    // after [0] with a null name, which ends libsecret's attribute list.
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
Failed storeFailure(const GError* error) {
    // Errors from the D-Bus or I/O domains get the "unavailable" fallback passed to errorText. Any
    // other error, or none, gets "credential store error".
    if (error != nullptr && (error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR)) {
        return Failed{errorText(error, "credential store unavailable")};
    }
    return Failed{errorText(error, "credential store error")};
}

// Carries the caller's callback through libsecret's C callback.
template <typename Answer>
struct Pending {
    std::function<void(Answer)> respond;
};

// Answers, keeping any exception from crossing back into libsecret.
template <typename Answer>
void answer(Pending<Answer>& pending, const std::function<Answer()>& outcome) {
    // An exception thrown while finishing the call still becomes an answer, a Failed with
    // internalErrorText, so the caller is answered exactly once.
    Answer result = [&]() -> Answer {
        try {
            return outcome();
        } catch (...) {
            return Failed{internalErrorText()};
        }
    }();
    // This runs inside libsecret's C callback, so a throwing caller is only logged.
    try {
        pending.respond(std::move(result));
    } catch (...) {
        g_warning("a credential store caller threw");
    }
}

struct SecretFree {
    void operator()(gchar* secret) const noexcept { secret_password_free(secret); }
};

void onStored(GObject*, GAsyncResult* result, gpointer data) {
    // Takes back the Pending allocated in storeSecret, which is freed when this callback returns,
    // after answering.
    std::unique_ptr<Pending<Ended>> pending(static_cast<Pending<Ended>*>(data));
    answer<Ended>(*pending, [&]() -> Ended {
        GErrorPtr error;
        if (!secret_password_store_finish(result, ErrorOut(error))) return storeFailure(error.get());
        return std::nullopt;
    });
}

void onLookedUp(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Pending<Lookup>> pending(static_cast<Pending<Lookup>*>(data));
    answer<Lookup>(*pending, [&]() -> Lookup {
        GErrorPtr error;
        // lookup_finish returns null both on failure and when no item matches, so the error is
        // tested first. SecretFree releases the text with secret_password_free.
        std::unique_ptr<gchar, SecretFree> secret(secret_password_lookup_finish(result, ErrorOut(error)));
        if (error) return storeFailure(error.get());
        if (!secret) return std::optional<std::string>();
        // The text is copied into a std::string before the unique_ptr frees libsecret's buffer.
        return std::optional<std::string>(secret.get());
    });
}

void onCleared(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Pending<Ended>> pending(static_cast<Pending<Ended>*>(data));
    answer<Ended>(*pending, [&]() -> Ended {
        GErrorPtr error;
        // The boolean saying whether anything was removed is ignored, so clearing a name that was
        // never stored still answers with nullopt.
        secret_password_clear_finish(result, ErrorOut(error));
        if (error) return storeFailure(error.get());
        return std::nullopt;
    });
}

}  // namespace

void storeSecret(const std::string& name, const std::string& secret, Done done) {
    std::string label = "Tavrin: " + name;
    // The trailing "name", value, nullptr pairs are the attribute varargs, ended by nullptr. The
    // items are found by that attribute, not by the label. Ownership of the Pending passes to
    // onStored.
    secret_password_store(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(), nullptr, onStored,
                          new Pending<Ended>{std::move(done)}, "name", name.c_str(), nullptr);
}

void readSecret(const std::string& name, Found found) {
    secret_password_lookup(schema(), nullptr, onLookedUp, new Pending<Lookup>{std::move(found)}, "name", name.c_str(),
                           nullptr);
}

void deleteSecret(const std::string& name, Done done) {
    secret_password_clear(schema(), nullptr, onCleared, new Pending<Ended>{std::move(done)}, "name", name.c_str(),
                          nullptr);
}

}  // namespace tavrin::secrets
