// The writers of the 2-D render commands: each checks and converts its arguments and fills one record of
// the frame's command list.
#include "core/com_print.h"
#include "core/q_angles.h"
#include "core/q_shared.h"
#include "render/r_backend_data.h"
#include "render/r_draw2d.h"
#include "render/r_material_query.h"
#include "render/r_shock.h"
#include "render/r_utils.h"

#include <cstring>

namespace
{
// The size reserved comes from the record type and the kind from the id, and nothing here ties the
// two together, so each caller must name a matching pair. The result can be null, which every
// writer tests before storing a field; a command that gets no room is dropped without a message.
template <typename Record> Record* Reserve(GfxRenderCommand id)
{
    return reinterpret_cast<Record*>(R_GetCommandBuffer(id, static_cast<int>(sizeof(Record))));
}

// A null material becomes the default one, so the queries and records that follow have a material
// to work with.
const Material* OrDefault(const Material* material)
{
    return material ? material : R_DefaultMaterial();
}

// A picture drawn through a 2-D pass may not need the fog or the depth buffer; such a material is
// swapped for the default one, with a warning naming it.
const Material* CheckedPicMaterial(const char* writer, Material* passed)
{
    // The null case is settled first because the checks below query the material. The warnings
    // still name the one the caller passed, so that its owner can be found.
    const Material* material = OrDefault(passed);
    // The default material is exempt from this check, since swapping it for itself would just
    // print the warning on each draw.
    if (Material_HasFogableTechnique(material) && !Material_IsDefault(material))
    {
        Com_Printf(CON_CHANNEL_GFX,
                   "%s: NOT DRAWING WITH MATERIAL \"%s\", because it has a fogable technique.\n", writer,
                   R_MaterialName(passed));
        return R_DefaultMaterial();
    }
    // Reached when the fog check found nothing to object to, so a material failing both checks is
    // reported for the fog alone.
    if (Material_UsesDepthBuffer(material))
    {
        Com_Printf(CON_CHANNEL_GFX,
                   "%s: NOT DRAWING WITH MATERIAL \"%s\", because it uses the depth buffer. Set materialType "
                   "to 2d.\n",
                   writer, R_MaterialName(passed));
        return R_DefaultMaterial();
    }
    return material;
}

// Shared by the plain, cinematic and flipped pictures, whose records have one layout and differ in
// the command id. The coordinates go in exactly as given; the float colour is packed to four
// bytes.
void FillPic(GfxCmdStretchPic* cmd, const Material* material, float x, float y, float w, float h, float s0,
             float t0, float s1, float t1, const float* color)
{
    cmd->material = material;
    cmd->x = x;
    cmd->y = y;
    cmd->w = w;
    cmd->h = h;
    cmd->s0 = s0;
    cmd->t0 = t0;
    cmd->s1 = s1;
    cmd->t1 = t1;
    R_ConvertColorToBytes(color, cmd->color.array);
}

int StyleFlags(int style)
{
    // The style is compared as a whole number, not tested bit by bit: 128 gives monospace, but
    // 131, which is 128 + 3, matches no case and gives no flags.
    switch (style)
    {
    case 3:
        return TEXT_RENDERFLAG_DROPSHADOW;
    case 6:
        return TEXT_RENDERFLAG_DROPSHADOW | TEXT_RENDERFLAG_DROPSHADOW_EXTRA;
    case 128:
        return TEXT_RENDERFLAG_MONOSPACE;
    default:
        return 0;
    }
}

// The fixed fields and the text with its terminator, rounded down to the list's step of four bytes; a
// count past what the header's 16 bits hold is no record at all.
GfxCmdDrawText2D* ReserveText(int letters)
{
    // Adding 4 and clearing the low two bits is the same as rounding letters + 1 up to a multiple
    // of four. Three letters need 4 bytes and get (3 + 4) & ~3 = 4; four letters need 5 and get 8.
    // The terminator therefore has room in both cases.
    const int bytes = TEXT_RECORD_FIXED_BYTES + ((letters + 4) & ~3);
    // Text that is too long is refused whole rather than cut, and the callers then draw nothing
    // for it.
    if (bytes > 0xFFFF)
        return nullptr;
    return reinterpret_cast<GfxCmdDrawText2D*>(R_GetCommandBuffer(RC_DRAW_TEXT_2D, bytes));
}

// Fills the part common to plain and console text. The cursor, glow and effect fields are not
// written here; they are filled by the later steps that also set the matching flag.
void FillTextBase(GfxCmdDrawText2D* cmd, Font_s* font, float x, float y, float xScale, float yScale,
                  float rotation, const float* color, int maxChars, int style)
{
    cmd->x = x;
    cmd->y = y;
    cmd->rotation = rotation;
    cmd->font = font;
    cmd->xScale = xScale;
    cmd->yScale = yScale;
    R_ConvertColorToBytes(color, cmd->color.array);
    cmd->maxChars = maxChars;
    // This assigns the flags instead of adding to them, so it has to run before the cursor,
    // subtitle, glow and effect steps, which OR their bits in. Run later, it would wipe them.
    cmd->renderFlags = StyleFlags(style);
}

// Returns the new record so that a caller can add flags and effect fields to it, or null when
// nothing was added. Callers that go on to change the record must test for null.
GfxCmdDrawText2D* AddBaseDrawTextCmd(const char* text, int maxChars, Font_s* font, float x, float y,
                                     float xScale, float yScale, float rotation, const float* color, int style,
                                     int cursorPos, char cursor)
{
    if (!text)
        text = "";
    // Empty text is worth a record just for its cursor: with cursorPos 0 an empty input line still
    // gets one, while with -1 it is skipped before any list space is taken.
    if (!*text && cursorPos < 0)
        return nullptr;
    // The whole string is measured and copied even when maxChars is smaller; that limit travels in
    // the record and shortens nothing here.
    const int length = static_cast<int>(strlen(text));
    GfxCmdDrawText2D* cmd = ReserveText(length);
    if (!cmd)
        return nullptr;
    FillTextBase(cmd, font, x, y, xScale, yScale, rotation, color, maxChars, style);
    // The two cursor fields are written together with their flag, so a record without the flag has
    // no meaningful values in them.
    if (cursorPos > -1)
    {
        cmd->renderFlags |= TEXT_RENDERFLAG_CURSOR;
        cmd->cursorPos = cursorPos;
        cmd->cursorLetter = cursor;
    }
    // The extra byte is the string's terminator, which ReserveText counted in.
    memcpy(R_TextRecordText(cmd), text, static_cast<size_t>(length) + 1);
    return cmd;
}

// Console text lies in a ring pool; its letters are taken modulo the pool, and never more than the pool
// holds, so a count or a start past the pool reads no byte outside it.
GfxCmdDrawText2D* AddBaseDrawConsoleTextCmd(const char* textPool, int poolSize, int firstChar, int charCount,
                                            Font_s* font, float x, float y, float xScale, float yScale,
                                            const float* color, int style)
{
    // The pool size must be ruled out as zero before the remainder below, which would otherwise
    // divide by zero.
    if (charCount <= 0 || !textPool || poolSize <= 0)
        return nullptr;
    // With the count held to the pool size, the letters wrap past the end of the pool at most
    // once, so two copies are enough.
    if (charCount > poolSize)
        charCount = poolSize;
    GfxCmdDrawText2D* cmd = ReserveText(charCount);
    if (!cmd)
        return nullptr;
    // The count is already settled by charCount, so maxChars is set to the largest int and limits
    // nothing. Console text has no rotation.
    FillTextBase(cmd, font, x, y, xScale, yScale, 0.0f, color, 0x7FFFFFFF, style);
    // The remainder keeps the sign of firstChar, so a negative start needs the correction below:
    // with a pool of 10, -3 gives -3 and then 7, while 23 gives 3.
    int start = firstChar % poolSize;
    if (start < 0)
        start += poolSize;
    const int toEnd = poolSize - start;
    char* letters = R_TextRecordText(cmd);
    // The run crosses the end of the pool. With a pool of 10, start 7 and 5 letters, toEnd is 3:
    // bytes 7 to 9 are copied first, then bytes 0 and 1 behind them.
    if (charCount > toEnd)
    {
        memcpy(letters, textPool + start, static_cast<size_t>(toEnd));
        memcpy(letters + toEnd, textPool, static_cast<size_t>(charCount - toEnd));
    }
    else
        memcpy(letters, textPool + start, static_cast<size_t>(charCount));
    // The ring has no terminator at the end of the run, so one is written into the byte
    // ReserveText kept for it.
    letters[charCount] = 0;
    return cmd;
}

// Adds a glow to a record that FillTextBase has already filled. A null glow colour or one with
// zero alpha leaves the record without the glow flag.
void SetGlow(GfxCmdDrawText2D* cmd, const float* color, const float* glowColor)
{
    if (!glowColor || glowColor[3] == 0.0f)
        return;
    cmd->renderFlags |= TEXT_RENDERFLAG_GLOW;
    const float alpha = color ? color[3] : 1.0f;
    // The colour is cut to a tenth and the alpha is multiplied by the text's own, so the glow
    // fades together with the text. A glow of 1, 0.5, 0, 1 on text of alpha 0.5 becomes 0.1, 0.05,
    // 0, 0.5. Text without a colour counts as alpha 1.
    const float glow[4] = {glowColor[0] * 0.1f, glowColor[1] * 0.1f, glowColor[2] * 0.1f, glowColor[3] * alpha};
    R_ConvertColorToBytes(glow, cmd->glowForceColor.array);
}

// Turns a filled record into an effect record, with the kind of effect chosen by the flags passed
// in. It changes either all of the effect fields or none.
bool SetEffect(GfxCmdDrawText2D* cmd, int flags, Material* fxMaterial, Material* fxMaterialGlow, int fxBirthTime,
               int fxLetterTime, int fxDecayStartTime, int fxDecayDuration)
{
    // Both materials and a non-zero birth time are required. If one is absent the record stays in
    // the list as ordinary text, so the words still show without the effect.
    if (!fxMaterial || !fxMaterialGlow || !fxBirthTime)
        return false;
    cmd->renderFlags |= flags;
    cmd->fxMaterial = fxMaterial;
    cmd->fxMaterialGlow = fxMaterialGlow;
    cmd->fxBirthTime = fxBirthTime;
    cmd->fxLetterTime = fxLetterTime;
    cmd->fxDecayStartTime = fxDecayStartTime;
    cmd->fxDecayDuration = fxDecayDuration;
    // Zero here, where the console typewriter record, which carries no effect materials, stores 1.
    // Keep the two values distinct.
    cmd->padding = 0.0f;
    return true;
}
} // namespace

