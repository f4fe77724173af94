// A page's call, as the bridge receives it (a value the engine has already copied
// out of the page), read into JSON without writing it out as JSON text first.
#pragma once

#include <jsc/jsc.h>

#include <cstddef>
#include <optional>

#include "bridge/operation.h"

namespace tavrin::embed {

struct JsValueReading {
    std::optional<bridge::Json> json;  // empty when the value cannot be read as JSON
    bool tooDeep = false;              // arrays and objects nested past the limit
};

// The value as JSON.stringify and a JSON parse would give it: strings, numbers,
// booleans, null, arrays and plain objects are read directly (a long string is
// copied once); any other object goes through its JSON text. Members that are
// undefined or functions are left out, and are null in arrays. Strings that are
// not valid Unicode make the value unreadable, as their JSON text would.
JsValueReading readJsValue(JSCValue* value, std::size_t maxNesting);

}  // namespace tavrin::embed
