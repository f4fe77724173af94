// Answers a page's request for an image file on the user's disk. The file is checked
// and read on a worker thread (see images/local_image.h) and served read-only under
// a policy that lets nothing in it run, should it ever be opened as a document.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace tavrin::embed {

// Finishes `request` later, from the UI thread, with the image at `path` or a refusal.
void serveLocalImage(WebKitURISchemeRequest* request, std::string path);

}  // namespace tavrin::embed
