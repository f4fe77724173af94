// Which local files an article may show as images, and what is read of them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <variant>
#include <vector>

#include "images/local_image.h"
#include "test_support.h"

namespace tavrin::test {
namespace {

using images::imageMediaType;
using images::LocalImage;
using images::localImagePath;
using images::readLocalImage;
using images::Refusal;
namespace fs = std::filesystem;

// The whole literal, NUL bytes included.
template <std::size_t N>
std::string bytes(const char (&literal)[N]) {
    // N counts the literal's terminating NUL, which is dropped. Building the string from a pointer
    // alone would stop at the first embedded NUL.
    return std::string(literal, N - 1);
}

// These are used as file heads. The type checks tested below look at the leading bytes of the
// content.
const std::string kPng = bytes("\x89PNG\r\n\x1A\n\0\0\0\rIHDR");
const std::string kJpeg = bytes("\xFF\xD8\xFF\xE0\0\x10JFIF");
const std::string kGif = bytes("GIF89a\x01\0\x01\0");
const std::string kWebp = bytes("RIFF\x24\0\0\0WEBPVP8 ");
const std::string kBmp = bytes("BM\x46\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0");
const std::string kSvg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"/>";

// `type` is the expected media type, and nullopt means the head is not accepted as an image. The
// extension is passed without a dot.
struct TypeCase {
    std::string name;
    std::string head;
    std::string extension;
    std::optional<std::string> type;
};

// Content decides the type. A png head named .txt is still image/png, and a RIFF or BM head that
// fails the fuller check is refused. Only SVG also needs the extension, matched without regard to
// case: SVG content named .xml is refused. A .svg file must have an svg root element. A leading
// mark, XML prolog, comments and a DOCTYPE, even one with an internal subset, may come before it.
TEST(LocalImageType, KnownImagesByContentOnly) {
    const std::vector<TypeCase> cases = {
        {"png", kPng, "png", "image/png"},
        {"png named otherwise", kPng, "txt", "image/png"},
        {"jpeg", kJpeg, "jpg", "image/jpeg"},
        {"gif87", "GIF87a....", "gif", "image/gif"},
        {"gif89", kGif, "", "image/gif"},
        {"webp", kWebp, "webp", "image/webp"},
        {"riff that is not webp", bytes("RIFF\x24\0\0\0WAVEfmt "), "webp", std::nullopt},
        {"bmp", kBmp, "bmp", "image/bmp"},
        {"text starting with BM", "BMW drivers wave at each other\n", "bmp", std::nullopt},
        {"svg", kSvg, "svg", "image/svg+xml"},
        {"svg, upper-case extension", kSvg, "SVG", "image/svg+xml"},
        {"svg after prolog", "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- made by hand -->\n"
                             "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"x.dtd\">\n<svg>\n</svg>",
         "svg", "image/svg+xml"},
        {"svg with an internal subset", "<!DOCTYPE svg [ <!ENTITY a \"<b>\"> ]>\n<svg/>", "svg", "image/svg+xml"},
        {"svg content without the extension", kSvg, "xml", std::nullopt},
        {"svg extension without svg content", "<html><svg></svg></html>", "svg", std::nullopt},
        {"element merely starting with svg", "<svgfoo/>", "svg", std::nullopt},
        {"unclosed comment", "<!-- <svg>", "svg", std::nullopt},
        {"markdown", "# Title\n\n![](a.png)\n", "md", std::nullopt},
        {"shell script", "#!/bin/sh\necho hi\n", "png", std::nullopt},
        {"mp4", bytes("\0\0\0\x18" "ftypmp42"), "mp4", std::nullopt},
        {"empty", "", "png", std::nullopt},
        {"truncated png signature", "\x89PN", "png", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(imageMediaType(c.head, c.extension), c.type) << c.name;
}

// The prefix must be followed by a slash and a non-empty remainder. The remainder is returned with
// its leading slash. A NUL anywhere in the request refuses it. A longer first segment such as
// /local-imagex does not match.
TEST(LocalImageRequest, PathsUnderThePrefix) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"/local-image/home/u/a.png", "/home/u/a.png"},
        {"/local-image/home/u/图 1.png", "/home/u/图 1.png"},
        {"/local-image/", std::nullopt},
        {"/local-image", std::nullopt},
        {"/local-imagex/home/a.png", std::nullopt},
        {"/index.html", std::nullopt},
        {"/themes/gzh_default.css", std::nullopt},
        {bytes("/local-image/a\0b.png"), std::nullopt},
    };
    for (const auto& [request, path] : cases) EXPECT_EQ(localImagePath(request), path) << request;
}

// Layout: `article` is root/notes, and img/c.gif sits beside it. The notes folder also holds text
// files named as images, a symlink to secret.txt, a symlink to the outside gif, and a symlink to a
// missing file.
class LocalImageFiles : public testing::Test {
protected:
    TempDir root;
    fs::path article = root.path() / "notes";
    void SetUp() override {
        writeFile(article / "a.png", kPng);
        writeFile(article / "assets" / "deep" / "b.jpg", kJpeg);
        writeFile(root.path() / "img" / "c.gif", kGif);
        writeFile(article / "d.svg", kSvg);
        writeFile(article / "secret.txt", "password=hunter2\n");
        writeFile(article / "fake.png", "not really a picture\n");
        writeFile(article / "script.svg", "alert(1)\n");
        fs::create_symlink(article / "secret.txt", article / "escape.png");
        fs::create_symlink(root.path() / "img" / "c.gif", article / "linked.gif");
        fs::create_symlink(article / "missing.png", article / "dangling.png");
    }

