// The program's fixed identity.
#pragma once

#include "base/version.h"

namespace tavrin {

inline constexpr const char* kProductName = "Tavrin";
inline constexpr const char* kApplicationId = "com.korvix.Tavrin";

// Where the pages are served from.
inline constexpr const char* kScheme = "tavrin";
inline constexpr const char* kOrigin = "tavrin://localhost";

inline constexpr const char* kMainLabel = "main";
inline constexpr const char* kAboutLabel = "about";

}  // namespace tavrin
