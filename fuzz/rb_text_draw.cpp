// Text records as the back end executes them, from arbitrary bytes: colour codes, double-byte letters of
// the language the input picks, inline icons with any index (a few of them registered) and escapes cut by
// the text's end, with any render flags, cursor, effect times, scene time and client time, in a
// proportional font with double-byte glyphs. The record and its list lie in a block of their own exact
// size, and the text is drawn once more from a block of exactly its bytes, so that a read past either is a
// sanitizer report; a text in space is drawn from the same bytes.
//
// Input: a head of 41 bytes (language, render flags (2), maxChars, cursor position, cursor letter,
// rotation, scene time (4), birth time (4), letter time (2), decay start (4), decay duration (4), client
// time (2), icons registered, material choices, colour (4), glow colour (4), padding, x, y, scale), then
// the text. Numbers big-endian; what the input lacks is 0.
#include "core/dvar.h"
#include "core/localization.h"
#include "fuzz/fuzz_engine.h"
#include "host/gx/gx.h"
#include "host/gx/gx_control.h"
#include "render/r_backend_data.h"
#include "render/r_dvars.h"
#include "render/r_font.h"
#include "render/r_material_query.h"
#include "render_back/rb_backend.h"
#include "render_back/rb_draw.h"
#include "render_back/rb_state.h"
#include "render_back/rb_text.h"
#include "support/font_fixture.h"
#include "vrx/vrx_cache.h"
#include "vrx/vrx_gx.h"
#include "vrx/vrx_state.h"
#include "vrx/vrx_tev.h"

#include "client/cl_local.h"
#include "fuzz/fuzz_reader.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr uint32_t FIFO_BYTES = 256 * 1024;
alignas(32) uint8_t s_fifo[FIFO_BYTES];
constexpr size_t HEAD_BYTES = 41;

using Reader = FuzzReader;

void RegisterDvars()
{
    Fuzz_RegisterLanguage("english");
    R_RegisterDvars();
}

void SetLanguage(int language)
{
    Dvar_SetIntByName("loc_language", language);
    Dvar_MakeLatchedValueCurrent(Dvar_FindVar("loc_language"));
    SEH_UpdateCurrentLanguage();
}

// A block of exactly n bytes.
struct Block
{
    uint8_t* p;
    explicit Block(size_t n) : p(static_cast<uint8_t*>(::operator new(n))) {}
    ~Block() { ::operator delete(p); }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
};

GfxColor ColorOf(uint32_t word)
{
    return GfxColor{.array = {uint8_t(word >> 24), uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word)}};
}

// The back end's states, the register shadow and the 2-D set-up as a frame's 2-D list starts from them.
void ResetBackEnd(GfxDevice* device)
{
    vrxRegCacheResetForTest();
    vrxTevResetForTest();
    SetCPReg(CP_VAT_A + 7, vat7_a);
    SetCPReg(CP_VAT_B + 7, vat7_b);
    SetCPReg(CP_VAT_C + 7, vat7_c);
    *device = GfxDevice{};
    gfxCmdBufState = GfxCmdBufState{};
    gfxCmdBufState.prim.device = device;
    R_InitCmdBufState(&gfxCmdBufState);
    R_InitCmdBufSourceState(&gfxCmdBufSourceState, &gfxCmdBufInput, 0);
    gfxCmdBufSourceState.renderTargetWidth = 640;
    gfxCmdBufSourceState.renderTargetHeight = 480;
    gfxCmdBufSourceState.viewportBehavior = GFX_USE_VIEWPORT_FULL;
    R_Set2D(&gfxCmdBufSourceState);
    isDrawing2D = false;
    RB_ClearTextIcons();
}

