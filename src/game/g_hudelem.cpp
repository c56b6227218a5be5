// HUD elements on the server: the pool of elements the scripts put on the players' screens, their script
// fields, and the per-frame copy of what each client sees into its player state.
#include "game/g_hudelem.h"

#include "core/q_shared.h"
#include "game/g_client.h"
#include "game/g_configstring_index.h"
#include "game/g_frame_services.h"
#include "game/g_local.h"
#include "game/g_scr_entity.h"
#include "game/g_server.h"
#include "game_script/game_script.h"
#include "game_script/gscr_message.h"
#include "script/scr_array.h"
#include "script/scr_error.h"
#include "script/scr_vm.h"

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

// Keeps a fixed pool of elements in which a slot is in use while its type is not HE_TYPE_FREE.
// Script field reads and writes arrive with a slot index and a row number of g_hudelemFields, and
// go either to that row's accessor or to the generic field access. Creators take the first free
// slot, and freeing releases the script object before the slot is marked free.
// HudElem_UpdateClient then packs the elements a client may see into its player state, in pool
// order. Element state lives in g_hudelems, so a slot's index must stay the same for as long as it
// is in use.
alignas(32) game_hudelem_s g_hudelems[MAX_GAME_HUDELEMS];

#ifdef BRANDVELL_TEST_HOOKS
namespace
{
// Atomic, so the hook can be set on one thread while another runs the frame; static storage makes
// it start as null, meaning no hook.
std::atomic<void (*)(int)> g_frameHook;
} // namespace

void G_PlaceholderSetFrameHook(void (*hook)(int levelTime))
{
    // Passing null turns the hook off, because HudElem_UpdateClient tests the loaded pointer
    // before it calls it.
    g_frameHook = hook;
}
#endif

