// Text as the pipe decodes it: one quad per letter in the letter's colour, colour codes, carets, the letter
// limit, the cursor, shadow and glow, monospacing, line breaks, the timed effects, gamepad letters, inline
// icons from the icon table (mirrored, unknown, cut at the text's end), rotation, text in space, and no
// heap taken per frame.
#include "tests/render_back/rb_pass_fixture.h"

#include "client/cl_local.h"
#include "core/q_math.h"
#include "render/r_backend_data.h"
#include "render/r_font.h"
#include "render_back/rb_backend.h"
#include "render_back/rb_draw.h"
#include "render_back/rb_text.h"
#include "support/backend_data.h"
#include "support/font_fixture.h"
#include "support/heap_count.h"
#include "support/test_support.h"
#include "vrx/vrx_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace rbtest;

// The pen starts half a scale unit up and left of the record's position: at (100, 200) here.
constexpr float TEXT_X = 100.5f;
constexpr float TEXT_Y = 200.5f;
constexpr int FIXTURE_GLYPH_Y0 = -FIXTURE_FONT_PIXEL_HEIGHT;

const GfxColor kWhite = {.array = {255, 255, 255, 255}};

// One drawn 2-D quad, read back from its decoded vertices.
struct Quad
{
    float x, y;   // first corner
    float w, h;   // along the first and the last edge
    float s0, t0; // first corner's texture coordinates
    float s1, t1; // third corner's
    GXColor color;
};

std::string Hex(GXColor c)
{
    char buf[16];
    snprintf(buf, sizeof(buf), "%02x%02x%02x%02x", c.r, c.g, c.b, c.a);
    return buf;
}

std::string Num(float v)
{
    char buf[32];
    snprintf(buf, sizeof(buf), "%g", std::round(v * 100.0f) / 100.0f + 0.0f);
    return buf;
}

// What a quad shows: a fixture glyph by its letter ('.' is the fallback), a cell of the effect strip, or
// an icon upright or mirrored.
std::string Picture(const Quad& q)
{
    if (q.t0 == 0.25f && q.t1 == 0.5f)
        return std::string("'") + char(std::lround(q.s0 * 128.0f) + 32) + "'";
    if (q.t0 == 0.0f && q.t1 == 1.0f && std::fabs(q.s1 - q.s0 - 0.0625f) < 1e-6f)
        return "fx" + std::to_string(std::lround(q.s0 * 16.0f));
    if (q.t0 == 0.0f && q.t1 == 1.0f && q.s0 == 0.0f && q.s1 == 1.0f)
        return "icon";
    if (q.t0 == 0.0f && q.t1 == 1.0f && q.s0 == 1.0f && q.s1 == 0.0f)
        return "mirrored icon";
    return "?";
}

std::string Describe(const Quad& q, bool withPlace)
{
    std::string out = Picture(q) + " " + Hex(q.color);
    if (withPlace)
        out += " @" + Num(q.x) + "," + Num(q.y) + " " + Num(q.w) + "x" + Num(q.h);
    return out;
}

class TextTest : public PassTest
{
  protected:
    FixtureFont font;
    // The glow pass draws with a material of its own; the quads tell the passes apart by size and colour.
    Material glowMaterial = {};
    Material iconMaterial = {};
    Material fxMaterial = {};

    void SetUp() override
    {
        PassTest::SetUp();
        vrxTevResetForTest();
        technique.objSetup = nullptr;
        material.textureCount = 0;
        glowMaterial = material;
        iconMaterial = material;
        fxMaterial = material;
        MakeFixtureFont(&font);
        font.font.material = &material;
        font.font.glowMaterial = &glowMaterial;
        StartTwoD();
        gfxCmdBufSourceState.sceneDef.time = 0;
        cls.realtime = 0;
        rg.color_allies = GfxColor{.array = {1, 2, 3, 4}};
        rg.color_axis = GfxColor{.array = {5, 6, 7, 8}};
        RB_ClearTextIcons();
        isDrawing2D = false;
        GPCache.Flush();
        GXFlush();
        GXHostClearLog();
    }
    void TearDown() override
    {
        RB_ClearTextIcons();
        isDrawing2D = false;
        cls.realtime = 0;
        rg.color_allies = {};
        rg.color_axis = {};
        vrxTevResetForTest();
        PassTest::TearDown();
    }

