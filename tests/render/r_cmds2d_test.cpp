// The 2-D writers: each one's record (id, byte count, fields), the conversions they make, what queues
// nothing, console text across its pool's end and the record whose byte count would not fit its header.
#include "core/com_print.h"
#include "core/dvar_fixture.h"
#include "render/r_backend_data.h"
#include "render/r_draw2d.h"
#include "render/r_dvars.h"
#include "render/r_init.h"
#include "render/r_material_query.h"
#include "render/r_material.h"
#include "render/r_shock.h"
#include "support/gfx_defaults.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Adding four and clearing the low two bits rounds the letters plus their terminator up to a
// multiple of four. Ten letters need 11 bytes and give (10 + 4) & ~3 = 12, and an empty text still
// takes four for its terminator.
int TextBytes(int letters)
{
    // The fixed fields, then the text with its terminator rounded down to four bytes.
    return TEXT_RECORD_FIXED_BYTES + ((letters + 4) & ~3);
}

// Each test starts with an empty command list, calls a writer and reads the raw record back out of
// s_cmdList. A test that calls more writers empties the list with R_ClearDrawLog in between,
// because Only accepts exactly one record.
class RCmds2DTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        R_RegisterDvars();
        const GfxConfiguration config = {1, 2048, 1023, 1022, 7, 44};
        R_ConfigureRenderer(&config);
        // The writers' default material and the pictures' materials come from the graphics defaults.
        GfxDefaults_Load();
    }
    void TearDown() override
    {
        // The graphics defaults go before the base fixture, the reverse of the order in which
        // SetUp brought them up.
        GfxDefaults_Unload();
        DvarTest::TearDown();
    }

    // The records queued so far, in order.
    static std::vector<const GfxCmdHeader*> Records()
    {
        // Walks the list from byte 0, each header's byteCount leading to the next record, until
        // usedTotal is reached. The pointers point into the list's own buffer, so they go stale
        // once the list is cleared and written again. A wrong byteCount would send the walk into
        // the middle of a record, and one of zero would keep it from ending.
        std::vector<const GfxCmdHeader*> records;
        for (int pos = 0; pos < s_cmdList->usedTotal;)
        {
            const auto* h = reinterpret_cast<const GfxCmdHeader*>(s_cmdList->cmds + pos);
            records.push_back(h);
            pos += h->byteCount;
        }
        return records;
    }

    // Returns null only when the number of records is not one, so callers assert the pointer
    // before they read it. A wrong id or size is reported, but the record is still returned under
    // the requested type. The checks are EXPECT because googletest's ASSERT macros need a function
    // that returns void.
    template <typename Record> static const Record* Only(uint16_t id, int bytes)
    {
        std::vector<const GfxCmdHeader*> records = Records();
        EXPECT_EQ(records.size(), 1u);
        if (records.size() != 1)
            return nullptr;
        EXPECT_EQ(records[0]->id, id);
        EXPECT_EQ(records[0]->byteCount, bytes);
        return reinterpret_cast<const Record*>(records[0]);
    }
};

TEST_F(RCmds2DTest, PicturesStoreTheirRectangleColourBytesAndMaterial)
{
    const float color[4] = {1.0f, 0.5f, 0.0f, 2.0f};
    R_AddCmdDrawStretchPic(1, 2, 3, 4, 0.25f, 0.5f, 0.75f, 1.0f, color, nullptr);
    const auto* pic = Only<GfxCmdStretchPic>(RC_STRETCH_PIC, sizeof(GfxCmdStretchPic));
    ASSERT_NE(pic, nullptr);
    // Fields are read by value: a record's pointers lie at the list's four-byte steps.
    const Material* material = pic->material;
    EXPECT_EQ(material, R_DefaultMaterial());
    EXPECT_EQ(pic->x, 1.0f);
    EXPECT_EQ(pic->h, 4.0f);
    EXPECT_EQ(pic->t1, 1.0f);
    // Components are scaled by 255, rounded and held to the byte's range: 0.5 gives 127.5 and so
    // 128, while 2.0 ends at 255.
    const uint8_t bytes[4] = {255, 128, 0, 255};
    EXPECT_EQ(memcmp(pic->color.array, bytes, 4), 0);

    R_ClearDrawLog();
    R_AddCmdDrawStretchPicFlipST(1, 2, 3, 4, 0, 0, 1, 1, nullptr, nullptr);
    const auto* flip = Only<GfxCmdStretchPic>(RC_STRETCH_PIC_FLIP_ST, sizeof(GfxCmdStretchPic));
    ASSERT_NE(flip, nullptr);
    // A null colour means opaque white. All four bytes are equal, so the packed comparison does
    // not depend on byte order.
    EXPECT_EQ(flip->color.packed, 0xFFFFFFFFu);
}

