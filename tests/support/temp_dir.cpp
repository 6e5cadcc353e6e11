#include "support/temp_dir.h"

#include <random>

namespace test_support {

TempDir::TempDir() {
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
        path_ = base / ("watersort-test-" + std::to_string(rd()));
        std::error_code ec;
        if (std::filesystem::create_directory(path_, ec))
            break;
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TestData(const std::string& relative) {
    return std::filesystem::path(WATERSORT_TEST_DATA) / relative;
}

}  // namespace test_support
