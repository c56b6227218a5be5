// The objective and marker records read from their config strings, and the objectives panel: the list
// with its checkboxes, colours, empty lines and rule, its fade, the header and the word wrap.
#include "hud_compass_fixture.h"

#include "cgame/cg_servercmd_services.h"
#include "core/localization.h"
#include "game/g_configstring_index.h"
#include "hud/cg_objectives.h"
#include "ui/ui_draw.h"

#include <cstring>

namespace
{
// Parse and Marker write a config string and then run its parser by hand, while List and Draw
// return what was painted as log lines. Tests of the painting skip the parser and fill the slots
// of cg() directly.
class ObjectivesTest : public HudCompassTest
{
  protected:
    // Returns the live slot, not a copy, so a reference taken from the first call shows the result
    // of later parses of the same slot.
    objectiveInfo_t& Parse(int slot, const char* text)
    {
        SetConfigString(CS_OBJECTIVES + slot, text);
        CG_ParseObjectiveChange(0, CS_OBJECTIVES + slot);
        return cg().objectives[slot];
    }
    markerInfo_t& Marker(int slot, const char* text)
    {
        SetConfigString(CS_BATTLEMAP_MARKERS + slot, text);
        CG_ParseAddMarker(0, CS_BATTLEMAP_MARKERS + slot);
        return cg().markers[slot];
    }
    // The order matters: the number is set, made current if it was held back as latched, and then
    // taken over by SEH_UpdateCurrentLanguage.
    static void SetLanguage(int language)
    {
        SEH_InitLanguage();
        Dvar_SetIntByName("loc_language", language);
        Dvar_MakeLatchedValueCurrent(Dvar_FindVar("loc_language"));
        SEH_UpdateCurrentLanguage();
    }
    void TearDown() override
    {
        // The language must not leak into later tests, as it changes where words wrap. It is put
        // back before the base class tears down, because SetLanguage still needs the dvars.
        if (Language_IsAsian())
            SetLanguage(0);
        HudCompassTest::TearDown();
    }
    // Paints the list with 16-unit checkboxes at (100, 100).
    std::vector<std::string> List() { return Draw(CG_OBJECTIVE_LIST, 100.0f, 100.0f, 16.0f, 16.0f); }
};
} // namespace

