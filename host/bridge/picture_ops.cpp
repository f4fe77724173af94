// Pictures pasted or dropped into the article, kept as files: beside the article's
// file (the host knows which file that is; the page names only the folder's name),
// or in the data folder while the article has no file, and moved beside the file
// when it gets one. A page can write nowhere else through these.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bridge/args.h"
#include "bridge/article_source.h"
#include "bridge/bytes.h"
#include "bridge/file_access.h"
#include "bridge/on_worker.h"
#include "bridge/image_host_ops.h"
#include "images/picture_folder.h"

namespace tavrin::bridge {
namespace {

namespace fs = std::filesystem;

// Pictures of an article with no file go here, under the configured data folder.
// movePicturesBeside accepts only files inside this folder as sources.
fs::path unsavedPictureFolder(const ServicesPtr& services) { return services->config.dataDir / "pictures"; }

// Turns placePicture's result into the page's answer. On success the returned name is joined to
// the folder the worker used; a failure's text passes through unchanged.
Outcome placed(Result<std::string> result, const fs::path& folder) {
    if (auto* failed = std::get_if<Failed>(&result)) return Outcome::failure(std::move(failed->text));
    const auto& name = std::get<std::string>(result);
    return Outcome::success(Json{{"path", (folder / name).string()}, {"name", name}});
}

}  // namespace

void registerPictureOperations(Registry& operations, const ServicesPtr& services) {
    // savePicture(bytes, extension, folderName) -> {path, name, besideArticle}
    operations.add(
        "savePicture",
        positional("savePicture",
                   {{"bytes", ArgType::Any}, {"extension", ArgType::String}, {"folderName", ArgType::String}}),
        [services](const Caller&, const Json& args, Respond respond) {
            // The positional check has already run in Registry::dispatch, so the two strings are
            // known to be strings here. Only the bytes still need decoding, and that can fail.
            auto bytes = decodeBytes(args[0]);
            const auto extension = args[1].get<std::string>();
            const auto folderName = args[2].get<std::string>();
            if (!bytes) return respond(Outcome::failure("invalid args `bytes` for savePicture: expected bytes"));
            if (!images::isPictureExtension(extension)) {
                return respond(Outcome::failure("不支持的图片类型：" + extension));
            }
            if (!images::isPictureFolderName(folderName)) {
                return respond(Outcome::failure("本地文件夹名无效：" + folderName));
            }
            // The target folder comes from the host's own record of the article's file, not from
            // the page. With a file at /docs/a.md and folderName "a.assets", the picture goes to
            // /docs/a.assets; with no file it goes to the data folder.
            const auto file = services->source->read().file;
            const bool beside = file.has_value();
            const fs::path folder = beside ? fs::path(*file).parent_path() / folderName : unsavedPictureFolder(services);
            // The file is written off the UI thread. The decoded bytes are moved into the closure
            // rather than copied.
            runOnWorker(
                [folder, beside, bytes = std::move(*bytes), extension] {
                    auto outcome = placed(images::placePicture(folder, bytes, extension), folder);
                    // When besideArticle is false, the picture lies in the data folder, where
                    // movePicturesBeside can later take it from.
                    if (outcome.ok) outcome.value["besideArticle"] = beside;
                    return outcome;
                },
                std::move(respond));
        });
    // movePicturesBeside(articlePath, folderName, paths) -> [{from, name} | {from, error}]:
    // pictures of the data folder into the folder beside a file the writer may write.
    operations.add(
        "movePicturesBeside",
        positional("movePicturesBeside",
                   {{"articlePath", ArgType::String}, {"folderName", ArgType::String}, {"paths", ArgType::List}}),
        [services](const Caller&, const Json& args, Respond respond) {
            const auto articlePath = args[0].get<std::string>();
            const auto folderName = args[1].get<std::string>();
            // The pictures land in a folder beside this path, so the article path itself must pass
            // the write check.
            if (auto denied = services->files->checkWrite(articlePath)) return respond(Outcome::failure(*denied));
            if (!images::isPictureFolderName(folderName)) {
                return respond(Outcome::failure("本地文件夹名无效：" + folderName));
            }
            std::vector<std::string> paths;
            // Entries that are not strings are dropped without any line in the answer.
            for (const auto& path : args[2]) {
                if (path.is_string()) paths.push_back(path.get<std::string>());
            }
            runOnWorker(
                [paths, from = unsavedPictureFolder(services),
                 folder = fs::path(articlePath).parent_path() / folderName] {
                    std::error_code error;
                    // weakly_canonical resolves symlinks and "..", so a path such as
                    // pictures/../other is judged by where it really points.
                    const auto home = fs::weakly_canonical(from, error);
                    Json moved = Json::array();
                    for (const auto& path : paths) {
                        const auto canonical = fs::weakly_canonical(path, error);
                        // Only files strictly inside the data folder's pictures folder may be
                        // moved; the folder itself is refused.
                        if (error || !isWithin(canonical, home) || canonical == home) {
                            moved.push_back({{"from", path}, {"error", "不是待保存文章的图片"}});
                            continue;
                        }
                        // Each path is answered on its own, in the order given. One failed move
                        // does not stop the rest.
                        auto result = images::movePicture(canonical, folder);
                        if (auto* failed = std::get_if<Failed>(&result)) {
                            moved.push_back({{"from", path}, {"error", failed->text}});
                        } else {
                            moved.push_back({{"from", path}, {"name", std::get<std::string>(result)}});
                        }
                    }
                    return Outcome::success(std::move(moved));
                },
                std::move(respond));
        });
}

}  // namespace tavrin::bridge
