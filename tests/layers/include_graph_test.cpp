// The include graph against the layer order written in docs/architecture.md:
// a module may include its own headers and those of the modules it uses,
// directly or through another; a module's detail/ headers are its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kRoot = fs::path(WATERSORT_TEST_DATA).parent_path();

// module -> modules it uses directly, from the ```layers block of the doc.
std::map<std::string, std::set<std::string>> ReadLayers(std::string& error) {
    std::ifstream in(kRoot / "docs" / "architecture.md");
    std::map<std::string, std::set<std::string>> uses;
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (!inside) {
            inside = line == "```layers";
            continue;
        }
        if (line == "```")
            return uses;
        const auto colon = line.find(':');
        if (colon == std::string::npos) {
            error = "docs/architecture.md: a layers line needs \"module: uses...\": " + line;
            return {};
        }
        const std::string name = line.substr(0, colon);
        if (uses.count(name)) {
            error = "docs/architecture.md: module \"" + name + "\" is listed twice";
            return {};
        }
        std::istringstream words(line.substr(colon + 1));
        std::set<std::string>& u = uses[name];
        for (std::string w; words >> w;) {
            // A layer uses only layers above it, so the graph has no cycle.
            if (!uses.count(w) || w == name) {
                error = "docs/architecture.md: \"" + name + "\" uses \"" + w +
                        "\", which is not a layer above it";
                return {};
            }
            u.insert(w);
        }
    }
    error = "docs/architecture.md has no closed ```layers block";
    return {};
}

std::set<std::string> Reachable(const std::map<std::string, std::set<std::string>>& uses,
                                const std::string& from) {
    std::set<std::string> seen{from};
    std::vector<std::string> todo{from};
    while (!todo.empty()) {
        const std::string m = todo.back();
        todo.pop_back();
        for (const std::string& d : uses.at(m)) {
            if (seen.insert(d).second)
                todo.push_back(d);
        }
    }
    return seen;
}

// Every file under src/<module>/ (app/ as module "app") with its includes of our modules.
struct Include {
    std::string file;
    int line;
    std::string target;  // "engine/engine.h"
};

std::vector<Include> OurIncludes(const fs::path& dir) {
    static const std::regex kInclude(R"(^\s*#\s*include\s+\"([a-z_]+/[^\"]+)\")");
    std::vector<Include> out;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp"))
            continue;
        std::ifstream in(entry.path());
        std::string text;
        int n = 0;
        while (std::getline(in, text)) {
            ++n;
            std::smatch m;
            if (std::regex_search(text, m, kInclude))
                out.push_back({fs::relative(entry.path(), kRoot).string(), n, m[1]});
        }
    }
    return out;
}

}  // namespace

TEST(IncludeGraph, EveryIncludeFollowsTheLayerOrder) {
    std::string error;
    const auto uses = ReadLayers(error);
    ASSERT_TRUE(error.empty()) << error;

    std::vector<std::pair<std::string, fs::path>> modules;
    for (const auto& entry : fs::directory_iterator(kRoot / "src")) {
        if (entry.is_directory())
            modules.emplace_back(entry.path().filename().string(), entry.path());
    }
    modules.emplace_back("app", kRoot / "app");

    std::string faults;
    for (const auto& [name, dir] : modules) {
        if (!uses.count(name)) {
            faults += "src/" + name + "/ is not in the layers block of docs/architecture.md\n";
            continue;
        }
        const std::set<std::string> allowed = Reachable(uses, name);
        for (const Include& inc : OurIncludes(dir)) {
            const std::string target = inc.target.substr(0, inc.target.find('/'));
            if (!uses.count(target))
                continue;  // not one of ours (e.g. "imgui/..." or a test-data path)
            const std::string where = inc.file + ":" + std::to_string(inc.line) + ": ";
            if (!allowed.count(target))
                faults += where + name + " includes \"" + inc.target + "\", but " + name +
                          " does not use " + target + "\n";
            else if (target != name && inc.target.find("/detail/") != std::string::npos)
                faults += where + "\"" + inc.target + "\" is private to " + target + "\n";
        }
    }
    EXPECT_TRUE(faults.empty()) << faults;
}

TEST(IncludeGraph, EveryListedLayerExists) {
    std::string error;
    const auto uses = ReadLayers(error);
    ASSERT_TRUE(error.empty()) << error;
    for (const auto& [name, _] : uses) {
        if (name != "app") {
            EXPECT_TRUE(fs::is_directory(kRoot / "src" / name)) << "src/" << name << "/";
        }
    }
}