GfxViewParms IdentityViewParms()
{
    GfxViewParms parms{};
    for (GfxMatrix* m : {&parms.viewMatrix, &parms.projectionMatrix, &parms.viewProjectionMatrix,
                         &parms.inverseViewProjectionMatrix})
        for (int i = 0; i < 4; ++i)
            m->m[i][i] = 1.0f;
    parms.zNear = 4.0f;
    return parms;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FixtureFont* fixture;
    static GfxDevice device;
    if (!fixture)
    {
        Fuzz_StartEngineOnce();
        Fuzz_ResetRegistry(RegisterDvars);
        GXHostResetForTest();
        GXInit(s_fifo, FIFO_BYTES);
        fixture = new FixtureFont;
        MakeFixtureFont(fixture);
    }
    Reader in{data, size < HEAD_BYTES ? size : HEAD_BYTES};
    static const int languages[] = {0, 9, 10, 11, 12};
    SetLanguage(languages[in.U8() % 5]);
    const int renderFlags = int(in.U16() & 0xFFF);
    const int maxChars = int8_t(in.U8());
    const int cursorPos = int8_t(in.U8());
    const char cursorLetter = char(in.U8());
    const float rotation = float(int8_t(in.U8())) * 3.0f;
    const int sceneTime = int(in.U32());
    const int birth = int(in.U32());
    const int letterTime = int16_t(in.U16());
    const int decayStart = int(in.U32());
    const int decayDuration = int(in.U32());
    const int clientTime = int(in.U16());
    const int iconsRegistered = in.U8() % 4;
    const uint8_t choices = in.U8();
    const GfxColor color = ColorOf(in.U32());
    const GfxColor glowColor = ColorOf(in.U32());
    const float padding = float(int8_t(in.U8())) / 4.0f;
    const float x = float(in.U8()) * 2.5f;
    const float y = float(in.U8()) * 2.0f;
    const float scale = float(in.U8() % 64) / 16.0f;
    const size_t headUsed = size < HEAD_BYTES ? size : HEAD_BYTES;
    const char* text = reinterpret_cast<const char*>(data + headUsed);
    const size_t textBytes = size - headUsed;

    ResetBackEnd(&device);
    gfxCmdBufSourceState.sceneDef.time = sceneTime;
    cls.realtime = clientTime;
    Material* material = const_cast<Material*>(R_DefaultMaterial());
    Font_s* font = &fixture->font;
    font->material = (choices & 1) ? material : nullptr;
    font->glowMaterial = (choices & 2) ? material : nullptr;
    // Copies of the default material as the registered icons: the table's first indices, which a text
    // can name.
    static Material icons[3];
    for (int i = 0; i < iconsRegistered; ++i)
    {
        icons[i] = *material;
        RB_RegisterTextIcon(&icons[i]);
    }

    // The record as the text adders write it: its text up to the first zero byte, the terminator, and
    // padding to the list's step; then the end record, all in one block of exactly that size.
    size_t length = strnlen(text, textBytes);
    if (length > 0xFFFF - size_t(TEXT_RECORD_FIXED_BYTES) - 8)
        length = 0xFFFF - size_t(TEXT_RECORD_FIXED_BYTES) - 8;
    const size_t recordBytes = (size_t(TEXT_RECORD_FIXED_BYTES) + length + 1 + 3) & ~size_t(3);
    Block list(recordBytes + sizeof(GfxCmdHeader));
    memset(list.p, 0, recordBytes + sizeof(GfxCmdHeader));
    auto* cmd = reinterpret_cast<GfxCmdDrawText2D*>(list.p);
    cmd->header = {RC_DRAW_TEXT_2D, uint16_t(recordBytes)};
    cmd->x = x;
    cmd->y = y;
    cmd->rotation = rotation;
    cmd->font = font;
    cmd->xScale = scale;
    cmd->yScale = scale;
    cmd->color = color;
    cmd->maxChars = maxChars == -128 ? 0x7FFFFFFF : maxChars;
    cmd->renderFlags = renderFlags;
    cmd->cursorPos = cursorPos;
    cmd->cursorLetter = cursorLetter;
    cmd->glowForceColor = glowColor;
    cmd->fxBirthTime = birth;
    cmd->fxLetterTime = letterTime;
    cmd->fxDecayStartTime = decayStart;
    cmd->fxDecayDuration = decayDuration;
    cmd->fxMaterial = (choices & 4) ? material : nullptr;
    cmd->fxMaterialGlow = (choices & 8) ? material : nullptr;
    cmd->padding = padding;
    memcpy(R_TextRecordText(cmd), text, length);
    reinterpret_cast<GfxCmdHeader*>(list.p + recordBytes)->id = RC_END_OF_LIST;
    RB_ExecuteRenderCommandsLoop(list.p);

    // The same text from a block of exactly its bytes and terminator.
    Block exact(length + 1);
    memcpy(exact.p, text, length);
    exact.p[length] = 0;
    DrawText2D(reinterpret_cast<const char*>(exact.p), x, y, font, scale, scale, 0.0f, 1.0f, color,
               cmd->maxChars, renderFlags, cursorPos, cursorLetter, padding, glowColor, birth, letterTime,
               decayStart, decayDuration, cmd->fxMaterial, cmd->fxMaterialGlow);

    if (choices & 16)
    {
        static const GfxViewParms parms = IdentityViewParms();
        const GfxSceneDef def{sceneTime, 0.0f, {0.0f, 0.0f, 0.0f}};
        R_BeginView(&gfxCmdBufSourceState, &def, &parms);
        const float org[3] = {x, y, 0.0f}, xStep[3] = {scale, 0.0f, 0.0f}, yStep[3] = {0.0f, 0.0f, -scale};
        RB_DrawTextInSpace(reinterpret_cast<const char*>(exact.p), font, org, xStep, yStep, color.packed);
    }
    GPCache.Flush();
    GXFlush();

    RB_ClearTextIcons();
    cls.realtime = 0;
    SetLanguage(0);
    return 0;
}
