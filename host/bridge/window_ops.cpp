// Operations on the caller's window and the application: window buttons, window
// events, leaving a safe start, the version, and handing links to the system.
#include "bridge/args.h"
#include "bridge/crash_record.h"
#include "bridge/link_pattern.h"
#include "bridge/operations.h"

namespace tavrin::bridge {

// Each operation answers right away on the calling thread, and most act on the window of the
// calling page, taken from Caller; no argument names another window.
void registerWindowOperations(Registry& operations, const ServicesPtr& services) {
    operations.add("minimizeWindow", nullptr, [services](const Caller& caller, const Json&, Respond respond) {
        services->desktop.minimizeWindow(caller);
        respond(Outcome::success());
    });
    // Maximizes or restores the caller's window, depending on its current state.
    operations.add("toggleMaximizeWindow", nullptr, [services](const Caller& caller, const Json&, Respond respond) {
        services->desktop.toggleMaximizeWindow(caller);
        respond(Outcome::success());
    });
    operations.add("closeWindow", nullptr, [services](const Caller& caller, const Json&, Respond respond) {
        // Answer first: closing may destroy the page that waits for the answer.
        respond(Outcome::success());
        services->desktop.closeWindow(caller);
    });
    // The event name is passed on as given; only its type is checked by the positional argument
    // reader.
    operations.add("emitWindowEvent", positional("emitWindowEvent", {{"event", ArgType::String}}),
                   [services](const Caller& caller, const Json& args, Respond respond) {
                       services->desktop.emitWindowEvent(caller, args[0].get<std::string>());
                       respond(Outcome::success());
                   });
    operations.add("setWindowTitle", positional("setWindowTitle", {{"title", ArgType::String}}),
                   [services](const Caller& caller, const Json& args, Respond respond) {
                       services->desktop.setWindowTitle(caller, args[0].get<std::string>());
                       respond(Outcome::success());
                   });
    // Removes the crash record kept for the caller's window, the same record that marks a safe
    // start.
    operations.add("leaveSafeMode", nullptr, [services](const Caller& caller, const Json&, Respond respond) {
        services->crashes->forget(caller.window);
        respond(Outcome::success());
    });
    // Reports the version held in the loaded configuration.
    operations.add("appVersion", nullptr, [services](const Caller&, const Json&, Respond respond) {
        respond(Outcome::success(services->config.version));
    });
    operations.add("openExternal", positional("openExternal", {{"url", ArgType::String}}),
                   [services](const Caller&, const Json& args, Respond respond) {
                       const auto& url = args[0].get_ref<const std::string&>();
                       // Links that isOpenableLink turns down are refused with a message and never
                       // reach the desktop.
                       if (!isOpenableLink(url)) {
                           respond(Outcome::failure("refused to open " + url +
                                                    ": only mailto:, tel:, http:// and https:// links are opened"));
                           return;
                       }
                       // An empty string from launchUri means the link was handed over; otherwise
                       // it holds the message passed to the page.
                       std::string problem = services->desktop.launchUri(url);
                       respond(problem.empty() ? Outcome::success() : Outcome::failure(problem));
                   });
}

}  // namespace tavrin::bridge
