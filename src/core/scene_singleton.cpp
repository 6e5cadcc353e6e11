#include "core/scene_singleton.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace core::detail {

// "meta::BgControl" -> "BgControl": a node is named after the bare class name.
std::string ShortTypeName(const char* mangled) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    std::string name = (status == 0 && demangled) ? demangled.get() : mangled;
    if (auto angle = name.find('<'); angle != std::string::npos)
        name.resize(angle);
    if (auto colon = name.rfind("::"); colon != std::string::npos)
        name = name.substr(colon + 2);
    return name;
}

}  // namespace core::detail
