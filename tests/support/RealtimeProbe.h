#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace korvalen::realtime
{

// Calls into the allocator and the mutex functions, counted on one thread while it is flagged.
struct ProbeCounts
{
    std::uint64_t allocations =
        0;                     // malloc, calloc, realloc, the aligned forms; operator new goes through malloc
    std::uint64_t frees = 0;   // free of a non-null pointer; operator delete goes through free
    std::uint64_t bytes = 0;   // bytes requested by the allocations
    std::uint64_t largest = 0; // the largest single request
    std::uint64_t locks = 0;   // pthread_mutex_lock
    std::uint64_t tryLocks = 0; // pthread_mutex_trylock

    // Of the allocations, those with a frame of the attributed library on their stack.
    std::uint64_t libraryAllocations = 0;
    std::uint64_t libraryBytes = 0;
    std::uint64_t libraryLargest = 0;

    std::uint64_t allocatorCalls() const noexcept { return allocations + frees; }
};

// False when a sanitizer owns malloc: nothing is counted then, and the counts stay zero.
bool probeIsActive() noexcept;

// Flags the calling thread for as long as it lives and counts from zero.
// Finds the loaded shared object whose path contains the text; false when none is loaded.
bool attributeToLibrary(const char* pathFragment) noexcept;

class ScopedProbe
{
public:
    ScopedProbe() noexcept;
    ~ScopedProbe();

    ScopedProbe(const ScopedProbe&) = delete;
    ScopedProbe& operator=(const ScopedProbe&) = delete;

    // What the flagged thread has done since construction or the last restart().
    ProbeCounts counts() const noexcept;
    void restart() noexcept;

    // Unwinds every allocation to tell the attributed library's apart (slow: not for audio loops).
    void attributeAllocations() noexcept;

    // Keeps the call stacks of the next few counted events, for a failure message; with a
    // minimum size, only of allocations at least that large.
    void recordCallers(std::size_t minimumBytes = 0) noexcept;
    // One line per recorded event: its kind and the libraries and symbols on its stack.
    static std::string describeRecordedCallers();
};

} // namespace korvalen::realtime
