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
#include "bridge/recovery_store.h"
#include "files/leftovers.h"
#include "files/text_read.h"
#include "files/text_save.h"

namespace tavrin::bridge {
namespace {

// The same cap is used to show the recent list and to check a path against it in openRecentFile. A
// path can therefore be opened only while it is among the entries the page could have been shown.
constexpr std::size_t kRecentLimit = 10;

Json sourceAnswer(const ArticleSourceRecord& record) {
    // Whether the text is unsaved travels with the file, which is null when none is kept.
    return {{"file", record.file ? Json(*record.file) : Json(nullptr)}, {"unsaved", record.unsaved}};
}

// Only a path the writer opened or saved as an article may become the article's
// file: a picture or a style sheet chosen to be read never becomes writable so.
std::optional<std::string> refusedSource(const ServicesPtr& services, const std::string& path) {
    // Relative paths are refused before any grant is looked up.
    if (!std::filesystem::path(path).is_absolute()) return "invalid article file " + path + ": not an absolute path";
    const auto kept = services->source->read();
    // The article's file remembered from an earlier run is accepted without a grant in this run.
    // keepArticleSource then grants it write access again after a restart.
    if (services->files->mayBeArticle(path) || (kept.file && *kept.file == path)) return std::nullopt;
    return "access denied: " + path + " was not opened as an article";
}

Json stampJson(const files::FileStamp& stamp) {
    // For a missing file only exists:false is sent, with no size, modified or hash.
    if (!stamp.exists) return {{"exists", false}};
    // Nanoseconds exceed a page's exact numbers: the time travels as text.
    return {{"exists", true},
            {"size", stamp.size},
            {"modified", std::to_string(stamp.modifiedNs)},
            {"hash", stamp.hash}};
}

// A stamp the page gives back; nullopt for anything that is not one.
std::optional<files::FileStamp> stampFrom(const Json& json) {
    // exists must be a real boolean. A stamp saying the file does not exist needs nothing else.
    if (!json.is_object() || !json.contains("exists") || !json["exists"].is_boolean()) return std::nullopt;
    files::FileStamp stamp;
    stamp.exists = json["exists"].get<bool>();
    if (!stamp.exists) return stamp;
    const Json& size = json.value("size", Json());
    const Json& modified = json.value("modified", Json());
    const Json& hash = json.value("hash", Json());
    // size must be a non-negative integer, so -1 and 5.0 are rejected. modified and hash must be
    // strings.
    if (!size.is_number_unsigned() || !modified.is_string() || !hash.is_string()) return std::nullopt;
    stamp.size = size.get<std::uint64_t>();
    try {
        // std::stoll throws on text that does not start with a number or is out of range, and
        // either case gives nullopt. It reads only a leading number, so "42x" gives 42.
        stamp.modifiedNs = std::stoll(modified.get<std::string>());
    } catch (...) {
        return std::nullopt;
    }
    stamp.hash = hash.get<std::string>();
    return stamp;
}

// What the page hears of a file opened as an article: its text (null when it is not
// UTF-8) and its stamp; a missing file is a new one, to be made by the first save.
Outcome markdownFileAnswer(const std::string& path, const files::FileRead& read) {
    switch (read.status) {
        case files::ReadStatus::Read: {
            // Bytes that are not UTF-8 still succeed: text is null, notText is true, and the stamp
            // is sent as for any read file.
            const bool text = g_utf8_validate(read.bytes.data(), static_cast<gssize>(read.bytes.size()), nullptr);
            return Outcome::success({{"text", text ? Json(read.bytes) : Json(nullptr)},
                                     {"notText", !text},
                                     {"stamp", stampJson(read.stamp)}});
        }
        case files::ReadStatus::Missing:
            return Outcome::success({{"text", nullptr}, {"missing", true}, {"stamp", stampJson({})}});
        case files::ReadStatus::NotRegular:
            return Outcome::failure("这不是普通文件，不能作为文章打开：" + path);
        case files::ReadStatus::TooLarge:
            // kLargestTextFile >> 20 shows the limit in whole mebibytes, rounded down. A limit of
            // 3145728 bytes, for example, shows as 3.
            return Outcome::failure("文件太大（超过 " + std::to_string(files::kLargestTextFile >> 20) +
                                    " MB），不能作为文章打开：" + path);
        case files::ReadStatus::Failed:
            // Failed, like any status not named above, ends in the general read failure built from
            // errorReason.
            break;
    }
    return Outcome::failure("无法读取 " + path + "：" + files::errorReason(read.error));
}

// The desktop answers from a GTK callback: no exception may leave it.
Respond guardedRespond(Respond respond, const char* what) {
    // `what` is kept as a raw pointer, so it must outlive the callback, as the literal passed by
    // watchFile does.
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
        // An empty launchFile means no file was named and answers null. A name that is not UTF-8
        // is refused with unnamableFile's text instead of being sent to the page.
        if (auto refused = file.empty() ? std::nullopt : unnamableFile(file)) {
            respond(Outcome::failure(*refused));
            return;
        }
        respond(file.empty() ? Outcome::success(nullptr) : Outcome::success(file));
    });
    operations.add("readMarkdownFile", positional("readMarkdownFile", {{"path", ArgType::String}}),
                   [services](const Caller&, const Json& args, Respond respond) {
                       const std::string path = args[0].get<std::string>();
                       // Reading as an article needs the same grant as any read: a dialog choice,
                       // an article grant, or the resource folder.
                       if (auto denied = services->files->checkRead(path)) {
                           respond(Outcome::failure(*denied));
                           return;
                       }
                       // Whether the path may be an article is decided here on the calling thread,
                       // and the worker uses that answer to decide whether to clear leftovers.
                       const bool article = services->files->mayBeArticle(path);
                       runOnWorker(
                           [path, article, before = services->startedAt] {
                               // Copies a killed save of this file left beside it.
                               if (article) {
                                   const std::filesystem::path file(path);
                                   // Leftovers are looked for in the file's folder under its save
                                   // prefix, with the time this run started. A file read for
                                   // another purpose, such as a picture, never has its folder
                                   // touched.
                                   files::removeLeftovers(file.parent_path(), files::savePrefixOf(file), before);
                               }
                               return markdownFileAnswer(path, files::readRegularFile(path));
                           },
                           std::move(respond));
                   });
    operations.add("loadArticleSource", nullptr, [services](const Caller&, const Json&, Respond respond) {
        // This only returns what the source store holds; nothing is checked against the file
        // system.
        respond(Outcome::success(sourceAnswer(services->source->read())));
    });
    operations.add("keepArticleSource",
                   positional("keepArticleSource", {{"file", ArgType::Any}, {"unsaved", ArgType::Boolean}}),
                   [services](const Caller&, const Json& args, Respond respond) {
                       const Json& file = args[0];
                       // Only a path or null is accepted; a number or an object is refused with a
                       // description of the value.
                       if (!file.is_null() && !file.is_string()) {
                           respond(Outcome::failure("invalid args `file` for keepArticleSource: " +
                                                    describeValue(file) + ", expected a path or null"));
                           return;
                       }
                       // With a null file the record keeps only the unsaved flag, so the
                       // remembered file is forgotten.
                       ArticleSourceRecord record{std::nullopt, args[1].get<bool>()};
                       if (file.is_string()) {
                           // The path is normalised before the check, so "/a/./b.md" matches a
                           // grant of "/a/b.md" and is stored in that one form.
                           const auto path = std::filesystem::path(file.get<std::string>()).lexically_normal().string();
                           if (auto refused = refusedSource(services, path)) {
                               respond(Outcome::failure(*refused));
                               return;
                           }
                           // The record is read before it is written, so the recent list changes
                           // only when the article's file changes; keeping the same file again
                           // adds nothing.
                           const auto before = services->source->read();
                           // The writer opened it to work on it: it may be saved over.
                           services->files->grantWrite(path);
                           if (!before.file || *before.file != path) services->desktop.addRecentFile(path);
                           record.file = path;
                       }
                       // An empty problem text from write means the record was kept.
                       const std::string problem = services->source->write(record);
                       respond(problem.empty() ? Outcome::success() : Outcome::failure(problem));
                   });
    // With `expected` (the stamp of the version last read or written), the file is
    // replaced only if it is still that version: else the answer is {changed} with
    // what is there now, and the page asks the writer.
    operations.add("saveMarkdownFile",
                   positional("saveMarkdownFile", {{"path", ArgType::String},
                                                   {"text", ArgType::String},
                                                   {"expected", ArgType::Any, false}}),
                   [services](const Caller&, const Json& args, Respond respond) {
                       const std::string path = args[0].get<std::string>();
                       // A save needs the path in the writable set. A grantArticle alone is not
                       // enough until keepArticleSource or a save dialog grants write.
                       if (auto denied = services->files->checkWrite(path)) {
                           respond(Outcome::failure(*denied));
                           return;
                       }
                       const Json& given = argAt(args, 2);
                       // A missing or null expected saves without comparing. Anything that is not
                       // a valid stamp is refused rather than treated as null.
                       const auto expected = given.is_null() ? std::nullopt : stampFrom(given);
                       if (!given.is_null() && !expected) {
                           respond(Outcome::failure("invalid args `expected` for saveMarkdownFile: " +
                                                    describeValue(given) + ", expected a file stamp or null"));
                           return;
                       }
                       runOnWorker(
                           [path, expected, text = args[1].get<std::string>()] {
                               // saveText does the comparison with expected itself. Saved and
                               // Changed both answer with success and the stamp now on disk, so
                               // the page tells them apart by the saved or changed key.
                               const auto result = files::saveText(path, text, expected);
                               switch (result.status) {
                                   case files::SaveStatus::Saved:
                                       return Outcome::success({{"saved", true}, {"stamp", stampJson(result.stamp)}});
                                   case files::SaveStatus::Changed:
                                       return Outcome::success({{"changed", true}, {"stamp", stampJson(result.stamp)}});
                                   case files::SaveStatus::Failed:
                                       break;
                               }
                               // Failed, or any status not named, answers with saveText's own
                               // reason.
                               return Outcome::failure(result.reason);
                           },
                           [services, path, respond = std::move(respond)](Outcome outcome) {
                               // This runs on the worker's answer, with path copied in; every ok
                               // answer adds the file to the recent list before the page hears it.
                               if (outcome.ok) services->desktop.addRecentFile(path);
                               respond(std::move(outcome));
                           });
                   });
}