TEST_F(ObjectivesTest, AnObjectiveRecordFollowsItsConfigString)
{
    // Position 0 has an origin alone, position 1 an entity alone and position 2 both, so the
    // checks below cover each source and which one wins.
    objectiveInfo_t& o =
        Parse(2, "\\state\\1\\str\\Take the bridge\\org0\\1 2 3\\ent1\\7\\org2\\4 5 6\\ent2\\9"
                 "\\icon\\3");
    EXPECT_EQ(o.state, OBJST_ACTIVE);
    EXPECT_STREQ(o.string, "Take the bridge");
    EXPECT_FLOAT_EQ(o.origin[0][2], 3.0f);
    // An origin marks its position by the entity number -1; a position taken from an entity keeps
    // a zero origin instead.
    EXPECT_EQ(o.centNum[0], -1);
    EXPECT_EQ(o.centNum[1], 7);
    EXPECT_FLOAT_EQ(o.origin[1][0], 0.0f);
    EXPECT_FLOAT_EQ(o.origin[2][1], 5.0f); // an origin beats an entity of the same number
    EXPECT_EQ(o.centNum[2], -1);
    EXPECT_EQ(o.icon, 3);
    // Never having been current, the objective has no ring time, which is written as -1.
    EXPECT_EQ(o.ringTime, -1);

    // Turning current rings; staying current keeps the ring time unless "ring" changes.
    cg().time = 20000;
    EXPECT_EQ(Parse(2, "\\state\\4\\str\\Take the bridge").ringTime, 20000);
    cg().time = 21000;
    EXPECT_EQ(Parse(2, "\\state\\4\\str\\Hold the bridge").ringTime, 20000);
    EXPECT_STREQ(o.string, "Hold the bridge");
    // A record is read whole: the icon 3 of the first string does not survive a string that has no
    // "icon" key.
    EXPECT_EQ(o.icon, 0);
    cg().time = 22000;
    // The strings before had no "ring" key, so the 1 here is a change and rings at 22000. The same
    // 1 at 23000 is no change and leaves the time alone.
    EXPECT_EQ(Parse(2, "\\state\\4\\ring\\1").ringTime, 22000);
    cg().time = 23000;
    EXPECT_EQ(Parse(2, "\\state\\4\\ring\\1").ringTime, 22000);
    // Leaving the current state keeps the old ring time. Coming back to it rings anew at 24000,
    // although "ring" is still 1.
    EXPECT_EQ(Parse(2, "\\state\\1\\ring\\1").ringTime, 22000);
    cg().time = 24000;
    EXPECT_EQ(Parse(2, "\\state\\4\\ring\\1").ringTime, 24000);

    // Cleared by an empty string, and by a state the server does not write.
    for (const char* text : {"", "\\state\\99\\str\\x\\org0\\1 1 1", "\\str\\no state"})
    {
        // Text, origin 3, entity 4, ring toggle and icon are filled again before each clearing
        // string, so a field that the clearing misses shows up as a leftover.
        Parse(2, "\\state\\1\\str\\x\\org3\\1 1 1\\ent4\\5\\ring\\1\\icon\\2");
        Parse(2, text);
        EXPECT_EQ(o.state, OBJST_EMPTY) << text;
        EXPECT_STREQ(o.string, "") << text;
        EXPECT_FLOAT_EQ(o.origin[3][0], 0.0f) << text;
        EXPECT_EQ(o.centNum[4], -1) << text;
        EXPECT_EQ(o.ringTime, -1) << text;
        EXPECT_EQ(o.ringToggle, 0) << text;
        EXPECT_EQ(o.icon, 0) << text;
    }
}

TEST_F(ObjectivesTest, AMarkerKeepsItsKindWithoutEitherPositionAndItsScaleDefaultsToOne)
{
    // The reference m stays on slot 1 while the later Marker calls rewrite it, so each check sees
    // what the new string changed and what it left.
    markerInfo_t& m = Marker(1, "\\ent\\12\\shader\\marker_a\\scale\\2.5");
    EXPECT_EQ(m.state, MRKST_ACTIVE_ENTITY);
    EXPECT_EQ(m.entityNum, 12);
    EXPECT_STREQ(m.shader, "marker_a");
    EXPECT_FLOAT_EQ(m.scale, 2.5f);
    Marker(1, "\\vec\\1 2 3\\shader\\marker_b");
    EXPECT_EQ(m.state, MRKST_ACTIVE_VECTOR);
    EXPECT_FLOAT_EQ(m.vector[1], 2.0f);
    EXPECT_STREQ(m.shader, "marker_b");
    EXPECT_FLOAT_EQ(m.scale, 1.0f); // no "scale": back to 1
    Marker(1, "\\shader\\marker_c\\scale\\0.5");
    EXPECT_EQ(m.state, MRKST_ACTIVE_VECTOR); // neither "ent" nor "vec": kind and material stay
    EXPECT_STREQ(m.shader, "marker_b");
    EXPECT_FLOAT_EQ(m.scale, 0.5f);
    // 1100 letters are cut to 1023, which with the terminator makes 1024 bytes.
    const std::string longName = "\\ent\\1\\shader\\" + std::string(1100, 'm');
    Marker(1, longName.c_str());
    EXPECT_EQ(std::strlen(m.shader), 1023u);
    Marker(1, "");
    EXPECT_EQ(m.state, MRKST_EMPTY);
}