namespace
{
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;

// The stored value is the position in these lists, so reordering names changes what a number
// already stored means. The counts passed to the enum helpers below are written by hand and must
// follow the list lengths.
const char* const g_he_font[] = {"default", "bigfixed", "smallfixed", "objective", "big", "small"};
const char* const g_he_alignx[] = {"left", "center", "right"};
const char* const g_he_aligny[] = {"top", "middle", "bottom"};
const char* const g_he_horzalign[] = {"subleft",    "left",    "center",     "right",
                                      "fullscreen", "noscale", "alignto640", "center_safearea"};
const char* const g_he_vertalign[] = {"subtop",     "top",     "middle",     "bottom",
                                      "fullscreen", "noscale", "alignto480", "center_safearea"};

// Bits of hudelem_s::flags. Several script fields share that one member, so each setter may change
// only its own bits.
constexpr int HE_FLAG_FOREGROUND = 0x1;
constexpr int HE_FLAG_HIDE_WHEN_DEAD = 0x2;
constexpr int HE_FLAG_HIDE_WHEN_IN_MENU = 0x4;
// The two shadow bits stand for one choice: HudElem_SetFontStyle3d sets at most one of them and
// clears the other.
constexpr int HE_FLAG_FONT_STYLE_SHADOWED = 0x8;
constexpr int HE_FLAG_FONT_STYLE_SHADOWED_MORE = 0x10;
constexpr int HE_FLAG_FONT_USE_GLOW_COLOR = 0x20;

void HudElem_SetFontScale(game_hudelem_s* hud, int offset);
void HudElem_SetFont(game_hudelem_s* hud, int offset);
void HudElem_GetFont(game_hudelem_s* hud, int offset);
void HudElem_SetAlignX(game_hudelem_s* hud, int offset);
void HudElem_GetAlignX(game_hudelem_s* hud, int offset);
void HudElem_SetAlignY(game_hudelem_s* hud, int offset);
void HudElem_GetAlignY(game_hudelem_s* hud, int offset);
void HudElem_SetHorzAlign(game_hudelem_s* hud, int offset);
void HudElem_GetHorzAlign(game_hudelem_s* hud, int offset);
void HudElem_SetVertAlign(game_hudelem_s* hud, int offset);
void HudElem_GetVertAlign(game_hudelem_s* hud, int offset);
void HudElem_SetColor(game_hudelem_s* hud, int offset);
void HudElem_GetColor(game_hudelem_s* hud, int offset);
void HudElem_SetAlpha(game_hudelem_s* hud, int offset);
void HudElem_GetAlpha(game_hudelem_s* hud, int offset);
void HudElem_SetLocalizedString(game_hudelem_s* hud, int offset);
void HudElem_SetFlagForeground(game_hudelem_s* hud, int offset);
void HudElem_GetFlagForeground(game_hudelem_s* hud, int offset);
void HudElem_SetFlagHideWhenDead(game_hudelem_s* hud, int offset);
void HudElem_GetFlagHideWhenDead(game_hudelem_s* hud, int offset);
void HudElem_SetFlagHideWhenInMenu(game_hudelem_s* hud, int offset);
void HudElem_GetFlagHideWhenInMenu(game_hudelem_s* hud, int offset);
void HudElem_SetFontStyle3d(game_hudelem_s* hud, int offset);
void HudElem_GetFontStyle3d(game_hudelem_s* hud, int offset);
void HudElem_SetFlagFont3dUseGlowColor(game_hudelem_s* hud, int offset);
void HudElem_GetFlagFont3dUseGlowColor(game_hudelem_s* hud, int offset);
void HudElem_SetGlowColor(game_hudelem_s* hud, int offset);
void HudElem_GetGlowColor(game_hudelem_s* hud, int offset);
void HudElem_SetGlowAlpha(game_hudelem_s* hud, int offset);
void HudElem_GetGlowAlpha(game_hudelem_s* hud, int offset);

// Accessors and the generic access start from the game_hudelem_s, so the offset of elem inside it
// is added to the member's offset inside hudelem_s.
#define HE_OFS(member) static_cast<int>(offsetof(game_hudelem_s, elem) + offsetof(hudelem_s, member))

// The row number is the offset scripts get from GScr_AddFieldsForHudElems and hand back on each
// access. Rows may share a member: alignx uses bits 2-3 of alignOrg and aligny bits 0-1, so
// "center" with "bottom" is (1 << 2) | 2 = 6. Likewise horzalign takes bits 3-5 of alignScreen and
// vertalign bits 0-2, so "right" with "bottom" is (3 << 3) | 3 = 27.
const game_hudelem_field_t g_hudelemFields[] = {
    {"x", HE_OFS(x), 4, F_FLOAT, -1, 0, nullptr, nullptr},
    {"y", HE_OFS(y), 4, F_FLOAT, -1, 0, nullptr, nullptr},
    {"z", HE_OFS(z), 4, F_FLOAT, -1, 0, nullptr, nullptr},
    {"fontscale", HE_OFS(fontScale), 4, F_FLOAT, -1, 0, HudElem_SetFontScale, nullptr},
    {"font", HE_OFS(font), 4, F_INT, -1, 0, HudElem_SetFont, HudElem_GetFont},
    {"alignx", HE_OFS(alignOrg), 4, F_INT, 3, 2, HudElem_SetAlignX, HudElem_GetAlignX},
    {"aligny", HE_OFS(alignOrg), 4, F_INT, 3, 0, HudElem_SetAlignY, HudElem_GetAlignY},
    {"horzalign", HE_OFS(alignScreen), 4, F_INT, 7, 3, HudElem_SetHorzAlign, HudElem_GetHorzAlign},
    {"vertalign", HE_OFS(alignScreen), 4, F_INT, 7, 0, HudElem_SetVertAlign, HudElem_GetVertAlign},
    {"color", HE_OFS(color), 4, F_INT, -1, 0, HudElem_SetColor, HudElem_GetColor},
    {"alpha", HE_OFS(color), 4, F_INT, -1, 0, HudElem_SetAlpha, HudElem_GetAlpha},
    {"label", HE_OFS(label), 4, F_INT, -1, 0, HudElem_SetLocalizedString, nullptr},
    {"sort", HE_OFS(sort), 4, F_FLOAT, -1, 0, nullptr, nullptr},
    {"foreground", HE_OFS(flags), 4, F_INT, -1, 0, HudElem_SetFlagForeground, HudElem_GetFlagForeground},
    {"hidewhendead", HE_OFS(flags), 4, F_INT, -1, 0, HudElem_SetFlagHideWhenDead,
     HudElem_GetFlagHideWhenDead},
    {"hidewheninmenu", HE_OFS(flags), 4, F_INT, -1, 0, HudElem_SetFlagHideWhenInMenu,
     HudElem_GetFlagHideWhenInMenu},
    {"fontstyle3d", HE_OFS(flags), 4, F_INT, -1, 0, HudElem_SetFontStyle3d, HudElem_GetFontStyle3d},
    {"font3duseglowcolor", HE_OFS(flags), 4, F_INT, -1, 0, HudElem_SetFlagFont3dUseGlowColor,
     HudElem_GetFlagFont3dUseGlowColor},
    {"glowcolor", HE_OFS(glowColor), 4, F_INT, -1, 0, HudElem_SetGlowColor, HudElem_GetGlowColor},
    {"glowalpha", HE_OFS(glowColor), 4, F_INT, -1, 0, HudElem_SetGlowAlpha, HudElem_GetGlowAlpha},
};

#undef HE_OFS

constexpr int FIELD_COUNT = static_cast<int>(sizeof(g_hudelemFields) / sizeof(g_hudelemFields[0]));

unsigned char* HudElem_Member(game_hudelem_s* hud, const game_hudelem_field_t& field)
{
    return reinterpret_cast<unsigned char*>(hud) + field.ofs;
}

// Finds the script's string in names, ignoring case, and stores its position in the field's bits.
// A string outside the list raises a script error that names the choices and leaves the element
// unchanged.
void HudElem_SetEnumString(game_hudelem_s* hud, const game_hudelem_field_t* field, const char* const* names,
                           int nameCount)
{
    const char* given = Scr_GetString(0, SV);
    for (int i = 0; i < nameCount; ++i)
    {
        // I_stricmp gives 0 for equal strings, so a nonzero result moves on to the next name.
        if (I_stricmp(given, names[i]))
            continue;
        int value;
        std::memcpy(&value, HudElem_Member(hud, *field), sizeof(value));
        // Clears only this field's bits before putting in the new index, which keeps the other
        // field in the same member. Setting alignx to "center" on a member holding 2 gives (2 &
        // ~12) | 4 = 6. With mask -1 and shift 0 the whole member is replaced.
        value = (value & ~(field->mask << field->shift)) | (i << field->shift);
        std::memcpy(HudElem_Member(hud, *field), &value, sizeof(value));
        return;
    }
    char error[2048];
    int length = std::snprintf(
        error, sizeof(error),
        "\"%s\" is not a valid value for hudelem field \"%s\"\nShould be one of:", given, field->name);
    // snprintf returns the length the full text would have had, so length can pass the buffer size
    // once the text is cut. The loop tests it before each append, which keeps the remaining size
    // from wrapping around; a negative length means formatting failed.
    for (int i = 0; i < nameCount && length >= 0 && length < static_cast<int>(sizeof(error)); ++i)
        length += std::snprintf(error + length, sizeof(error) - length, " %s", names[i]);
    Scr_Error(SV, error, false);
}

void HudElem_GetEnumString(game_hudelem_s* hud, const game_hudelem_field_t* field, const char* const* names,
                           int nameCount)
{
    int value;
    std::memcpy(&value, HudElem_Member(hud, *field), sizeof(value));
    // Two bits can hold 3 while the alignx and aligny lists end at index 2, which is why the index
    // is compared with nameCount before the lookup.
    const int index = (value >> field->shift) & field->mask;
    // A member written by a save or a bad generic write may hold any bits.
    Scr_AddString(index < nameCount ? names[index] : "", SV);
}

// Maps 0..1 to 0..255, rounded to the nearest step: 0.5 gives floor(0.5 + 127.5) = 128. The clamp
// comes first because converting a float outside the byte's range is undefined.
uint8_t HudElem_ColorByte(float value)
{
    if (value < 0.0f)
        value = 0.0f;
    else if (value > 1.0f)
        value = 1.0f;
    return static_cast<uint8_t>(std::floor(0.5f + 255.0f * value));
}

// Leaves the alpha byte alone, since scripts set it through a separate field on the same member.
void HudElem_SetColorRgb(hudelem_color_t* color)
{
    float rgb[3];
    Scr_GetVector(0, rgb, SV);
    color->r = HudElem_ColorByte(rgb[0]);
    color->g = HudElem_ColorByte(rgb[1]);
    color->b = HudElem_ColorByte(rgb[2]);
}

// The inverse of HudElem_ColorByte up to rounding: a script that set 0.5 reads back 128 / 255,
// about 0.502, so exact comparison with the set value can fail.
void HudElem_AddColorRgb(const hudelem_color_t& color)
{
    const float rgb[3] = {color.r * (1.0f / 255.0f), color.g * (1.0f / 255.0f), color.b * (1.0f / 255.0f)};
    Scr_AddVector(rgb, SV);
}

// Any nonzero script integer sets the bit and 0 clears it; the other flags keep their state.
void HudElem_SetFlag(game_hudelem_s* hud, int flag)
{
    if (Scr_GetInt(0, SV))
        hud->elem.flags |= flag;
    else
        hud->elem.flags &= ~flag;
}

void HudElem_SetFontScale(game_hudelem_s* hud, int offset)
{
    const float scale = Scr_GetFloat(0, SV);
    // Zero is refused along with negative values, and the element keeps its old scale.
    // HudElem_SetDefaults starts from 1, which obeys the same rule.
    if (scale <= 0.0f)
    {
        Scr_Error(SV, va("font scale was %g; should be > 0", scale), false);
        return;
    }
    hud->elem.fontScale = scale;
}

// The offset is the row number, so the helper gets this field's mask, shift and name from the
// table rather than from constants repeated here. The same holds for the alignment accessors
// below.
void HudElem_SetFont(game_hudelem_s* hud, int offset)
{
    HudElem_SetEnumString(hud, &g_hudelemFields[offset], g_he_font, 6);
}
void HudElem_GetFont(game_hudelem_s* hud, int offset)
{
    HudElem_GetEnumString(hud, &g_hudelemFields[offset], g_he_font, 6);
}
void HudElem_SetAlignX(game_hudelem_s* hud, int offset)
{
    HudElem_SetEnumString(hud, &g_hudelemFields[offset], g_he_alignx, 3);
}
void HudElem_GetAlignX(game_hudelem_s* hud, int offset)
{
    HudElem_GetEnumString(hud, &g_hudelemFields[offset], g_he_alignx, 3);
}
void HudElem_SetAlignY(game_hudelem_s* hud, int offset)
{
    HudElem_SetEnumString(hud, &g_hudelemFields[offset], g_he_aligny, 3);
}
void HudElem_GetAlignY(game_hudelem_s* hud, int offset)
{
    HudElem_GetEnumString(hud, &g_hudelemFields[offset], g_he_aligny, 3);
}
// The eight names use up all values of the 3-bit mask (0..7); a ninth would spill into
// neighbouring bits unless the mask and shifts in the table grow too.
void HudElem_SetHorzAlign(game_hudelem_s* hud, int offset)
{
    HudElem_SetEnumString(hud, &g_hudelemFields[offset], g_he_horzalign, 8);
}
void HudElem_GetHorzAlign(game_hudelem_s* hud, int offset)
{
    HudElem_GetEnumString(hud, &g_hudelemFields[offset], g_he_horzalign, 8);
}
void HudElem_SetVertAlign(game_hudelem_s* hud, int offset)
{
    HudElem_SetEnumString(hud, &g_hudelemFields[offset], g_he_vertalign, 8);
}
void HudElem_GetVertAlign(game_hudelem_s* hud, int offset)
{
    HudElem_GetEnumString(hud, &g_hudelemFields[offset], g_he_vertalign, 8);
}

void HudElem_SetColor(game_hudelem_s* hud, int offset)
{
    HudElem_SetColorRgb(&hud->elem.color);
}
void HudElem_GetColor(game_hudelem_s* hud, int offset)
{
    HudElem_AddColorRgb(hud->elem.color);
}
// Writes only the alpha byte of the member that the color field also uses, so scripts can set
// color and alpha in either order.
void HudElem_SetAlpha(game_hudelem_s* hud, int offset)
{
    hud->elem.color.a = HudElem_ColorByte(Scr_GetFloat(0, SV));
}
void HudElem_GetAlpha(game_hudelem_s* hud, int offset)
{
    Scr_AddFloat(hud->elem.color.a * (1.0f / 255.0f), SV);
}
void HudElem_SetGlowColor(game_hudelem_s* hud, int offset)
{
    HudElem_SetColorRgb(&hud->elem.glowColor);
}
void HudElem_GetGlowColor(game_hudelem_s* hud, int offset)
{
    HudElem_AddColorRgb(hud->elem.glowColor);
}
void HudElem_SetGlowAlpha(game_hudelem_s* hud, int offset)
{
    hud->elem.glowColor.a = HudElem_ColorByte(Scr_GetFloat(0, SV));
}
void HudElem_GetGlowAlpha(game_hudelem_s* hud, int offset)
{
    Scr_AddFloat(hud->elem.glowColor.a * (1.0f / 255.0f), SV);
}

// Builds the text from argument 0 alone (first and last argument are both 0) and stores its
// localized string index, not the text. The table has no getter for this field, so a read takes
// the generic F_INT path.
void HudElem_SetLocalizedString(game_hudelem_s* hud, int offset)
{
    char text[1024];
    Scr_ConstructMessageString(0, 0, "Hud Elem String", text, sizeof(text));
    hud->elem.label = G_LocalizedStringIndex(text);
}

void HudElem_SetFlagForeground(game_hudelem_s* hud, int offset)
{
    HudElem_SetFlag(hud, HE_FLAG_FOREGROUND);
}
void HudElem_GetFlagForeground(game_hudelem_s* hud, int offset)
{
    Scr_AddBool((hud->elem.flags & HE_FLAG_FOREGROUND) != 0, SV);
}
void HudElem_SetFlagHideWhenDead(game_hudelem_s* hud, int offset)
{
    HudElem_SetFlag(hud, HE_FLAG_HIDE_WHEN_DEAD);
}
void HudElem_GetFlagHideWhenDead(game_hudelem_s* hud, int offset)
{
    Scr_AddBool((hud->elem.flags & HE_FLAG_HIDE_WHEN_DEAD) != 0, SV);
}
void HudElem_SetFlagHideWhenInMenu(game_hudelem_s* hud, int offset)
{
    HudElem_SetFlag(hud, HE_FLAG_HIDE_WHEN_IN_MENU);
}
void HudElem_GetFlagHideWhenInMenu(game_hudelem_s* hud, int offset)
{
    Scr_AddBool((hud->elem.flags & HE_FLAG_HIDE_WHEN_IN_MENU) != 0, SV);
}
void HudElem_SetFlagFont3dUseGlowColor(game_hudelem_s* hud, int offset)
{
    HudElem_SetFlag(hud, HE_FLAG_FONT_USE_GLOW_COLOR);
}
void HudElem_GetFlagFont3dUseGlowColor(game_hudelem_s* hud, int offset)
{
    Scr_AddBool((hud->elem.flags & HE_FLAG_FONT_USE_GLOW_COLOR) != 0, SV);
}

// Compares with strcmp, so unlike the alignment and font names the style must match in case. An
// unknown style raises a parameter error and changes no flag.
void HudElem_SetFontStyle3d(game_hudelem_s* hud, int offset)
{
    const char* style = Scr_GetString(0, SV);
    // A reference, so each branch below updates the element directly. With flags 0x11, "shadowed"
    // gives (0x11 | 0x8) & ~0x10 = 0x9: the style is switched and the foreground bit stays.
    int& flags = hud->elem.flags;
    if (!std::strcmp(style, "normal"))
        flags &= ~(HE_FLAG_FONT_STYLE_SHADOWED | HE_FLAG_FONT_STYLE_SHADOWED_MORE);
    else if (!std::strcmp(style, "shadowed"))
        flags = (flags | HE_FLAG_FONT_STYLE_SHADOWED) & ~HE_FLAG_FONT_STYLE_SHADOWED_MORE;
    else if (!std::strcmp(style, "shadowedmore"))
        flags = (flags | HE_FLAG_FONT_STYLE_SHADOWED_MORE) & ~HE_FLAG_FONT_STYLE_SHADOWED;
    else
        Scr_ParamError(0, va("unknown text style '%s', should be normal, shadowed, or shadowedmore", style),
                       SV);
}

// With neither shadow bit set the style is "normal"; if both were set, "shadowed" would win
// because it is tested first.
void HudElem_GetFontStyle3d(game_hudelem_s* hud, int offset)
{
    const int flags = hud->elem.flags;
    if (flags & HE_FLAG_FONT_STYLE_SHADOWED)
        Scr_AddString("shadowed", SV);
    else if (flags & HE_FLAG_FONT_STYLE_SHADOWED_MORE)
        Scr_AddString("shadowedmore", SV);
    else
        Scr_AddString("normal", SV);
}

// Checks both numbers because the callers index g_hudelemFields with the offset straight
// afterwards. On null they return without touching the element or raising a script error.
game_hudelem_s* HudElem_CheckedSlot(int hudelemIndex, int offset)
{
    // Object numbers and offsets come from the script system's own bookkeeping of this class.
    if (hudelemIndex < 0 || hudelemIndex >= MAX_GAME_HUDELEMS || offset < 0 || offset >= FIELD_COUNT)
        return nullptr;
    return &g_hudelems[hudelemIndex];
}
} // namespace

