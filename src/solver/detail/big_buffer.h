#pragma once
// A zeroed block of memory for the search's large arrays. Blocks of 2 MiB
// and more come straight from the kernel (zero pages, no clearing pass),
// aligned to 2 MiB and marked for transparent huge pages: the lookups of a
// search land at random places, and small pages would make nearly every one
// of them a TLB miss.
#include <cstddef>
#include <cstdint>

namespace solver::detail {

class BigBuffer {
  public:
    BigBuffer() = default;
    // `reserveOnly`: address space whose pages are backed only once written
    // (large blocks); the size may then exceed what will ever be used.
    // Without `hugePages` the block is left to small pages: a first write
    // costs one small page's clearing instead of 2 MiB's (what a frame loop
    // that searches in slices wants).
    explicit BigBuffer(size_t bytes, bool reserveOnly = false, bool hugePages = true);
    ~BigBuffer();
    BigBuffer(BigBuffer&& other) noexcept;
    BigBuffer& operator=(BigBuffer&& other) noexcept;
    BigBuffer(const BigBuffer&) = delete;
    BigBuffer& operator=(const BigBuffer&) = delete;

    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

  private:
    void Release();

    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    void* mapped_ = nullptr;  // the whole mapping, when mapped
    size_t mappedSize_ = 0;
};

}  // namespace solver::detail