TEST_F(ObjectivesTest, AllSlotsAreReadAtStartAndNumbersOutsideTheRangesWriteNothing)
{
    for (int i = 0; i < 16; ++i)
        SetConfigString(CS_OBJECTIVES + i, ("\\state\\1\\str\\objective " + std::to_string(i)).c_str());
    for (int i = 0; i < 8; ++i)
        SetConfigString(CS_BATTLEMAP_MARKERS + i, ("\\vec\\0 0 " + std::to_string(i)).c_str());
    // The neighbours just outside both ranges hold well-formed records, so a reader that went one
    // too far would have something to write.
    SetConfigString(CS_OBJECTIVES - 1, "\\state\\1\\str\\friend overlay");
    SetConfigString(CS_BATTLEMAP_MARKERS + 8, "\\ent\\3");
    CG_ParseAllObjectives(0);
    CG_ParseAllMarkers(0);
    EXPECT_STREQ(cg().objectives[15].string, "objective 15");
    EXPECT_FLOAT_EQ(cg().markers[7].vector[2], 7.0f);
    // Copied after the bulk reads and compared byte by byte, so a stray write anywhere in cg_s is
    // caught, not just one in the two arrays. The four calls try one number below and one past the
    // end of each range.
    const cg_s before = cg();
    CG_ParseObjectiveChange(0, CS_OBJECTIVES - 1);
    CG_ParseObjectiveChange(0, CS_OBJECTIVES + 16);
    CG_ParseAddMarker(0, CS_BATTLEMAP_MARKERS - 1);
    CG_ParseAddMarker(0, CS_BATTLEMAP_MARKERS + 8);
    EXPECT_EQ(std::memcmp(&before, &cg(), sizeof(cg_s)), 0);
}

TEST_F(ObjectivesTest, TheListDrawsEachShownStateWithItsCheckboxColourAndLine)
{
    // With the scores shown the panel needs no recent notify, so it is painted at full strength.
    cg().showScores = 1;
    const struct
    {
        objectiveState_t state;
        const char* text;
    } slots[] = {{OBJST_ACTIVE, "Alpha"}, {OBJST_INVISIBLE, "Hidden"}, {OBJST_CURRENT, "Bravo"},
                 {OBJST_DONE, "Charlie"}, {OBJST_FAILED, "Delta"},     {OBJST_EMPTY, "Echo"}};
    for (int i = 0; i < 6; ++i)
    {
        cg().objectives[i].state = slots[i].state;
        I_strncpyz(cg().objectives[i].string, slots[i].text, 1024);
    }
    const std::vector<std::string> log = List();
    EXPECT_EQ(TextsOf(log), (std::vector<std::string>{"Alpha", "Bravo", "Charlie", "Delta"}));
    const float textHeight = static_cast<float>(UI_TextHeight(font_, 0.3f));
    // A line is as tall as the larger of checkbox and text, plus 4 units. A text 16 units high or
    // less gives 20.
    const float line = 4.0f + std::max(16.0f, textHeight);
    const LoggedText alpha = TextLineOf(log, "Alpha");
    const LoggedText bravo = TextLineOf(log, "Bravo");
    const LoggedText delta = TextLineOf(log, "Delta");
    EXPECT_FLOAT_EQ(alpha.x, 128.0f); // after the checkbox and a 12-unit gap
    // The text is centred on the checkbox and rounded to a whole unit: a height of 11 gives 97.5,
    // which becomes 98.
    EXPECT_FLOAT_EQ(alpha.y, std::floor(100.0f + 0.5f * (textHeight - 16.0f) + 0.5f));
    // The text positions are rounded while the line height is not, hence the tolerance of one
    // unit.
    EXPECT_NEAR(bravo.y - alpha.y, 2.0f * line, 1.0f); // the invisible one leaves an empty line
    EXPECT_NEAR(delta.y - alpha.y, 4.0f * line, 1.0f);
    const struct
    {
        const char* material;
        float rgb;
        // The box is drawn upwards from the list's y, so the first top is 100 - 16 = 84. The
        // multiples of the line are the slot numbers 0, 2, 3 and 4, as the invisible slot 1 keeps
        // its place.
        float y;
    } boxes[] = {{"checkbox_active", 0.6f, 84.0f},
                 {"checkbox_current", 1.0f, 84.0f + 2.0f * line},
                 {"checkbox_done", 0.35f, 84.0f + 3.0f * line},
                 {"checkbox_fail", 0.4f, 84.0f + 4.0f * line}};
    for (const auto& box : boxes)
    {
        const auto pics = PicsOf(log, box.material);
        ASSERT_EQ(pics.size(), 1u) << box.material;
        EXPECT_FLOAT_EQ(pics[0].numbers[1], box.y) << box.material;
        EXPECT_COLOR_BYTE(pics[0].rgba[0], box.rgb) << box.material;
        EXPECT_COLOR_BYTE(pics[0].rgba[3], 1.0f) << box.material;
    }
    EXPECT_COLOR_BYTE(TextLineOf(log, "Delta").rgba[1], 0.3f);
    // The rule beside the checkboxes, one pixel wide, from above the first text to the last one, in the
    // colour of the last objective.
    const auto rule = PicsOf(log, "white");
    ASSERT_EQ(rule.size(), 1u);
    // The checkbox ends at 116 and the text starts at 128. A rule one unit wide in that gap of 12
    // leaves 5.5 on either side, so it starts at 121.5.
    EXPECT_FLOAT_EQ(rule[0].numbers[0], 116.0f + 0.5f * 11.0f);
    EXPECT_FLOAT_EQ(rule[0].numbers[1], 100.0f - textHeight);
    EXPECT_FLOAT_EQ(rule[0].numbers[2], 1.0f);
    // The lower end is the last text's position before rounding.
    EXPECT_FLOAT_EQ(rule[0].numbers[1] + rule[0].numbers[3],
                    100.0f + 4.0f * line + 0.5f * (textHeight - 16.0f));
    EXPECT_COLOR_BYTE(rule[0].rgba[0], 0.4f);
}

