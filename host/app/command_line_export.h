// The command line's export run: reading its arguments, the formats the host knows
// by name and extension, and where each output goes. Free of GTK, so the unit tests
// take it on its own.
//
//   tavrin --export FORMAT [--theme NAME] [--platform P] [-o OUT] FILE.md...
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "bridge/export_job.h"

namespace tavrin::app {

extern const char* const kExportUsage;

// A wrong command line: the text says what is wrong; the program exits with 2.
struct UsageError {
    std::string text;
};

// Whether the arguments ask for an export run at all.
bool asksForExportRun(int argc, const char* const* argv);

// The run's job (its files made absolute, each with its output), or what is wrong.
std::variant<bridge::ExportJob, UsageError> parseExportRun(int argc, const char* const* argv);

// The extension a format's output takes by default, or nullopt for an unknown format.
std::optional<std::string> exportExtension(const std::string& format);

}  // namespace tavrin::app
