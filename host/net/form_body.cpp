/*
 * Builds form request bodies as plain strings: multipart bodies delimited by a boundary that
 * chooseBoundary draws at random and checks against the fields, and URL-encoded bodies. Field
 * names, file names and MIME types are escaped or stripped so that text supplied by the page
 * cannot break out of its header line.
 */
#include "net/form_body.h"

#include <random>

namespace tavrin::net {
namespace {

// Names and file names go inside a quoted header parameter; quotes and line
// breaks are percent-encoded as browsers do, so they cannot end the header.
std::string quotedParameter(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        // Example: a name a"b is written as a%22b inside the quotes.
        case '"': out += "%22"; break;
        case '\r': out += "%0D"; break;
        case '\n': out += "%0A"; break;
        default: out += c;
        }
    }
    return out;
}

// A header value given by the page must stay on its own line.
std::string singleLine(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c != '\r' && c != '\n') out += c;
    }
    return out;
}

void appendFormEncoded(std::string& out, std::string_view text) {
    // Only ASCII letters, digits and -._* pass through; a space becomes '+' and every other byte
    // becomes %XX in upper-case hex, so UTF-8 "é" (bytes C3 A9) becomes %C3%A9.
    static const char* hex = "0123456789ABCDEF";
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '*') {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
}

}  // namespace

std::string multipartBody(const std::vector<FormField>& fields, std::string_view boundary) {
    std::string body;
    for (const FormField& field : fields) {
        body += "--";
        body += boundary;
        body += "\r\nContent-Disposition: form-data; name=\"" + quotedParameter(field.name) + "\"";
        if (const auto* file = std::get_if<FilePart>(&field.value)) {
            body += "; filename=\"" + quotedParameter(file->fileName) + "\"\r\n";
            std::string mime = singleLine(file->mime);
            // A MIME type that is empty, or that held only line breaks, falls back to
            // application/octet-stream.
            body += "Content-Type: " + (mime.empty() ? std::string("application/octet-stream") : mime) + "\r\n\r\n";
            body += file->bytes;
        } else {
            body += "\r\n\r\n";
            body += std::get<std::string>(field.value);
        }
        body += "\r\n";
    }
    body += "--";
    body += boundary;
    // The closing delimiter carries the trailing "--" that ends the body.
    body += "--\r\n";
    return body;
}

std::string multipartContentType(std::string_view boundary) {
    return "multipart/form-data; boundary=" + std::string(boundary);
}

std::string chooseBoundary(const std::vector<FormField>& fields) {
    static const char* alphabet = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // Seeded once per thread from random_device; because the generator is thread_local, no lock is
    // needed.
    thread_local std::mt19937_64 random{std::random_device{}()};
    for (;;) {
        std::string boundary = "----TavrinFormBoundary";
        // Makes 24 draws from the 62 characters; a boundary found in any field's value or name is
        // thrown away and drawn again.
        for (int i = 0; i < 24; ++i) boundary += alphabet[random() % 62];
        bool clashes = false;
        for (const FormField& field : fields) {
            const auto* file = std::get_if<FilePart>(&field.value);
            const std::string& content = file ? file->bytes : std::get<std::string>(field.value);
            clashes = clashes || content.find(boundary) != std::string::npos ||
                      field.name.find(boundary) != std::string::npos;
        }
        if (!clashes) return boundary;
    }
}

std::string urlEncodedBody(const std::vector<FormField>& fields) {
    std::string body;
    for (const FormField& field : fields) {
        if (!body.empty()) body += '&';
        appendFormEncoded(body, field.name);
        body += '=';
        // A file part contributes only "name=" with an empty value.
        if (const auto* text = std::get_if<std::string>(&field.value)) appendFormEncoded(body, *text);
    }
    return body;
}

}  // namespace tavrin::net