    static std::vector<Quad> Quads()
    {
        std::vector<Quad> out;
        for (const GXHostCommand& draw : Draws())
        {
            EXPECT_EQ(draw.opcode, QUAD_2D_DRAW_CMD);
            const std::span<const GXHostVertex> v = GXHostGetVertices(draw);
            if (v.size() != 4)
            {
                ADD_FAILURE() << "a quad of " << v.size() << " vertices";
                continue;
            }
            out.push_back({v[0].pos[0], v[0].pos[1], v[1].pos[0] - v[0].pos[0], v[3].pos[1] - v[0].pos[1],
                           v[0].tex[0][0], v[0].tex[0][1], v[2].tex[0][0], v[2].tex[0][1], v[0].color[0]});
        }
        return out;
    }
    static std::vector<std::string> Described(bool withPlace)
    {
        std::vector<std::string> out;
        for (const Quad& q : Quads())
            out.push_back(Describe(q, withPlace));
        return out;
    }

    // A text record in the list as the text adders write it, at (TEXT_X, TEXT_Y) at scale 1 in the font.
    GfxCmdDrawText2D* AddText(CommandListWriter& list, const std::string& text, GfxColor color = kWhite)
    {
        GfxCmdDrawText2D* cmd = list.AddText2D(text.c_str());
        cmd->x = TEXT_X;
        cmd->y = TEXT_Y;
        cmd->font = &font.font;
        cmd->xScale = 1.0f;
        cmd->yScale = 1.0f;
        cmd->color = color;
        return cmd;
    }
    void Run(CommandListWriter& list)
    {
        list.End();
        RB_ExecuteRenderCommandsLoop(list.Start());
    }
};

// The escape of an inline icon: "^", its type, width and height codes and its index, most significant byte
// first.
std::string IconEscape(unsigned char type, signed char width, signed char height, uint32_t index)
{
    std::string s = {'^', char(type), char(width), char(height)};
    for (int shift = 24; shift >= 0; shift -= 8)
        s += char(index >> shift & 0xFF);
    return s;
}

// Width code 48 and height code 32 in the 24-pixel font: 24 by 12.
constexpr signed char ICON_W_CODE = 48;
constexpr signed char ICON_H_CODE = 32;

struct TextCase
{
    const char* name;
    std::string text;
    GfxColor color;
    std::function<void(GfxCmdDrawText2D*)> set;
    bool withPlace;
    std::vector<std::string> quads;
};

const GfxColor kDim = {.array = {10, 20, 30, 128}};
const GfxColor kRed = {.array = {255, 0, 0, 100}};

void NoChange(GfxCmdDrawText2D*) {}

