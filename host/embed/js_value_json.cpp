/*
 * Converts a JavaScript value into a JSON tree as JSON.stringify followed by a parse would,
 * without writing the whole value out as text. readJsValue builds a Reader in the value's own
 * context, which compiles two small test functions there, then walks the value recursively.
 * Primitives and strings are read directly, arrays and plain objects member by member, and
 * anything else through the engine's own JSON text. Container nesting is counted against a limit,
 * and going past it sets a sticky tooDeep flag that the caller gets alongside the result.
 */
#include "embed/js_value_json.h"

#include "base/gobject_ptr.h"
#include "base/json_text.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tavrin::embed {

namespace {

using bridge::Json;

// Valid UTF-8 (NUL characters included, which GLib's check refuses).
bool isValidUtf8(std::string_view text) {
    // NUL bytes split the text into runs that are validated one at a time: for "a\0b" the run "a"
    // is checked, the NUL is dropped with it, then "b" is checked. A trailing NUL leaves an empty
    // view and ends the loop.
    while (!text.empty()) {
        const auto* nul = static_cast<const char*>(std::memchr(text.data(), '\0', text.size()));
        const std::size_t length = nul ? static_cast<std::size_t>(nul - text.data()) : text.size();
        if (length > 0 && !g_utf8_validate_len(text.data(), length, nullptr)) return false;
        text.remove_prefix(nul ? length + 1 : length);
    }
    return true;
}

// A number as a JSON parse would type the engine's text for it: integers in
// range as integers, others (and non-finite ones, written as null) as themselves.
Json numberJson(double number) {
    if (!std::isfinite(number)) return nullptr;
    // At 1e21 the engine switches to exponent notation, so smaller whole numbers are written as
    // digits and parse as integers. 2^64 is past the unsigned range and stays a double, and -0
    // passes the first test and becomes 0, as its text "0" would.
    if (number == std::trunc(number) && std::fabs(number) < 1e21) {
        if (number >= 0 && number < 18446744073709551616.0) return static_cast<std::uint64_t>(number);
        if (number < 0 && number >= -9223372036854775808.0) return static_cast<std::int64_t>(number);
    }
    return number;
}

class Reader {
public:
    // Both helpers are compiled for each reading. If either evaluation fails, holds answers false,
    // so every object then goes through its JSON text and every string is refused.
    Reader(JSCContext* context, std::size_t limit) : limit_(limit) {
        // Structured copies hold plain objects mostly; others (dates, boxed
        // values) are written by their own JSON rules.
        isPlain_ = adopt(jsc_context_evaluate(
            context, "(value) => { const p = Object.getPrototypeOf(value); return p === Object.prototype || p === null; }",
            -1));
        // A lone surrogate has no UTF-8 form; the engine's conversion would not keep it.
        isWellFormed_ = adopt(jsc_context_evaluate(
            context, "(text) => typeof text.isWellFormed === 'function' ? text.isWellFormed() : !/\\p{Cs}/u.test(text)",
            -1));
    }

    bool tooDeep = false;

    // False when the value cannot be read; `omitted` when JSON leaves it out.
    bool read(JSCValue* value, std::size_t depth, Json& out, bool& omitted) {
        omitted = false;
        // These vanish as in JSON.stringify: readObject drops the member, and readArray stores
        // null in its place.
        if (jsc_value_is_undefined(value) || jsc_value_is_function(value)) {
            omitted = true;
            return true;
        }
        if (jsc_value_is_null(value)) {
            out = nullptr;
            return true;
        }
        if (jsc_value_is_boolean(value)) {
            out = static_cast<bool>(jsc_value_to_boolean(value));
            return true;
        }
        if (jsc_value_is_number(value)) {
            out = numberJson(jsc_value_to_double(value));
            return true;
        }
        if (jsc_value_is_string(value)) return readString(value, out);
        if (jsc_value_is_array(value)) return readArray(value, depth, out);
        if (jsc_value_is_object(value) && isPlain(value)) return readObject(value, depth, out);
        // Symbols, dates, boxed values and objects with other prototypes all take this path.
        return readThroughText(value, depth, out, omitted);
    }

private:
    std::size_t limit_;
    GObjectPtr<JSCValue> isPlain_;
    GObjectPtr<JSCValue> isWellFormed_;

