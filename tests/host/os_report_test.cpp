// The report hook: every OSReport reaches it formatted, whole up to its limit, and a hook hands back the
// one it replaced.
#include "host/os/os_control.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
std::vector<std::string> g_lines;

void Record(const char* text)
{
    g_lines.push_back(text);
}

TEST(OSReportHook, SeesEachReportFormattedAndCutAtItsLimit)
{
    g_lines.clear();
    EXPECT_EQ(OSHostSetReportHook(Record), nullptr);
    OSReport("GP: hi: %d, low: %d\n", 0, 1);
    const std::string longText(OS_HOST_REPORT_MAX + 50, 'x');
    OSReport("%s", longText.c_str());
    EXPECT_EQ(OSHostSetReportHook(nullptr), Record);
    OSReport("not seen\n");
    ASSERT_EQ(g_lines.size(), 2u);
    EXPECT_EQ(g_lines[0], "GP: hi: 0, low: 1\n");
    EXPECT_EQ(g_lines[1], longText.substr(0, OS_HOST_REPORT_MAX - 1));
}
} // namespace