// Fixture letters: 'a' advances 7, 'b' 8, 'c' 9, 'd' 10, 'i' 2, 'o' 8, 'W' 10, '_' 5, '^' 4; each glyph sits
// one pixel right of the pen and 24 above it, as wide as its advance.
const TextCase kTextCases[] = {
    {"ColourCodes7And1",
     "^1a^7b",
     kDim,
     NoChange,
     true,
     {"'a' ff5c5c80 @101,176 7x24", "'b' 0a141e80 @108,176 8x24"}},
    {"CodesEightAndNineAreTheTeamColours", "^8a^9b", kDim, NoChange, false, {"'a' 01020380", "'b' 05060780"}},
    {"TwoCaretsDrawTheFirstAndStartAnEscapeWithTheSecond",
     "^^1a",
     kDim,
     NoChange,
     true,
     {"'^' 0a141e80 @101,176 4x24", "'a' ff5c5c80 @105,176 7x24"}},
    {"ATrailingCaretIsALetter", "a^", kWhite, NoChange, false, {"'a' ffffffff", "'^' ffffffff"}},
    {"ColourCodesDoNotCountAgainstMaxChars",
     "^1abcd",
     kWhite,
     [](GfxCmdDrawText2D* c) { c->maxChars = 3; },
     false,
     {"'a' ff5c5cff", "'b' ff5c5cff", "'c' ff5c5cff"}},
    {"ACursorAtTwoIsDrawnWithTheFirstLetterAfterACode",
     "^1ab",
     kWhite,
     [](GfxCmdDrawText2D* c)
     {
         c->renderFlags = TEXT_FLAG_CURSOR;
         c->cursorPos = 2;
         c->cursorLetter = '_';
     },
     true,
     {"'a' ff5c5cff @101,176 7x24", "'_' ff5c5cff @101,176 5x24", "'b' ff5c5cff @108,176 8x24"}},
    {"ACursorPastTheLastLetterIsDrawnAfterTheTextInTheCommandsColour",
     "^1ab",
     kDim,
     [](GfxCmdDrawText2D* c)
     {
         c->renderFlags = TEXT_FLAG_CURSOR;
         c->cursorPos = 4;
         c->cursorLetter = '_';
     },
     true,
     {"'a' ff5c5c80 @101,176 7x24", "'b' ff5c5c80 @108,176 8x24", "'_' 0a141e80 @115,176 5x24"}},
    {"ShadowOneUnitDownAndRightInBlackWithTheTextsAlpha",
     "a",
     kDim,
     [](GfxCmdDrawText2D* c) { c->renderFlags = TEXT_FLAG_SHADOW; },
     true,
     {"'a' 00000080 @102,177 7x24", "'a' 0a141e80 @101,176 7x24"}},
    {"TheFarShadowTwoUnits",
     "a",
     kDim,
     [](GfxCmdDrawText2D* c) { c->renderFlags = TEXT_FLAG_SHADOW | TEXT_FLAG_SHADOW_FAR; },
     true,
     {"'a' 00000080 @103,178 7x24", "'a' 0a141e80 @101,176 7x24"}},
    // Four enlarged copies up and left of the letter, in its colour at 6 %.
    {"GlowInFourCopiesAtSixPerCent",
     "b",
     GfxColor{.array = {200, 100, 50, 255}},
     [](GfxCmdDrawText2D* c) { c->renderFlags = TEXT_FLAG_GLOW; },
     true,
     {"'b' c86432ff @101,176 8x24", "'b' 0c0603ff @96,172.5 14x27", "'b' 0c0603ff @96,176.5 14x27",
      "'b' 0c0603ff @100,172.5 14x27", "'b' 0c0603ff @100,176.5 14x27"}},
    {"AForcedGlowColourKeepsTheLettersAlpha",
     "b",
     kDim,
     [](GfxCmdDrawText2D* c)
     {
         c->renderFlags = TEXT_FLAG_GLOW | TEXT_FLAG_GLOW_FORCE_COLOR;
         c->glowForceColor = GfxColor{.array = {1, 2, 3, 40}};
     },
     false,
     {"'b' 0a141e80", "'b' 01020380", "'b' 01020380", "'b' 01020380", "'b' 01020380"}},
    {"SubtitleGlowOnlyAfterCodeTwo",
     "a^2b^3c",
     kWhite,
     [](GfxCmdDrawText2D* c) { c->renderFlags = TEXT_FLAG_GLOW | TEXT_FLAG_SUBTITLE; },
     false,
     {"'a' ffffffff", "'b' e6ffe6dc", "'c' ffff00ff", "'b' 0d0f0ddc", "'b' 0d0f0ddc", "'b' 0d0f0ddc",
      "'b' 0d0f0ddc"}},
    {"CodeTwoWithoutTheSubtitleFlagIsGreen", "^2a", kDim, NoChange, false, {"'a' 00ff0080"}},
    {"TheCinematicSubtitleColour",
     "^2a",
     kDim,
     [](GfxCmdDrawText2D* c) { c->renderFlags = TEXT_FLAG_SUBTITLE | TEXT_FLAG_CINEMATIC; },
     false,
     {"'a' e6ffe66e"}},
    {"MonospaceAdvancesEveryLetterByTheWidthOfO",
     "iWi",
     kWhite,
     [](GfxCmdDrawText2D* c) { c->renderFlags = TEXT_FLAG_MONOSPACE; },
     true,
     {"'i' ffffffff @101,176 2x24", "'W' ffffffff @109,176 10x24", "'i' ffffffff @117,176 2x24"}},
    {"PaddingAfterEveryLetter",
     "ab",
     kWhite,
     [](GfxCmdDrawText2D* c)
     {
         c->renderFlags = TEXT_FLAG_PADDING;
         c->padding = 1.5f;
     },
     true,
     {"'a' ffffffff @101,176 7x24", "'b' ffffffff @109.5,176 8x24"}},
    {"ALineFeedReturnsAndMovesDownALine",
     "a\nb\rc",
     kWhite,
     NoChange,
     true,
     {"'a' ffffffff @101,176 7x24", "'b' ffffffff @101,200 8x24", "'c' ffffffff @101,200 9x24"}},
    {"AGamepadLetterInRedTextIsWhiteWithTheTextsAlpha",
     "a\x14",
     kRed,
     NoChange,
     false,
     {"'a' ff000064", "'.' ffffff64"}},
    {"AMirroredIconMovesWhatFollowsByItsWidth",
     "a" + IconEscape(TEXT_ICON_TYPE_MIRRORED, ICON_W_CODE, ICON_H_CODE, TEXT_ICON_FIRST_INDEX) + "b",
     kWhite,
     NoChange,
     true,
     {"'a' ffffffff @101,176 7x24", "mirrored icon ffffffff @107,182 24x12", "'b' ffffffff @132,176 8x24"}},
    {"AnUprightIconInTheLettersColour",
     "^1" + IconEscape(TEXT_ICON_TYPE, ICON_W_CODE, ICON_H_CODE, TEXT_ICON_FIRST_INDEX),
     kWhite,
     NoChange,
     true,
     {"icon ff5c5cff @100,182 24x12"}},
    {"AnIconUnknownToTheTableDrawsNothingButTakesItsRoom",
     IconEscape(TEXT_ICON_TYPE, ICON_W_CODE, ICON_H_CODE, TEXT_ICON_FIRST_INDEX + 1) + "a" +
         IconEscape(TEXT_ICON_TYPE, ICON_W_CODE, ICON_H_CODE, 0x7F7F7F7F) + "b",
     kWhite,
     NoChange,
     true,
     {"'a' ffffffff @125,176 7x24", "'b' ffffffff @156,176 8x24"}},
    {"AnIconCountsAsOneLetter",
     IconEscape(TEXT_ICON_TYPE, ICON_W_CODE, ICON_H_CODE, TEXT_ICON_FIRST_INDEX) + "ab",
     kWhite,
     [](GfxCmdDrawText2D* c) { c->maxChars = 2; },
     false,
     {"icon ffffffff", "'a' ffffffff"}},
    {"AColourCodeAtTheLimitIsNotRead",
     "ab^1",
     kWhite,
     [](GfxCmdDrawText2D* c) { c->maxChars = 2; },
     false,
     {"'a' ffffffff", "'b' ffffffff"}},
    {"AMaxCharsOfZeroDrawsNothing", "ab", kWhite, [](GfxCmdDrawText2D* c) { c->maxChars = 0; }, false, {}},
    {"ARecordWithoutAFontDrawsNothing",
     "ab",
     kWhite,
     [](GfxCmdDrawText2D* c) { c->font = nullptr; },
     false,
     {}},
};

