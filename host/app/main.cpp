// Tavrin: Markdown on the left, the themed article on the right, one click to
// copy it in the form each publishing platform's editor accepts.

#include "app/application.h"
#include "app/command_line_export.h"
#include "base/app_info.h"
#include "base/glib_handles.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <variant>
#include <vector>

namespace {

// The exit status of a wrong command line.
constexpr int kUsageStatus = 2;

constexpr const char* kUsage =
    "Usage: tavrin [FILE.md…]\n"
    "\n"
    "Opens the Markdown file FILE.md in a window of its own; with no file, the article\n"
    "of the last run. Each further file opens in another window.\n"
    "\n"
    "  --help       show this help and exit\n"
    "  --version    show the version and exit\n";

struct Arguments {
    tavrin::app::LaunchOptions options;
    std::vector<std::string> files;  // absolute paths, in the order given
    bool help = false;
    bool version = false;
};

// A path or a file address, as a file manager passes either, made absolute.
std::string absolutePath(const char* argument) {
    tavrin::GObjectPtr<GFile> file(g_file_new_for_commandline_arg(argument));
    tavrin::GCharPtr path(g_file_get_path(file.get()));
    return path ? path.get() : std::string();
}

Arguments parseArguments(int argc, char** argv) {
    Arguments arguments;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (!optionsEnded && argument[0] == '-' && argument[1] != '\0') {
            if (std::strcmp(argument, "--") == 0) optionsEnded = true;
            else if (std::strcmp(argument, "--automation") == 0) arguments.options.automation = true;
            else if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) arguments.help = true;
            else if (std::strcmp(argument, "--version") == 0) arguments.version = true;
            // Anything else is GTK's (--display=…, --g-fatal-warnings), which it takes itself.
            continue;
        }
        if (auto path = absolutePath(argument); !path.empty()) arguments.files.push_back(std::move(path));
    }
    if (!arguments.files.empty()) arguments.options.file = arguments.files.front();
    return arguments;
}

// No single-instance guard: every further file gets a process and window of its own.
void launchOthers(const std::vector<std::string>& files) {
    for (std::size_t i = 1; i < files.size(); ++i) {
        const char* argv[] = {"/proc/self/exe", "--", files[i].c_str(), nullptr};
        tavrin::GErrorPtr error;
        if (!g_spawn_async(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr,
                           tavrin::ErrorOut(error))) {
            std::cerr << "Tavrin could not open " << files[i] << ": " << (error ? error->message : "") << '\n';
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    try {
        // Help and version need no display: answered before GTK starts.
        const auto arguments = parseArguments(argc, argv);
        if (arguments.help) {
            std::cout << kUsage << tavrin::app::kExportUsage;
            return 0;
        }
        if (arguments.version) {
            std::cout << tavrin::kProductName << ' ' << tavrin::kVersion << '\n';
            return 0;
        }
        std::optional<tavrin::bridge::ExportJob> exportJob;
        if (tavrin::app::asksForExportRun(argc, argv)) {
            auto parsed = tavrin::app::parseExportRun(argc, argv);
            if (auto* wrong = std::get_if<tavrin::app::UsageError>(&parsed)) {
                std::cerr << "tavrin: " << wrong->text << "\nSee tavrin --help.\n";
                return kUsageStatus;
            }
            exportJob = std::get<tavrin::bridge::ExportJob>(std::move(parsed));
        }
        // The identifier names the windows to the desktop (Wayland app id, X11 class),
        // which matches them with com.korvix.Tavrin.desktop.
        g_set_prgname(tavrin::kApplicationId);
        gdk_set_program_class(tavrin::kApplicationId);
        g_set_application_name(tavrin::kProductName);
        if (!gtk_init_check(&argc, &argv)) {
            std::cerr << "Tavrin cannot run: no display could be opened (is DISPLAY or WAYLAND_DISPLAY set?)\n";
            if (exportJob) {
                std::cerr << "An export run needs one too, though it shows no window: "
                             "run it under a private X server, e.g. xvfb-run -a tavrin --export …\n";
                return kUsageStatus;
            }
            return 1;
        }
        if (exportJob) {
            auto options = arguments.options;
            options.file.clear();
            options.exportJob = std::move(exportJob);
            tavrin::app::Application application(options);
            return application.run();
        }
        if (!arguments.options.automation) launchOthers(arguments.files);
        tavrin::app::Application application(arguments.options);
        return application.run();
    } catch (const std::exception& error) {
        std::cerr << "Tavrin cannot run: " << error.what() << '\n';
        return 1;
    }
}
