/*
 * Compares the grain TubeGrain writes for a row of pixels with a plain reference: a second
 * juce::Random from the same seed, drawn once per visible pixel from left to right. Each case runs
 * with the vector path on and off, and both must match the reference exactly. Two cases compute
 * their seed backwards, so that a chosen draw lands on a value that rounds to one.
 */
#include "editor/TubeGrain.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr int W = TubeGrain::width;
constexpr uint64_t stateMask = 0xffffffffffffull;

// The seed whose draw number `index` (from 0) comes from `state`: the
// generator stepped back, by the multiplier's inverse modulo 2^48.
juce::int64 seedDrawingStateAt(uint64_t state, int index)
{
    // juce::Random steps its state as s * a + 11 modulo 2^48, so one step back is (s - 11) times
    // the inverse of a.
    const uint64_t a = 0x5deece66dull;
    uint64_t inverse = a; // Newton's iteration doubles the bits that are right
    // An odd number is its own inverse modulo 8, so 3 bits are right at the start, then 6, 12, 24
    // and 48.
    for (int i = 0; i < 6; ++i)
        inverse = inverse * (2u - a * inverse);
    // Runs index + 1 times: draw 0 already comes from the state after one step.
    for (int i = 0; i <= index; ++i)
        state = ((state - 11u) * inverse) & stateMask;
    return (juce::int64)state;
}

struct GrainCase
{
    const char* name;
    std::function<bool(int)> visible; // by column
    juce::int64 seed = 1234567;
};

// Whole runs and groups of eight, runs of every length around a group, a
// row torn by a glitch, scattered pixels, and a draw that rounds to 1.
const GrainCase grainCases[]{
    {"WholeRow", [](int) { return true; }},
    {"FaceWidthRun", [](int c) { return c >= 13 && c < 338; }},
    {"Clear", [](int) { return false; }},
    {"OnePixel", [](int c) { return c == 200; }},
    {"RunOfSeven", [](int c) { return c >= 40 && c < 47; }},
    {"RunOfEight", [](int c) { return c >= 40 && c < 48; }},
    {"RunOfNine", [](int c) { return c >= 40 && c < 49; }},
    {"RunOfSeventeen", [](int c) { return c >= 40 && c < 57; }},
    {"RunToTheRightEdge", [](int c) { return c >= 300; }},
    {"TornRow", [](int c) { return (c >= 10 && c < 120) || (c >= 127 && c < 340); }},
    {"EveryThirdPixel", [](int c) { return c % 3 == 0; }},
    {"DrawOfOneInAGroup", [](int c) { return c >= 20 && c < 300; }, seedDrawingStateAt(0xffffffffff00ull, 5)},
    {"DrawOfOneInTheTail", [](int c) { return c >= 20 && c < 39; },
     seedDrawingStateAt(0xfffffffffff0ull, 17)},
};

class TubeGrainRows : public ::testing::TestWithParam<std::tuple<GrainCase, bool>>
{
};

TEST_P(TubeGrainRows, GiveEachVisiblePixelTheNextDrawInOrderAndHandTheGeneratorBack)
{
    const auto& [testCase, vectorPath] = GetParam();
    std::vector<uint32_t> work((size_t)W);
    // Visible alpha runs from 0xff down to 0x3f, while hidden pixels keep a colour at alpha 0, so
    // alpha alone must decide.
    for (int c = 0; c < W; ++c)
        work[(size_t)c] = testCase.visible(c) ? 0xff102030u - (uint32_t)(c % 5) * 0x30000000u : 0x00405060u;

    juce::Random random(testCase.seed), expected(testCase.seed);
    // Lies outside the grain's range of -4.5 to 4.5, so a column left unwritten shows up.
    std::vector<float> grain((size_t)W, -100.0f);
    {
        TubeGrain tubeGrain(random, vectorPath);
        for (int pass = 0; pass < 2; ++pass) // the generator runs on from row to row
        {
            const auto [first, end] = tubeGrain.row(work.data(), grain.data());
            int wantFirst = 0, wantEnd = W;
            while (wantFirst < W && !testCase.visible(wantFirst))
                ++wantFirst;
            // For a clear row both ends are expected at W.
            while (wantEnd > wantFirst && !testCase.visible(wantEnd - 1))
                --wantEnd;
            EXPECT_EQ(first, wantFirst);
            EXPECT_EQ(end, wantEnd);
            for (int c = 0; c < W; ++c)
            {
                const float want = testCase.visible(c) ? 9.0f * (expected.nextFloat() - 0.5f) : 0.0f;
                ASSERT_EQ(grain[(size_t)c], want) << "column " << c << ", row " << pass;
            }
        }
    }
    // Compared after tubeGrain has gone out of scope; one draw too many or too few would leave a
    // different seed.
    EXPECT_EQ(random.getSeed(), expected.getSeed());
}

INSTANTIATE_TEST_SUITE_P(Rows, TubeGrainRows,
                         ::testing::Combine(::testing::ValuesIn(grainCases), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<GrainCase, bool>>& named) {
                             return std::string(std::get<0>(named.param).name) +
                                    (std::get<1>(named.param) ? "Vector" : "Portable");
                         });

TEST(TubeGrain, TheDrawThatRoundsToOneIsHeldBelowIt)
{
    // The top 32 bits of this state are all ones, which round to 2^32 as a float and would divide
    // to exactly 1.
    juce::Random random(seedDrawingStateAt(0xffffffffff00ull, 0));
    EXPECT_EQ(random.nextFloat(), 1.0f - std::numeric_limits<float>::epsilon());
}
} // namespace