// Both rotating writers bring the angle into the range from 0 up to but not including 360: -90
// gains one turn and becomes 270, 720 loses two and becomes 0, and 45 stays. Whole degrees are
// exact in a float, so plain equality is enough.
TEST_F(RCmds2DTest, RotationsAreNormalisedToAFullTurn)
{
    const struct
    {
        float angle;
        float stored;
    } cases[] = {{-90.0f, 270.0f}, {720.0f, 0.0f}, {45.0f, 45.0f}};
    for (const auto& c : cases)
    {
        R_ClearDrawLog();
        R_AddCmdDrawStretchPicRotateXY(0, 0, 1, 1, 0, 0, 1, 1, c.angle, nullptr, nullptr);
        const auto* xy = Only<GfxCmdStretchPicRotateXY>(RC_STRETCH_PIC_ROTATE_XY, sizeof(GfxCmdStretchPicRotateXY));
        ASSERT_NE(xy, nullptr);
        EXPECT_EQ(xy->rotation, c.stored) << c.angle;
        R_ClearDrawLog();
        R_AddCmdDrawStretchPicRotateST(0, 0, 1, 1, 0.5f, 0.5f, 0.5f, 1, 1, c.angle, nullptr, nullptr);
        const auto* st = Only<GfxCmdStretchPicRotateST>(RC_STRETCH_PIC_ROTATE_ST, sizeof(GfxCmdStretchPicRotateST));
        ASSERT_NE(st, nullptr);
        EXPECT_EQ(st->rotation, c.stored) << c.angle;
    }
}

// The arguments of a call mostly differ from one another, so a writer that swapped two of them
// would fail on the field checked. The colour of a clear stays four floats and is not packed into
// bytes as a picture's is.
TEST_F(RCmds2DTest, ScreenAndStateCommandsStoreTheirArguments)
{
    const float color[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    R_AddCmdClearScreen(3, color, 0.5f, 7);
    const auto* clear = Only<GfxCmdClearScreen>(RC_CLEAR_SCREEN, sizeof(GfxCmdClearScreen));
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->whichToClear, 3);
    EXPECT_EQ(clear->stencil, 7);
    EXPECT_EQ(clear->depth, 0.5f);
    EXPECT_EQ(clear->color[3], 0.4f);

    R_ClearDrawLog();
    R_AddCmdSaveScreenSection(0.1f, 0.2f, 0.3f, 0.4f, 2);
    const auto* section = Only<GfxCmdSaveScreenSection>(RC_SAVE_SCREEN_SECTION, sizeof(GfxCmdSaveScreenSection));
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->dt, 0.4f);
    EXPECT_EQ(section->screenTimerId, 2);

    R_ClearDrawLog();
    R_AddCmdBlendSavedScreenShockFlashed(0.5f, 0.25f, 0, 0, 1, 1);
    const auto* flash =
        Only<GfxCmdBlendSavedScreenFlashed>(RC_BLEND_SAVED_SCREEN_FLASHED, sizeof(GfxCmdBlendSavedScreenFlashed));
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(flash->intensityScreengrab, 0.25f);

    R_ClearDrawLog();
    const float verts[4][2] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
    R_AddCmdDrawQuadPic(verts, nullptr, nullptr);
    const auto* quad = Only<GfxCmdDrawQuadPic>(RC_DRAW_QUAD_PIC, sizeof(GfxCmdDrawQuadPic));
    ASSERT_NE(quad, nullptr);
    // The last of the eight floats shows that the corners were copied through to the end of the
    // array.
    EXPECT_EQ(quad->verts[3][1], 8.0f);
    // EXPECT_EQ binds its arguments by reference, and a pointer in a record may lie at an address
    // its type does not allow. The copy gives the macro an aligned variable.
    const Material* quadMaterial = quad->material;
    EXPECT_EQ(quadMaterial, R_DefaultMaterial());
}