class TextCaseTest : public TextTest, public ::testing::WithParamInterface<TextCase>
{
};

TEST_P(TextCaseTest, QuadsDrawn)
{
    RB_RegisterTextIcon(&iconMaterial);
    CommandListWriter list;
    GetParam().set(AddText(list, GetParam().text, GetParam().color));
    Run(list);
    EXPECT_EQ(Described(GetParam().withPlace), GetParam().quads);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextCaseTest, ::testing::ValuesIn(kTextCases),
                         [](const ::testing::TestParamInfo<TextCase>& p)
                         { return std::string(p.param.name); });

// A font record may name no glow material: the glow pass has nothing to draw with.
TEST_F(TextTest, AGlowingTextInAFontWithoutAGlowMaterialDrawsOnlyItsLetters)
{
    font.font.glowMaterial = nullptr;
    CommandListWriter list;
    AddText(list, "ab")->renderFlags = TEXT_FLAG_GLOW;
    Run(list);
    EXPECT_EQ(Described(false), (std::vector<std::string>{"'a' ffffffff", "'b' ffffffff"}));
}

TEST_F(TextTest, TheCursorBlinksOnTheClientsScaledTime)
{
    const struct
    {
        int realtime;
        bool shown;
    } cases[] = {{0, true}, {255, true}, {256, false}, {511, false}, {512, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.realtime);
        GXHostClearLog();
        cls.realtime = c.realtime;
        CommandListWriter list;
        GfxCmdDrawText2D* cmd = AddText(list, "a");
        cmd->renderFlags = TEXT_FLAG_CURSOR;
        cmd->cursorPos = 1;
        cmd->cursorLetter = '_';
        Run(list);
        EXPECT_EQ(Described(false).size(), c.shown ? 2u : 1u);
    }
}

// ---- the timed effects --------------------------------------------------------------------------------

struct EffectCase
{
    const char* name;
    int flags;
    int sceneTime;
    std::vector<std::string> quads;
};

