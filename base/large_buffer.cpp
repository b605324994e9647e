#include "base/large_buffer.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tovalune::detail {

void preferLargePages(const void* data, std::size_t bytes)
{
#if defined(MADV_HUGEPAGE)
    // The gain was measured on tables of a million lines (tens of MiB); a settings file
    // or a small table is left to the system's ordinary pages.
    if (bytes < kLargeRangeBytes)
        return;
    // Transparent huge pages are 2 MiB on the machines that have them; only whole ones
    // inside the range can be advised.
    constexpr std::uintptr_t kLargePage = std::uintptr_t(2) << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t last = (begin + bytes) & ~(kLargePage - 1);
    if (data == nullptr || last <= first)
        return;
    // Refused where transparent huge pages are switched off; nothing to do then.
    (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

void returnFreedMemory()
{
#if defined(__GLIBC__)
    // glibc maps a large block of its own only while the block is above a threshold that
    // rises to the size of every mapped block freed, so the arrays of a million-line
    // table soon come from its heap, and what is freed there stays with the process.
    // Giving it back at each free would make every later array fault in fresh pages
    // (measured: a confirm at 1,000,000 lines took three times as long).
    malloc_trim(0);
#endif
}

} // namespace tovalune::detail
