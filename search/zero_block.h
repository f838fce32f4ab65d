// A fixed-size table of plain values that starts as zero bytes and costs memory only where it
// is written: the block is reserved as anonymous pages that the operating system backs on first
// write. Reads of a page never written return 0. Rows persist until the block is destroyed.
#pragma once
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

#include <sys/mman.h>

namespace nb::search {

template <typename T>
class ZeroBlock {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_default_constructible_v<T>,
                  "zero bytes must be a valid value");

public:
    explicit ZeroBlock(std::size_t count) : count_(count) {
        void* p = ::mmap(nullptr, bytes(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                         -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        data_ = static_cast<T*>(p);
    }
    ~ZeroBlock() {
        if (data_) ::munmap(data_, bytes());
    }
    ZeroBlock(ZeroBlock&& o) noexcept : data_(std::exchange(o.data_, nullptr)), count_(std::exchange(o.count_, 0)) {}
    ZeroBlock& operator=(ZeroBlock&& o) noexcept {
        if (this != &o) {
            if (data_) ::munmap(data_, bytes());
            data_ = std::exchange(o.data_, nullptr);
            count_ = std::exchange(o.count_, 0);
        }
        return *this;
    }
    ZeroBlock(const ZeroBlock&) = delete;
    ZeroBlock& operator=(const ZeroBlock&) = delete;

    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    std::size_t size() const { return count_; }
    T* data() { return data_; }
    const T* data() const { return data_; }

private:
    std::size_t bytes() const { return count_ * sizeof(T) > 0 ? count_ * sizeof(T) : 1; }
    T* data_ = nullptr;
    std::size_t count_ = 0;
};

}  // namespace nb::search