// Wipes what belongs to the present kind of content, so that a new kind does not inherit, say, a
// clock's duration or an image's size. The type itself is left alone, as are color, font, position
// and flags. Callers must store their own settings after this call, or it would erase them.
void HudElem_ClearTypeSettings(game_hudelem_s* hud)
{
    hudelem_s& e = hud->elem;
    e.width = 0;
    e.height = 0;
    e.materialIndex = 0;
    e.fromWidth = 0;
    e.fromHeight = 0;
    e.scaleStartTime = 0;
    e.scaleTime = 0;
    e.fromX = 0.0f;
    e.fromY = 0.0f;
    e.fromAlignOrg = 0;
    e.fromAlignScreen = 0;
    e.time = 0;
    e.duration = 0;
    e.value = 0.0f;
    e.text = 0;
}

// Gives an empty text element in opaque white at scale 1. Team, archived and clientNum lie outside
// elem and are not touched, so a reset element keeps its owner.
void HudElem_SetDefaults(game_hudelem_s* hud)
{
    hudelem_s& e = hud->elem;
    // Any type other than HE_TYPE_FREE marks the slot as taken, so this line is also what claims a
    // slot for HudElem_Alloc.
    e.type = HE_TYPE_TEXT;
    e.x = 0.0f;
    e.y = 0.0f;
    e.z = 0.0f;
    // Zero is a usable entity number, so "no target" needs its own value.
    e.targetEntNum = ENTITYNUM_NONE;
    e.font = 0;
    e.alignOrg = 0;
    e.alignScreen = 0;
    e.color = {255, 255, 255, 255};
    e.glowColor = {0, 0, 0, 0};
    e.fromColor = {0, 0, 0, 0};
    e.fadeStartTime = 0;
    e.fadeTime = 0;
    e.label = 0;
    e.sort = 0.0f;
    e.flags = 0;
    e.fxBirthTime = 0;
    e.fxLetterTime = 0;
    e.fxDecayStartTime = 0;
    e.fxDecayDuration = 0;
    e.soundID = 0;
    e.moveStartTime = 0;
    e.moveTime = 0;
    e.fromFontScale = 0.0f;
    e.fontScaleStartTime = 0;
    e.fontScaleTime = 0;
    e.fontScale = 1.0f;
    HudElem_ClearTypeSettings(hud);
}

