// Reading and writing the files the user chose, and finding the program's own
// resources. The access check runs at once; the file IO on a worker thread.
#include <utility>

#include <glib.h>

#include "base/glib_error.h"
#include "base/glib_handles.h"
#include "bridge/args.h"
#include "bridge/bytes.h"
#include "bridge/dropped_files.h"
#include "bridge/file_access.h"
#include "bridge/on_worker.h"
#include "bridge/operations.h"

namespace tavrin::bridge {
namespace {

// Reads the whole file and accepts it only as UTF-8 text. The buffer is handed to GCharPtr before
// the result is checked, so it is released on every return.
Outcome readText(const std::string& path) {
    GErrorPtr error;
    gchar* raw = nullptr;
    gsize size = 0;
    bool read = g_file_get_contents(path.c_str(), &raw, &size, ErrorOut(error));
    GCharPtr contents(raw);
    if (!read) return Outcome::failure(errorText(error.get(), "cannot read " + path));
    // With an explicit length, g_utf8_validate also rejects any NUL byte, so a file holding one
    // counts as not UTF-8.
    if (!g_utf8_validate(contents.get(), static_cast<gssize>(size), nullptr)) {
        return Outcome::failure("cannot read " + path + ": the file is not UTF-8 text");
    }
    return Outcome::success(std::string(contents.get(), size));
}

Outcome writeBytes(const std::string& path, const Json& bytesArg) {
    // The bytes are decoded on the worker, so a malformed list is reported only after the write
    // check has passed.
    auto bytes = decodeBytes(bytesArg);
    if (!bytes) {
        return Outcome::failure("invalid args `bytes` for writeFileBytes: expected a list of byte values");
    }
    GErrorPtr error;
    // g_file_set_contents writes to a temporary file and renames it over the target, so readers
    // never see a half-written file.
    if (!g_file_set_contents(path.c_str(), bytes->data(), static_cast<gssize>(bytes->size()), ErrorOut(error))) {
        return Outcome::failure(errorText(error.get(), "cannot write " + path));
    }
    return Outcome::success();
}

}  // namespace

// Each handler checks access on the calling thread and answers a denial at once. Only allowed
// calls go to runOnWorker, which answers through respond when the work is done.
void registerFileOperations(Registry& operations, const ServicesPtr& services) {
    operations.add("readFileText", positional("readFileText", {{"path", ArgType::String}}),
                   [services](const Caller&, const Json& args, Respond respond) {
                       std::string path = args[0].get<std::string>();
                       if (auto denied = services->files->checkRead(path)) {
                           respond(Outcome::failure(*denied));
                           return;
                       }
                       runOnWorker([path] { return readText(path); }, std::move(respond));
                   });
    operations.add("writeFileBytes",
                   positional("writeFileBytes", {{"path", ArgType::String}, {"bytes", ArgType::Any}}),
                   [services](const Caller&, const Json& args, Respond respond) {
                       std::string path = args[0].get<std::string>();
                       if (auto denied = services->files->checkWrite(path)) {
                           respond(Outcome::failure(*denied));
                           return;
                       }
                       // bytes is a copy of the JSON argument, so the worker never reads from args
                       // after the handler has returned.
                       runOnWorker([path, bytes = args[1]] { return writeBytes(path, bytes); }, std::move(respond));
                   });
    // Where a dropped file lies is known only to the desktop, and only for the latest drop.
    operations.add("droppedFileFolder", positional("droppedFileFolder", {{"name", ArgType::String}}),
                   [services](const Caller& caller, const Json& args, Respond respond) {
                       // The lookup is keyed by the calling window, so one window cannot ask about
                       // another window's drop; an unknown name answers null.
                       auto folder = services->drops->folderOf(caller.window, args[0].get<std::string>());
                       respond(folder ? Outcome::success(*folder) : Outcome::success(nullptr));
                   });
    operations.add("resolveResourcePath", positional("resolveResourcePath", {{"path", ArgType::String}}),
                   [services](const Caller&, const Json& args, Respond respond) {
                       // This only builds the path. Nothing checks that the file exists or grants
                       // it, so reading it still goes through checkRead.
                       const auto& relative = args[0].get_ref<const std::string&>();
                       auto path = services->files->resourcePath(relative);
                       if (!path) {
                           respond(Outcome::failure("invalid resource path " + relative +
                                                    ": expected a relative path inside the resource directory"));
                           return;
                       }
                       respond(Outcome::success(path->string()));
                   });
}

}  // namespace tavrin::bridge
