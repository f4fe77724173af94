// The article as a Markdown file of the writer's: the file it belongs to, saving
// to it, the file named on the command line, dropped and recent files, and
// watching the file for changes made elsewhere.
//
// A page reaches a file only through a path the user gave: chosen in a dialog,
// dropped, named on the command line, picked from the desktop's recent list, or
// the article's file of an earlier run, which the host itself remembered.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include <glib.h>

#include "bridge/args.h"
#include "bridge/article_source.h"
#include "bridge/dropped_files.h"
#include "bridge/file_access.h"
#include "bridge/on_worker.h"
#include "bridge/operations.h"
#include "files/text_save.h"

namespace tavrin::bridge {
namespace {

constexpr std::size_t kRecentLimit = 10;

Json sourceAnswer(const ArticleSourceRecord& record) {
    return {{"file", record.file ? Json(*record.file) : Json(nullptr)}, {"unsaved", record.unsaved}};
}

// Only a path the user gave may become the article's file.
std::optional<std::string> refusedSource(const ServicesPtr& services, const std::string& path) {
    if (!std::filesystem::path(path).is_absolute()) return "invalid article file " + path + ": not an absolute path";
    const auto kept = services->source->read();
    if (services->files->granted(path) || (kept.file && *kept.file == path)) return std::nullopt;
    return "access denied: " + path + " was not chosen by the user";
}

// The desktop answers from a GTK callback: no exception may leave it.
Respond guardedRespond(Respond respond, const char* what) {
    return [respond = std::move(respond), what](Outcome outcome) {
        try {
            respond(std::move(outcome));
        } catch (...) {
            g_warning("answering %s failed", what);
        }
    };
}

void registerSourceOperations(Registry& operations, const ServicesPtr& services) {
    operations.add("launchFile", nullptr, [services](const Caller&, const Json&, Respond respond) {
        const auto& file = services->config.launchFile;
        respond(file.empty() ? Outcome::success(nullptr) : Outcome::success(file));
    });
    operations.add("loadArticleSource", nullptr, [services](const Caller&, const Json&, Respond respond) {
        respond(Outcome::success(sourceAnswer(services->source->read())));
    });
    operations.add("keepArticleSource",
                   positional("keepArticleSource", {{"file", ArgType::Any}, {"unsaved", ArgType::Boolean}}),
                   [services](const Caller&, const Json& args, Respond respond) {
                       const Json& file = args[0];
                       if (!file.is_null() && !file.is_string()) {
                           respond(Outcome::failure("invalid args `file` for keepArticleSource: " +
                                                    describeValue(file) + ", expected a path or null"));
                           return;
                       }
                       ArticleSourceRecord record{std::nullopt, args[1].get<bool>()};
                       if (file.is_string()) {
                           const auto path = std::filesystem::path(file.get<std::string>()).lexically_normal().string();
                           if (auto refused = refusedSource(services, path)) {
                               respond(Outcome::failure(*refused));
                               return;
                           }
                           const auto before = services->source->read();
                           // The writer opened it to work on it: it may be saved over.
                           services->files->grantWrite(path);
                           if (!before.file || *before.file != path) services->desktop.addRecentFile(path);
                           record.file = path;
                       }
                       const std::string problem = services->source->write(record);
                       respond(problem.empty() ? Outcome::success() : Outcome::failure(problem));
                   });
    operations.add("saveMarkdownFile",
                   positional("saveMarkdownFile", {{"path", ArgType::String}, {"text", ArgType::String}}),
                   [services](const Caller&, const Json& args, Respond respond) {
                       const std::string path = args[0].get<std::string>();
                       if (auto denied = services->files->checkWrite(path)) {
                           respond(Outcome::failure(*denied));
                           return;
                       }
                       runOnWorker(
                           [path, text = args[1].get<std::string>()] {
                               const std::string problem = files::saveText(path, text);
                               return problem.empty() ? Outcome::success() : Outcome::failure(problem);
                           },
                           [services, path, respond = std::move(respond)](Outcome outcome) {
                               if (outcome.ok) services->desktop.addRecentFile(path);
                               respond(std::move(outcome));
                           });
                   });
}

void registerFileListOperations(Registry& operations, const ServicesPtr& services) {
    // The page is given a dropped file's content; to write back to it, it needs the path.
    operations.add("droppedFilePath", positional("droppedFilePath", {{"name", ArgType::String}}),
                   [services](const Caller& caller, const Json& args, Respond respond) {
                       auto path = services->drops->pathOf(caller.window, args[0].get<std::string>());
                       if (!path) {
                           respond(Outcome::success(nullptr));
                           return;
                       }
                       services->files->grantRead(*path);
                       respond(Outcome::success(*path));
                   });
    operations.add("recentFiles", nullptr, [services](const Caller&, const Json&, Respond respond) {
        respond(Outcome::success(Json(services->desktop.recentMarkdownFiles(kRecentLimit))));
    });
    operations.add("openRecentFile", positional("openRecentFile", {{"path", ArgType::String}}),
                   [services](const Caller&, const Json& args, Respond respond) {
                       const std::string path = args[0].get<std::string>();
                       bool listed = false;
                       for (const auto& recent : services->desktop.recentMarkdownFiles(kRecentLimit)) {
                           listed = listed || recent == path;
                       }
                       if (!listed) {
                           respond(Outcome::failure("access denied: " + path + " is not a recent file"));
                           return;
                       }
                       std::error_code error;
                       if (!std::filesystem::is_regular_file(path, error)) {
                           services->desktop.removeRecentFile(path);
                           respond(Outcome::success(nullptr));
                           return;
                       }
                       services->files->grantRead(path);
                       respond(Outcome::success(path));
                   });
    operations.add("watchFile", positional("watchFile", {{"path", ArgType::String}}),
                   [services](const Caller& caller, const Json& args, Respond respond) {
                       const std::string path = args[0].get<std::string>();
                       if (auto denied = services->files->checkRead(path)) {
                           respond(Outcome::failure(*denied));
                           return;
                       }
                       services->desktop.watchFile(caller, path,
                                                   [respond = guardedRespond(std::move(respond), "a file watch")](
                                                       std::string happened) { respond(Outcome::success(happened)); });
                   });
}

}  // namespace

void registerMarkdownFileOperations(Registry& operations, const ServicesPtr& services) {
    registerSourceOperations(operations, services);
    registerFileListOperations(operations, services);
}

}  // namespace tavrin::bridge
