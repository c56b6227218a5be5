// Reads arbitrary bytes as the predicted and the next snapshot's player states, the HUD's timing fields
// within a realistic distance of the client time, a few weapon definitions, the item rectangle and the
// drawing switches, and paints every player HUD drawer with them.
#include "fuzz/fuzz_engine.h"

#include "bgame/bg_public.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "client/cl_local.h"
#include "hud/cg_player_hud.h"
#include "render/r_draw2d.h"
#include "ui/ui_menus.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
// Sizes the definitions array, the per-weapon byte arrays in HudInput and the last parsed weapon
// index, so changing it also shifts where later input bytes land.
constexpr unsigned int kWeaponCount = 4;

// Owns the storage that the engine's globals refer to by raw pointer. bg_weaponDefs holds
// addresses inside defs itself, so the object must neither move nor be destroyed while inputs
// still run.
struct ClientGame
{
    std::unique_ptr<cg_s> cg = std::make_unique<cg_s>();
    std::unique_ptr<cgs_t> cgs = std::make_unique<cgs_t>();
    std::unique_ptr<weaponInfo_s[]> weapons = std::make_unique<weaponInfo_s[]>(CG_MAX_WEAPON_INFOS);
    std::unique_ptr<clientActive_t> client = std::make_unique<clientActive_t>();
    WeaponDef defs[kWeaponCount] = {};
};

// Runs as the callback of Fuzz_ResetRegistry, once per process. The entry point later sets
// variables by name, so registration has to come first.
void RegisterDvars()
{
    BG_RegisterDvars();
    CG_RegisterDvars();
    Dvar_RegisterFloat("hud_fade_ammodisplay", 8.0f, 0.0f, 30.0f, 0, "");
    Dvar_RegisterFloat("hud_fade_healthbar", 2.0f, 0.0f, 30.0f, 0, "");
    Dvar_RegisterFloat("hud_fade_stance", 1.7f, 0.0f, 30.0f, 0, "");
    Dvar_RegisterFloat("hud_fade_sprint", 1.7f, 0.0f, 30.0f, 0, "");
    Dvar_RegisterFloat("hud_health_startpulse_injured", 1.0f, 0.0f, 1.1f, 0, "");
    Dvar_RegisterFloat("hud_health_startpulse_critical", 0.33f, 0.0f, 1.1f, 0, "");
    Dvar_RegisterFloat("hud_health_pulserate_injured", 1.0f, 0.1f, 3.0f, 0, "");
    Dvar_RegisterFloat("hud_health_pulserate_critical", 0.5f, 0.1f, 3.0f, 0, "");
    Dvar_RegisterInt("hud_deathQuoteFadeTime", 1000, 0, 100000, 0, "");
    Dvar_RegisterFloat("hud_healthOverlay_pulseStart", 0.35f, 0.0f, 1.0f, 0, "");
    Dvar_RegisterFloat("hud_healthOverlay_pulseStop", 0.9f, 0.0f, 1.0f, 0, "");
    Dvar_RegisterFloat("hud_healthOverlay_phaseOne_toAlphaAdd", 0.3f, 0.0f, 1.0f, 0, "");
    Dvar_RegisterInt("hud_healthOverlay_phaseOne_pulseDuration", 150, 0, 1000, 0, "");
    Dvar_RegisterFloat("hud_healthOverlay_phaseTwo_toAlphaMultiplier", 0.7f, 0.0f, 1.0f, 0, "");
    Dvar_RegisterInt("hud_healthOverlay_phaseTwo_pulseDuration", 320, 0, 1000, 0, "");
    Dvar_RegisterFloat("hud_healthOverlay_phaseThree_toAlphaMultiplier", 0.6f, 0.0f, 1.0f, 0, "");
    Dvar_RegisterInt("hud_healthOverlay_phaseThree_pulseDuration", 400, 0, 1000, 0, "");
    Dvar_RegisterFloat("hud_healthOverlay_phaseEnd_fromAlpha", 0.2f, 0.0f, 1.0f, 0, "");
    Dvar_RegisterFloat("hud_healthOverlay_phaseEnd_toAlpha", 0.0f, 0.0f, 1.0f, 0, "");
    Dvar_RegisterInt("hud_healthOverlay_phaseEnd_pulseDuration", 700, 0, 1000, 0, "");
    Dvar_RegisterVec4("cg_sprintMeterFullColor", 0.8f, 0.8f, 0.8f, 0.8f, 0.0f, 1.0f, 0, "");
    Dvar_RegisterVec4("cg_sprintMeterEmptyColor", 0.7f, 0.5f, 0.2f, 0.8f, 0.0f, 1.0f, 0, "");
    Dvar_RegisterVec4("cg_sprintMeterDisabledColor", 0.8f, 0.1f, 0.1f, 0.2f, 0.0f, 1.0f, 0, "");
    Dvar_RegisterBool("wii_actionSlotActive", false, 0, "");
    Dvar_RegisterBool("wii_nunchuk_aiming_scope_enabled", true, 0, "");
    Dvar_RegisterBool("wii_buddyModeAllowed", true, 0, "");
    Dvar_RegisterBool("wii_buddyActive", true, 0, "");
    // The hex escape stops at q because q is not a hex digit. A text starting with a letter from a
    // to f would be swallowed into the escape.
    Dvar_RegisterString("ui_deadquote", "@\x15quote", 0, "");
}

