// The credential store operations; libsecret answers asynchronously on the UI thread.
#include <utility>

#include "bridge/args.h"
#include "bridge/operations.h"
#include "secrets/secret_store.h"

namespace tavrin::bridge {
namespace {

// The credential store ends names and values at a NUL: two names that differ
// only after one would meet in the same entry, and a value would come back cut.
bool refusedForNul(const char* op, const Json& args, Respond& respond) {
    static const char* const names[] = {"name", "text"};
    for (std::size_t i = 0; i < args.size() && i < 2; ++i) {
        if (args[i].is_string() && args[i].get_ref<const std::string&>().find('\0') != std::string::npos) {
            respond(Outcome::failure(std::string("invalid args `") + names[i] + "` for " + op +
                                     ": a NUL character is not allowed in a secret's " + names[i]));
            return true;
        }
    }
    return false;
}

}  // namespace

void registerSecretOperations(Registry& operations, const ServicesPtr&) {
    operations.add("storeSecret",
                   positional("storeSecret", {{"name", ArgType::String}, {"text", ArgType::String, true, true}}),
                   [](const Caller&, const Json& args, Respond respond) {
                       if (refusedForNul("storeSecret", args, respond)) return;
                       secrets::storeSecret(args[0].get<std::string>(), args[1].get<std::string>(),
                                            std::move(respond));
                   });
    operations.add("readSecret", positional("readSecret", {{"name", ArgType::String}}),
                   [](const Caller&, const Json& args, Respond respond) {
                       if (refusedForNul("readSecret", args, respond)) return;
                       secrets::readSecret(args[0].get<std::string>(), std::move(respond));
                   });
    operations.add("deleteSecret", positional("deleteSecret", {{"name", ArgType::String}}),
                   [](const Caller&, const Json& args, Respond respond) {
                       if (refusedForNul("deleteSecret", args, respond)) return;
                       secrets::deleteSecret(args[0].get<std::string>(), std::move(respond));
                   });
}

}  // namespace tavrin::bridge
