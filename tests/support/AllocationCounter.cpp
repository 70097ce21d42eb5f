/*
 * Replaces the allocation functions of the whole binary with versions that tally calls per thread
 * and then pass them on to the C library. A ScopedAllocationCounter raises a thread-local depth
 * while it lives, and the tally moves only while that depth is above zero. Builds with
 * KORVALEN_SANITIZED leave the malloc family alone and count in operator new instead.
 */
#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KORVALEN_SANITIZED 1
#endif

namespace
{
// A depth rather than a flag, so closing an inner scope leaves the outer one counting.
thread_local int countingDepth = 0;
// Never reset; a scope remembers the value at its start and reports the difference.
thread_local size_t allocations = 0;

void noteAllocation() noexcept
{
    if (countingDepth > 0)
        ++allocations;
}

void* allocate(std::size_t size)
{
#if KORVALEN_SANITIZED
    // Counted here only when malloc is not replaced below; otherwise each new would count twice.
    noteAllocation();
#endif
    // malloc(0) may return null, which would be taken for failure, so an empty request asks for
    // one byte.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t align)
{
#if KORVALEN_SANITIZED
    noteAllocation();
#endif
    const auto a = static_cast<std::size_t>(align);
    // The size is rounded up to a multiple of the alignment: 20 bytes at 16 become 35 / 16 * 16 =
    // 32.
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a))
        return p;
    throw std::bad_alloc();
}
} // namespace

#if !KORVALEN_SANITIZED
// The framework allocates with malloc as well as with new, so the C
// allocation functions are the ones counted (new goes through malloc).
extern "C"
{
    // The glibc entry points beneath the public names; calling malloc from its own replacement
    // would recurse without end.
    void* __libc_malloc(size_t);
    void* __libc_calloc(size_t, size_t);
    void* __libc_realloc(void*, size_t);
    void* __libc_memalign(size_t, size_t);
    void __libc_free(void*);

    void* malloc(size_t size)
    {
        noteAllocation();
        return __libc_malloc(size);
    }
    void* calloc(size_t n, size_t size)
    {
        noteAllocation();
        return __libc_calloc(n, size);
    }
    void* realloc(void* p, size_t size)
    {
        noteAllocation();
        return __libc_realloc(p, size);
    }
    void* aligned_alloc(size_t align, size_t size)
    {
        noteAllocation();
        return __libc_memalign(align, size);
    }
    void* memalign(size_t align, size_t size)
    {
        noteAllocation();
        return __libc_memalign(align, size);
    }
    int posix_memalign(void** out, size_t align, size_t size)
    {
        noteAllocation();
        *out = __libc_memalign(align, size);
        return *out != nullptr ? 0 : 12;
    }
    void free(void* p)
    {
        __libc_free(p);
    }
}
#endif

bool allocationCountingAvailable()
{
    return true;
}

ScopedAllocationCounter::ScopedAllocationCounter() : start(allocations)
{
    ++countingDepth;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    --countingDepth;
}

// Must be read on the thread that opened the scope, as the tally is thread-local. Allocations made
// inside nested scopes are included.
size_t ScopedAllocationCounter::count() const
{
    return allocations - start;
}

void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // An exception leaving a noexcept function would terminate the program, so failure becomes
    // null here.
    try
    {
        return allocate(size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate(size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t a)
{
    return allocateAligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a)
{
    return allocateAligned(size, a);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
