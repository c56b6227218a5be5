// The verdict the summary prints beside a ratio: a goal's wording decides which side of its bound passes.
#include "ratio_report.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Checks GoalVerdict against a table of goal texts and medians, then that a goal with no bound, or
// no goal at all, gives null.
TEST(GoalVerdictTest, EachWordingJudgesItsSideOfTheBound)
{
    struct Case
    {
        const char* goal;
        double median;
        const char* verdict;
    };
    // Medians equal to the bound tell inclusive wordings from strict ones: 1.0 meets "<= 1.0" but
    // misses "< 1.0".
    const Case cases[] = {
        {"at least 5", 5.0, "met"},      {"at least 5", 4.9, "MISSED"},  {"1.0 or more", 1.136, "met"},
        {"1.0 or more", 0.9, "MISSED"},  {"at most 1", 1.0, "met"},      {"at most 1", 1.2, "MISSED"},
        {"under 4", 4.0, "MISSED"},      {"under 4", 3.9, "met"},        {"above 2", 2.0, "MISSED"},
        {"<= 1.0", 1.0, "met"},          {"< 1.0", 1.0, "MISSED"},       {">= 3", 3.0, "met"},
        {"under 1 %", 0.5, "met"},       {"well under 100", 101, "MISSED"},
    };
    // EXPECT_STREQ compares the text, not the pointers, and a failed row does not stop the rows
    // after it.
    for (const Case& c : cases)
        EXPECT_STREQ(bench::GoalVerdict(c.goal, c.median), c.verdict) << c.goal << " at " << c.median;
    EXPECT_EQ(bench::GoalVerdict("none given", 1.0), nullptr);
    EXPECT_EQ(bench::GoalVerdict(nullptr, 1.0), nullptr);
}
} // namespace
