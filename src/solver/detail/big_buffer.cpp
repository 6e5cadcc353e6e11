#include "solver/detail/big_buffer.h"

#include <sys/mman.h>

#include <cassert>
#include <cstdlib>
#include <new>
#include <utility>

namespace solver::detail {
namespace {
constexpr size_t kHugePage = size_t{2} << 20;
}

BigBuffer::BigBuffer(size_t bytes, bool reserveOnly, bool hugePages) : size_(bytes) {
    if (bytes >= kHugePage) {
        mappedSize_ = bytes + kHugePage;
        void* p = mmap(nullptr, mappedSize_, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | (reserveOnly ? MAP_NORESERVE : 0), -1, 0);
        if (p != MAP_FAILED) {
            mapped_ = p;
            const auto at = reinterpret_cast<uintptr_t>(p);
            data_ = reinterpret_cast<uint8_t*>((at + kHugePage - 1) & ~(kHugePage - 1));
            if (hugePages)
                madvise(data_, bytes, MADV_HUGEPAGE);  // a hint: fine if refused
            return;
        }
        mappedSize_ = 0;
    }
    data_ = static_cast<uint8_t*>(std::calloc(bytes == 0 ? 1 : bytes, 1));
    if (data_ == nullptr)
        throw std::bad_alloc();
}

BigBuffer::~BigBuffer() {
    Release();
}

BigBuffer::BigBuffer(BigBuffer&& other) noexcept {
    *this = std::move(other);
}

BigBuffer& BigBuffer::operator=(BigBuffer&& other) noexcept {
    if (this != &other) {
        Release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, nullptr);
        mappedSize_ = std::exchange(other.mappedSize_, 0);
    }
    return *this;
}

void BigBuffer::Release() {
    if (mapped_ != nullptr) {
        munmap(mapped_, mappedSize_);
    } else {
        std::free(data_);
    }
    data_ = nullptr;
    mapped_ = nullptr;
    size_ = 0;
    mappedSize_ = 0;
}

}  // namespace solver::detail