// Builds everything on the first call and returns the same object afterwards; it is never freed.
// The dvars, weapon infos, cgs and client records therefore carry over between inputs, and the
// entry point must itself renew the state it varies.
ClientGame& StartOnce()
{
    static ClientGame* game;
    if (game)
        return *game;
    Fuzz_StartEngineOnce();
    Fuzz_ResetRegistry(RegisterDvars);
    game = new ClientGame;
    cgArray = game->cg.get();
    cgsArray = game->cgs.get();
    cg_weaponsArray[0] = game->weapons.get();
    clients = game->client.get();
    clients->gameState.dataCount = 1;
    for (unsigned int i = 0; i < kWeaponCount; ++i)
        bg_weaponDefs[i] = &game->defs[i];
    // This is an index, not a count: with four definitions the last one is 3.
    bg_lastParsedWeaponIndex = kWeaponCount - 1;
    return *game;
}

// Copies the next sizeof(T) bytes over the object and moves the cursor. When input runs short the
// tail stays zero: two bytes left for a four-byte value fill its first two bytes, and later calls
// yield all zeros. T must tolerate having its bytes overwritten.
template <class T> void Take(const uint8_t*& data, size_t& size, T* out)
{
    std::memset(static_cast<void*>(out), 0, sizeof(T));
    const size_t n = size < sizeof(T) ? size : sizeof(T);
    // With no input left the data pointer may be null, which memcpy must not be given even for
    // zero bytes.
    if (n)
        std::memcpy(static_cast<void*>(out), data, n);
    data += n;
    size -= n;
}

// The player state up to its script HUD elements, which no drawer here reads.
void TakePlayerState(const uint8_t*& data, size_t& size, playerState_s* out)
{
    std::memset(static_cast<void*>(out), 0, sizeof(*out));
    // Only the bytes before hud are consumed, so the layout of playerState_s decides where the
    // next state starts in the input. The memset above still clears the whole structure.
    const size_t wanted = offsetof(playerState_s, hud);
    const size_t n = size < wanted ? size : wanted;
    if (n)
        std::memcpy(static_cast<void*>(out), data, n);
    data += n;
    size -= n;
}

// A time the client game keeps near its clock: the offset, or 0 for never.
int Near(int now, int16_t offset)
{
    // The result lies within 32767 of now. As now is at least 65536, an offset never produces 0 by
    // accident: with now 65536, an offset of -200 gives 65336, and only INT16_MIN gives 0.
    return offset == INT16_MIN ? 0 : now + offset;
}

// The server and the snapshot parser only store values of these enumerations.
void MakeValid(playerState_s* ps, int now)
{
    for (ActionSlotType& type : ps->actionSlotType)
    {
        unsigned int raw;
        // The raw bits go through an unsigned integer because reading an enumeration that holds an
        // arbitrary value is undefined behaviour. A raw 7 becomes 7 % 4 = 3.
        std::memcpy(&raw, &type, sizeof(raw));
        type = static_cast<ActionSlotType>(raw % 4);
    }
    unsigned int raw;
    std::memcpy(&raw, &ps->offhandSecondary, sizeof(raw));
    ps->offhandSecondary = static_cast<OffhandSecondaryClass>(raw & 1);
    SprintState& s = ps->sprintState;
    // The loaded integer is cut to its low 16 bits and read as a signed offset: 0x0001FF38 becomes
    // 0xFF38, which is -200, so the sprint started 200 before now.
    s.lastSprintStart = Near(now, static_cast<int16_t>(s.lastSprintStart));
    s.lastSprintEnd = Near(now, static_cast<int16_t>(s.lastSprintEnd));
    // This is a length, not a moment, so it is only narrowed and not moved next to the clock.
    s.sprintStartMaxLength = static_cast<int16_t>(s.sprintStartMaxLength);
}