// The unsaved text of an article file, kept per file (RecoveryStore).
void registerRecoveryOperations(Registry& operations, const ServicesPtr& services) {
    operations.add("loadRecovery", positional("loadRecovery", {{"path", ArgType::String}}),
                   [services](const Caller&, const Json& args, Respond respond) {
                       // Reading kept text needs only read access, while keeping and dropping need
                       // the path to be an article.
                       const std::string path = args[0].get<std::string>();
                       if (auto denied = services->files->checkRead(path)) {
                           respond(Outcome::failure(*denied));
                           return;
                       }
                       runOnWorker(
                           [recovery = services->recovery, path] {
                               auto kept = recovery->read(path);
                               // An empty success means nothing is kept for this path.
                               return kept ? Outcome::success(std::move(*kept)) : Outcome::success();
                           },
                           std::move(respond));
                   });
    operations.add("keepRecovery",
                   positional("keepRecovery", {{"path", ArgType::String},
                                               {"text", ArgType::String},
                                               {"stamp", ArgType::Any},
                                               {"time", ArgType::Any}}),
                   [services](const Caller&, const Json& args, Respond respond) {
                       const std::string path = args[0].get<std::string>();
                       // Only a path opened or saved as an article may have text kept for it, so
                       // the store never gets entries for pictures or style sheets.
                       if (!services->files->mayBeArticle(path)) {
                           respond(Outcome::failure("access denied: " + path + " was not opened as an article"));
                           return;
                       }
                       // The stamp is parsed and rebuilt through stampJson, so the stored stamp
                       // has the same form as those sent to the page. time only has to be a
                       // number.
                       const auto stamp = stampFrom(args[2]);
                       if (!stamp || !args[3].is_number()) {
                           respond(Outcome::failure("invalid args `stamp` for keepRecovery: " + describeValue(args[2]) +
                                                    ", expected a file stamp"));
                           return;
                       }
                       // The record carries the path as well as the text, stamp and time.
                       Json record = {{"file", path}, {"text", args[1]}, {"stamp", stampJson(*stamp)}, {"time", args[3]}};
                       runOnWorker(
                           [recovery = services->recovery, path, record = std::move(record)] {
                               const std::string problem = recovery->write(path, record);
                               return problem.empty() ? Outcome::success() : Outcome::failure(problem);
                           },
                           std::move(respond));
                   });
    operations.add("dropRecovery", positional("dropRecovery", {{"path", ArgType::String}}),
                   [services](const Caller&, const Json& args, Respond respond) {
                       const std::string path = args[0].get<std::string>();
                       // Dropping uses the same article check as keeping, so only a path that
                       // could have been kept can be dropped.
                       if (!services->files->mayBeArticle(path)) {
                           respond(Outcome::failure("access denied: " + path + " was not opened as an article"));
                           return;
                       }
                       runOnWorker(
                           [recovery = services->recovery, path] {
                               recovery->drop(path);
                               return Outcome::success();
                           },
                           std::move(respond));
                   });
}

