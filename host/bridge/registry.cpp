/*
 * Holds the operation table as a name-ordered map from each name to its argument check and
 * handler. add fills it at setup and dispatch reads it for each page call. dispatch itself answers
 * an unknown name or a failed check; otherwise it passes respond on to the handler, which must
 * answer once.
 */
#include "bridge/registry.h"

#include <stdexcept>
#include <utility>

namespace tavrin::bridge {

Registry::Registry(std::function<std::string(const std::string&)> notFound) : notFound_(std::move(notFound)) {}

void Registry::add(const std::string& name, ArgCheck check, Handler handler) {
    // An empty handler is refused at registration, so dispatch calls it without testing. An empty
    // check means the arguments are not checked.
    if (!handler) throw std::invalid_argument("operation " + name + " has no handler");
    auto [_, inserted] = entries_.try_emplace(name, Entry{std::move(check), std::move(handler)});
    if (!inserted) throw std::invalid_argument("operation " + name + " is already registered");
}

bool Registry::contains(const std::string& name) const { return entries_.find(name) != entries_.end(); }

std::vector<std::string> Registry::names() const {
    std::vector<std::string> names;
    names.reserve(entries_.size());
    // The map is ordered by name, so this list comes out sorted.
    for (const auto& [name, _] : entries_) names.push_back(name);
    return names;
}

void Registry::dispatch(const Caller& caller, const std::string& name, const Json& args, Respond respond) const {
    auto entry = entries_.find(name);
    if (entry == entries_.end()) {
        respond(Outcome::failure(notFound_(name)));
        return;
    }
    if (entry->second.check) {
        if (auto problem = entry->second.check(args)) {
            respond(Outcome::failure(*problem));
            return;
        }
    }
    entry->second.handler(caller, args, std::move(respond));
}

}  // namespace tavrin::bridge
