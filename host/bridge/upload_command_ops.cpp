// runUploadCommand: the writer's own upload command (the convention of several
// Markdown tools): the picture is written to a temporary file whose path is the
// command's last argument, and the last non-empty line the command prints is the
// picture's address. The command line is split into arguments here (shell quoting
// rules, no shell runs); nothing of the article enters it but the temporary path.
// A command gets a minute; a non-zero exit or an answer that is no http(s) address
// fails with the end of what it printed.
#include <gio/gio.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "base/glib_handles.h"
#include "bridge/args.h"
#include "bridge/bytes.h"
#include "bridge/on_worker.h"
#include "bridge/image_host_ops.h"
#include "images/picture_folder.h"

namespace tavrin::bridge {
namespace {

// Applies to the whole run, from start to exit; when it passes, the command is killed.
constexpr std::chrono::seconds kCommandLimit{60};
// Failure messages quote at most this many trailing bytes of the output, so a chatty command
// cannot flood the page.
constexpr std::size_t kQuotedTail = 400;

// Trailing newlines, carriage returns and spaces are dropped first; output of 1000 bytes then
// becomes "…" followed by its last 400 bytes.
std::string tailOf(const std::string& text) {
    std::string trimmed = text;
    while (!trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == '\r' || trimmed.back() == ' ')) {
        trimmed.pop_back();
    }
    return trimmed.size() > kQuotedTail ? "…" + trimmed.substr(trimmed.size() - kQuotedTail) : trimmed;
}

// Each line is trimmed of surrounding spaces and tabs, and of a trailing \r; blank lines are
// skipped. Output of a progress line, then the address, then an empty line yields the address.
// Text without any non-blank line yields "".
std::string lastNonEmptyLine(const std::string& text) {
    std::string last;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.erase(0, 1);
        if (!line.empty()) last = line;
        start = end + 1;
    }
    return last;
}

// Shared by the two callbacks and the loop below: done ends the loop, timedOut is set by the
// timer, and failure holds the first problem found.
struct Run {
    bool done = false;
    bool timedOut = false;
    std::string out;
    std::string err;
    std::string failure;
};

// Runs argv in this (worker) thread's own main context until it ends or the limit passes.
Run runWithLimit(const std::vector<std::string>& args) {
    Run run;
    std::vector<const gchar*> argv;
    for (const auto& arg : args) argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    // A private context made thread-default, so the subprocess's async read and the timer are
    // dispatched only when this worker thread iterates it, never on the UI thread's loop.
    g_autoptr(GMainContext) context = g_main_context_new();
    g_main_context_push_thread_default(context);
    g_autoptr(GError) error = nullptr;
    g_autoptr(GSubprocess) process = g_subprocess_newv(
        argv.data(), static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_PIPE |
                                                   G_SUBPROCESS_FLAGS_STDIN_INHERIT),
        &error);
    if (!process) {
        g_main_context_pop_thread_default(context);
        run.failure = std::string("自定义命令无法启动：") + error->message;
        return run;
    }
    // The output must be drained while the process runs; reading both pipes through one async call
    // keeps a full pipe from blocking the command.
    g_subprocess_communicate_utf8_async(
        process, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* run = static_cast<Run*>(data);
            g_autofree gchar* out = nullptr;
            g_autofree gchar* err = nullptr;
            g_autoptr(GError) error = nullptr;
            // A read that fails after the timer killed the process is not recorded, so the timeout
            // message takes precedence.
            if (g_subprocess_communicate_utf8_finish(G_SUBPROCESS(source), result, &out, &err, &error)) {
                run->out = out ? out : "";
                run->err = err ? err : "";
            } else if (!run->timedOut) {
                run->failure = std::string("自定义命令的输出无法读取：") + error->message;
            }
            run->done = true;
        },
        &run);
    // `limit` and `run` live on this stack frame; the timer is destroyed before the frame returns,
    // so its callback cannot reach them afterwards.
    g_autoptr(GSource) timer = g_timeout_source_new_seconds(static_cast<guint>(kCommandLimit.count()));
    struct Limit {
        Run* run;
        GSubprocess* process;
    } limit{&run, process};
    g_source_set_callback(
        timer,
        [](gpointer data) -> gboolean {
            auto* limit = static_cast<Limit*>(data);
            limit->run->timedOut = true;
            g_subprocess_force_exit(limit->process);
            return G_SOURCE_REMOVE;
        },
        &limit, nullptr);
    g_source_attach(timer, context);
    while (!run.done) g_main_context_iteration(context, TRUE);
    g_source_destroy(timer);
    // Reaps the process so its exit status can be read; after a forced exit this returns once the
    // kill takes effect.
    g_subprocess_wait(process, nullptr, nullptr);
    // A non-zero exit is reported with the tail of stderr, or of stdout when stderr is empty.
    if (!run.timedOut && run.failure.empty() && g_subprocess_get_if_exited(process) &&
        g_subprocess_get_exit_status(process) != 0) {
        const std::string said = tailOf(run.err.empty() ? run.out : run.err);
        run.failure = "自定义命令失败（退出码 " + std::to_string(g_subprocess_get_exit_status(process)) + "）" +
                      (said.empty() ? "" : "：" + said);
    } else if (!run.timedOut && run.failure.empty() && !g_subprocess_get_if_exited(process)) {
        // Reached when the process did not exit normally, for example when it was killed by a
        // signal not sent by the timer.
        run.failure = "自定义命令被信号终止";
    }
    g_main_context_pop_thread_default(context);
    return run;
}

