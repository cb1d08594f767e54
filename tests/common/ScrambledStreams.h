#pragma once
// Feeds a reader every proper prefix of a good stream (each must be refused) and scrambled copies
// (each may be accepted or refused, never read past its bytes).
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

inline void ReadCutAndScrambled(const std::string& good, const std::function<bool(const std::string&)>& read,
                                int rounds = 1500)
{
    ASSERT_TRUE(read(good)) << "the undamaged stream must read";
    for (std::size_t n = 0; n < good.size(); ++n) EXPECT_FALSE(read(good.substr(0, n))) << "cut at " << n;
    std::mt19937 rng(7);
    for (int round = 0; round < rounds; ++round) {
        std::string bad = good;
        const int flips = 1 + static_cast<int>(rng() % 4);
        for (int i = 0; i < flips; ++i) {
            const std::size_t at = rng() % bad.size();
            switch (rng() % 3) {
            case 0: bad[at] = static_cast<char>(rng()); break;
            case 1: bad[at] = static_cast<char>(0xFF); break;
            default: bad.insert(at, 1, static_cast<char>(rng())); break;
            }
        }
        read(bad);
    }
}
