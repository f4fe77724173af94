// How the layers below the bridge report what went wrong: a value or the text
// that says why there is none. The bridge turns these into page answers.
#pragma once

#include <string>
#include <variant>

namespace tavrin {

// The rejection text of an operation.
struct Failed {
    std::string text;
};

// Either the result or why there is none.
template <typename T>
using Result = std::variant<T, Failed>;

// The text for the exception being handled ("internal error: <what>"); call it
// only from inside a catch block.
std::string internalErrorText() noexcept;

}  // namespace tavrin
