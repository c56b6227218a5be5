// The player's script fields from level scripts: plain members and flag bits written and read, the
// read-only fields refused, and the fields with their own conversions (session state, spectated client,
// archive time in seconds, icons by name, the name with its clan tag) with their errors.
#include "g_script_fixture.h"

#include "game/g_configstring_index.h"
#include "server/server.h"

#include <cstring>

namespace
{
// Runs short level scripts with the player as self, then compares three things: the values the
// script passed to record(), the runtime errors it raised, and the fields of client_ or the entity
// behind them.
class GClientFieldsTest : public GameScriptTest
{
  protected:
    gentity_s* Player() { return &g_entities[0]; }

    // Runs main with the player as self.
    void Run(const std::string& body) { RunLevel("main()\n{\n" + body + "}\n", Player()); }
};

TEST_F(GClientFieldsTest, PlainMembersAndFlagBitsAreWrittenAndRead)
{
    // A bit that belongs to neither script field. It has to survive the writes to nolean and
    // nopronerotation, which share pm_flags with it.
    client_.ps.pm_flags = 0x40;
    Run("  self.downs = 1; self.revives = 2; self.headshots = 3; self.kills = 4; self.assists = 5;\n"
        "  self.score = 6; self.psoffsettime = -70; self.nolean = 1; self.nopronerotation = 1;\n"
        "  record(self.downs, self.revives, self.headshots, self.kills, self.assists, self.score,\n"
        "         self.psoffsettime, self.nolean, self.nopronerotation);\n"
        "  self.nolean = 0;\n"
        "  record(self.nolean, self.nopronerotation);\n");
    // The second entry shows that clearing nolean leaves nopronerotation set, although both live
    // in the same word.
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>({"1 2 3 4 5 6 -70 1 1", "0 1"}));
    EXPECT_TRUE(RuntimeErrors().empty()) << PrintHistory();
    const clientSession_t& sess = client_.sess;
    EXPECT_EQ(sess.downs, 1);
    EXPECT_EQ(sess.revives, 2);
    EXPECT_EQ(sess.headshots, 3);
    EXPECT_EQ(sess.kills, 4);
    EXPECT_EQ(sess.assists, 5);
    EXPECT_EQ(sess.score, 6);
    EXPECT_EQ(sess.psOffsetTime, -70);
    // What remains is the preset 0x40 and the bit of nopronerotation. The bit of nolean was set
    // and then cleared.
    EXPECT_EQ(client_.ps.pm_flags, 0x40 | 0x8000000) << "only the fields' own bits change";
}

TEST_F(GClientFieldsTest, ReadOnlyFieldsRefuseAssignmentAndStillRead)
{
    // With this bit set usingturret reads 1, so the refused assignment of 0 would show in the
    // record if it had gone through.
    client_.ps.eFlags = 0x100; // on a turret
    std::strcpy(client_.sess.cs.name, "Sam");
    Run("  self.usingturret = 0; self.usingvehicle = 1; self.pers = 3; self.playername = \"x\";\n"
        "  record(self.usingturret, self.usingvehicle, self.playername);\n");
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>({"1 0 Sam"}));
    // A refused assignment raises an error but does not end the script: all four errors arrive in
    // order and the record() after them still runs.
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>({
                                   "player field usingturret is read-only",
                                   "player field usingvehicle is read-only",
                                   "player field pers is read-only",
                                   "player field playername is read-only",
                               }));
    EXPECT_EQ(client_.ps.eFlags, 0x100);
}

TEST_F(GClientFieldsTest, PlayerNameCarriesTheClanTagCutTo37Characters)
{
    struct Case
    {
        const char* clan;
        const char* name;
        const char* expected;
    };
    // An empty tag adds no brackets. In the last row "[ABCDEFG]" takes 9 of the 37 characters,
    // which leaves 28 for the name: the 26 letters and "01".
    const Case cases[] = {
        {"", "Sam", "Sam"},
        {"AB", "Sam", "[AB]Sam"},
        {"ABCDEFG", "abcdefghijklmnopqrstuvwxyz01234", "[ABCDEFG]abcdefghijklmnopqrstuvwxyz01"},
    };
    // The script is loaded once and its handle is run again for each case, so only the names in
    // the client record change between runs.
    const int main = LoadLevel("main()\n{\n  record(self.playername);\n}\n")[0];
    for (const Case& c : cases)
    {
        std::strcpy(client_.sess.cs.clanAbbrev, c.clan);
        std::strcpy(client_.sess.cs.name, c.name);
        // The log keeps growing across runs, so it is emptied to hold this case's name alone.
        Scr_TestLog().clear();
        RunOn(Player(), main);
        EXPECT_EQ(Scr_TestLog(), std::vector<std::string>({c.expected})) << c.clan << " " << c.name;
    }
}

TEST_F(GClientFieldsTest, ArchiveTimeIsSecondsStoredAsTruncatedMilliseconds)
{
    // 0.0255 seconds is 25.5 milliseconds. The fraction is dropped, not rounded, so 25 is stored
    // and 0.025 is read back.
    Run("  self.archivetime = 0.0255;\n"
        "  record(self.archivetime);\n");
    EXPECT_EQ(client_.sess.archiveTime, 25);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>({"0.025"}));
}