    static bool holds(const GObjectPtr<JSCValue>& test, JSCValue* value) {
        if (!test || !jsc_value_is_function(test.get())) return false;
        auto answer = adopt(jsc_value_function_call(test.get(), JSC_TYPE_VALUE, value, G_TYPE_NONE));
        return answer && jsc_value_is_boolean(answer.get()) && jsc_value_to_boolean(answer.get());
    }

    bool isPlain(JSCValue* value) { return holds(isPlain_, value); }

    // With a limit of 2, a top-level object (depth 0) and one nested inside it pass, and a third
    // level sets tooDeep. The flag never clears, so every later enter fails as well.
    bool enter(std::size_t depth) {
        if (depth + 1 > limit_) tooDeep = true;
        return !tooDeep;
    }

    bool readString(JSCValue* value, Json& out) {
        // The engine checks first because a lone surrogate would not survive the conversion to
        // bytes. The bytes are then validated again, with NULs allowed.
        if (!holds(isWellFormed_, value)) return false;
        g_autoptr(GBytes) bytes = jsc_value_to_string_as_bytes(value);
        if (!bytes) return false;
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        std::string text(data ? data : "", data ? size : 0);
        if (!isValidUtf8(text)) return false;
        out = std::move(text);
        return true;
    }

    bool readArray(JSCValue* value, std::size_t depth, Json& out) {
        if (!enter(depth)) return false;
        auto lengthValue = adopt(jsc_value_object_get_property(value, "length"));
        const double length = lengthValue ? jsc_value_to_double(lengthValue.get()) : 0;
        // The negated test also rejects a NaN length, and the upper bound keeps the cast to guint
        // in range. Holes read back as undefined and so become null.
        if (!(length >= 0 && length <= G_MAXUINT)) return false;
        out = Json::array();
        for (guint i = 0; i < static_cast<guint>(length); ++i) {
            auto element = adopt(jsc_value_object_get_property_at_index(value, i));
            Json item;
            bool omitted = false;
            if (!element || !read(element.get(), depth + 1, item, omitted)) return false;
            out.push_back(omitted ? Json(nullptr) : std::move(item));
        }
        return true;
    }

    bool readObject(JSCValue* value, std::size_t depth, Json& out) {
        if (!enter(depth)) return false;
        g_auto(GStrv) names = jsc_value_object_enumerate_properties(value);
        out = Json::object();
        for (gchar** name = names; name && *name; ++name) {
            auto member = adopt(jsc_value_object_get_property(value, *name));
            Json item;
            bool omitted = false;
            if (!member || !read(member.get(), depth + 1, item, omitted)) return false;
            if (!omitted) out[*name] = std::move(item);
        }
        return true;
    }

    bool readThroughText(JSCValue* value, std::size_t depth, Json& out, bool& omitted) {
        GCharPtr text(jsc_value_to_json(value, 0));
        if (!text) {
            // JSON.stringify gives nothing for a value it leaves out (a symbol).
            omitted = !jsc_value_is_object(value);
            return omitted;
        }
        // depth is at most limit_ here, because each container passed enter before reading its
        // members at depth + 1, so the remaining budget cannot wrap around.
        if (exceedsJsonNesting(text.get(), limit_ - depth)) {
            tooDeep = true;
            return false;
        }
        // Parsing without exceptions marks bad text as discarded, and that becomes a failed read.
        out = Json::parse(text.get(), nullptr, false);
        return !out.is_discarded();
    }
};

}  // namespace

JsValueReading readJsValue(JSCValue* value, std::size_t maxNesting) {
    Reader reader(jsc_value_get_context(value), maxNesting);
    Json json;
    bool omitted = false;
    const bool read = reader.read(value, 0, json, omitted);
    JsValueReading reading;
    reading.tooDeep = reader.tooDeep;
    // A failed or omitted top-level value leaves json empty, which the bridge treats as a
    // malformed call. tooDeep is reported either way.
    if (read && !omitted) reading.json = std::move(json);
    return reading;
}

}  // namespace tavrin::embed
