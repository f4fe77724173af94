// The table of page-callable operations: each name maps to the check of its
// arguments and the handler that serves it. Nothing else in the host looks at
// operation names. The command call (`invokeCommand`) keeps its commands in a
// second table of the same kind.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bridge/operation.h"

namespace tavrin::bridge {

// Returns the rejection text when the arguments are unusable, nullopt when fine.
using ArgCheck = std::function<std::optional<std::string>(const Json& args)>;
// Serves a checked call; must call `respond` exactly once, now or later.
using Handler = std::function<void(const Caller&, const Json& args, Respond)>;

class Registry {
public:
    // `notFound` makes the rejection text for a name nobody registered.
    explicit Registry(std::function<std::string(const std::string& name)> notFound);

    // Refuses (std::invalid_argument) a name that is already registered.
    void add(const std::string& name, ArgCheck check, Handler handler);
    bool contains(const std::string& name) const;
    // Every registered name, in alphabetical order.
    std::vector<std::string> names() const;

    // Looks the name up, checks the arguments and runs the handler. Failures of
    // the lookup and the check are answered here.
    void dispatch(const Caller&, const std::string& name, const Json& args, Respond respond) const;

private:
    struct Entry {
        ArgCheck check;
        Handler handler;
    };
    std::function<std::string(const std::string&)> notFound_;
    std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace tavrin::bridge
