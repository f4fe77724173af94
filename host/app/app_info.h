// The program's fixed identity.
#pragma once

namespace tavrin::app {

inline constexpr const char* kProductName = "Tavrin";
inline constexpr const char* kApplicationId = "com.korvix.Tavrin";
inline constexpr const char* kVersion = TAVRIN_VERSION;
inline constexpr unsigned kVersionMajor = 3;
inline constexpr unsigned kVersionMinor = 1;
inline constexpr unsigned kVersionMicro = 0;

// Where the pages are served from.
inline constexpr const char* kScheme = "tavrin";
inline constexpr const char* kOrigin = "tavrin://localhost";

inline constexpr const char* kMainLabel = "main";
inline constexpr const char* kAboutLabel = "about";

}  // namespace tavrin::app
