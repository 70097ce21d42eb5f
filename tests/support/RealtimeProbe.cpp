/*
 * Counts what one thread asks of the allocator and the pthread mutex functions by defining malloc,
 * free, operator new and the lock functions in the executable itself. Each replacement first
 * reports to a small note or record step, then passes the call on to glibc. A ScopedProbe switches
 * the counting on for the thread that creates it, through thread-local flags that its destructor
 * clears. To attribute allocations to a library, attributeToLibrary must have found its address
 * range first, since each allocation's stack is compared with that range.
 */
#include "support/RealtimeProbe.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>

#include <cstring>
#include <pthread.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// With 0, the replacement functions and operators below are not compiled, which leaves the
// sanitizer's own in place. The record and attribute helpers then have no callers, hence their
// maybe_unused.
#define KORVALEN_PROBE_ACTIVE 0
#else
#define KORVALEN_PROBE_ACTIVE 1
#endif

namespace korvalen::realtime
{
namespace
{
// Constant-initialised, so touching them from inside malloc allocates nothing.
thread_local bool probing = false;
thread_local ProbeCounts probeCounts;

// Fixed sizes, so that storing a stack from inside malloc needs no memory of its own.
constexpr int maximumRecords = 12, stackDepth = 10;

// One counted event. The kind is kept as a bare pointer, so it has to be a string literal; the
// frames are raw addresses, turned into names later by describeRecordedCallers.
struct CallerRecord
{
    const char* kind;
    std::size_t size;
    int depth;
    void* frames[stackDepth];
};

thread_local bool attributing = false;
// Unlike the flags around it, this range is shared by all threads. It is half-open, and while both
// ends are 0 no frame can match it.
std::uintptr_t libraryStart = 0, libraryEnd = 0;

thread_local bool recording = false;
thread_local std::size_t recordMinimum = 0;
// Set while backtrace runs. Allocations, frees and locks made by the unwinder itself are then
// neither counted nor recorded, and cannot recurse into it.
thread_local bool insideRecord = false;
thread_local int numRecords = 0;
thread_local CallerRecord records[maximumRecords];

[[maybe_unused]] void record(const char* kind, std::size_t size = 0) noexcept
{
    // Frees and locks arrive with size 0, so a minimum above 0 leaves them out. Once the twelve
    // slots are full, later events are dropped and the earliest stay.
    if (!recording || insideRecord || numRecords >= maximumRecords || size < recordMinimum)
        return;

    insideRecord = true;
    auto& entry = records[numRecords++];
    entry.kind = kind;
    entry.size = size;
    entry.depth = backtrace(entry.frames, stackDepth);
    insideRecord = false;
}

[[maybe_unused]] void attribute(std::size_t size) noexcept
{
    if (!attributing || insideRecord)
        return;

    insideRecord = true;
    void* frames[32];
    const int depth = backtrace(frames, 32);
    insideRecord = false;

    // The first frame inside the range settles it, so an allocation counts once however many
    // library frames are on its stack. A library frame further out than the innermost 32 is not
    // seen.
    for (int f = 0; f < depth; ++f)
    {
        const auto address = reinterpret_cast<std::uintptr_t>(frames[f]);

        if (address >= libraryStart && address < libraryEnd)
        {
            ++probeCounts.libraryAllocations;
            probeCounts.libraryBytes += size;
            probeCounts.libraryLargest = std::max<std::uint64_t>(probeCounts.libraryLargest, size);
            return;
        }
    }
}

// The unwinder loads its library on first use; that must not happen inside malloc.
[[maybe_unused]] const int unwinderLoaded = []
{
    void* frames[2];
    return backtrace(frames, 2);
}();
} // namespace

bool probeIsActive() noexcept
{
    return KORVALEN_PROBE_ACTIVE != 0;
}

ScopedProbe::ScopedProbe() noexcept
{
    // Zeroed before the flag goes up. All probe state belongs to the thread rather than to the
    // object, so a nested probe would reset the outer one's counts and, on ending, stop its
    // counting.
    probeCounts = {};
    probing = true;
}

bool attributeToLibrary(const char* pathFragment) noexcept
{
    struct Search
    {
        const char* fragment;
        std::uintptr_t start = 0, end = 0;
    } search{pathFragment};

    // The callback returns 0 to go on to the next loaded object and 1 to stop, so the first path
    // containing the fragment wins.
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* context) -> int
        {
            auto& s = *static_cast<Search*>(context);

            if (info->dlpi_name == nullptr || std::strstr(info->dlpi_name, s.fragment) == nullptr)
                return 0;

            for (int h = 0; h < info->dlpi_phnum; ++h)
            {
                const auto& header = info->dlpi_phdr[h];

                if (header.p_type != PT_LOAD)
                    continue;

                // The range grows to span every loadable segment. Segments at base + 0 of size
                // 0x1000 and at base + 0x2000 of size 0x500 give base to base + 0x2500, the gap
                // between them included.
                const auto start = info->dlpi_addr + header.p_vaddr;
                s.start = s.start == 0 ? start : std::min<std::uintptr_t>(s.start, start);
                s.end = std::max<std::uintptr_t>(s.end, start + header.p_memsz);
            }

            return 1;
        },
        &search);

    // A search without a match stores 0 and 0, which replaces any range found earlier and makes
    // the result false.
    libraryStart = search.start;
    libraryEnd = search.end;
    return libraryEnd > libraryStart;
}