// ---- pictures -------------------------------------------------------------------------------------------

void R_AddCmdDrawStretchPic(float x, float y, float w, float h, float s0, float t0, float s1, float t1,
                            const float* color, Material* material)
{
    const Material* drawn = CheckedPicMaterial("R_AddCmdDrawStretchPic", material);
    // The id is chosen from the material left after the checks, so a swapped picture follows the
    // default material and not the one passed. Both ids use the same record type.
    const GfxRenderCommand id = Material_IsCinematic(drawn) ? RC_BINK : RC_STRETCH_PIC;
    if (auto* cmd = Reserve<GfxCmdStretchPic>(id))
        FillPic(cmd, drawn, x, y, w, h, s0, t0, s1, t1, color);
}

// The texture coordinates are stored unswapped; the flip is expressed by the command id alone.
// Cinematic materials get no id of their own here.
void R_AddCmdDrawStretchPicFlipST(float x, float y, float w, float h, float s0, float t0, float s1, float t1,
                                  const float* color, Material* material)
{
    const Material* drawn = CheckedPicMaterial("R_AddCmdDrawStretchPicFlipST", material);
    if (auto* cmd = Reserve<GfxCmdStretchPic>(RC_STRETCH_PIC_FLIP_ST))
        FillPic(cmd, drawn, x, y, w, h, s0, t0, s1, t1, color);
}

