/*
 * Tests the command-line export parser. parse() puts a program name in front of the given
 * arguments, so that each case lists only what follows it. The tests check that each bad command
 * line is rejected with its exact usage text. They also check where outputs go: beside the input,
 * at a named file, or into a named folder. Finally they check that only an --export option before
 * "--" asks for an export run.
 */
#include "app/command_line_export.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace tavrin::app {
namespace {

// The vector is taken by value, so inserting argv[0] never touches the caller's list. data() then
// serves as the const char** argv.
std::variant<bridge::ExportJob, UsageError> parse(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "tavrin");
    return parseExportRun(static_cast<int>(arguments.size()), arguments.data());
}

TEST(CommandLineExport, WrongCommandLinesSayWhatIsWrong) {
    const struct {
        std::vector<const char*> arguments;
        const char* text;
    } cases[] = {
        {{"--export", "docx", "/a.md"}, "unknown export format docx"},
        {{"--export"}, "--export needs a value"},
        {{"--export", "html"}, "no Markdown file was given"},
        {{"--export", "html", "--platform", "weibo", "/a.md"}, "unknown platform weibo"},
        {{"--export", "html", "--frobnicate", "/a.md"}, "unknown option --frobnicate"},
        {{"--theme", "lapis", "/a.md"}, "--export was not given"},
        {{"--export", "html", "-o", "/x.html", "/a.md", "/b/a.md"}, "two files would be written to /x.html/a.html"},
        {{"--export", "juejin-md", "-o", "/a.md", "/a.md"}, "the output of /a.md would replace it"},
    };
    for (const auto& c : cases) {
        const auto parsed = parse(c.arguments);
        // The streamed text names the case that unexpectedly parsed, and ASSERT stops the test at
        // that case.
        ASSERT_TRUE(std::holds_alternative<UsageError>(parsed)) << c.text;
        EXPECT_EQ(std::get<UsageError>(parsed).text, c.text);
    }
}

TEST(CommandLineExport, OutputsGoBesideEachFileOrIntoTheNamedPlace) {
    // Without -o, the output goes beside the input with a format suffix: /d/post.md with
    // wechat-html becomes /d/post.wechat.html.
    auto beside = std::get<bridge::ExportJob>(parse({"--export", "wechat-html", "--theme", "lapis", "/d/post.md"}));
    EXPECT_EQ(beside.format, "wechat-html");
    EXPECT_EQ(beside.theme, "lapis");
    ASSERT_EQ(beside.files.size(), 1u);
    EXPECT_EQ(beside.files[0].input, "/d/post.md");
    EXPECT_EQ(beside.files[0].output, "/d/post.wechat.html");

    // With one input, -o names the output file itself.
    auto named = std::get<bridge::ExportJob>(parse({"--export", "pdf", "-o", "/out/x.pdf", "/d/post.md"}));
    EXPECT_EQ(named.files[0].output, "/out/x.pdf");

    // With several inputs, -o is a folder. Each output is named from the input's stem plus the
    // suffix, so "b.markdown" loses its extension too. This is why the error case /x.html with
    // /a.md and /b/a.md collides at /x.html/a.html.
    auto folder = std::get<bridge::ExportJob>(parse({"--export", "juejin-md", "-o", "/out", "/d/a.md", "/e/b.markdown"}));
    EXPECT_EQ(folder.files[0].output, "/out/a.juejin.md");
    EXPECT_EQ(folder.files[1].output, "/out/b.juejin.md");

    auto relative = std::get<bridge::ExportJob>(parse({"--export", "html", "post.md"}));
    // A relative input resolves against the current directory, normalised, so the output lands
    // beside it there.
    EXPECT_EQ(relative.files[0].output, (std::filesystem::current_path() / "post.html").lexically_normal().string());
}

TEST(CommandLineExport, OnlyExportAsksForARun) {
    const char* open[] = {"tavrin", "post.md"};
    const char* exportRun[] = {"tavrin", "--export", "html", "post.md"};
    // "--" ends option parsing, so "--export" after it is a file name.
    const char* fileNamedLikeAnOption[] = {"tavrin", "--", "--export"};
    EXPECT_FALSE(asksForExportRun(2, open));
    EXPECT_TRUE(asksForExportRun(4, exportRun));
    EXPECT_FALSE(asksForExportRun(3, fileNamedLikeAnOption));
}

}  // namespace
}  // namespace tavrin::app