void ScopedProbe::attributeAllocations() noexcept
{
    attributing = true;
}

ScopedProbe::~ScopedProbe()
{
    // Counts and recorded stacks are left as they are, so describeRecordedCallers can still be
    // called on this thread after the probe has ended.
    probing = false;
    attributing = false;
    recording = false;
}

ProbeCounts ScopedProbe::counts() const noexcept
{
    return probeCounts;
}

void ScopedProbe::restart() noexcept
{
    // Clears the counts alone: attribution, recording and the stacks already kept carry on.
    probeCounts = {};
}

void ScopedProbe::recordCallers(std::size_t minimumBytes) noexcept
{
    numRecords = 0;
    recordMinimum = minimumBytes;
    recording = true;
}

std::string ScopedProbe::describeRecordedCallers()
{
    std::string text;

    for (int r = 0; r < numRecords; ++r)
    {
        text += records[r].kind;

        if (records[r].size > 0)
            text += " of " + std::to_string(records[r].size) + " bytes";

        text += ":";

        // Frame 0 is the probe itself.
        for (int f = 1; f < records[r].depth; ++f)
        {
            Dl_info info{};
            text += "\n    ";

            if (dladdr(records[r].frames[f], &info) == 0 || info.dli_fname == nullptr)
            {
                text += "?";
                continue;
            }

            const std::string file = info.dli_fname;
            // For a name without a slash, find_last_of gives npos, and npos + 1 wraps to 0, which
            // keeps the whole name.
            text += file.substr(file.find_last_of('/') + 1);

            if (info.dli_sname != nullptr)
            {
                int status = 0;
                // Plain C symbols such as malloc do not demangle and give a non-zero status, so
                // their raw name is printed. The demangled text is malloc'd and is freed once it
                // has been copied.
                char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
                text += " ";
                text += status == 0 && demangled != nullptr ? demangled : info.dli_sname;
                std::free(demangled);
            }
            else
            {
                // Without a symbol, the distance from the module's load base is printed, which
                // stays the same from run to run although the load address may change.
                char offset[32];
                std::snprintf(offset, sizeof(offset), " +0x%zx",
                              (std::size_t)((const char*)records[r].frames[f] - (const char*)info.dli_fbase));
                text += offset;
            }
        }

        text += "\n";
    }

    return text;
}

#if KORVALEN_PROBE_ACTIVE
namespace
{
inline void noteAllocation(std::size_t size) noexcept
{
    if (!probing || insideRecord)
        return;

    // Counted before the allocator is called, so a request that then fails is included.
    ++probeCounts.allocations;
    record("allocation", size);
    attribute(size);
    probeCounts.bytes += size;

    if (size > probeCounts.largest)
        probeCounts.largest = size;
}

inline void noteFree(void* p) noexcept
{
    if (probing && !insideRecord && p != nullptr)
    {
        ++probeCounts.frees;
        record("free");
    }
}

using MutexFunction = int (*)(pthread_mutex_t*);

// Looks up the next definition after this one in the library search order, which is the real
// function behind the replacement.
MutexFunction nextFunction(const char* name) noexcept
{
    return reinterpret_cast<MutexFunction>(dlsym(RTLD_NEXT, name));
}

MutexFunction nextLock = nextFunction("pthread_mutex_lock");
MutexFunction nextTryLock = nextFunction("pthread_mutex_trylock");
} // namespace
#endif
} // namespace korvalen::realtime