// Unlike the two writers above, the rotated and quad pictures replace just a null material and run
// neither the fog check nor the depth check.
void R_AddCmdDrawStretchPicRotateXY(float x, float y, float w, float h, float s0, float t0, float s1,
                                    float t1, float angle, const float* color, Material* material)
{
    auto* cmd = Reserve<GfxCmdStretchPicRotateXY>(RC_STRETCH_PIC_ROTATE_XY);
    if (!cmd)
        return;
    cmd->material = OrDefault(material);
    cmd->x = x;
    cmd->y = y;
    cmd->w = w;
    cmd->h = h;
    cmd->s0 = s0;
    cmd->t0 = t0;
    cmd->s1 = s1;
    cmd->t1 = t1;
    R_ConvertColorToBytes(color, cmd->color.array);
    // The angle is in degrees and is brought into one turn before it is stored, so -90 is written
    // as 270.
    cmd->rotation = AngleNormalize360(angle);
}

// The rectangle stays upright here and the texture turns inside it, which is why a centre, a
// radius and final scales in texture space take the place of the two texture corners.
void R_AddCmdDrawStretchPicRotateST(float x, float y, float w, float h, float centerS, float centerT,
                                    float radiusST, float scaleFinalS, float scaleFinalT, float angle,
                                    const float* color, Material* material)
{
    auto* cmd = Reserve<GfxCmdStretchPicRotateST>(RC_STRETCH_PIC_ROTATE_ST);
    if (!cmd)
        return;
    cmd->material = OrDefault(material);
    cmd->x = x;
    cmd->y = y;
    cmd->w = w;
    cmd->h = h;
    cmd->centerS = centerS;
    cmd->centerT = centerT;
    cmd->radiusST = radiusST;
    cmd->scaleFinalS = scaleFinalS;
    cmd->scaleFinalT = scaleFinalT;
    R_ConvertColorToBytes(color, cmd->color.array);
    cmd->rotation = AngleNormalize360(angle);
}

