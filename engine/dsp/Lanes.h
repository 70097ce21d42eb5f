#pragma once

#include <cstring>

// Four floats in one SSE register. Each lane's arithmetic is the scalar
// arithmetic of the same expression (the build contracts nothing into fused
// multiply-adds), so a stage that runs its channels or sections in lanes gives
// the same bits as it would one at a time.
using Lanes = float __attribute__((vector_size(16)));
using LaneMask = int __attribute__((vector_size(16)));

inline Lanes allLanes(float v) noexcept
{
    return Lanes{v, v, v, v};
}

inline Lanes absLanes(Lanes x) noexcept
{
    return (Lanes)((LaneMask)x & 0x7fffffff);
}

// Four consecutive floats of an array, and back.
inline Lanes loadLanes(const float* p) noexcept
{
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void storeLanes(float* p, Lanes v) noexcept
{
    std::memcpy(p, &v, sizeof v);
}