// Scans from slot 0, so the lowest free slot is reused first, and a full pool costs a pass over
// all 1,024 slots before null comes back. Callers must test for null.
game_hudelem_s* HudElem_Alloc(int clientNum)
{
    for (game_hudelem_s& hud : g_hudelems)
    {
        if (hud.elem.type != HE_TYPE_FREE)
            continue;
        HudElem_SetDefaults(&hud);
        hud.clientNum = clientNum;
        return &hud;
    }
    return nullptr;
}

// The script object is released while the slot still counts as used. Afterwards only the type
// changes here; the remaining members keep stale values until HudElem_SetDefaults overwrites them
// at the next allocation.
void HudElem_Free(game_hudelem_s* hud)
{
    Scr_FreeHudElem(hud);
    hud->elem.type = HE_TYPE_FREE;
}

// Frees the elements made for this client alone, so that the next player with the same number does
// not inherit them. Elements for every client carry 1,023 and stay.
void HudElem_ClientDisconnect(gentity_s* ent)
{
    for (game_hudelem_s& hud : g_hudelems)
    {
        if (hud.elem.type != HE_TYPE_FREE && hud.clientNum == ent->s.number)
            HudElem_Free(&hud);
    }
}

// Each used slot goes through HudElem_Free first, because the memset would wipe the types that
// tell which slots still have a script object.
void HudElem_DestroyAll()
{
    for (game_hudelem_s& hud : g_hudelems)
    {
        if (hud.elem.type != HE_TYPE_FREE)
            HudElem_Free(&hud);
    }
    // Counts on HE_TYPE_FREE being 0, so that the zeroed slots are free ones.
    std::memset(g_hudelems, 0, sizeof(g_hudelems));
}