void R_AddCmdDrawQuadPic(const float (*verts)[2], const float* color, Material* material)
{
    auto* cmd = Reserve<GfxCmdDrawQuadPic>(RC_DRAW_QUAD_PIC);
    if (!cmd)
        return;
    cmd->material = OrDefault(material);
    // The byte count comes from the record's own array, so the caller must pass as many coordinate
    // pairs as that array holds; the pointer type does not carry their number.
    memcpy(cmd->verts, verts, sizeof(cmd->verts));
    R_ConvertColorToBytes(color, cmd->color.array);
}

// ---- screen and state ------------------------------------------------------------------------------------

void R_AddCmdSetViewportValues(int x, int y, int width, int height)
{
    if (auto* cmd = Reserve<GfxCmdSetViewport>(RC_SET_VIEWPORT))
        cmd->viewport = {x, y, width, height};
}

void R_AddCmdClearScreen(int whichToClear, const float* color, float depth, unsigned char stencil)
{
    auto* cmd = Reserve<GfxCmdClearScreen>(RC_CLEAR_SCREEN);
    if (!cmd)
        return;
    // The mask is narrowed to eight bits, so a value of 0x100 would be stored as 0.
    cmd->whichToClear = static_cast<uint8_t>(whichToClear);
    cmd->stencil = stencil;
    cmd->depth = depth;
    // A null colour is allowed and is stored as four zero bytes per component, that is, 0.0
    // throughout.
    if (color)
        memcpy(cmd->color, color, sizeof(cmd->color));
    else
        memset(cmd->color, 0, sizeof(cmd->color));
}

void R_AddCmdSaveScreen(int screenTimerId)
{
    if (auto* cmd = Reserve<GfxCmdSaveScreen>(RC_SAVE_SCREEN))
        cmd->screenTimerId = screenTimerId;
}