void registerFileListOperations(Registry& operations, const ServicesPtr& services) {
    // The page is given a dropped file's content; to write back to it, it needs the path.
    operations.add("droppedFilePath", positional("droppedFilePath", {{"name", ArgType::String}}),
                   [services](const Caller& caller, const Json& args, Respond respond) {
                       // Only the calling window's latest drop is searched; a name not in it
                       // answers null rather than failing.
                       auto path = services->drops->pathOf(caller.window, args[0].get<std::string>());
                       if (!path) {
                           respond(Outcome::success(nullptr));
                           return;
                       }
                       if (auto refused = unnamableFile(*path)) {
                           respond(Outcome::failure(*refused));
                           return;
                       }
                       // Granting as an article makes the file readable now and allows it to
                       // become the article's file. It does not make the file writable yet.
                       services->files->grantArticle(*path);
                       respond(Outcome::success(*path));
                   });
    operations.add("recentFiles", nullptr, [services](const Caller&, const Json&, Respond respond) {
        // At most kRecentLimit entries are returned, taken from the desktop's recent list.
        respond(Outcome::success(Json(services->desktop.recentMarkdownFiles(kRecentLimit))));
    });
    operations.add("openRecentFile", positional("openRecentFile", {{"path", ArgType::String}}),
                   [services](const Caller&, const Json& args, Respond respond) {
                       const std::string path = args[0].get<std::string>();
                       bool listed = false;
                       // Every entry is compared with the exact path given, so a differently
                       // spelled path to the same file is refused.
                       for (const auto& recent : services->desktop.recentMarkdownFiles(kRecentLimit)) {
                           listed = listed || recent == path;
                       }
                       if (!listed) {
                           respond(Outcome::failure("access denied: " + path + " is not a recent file"));
                           return;
                       }
                       std::error_code error;
                       // The error_code form never throws. A path that is gone, or is not a
                       // regular file, is taken off the recent list and answered with null, so the
                       // page can tell it apart from a refusal.
                       if (!std::filesystem::is_regular_file(path, error)) {
                           services->desktop.removeRecentFile(path);
                           respond(Outcome::success(nullptr));
                           return;
                       }
                       // The grant comes only after the path is found in the list and is a regular
                       // file.
                       services->files->grantArticle(path);
                       respond(Outcome::success(path));
                   });
    operations.add("watchFile", positional("watchFile", {{"path", ArgType::String}}),
                   [services](const Caller& caller, const Json& args, Respond respond) {
                       const std::string path = args[0].get<std::string>();
                       // Watching needs read access, the same as reading the file's content.
                       if (auto denied = services->files->checkRead(path)) {
                           respond(Outcome::failure(*denied));
                           return;
                       }
                       // Each change the desktop reports reaches the page as text through the
                       // guarded respond, so an exception while answering is logged rather than
                       // thrown into GTK.
                       services->desktop.watchFile(caller, path,
                                                   [respond = guardedRespond(std::move(respond), "a file watch")](
                                                       std::string happened) { respond(Outcome::success(happened)); });
                   });
}

}  // namespace

// Registers the source, file-list and recovery operations into one registry, all sharing the same
// services.
void registerMarkdownFileOperations(Registry& operations, const ServicesPtr& services) {
    registerSourceOperations(operations, services);
    registerFileListOperations(operations, services);
    registerRecoveryOperations(operations, services);
}

}  // namespace tavrin::bridge