// Born at 1000, 100 ms a letter, decaying from 500 ms after birth for 100 ms, with a shadow.
const EffectCase kEffectCases[] = {
    {"PastTheDecaysEndNothingIsDrawnNotEvenTheShadow", TEXT_FLAG_FADEIN, 1601, {}},
    {"AtTheDecaysEndTheLetterAndShadowHaveNoAlpha", TEXT_FLAG_FADEIN, 1600, {"'a' 00000000", "'a' 0a141e00"}},
    {"PulsePastTheDecaysEndDrawsNothing", TEXT_FLAG_PULSE, 1601, {}},
    {"TypewriterPastTheDecaysEndDrawsNothing", TEXT_FLAG_TYPEWRITER, 1601, {}},
    // Before its birth the fade-in's decay time is past the duration: the letters keep their own alpha, and
    // the shadow takes the whole effect alpha.
    {"ADecayTimePastTheDurationIsFullAlpha", TEXT_FLAG_FADEIN, 900, {"'a' 000000ff", "'a' 0a141e80"}},
    // Three quarters through the fade-in: 75 % of the letter's alpha (96) for the shadow, and that again of
    // the letter's alpha for the letter.
    {"ThreeQuartersThroughTheFadeIn", TEXT_FLAG_FADEIN, 1075, {"'a' 00000060", "'a' 0a141e30"}},
    {"BetweenFadeInAndDecayThePlainText", TEXT_FLAG_FADEIN, 1300, {"'a' 00000080", "'a' 0a141e80"}},
    {"TypewriterOneLetterPerLetterTime",
     TEXT_FLAG_TYPEWRITER,
     1250,
     {"'a' 00000080", "'a' 0a141e80", "'b' 00000080", "'b' 0a141e80"}},
    {"TypewriterBeforeTheFirstLetterTime", TEXT_FLAG_TYPEWRITER, 1050, {}},
    {"WithoutAnEffectFlagTheTimesAreNotLookedAt",
     0,
     5000,
     {"'a' 00000080", "'a' 0a141e80", "'b' 00000080", "'b' 0a141e80", "'c' 00000080", "'c' 0a141e80"}},
};

class EffectCaseTest : public TextTest, public ::testing::WithParamInterface<EffectCase>
{
};

TEST_P(EffectCaseTest, QuadsDrawn)
{
    gfxCmdBufSourceState.sceneDef.time = GetParam().sceneTime;
    CommandListWriter list;
    GfxCmdDrawText2D* cmd = AddText(list, GetParam().flags == TEXT_FLAG_FADEIN ? "a" : "abc", kDim);
    cmd->renderFlags = GetParam().flags | TEXT_FLAG_SHADOW;
    cmd->fxBirthTime = 1000;
    cmd->fxLetterTime = 100;
    cmd->fxDecayStartTime = 500;
    cmd->fxDecayDuration = 100;
    cmd->fxMaterial = &fxMaterial;
    cmd->fxMaterialGlow = &fxMaterial;
    Run(list);
    EXPECT_EQ(Described(false), GetParam().quads);
}

INSTANTIATE_TEST_SUITE_P(Timings, EffectCaseTest, ::testing::ValuesIn(kEffectCases),
                         [](const ::testing::TestParamInfo<EffectCase>& p)
                         { return std::string(p.param.name); });

// Times no effect is written with, from a record the front end fills from script values: no letter time
// shows the text whole instead of dividing by it, and a decay of no duration is at its start.
struct OddTimesCase
{
    const char* name;
    int flags;
    int letterTime;
    int decayDuration;
    int sceneTime;
    std::vector<std::string> quads;
};

const OddTimesCase kOddTimesCases[] = {
    {"TypewriterWithoutALetterTime", TEXT_FLAG_TYPEWRITER, 0, 100, 1000, {"'a' 0a141e80", "'b' 0a141e80"}},
    {"PulseWithoutALetterTimeBeforeItsBirth", TEXT_FLAG_PULSE, 0, 100, 900, {"'a' 0a141e80", "'b' 0a141e80"}},
    {"FadeInOfNoDurationAtItsBirth", TEXT_FLAG_FADEIN, 100, 0, 1000, {"'a' 0a141e40", "'b' 0a141e40"}},
};

class OddTimesCaseTest : public TextTest, public ::testing::WithParamInterface<OddTimesCase>
{
};

TEST_P(OddTimesCaseTest, QuadsDrawn)
{
    gfxCmdBufSourceState.sceneDef.time = GetParam().sceneTime;
    CommandListWriter list;
    GfxCmdDrawText2D* cmd = AddText(list, "ab", kDim);
    cmd->renderFlags = GetParam().flags;
    cmd->fxBirthTime = 1000;
    cmd->fxLetterTime = GetParam().letterTime;
    cmd->fxDecayStartTime = 500;
    cmd->fxDecayDuration = GetParam().decayDuration;
    cmd->fxMaterial = &fxMaterial;
    cmd->fxMaterialGlow = &fxMaterial;
    Run(list);
    EXPECT_EQ(Described(false), GetParam().quads);
}

