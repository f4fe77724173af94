// File dialogs and message boxes. A path the user picks here is what grants the
// page access to that file (see FileAccess).
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include <glib.h>

#include "bridge/args.h"
#include "bridge/file_access.h"
#include "bridge/operations.h"

namespace tavrin::bridge {
namespace {

// The title used when the page gives none or gives a non-text.
constexpr const char* kDefaultMessageTitle = "Tavrin";

using Problem = std::string;

// Missing or null filters mean an empty list; a list that is present but malformed refuses the
// whole dialog with a Problem instead of giving a partial list.
std::variant<std::vector<FileFilter>, Problem> readFilters(const Json& options) {
    std::vector<FileFilter> filters;
    if (!options.is_object() || !options.contains("filters") || options["filters"].is_null()) return filters;
    const Json& list = options["filters"];
    if (!list.is_array()) return Problem("invalid filters: expected a list of {name, extensions}");
    for (const Json& entry : list) {
        if (!entry.is_object()) return Problem("invalid filters: expected a list of {name, extensions}");
        FileFilter filter;
        // A filter without a text name keeps an empty name, and one without an extensions key
        // keeps an empty list.
        if (entry.contains("name") && entry["name"].is_string()) filter.name = entry["name"].get<std::string>();
        if (entry.contains("extensions")) {
            if (!entry["extensions"].is_array()) return Problem("invalid filters: extensions must be a list");
            for (const Json& extension : entry["extensions"]) {
                if (!extension.is_string()) return Problem("invalid filters: extensions must be texts");
                filter.extensions.push_back(extension.get<std::string>());
            }
        }
        filters.push_back(std::move(filter));
    }
    return filters;
}

std::string textOption(const Json& options, const char* key) {
    return options.is_object() && options.contains(key) && options[key].is_string() ? options[key].get<std::string>()
                                                                                     : std::string();
}

// An open dialog that offers Markdown files only is the writer opening an article.
bool onlyMarkdown(const std::vector<FileFilter>& filters) {
    // No filters at all, or any filter with no extensions, does not count as Markdown-only.
    if (filters.empty()) return false;
    for (const auto& filter : filters) {
        if (filter.extensions.empty()) return false;
        for (const auto& extension : filter.extensions) {
            // The match is exact and case-sensitive: a filter with "MD" fails here, and the open
            // grants Read instead.
            if (extension != "md" && extension != "markdown") return false;
        }
    }
    return true;
}

enum class Grant { Read, Article, Write };

// Called by the shell from a GTK callback: records the grant and answers, and
// lets no exception escape into GTK.
std::function<void(std::optional<std::string>)> onChosen(ServicesPtr services, Grant grant, Respond respond) {
    // services is held by value so the grant can be recorded whenever the dialog closes.
    return [services = std::move(services), grant, respond = std::move(respond)](std::optional<std::string> path) {
        try {
            // No path means the user cancelled: the answer is success with null, not a failure.
            if (!path) {
                respond(Outcome::success(nullptr));
                return;
            }
            // The page names files in UTF-8; another name could never be named back.
            if (auto refused = unnamableFile(*path)) {
                respond(Outcome::failure(*refused));
                return;
            }
            // The grant kind is fixed when the dialog opens: Write for save, Article for a
            // Markdown-only open, and Read otherwise.
            if (grant == Grant::Write) {
                services->files->grantWrite(*path);
            } else if (grant == Grant::Article) {
                services->files->grantArticle(*path);
            } else {
                services->files->grantRead(*path);
            }
            respond(Outcome::success(*path));
        } catch (...) {
            g_warning("answering a file dialog failed");
        }
    };
}

// The dialog's filters, or nothing after answering the page with why they are unusable.
std::optional<std::vector<FileFilter>> filtersOrRespond(const Json& options, Respond& respond) {
    auto filters = readFilters(options);
    if (auto* problem = std::get_if<Problem>(&filters)) {
        respond(Outcome::failure(*problem));
        return std::nullopt;
    }
    return std::get<std::vector<FileFilter>>(std::move(filters));
}

}  // namespace

void registerDialogOperations(Registry& operations, const ServicesPtr& services) {
    operations.add("openFileDialog", positional("openFileDialog", {{"options", ArgType::Record, false}}),
                   [services](const Caller& caller, const Json& args, Respond respond) {
                       const Json& options = argAt(args, 0);
                       auto filters = filtersOrRespond(options, respond);
                       if (!filters) return;
                       // multiple is read only from an object; value() gives false when the key is
                       // absent.
                       bool multiple = options.is_object() && options.value("multiple", false);
                       // Example: filters [{name: "Markdown", extensions: ["md"]}] grant Article;
                       // adding a second filter with ["txt"] grants Read.
                       const Grant grant = onlyMarkdown(*filters) ? Grant::Article : Grant::Read;
                       services->desktop.openFileDialog(caller, *filters, multiple,
                                                        onChosen(services, grant, std::move(respond)));
                   });
    operations.add("saveFileDialog", positional("saveFileDialog", {{"options", ArgType::Record, false}}),
                   [services](const Caller& caller, const Json& args, Respond respond) {
                       const Json& options = argAt(args, 0);
                       auto filters = filtersOrRespond(options, respond);
                       if (!filters) return;
                       // defaultPath is passed as empty text when it is missing or not a string.
                       services->desktop.saveFileDialog(caller, *filters, textOption(options, "defaultPath"),
                                                        onChosen(services, Grant::Write, std::move(respond)));
                   });
    // The text may be anything a page caught; a non-text is shown as its JSON form.
    operations.add("showMessage",
                   positional("showMessage", {{"text", ArgType::Any}, {"title", ArgType::String, false}}),
                   [services](const Caller& caller, const Json& args, Respond respond) {
                       // The first argument is required and may be any JSON; the title is
                       // optional.
                       const Json& text = args[0];
                       const Json& title = argAt(args, 1);
                       services->desktop.showMessage(
                           caller, text.is_string() ? text.get<std::string>() : text.dump(),
                           title.is_string() ? title.get<std::string>() : kDefaultMessageTitle,
                           [respond = std::move(respond)] {
                               // The page is answered only when the shell reports that the box was
                               // closed; the try keeps an exception from escaping that callback.
                               try {
                                   respond(Outcome::success());
                               } catch (...) {
                                   g_warning("answering a message box failed");
                               }
                           });
                   });
}

}  // namespace tavrin::bridge
