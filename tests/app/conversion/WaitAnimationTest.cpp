// The pure parts of the wait animation: rounding, the creeping bar value, the wait text and the
// window style.

#include "conversion/ConverterRunner.h"
#include "conversion/WaitAnimation.h"

#include <cfenv>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

TEST(BankersRound, HalvesGoToTheEvenNeighbour)
{
    const std::vector<std::pair<double, qint32>> table = {
        {0.5, 0},   {1.5, 2},       {2.5, 2},      {3.5, 4},       {-0.5, 0},  {-1.5, -2},
        {-2.5, -2}, {2.4999, 2},    {2.5001, 3},   {0.0, 0},       {100.0, 100}, {99.5, 100},
        {0.25, 0},  {0.8333, 1},    {130.33, 130}, {61.5, 62},     {62.5, 62},
    };
    for (const auto& [input, expected] : table)
        EXPECT_EQ(BankersRound(input), expected) << input;
}

TEST(BankersRound, HoldsValuesOutsideTheIntegerRangeAtItsEnds)
{
    EXPECT_EQ(BankersRound(1e12), std::numeric_limits<qint32>::max());
    EXPECT_EQ(BankersRound(-1e12), std::numeric_limits<qint32>::min());
    EXPECT_EQ(BankersRound(std::numeric_limits<double>::infinity()), std::numeric_limits<qint32>::max());
    EXPECT_EQ(BankersRound(std::nan("")), 0);
}

TEST(BankersRound, IgnoresAChangedRoundingMode)
{
    const int previous = std::fegetround();
    std::fesetround(FE_UPWARD);
    const qint32 rounded = BankersRound(2.5);
    const int after = std::fegetround();
    std::fesetround(previous);
    EXPECT_EQ(rounded, 2);
    EXPECT_EQ(after, FE_UPWARD);
}

TEST(CreepingBarValue, StepsAndStopsWithinTheDocumentsShare)
{
    struct Case {
        qint32 value;
        std::optional<qint32> count;
        int steps;
        double expected;
    };
    const std::vector<Case> table = {
        // 4 documents: a step of R(2.5) = 2, stopping at R(25 + 50 - 2) = 73.
        {50, 4, 0, 50}, {50, 4, 1, 52}, {50, 4, 2, 54}, {50, 4, 11, 72}, {50, 4, 12, 73}, {50, 4, 100, 73},
        // 20 or more documents: a step of R(0.5) = 0 or less, the value never moves.
        {0, 20, 5, 0}, {10, 25, 3, 10}, {10, 40, 1000, 10},
        // 8 documents: step R(1.25) = 1; the limit R(61.5) = 62 and R(62.5) = 62 round to even.
        {50, 8, 20, 62}, {51, 8, 20, 62},
        // 3 documents from 0: step 3, limit R(30.33) = 30.
        {0, 3, 10, 30}, {0, 3, 11, 30},
        // No count: a tenth of what is left, stopping one step short of 100.
        {40, std::nullopt, 0, 40}, {40, std::nullopt, 1, 46}, {40, std::nullopt, 9, 94}, {40, std::nullopt, 10, 94},
        {95, std::nullopt, 4, 95},
        // A count that cannot give a share counts as no count.
        {40, 0, 1, 46}, {40, -3, 1, 46},
        // The bar never leaves 0..100, whatever the caller passed.
        {100, std::nullopt, 3, 100}, {100, 4, 5, 100}, {100, 3, 1, 100}, {150, std::nullopt, 2, 100},
        {-10, std::nullopt, 0, 0},
    };
    for (const Case& c : table) {
        EXPECT_DOUBLE_EQ(CreepingBarValue(c.value, c.count, c.steps), c.expected)
            << "value " << c.value << ", count " << (c.count ? std::to_string(*c.count) : "none")
            << ", steps " << c.steps;
    }
}

TEST(WaitText, AddsTheCounterToTheCallersText)
{
    EXPECT_EQ(WaitText(QStringLiteral("Processing: cat.psd"), 0),
              QStringLiteral("Processing: cat.psd, Please wait.. 0"));
    EXPECT_EQ(WaitText(QString(), 7), QStringLiteral("Please wait.. 7"));
    EXPECT_EQ(WaitText(QStringLiteral("x"), 1234), QStringLiteral("x, Please wait.. 1234"));
}

TEST(EffectiveWindowStyle, KeepsZeroToSixAndFallsBackToSix)
{
    const std::vector<std::pair<std::optional<int>, int>> table = {
        {std::nullopt, 6}, {0, 0}, {1, 1}, {3, 3}, {6, 6}, {-1, 6}, {7, 6},
        {std::numeric_limits<int>::min(), 6}, {std::numeric_limits<int>::max(), 6},
    };
    for (const auto& [style, expected] : table)
        EXPECT_EQ(EffectiveWindowStyle(style), expected) << (style ? *style : -999);
}
