// Tavrin: Markdown on the left, the themed article on the right, one click to
// copy it in the form each publishing platform's editor accepts.

#include "app/application.h"
#include "base/app_info.h"

#include <gtk/gtk.h>

#include <cstring>
#include <exception>
#include <iostream>

namespace {

tavrin::app::LaunchOptions parseArguments(int argc, char** argv) {
    tavrin::app::LaunchOptions options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--automation") == 0) options.automation = true;
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    // The identifier names the windows to the desktop (Wayland app id, X11 class),
    // which matches them with com.korvix.Tavrin.desktop.
    g_set_prgname(tavrin::kApplicationId);
    gdk_set_program_class(tavrin::kApplicationId);
    g_set_application_name(tavrin::kProductName);
    try {
        const auto options = parseArguments(argc, argv);
        if (!gtk_init_check(&argc, &argv)) {
            std::cerr << "Tavrin cannot run: no display could be opened (is DISPLAY or WAYLAND_DISPLAY set?)\n";
            return 1;
        }
        tavrin::app::Application application(options);
        return application.run();
    } catch (const std::exception& error) {
        std::cerr << "Tavrin cannot run: " << error.what() << '\n';
        return 1;
    }
}
