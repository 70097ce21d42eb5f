#pragma once

// The editor's loops are plain C++ written so that the compiler vectorises
// them; the heavy ones are built a second time for AVX2 and chosen at run
// time. The two builds do the same float operations in the same order (no
// fused multiply-add), so they give the same pixels.
//
// The choice is a plain branch on a flag read once, not the compiler's
// function clones: their resolvers run before the sanitizers' runtimes start.

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define KORVALEN_VECTOR_AVX2 1

inline bool cpuHasAvx2() noexcept
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// Defines `type name params` running `name##Body args`, the body inlined
// into an AVX2 build and a plain one. The body must be marked always_inline.
#define KORVALEN_WITH_AVX2(type, name, params, args)                                                         \
    __attribute__((target("avx2"))) type name##Avx2 params                                                   \
    {                                                                                                        \
        return name##Body args;                                                                              \
    }                                                                                                        \
    type name params                                                                                         \
    {                                                                                                        \
        return cpuHasAvx2() ? name##Avx2 args : name##Body args;                                             \
    }
#else
#define KORVALEN_WITH_AVX2(type, name, params, args)                                                         \
    type name params                                                                                         \
    {                                                                                                        \
        return name##Body args;                                                                              \
    }
#endif

#define KORVALEN_VECTOR_BODY inline __attribute__((always_inline))