// Copies the visible elements to the front of ps.hud without gaps. Entries left from an earlier
// call are zeroed up to the first free one: with five entries before and three now, entries 3 and
// 4 are cleared. That early stop is valid because the earlier call left no gaps either.
void HudElem_UpdateClient(gclient_s* client, int clientNum, int which)
{
#ifdef BRANDVELL_TEST_HOOKS
    // The pointer is loaded once into a local, so clearing the hook at the same moment cannot make
    // this a call through null. It runs before the test of which, hence on calls that copy nothing
    // too.
    if (void (*hook)(int) = g_frameHook.load())
        hook(level.time);
#endif
    if (!(which & 2))
        return;
    hudelem_s* current = client->ps.hud;
    int copied = 0;
    for (const game_hudelem_s& hud : g_hudelems)
    {
        // Once the player state is full the remaining elements are dropped, so lower slots win;
        // the sort field plays no part in the choice.
        if (copied == MAX_HUDELEMS_TOTAL)
            break;
        if (hud.elem.type == HE_TYPE_FREE)
            continue;
        if (hud.clientNum != HUDELEM_ALL_CLIENTS && hud.clientNum != clientNum)
            continue;
        current[copied++] = hud.elem;
    }
    // The client stops at the first free entry; what lies beyond it is never shown.
    for (int i = copied; i < MAX_HUDELEMS_TOTAL && current[i].type != HE_TYPE_FREE; ++i)
        std::memset(&current[i], 0, sizeof(current[i]));
}