// The input's leading bytes are copied straight over this structure, padding included: frametime
// is byte 4, byte 5 is padding and fades start at byte 6. Reordering or resizing a field changes
// what existing inputs mean.
struct HudInput
{
    int32_t time;
    uint8_t frametime;
    int16_t fades[5];
    float lastHealth;
    int16_t lastHealthLerpDelay, lastHealthPulseTime, overlayPulseTime;
    int16_t overlayPulseDuration;
    float overlayFrom, overlayTo;
    uint8_t overlayPhase, overlayHurt;
    int16_t cursorHintTime, cursorHintFade;
    int32_t cursorHintIcon, cursorHintString;
    int16_t deadquoteStartTime, invalidTime, successfulTime, stanceChange, proneBlockedEnd;
    uint8_t invalidType, successfulType, lastStance, showScores;
    uint32_t weaponSelect;
    uint8_t switches, cursorStyle;
    uint8_t ratios[kWeaponCount], classes[kWeaponCount], inventory[kWeaponCount];
    float rect[4];
    uint8_t align[2];
    float color[4];
};
} // namespace

// Consumes the input in a fixed order: HudInput, the predicted player state, then the next
// snapshot's state; bytes beyond these are ignored. The raw values are then brought into range,
// copied into the client game and definitions, and drawn. C linkage keeps the name that
// libFuzzer's driver links against.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ClientGame& game = StartOnce();
    R_ClearDrawLog();
    cg_s& cg = *game.cg;
    // Must precede the two player-state reads, which write into this same record. It also drops
    // whatever the drawers stored there during the previous input.
    cg = {};
    HudInput in;
    Take(data, size, &in);
    TakePlayerState(data, size, &cg.predictedPlayerState);
    TakePlayerState(data, size, &cg.activeSnapshots[1].ps);
    // The unsigned cast keeps the remainder non-negative, so now runs from 0x10000 to 0x4000FFFF;
    // a time of -1 gives the upper end. Adding or subtracting a 16-bit offset can then neither
    // overflow nor reach zero.
    const int now = static_cast<int>(static_cast<uint32_t>(in.time) % 0x40000000u) + 0x10000;
    cg.time = now;
    cg.frametime = in.frametime;
    // The snapshot's state was read in either case, so this bit changes what the drawers see
    // without shifting the input.
    cg.nextSnap = (in.switches & 0x80) ? nullptr : &cg.activeSnapshots[1];
    // Needs now, and has to run before a drawer reads the enumerations, which still hold raw input
    // bits here.
    MakeValid(&cg.predictedPlayerState, now);
    MakeValid(&cg.activeSnapshots[1].ps, now);
    cg.healthFadeTime = Near(now, in.fades[0]);
    cg.ammoFadeTime = Near(now, in.fades[1]);
    cg.stanceFadeTime = Near(now, in.fades[2]);
    cg.sprintFadeTime = Near(now, in.fades[3]);
    cg.lastHealth = in.lastHealth;
    // Delays and durations such as this are copied as they are, negative values included; only
    // moments pass through Near.
    cg.lastHealthLerpDelay = in.lastHealthLerpDelay;
    cg.lastHealthPulseTime = Near(now, in.lastHealthPulseTime);
    cg.healthOverlayPulseTime = Near(now, in.overlayPulseTime);
    cg.healthOverlayPulseDuration = in.overlayPulseDuration;
    cg.healthOverlayFromAlpha = in.overlayFrom;
    cg.healthOverlayToAlpha = in.overlayTo;
    cg.healthOverlayPulsePhase = in.overlayPhase % 3;
    cg.healthOverlayHurt = in.overlayHurt & 1;
    cg.cursorHintTime = Near(now, in.cursorHintTime);
    cg.cursorHintFade = in.cursorHintFade;
    cg.cursorHintIcon = in.cursorHintIcon;
    cg.cursorHintString = in.cursorHintString;
    cg.deadquoteStartTime = Near(now, in.deadquoteStartTime);
    cg.invalidCmdHintType = static_cast<InvalidCmdHintType>(in.invalidType % 10);
    cg.invalidCmdHintTime = Near(now, in.invalidTime);
    cg.successfulCmdHintType = static_cast<SuccessfulCmdHintType>(in.successfulType);
    cg.successfulCmdHintTime = Near(now, in.successfulTime);
    cg.lastStance = in.lastStance & 3;
    cg.lastStanceChangeTime = Near(now, in.stanceChange);
    cg.proneBlockedEndTime = Near(now, in.proneBlockedEnd);
    cg.showScores = in.showScores & 1;
    cg.weaponSelect = in.weaponSelect;
    for (unsigned int i = 0; i < kWeaponCount; ++i)
    {
        WeaponDef& def = game.defs[i];
        def = {};
        // Both ratios come from one byte and share bits: 14 gives 14 % 3 = 2 here and (14 >> 2) %
        // 3 = 0 below.
        def.dpadIconRatio = static_cast<weaponIconRatioType_t>(in.ratios[i] % 3);
        def.hudIconRatio = static_cast<weaponIconRatioType_t>((in.ratios[i] >> 2) % 3);
        def.weapClass = static_cast<weapClass_t>(in.classes[i] % 11);
        // One byte packs three fields: bits 0 and 1 the type, bit 2 the reticle, bit 3 the buddy
        // flag. A value of 13 gives type 1 with both others set.
        def.inventoryType = static_cast<weapInventoryType_t>(in.inventory[i] % 4);
        def.overlayReticle = static_cast<weapOverlayReticle_t>((in.inventory[i] >> 2) & 1);
        def.buddyAllowed = (in.inventory[i] >> 3) & 1;
        def.sprintDurationScale = 1.0f;
        def.szInternalName = "weapon";
    }
    // The registry is filled only once, so these settings survive into the next input and are
    // therefore written on each run.
    Dvar_SetIntByName("cg_cursorHints", in.cursorStyle % 5);
    Dvar_SetBoolByName("cg_drawHealth", in.switches & 1);
    Dvar_SetBoolByName("cg_hudStanceHintPrints", in.switches & 2);
    Dvar_SetIntByName("cl_paused", (in.switches >> 2) & 1);

    // The remainder is an int, so each alignment is cast back explicitly: brace initialisation
    // rejects implicit narrowing. The four rectangle floats are unfiltered and may be NaN or
    // infinite.
    rectDef_s rect{in.rect[0],
                   in.rect[1],
                   in.rect[2],
                   in.rect[3],
                   static_cast<uint8_t>(in.align[0] % 8),
                   static_cast<uint8_t>(in.align[1] % 8)};
    // Refills the scratch colour before each call that receives it, so a drawer that writes to its
    // colour argument cannot alter what the next one gets.
    auto color = [&in](float* out) { std::memcpy(out, in.color, sizeof(in.color)); };
    float c[4];
    color(c);
    CG_DrawPlayerBarHealth(0, &rect, nullptr, c);
    color(c);
    CG_DrawPlayerBarHealthBack(0, &rect, nullptr, c);
    color(c);
    CG_DrawPlayerLowHealthOverlay(0, &rect, nullptr, c);
    color(c);
    CG_DrawPlayerStance(0, &rect, c, nullptr, 0.3f, 0);
    color(c);
    CG_DrawPlayerSprintMeter(0, &rect, nullptr, c);
    color(c);
    CG_DrawPlayerSprintBack(0, &rect, nullptr, c);
    CG_DrawCursorhint(0, &rect, nullptr, 0.3f, 0);
    Buddy_DrawCursorhint(0, &rect, nullptr, 0.3f, 0);
    Buddy_DrawFailHint(0, &rect, nullptr, 0.3f, 0);
    CG_DrawHoldBreathHint(0, &rect, nullptr, 0.3f, 0);
    CG_DrawMantleHint(0, &rect, nullptr, 0.3f, 0);
    color(c);
    // Takes the client-game record directly, where the neighbouring drawers take the local client
    // number.
    CG_DrawDeadQuote(&cg, &rect, nullptr, 0.3f, c, 0, 0.0f, 0.0f);
    color(c);
    CG_DrawInvalidCmdHint(0, &rect, nullptr, 0.3f, c, 0);
    color(c);
    CG_DrawSuccessfulCmdHint(0, &rect, nullptr, 0.3f, c, 0);
    color(c);
    CG_DrawPlayerActionSlotDpad(0, &rect, c, nullptr);
    for (unsigned int slot = 0; slot < 4; ++slot)
    {
        color(c);
        CG_DrawPlayerActionSlotBack(0, &rect, slot, c, nullptr);
        // Takes no colour, so c needs no refill until the slot itself is drawn.
        CG_DrawPlayerActionSlotArrow(0, &rect, slot);
        color(c);
        CG_DrawPlayerActionSlot(0, &rect, slot, c, nullptr, 0.3f, 0);
    }
    R_ClearDrawLog();
    return 0;
}
