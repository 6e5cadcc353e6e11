#pragma once
// What the device tells the game about itself; settable for tests.
#include <string>

namespace engine {

#ifdef WATERSORT_VERSION
inline constexpr const char* kBuildVersion = WATERSORT_VERSION;
#else
inline constexpr const char* kBuildVersion = "0.0.0";
#endif

struct PlatformInfo {
    std::string version = kBuildVersion;
    std::string appIdentifier = "com.watersort.puzzle";
    std::string systemLanguage = "English";
    bool internetReachable = true;
};

}  // namespace engine