// The section is stored as an origin and an extent rather than two corners: a viewX of 0.25 with a
// viewWidth of 0.5 ends at 0.75.
void R_AddCmdSaveScreenSection(float viewX, float viewY, float viewWidth, float viewHeight, int screenTimerId)
{
    auto* cmd = Reserve<GfxCmdSaveScreenSection>(RC_SAVE_SCREEN_SECTION);
    if (!cmd)
        return;
    cmd->s0 = viewX;
    cmd->t0 = viewY;
    cmd->ds = viewWidth;
    cmd->dt = viewHeight;
    cmd->screenTimerId = screenTimerId;
}

void R_AddCmdBlendSavedScreenShockBlurred(int fadeMsec, float viewX, float viewY, float viewWidth,
                                          float viewHeight, int screenTimerId)
{
    // A fade with no time left takes no space in the command list.
    if (fadeMsec <= 0)
        return;
    auto* cmd = Reserve<GfxCmdBlendSavedScreenBlurred>(RC_BLEND_SAVED_SCREEN_BLURRED);
    if (!cmd)
        return;
    cmd->fadeMsec = fadeMsec;
    cmd->s0 = viewX;
    cmd->t0 = viewY;
    cmd->ds = viewWidth;
    cmd->dt = viewHeight;
    cmd->screenTimerId = screenTimerId;
}

// Carries two separate strengths, stored unclamped, and no screen timer id, unlike the blurred
// blend above.
void R_AddCmdBlendSavedScreenShockFlashed(float intensityWhiteout, float intensityScreengrab, float viewX,
                                          float viewY, float viewWidth, float viewHeight)
{
    auto* cmd = Reserve<GfxCmdBlendSavedScreenFlashed>(RC_BLEND_SAVED_SCREEN_FLASHED);
    if (!cmd)
        return;
    cmd->intensityWhiteout = intensityWhiteout;
    cmd->intensityScreengrab = intensityScreengrab;
    cmd->s0 = viewX;
    cmd->t0 = viewY;
    cmd->ds = viewWidth;
    cmd->dt = viewHeight;
}

void R_AddCmdProjectionSet(GfxProjectionTypes projection)
{
    if (auto* cmd = Reserve<GfxCmdProjectionSet>(RC_PROJECTION_SET))
        cmd->projection = projection;
}

void R_AddCmdProjectionSet2D()
{
    R_AddCmdProjectionSet(GFX_PROJECTION_2D);
}

// ---- text -----------------------------------------------------------------------------------------------

void R_AddCmdDrawText(const char* text, int maxChars, Font_s* font, float x, float y, float xScale,
                      float yScale, float rotation, const float* color, int style)
{
    // A cursor position of -1 means no cursor, so empty text adds nothing. The record needs no
    // further change and the result is dropped.
    AddBaseDrawTextCmd(text, maxChars, font, x, y, xScale, yScale, rotation, color, style, -1, 0);
}

// A negative cursorPos makes this the same as R_AddCmdDrawText.
void R_AddCmdDrawTextWithCursor(const char* text, int maxChars, Font_s* font, float x, float y, float xScale,
                                float yScale, float rotation, const float* color, int style, int cursorPos,
                                char cursor)
{
    AddBaseDrawTextCmd(text, maxChars, font, x, y, xScale, yScale, rotation, color, style, cursorPos, cursor);
}

void R_AddCmdDrawTextSubtitle(const char* text, int maxChars, Font_s* font, float x, float y, float xScale,
                              float yScale, float rotation, const float* color, int style,
                              const float* glowColor, bool cinematic)
{
    GfxCmdDrawText2D* cmd =
        AddBaseDrawTextCmd(text, maxChars, font, x, y, xScale, yScale, rotation, color, style, -1, 0);
    // Null covers empty text as well as a record that did not fit, so there may be nothing to mark
    // as a subtitle.
    if (!cmd)
        return;
    cmd->renderFlags |= TEXT_RENDERFLAG_SUBTITLE;
    if (cinematic)
        cmd->renderFlags |= TEXT_RENDERFLAG_CINEMATIC;
    SetGlow(cmd, color, glowColor);
}

