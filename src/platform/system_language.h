#pragma once
// The system language as the desktop's locale gives it (LC_ALL, else
// LC_MESSAGES, else LANG, as POSIX orders them).
#include <string>

namespace platform {

// The locale name in effect for messages ("vi_VN.UTF-8"); "" when none is set.
std::string LocaleName();

// The language's English name, as a phone reports it ("Vietnamese",
// "English", ...): "English" for the C/POSIX locale or none, "Unknown" for a
// language this table does not name.
std::string SystemLanguage();

}  // namespace platform
