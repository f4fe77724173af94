// A failure that keeps the program from starting; main() reports it and exits.
#pragma once

#include <stdexcept>
#include <string>

namespace tavrin::app {

class StartupError : public std::runtime_error {
public:
    explicit StartupError(const std::string& cause) : std::runtime_error(cause) {}
};

}  // namespace tavrin::app