    // readLocalImage takes a string path, so this converts.
    std::variant<LocalImage, Refusal> read(const fs::path& path) { return readLocalImage(path.string()); }
};

// Files outside the article folder are accepted, whether reached through .. or a symlink.
// Acceptance depends on what the target holds, not on where it lies.
TEST_F(LocalImageFiles, ImagesAreReadWithTheirContentType) {
    const std::vector<std::pair<fs::path, std::string>> cases = {
        {article / "a.png", "image/png"},
        {article / "assets" / "deep" / "b.jpg", "image/jpeg"},
        {article / ".." / "img" / "c.gif", "image/gif"},
        {article / "linked.gif", "image/gif"},
        {article / "d.svg", "image/svg+xml"},
    };
    for (const auto& [path, type] : cases) {
        auto result = read(path);
        ASSERT_TRUE(std::holds_alternative<LocalImage>(result)) << path << ": " << std::get<Refusal>(result).reason;
        EXPECT_EQ(std::get<LocalImage>(result).mediaType, type) << path;
    }
    // The bytes returned are the file's whole content.
    EXPECT_EQ(std::get<LocalImage>(read(article / "a.png")).bytes, kPng);
}

TEST_F(LocalImageFiles, EverythingElseIsRefused) {
    writeFile(article / "unreadable.png", kPng);
    fs::permissions(article / "unreadable.png", fs::perms::none);
    // Root reads files whatever their mode, so the unreadable case is added only when not running
    // as root.
    const bool rootIgnoresModes = ::geteuid() == 0;
    // A named pipe with an image extension. Reading it could block, so it must be refused before
    // any read.
    ASSERT_EQ(::mkfifo((article / "pipe.png").c_str(), 0600), 0);

    struct Case {
        std::string path;
        Refusal::Kind kind;
    };
    // Paths that do not resolve to an existing file are NotFound: the missing file, the dangling
    // link, the relative path and the empty string. Everything that exists but is not a regular
    // image file is Forbidden, including the directory, the pipe, the device and the proc file.
    std::vector<Case> cases = {
        {(article / "secret.txt").string(), Refusal::Kind::Forbidden},
        {(article / "fake.png").string(), Refusal::Kind::Forbidden},
        {(article / "script.svg").string(), Refusal::Kind::Forbidden},
        {(article / "escape.png").string(), Refusal::Kind::Forbidden},
        {(article / "dangling.png").string(), Refusal::Kind::NotFound},
        {(article / "missing.png").string(), Refusal::Kind::NotFound},
        {article.string(), Refusal::Kind::Forbidden},
        {(article / "pipe.png").string(), Refusal::Kind::Forbidden},
        {"/dev/zero", Refusal::Kind::Forbidden},
        {"/proc/self/environ", Refusal::Kind::Forbidden},
        {"notes/a.png", Refusal::Kind::NotFound},
        {"", Refusal::Kind::NotFound},
    };
    if (!rootIgnoresModes) cases.push_back({(article / "unreadable.png").string(), Refusal::Kind::Forbidden});
    for (const auto& c : cases) {
        auto result = readLocalImage(c.path);
        ASSERT_TRUE(std::holds_alternative<Refusal>(result)) << c.path;
        EXPECT_EQ(std::get<Refusal>(result).kind, c.kind) << c.path << ": " << std::get<Refusal>(result).reason;
    }
    // The mode is restored so the scratch directory can be removed.
    fs::permissions(article / "unreadable.png", fs::perms::owner_all);
}

TEST_F(LocalImageFiles, FilesOverTheSizeLimitAreRefused) {
    const fs::path large = article / "large.png";
    writeFile(large, kPng);
    // resize_file pads with zero bytes past the limit. The head is still a real PNG head, so the
    // refusal can only come from the size.
    fs::resize_file(large, images::kMaxLocalImageBytes + 1);
    auto result = read(large);
    ASSERT_TRUE(std::holds_alternative<Refusal>(result));
    EXPECT_NE(std::get<Refusal>(result).reason.find("size limit"), std::string::npos);
}

}  // namespace
}  // namespace tavrin::test
