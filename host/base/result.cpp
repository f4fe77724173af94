#include "base/result.h"

#include <exception>

namespace tavrin {

std::string internalErrorText() noexcept {
    try {
        try {
            throw;
        } catch (const std::exception& error) {
            return std::string("internal error: ") + error.what();
        } catch (...) {
            return "internal error";
        }
    } catch (...) {
        // Not even the text could be made (out of memory).
        return {};
    }
}

}  // namespace tavrin