INSTANTIATE_TEST_SUITE_P(Timings, OddTimesCaseTest, ::testing::ValuesIn(kOddTimesCases),
                         [](const ::testing::TestParamInfo<OddTimesCase>& p)
                         { return std::string(p.param.name); });

// A letter limit below zero, as a script may give one, is no limit: every letter draws, however far below.
TEST_F(TextTest, AnEffectTextsNegativeLetterLimitDrawsEveryLetter)
{
    for (int maxChars : {-1, INT_MIN})
    {
        SCOPED_TRACE(maxChars);
        const size_t before = Described(false).size();
        gfxCmdBufSourceState.sceneDef.time = 1300;
        CommandListWriter list;
        GfxCmdDrawText2D* cmd = AddText(list, "ab", kDim);
        cmd->renderFlags = TEXT_FLAG_FADEIN;
        cmd->maxChars = maxChars;
        cmd->fxBirthTime = 1000;
        cmd->fxLetterTime = 100;
        cmd->fxDecayStartTime = 500;
        cmd->fxDecayDuration = 100;
        cmd->fxMaterial = &fxMaterial;
        cmd->fxMaterialGlow = &fxMaterial;
        Run(list);
        const std::vector<std::string> all = Described(false);
        EXPECT_EQ(std::vector<std::string>(all.begin() + long(std::min(before, all.size())), all.end()),
                  (std::vector<std::string>{"'a' 0a141e80", "'b' 0a141e80"}));
    }
}

// During the build of "abcd" (100 ms a letter, born at 1000) the letter after the whole ones is random: a
// letter of the scrambled alphabet, or, when the seed's next step is odd, a cell of the effect strip in the
// metrics of "O", at 192/255 of the letter's alpha; the glow pass draws the same one.
TEST_F(TextTest, APulseBuildEndsInARandomLetterTheSameInBothPasses)
{
    bool sawLetter = false, sawCell = false;
    for (int quarter = 0; quarter < 8; ++quarter)
    {
        const int elapsed = 100 + 25 * quarter;
        SCOPED_TRACE(elapsed);
        GXHostClearLog();
        gfxCmdBufSourceState.sceneDef.time = 1000 + elapsed;
        CommandListWriter list;
        GfxCmdDrawText2D* cmd = AddText(list, "abcd");
        cmd->renderFlags = TEXT_FLAG_PULSE | TEXT_FLAG_GLOW;
        cmd->fxBirthTime = 1000;
        cmd->fxLetterTime = 100;
        cmd->fxDecayStartTime = 5000;
        cmd->fxDecayDuration = 100;
        cmd->fxMaterial = &fxMaterial;
        cmd->fxMaterialGlow = &fxMaterial;
        Run(list);

        // The seed: whole letters + text length + quarters into the letter + birth time, stepped twice.
        const int whole = elapsed / 100;
        int seed = whole + 4 + (elapsed - whole * 100) / 25 + 1000;
        RandWithSeed(&seed);
        RandWithSeed(&seed);
        const char letter = R_FontGetRandomLetter(&font.font, seed);
        const bool cell = RandWithSeed(&seed) & 1;
        int copy = seed;
        const int fxCell = RandWithSeed(&copy) % 16;

        const std::vector<Quad> quads = Quads();
        const size_t shown = size_t(whole) + 1;
        // The shown letters, then each one's glow: four copies of a letter, one of an effect cell.
        ASSERT_EQ(quads.size(), shown + 4 * size_t(whole) + (cell ? 1 : 4));
        const Quad& last = quads[shown - 1];
        EXPECT_EQ(last.color.a, 192);
        const Quad& lastGlow = quads[shown + 4 * size_t(whole)];
        EXPECT_EQ(lastGlow.color.a, 192);
        if (cell)
        {
            sawCell = true;
            EXPECT_EQ(Picture(last), "fx" + std::to_string(fxCell));
            EXPECT_EQ(Picture(lastGlow), "fx" + std::to_string(fxCell));
            EXPECT_NEAR(last.w, 2.0f, 1e-4f) << "the width of 'O'";
            EXPECT_NEAR(lastGlow.w, 2.0f, 1e-4f) << "the glow of a cell at the letter's own size";
        }
        else
        {
            sawLetter = true;
            EXPECT_EQ(Picture(last), std::string("'") + letter + "'");
            EXPECT_EQ(Picture(lastGlow), std::string("'") + letter + "'");
        }
        for (size_t i = 0; i + 1 < shown; ++i)
            EXPECT_EQ(Picture(quads[i]), std::string("'") + "abcd"[i] + "'");
    }
    EXPECT_TRUE(sawLetter && sawCell) << "both kinds of random letter met";
}

