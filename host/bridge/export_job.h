// A run of the program from the command line with no window: the files to turn into
// one output format (or to publish as WeChat drafts), and where each result goes.
// The host decides every output path; the page only produces the contents.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "bridge/operation.h"

namespace tavrin::bridge {

struct ExportFile {
    std::string input;   // absolute path of the Markdown file
    std::string output;  // absolute path the result is written to; empty when publishing
};

struct ExportJob {
    std::string format;    // one of the page's export formats; empty when publishing
    std::string theme;     // a theme's id or name; empty for the stored choice
    std::string platform;  // gzh, toutiao, zhihu, medium, juejin; empty for the format's own
    bool publish = false;  // save each file to the WeChat draft box instead
    std::vector<ExportFile> files;
    // Called once the page has finished, with the program's exit status.
    std::function<void(int)> finished;
};

// The job as the page reads it.
Json exportJobJson(const ExportJob& job);

}  // namespace tavrin::bridge