// Registers each name with its row number. HudElem_CheckedSlot bounds that number by the same
// FIELD_COUNT, so a row added to the table needs no change here.
void GScr_AddFieldsForHudElems()
{
    for (int i = 0; i < FIELD_COUNT; ++i)
        Scr_AddClassField(CLASS_NUM_HUDELEM, g_hudelemFields[i].name, i, SV);
}

void Scr_SetHudElemField(int hudelemIndex, int offset, scriptInstance_t inst)
{
    game_hudelem_s* hud = HudElem_CheckedSlot(hudelemIndex, offset);
    if (!hud)
        return;
    const game_hudelem_field_t& field = g_hudelemFields[offset];
    // A setter fetches its value from script argument 0 itself. Rows without one are plain
    // members, which the generic access writes by type and offset.
    if (field.setter)
        field.setter(hud, offset);
    else
        Scr_SetGenericField(reinterpret_cast<unsigned char*>(hud), field.type, field.ofs, inst, 0);
}

void Scr_GetHudElemField(int hudelemIndex, int offset, scriptInstance_t inst)
{
    game_hudelem_s* hud = HudElem_CheckedSlot(hudelemIndex, offset);
    if (!hud)
        return;
    const game_hudelem_field_t& field = g_hudelemFields[offset];
    if (field.getter)
        field.getter(hud, offset);
    else
        Scr_GetGenericField(reinterpret_cast<unsigned char*>(hud), field.type, field.ofs, inst, 0);
}