#if KORVALEN_PROBE_ACTIVE
// These definitions in the executable interpose the plug-in library's calls as well as our own;
// glibc's __libc_* entry points do the work.
extern "C"
{
    // Called directly rather than looked up with dlsym, which may allocate and would then come
    // back into malloc before the lookup had finished.
    void* __libc_malloc(std::size_t);
    void* __libc_calloc(std::size_t, std::size_t);
    void* __libc_realloc(void*, std::size_t);
    void* __libc_memalign(std::size_t, std::size_t);
    void __libc_free(void*);

    void* malloc(std::size_t size)
    {
        korvalen::realtime::noteAllocation(size);
        return __libc_malloc(size);
    }

    void* calloc(std::size_t count, std::size_t size)
    {
        korvalen::realtime::noteAllocation(count * size);
        return __libc_calloc(count, size);
    }

    void* realloc(void* p, std::size_t size)
    {
        // Counts as one allocation of the full new size; the old block is not counted as a free.
        korvalen::realtime::noteAllocation(size);
        return __libc_realloc(p, size);
    }

    void* memalign(std::size_t alignment, std::size_t size)
    {
        korvalen::realtime::noteAllocation(size);
        return __libc_memalign(alignment, size);
    }

    void* aligned_alloc(std::size_t alignment, std::size_t size)
    {
        korvalen::realtime::noteAllocation(size);
        return __libc_memalign(alignment, size);
    }

    int posix_memalign(void** result, std::size_t alignment, std::size_t size)
    {
        korvalen::realtime::noteAllocation(size);

        // A power of two shares no bit with itself minus one: 32 & 31 is 0 and passes, while 24 &
        // 23 is 16 and is refused. Errors are returned as the result, and the caller's pointer is
        // left untouched.
        if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
            return 22; // EINVAL

        void* p = __libc_memalign(alignment, size);

        if (p == nullptr)
            return 12; // ENOMEM

        *result = p;
        return 0;
    }

    void* valloc(std::size_t size)
    {
        korvalen::realtime::noteAllocation(size);
        return __libc_memalign(4096, size);
    }

    void free(void* p)
    {
        korvalen::realtime::noteFree(p);
        __libc_free(p);
    }

    int pthread_mutex_lock(pthread_mutex_t* mutex)
    {
        using namespace korvalen::realtime;

        // Another static initialiser may lock a mutex before nextLock has been initialised. It is
        // still zero then, so it is looked up here.
        if (nextLock == nullptr)
            nextLock = nextFunction("pthread_mutex_lock");

        if (probing && !insideRecord)
        {
            ++probeCounts.locks;
            record("pthread_mutex_lock");
        }

        return nextLock(mutex);
    }

    int pthread_mutex_trylock(pthread_mutex_t* mutex)
    {
        using namespace korvalen::realtime;

        if (nextTryLock == nullptr)
            nextTryLock = nextFunction("pthread_mutex_trylock");

        if (probing && !insideRecord)
        {
            // Counts the attempt, whether or not the lock is obtained.
            ++probeCounts.tryLocks;
            record("pthread_mutex_trylock");
        }

        return nextTryLock(mutex);
    }
}

namespace
{
void* allocateOrThrow(std::size_t size)
{
    // This malloc is the one defined above, so it does the counting and the operators add nothing
    // themselves. A size of 0 becomes 1 because operator new must return a non-null pointer.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* allocateAlignedOrThrow(std::size_t size, std::align_val_t alignment)
{
    void* p = nullptr;

    // posix_memalign refuses alignments below the size of a pointer, so a smaller one is raised: 4
    // becomes 8 on a 64-bit system.
    if (posix_memalign(&p, std::max((std::size_t)alignment, sizeof(void*)), size == 0 ? 1 : size) == 0)
        return p;

    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size)
{
    return allocateOrThrow(size);
}
void* operator new[](std::size_t size)
{
    return allocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return allocateAlignedOrThrow(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return allocateAlignedOrThrow(size, alignment);
}

void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    void* p = nullptr;
    return posix_memalign(&p, std::max((std::size_t)alignment, sizeof(void*)), size == 0 ? 1 : size) == 0
               ? p
               : nullptr;
}

void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t& tag) noexcept
{
    return operator new(size, alignment, tag);
}

// Every form of delete can end in free, because the aligned blocks also come from glibc's own
// heap. The size and alignment arguments are not needed.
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
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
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
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(p);
}
#endif
