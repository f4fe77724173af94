/*
 * Turns lists of Param into ArgCheck closures. positional and named differ only in how a value is
 * looked up (by index in an array, by key in an object) and how a complaint is worded. checkAll
 * applies the shared rules in param order and stops at the first failure. Rejection texts reuse
 * describeValue and expectation, so a mismatch on a param that is not secret names the offending
 * value.
 */
#include "bridge/args.h"

#include <utility>

namespace tavrin::bridge {
namespace {

const Json& nullJson() {
    static const Json null;
    return null;
}

const char* expectation(ArgType type) {
    switch (type) {
    case ArgType::String: return "a string";
    case ArgType::Boolean: return "a boolean";
    case ArgType::Record: return "a map";
    case ArgType::List: return "a sequence";
    case ArgType::Any: return "any value";
    }
    // Reached only for a value outside the enum's named members.
    return "a value";
}

bool matches(const Json& value, ArgType type) {
    switch (type) {
    case ArgType::String: return value.is_string();
    case ArgType::Boolean: return value.is_boolean();
    case ArgType::Record: return value.is_object();
    case ArgType::List: return value.is_array();
    case ArgType::Any: return true;
    }
    // Same fallback as expectation: an unnamed enum value matches nothing.
    return false;
}

// Runs the checks of `params` against `lookup(name, index)`; `complain` formats.
template <typename Lookup, typename Complain>
std::optional<std::string> checkAll(const std::vector<Param>& params, Lookup lookup, Complain complain) {
    for (std::size_t i = 0; i < params.size(); ++i) {
        const Param& param = params[i];
        const Json* value = lookup(param.name, i);
        // A missing value is absent. Null counts as absent only for an optional param, so a
        // required param given null reaches the type check and reads "invalid type: null, expected
        // a string".
        bool absent = value == nullptr || (value->is_null() && !param.required);
        if (value == nullptr && param.required) return complain(param, std::nullopt);
        if (absent) continue;
        // A secret param is told only the expected type and never gets describeValue, so a
        // password passed as a number is not echoed back.
        if (!matches(*value, param.type)) {
            return complain(param, param.secret ? std::string("invalid type, expected ") + expectation(param.type)
                                                : typeMismatch(*value, param.type));
        }
    }
    return std::nullopt;
}

}  // namespace

std::string describeValue(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer:
    // dump() prints the number itself, so 5 reads "integer `5`" and 2.5 reads "floating point
    // `2.5`".
    case Json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
    case Json::value_t::number_float: return "floating point `" + value.dump() + "`";
    // dump() keeps the quotes and escapes, so the string x reads as string "x".
    case Json::value_t::string: return "string " + value.dump();
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
    }
}

std::string typeMismatch(const Json& value, ArgType expected) {
    return "invalid type: " + describeValue(value) + ", expected " + expectation(expected);
}

ArgCheck positional(std::string operation, std::vector<Param> params) {
    return [operation = std::move(operation), params = std::move(params)](const Json& args) {
        auto lookup = [&](const std::string&, std::size_t index) -> const Json* {
            // Args that are not an array make every param look missing, so a required first param
            // is reported as missing rather than as a type error on the whole list.
            return args.is_array() && index < args.size() ? &args[index] : nullptr;
        };
        auto complain = [&](const Param& param, std::optional<std::string> reason) {
            return "invalid args `" + param.name + "` for " + operation + ": " +
                   reason.value_or("missing required argument " + param.name);
        };
        return checkAll(params, lookup, complain);
    };
}

ArgCheck named(std::string command, std::vector<Param> params) {
    return [command = std::move(command), params = std::move(params)](const Json& record) {
        auto lookup = [&](const std::string& name, std::size_t) -> const Json* {
            // A record that is not an object likewise makes every key missing.
            if (!record.is_object()) return nullptr;
            auto found = record.find(name);
            return found == record.end() ? nullptr : &*found;
        };
        auto complain = [&](const Param& param, std::optional<std::string> reason) {
            return "invalid args `" + param.name + "` for command `" + command + "`: " +
                   reason.value_or("command " + command + " missing required key " + param.name);
        };
        return checkAll(params, lookup, complain);
    };
}

const Json& argAt(const Json& args, std::size_t index) {
    // Returns a reference to a function-local static rather than a temporary, so the null
    // reference never dangles.
    return args.is_array() && index < args.size() ? args[index] : nullJson();
}

}  // namespace tavrin::bridge
