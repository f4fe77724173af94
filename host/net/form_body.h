// Request bodies for form posts: multipart/form-data and URL-encoded. Pure
// functions of their input, so the exact bytes on the wire can be tested.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tavrin::net {

struct FilePart {
    std::string bytes;
    std::string mime;
    std::string fileName;
};

struct FormField {
    std::string name;
    std::variant<std::string, FilePart> value;
};

// The multipart/form-data body (RFC 7578) for `fields`, delimited by `boundary`.
std::string multipartBody(const std::vector<FormField>& fields, std::string_view boundary);
// "multipart/form-data; boundary=<boundary>"
std::string multipartContentType(std::string_view boundary);
// A random boundary that occurs in none of the fields' names or values.
std::string chooseBoundary(const std::vector<FormField>& fields);

// "a=1&b=x%20y" (application/x-www-form-urlencoded); file parts are not allowed here.
std::string urlEncodedBody(const std::vector<FormField>& fields);

}  // namespace tavrin::net
