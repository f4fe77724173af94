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

// The credential store's answers as the page's: null once stored or deleted, the
// text or null once read.
secrets::Done answerDone(Respond respond) {
    return [respond = std::move(respond)](std::optional<Failed> failed) {
        respond(failed ? Outcome::failure(std::move(failed->text)) : Outcome::success());
    };
}

secrets::Found answerFound(Respond respond) {
    return [respond = std::move(respond)](Result<std::optional<std::string>> found) {
        if (auto* failed = std::get_if<Failed>(&found)) {
            respond(Outcome::failure(std::move(failed->text)));
            return;
        }
        auto& secret = std::get<std::optional<std::string>>(found);
        respond(secret ? Outcome::success(std::move(*secret)) : Outcome::success(nullptr));
    };
}

}  // namespace

void registerSecretOperations(Registry& operations, const ServicesPtr&) {
    operations.add("storeSecret",
                   positional("storeSecret", {{"name", ArgType::String}, {"text", ArgType::String, true, true}}),
                   [](const Caller&, const Json& args, Respond respond) {
                       if (refusedForNul("storeSecret", args, respond)) return;
                       secrets::storeSecret(args[0].get<std::string>(), args[1].get<std::string>(),
                                            answerDone(std::move(respond)));
                   });
    operations.add("readSecret", positional("readSecret", {{"name", ArgType::String}}),
                   [](const Caller&, const Json& args, Respond respond) {
                       if (refusedForNul("readSecret", args, respond)) return;
                       secrets::readSecret(args[0].get<std::string>(), answerFound(std::move(respond)));
                   });
    operations.add("deleteSecret", positional("deleteSecret", {{"name", ArgType::String}}),
                   [](const Caller&, const Json& args, Respond respond) {
                       if (refusedForNul("deleteSecret", args, respond)) return;
                       secrets::deleteSecret(args[0].get<std::string>(), answerDone(std::move(respond)));
                   });
}

}  // namespace tavrin::bridge