TEST_F(ObjectivesTest, ANewlineAndTheWrapWidthBreakAnObjectiveIntoLines)
{
    cg().showScores = 1;
    cg().objectives[0].state = OBJST_CURRENT;
    // 60 letters without a space: cut at the 53rd; then a new line after the newline.
    Dvar_SetIntByName("cg_objectiveListWrapCountStandard", 640);
    // Both widths are set alike, so the screen's shape has no say in this half of the test.
    Dvar_SetIntByName("cg_objectiveListWrapCountWidescreen", 640);
    const std::string text = std::string(60, 'x') + "\nReach the farm";
    I_strncpyz(cg().objectives[0].string, text.c_str(), 1024);
    EXPECT_EQ(TextsOf(List()),
              (std::vector<std::string>{std::string(52, 'x'), "xxxxxxxx", "Reach the farm"}));
    // The wrap width in virtual pixels follows the screen's shape.
    I_strncpyz(cg().objectives[0].string, "Reach the farm before the night falls", 1024);
    // A width equal to the text up to "night" still holds that word, and one less pushes it to the
    // next line. The space after the last word stays on the line without counting against the
    // width.
    const int upToNight = UI_TextWidth("Reach the farm before the night", 0, font_, 0.3f);
    Dvar_SetIntByName("cg_objectiveListWrapCountStandard", upToNight);
    Dvar_SetIntByName("cg_objectiveListWrapCountWidescreen", upToNight - 1);
    cgsArray[0].viewAspect = 1.25f;
    EXPECT_EQ(TextsOf(List()), (std::vector<std::string>{"Reach the farm before the night ", "falls"}));
    cgsArray[0].viewAspect = 16.0f / 9.0f;
    EXPECT_EQ(TextsOf(List()), (std::vector<std::string>{"Reach the farm before the ", "night falls"}));
}