// The first argument is the fade time in milliseconds. Zero leaves the list empty, and 250 is
// stored unchanged.
TEST_F(RCmds2DTest, ABlurOfNoTimeQueuesNothing)
{
    R_AddCmdBlendSavedScreenShockBlurred(0, 0, 0, 1, 1, 0);
    EXPECT_TRUE(Records().empty());
    R_AddCmdBlendSavedScreenShockBlurred(250, 0, 0, 1, 1, 1);
    const auto* blur =
        Only<GfxCmdBlendSavedScreenBlurred>(RC_BLEND_SAVED_SCREEN_BLURRED, sizeof(GfxCmdBlendSavedScreenBlurred));
    ASSERT_NE(blur, nullptr);
    EXPECT_EQ(blur->fadeMsec, 250);
}

TEST_F(RCmds2DTest, TextRecordsTakeTheirLengthRoundedToTheListsStep)
{
    const struct
    {
        const char* text;
        int bytes;
    } cases[] = {{"abc", TextBytes(3)}, {"abcd", TextBytes(4)}, {"a", TextBytes(1)}};
    // Three letters and the terminator fill one step; a fourth letter needs another.
    EXPECT_EQ(TextBytes(3), TEXT_RECORD_FIXED_BYTES + 4);
    EXPECT_EQ(TextBytes(4), TEXT_RECORD_FIXED_BYTES + 8);
    for (const auto& c : cases)
    {
        R_ClearDrawLog();
        // The limit of 100 characters is stored as given, although the texts are far shorter. The
        // size of the record follows the length of the string and not this limit.
        R_AddCmdDrawText(c.text, 100, nullptr, 1, 2, 1, 1, 0, nullptr, 3);
        const auto* text = Only<GfxCmdDrawText2D>(RC_DRAW_TEXT_2D, c.bytes);
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(R_TextRecordText(text), c.text);
        EXPECT_EQ(text->renderFlags, TEXT_RENDERFLAG_DROPSHADOW);
        EXPECT_EQ(text->maxChars, 100);
    }
}

// A style is a value to be matched, not a set of bits: 6 gives 0xC, yet 4, which is one of the
// bits of 6, gives nothing. Style 3 gives the drop shadow's 0x4, and 6 gives that bit together
// with 0x8.
TEST_F(RCmds2DTest, StylesBecomeRenderFlags)
{
    const struct
    {
        int style;
        int flags;
    } cases[] = {{3, 0x4}, {6, 0xC}, {128, 0x1}, {0, 0}, {4, 0}};
    for (const auto& c : cases)
    {
        R_ClearDrawLog();
        R_AddCmdDrawText("x", 1, nullptr, 0, 0, 1, 1, 0, nullptr, c.style);
        const auto* text = Only<GfxCmdDrawText2D>(RC_DRAW_TEXT_2D, TextBytes(1));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->renderFlags, c.flags) << c.style;
    }
}

