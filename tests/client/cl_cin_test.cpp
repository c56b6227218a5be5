// Movies and the logo: the logo's timing and brightness, the movie commands' flags, an unskippable movie
// and the playlist's bounds.
#include "client_fixture.h"

#include "client/cl_scrn.h"
#include "client/client.h"
#include "core/cmd.h"
#include "core/dvar.h"
#include "host/movie/movie_control.h"
#include "render/r_cinematic.h"
#include "render/r_draw2d.h"
#include "render/render.h"

#include <cstring>

namespace
{
// The cinematic tests drive the client's movie and logo commands as the console would, then read
// back what they changed. Run() tokenizes a command text around a direct call of its handler.
// LogoBrightnessAt() moves the clock, draws one frame and reads the draw log. The movie tests look
// at the connection state and the playback globals at once, and at the recorded Bink calls after a
// Step() of the movie host. The playlist tests need none of this and parse plain texts into a
// struct.
class CinematicTest : public ClientFixture
{
  protected:
    // The handler is called directly rather than looked up, so the first word of the text only
    // fills argument 0. Each tokenize needs its matching end.
    static void Run(void (*command)(), const char* text)
    {
        Cmd_TokenizeString(text);
        command();
        Cmd_EndTokenizedString();
    }
    // The brightness byte the logo is drawn with at a time after the command (-1 when nothing is drawn).
    int LogoBrightnessAt(int msecAfterCommand)
    {
        // The clock is set, not advanced, so each call counts from the command. Drawing is not a
        // pure query, though: a draw past the logo's end also changes the connection state.
        cls.realtime = m_commandTime + msecAfterCommand;
        // Without clearing, the search would find the colour of an earlier draw.
        R_ClearDrawLog();
        CL_DrawLogo(0);
        const std::string& log = R_DrawLog();
        size_t rgba = log.find("rgba(");
        // The 5 skips "rgba(", and strtol stops at the first character that is not a digit, so
        // just the first colour component is read.
        return rgba == std::string::npos ? -1 : static_cast<int>(std::strtol(log.c_str() + rgba + 5, nullptr, 10));
    }
    // Must equal cls.realtime at the moment the logo command runs, or every offset is measured
    // from the wrong start.
    int m_commandTime = 7000;
};

TEST_F(CinematicTest, LogoOfOneTwoOneLastsFourSecondsAfterItsDelay)
{
    cls.realtime = m_commandTime;
    Run(CL_PlayLogo_f, "logo sample 1 2 1");
    ASSERT_EQ(clientUIActives[0].connectionState, CA_LOGO);
    // Fade in, hold and fade out are given in seconds: 1 + 2 + 1 = 4, stored as 4000 ms. The delay
    // before the logo is not part of it.
    EXPECT_EQ(cls.logo.duration, 4000);
    // One base name yields two materials, with 1 and 2 appended.
    EXPECT_STREQ(R_MaterialName(cls.logo.material[0]), "sample1");
    EXPECT_STREQ(R_MaterialName(cls.logo.material[1]), "sample2");

    // The fade in runs from 100 to 1100 ms. At 600 it is half done, 255 / 2 = 127.5, which rounds
    // to 128. The fade out mirrors this from 3100 to 4100.
    EXPECT_EQ(LogoBrightnessAt(100), 0);
    EXPECT_EQ(LogoBrightnessAt(600), 128);
    EXPECT_EQ(LogoBrightnessAt(1100), 255);
    EXPECT_EQ(LogoBrightnessAt(3100), 255);
    EXPECT_EQ(LogoBrightnessAt(3600), 128);
    EXPECT_EQ(clientUIActives[0].connectionState, CA_LOGO);
    // Called for its effect on the state. The end is exclusive: 4100 ms still belongs to the logo,
    // and the draw one millisecond later disconnects.
    LogoBrightnessAt(4100);
    EXPECT_EQ(clientUIActives[0].connectionState, CA_LOGO);
    LogoBrightnessAt(4101);
    EXPECT_EQ(clientUIActives[0].connectionState, CA_DISCONNECTED);
}

TEST_F(CinematicTest, LogoWithoutFadesOrWithWrongArgumentsIsSafe)
{
    // One argument short, so the command must leave the state alone.
    Run(CL_PlayLogo_f, "logo sample 1 2");
    EXPECT_EQ(clientUIActives[0].connectionState, CA_DISCONNECTED);

    // No fade phases: full brightness from the start, and huge times are held within range.
    Run(CL_PlayLogo_f, "logo sample 0 1e30 -5");
    ASSERT_EQ(clientUIActives[0].connectionState, CA_LOGO);
    // 1e30 seconds cannot fit an int of milliseconds; a positive duration shows that it was
    // limited before the conversion. The -5 becomes a fade out of 0.
    EXPECT_GT(cls.logo.duration, 0);
    EXPECT_EQ(cls.logo.fadein, 0);
    EXPECT_EQ(cls.logo.fadeout, 0);
    // This command ran at the fixture's own time, not at 7000, so the base is taken from the clock
    // again.
    m_commandTime = cls.realtime;
    EXPECT_EQ(LogoBrightnessAt(100), 255);

    // Any state other than no connection, a movie or a logo ignores the command.
    clientUIActives[0].connectionState = CA_ACTIVE;
    Run(CL_PlayLogo_f, "logo other 1 1 1");
    EXPECT_EQ(clientUIActives[0].connectionState, CA_ACTIVE);
}

TEST_F(CinematicTest, CinematicFlagsAndStates)
{
    Movies();
    // With this dvar true the cinematic command does nothing, so movie tests clear it first.
    Dvar_SetBoolByName("com_introPlayed", false);
    MovieHostClearCallLog();
    Run(CL_PlayCinematic_f, "cinematic intro 3");
    EXPECT_EQ(clientUIActives[0].connectionState, CA_CINEMATIC);
    EXPECT_STREQ(R_Cinematic_GetCurrentCinematicName(), "intro");
    // Name and flags are set by the command itself, before any step; the open call is looked for
    // after one.
    EXPECT_EQ(cinematicGlob.playbackFlags, 5u);
    Movies().Step();
    EXPECT_EQ(MovieCalls("BinkOpen"), std::vector<std::string>{"BinkOpen video/intro.bik 0x01104400"});

    clientUIActives[0].connectionState = CA_DISCONNECTED;
    Run(CL_PlayUICinematic_f, "ui_cinematic menu_loop 3");
    EXPECT_EQ(clientUIActives[0].connectionState, CA_UICINEMATIC);
    // The same 5 as above with two more bits, 0x87 in total, and the sound is turned down to 0.
    EXPECT_EQ(cinematicGlob.playbackFlags, 5u + 0x2 + 0x80);
    EXPECT_EQ(cinematicGlob.playbackVolume, 0.0f);
    Movies().Step();

    // The same menu movie again is left playing, and a command without a movie starts none.
    MovieHostClearCallLog();
    // The name differs just in case, so it must count as the movie already playing: neither a
    // close nor a second open may follow.
    Run(CL_PlayUICinematic_f, "ui_cinematic MENU_LOOP");
    Run(CL_PlayCinematic_f, "cinematic");
    Movies().Step();
    EXPECT_TRUE(MovieCalls("BinkOpen").empty());
    EXPECT_TRUE(MovieCalls("BinkClose").empty());
    EXPECT_TRUE(R_Cinematic_IsStarted());
}

TEST_F(CinematicTest, CinematicAfterTheFirstLevelDoesNothing)
{
    Dvar_SetBoolByName("com_introPlayed", true);
    Run(CL_PlayCinematic_f, "cinematic intro");
    EXPECT_EQ(clientUIActives[0].connectionState, CA_DISCONNECTED);
    // No step has run, so a missing open would prove little; the pending flag shows that nothing
    // was even requested.
    EXPECT_FALSE(R_Cinematic_IsPending());
    Dvar_SetBoolByName("com_introPlayed", false);
}

TEST_F(CinematicTest, UnskippableMovieIgnoresAStopUntilItFinishes)
{
    Movies();
    Dvar_SetBoolByName("com_introPlayed", false);
    Run(CL_PlayUnskippableCinematic_f, "unskippablecinematic intro");
    ASSERT_EQ(clientUIActives[0].connectionState, CA_CINEMATIC);
    Movies().Step();
    ASSERT_TRUE(R_Cinematic_IsStarted());

    // The same SCR_StopCinematic call ends an ordinary movie in SkippedMovieRunsTheNextMap; here
    // both ways of stopping must leave state and name untouched.
    SCR_StopCinematic(0);
    CL_StopLogoOrCinematic(0);
    EXPECT_EQ(clientUIActives[0].connectionState, CA_CINEMATIC);
    EXPECT_STREQ(R_Cinematic_GetCurrentCinematicName(), "intro");

    // Its end stops it from the screen update.
    for (int i = 0; i < 10 && !R_Cinematic_IsFinished(); ++i)
        Movies().Step();
    // The loop above gives up after ten steps, so a movie that does not end fails here instead of
    // hanging the run.
    ASSERT_TRUE(R_Cinematic_IsFinished());
    // The draw notices the end and clears state and name at once, while the close is expected from
    // the next step.
    SCR_DrawCinematic(0);
    EXPECT_EQ(clientUIActives[0].connectionState, CA_DISCONNECTED);
    EXPECT_STREQ(R_Cinematic_GetCurrentCinematicName(), "");
    MovieHostClearCallLog();
    Movies().Step();
    EXPECT_EQ(MovieCalls("BinkClose"), std::vector<std::string>{"BinkClose"});
}

TEST_F(CinematicTest, SkippedMovieRunsTheNextMap)
{
    Movies();
    Dvar_SetBoolByName("com_introPlayed", false);
    Run(CL_PlayCinematic_f, "cinematic intro");
    Movies().Step();
    ASSERT_TRUE(R_Cinematic_IsStarted());
    SCR_StopCinematic(0);
    EXPECT_EQ(clientUIActives[0].connectionState, CA_DISCONNECTED);
    MovieHostClearCallLog();
    Movies().Step();
    EXPECT_EQ(MovieCalls("BinkClose"), std::vector<std::string>{"BinkClose"});
    EXPECT_FALSE(R_Cinematic_IsStarted());
}

struct PlaylistCase
{
    const char* text;
    std::vector<std::string> names;
};

class PlaylistTest : public ::testing::TestWithParam<PlaylistCase>
{
};

TEST_P(PlaylistTest, KeepsAtMostEightNames)
{
    CinPlaylist playlist;
    // Filling the struct with 0x55 makes a count or name that the parser forgets to write show up
    // as garbage, where zeroed memory could hide it.
    std::memset(&playlist, 0x55, sizeof(playlist));
    CIN_ParsePlaylist(GetParam().text, &playlist);
    // The range is built from the parsed count, so a wrong count fails the comparison as surely as
    // a wrong name.
    std::vector<std::string> names(playlist.names, playlist.names + playlist.count);
    EXPECT_EQ(names, GetParam().names);
}

// The leading number is skipped, not used as a limit: "1 a b c ..." still gives eight names, and
// "3" alone gives none. Quotes keep a space inside a name. The last row's 36 characters are cut to
// 31.
INSTANTIATE_TEST_SUITE_P(Texts, PlaylistTest,
                         ::testing::Values(PlaylistCase{"", {}}, PlaylistCase{"3", {}},
                                           PlaylistCase{"2\nintro_a \"intro b\"", {"intro_a", "intro b"}},
                                           PlaylistCase{"1 a b c d e f g h i j",
                                                        {"a", "b", "c", "d", "e", "f", "g", "h"}},
                                           PlaylistCase{"1 abcdefghijklmnopqrstuvwxyz0123456789",
                                                        {"abcdefghijklmnopqrstuvwxyz01234"}}));
} // namespace
