#include "platform/system_language.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

namespace platform {

namespace {

struct Language {
    std::string_view code;  // ISO 639-1
    const char* name;
};

// The languages a phone names (Unity's SystemLanguage), by their code.
constexpr Language kLanguages[] = {
    {"af", "Afrikaans"},     {"ar", "Arabic"},        {"be", "Belarusian"}, {"bg", "Bulgarian"},
    {"ca", "Catalan"},       {"cs", "Czech"},         {"da", "Danish"},     {"de", "German"},
    {"el", "Greek"},         {"en", "English"},       {"es", "Spanish"},    {"et", "Estonian"},
    {"eu", "Basque"},        {"fi", "Finnish"},       {"fo", "Faroese"},    {"fr", "French"},
    {"he", "Hebrew"},        {"hr", "SerboCroatian"}, {"hu", "Hungarian"},  {"id", "Indonesian"},
    {"is", "Icelandic"},     {"it", "Italian"},       {"ja", "Japanese"},   {"ko", "Korean"},
    {"lt", "Lithuanian"},    {"lv", "Latvian"},       {"nb", "Norwegian"},  {"nl", "Dutch"},
    {"nn", "Norwegian"},     {"no", "Norwegian"},     {"pl", "Polish"},     {"pt", "Portuguese"},
    {"ro", "Romanian"},      {"ru", "Russian"},       {"sk", "Slovak"},     {"sl", "Slovenian"},
    {"sr", "SerboCroatian"}, {"sv", "Swedish"},       {"th", "Thai"},       {"tr", "Turkish"},
    {"uk", "Ukrainian"},     {"vi", "Vietnamese"},    {"zh", "Chinese"},
};

}  // namespace

std::string LocaleName() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v != nullptr && *v != '\0')
            return v;
    }
    return {};
}

std::string SystemLanguage() {
    std::string locale = LocaleName();
    // "vi_VN.UTF-8@euro" -> "vi"
    std::string code = locale.substr(0, locale.find_first_of("_.@-"));
    std::transform(code.begin(), code.end(), code.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (code.empty() || code == "c" || code == "posix")
        return "English";
    for (const Language& l : kLanguages)
        if (l.code == code)
            return l.name;
    return "Unknown";
}

}  // namespace platform
