// The addresses a page may hand to the system's default handler.
#pragma once

#include <string_view>

namespace tavrin::bridge {

// True for mailto:, tel: and http(s):// addresses of the form the pages link to;
// everything else (file:, javascript:, custom schemes) is refused.
bool isOpenableLink(std::string_view address);

}  // namespace tavrin::bridge
