// A run of the program from the command line with no window: the files to turn into
// one output format, and where each result goes.
// The host decides every output path; the page only produces the contents.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "bridge/operation.h"

namespace tavrin::bridge {

struct ExportFile {
    std::string input;   // absolute path of the Markdown file
    std::string output;  // absolute path the result is written to
};

struct ExportJob {
    std::string format;    // one of the page's export formats
    std::string theme;     // a theme's id or name; empty for the stored choice
    std::string platform;  // gzh, toutiao, zhihu, medium, juejin; empty for the format's own
    std::vector<ExportFile> files;
    // Called once the page has finished, with the program's exit status.
    std::function<void(int)> finished;
};

// The job as the page reads it.
Json exportJobJson(const ExportJob& job);

}  // namespace tavrin::bridge