// Walks the table so that a string field added there is released without new code here. The
// present rows are all F_FLOAT or F_INT, so nothing is changed now.
void Scr_FreeHudElemConstStrings(game_hudelem_s* hud)
{
    for (const game_hudelem_field_t& field : g_hudelemFields)
    {
        if (field.type == F_STRING)
            Scr_SetString(reinterpret_cast<uint16_t*>(HudElem_Member(hud, field)), 0, SV);
    }
}

void GScr_NewHudElem()
{
    game_hudelem_s* hud = HudElem_Alloc(HUDELEM_ALL_CLIENTS);
    // The return after Scr_Error keeps a null element from reaching Scr_AddHudElem.
    if (!hud)
    {
        Scr_Error(SV, "out of hudelems", false);
        return;
    }
    Scr_AddHudElem(hud);
}

// Scripts pass the player as argument 0; its entity number becomes the owner that
// HudElem_UpdateClient compares with each client's number.
void GScr_NewClientHudElem()
{
    gentity_s* player = Scr_GetEntity(0);
    // An entity without a client is no player and has no player state to show the element in.
    if (!player || !player->client)
    {
        Scr_ParamError(0, "not a client", SV);
        return;
    }
    game_hudelem_s* hud = HudElem_Alloc(player->s.number);
    if (!hud)
    {
        Scr_Error(SV, "out of hudelems", false);
        return;
    }
    Scr_AddHudElem(hud);
}

void GScr_NewDebugHudElem()
{
    Scr_Error(SV, "Debug hudelems are not built into this exe", false);
}