TEST_F(RCmds2DTest, AnEmptyTextQueuesOnlyWithACursor)
{
    R_AddCmdDrawText("", 10, nullptr, 0, 0, 1, 1, 0, nullptr, 0);
    // A cursor position of -1 means no cursor, so this call queues as little as the plain one
    // above. Position 0 is a real place, before the first letter, and is enough for a record even
    // without text.
    R_AddCmdDrawTextWithCursor("", 10, nullptr, 0, 0, 1, 1, 0, nullptr, 0, -1, '_');
    EXPECT_TRUE(Records().empty());
    R_AddCmdDrawTextWithCursor("", 10, nullptr, 0, 0, 1, 1, 0, nullptr, 0, 0, '_');
    // The record of an empty text still holds its terminator, so it is four bytes longer than the
    // fixed fields.
    const auto* text = Only<GfxCmdDrawText2D>(RC_DRAW_TEXT_2D, TextBytes(0));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->renderFlags, TEXT_RENDERFLAG_CURSOR);
    EXPECT_EQ(text->cursorPos, 0);
    EXPECT_EQ(text->cursorLetter, '_');
}

TEST_F(RCmds2DTest, ConsoleTextTakesTheEndOfThePoolThenItsStart)
{
    char pool[256];
    for (int i = 0; i < 256; ++i)
        pool[i] = static_cast<char>('a' + i % 26);
    // The pool is a ring without a terminator. From 252 only four letters are left before its end,
    // "stuv", and the other six come from its start, so the record holds "stuvabcdef".
    R_AddCmdDrawConsoleText(pool, 256, 252, 10, nullptr, 0, 0, 1, 1, nullptr, 0);
    const auto* text = Only<GfxCmdDrawText2D>(RC_DRAW_TEXT_2D, TextBytes(10));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(R_TextRecordText(text)), std::string(pool + 252, 4) + std::string(pool, 6));
    // Console text has already been cut to its count while it was copied, so the record carries
    // the largest int in place of a limit.
    EXPECT_EQ(text->maxChars, 0x7FFFFFFF);
    EXPECT_EQ(text->rotation, 0.0f);
    R_ClearDrawLog();
    // A count of zero queues nothing, even though the start is valid.
    R_AddCmdDrawConsoleText(pool, 256, 10, 0, nullptr, 0, 0, 1, 1, nullptr, 0);
    EXPECT_TRUE(Records().empty());
}

TEST_F(RCmds2DTest, ConsoleTextNeverReadsPastItsPool)
{
    // A count past the pool and a start past its end: the letters are the pool's, taken modulo its size.
    char pool[16];
    for (int i = 0; i < 16; ++i)
        pool[i] = static_cast<char>('A' + i);
    // The start 20 becomes 20 % 16 = 4, and the count 40 is cut to the 16 letters the pool has.
    // That gives the twelve letters from E to P and then A to D, each letter once.
    R_AddCmdDrawConsoleText(pool, 16, 20, 40, nullptr, 0, 0, 1, 1, nullptr, 0);
    const auto* text = Only<GfxCmdDrawText2D>(RC_DRAW_TEXT_2D, TextBytes(16));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(R_TextRecordText(text)), std::string(pool + 4, 12) + std::string(pool, 4));
}

