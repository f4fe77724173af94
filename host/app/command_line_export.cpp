/*
 * Turns an export command line into a bridge::ExportJob, with each input's output path worked out
 * in advance. asksForExportRun only decides whether parsing is needed, and parseExportRun does the
 * checking: the format against kFormats, the platform against kPlatforms, and every other option
 * as an error. exportExtension serves both as the format check and as the source of the default
 * suffix. After all arguments are read, the outputs are resolved and checked so that none replaces
 * its own input or another file's output.
 */
#include "app/command_line_export.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <set>
#include <string_view>
#include <utility>

namespace tavrin::app {

const char* const kExportUsage =
    "  --export FORMAT [--theme NAME] [--platform P] [-o OUT] FILE.md...\n"
    "               write each file in FORMAT with no window shown:\n"
    "                 pdf, html (a standalone page), wechat-html, toutiao-html,\n"
    "                 zhihu-html, medium-html (what \"复制\" puts on the clipboard for\n"
    "                 that platform), juejin-md\n"
    "               --theme NAME   a built-in theme (e.g. lapis) or a saved custom theme's name;\n"
    "                              by default the one last chosen\n"
    "               --platform P   gzh, toutiao, zhihu, medium or juejin: whose look pdf and\n"
    "                              html take (default gzh)\n"
    "               -o OUT         the output file; a folder when several files are given;\n"
    "                              by default beside each file with the format's extension\n"
    "\n"
    "It needs a display as the program does (without one, run it under xvfb-run -a).\n"
    "Exit status: 0 when every file succeeded, 1 when any failed (one line on stderr\n"
    "each), 2 for a wrong command line.\n";

namespace {

// One export kind: the name given to --export and the suffix its output takes, which may hold
// several dots, as ".wechat.html".
struct Format {
    std::string_view name;
    std::string_view extension;
};

// The kinds the page's export table produces, with the extension of each output.
constexpr std::array<Format, 7> kFormats{{
    {"pdf", ".pdf"},
    {"html", ".html"},
    {"wechat-html", ".wechat.html"},
    {"toutiao-html", ".toutiao.html"},
    {"zhihu-html", ".zhihu.html"},
    {"medium-html", ".medium.html"},
    {"juejin-md", ".juejin.md"},
}};

// The only values --platform accepts.
const std::set<std::string_view> kPlatforms{"gzh", "toutiao", "zhihu", "medium", "juejin"};

// Resolves against the current directory, then normalises: "docs/../a.md" run from /home/u gives
// /home/u/a.md. If resolving fails, the given path is only normalised, so it can stay relative.
std::filesystem::path absolute(const std::string& path) {
    std::error_code error;
    auto made = std::filesystem::absolute(path, error);
    return (error ? std::filesystem::path(path) : made).lexically_normal();
}

// Drops the folder and the last extension, then appends: "notes/post.md" with ".pdf" gives
// "post.pdf", "a.b.md" gives "a.b.pdf", and "README" gives "README.pdf".
std::filesystem::path withExtension(const std::filesystem::path& input, const std::string& extension) {
    auto name = input.filename();
    if (name.has_extension()) name.replace_extension();
    return name.string() + extension;
}

}  // namespace

// A linear search of kFormats; a returned value both confirms the name and gives its default
// suffix.
std::optional<std::string> exportExtension(const std::string& format) {
    for (const auto& known : kFormats) {
        if (known.name == format) return std::string(known.extension);
    }
    return std::nullopt;
}

// A "--" ends the scan, so a file named "--export" placed after it does not start an export run.
bool asksForExportRun(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) return false;
        if (std::strcmp(argv[i], "--export") == 0) return true;
    }
    return false;
}

std::variant<bridge::ExportJob, UsageError> parseExportRun(int argc, const char* const* argv) {
    bridge::ExportJob job;
    std::optional<std::string> output;
    std::vector<std::string> inputs;
    bool exporting = false;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // Empty arguments, a lone "-", anything not starting with '-' and everything after "--"
        // are all input files.
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            inputs.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        const bool takesValue = argument == "--export" || argument == "--theme" || argument == "--platform" ||
                                argument == "-o" || argument == "--output";
        // Every accepted option takes a value, so any flag, such as --automation, is rejected
        // here.
        if (!takesValue) return UsageError{"unknown option " + argument};
        if (i + 1 >= argc) return UsageError{argument + " needs a value"};
        // The next argument is taken even if it starts with '-': "-o --theme" makes "--theme" the
        // output. A repeated option keeps its last value.
        const std::string value = argv[++i];
        if (argument == "--export") {
            if (!exportExtension(value)) return UsageError{"unknown export format " + value};
            exporting = true;
            job.format = value;
        } else if (argument == "--theme") {
            job.theme = value;
        } else if (argument == "--platform") {
            if (!kPlatforms.count(value)) return UsageError{"unknown platform " + value};
            job.platform = value;
        } else {
            output = value;
        }
    }
    if (!exporting) return UsageError{"--export was not given"};
    if (inputs.empty()) return UsageError{"no Markdown file was given"};

    // exporting is set only after the format passed exportExtension, so the optional holds a value
    // here.
    const std::string extension = *exportExtension(job.format);
    std::error_code error;
    // -o names a folder when several inputs are given, when it already is a directory, or when it
    // ends in '/'. A failed directory check counts as "not a directory".
    const bool intoFolder =
        output && (inputs.size() > 1 || std::filesystem::is_directory(*output, error) || output->back() == '/');
    std::set<std::string> outputs;
    for (const auto& input : inputs) {
        bridge::ExportFile file{absolute(input).string(), {}};
        std::filesystem::path target;
        if (!output) target = absolute(input).parent_path() / withExtension(input, extension);
        else if (intoFolder) target = absolute(*output) / withExtension(input, extension);
        else target = absolute(*output);
        file.output = target.string();
        // Compares absolute, normalised strings, so "-o a.md a.md" is refused.
        if (file.output == file.input) return UsageError{"the output of " + input + " would replace it"};
        // "-o out/ a/post.md b/post.md" would give out/post.pdf twice and is refused, as is giving
        // the same input twice.
        if (!outputs.insert(file.output).second) return UsageError{"two files would be written to " + file.output};
        job.files.push_back(std::move(file));
    }
    return job;
}

}  // namespace tavrin::app
