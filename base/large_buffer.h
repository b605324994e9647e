#pragma once

// The arrays a million-line table needs (line positions, look-up slots, sort entries, a
// reordered copy of the lines) are tens of megabytes each, and are filled right after
// they are allocated. With ordinary 4 KiB pages, filling one takes thousands of page
// faults and the random look-ups that follow miss the address-translation cache; on a
// virtual machine each fault costs several microseconds. Where the system offers it,
// these arrays ask for large pages before they are first written.

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#if defined(_MSC_VER) && !defined(__clang__)
#include <xmmintrin.h>
#endif

namespace tovalune::detail {

// Starts fetching the memory at `address` into the cache, so that a read of it a little
// later, a look-up slot or a line far from the last one, need not wait for it.
inline void prefetchForRead(const void* address)
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address);
#elif defined(_MSC_VER)
    _mm_prefetch(static_cast<const char*>(address), _MM_HINT_T0);
#else
    (void)address;
#endif
}

// Ranges below this size are never advised: large pages pay off only for tables of
// hundreds of thousands of lines.
inline constexpr std::size_t kLargeRangeBytes = std::size_t(4) << 20;

// Advises the system to back the untouched memory [data, data + bytes) with large pages.
// A hint only: it does nothing where large pages are not offered, for small ranges, or
// for pages that already hold data.
void preferLargePages(const void* data, std::size_t bytes);

// Gives the memory the allocator holds free back to the system. Called once the arrays of a
// whole-table pass over a large table are freed, not after every change.
void returnFreedMemory();

// vector.reserve(count), with the reserved memory advised as above.
template <typename T, typename Allocator>
void reserveLarge(std::vector<T, Allocator>& vector, std::size_t count)
{
    vector.reserve(count);
    preferLargePages(vector.data(), vector.capacity() * sizeof(T));
}

// Makes room for `more` elements after the end of `vector`. A small array doubles as
// push_back and insert would; a large one grows by a sixteenth: a table of a million
// lines that gains a line keeps a few per cent of spare room instead of a second array
// as large as the first.
template <typename T, typename Allocator>
void reserveMore(std::vector<T, Allocator>& vector, std::size_t more)
{
    const std::size_t needed = vector.size() + more;
    if (needed <= vector.capacity())
        return;
    constexpr std::size_t kDoublingBelow = std::size_t(1) << 16;
    vector.reserve(needed + (needed < kDoublingBelow ? needed : needed / 16));
}

// A fixed-size array of zeros, advised as above. The zeros come from the system: memory
// fresh from it is zero already, so no page is touched until its first element is
// written.
template <typename T> class ZeroedArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    explicit ZeroedArray(std::size_t count)
        : m_data(static_cast<T*>(std::calloc(count, sizeof(T))))
        , m_size(count)
    {
        if (m_data == nullptr && count > 0)
            throw std::bad_alloc();
        preferLargePages(m_data.get(), count * sizeof(T));
    }

    std::size_t size() const { return m_size; }
    T& operator[](std::size_t i) { return m_data[i]; }
    const T& operator[](std::size_t i) const { return m_data[i]; }

private:
    struct Free {
        void operator()(T* data) const { std::free(data); }
    };
    std::unique_ptr<T[], Free> m_data;
    std::size_t m_size;
};

} // namespace tovalune::detail
