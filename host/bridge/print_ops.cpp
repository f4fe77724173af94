// Printing the caller's page into a PDF, which the page gets back as bytes (Base64
// text) to finish and save itself. The print goes to a private temporary file that
// is removed once read.
#include <unistd.h>

#include <glib.h>
#include <glib/gstdio.h>

#include <string>
#include <utility>

#include "base/glib_error.h"
#include "base/glib_handles.h"
#include "bridge/args.h"
#include "bridge/operations.h"

namespace tavrin::bridge {
namespace {

// Reads the whole PDF into memory and answers with it as Base64 text. A zero-byte file counts as a
// failure, since it means the print wrote nothing.
Outcome readPrinted(const std::string& path) {
    GErrorPtr error;
    gchar* raw = nullptr;
    gsize size = 0;
    const bool read = g_file_get_contents(path.c_str(), &raw, &size, ErrorOut(error));
    // The buffer is handed to GCharPtr right after the call, so it is freed on every return path.
    GCharPtr contents(raw);
    if (!read) return Outcome::failure(errorText(error.get(), "cannot read the printed PDF"));
    if (size == 0) return Outcome::failure("the printed PDF is empty");
    GCharPtr encoded(g_base64_encode(reinterpret_cast<const guchar*>(contents.get()), size));
    return Outcome::success(std::string(encoded.get()));
}

}  // namespace

void registerPrintOperations(Registry& operations, const ServicesPtr& services) {
    operations.add("printPdf", positional("printPdf", {{"paper", ArgType::String}}),
                   [services](const Caller& caller, const Json& args, Respond respond) {
                       const auto paper = args[0].get<std::string>();
                       // Only the two paper names that Desktop::printToPdf takes are let through.
                       // Anything else is answered before any temporary file exists.
                       if (paper != "a4" && paper != "letter") {
                           respond(Outcome::failure("invalid args `paper` for printPdf: expected \"a4\" or \"letter\""));
                           return;
                       }
                       GErrorPtr error;
                       gchar* name = nullptr;
                       // g_file_open_tmp creates the file in the system's temporary folder with
                       // the XXXXXX replaced, and returns its name. The descriptor is closed at
                       // once because the shell is given only the path.
                       const int fd = g_file_open_tmp("tavrin-print-XXXXXX.pdf", &name, ErrorOut(error));
                       GCharPtr owned(name);
                       if (fd < 0) {
                           respond(Outcome::failure(errorText(error.get(), "cannot make a temporary file")));
                           return;
                       }
                       close(fd);
                       const std::string path = owned.get();
                       services->desktop.printToPdf(caller, path, paper,
                                                    [path, respond = std::move(respond)](std::string failure) {
                                                        Outcome outcome = failure.empty()
                                                                              ? readPrinted(path)
                                                                              : Outcome::failure("printing failed: " + failure);
                                                        // The temporary file is removed whether printing or
                                                        // reading succeeded or not, and before the page is
                                                        // answered.
                                                        g_remove(path.c_str());
                                                        respond(std::move(outcome));
                                                    });
                   });
}

}  // namespace tavrin::bridge