TEST_F(TextTest, APulseDecayingPastItsBuildFadesEveryLetter)
{
    gfxCmdBufSourceState.sceneDef.time = 1000 + 550;
    CommandListWriter list;
    GfxCmdDrawText2D* cmd = AddText(list, "ab");
    cmd->renderFlags = TEXT_FLAG_PULSE;
    cmd->fxBirthTime = 1000;
    cmd->fxLetterTime = 100;
    cmd->fxDecayStartTime = 500;
    cmd->fxDecayDuration = 100;
    cmd->fxMaterial = &fxMaterial;
    cmd->fxMaterialGlow = &fxMaterial;
    Run(list);
    // Half-way through the decay: 128, then modulated by the letter's full alpha.
    EXPECT_EQ(Described(false), (std::vector<std::string>{"'a' ffffff80", "'b' ffffff80"}));
}

// ---- icons ----------------------------------------------------------------------------------------------

// The text's bytes end where its block ends, so that the address checker sees any read past them.
TEST_F(TextTest, AnIconEscapeCutByTheTextsEndReadsNothingPastIt)
{
    RB_RegisterTextIcon(&iconMaterial);
    const std::string whole =
        "a" + IconEscape(TEXT_ICON_TYPE, ICON_W_CODE, ICON_H_CODE, TEXT_ICON_FIRST_INDEX);
    for (size_t cut = 3; cut < whole.size(); ++cut)
    {
        SCOPED_TRACE(cut);
        GXHostClearLog();
        auto text = std::make_unique<char[]>(cut + 1);
        memcpy(text.get(), whole.data(), cut);
        text[cut] = 0;
        DrawText2D(text.get(), TEXT_X, TEXT_Y, &font.font, 1, 1, 0, 1, kWhite, 0x7FFFFFFF, TEXT_FLAG_CURSOR,
                   2, '_', 0, {}, 0, 0, 0, 0, nullptr, nullptr);
        // The cut escape still counts its letter: the cursor after it, where the pen stopped.
        EXPECT_EQ(Described(true),
                  (std::vector<std::string>{"'a' ffffffff @101,176 7x24", "'_' ffffffff @107,176 5x24"}));
    }
}

TEST_F(TextTest, TheIconTableHandsOutOneIndexPerMaterialWithNoZeroByte)
{
    EXPECT_EQ(RB_RegisterTextIcon(nullptr), 0u);
    Material others[TEXT_ICON_LIMIT] = {};
    const uint32_t first = RB_RegisterTextIcon(&others[0]);
    EXPECT_EQ(RB_RegisterTextIcon(&others[0]), first);
    for (int i = 1; i < TEXT_ICON_LIMIT; ++i)
    {
        const uint32_t index = RB_RegisterTextIcon(&others[i]);
        for (int shift = 0; shift < 32; shift += 8)
            EXPECT_NE(index >> shift & 0xFF, 0u) << i;
        EXPECT_EQ(RB_TextIconMaterial(index), &others[i]);
    }
    EXPECT_EQ(RB_TextIconMaterial(0), nullptr);
    EXPECT_EQ(RB_TextIconMaterial(first - 1), nullptr);
    EXPECT_EQ(RB_TextIconMaterial(first + TEXT_ICON_LIMIT), nullptr);
    EXPECT_COM_ERROR(ERR_DROP, "RB_RegisterTextIcon: too many text icons (limit is 128)",
                     RB_RegisterTextIcon(&iconMaterial));
    RB_ClearTextIcons();
    EXPECT_EQ(RB_TextIconMaterial(first), nullptr);
    EXPECT_EQ(RB_RegisterTextIcon(&iconMaterial), first);
}

// ---- rotation -------------------------------------------------------------------------------------------

// Turned a quarter about the start point (100, 200): the glyph one right and 24 up of it lands 24 right
// and one down, its top edge running down the screen.
TEST_F(TextTest, RotatedTextTurnsEveryLetterAboutTheStartPoint)
{
    CommandListWriter list;
    AddText(list, "a")->rotation = 90.0f;
    Run(list);
    const std::vector<GXHostCommand> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    const std::span<const GXHostVertex> v = GXHostGetVertices(draws[0]);
    ASSERT_EQ(v.size(), 4u);
    const float want[4][2] = {{124, 201}, {124, 208}, {100, 208}, {100, 201}};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(v[i].pos[0], want[i][0], 2e-3f) << i;
        EXPECT_NEAR(v[i].pos[1], want[i][1], 2e-3f) << i;
    }
}