TEST_F(GClientFieldsTest, SessionStateTakesTheFourNamesAndTheIntermissionTogglesTheTeleportBit)
{
    // The second "intermission" is not recorded, so six assignments give five entries. The names
    // are case-sensitive: "Dead" is refused and the last record still reads "playing".
    Run("  self.sessionstate = \"dead\"; record(self.sessionstate);\n"
        "  self.sessionstate = \"spectator\"; record(self.sessionstate);\n"
        "  self.sessionstate = \"intermission\"; record(self.sessionstate);\n"
        "  self.sessionstate = \"intermission\";\n"
        "  self.sessionstate = \"playing\"; record(self.sessionstate);\n"
        "  self.sessionstate = \"Dead\"; record(self.sessionstate);\n");
    EXPECT_EQ(Scr_TestLog(),
              std::vector<std::string>({"dead", "spectator", "intermission", "playing", "playing"}));
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>({"'Dead' is an illegal sessionstate string. Must be "
                                                         "playing, dead, spectator, or intermission."}));
    EXPECT_EQ(client_.sess.sessionState, SESS_STATE_PLAYING);
    EXPECT_EQ(client_.ps.eFlags & 0x2, 0) << "two intermissions flip the bit twice";
}

TEST_F(GClientFieldsTest, OneIntermissionFlipsTheTeleportBit)
{
    // Starting with the bit set tells a toggle from a plain set: one intermission must clear it.
    client_.ps.eFlags = 0x2;
    Run("  self.sessionstate = \"intermission\";\n");
    EXPECT_EQ(client_.ps.eFlags, 0);
    EXPECT_EQ(client_.sess.sessionState, SESS_STATE_INTERMISSION);
}

TEST_F(GClientFieldsTest, SpectatorClientTakesOnlyNoneOrTheOneClient)
{
    // Of the values tried, only -1 and client 0 are accepted. After 1 and after -2 the field still
    // reads 0, which is why the log holds "0" three times.
    client_.sess.forceSpectatorClient = -1;
    Run("  self.spectatorclient = 0; record(self.spectatorclient);\n"
        "  self.spectatorclient = 1; record(self.spectatorclient);\n"
        "  self.spectatorclient = -2; record(self.spectatorclient);\n"
        "  self.spectatorclient = -1; record(self.spectatorclient);\n");
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>({"0", "0", "0", "-1"}));
    // The count form of the vector constructor: the same message twice, once for 1 and once for
    // -2.
    EXPECT_EQ(RuntimeErrors(),
              std::vector<std::string>(2, "spectatorclient can only be set to -1, or a valid client number"));
    EXPECT_EQ(client_.sess.forceSpectatorClient, -1);
}

TEST_F(GClientFieldsTest, IconsAreStoredByIndexAndReadBackByName)
{
    // An icon's stored index is its offset from the first configstring plus one, because 0 stands
    // for no icon. "icon_down" at offset 1 is stored as 2, and "head_leader" at offset 2 as 3.
    SV_SetConfigstring(CS_STATUS_ICONS, "icon_wounded");
    SV_SetConfigstring(CS_STATUS_ICONS + 1, "icon_down");
    SV_SetConfigstring(CS_HEAD_ICONS, "head_medic");
    SV_SetConfigstring(CS_HEAD_ICONS + 2, "head_leader");
    // "ICON_DOWN" finds "icon_down", so the lookup ignores case, and the read returns the
    // configstring's own spelling. Two empty names are logged as the single space between them.
    Run("  record(self.statusicon, self.headicon);\n"
        "  self.statusicon = \"ICON_DOWN\"; self.headicon = \"head_leader\";\n"
        "  record(self.statusicon, self.headicon);\n"
        "  self.statusicon = \"\"; self.headicon = \"\";\n"
        "  record(self.statusicon, self.headicon);\n"
        "  self.statusicon = \"icon_down\"; self.headicon = \"head_leader\";\n"
        "  self.statusicon = \"missing\"; self.headicon = \"missing\";\n"
        "  record(self.statusicon, self.headicon);\n");
    EXPECT_EQ(Scr_TestLog(),
              std::vector<std::string>({" ", "icon_down head_leader", " ", "icon_down head_leader"}));
    // A name that matches no configstring raises an error and leaves the earlier icon in place, as
    // the last record shows.
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>({"Status icon 'missing' was not precached\n",
                                                         "Head icon 'missing' was not precached\n"}));
    // These are the one-based indices of the last accepted names, not the raw configstring
    // offsets.
    EXPECT_EQ(client_.sess.status_icon, 2);
    EXPECT_EQ(Player()->s.iHeadIcon, 3);
}

TEST_F(GClientFieldsTest, AHeadIconPastTheRangeReadsUndefined)
{
    // Set directly on the entity, since an assignment from script stores only the index of a name
    // it has found. The read gives undefined and does not raise an error.
    Player()->s.iHeadIcon = 16;
    Run("  record(self.headicon);\n");
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>({"undefined"}));
}
} // namespace
