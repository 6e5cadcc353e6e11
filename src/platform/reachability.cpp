#include "platform/reachability.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<bool> g_reachable{true};
}  // namespace

bool InternetReachable() {
    return g_reachable.load(std::memory_order_relaxed);
}

void ReportReachability(bool reachable) {
    g_reachable.store(reachable, std::memory_order_relaxed);
}

}  // namespace platform
