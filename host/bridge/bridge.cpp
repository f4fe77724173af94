/*
 * Builds the shared Services bundle from the config, clears temporary files that earlier runs left
 * in the data folder, and grants the file access the host itself vouches for. It then registers
 * every operation group in one Registry, through which call routes each page call. Services is
 * held by shared_ptr so handlers with pending work keep its parts alive. Every answer passes
 * through a once-only wrapper, so an exception after dispatch still yields at most one answer.
 */
#include "bridge/bridge.h"

#include <exception>
#include <set>
#include <utility>

#include <glib.h>

#include "bridge/article_file.h"
#include "bridge/article_source.h"
#include "bridge/crash_record.h"
#include "bridge/dropped_files.h"
#include "bridge/file_access.h"
#include "bridge/image_host_ops.h"
#include "bridge/operations.h"
#include "bridge/recovery_store.h"
#include "files/leftovers.h"
#include "db/database_registry.h"

namespace tavrin::bridge {
namespace {

// Makes sure the page hears exactly one answer, whatever a handler does.
Respond once(Respond respond) {
    // The responder lives in a shared slot that is emptied on first use, so every copy of the
    // wrapper sees it gone. A second call, as when a handler answers and then throws, is dropped.
    auto shared = std::make_shared<Respond>(std::move(respond));
    return [shared](Outcome outcome) {
        if (!*shared) return;
        Respond respond = std::move(*shared);
        *shared = nullptr;
        respond(std::move(outcome));
    };
}

}  // namespace

Bridge::Bridge(Desktop& desktop, BridgeConfig config)
    : config_(std::move(config)),
      operations_([](const std::string& name) { return "unknown bridge operation " + name; }) {
    // config_ is already initialised here, being declared before services_; Services takes its own
    // copy of it.
    services_ = std::make_shared<Services>(Services{
        desktop,
        config_,
        std::make_shared<FileAccess>(config_.resourceDir),
        std::make_shared<db::DatabaseRegistry>(config_.dataDir),
        std::make_shared<DroppedFiles>(),
        std::make_shared<ArticleFile>(config_.dataDir / "lastArticle.md"),
        std::make_shared<CrashRecord>(config_.dataDir / "web-process-ends"),
        std::make_shared<ArticleSource>(config_.dataDir / "article-source.json"),
        std::make_shared<RecoveryStore>(config_.dataDir / "recovery"),
        std::filesystem::file_time_type::clock::now(),
    });
    // Runs only after services_ exists, since it reads the article path, the recovery folder and
    // the start time from it.
    removeDataLeftovers();
    // The article's file stays the writer's to save after a restart, and a file
    // named on the command line counts as one chosen in the open dialog.
    if (auto kept = services_->source->read(); kept.file) services_->files->grantWrite(*kept.file);
    if (!config_.launchFile.empty()) services_->files->grantWrite(config_.launchFile);
    // An export run reads the files named on its command line and writes their outputs.
    if (config_.exportJob) {
        for (const auto& file : config_.exportJob->files) {
            services_->files->grantRead(file.input);
            if (!file.output.empty()) services_->files->grantWrite(file.output);
        }
    }
    registerCommands(operations_, services_);
    registerWindowOperations(operations_, services_);
    registerDialogOperations(operations_, services_);
    registerFileOperations(operations_, services_);
    registerHttpOperations(operations_, services_);
    registerSecretOperations(operations_, services_);
    registerArticleOperations(operations_, services_);
    registerMarkdownFileOperations(operations_, services_);
    registerSignedFetchOperations(operations_, services_);
    registerPictureOperations(operations_, services_);
    registerUploadCommandOperations(operations_, services_);
    registerExportOperations(operations_, services_);
    registerPrintOperations(operations_, services_);
}

Bridge::~Bridge() = default;

// Copies of the data folder's files that a killed write left behind.
void Bridge::removeDataLeftovers() {
    const auto before = services_->startedAt;
    // Prefixes carry a trailing dot, so the name "lastArticle.md" itself does not begin with
    // "lastArticle.md.". startedAt is passed so that only files older than this run are judged
    // leftovers.
    files::removeLeftovers(config_.dataDir, services_->article->path().filename().string() + ".", before);
    files::removeLeftovers(config_.dataDir, "article-source.json.", before);
    std::error_code error;
    const auto& recovery = services_->recovery->folder();
    std::set<std::string> prefixes;
    // A missing or unreadable recovery folder sets error and yields no entries, so start-up goes
    // on.
    for (const auto& entry : std::filesystem::directory_iterator(recovery, error)) {
        const std::string name = entry.path().filename().string();
        // Each record name is collected once: "a.json.X1" and "a.json.Y2" both give the prefix
        // "a.json.", as dot + 6 keeps the whole ".json.".
        const auto dot = name.rfind(".json.");
        if (dot != std::string::npos) prefixes.insert(name.substr(0, dot + 6));
    }
    for (const auto& prefix : prefixes) files::removeLeftovers(recovery, prefix, before);
}

void Bridge::filesDropped(const Caller& caller, const std::vector<std::string>& paths) {
    // Remembered under the caller's window.
    services_->drops->remember(caller.window, paths);
}

bool Bridge::finishWrites(std::chrono::milliseconds limit) {
    return services_->article->waitForWrites(limit);
}

void Bridge::call(const Caller& caller, const std::string& op, const Json& args, Respond respond) noexcept {
    // Declared outside the try, so the catch path can still answer through the same once-wrapper,
    // which drops the failure if the handler already answered.
    Respond answer;
    std::string failure;
    try {
        answer = once(std::move(respond));
        operations_.dispatch(caller, op, args, answer);
        return;
    } catch (const std::exception& error) {
        // The operation's name goes into the text, e.g. "internal error in keepArticle: <what>".
        failure = "internal error in " + op + ": " + error.what();
    } catch (...) {
        failure = "internal error in " + op;
    }
    try {
        // answer is empty only when wrapping itself threw. A throwing responder is logged rather
        // than rethrown, which keeps call noexcept.
        if (answer) answer(Outcome::failure(std::move(failure)));
    } catch (...) {
        g_warning("a bridge responder threw");
    }
}

}  // namespace tavrin::bridge
