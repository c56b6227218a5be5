// The one rule for names that become file paths or command words, over the names the sample disc and the
// scripts use and the ones that would reach beyond their folder or split a command.
#include "core/com_names.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(ComNames, OneRuleDecidesWhichNamesAreSafe)
{
    struct Case
    {
        const char* name;
        bool plain, inFolder, quoted;
    } cases[] = {
        // Names the sample disc and its scripts use: zones, maps, shocks, aliases, scripts, saves.
        {"common", true, true, true},
        {"code_post_gfx", true, true, true},
        {"sample_level", true, true, true},
        {"sample_yard", true, true, true},
        {"hold_breath", true, true, true},
        {"sample_crate_risen", true, true, true},
        {"aitype_sample_yard_ally", true, true, true},
        {"savegame.svg", true, true, true},
        {"0/savegame.svg", false, true, true},
        {"Mixed_Case-2.v1", true, true, true},
        // The engine's built-in names.
        {"$default", true, true, true},
        {"$", false, false, true},
        {"a$b", false, false, true},
        {"$/x", false, false, true},
        // Nothing to name; the empty chat text is still a text.
        {"", false, false, true},
        // Out of the folder, into another or onto another drive.
        {"..", false, false, true},
        {"a..b", false, false, true},
        {"../common", false, false, true},
        {"0/../x", false, false, true},
        {"/abs", false, false, true},
        {"dir/", false, false, true},
        {"a//b", false, false, true},
        {"a\\b", false, false, true},
        {"c:name", false, false, true},
        // Blanks, separators and quotes that would split or end a command.
        {"two words", false, false, true},
        {"a;quit", false, false, true},
        {"say \"hi\"", false, false, false},
        {"line\nbreak", false, false, false},
        {"cr\rhere", false, false, false},
        {"tab\there", false, false, false},
        {"del\x7f", false, false, false},
        {"percent%s", false, false, true},
        {"star*", false, false, true},
        {"high\xe9", false, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string("name '") + c.name + "'");
        EXPECT_EQ(Com_IsSafeName(c.name, COM_NAME_PLAIN), c.plain);
        EXPECT_EQ(Com_IsSafeName(c.name, COM_NAME_IN_FOLDER), c.inFolder);
        EXPECT_EQ(Com_IsSafeName(c.name, COM_NAME_QUOTED), c.quoted);
    }
    EXPECT_FALSE(Com_IsSafeName(nullptr, COM_NAME_PLAIN));
}
} // namespace
