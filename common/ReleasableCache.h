#pragma once
// What the allocation-failure handler (Arena/FailureHandlers) can give back: a cache of loaded resources
// by level. The resource loader's cache is one.
#include <cstdint>

class ReleasableCache {
public:
    virtual ~ReleasableCache() = default;
    /// Lowest level among entries nobody references; 0 when there is none.
    virtual std::int32_t LowestUnusedLevel() = 0;
    /// Frees every unreferenced entry whose level is not above `level`; how many were freed.
    virtual int ReleaseUpTo(std::int32_t level) = 0;
};
