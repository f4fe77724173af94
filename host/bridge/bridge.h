// The page bridge: one entry point for every page call. The shell hands each call
// here as (caller, operation name, JSON argument list) and gets exactly one answer
// through `Respond`, always on the thread that made the call (the UI thread).
//
// Operations (arguments as the page passes them, positionally):
//   invokeCommand(name, record)        commands: write_html_to_clipboard {text},
//                                      write_text_to_clipboard {text},
//                                      read_text_from_clipboard {} -> text or null,
//                                      openDatabase {db},
//                                      executeStatement {db, query, values},
//                                      selectRows {db, query, values}
//   emitWindowEvent(name)              -> null
//   openFileDialog({multiple, filters, defaultPath?})  -> path or null
//   saveFileDialog({filters, defaultPath?})            -> path or null
//   showMessage(text, title?)          -> null once closed; title defaults to "Tavrin"
//   readFileText(path)                 -> text; only dialog-chosen paths or the resource dir
//   droppedFileFolder(name)            -> folder of the file of that name last dropped on the
//                                         caller's window, or null
//   writeFileBytes(path, bytes)        -> null; only save-dialog paths; bytes are a list
//                                         of numbers or {"$base64": "..."}
//   resolveResourcePath(relative)      -> absolute path inside the resource dir
//   appVersion()                       -> version text
//   openExternal(url)                  -> null; only mailto:, tel:, http(s):// addresses
//   httpFetch(url, {method, headers, body, responseType}) -> {status, ok, url, headers, data};
//                                      binary data travels as Base64 text (net/fetch.h)
//   minimizeWindow(), toggleMaximizeWindow(), closeWindow() -> null
//   storeSecret(name, text), readSecret(name) -> text or null, deleteSecret(name)
//   loadArticle()                      -> {text, time} of the kept article (time: of its change,
//                                         milliseconds since 1970, or null), or null when none was kept
//   keepArticle(text, time?)           -> null once `text` is the kept article, `time` being the
//                                         change's, in milliseconds since 1970 (article_file.h)
//   leaveSafeMode()                    -> null; the writer goes on from a safe start of the
//                                         caller's window (crash_record.h)
//   setWindowTitle(title)              -> null
//   launchFile()                       -> the Markdown file named on the command line, or null
//   loadArticleSource()                -> {file, unsaved}: the file the kept article belongs to
//                                         (or null) and whether it holds changes not written to it
//   keepArticleSource(file, unsaved)   -> null; `file` must have been chosen, dropped, named on the
//                                         command line or be the kept one; it becomes writable
//   saveMarkdownFile(path, text)       -> null once `text` replaced the file (files/text_save.h)
//   droppedFilePath(name)              -> path of the file of that name last dropped on the
//                                         caller's window, which may then be read; or null
//   recentFiles()                      -> the ten most recent Markdown files of the desktop's list
//   openRecentFile(path)               -> the path, now readable; null when the file is gone,
//                                         which takes it out of the list
//   watchFile(path)                    -> "changed" | "deleted" | "stopped", at the next event
//   exportJob()                        -> the command line's export run (export_job.h), or null
//   exportLine(stream, text)           -> null once `text` is a line on stdout ("output") or
//                                         stderr ("error"); only during an export run
//   finishExport(status)               -> null; ends the export run with that exit status
//   printPdf(paper)                    -> Base64 text of a PDF of the caller's page as printed
//                                         ("a4" or "letter"), with no dialog
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/version.h"
#include "bridge/export_job.h"
#include "bridge/operation.h"
#include "bridge/registry.h"

namespace tavrin::db {
class DatabaseRegistry;
}

namespace tavrin::bridge {

class DroppedFiles;
class ArticleFile;
class ArticleSource;
class RecoveryStore;
class CrashRecord;
class FileAccess;

struct BridgeConfig {
    std::filesystem::path dataDir;      // $XDG_DATA_HOME/com.korvix.Tavrin
    std::filesystem::path resourceDir;  // holds resources/example.md
    std::string version = kVersion;
    std::chrono::seconds httpTimeout{30};   // connecting, and each read or write
    std::chrono::seconds httpDeadline{120};  // a whole request, however slowly it trickles
    std::size_t httpMaxBytes = 64u << 20;    // a response body
    std::string launchFile{};                // named on the command line; empty for none
    bool allowLoopbackPictures = false;      // tests serve article pictures from loopback
    std::optional<ExportJob> exportJob{};    // a run from the command line with no window
};

class Bridge {
public:
    // Creates the data directory; throws std::runtime_error when it cannot, which
    // makes start-up fail.
    Bridge(Desktop& desktop, BridgeConfig config);
    ~Bridge();
    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;

    // Never throws; `respond` is called exactly once, in the main context that is
    // thread-default for the calling thread (possibly before `call` returns).
    void call(const Caller& caller, const std::string& op, const Json& args, Respond respond) noexcept;

    const BridgeConfig& config() const { return config_; }

    // The operations a page may call, which the page's bridge object offers.
    std::vector<std::string> operationNames() const { return operations_.names(); }

    // The desktop reports the files dropped on a window (absolute paths), before the
    // window's page hears of the drop.
    void filesDropped(const Caller& caller, const std::vector<std::string>& paths);

    // Waits, up to `limit`, for the article writes asked for so far; call before
    // the program ends. Returns whether they all finished.
    bool finishWrites(std::chrono::milliseconds limit);

    // The abnormal ends of the windows' web processes, which the shell notes and
    // consults before it loads a window's page.
    CrashRecord& crashRecord() { return *services_->crashes; }

    // Shared by the operation handlers; they keep these alive while work is pending.
    struct Services {
        Desktop& desktop;
        BridgeConfig config;
        std::shared_ptr<FileAccess> files;
        std::shared_ptr<db::DatabaseRegistry> databases;
        std::shared_ptr<DroppedFiles> drops;
        std::shared_ptr<ArticleFile> article;
        std::shared_ptr<CrashRecord> crashes;
        std::shared_ptr<ArticleSource> source;
        std::shared_ptr<RecoveryStore> recovery;
        // When this program started: a temporary file older than this is no save of its.
        std::filesystem::file_time_type startedAt;
    };

private:
    void removeDataLeftovers();

    BridgeConfig config_;
    std::shared_ptr<Services> services_;
    Registry operations_;
};

}  // namespace tavrin::bridge
