// WebKit's own printing of a web view into a PDF file, with no dialog.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace tavrin::app {

// Prints `view`'s page (its print style sheet applies) on A4 or, for `paper`
// "letter", US Letter paper into the PDF file `path`. `done` gets an error text,
// empty once the file is complete; it is called exactly once, on the UI thread.
void printViewToPdf(WebKitWebView* view, const std::string& path, const std::string& paper,
                    std::function<void(std::string)> done);

}  // namespace tavrin::app
