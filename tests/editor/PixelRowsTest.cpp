#include "editor/PixelRows.h"

#include <gtest/gtest.h>

#include <vector>

// Wherever two rows part, and however long they are, the search finds each
// difference in turn, the vector steps and the tail alike.
TEST(PixelRowsNextDifference, FindsEveryDifferenceInTurn)
{
    for (const int count : {0, 1, 7, 8, 9, 170})
        for (const std::vector<int>& differences :
             {std::vector<int>{}, {0}, {7}, {8}, {0, 1, 2}, {7, 8, 15, 16}, {count - 2, count - 1}})
        {
            std::vector<uint32_t> a((size_t)count, 0x11223344u), b = a;
            std::vector<int> expected;
            for (const int d : differences)
                if (d >= 0 && d < count && (expected.empty() || d > expected.back()))
                {
                    b[(size_t)d] ^= 0x00010000u;
                    expected.push_back(d);
                }
            std::vector<int> found;
            for (int i = pixelrows::nextDifference(a.data(), b.data(), 0, count); i < count;
                 i = pixelrows::nextDifference(a.data(), b.data(), i + 1, count))
                found.push_back(i);
            EXPECT_EQ(found, expected) << count << " pixels";
        }
}