Outcome uploadWithCommand(const std::string& commandLine, const std::string& bytes, const std::string& extension) {
    gint argc = 0;
    gchar** parsed = nullptr;
    g_autoptr(GError) error = nullptr;
    // Quoting follows shell rules without running a shell: `up --to "my bucket"` becomes three
    // arguments, and unbalanced quotes fail here.
    if (!g_shell_parse_argv(commandLine.c_str(), &argc, &parsed, &error)) {
        return Outcome::failure(std::string("自定义命令无法解析：") + error->message);
    }
    g_auto(GStrv) argv = parsed;
    std::vector<std::string> args(argv, argv + argc);

    gchar* tempName = nullptr;
    // g_file_open_tmp replaces the XXXXXX in the system temp folder, so "png" gives a name like
    // tavrin-picture-a1B2c3.png; the extension is checked by the caller before this runs.
    const std::string pattern = "tavrin-picture-XXXXXX." + extension;
    const int fd = g_file_open_tmp(pattern.c_str(), &tempName, &error);
    g_autofree gchar* tempPath = tempName;
    if (fd < 0) return Outcome::failure(std::string("无法写入临时文件：") + error->message);
    // A short write counts as a failure, and the partial file is removed.
    const bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    close(fd);
    if (!written) {
        g_unlink(tempPath);
        return Outcome::failure("无法写入临时文件");
    }
    args.emplace_back(tempPath);
    Run run = runWithLimit(args);
    // The picture file is removed whatever the command did, before any result is looked at.
    g_unlink(tempPath);
    if (run.timedOut) return Outcome::failure("自定义命令 60 秒内没有结束");
    if (!run.failure.empty()) return Outcome::failure(run.failure);
    const std::string address = lastNonEmptyLine(run.out);
    if (address.rfind("http://", 0) != 0 && address.rfind("https://", 0) != 0) {
        const std::string said = tailOf(run.err.empty() ? run.out : run.err);
        return Outcome::failure("自定义命令没有输出 http(s) 地址" + (said.empty() ? std::string() : "：" + said));
    }
    return Outcome::success(address);
}

}  // namespace

// Registered once with the operation registry; the checks below run on the calling thread, and
// only the command itself runs on a worker.
void registerUploadCommandOperations(Registry& operations, const ServicesPtr&) {
    // runUploadCommand(commandLine, bytes, extension) -> the address the command printed
    operations.add("runUploadCommand",
                   positional("runUploadCommand",
                              {{"commandLine", ArgType::String}, {"bytes", ArgType::Any}, {"extension", ArgType::String}}),
                   [](const Caller&, const Json& args, Respond respond) {
                       const auto commandLine = args[0].get<std::string>();
                       auto bytes = decodeBytes(args[1]);
                       const auto extension = args[2].get<std::string>();
                       // Bytes that cannot be decoded are refused before anything is written to
                       // disk.
                       if (!bytes) return respond(Outcome::failure("invalid args `bytes` for runUploadCommand"));
                       if (!images::isPictureExtension(extension)) {
                           return respond(Outcome::failure("不支持的图片类型：" + extension));
                       }
                       // A command of only spaces or tabs is refused here, before the worker
                       // starts.
                       if (commandLine.find_first_not_of(" \t") == std::string::npos) {
                           return respond(Outcome::failure("未填写自定义命令"));
                       }
                       // The lambda captures copies of the strings and takes ownership of the
                       // decoded bytes, because the worker runs after this handler returns.
                       runOnWorker([commandLine, bytes = std::move(*bytes),
                                    extension] { return uploadWithCommand(commandLine, bytes, extension); },
                                   std::move(respond));
                   });
}

}  // namespace tavrin::bridge