void R_AddCmdDrawTextWithEffects(const char* text, int maxChars, Font_s* font, float x, float y, float xScale,
                                 float yScale, float rotation, const float* color, int style,
                                 const float* glowColor, Material* fxMaterial, Material* fxMaterialGlow,
                                 int fxBirthTime, int fxLetterTime, int fxDecayStartTime, int fxDecayDuration)
{
    (void)glowColor;
    GfxCmdDrawText2D* cmd =
        AddBaseDrawTextCmd(text, maxChars, font, x, y, xScale, yScale, rotation, color, style, -1, 0);
    // When SetEffect declines, the text remains as plain text, which is why its result is not
    // used.
    if (cmd)
        SetEffect(cmd, TEXT_RENDERFLAG_TYPEWRITER, fxMaterial, fxMaterialGlow, fxBirthTime, fxLetterTime,
                  fxDecayStartTime, fxDecayDuration);
}

void R_AddCmdDrawConsoleText(const char* textPool, int poolSize, int firstChar, int charCount, Font_s* font,
                             float x, float y, float xScale, float yScale, const float* color, int style)
{
    AddBaseDrawConsoleTextCmd(textPool, poolSize, firstChar, charCount, font, x, y, xScale, yScale, color,
                              style);
}

void R_AddCmdDrawConsoleTextTypewriterFX(const char* textPool, int poolSize, int firstChar, int charCount,
                                         Font_s* font, float x, float y, float xScale, float yScale,
                                         const float* color, int style, int fxBirthTime, int fxLetterTime,
                                         int fxDecayStartTime, int fxDecayDuration)
{
    GfxCmdDrawText2D* cmd = AddBaseDrawConsoleTextCmd(textPool, poolSize, firstChar, charCount, font, x, y,
                                                      xScale, yScale, color, style);
    if (!cmd)
        return;
    // The fields are set directly instead of through SetEffect, which would refuse a record
    // without materials. The birth time is not tested either, so a time of 0 still gives a
    // typewriter record.
    cmd->renderFlags |= TEXT_RENDERFLAG_TYPEWRITER;
    cmd->fxBirthTime = fxBirthTime;
    cmd->fxLetterTime = fxLetterTime;
    cmd->fxDecayStartTime = fxDecayStartTime;
    cmd->fxDecayDuration = fxDecayDuration;
    cmd->padding = 1.0f;
}

void R_AddCmdDrawConsoleTextSubtitle(const char* textPool, int poolSize, int firstChar, int charCount,
                                     Font_s* font, float x, float y, float xScale, float yScale,
                                     const float* color, int style, const float* glowColor)
{
    GfxCmdDrawText2D* cmd = AddBaseDrawConsoleTextCmd(textPool, poolSize, firstChar, charCount, font, x, y,
                                                      xScale, yScale, color, style);
    if (!cmd)
        return;
    cmd->renderFlags |= TEXT_RENDERFLAG_SUBTITLE;
    // The glow takes its alpha from the text colour, so a faded subtitle gets an equally faded
    // glow.
    SetGlow(cmd, color, glowColor);
}

void R_AddCmdDrawConsoleTextPulseFX(const char* textPool, int poolSize, int firstChar, int charCount,
                                    Font_s* font, float x, float y, float xScale, float yScale,
                                    const float* color, int style, const float* glowColor, int fxBirthTime,
                                    int fxLetterTime, int fxDecayStartTime, int fxDecayDuration,
                                    Material* fxMaterial, Material* fxMaterialGlow)
{
    GfxCmdDrawText2D* cmd = AddBaseDrawConsoleTextCmd(textPool, poolSize, firstChar, charCount, font, x, y,
                                                      xScale, yScale, color, style);
    if (!cmd)
        return;
    // Glow and pulse are independent: if a material or the birth time is missing, SetEffect does
    // nothing and the text keeps its glow.
    SetGlow(cmd, color, glowColor);
    SetEffect(cmd, TEXT_RENDERFLAG_PULSE, fxMaterial, fxMaterialGlow, fxBirthTime, fxLetterTime, fxDecayStartTime,
              fxDecayDuration);
}