TEST_F(RCmds2DTest, GlowAndEffectsFillTheirFields)
{
    char pool[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    const float color[4] = {1, 1, 1, 0.5f};
    const float glow[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    Material* fx = reinterpret_cast<Material*>(const_cast<Material*>(R_DefaultMaterial()));
    R_AddCmdDrawConsoleTextPulseFX(pool, 8, 0, 3, nullptr, 0, 0, 1, 1, color, 0, glow, 100, 10, 200, 50, fx, fx);
    const auto* pulse = Only<GfxCmdDrawText2D>(RC_DRAW_TEXT_2D, TextBytes(3));
    ASSERT_NE(pulse, nullptr);
    EXPECT_EQ(pulse->renderFlags, TEXT_RENDERFLAG_GLOW | TEXT_RENDERFLAG_PULSE);
    // A tenth of the glow's colour, its alpha times the text's.
    const uint8_t glowBytes[4] = {26, 13, 0, 128};
    // A tenth of 1.0 is 25.5 as a byte and rounds to 26, and a tenth of 0.5 is 12.75 and rounds to
    // 13. The alpha is 1.0 * 0.5, which gives 128; it is not cut to a tenth.
    EXPECT_EQ(memcmp(pulse->glowForceColor.array, glowBytes, 4), 0);
    EXPECT_EQ(pulse->fxBirthTime, 100);
    EXPECT_EQ(pulse->fxDecayDuration, 50);
    EXPECT_EQ(pulse->padding, 0.0f);

    R_ClearDrawLog();
    R_AddCmdDrawConsoleTextTypewriterFX(pool, 8, 0, 3, nullptr, 0, 0, 1, 1, color, 0, 100, 10, 200, 50);
    const auto* typewriter = Only<GfxCmdDrawText2D>(RC_DRAW_TEXT_2D, TextBytes(3));
    ASSERT_NE(typewriter, nullptr);
    EXPECT_EQ(typewriter->renderFlags, TEXT_RENDERFLAG_TYPEWRITER);
    // The typewriter stores 1 in this field where the pulse stores 0, so the two effects differ
    // here as well as in their flags.
    EXPECT_EQ(typewriter->padding, 1.0f);

    // Effects need both materials and a birth time; the base text still goes.
    R_ClearDrawLog();
    // The second material is null. The glow colour passed is visible, yet the flags stay 0: the
    // glow is dropped together with the pulse, and no half of the effect is left on the record.
    R_AddCmdDrawTextWithEffects("abc", 3, nullptr, 0, 0, 1, 1, 0, color, 0, glow, fx, nullptr, 100, 1, 2, 3);
    const auto* plain = Only<GfxCmdDrawText2D>(RC_DRAW_TEXT_2D, TextBytes(3));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->renderFlags, 0);

    // A subtitle without a visible glow is only marked.
    R_ClearDrawLog();
    const float noGlow[4] = {1, 1, 1, 0};
    // The alpha alone decides whether a glow is visible: here the other three components are 1 and
    // no glow flag is set. With the last argument true the record also carries the cinematic flag.
    R_AddCmdDrawTextSubtitle("abc", 3, nullptr, 0, 0, 1, 1, 0, color, 0, noGlow, true);
    const auto* subtitle = Only<GfxCmdDrawText2D>(RC_DRAW_TEXT_2D, TextBytes(3));
    ASSERT_NE(subtitle, nullptr);
    EXPECT_EQ(subtitle->renderFlags, TEXT_RENDERFLAG_SUBTITLE | TEXT_RENDERFLAG_CINEMATIC);
}

TEST_F(RCmds2DTest, ATextTooLongForItsHeaderIsDropped)
{
    // The byte count is 16 bits: past 65,535 it would wrap and the back end would read the text as
    // records. Such a text is dropped like one that does not fit the buffer.
    const int letters = 0xFFFF - TEXT_RECORD_FIXED_BYTES;
    // With the terminator this text needs at least 65,536 bytes, however the rounding falls, which
    // is one more than the header can name.
    std::string text(static_cast<size_t>(letters), 'x');
    R_AddCmdDrawText(text.c_str(), letters, nullptr, 0, 0, 1, 1, 0, nullptr, 0);
    EXPECT_TRUE(Records().empty());
    // A dropped text must give back its space too. Bytes left counted in usedTotal would be read
    // as a record by whoever walks the list.
    EXPECT_EQ(s_cmdList->usedTotal, 0);
    // Eight letters fewer bring the record to 65,531 bytes at most, so it fits whatever the
    // rounding adds.
    text.resize(static_cast<size_t>(letters - 8));
    R_AddCmdDrawText(text.c_str(), letters, nullptr, 0, 0, 1, 1, 0, nullptr, 0);
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_LE(Records()[0]->byteCount, 0xFFFF);
}

TEST_F(RCmds2DTest, TheDrawLogReadsTheQueuedRecords)
{
    const float color[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    R_BeginClientCmdList2D();
    R_AddCmdDrawStretchPic(1, 2, 3, 4, 0, 0, 1, 1, color, nullptr);
    R_AddCmdEndOfList();
    R_BeginSharedCmdList();
    // A text keeps its rotation as given; only the rotated pictures normalise theirs.
    R_AddCmdDrawText("hi", 5, nullptr, 10, 20, 1, 1, -90, color, 6);
    // The log gives the style back as 6, although the record holds render flags. A null font is
    // written as (none), while a null material shows the name of the default the writer put in its
    // place.
    EXPECT_EQ(R_DrawLog(), "begin2d\n"
                           "pic 1 2 3 4 0 0 1 1 rgba(255 128 0 255) material=$default\n"
                           "endoflist\n"
                           "beginshared\n"
                           "text \"hi\" font=(none) 10 20 1 1 -90 rgba(255 128 0 255) style=6\n");
    // Asked again, the log holds each record once.
    R_AddCmdProjectionSet2D();
    // The log ends with a newline, so the search starts one character before it and finds the end
    // of the line above; what follows is the last line. The three calls have to return the same
    // text, or the positions taken from one would not fit another.
    EXPECT_EQ(R_DrawLog().substr(R_DrawLog().rfind('\n', R_DrawLog().size() - 2) + 1), "projection2d\n");
}
// A material of the graphics defaults made unsuitable for a 2-D pass, or a movie's: its own technique set
// (a copy of the original's with the technique added) and state flags, under a name of its own.
struct MadeMaterial
{
    // Only the pointer is kept in the material, so the string has to outlive it. The tests pass
    // literals.
    const char* name = nullptr;
    const char* from = nullptr; // the graphics defaults' material it copies
    // True fills this slot of the copied technique set. False leaves the slot as the original has
    // it and does not empty it; the emissive switch and the movie mark work the same way.
    bool lit = false;
    bool emissive = false;
    // This replaces the original's flags as a whole, so the default of 0 clears them.
    uint8_t stateFlags = 0;
    bool cinematic = false;
};

// Builds materials that the graphics defaults do not offer and catches what the writers print
// about them. The fixture owns the materials until the test is over, because queued records point
// at them.
class RCmds2DMaterialTest : public RCmds2DTest
{
  protected:
    Material* Make(const MadeMaterial& m)
    {
        const Material* original = Material_RegisterHandle(m.from, 0);
        Made& made = made_.emplace_back();
        // Material and technique set are both copied, so the changes below do not reach the
        // registered original, which other cases use as well.
        made.material = *original;
        made.set = *original->techniqueSet;
        made.technique.name = "t";
        if (m.lit)
            made.set.techniques[TECHNIQUE_LIT] = &made.technique;
        if (m.emissive)
            made.set.techniques[TECHNIQUE_EMISSIVE] = &made.technique;
        if (m.cinematic)
            made.set.cinematic = 1;
        // The copied material still points at the original's set. Without this line the added
        // technique and the movie mark would have no effect.
        made.material.techniqueSet = &made.set;
        made.material.stateFlags = m.stateFlags;
        made.material.info.name = m.name;
        return &made.material;
    }

    // What the console received while the writer ran.
    static std::string Printed(const std::function<void()>& write)
    {
        // The console buffer is a ring of lines, so the loop runs from the line that was current
        // before the call to the one current after it, wrapping at the end. The writer must print
        // fewer than CONSOLE_BUFFER_LINES lines: a full round would end where it began and look
        // like silence.
        const int start = com_consoleBufferCurLine;
        write();
        std::string text;
        for (int line = start; line != com_consoleBufferCurLine; line = (line + 1) % CONSOLE_BUFFER_LINES)
            text += com_consoleBuffer[line];
        return text;
    }

  private:
    // The three parts refer to each other by address, the material to the set and the set to the
    // technique, so they live and die as one element.
    struct Made
    {
        Material material;
        MaterialTechniqueSet set;
        MaterialTechnique technique;
    };
    // A deque keeps its elements in place when it grows at the end. In a vector, growth would move
    // them and break both the pointers between the parts and the ones Make has returned.
    std::deque<Made> made_;
};

TEST_F(RCmds2DMaterialTest, PicturesRefuseFogableAndDepthMaterialsAndQueueMoviesAsTheirOwnCommand)
{
    struct Case
    {
        const char* what;
        bool flip;              // R_AddCmdDrawStretchPicFlipST, else R_AddCmdDrawStretchPic
        const char* registered; // a graphics defaults' material as it is, or
        // Used only when the registered name above is null.
        MadeMaterial made;      // one made from one of them
        uint16_t id;
        bool drawnIsDefault; // the record names the default material, else the passed one
        // The whole console output expected, so an empty string demands that the writer prints
        // nothing.
        const char* warning;
    };
    // The cases also fix the order of the checks. The fogable technique comes first and ends the
    // matter, so hud_both gets one warning. Copies of the default are excused from that check but
    // not from the one for the depth buffer, and they count as default under a new name. A refused
    // material is replaced by the default before the movie question is asked, so movie_lit queues
    // an ordinary picture. The flags 0xEF are every bit but 0x10.
    const Case cases[] = {
        {"a 2-D material draws as it is", false, "white", {}, RC_STRETCH_PIC, false, ""},
        {"a name no zone holds is the default cloned under it",
         false,
         "no_such_picture",
         {},
         RC_STRETCH_PIC,
         false,
         ""},
        {"the movie's material queues a movie frame", false, "cinematic", {}, RC_BINK, false, ""},
        {"flipped, the movie's material is a flipped picture",
         true,
         "cinematic",
         {},
         RC_STRETCH_PIC_FLIP_ST,
         false,
         ""},
        {"a lit technique is fogable",
         false,
         nullptr,
         {.name = "hud_lit", .from = "white", .lit = true},
         RC_STRETCH_PIC,
         true,
         "R_AddCmdDrawStretchPic: NOT DRAWING WITH MATERIAL \"hud_lit\", because it has a fogable "
         "technique.\n"},
        {"an emissive technique is fogable, named by the flip writer",
         true,
         nullptr,
         {.name = "hud_emissive", .from = "white", .emissive = true},
         RC_STRETCH_PIC_FLIP_ST,
         true,
         "R_AddCmdDrawStretchPicFlipST: NOT DRAWING WITH MATERIAL \"hud_emissive\", because it has a fogable "
         "technique.\n"},
        {"state flag 0x10 uses the depth buffer",
         false,
         nullptr,
         {.name = "hud_depth", .from = "white", .stateFlags = 0x10},
         RC_STRETCH_PIC,
         true,
         "R_AddCmdDrawStretchPic: NOT DRAWING WITH MATERIAL \"hud_depth\", because it uses the depth buffer. "
         "Set materialType to 2d.\n"},
        {"the depth buffer, named by the flip writer",
         true,
         nullptr,
         {.name = "hud_depth", .from = "white", .stateFlags = 0x10},
         RC_STRETCH_PIC_FLIP_ST,
         true,
         "R_AddCmdDrawStretchPicFlipST: NOT DRAWING WITH MATERIAL \"hud_depth\", because it uses the depth "
         "buffer. Set materialType to 2d.\n"},
        {"other state flags are no reason",
         false,
         nullptr,
         {.name = "hud_states", .from = "white", .stateFlags = 0xEF},
         RC_STRETCH_PIC,
         false,
         ""},
        {"fogable and using the depth buffer: the fogable warning alone",
         false,
         nullptr,
         {.name = "hud_both", .from = "white", .lit = true, .stateFlags = 0x10},
         RC_STRETCH_PIC,
         true,
         "R_AddCmdDrawStretchPic: NOT DRAWING WITH MATERIAL \"hud_both\", because it has a fogable "
         "technique.\n"},
        {"a clone of the default may be fogable",
         false,
         nullptr,
         {.name = "hud_default_lit", .from = "no_such_picture", .lit = true},
         RC_STRETCH_PIC,
         false,
         ""},
        {"but not use the depth buffer",
         false,
         nullptr,
         {.name = "hud_default_depth", .from = "no_such_picture", .stateFlags = 0x10},
         RC_STRETCH_PIC,
         true,
         "R_AddCmdDrawStretchPic: NOT DRAWING WITH MATERIAL \"hud_default_depth\", because it uses the depth "
         "buffer. Set materialType to 2d.\n"},
        {"a fogable movie is refused, and the default it draws with is no movie",
         false,
         nullptr,
         {.name = "movie_lit", .from = "cinematic", .lit = true, .cinematic = true},
         RC_STRETCH_PIC,
         true,
         "R_AddCmdDrawStretchPic: NOT DRAWING WITH MATERIAL \"movie_lit\", because it has a fogable "
         "technique.\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The material is registered or made before the capture starts, so nothing printed on the
        // way can end up in the text compared.
        Material* passed = c.registered ? Material_RegisterHandle(c.registered, 0) : Make(c.made);
        ASSERT_NE(passed, nullptr);
        R_ClearDrawLog();
        const std::string printed = Printed(
            [&]
            {
                if (c.flip)
                    R_AddCmdDrawStretchPicFlipST(1, 2, 3, 4, 0, 0, 1, 1, nullptr, passed);
                else
                    R_AddCmdDrawStretchPic(1, 2, 3, 4, 0, 0, 1, 1, nullptr, passed);
            });
        EXPECT_EQ(printed, c.warning);
        // A movie frame and a flipped picture use the same record layout as a plain picture, so
        // one type reads all three and only the id tells them apart.
        const auto* pic = Only<GfxCmdStretchPic>(c.id, sizeof(GfxCmdStretchPic));
        ASSERT_NE(pic, nullptr);
        const Material* drawn = pic->material;
        EXPECT_EQ(drawn, c.drawnIsDefault ? R_DefaultMaterial() : passed);
        EXPECT_STREQ(R_MaterialName(drawn), c.drawnIsDefault ? "$default" : R_MaterialName(passed));
    }
}

TEST_F(RCmds2DMaterialTest, TheGraphicsDefaultsNameWhatTheCallersAskedForAndTheirClonesAreDefault)
{
    // Names no zone holds keep their own names in the draw log, and count as the default material.
    Material* missing = Material_RegisterHandle("no_such_picture", 0);
    // An unknown name gives a material and not null. Its own name stays on it, so a draw log shows
    // which picture was asked for.
    EXPECT_STREQ(R_MaterialName(missing), "no_such_picture");
    EXPECT_TRUE(Material_IsDefault(missing));
    EXPECT_TRUE(Material_IsDefault(R_DefaultMaterial()));
    EXPECT_STREQ(R_MaterialName(R_DefaultMaterial()), "$default");
    // The disc's own materials are not.
    for (const char* name :
         {"white", "cinematic", "lagometer", "terrain_scorch_default", "splitscreen_sidebars"})
    {
        SCOPED_TRACE(name);
        Material* material = Material_RegisterHandle(name, 0);
        EXPECT_STREQ(R_MaterialName(material), name);
        EXPECT_FALSE(Material_IsDefault(material));
        EXPECT_FALSE(Material_HasFogableTechnique(material));
        EXPECT_FALSE(Material_UsesDepthBuffer(material));
    }
    EXPECT_TRUE(Material_IsCinematic(Material_RegisterHandle("cinematic", 0)));
    EXPECT_FALSE(Material_IsCinematic(Material_RegisterHandle("white", 0)));
}
} // namespace