// ---- text in space --------------------------------------------------------------------------------------

TEST_F(TextTest, ALineFeedInTextInSpaceIsDrawnAsAGlyph)
{
    R_BeginView(&gfxCmdBufSourceState, &scene, &view);
    CommandListWriter list;
    const char text[] = "a\n\x01";
    const size_t bytes = (offsetof(GfxCmdDrawText3D, text) + sizeof(text) + 3) & ~size_t(3);
    auto* cmd = reinterpret_cast<GfxCmdDrawText3D*>(list.AddRecord(RC_DRAW_TEXT_3D, uint16_t(bytes)));
    memcpy(reinterpret_cast<char*>(cmd) + offsetof(GfxCmdDrawText3D, text), text, sizeof(text));
    cmd->font = &font.font;
    const float org[3] = {10, 20, 30}, xStep[3] = {1, 0, 0}, yStep[3] = {0, 0, -1};
    memcpy(cmd->org, org, sizeof(org));
    memcpy(cmd->xPixelStep, xStep, sizeof(xStep));
    memcpy(cmd->yPixelStep, yStep, sizeof(yStep));
    cmd->color = kRed;
    Run(list);
    const std::vector<GXHostCommand> draws = Draws();
    ASSERT_EQ(draws.size(), 3u);
    // The pen starts half a pixel back along both steps; each glyph one pixel along and 24 up of it.
    const float penX[3] = {9.5f, 16.5f, 19.5f};
    const float s0[3] = {float('a' - 32) / 128.0f, float('.' - 32) / 128.0f, float('.' - 32) / 128.0f};
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(draws[i].opcode, IMMEDIATE_PRIM_QUADS);
        const std::span<const GXHostVertex> v = GXHostGetVertices(draws[i]);
        ASSERT_EQ(v.size(), 4u);
        EXPECT_FLOAT_EQ(v[0].pos[0], penX[i] + 1.0f);
        EXPECT_FLOAT_EQ(v[0].pos[1], 20.0f);
        EXPECT_FLOAT_EQ(v[0].pos[2], 30.5f + 24.0f);
        EXPECT_FLOAT_EQ(v[2].pos[2], 30.5f);
        EXPECT_FLOAT_EQ(v[0].tex[0][0], s0[i]);
        // The gamepad letter white, with the text's alpha.
        const GXColor want = i == 2 ? GXColor{255, 255, 255, 100} : GXColor{255, 0, 0, 100};
        EXPECT_EQ(Hex(v[0].color[0]), Hex(want));
    }
    EXPECT_EQ(gfxCmdBufSourceState.viewMode, VIEW_MODE_3D);
}

// ---- the frame's cost -----------------------------------------------------------------------------------

TEST_F(TextTest, TextTakesNoHeap)
{
    RB_RegisterTextIcon(&iconMaterial);
    gfxCmdBufSourceState.sceneDef.time = 1150;
    CommandListWriter list;
    GfxCmdDrawText2D* pulse =
        AddText(list, "^1pulse" + IconEscape(TEXT_ICON_TYPE, 40, 40, TEXT_ICON_FIRST_INDEX));
    pulse->renderFlags =
        TEXT_FLAG_PULSE | TEXT_FLAG_GLOW | TEXT_FLAG_SHADOW | TEXT_FLAG_CURSOR | TEXT_FLAG_PADDING;
    pulse->fxBirthTime = 1000;
    pulse->fxLetterTime = 100;
    pulse->fxDecayStartTime = 5000;
    pulse->fxDecayDuration = 100;
    pulse->fxMaterial = &fxMaterial;
    pulse->fxMaterialGlow = &fxMaterial;
    AddText(list, "a^2b\nc")->renderFlags = TEXT_FLAG_FADEIN | TEXT_FLAG_SUBTITLE | TEXT_FLAG_GLOW;
    AddText(list, "mono")->renderFlags = TEXT_FLAG_MONOSPACE | TEXT_FLAG_TYPEWRITER;
    list.End();
    HeapCount_Start();
    for (int i = 0; i < 5; ++i)
        RB_ExecuteRenderCommandsLoop(list.Start());
    EXPECT_EQ(HeapCount_Stop(), 0);
    EXPECT_FALSE(Draws().empty());
}
} // namespace
