#pragma once

#include <cstddef>

// Counts heap allocations made on the calling thread while a scope is open.
// The global allocation functions of the test binary are replaced so that
// every allocation on a counted thread is seen.
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    size_t count() const;

private:
    size_t start;
};
