// The credential store operations; libsecret answers asynchronously on the UI thread.
#include <utility>

#include "bridge/args.h"
#include "bridge/operations.h"
#include "secrets/secret_store.h"

namespace tavrin::bridge {

void registerSecretOperations(Registry& operations, const ServicesPtr&) {
    operations.add("storeSecret",
                   positional("storeSecret", {{"name", ArgType::String}, {"text", ArgType::String, true, true}}),
                   [](const Caller&, const Json& args, Respond respond) {
                       secrets::storeSecret(args[0].get<std::string>(), args[1].get<std::string>(),
                                            std::move(respond));
                   });
    operations.add("readSecret", positional("readSecret", {{"name", ArgType::String}}),
                   [](const Caller&, const Json& args, Respond respond) {
                       secrets::readSecret(args[0].get<std::string>(), std::move(respond));
                   });
    operations.add("deleteSecret", positional("deleteSecret", {{"name", ArgType::String}}),
                   [](const Caller&, const Json& args, Respond respond) {
                       secrets::deleteSecret(args[0].get<std::string>(), std::move(respond));
                   });
}

}  // namespace tavrin::bridge