TEST_F(ObjectivesTest, TheWordWrapBreaksAfterSpacesOrAnywhereInAsianLanguages)
{
    // The count is in letters, not bytes, and includes the spaces the line ends with but not a
    // newline. "aaa bbb" at 5 goes back to the space and takes 4; "a    b" at 3 takes all four
    // spaces, so 5. A limit of 0 still takes one letter, so a caller looping over the rest moves
    // on. Of three two-byte letters at 2, one letter of two bytes is left.
    const struct
    {
        bool asian;
        const char* text;
        int maxChars;
        int count;
        const char* rest; // null: the rest fits
    } cases[] = {
        {false, "aaa bbb", 5, 4, "bbb"}, {false, "abcdefgh", 5, 5, "fgh"},
        {false, "ab\ncd", 10, 2, "cd"},  {false, "abc", 10, 3, nullptr},
        {false, "a    b", 3, 5, "b"},    {false, "ab", 0, 1, "b"},
        {true, "aaa bbb", 5, 5, "bb"},   {true, "\x82\xA0\x82\xA0\x82\xA0", 2, 2, "\x82\xA0"},
    };
    for (const auto& c : cases)
    {
        SetLanguage(c.asian ? 11 : 0);
        // Starts at -1, a count no case expects, so a call that leaves it unwritten fails.
        int count = -1;
        // Without a font the width plays no part and the letter limit alone breaks the line.
        const char* rest = CG_WordWrap(c.text, nullptr, 0.3f, c.maxChars, 0, &count);
        EXPECT_EQ(count, c.count) << c.text;
        if (c.rest)
            EXPECT_STREQ(rest, c.rest) << c.text;
        else
            EXPECT_EQ(rest, nullptr) << c.text;
    }
    // With a font the width decides: the letter that crosses it ends the line at the last space.
    SetLanguage(0);
    int count = 0;
    // One unit short of "aaa b", so the first b crosses the edge and the line falls back to "aaa "
    // with its 4 letters. The limit of 100 letters is never reached.
    const int width = UI_TextWidth("aaa b", 0, font_, 0.3f) - 1;
    EXPECT_STREQ(CG_WordWrap("aaa bbb", font_, 0.3f, 100, width, &count), "bbb");
    EXPECT_EQ(count, 4);
}

TEST_F(ObjectivesTest, ThePanelFadesAfterANotifyAndNeverDrawsWithTheHudHidden)
{
    cg().objectives[0].state = OBJST_ACTIVE;
    I_strncpyz(cg().objectives[0].string, "Alpha", 1024);
    EXPECT_TRUE(List().empty()); // never notified
    // The fade is linear over 300 ms: after 150 the alpha is 0.5, and at 300 the list is no longer
    // drawn at all.
    cg().scoreFadeTime = cg().time - 150;
    EXPECT_COLOR_BYTE_NEAR(TextLineOf(List(), "Alpha").rgba[3], 0.5f, 1e-3f);
    const std::vector<std::string> header = Draw(CG_OBJECTIVE_HEADER, 100.0f, 50.0f, 16.0f, 16.0f);
    EXPECT_COLOR_BYTE_NEAR(TextLineOf(header, "CGAME_MISSIONOBJECTIVES").rgba[3], 0.5f, 1e-3f);
    ASSERT_EQ(PicsOf(header, "white").size(), 1u); // the rule under the header, across the safe area
    EXPECT_FLOAT_EQ(PicsOf(header, "white")[0].numbers[0], 100.0f);
    EXPECT_FLOAT_EQ(PicsOf(header, "white")[0].numbers[1], 52.0f);
    EXPECT_FLOAT_EQ(PicsOf(header, "white")[0].numbers[3], 2.0f);
    cg().scoreFadeTime = cg().time - 300;
    EXPECT_TRUE(List().empty());
    // Showing the scores overrides a fade that has run out.
    cg().showScores = 1;
    EXPECT_FALSE(List().empty());
    // showScores is still 1 here, so the empty logs come from the pause with cg_drawpaused off and
    // not from the fade.
    Dvar_SetIntByName("cl_paused", 1);
    Dvar_SetBoolByName("cg_drawpaused", false);
    for (int id : {CG_OBJECTIVE_HEADER, CG_OBJECTIVE_LIST, CG_OBJECTIVE_BACKDROP, CG_PAUSED_MENU_LINE})
        EXPECT_TRUE(Draw(id).empty()) << id;
    // The pause is lifted first, so that the last check is empty because of the invisible
    // objective alone.
    Dvar_SetIntByName("cl_paused", 0);
    // With nothing to show, no rule either.
    cg().objectives[0].state = OBJST_INVISIBLE;
    EXPECT_TRUE(List().empty());
}
