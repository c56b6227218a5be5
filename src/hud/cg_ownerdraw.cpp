// The owner-draw dispatch: one switch over the id that hands the item's rectangle, font, scale, colour,
// material and text style to the piece's drawer.
#include "hud/cg_ownerdraw.h"

#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "cgame/cg_services.h"
#include "client/cl_input.h"
#include "client/cl_local.h"
#include "core/dvar.h"
#include "hud/cg_ammo_counter.h"
#include "hud/cg_ammo_value.h"
#include "hud/cg_draw2d.h"
#include "hud/cg_ownerdraw_drawers.h"
#include "platform/wii_zapper.h"
#include "ui/ui.h"

// Turns the owner-draw id of a menu item into a call to the function that paints that HUD piece.
// CG_OwnerDraw leaves at once when either HUD dvar is off, then packs the placement into a
// rectangle, picks the secondary offhand class from the predicted player state and refuses ids
// outside the known range before its switch. The rectangles live on its stack, so the pointers it
// hands on are good only until it returns. The colour is the caller's own buffer, which the tank
// markers overwrite. An id without a case paints nothing.
void CG_DrawSaving(int, const rectDef_s*, const float*, Material*) {}

void Buddy_DrawLostConnectionHint(int, const rectDef_s*, Font_s*, float, int) {}

// x, y, w and h place the item itself, while parentRect reaches only the compass and full-map
// layers. text_x and text_y go to the death quote and the two low-ammo warnings, and textAlignMode
// to those warnings alone. ownerDrawFlags, align and special have no effect on what is drawn.
// color must point to writable floats, since several drawers take it as a plain float pointer.
void CG_OwnerDraw(int localClientNum, rectDef_s parentRect, float x, float y, float w, float h, int horzAlign,
                  int vertAlign, float text_x, float text_y, int ownerDraw, int ownerDrawFlags, int align,
                  float special, Font_s* font, float scale, float* color, Material* material, int textStyle,
                  int textAlignMode)
{
    (void)ownerDrawFlags;
    (void)align;
    (void)special;
    // Both dvars must be on. The test covers the whole switch, so with either one off
    // CG_UpdatePlayerNames is not called and the tank tints are not written to color either.
    if (!cg_drawHUD->current.enabled || !hud_drawHUD->current.enabled)
        return;
    const cg_s* cgameGlob = &cgArray[0];
    const int lc = localClientNum;
    const playerState_s* ps = CG_GetPredictedPlayerState(localClientNum);
    // The secondary class is chosen anew on each call, so the icon, count, name and highlight ids
    // all follow the same field: 0 gives smoke grenades, any other value flash grenades. The frag
    // ids name their class directly and ignore it.
    const OffhandClass secondary =
        ps->offhandSecondary ? OFFHAND_CLASS_FLASH_GRENADE : OFFHAND_CLASS_SMOKE_GRENADE;
    // The alignments arrive as int but the rectangle stores them in a byte. The casts are needed
    // because brace initialisation rejects a narrowing conversion, and they keep only values from
    // 0 to 255 unchanged.
    const rectDef_s rectValue = {
        x, y, w, h, static_cast<uint8_t>(horzAlign), static_cast<uint8_t>(vertAlign)};
    const rectDef_s* rect = &rectValue;
    // Points at this call's own by-value copy of the parent rectangle, so nothing done through it
    // could reach the caller's rectangle.
    const rectDef_s* parent = &parentRect;
    // True only when the UI has the key-catcher bit set and the active menu is the in-game one.
    // The bit is tested first, so UI_GetActiveMenu is not asked while the UI is not catching keys.
    // In this switch only the heat gauge uses the result.
    const bool inGameMenuUp = (clientUIActives[localClientNum].keyCatchers & KEYCATCH_UI) &&
                              UI_GetActiveMenu(localClientNum) == UIMENU_INGAME;
    // Both ends of the range are valid ids. A new id placed beyond CG_OWNERDRAW_LAST would be
    // turned away here even with a case of its own, so the bound has to move with it.
    if (ownerDraw < CG_OWNERDRAW_FIRST || ownerDraw > CG_OWNERDRAW_LAST)
        return;
    switch (ownerDraw)
    {
    // The order of color, material and font differs from drawer to drawer. Their pointer types are
    // unrelated, so the compiler rejects a swapped pair. The float arguments scale, text_x and
    // text_y have no such protection.
    case CG_PLAYER_AMMO_VALUE:
        CG_DrawPlayerAmmoValue(lc, rect, font, scale, color, material, textStyle);
        break;
    case CG_PLAYER_AMMO_BACKDROP:
        CG_DrawPlayerAmmoBackdrop(lc, rect, color, material);
        break;
    case CG_PLAYER_HEAT_VALUE:
        // The heat gauge is left out while the in-game menu is up; the other pieces are still
        // drawn then.
        if (!inGameMenuUp)
            CG_DrawPlayerHeatValue(lc, rect, scale, color);
        break;
    case CG_PLAYER_STANCE:
        CG_DrawPlayerStance(lc, rect, color, font, scale, textStyle);
        break;
    case CG_HOLD_BREATH_HINT:
        CG_DrawHoldBreathHint(lc, rect, font, scale, textStyle);
        break;
    case CG_CURSORHINT:
        CG_DrawCursorhint(lc, rect, font, scale, textStyle);
        break;
    case CG_PLAYER_BAR_HEALTH:
        CG_DrawPlayerBarHealth(lc, rect, material, color);
        break;
    case CG_MANTLE_HINT:
        CG_DrawMantleHint(lc, rect, font, scale, textStyle);
        break;
    case CG_PLAYER_WEAPON_NAME:
        CG_DrawPlayerWeaponName(lc, rect, font, scale, color, textStyle);
        break;
    case CG_PLAYER_WEAPON_NAME_BACK:
        CG_DrawPlayerWeaponNameBack(lc, rect, font, scale, color, material);
        break;
    case CG_CENTER_STRING:
        CG_DrawCenterString(lc, rect, font, scale, color, textStyle);
        break;
    case CG_TANK_BODY:
        CG_DrawTankBody(lc, rect, material, color);
        break;
    case CG_TANK_BARREL:
        CG_DrawTankBarrel(lc, rect, material, color);
        break;
    case CG_DEAD_QUOTE:
    {
        // rectValue is const and this drawer takes a writable rectangle, so it gets a copy that is
        // dropped at the end of the case. The braces around the case give the copy its own scope,
        // without which the later case labels would jump past its initialisation and not compile.
        rectDef_s quoteRect = rectValue; // the quote's drawer may move its own copy
        CG_DrawDeadQuote(cgameGlob, &quoteRect, font, scale, color, textStyle, text_x, text_y);
        break;
    }
    case CG_PLAYER_BAR_HEALTH_BACK:
        CG_DrawPlayerBarHealthBack(lc, rect, material, color);
        break;
    case CG_OBJECTIVE_HEADER:
        CG_DrawObjectiveHeader(lc, rect, font, scale, color, textStyle);
        break;
    case CG_OBJECTIVE_LIST:
        CG_DrawObjectiveList(lc, rect, font, scale, color, textStyle);
        break;
    case CG_OBJECTIVE_BACKDROP:
        // Takes no rectangle, so the item's placement has no influence on the call; the client
        // state and the colour are all it receives.
        CG_DrawObjectiveBackdrop(cgameGlob, color);
        break;
    case CG_PAUSED_MENU_LINE:
        CG_DrawPausedMenuLine(lc, rect, font, scale, color);
        break;
    case CG_OFFHAND_ICON_FRAG:
        CG_DrawOffHandIcon(lc, rect, scale, color, material, OFFHAND_CLASS_FRAG_GRENADE);
        break;
    // Differs from the frag case only in the class it passes. With offhandSecondary at 1 this asks
    // for the flash grenade icon, with 0 for the smoke grenade icon.
    case CG_OFFHAND_ICON_SECONDARY:
        CG_DrawOffHandIcon(lc, rect, scale, color, material, secondary);
        break;
    case CG_OFFHAND_AMMO_FRAG:
        CG_DrawOffHandAmmo(lc, rect, font, scale, color, textStyle, OFFHAND_CLASS_FRAG_GRENADE);
        break;
    case CG_OFFHAND_AMMO_SECONDARY:
        CG_DrawOffHandAmmo(lc, rect, font, scale, color, textStyle, secondary);
        break;
    case CG_OFFHAND_NAME_FRAG:
        CG_DrawOffHandName(lc, rect, font, scale, color, textStyle, OFFHAND_CLASS_FRAG_GRENADE);
        break;
    case CG_OFFHAND_NAME_SECONDARY:
        CG_DrawOffHandName(lc, rect, font, scale, color, textStyle, secondary);
        break;
    case CG_OFFHAND_HIGHLIGHT_FRAG:
        CG_DrawOffHandHighlight(lc, rect, scale, color, material, OFFHAND_CLASS_FRAG_GRENADE);
        break;
    case CG_OFFHAND_HIGHLIGHT_SECONDARY:
        CG_DrawOffHandHighlight(lc, rect, scale, color, material, secondary);
        break;
    case CG_SAVING:
        CG_DrawSaving(lc, rect, color, material);
        break;
    case CG_PLAYER_LOW_HEALTH_OVERLAY:
        CG_DrawPlayerLowHealthOverlay(lc, rect, material, color);
        break;
    case CG_INVALID_CMD_HINT:
        CG_DrawInvalidCmdHint(lc, rect, font, scale, color, textStyle);
        break;
    case CG_PLAYER_SPRINT_METER:
        CG_DrawPlayerSprintMeter(lc, rect, material, color);
        break;
    case CG_PLAYER_SPRINT_BACK:
        CG_DrawPlayerSprintBack(lc, rect, material, color);
        break;
    case CG_PLAYER_WEAPON_BACKGROUND:
        CG_DrawPlayerWeaponBackground(lc, rect, color, material);
        break;
    case CG_PLAYER_WEAPON_AMMO_CLIP_GRAPHIC:
        CG_DrawPlayerWeaponAmmoClipGraphic(lc, rect, color);
        break;
    case CG_PLAYER_WEAPON_ICON:
        CG_DrawPlayerWeaponIcon(lc, rect, color);
        break;
    case CG_PLAYER_WEAPON_AMMO_STOCK:
        CG_DrawPlayerWeaponAmmoStock(lc, rect, font, scale, color, material, textStyle);
        break;
    case CG_PLAYER_WEAPON_LOW_AMMO_WARNING:
        // No colour is passed to the warning, so the item's colour cannot affect it through this
        // call. It gets the text offset and alignment mode instead.
        CG_DrawPlayerWeaponLowAmmoWarning(lc, rect, font, scale, textStyle, text_x, text_y, textAlignMode,
                                          material);
        break;
    case CG_PLAYER_COMPASS_BATTLE_MARKERS:
        // Partial and full compass ids share their drawers and differ in the CompassType passed. A
        // layer added to both maps needs one case for each type.
        CG_CompassDrawBattleMarkers(lc, COMPASS_TYPE_PARTIAL, parent, rect, color);
        break;
    case CG_PLAYER_FULLMAP_BATTLE_MARKERS:
        CG_CompassDrawBattleMarkers(lc, COMPASS_TYPE_FULL, parent, rect, color);
        break;
    case CG_SUCCESSFUL_CMD_HINT:
        CG_DrawSuccessfulCmdHint(lc, rect, font, scale, color, textStyle);
        break;
    case CG_ZAPPER_MENU_TOP:
        // The overlay test is repeated for each of the four sides, so a side added later needs its
        // own test to stay hidden with the others.
        if (Wii_ZapperMenuOverlayEnabled())
            CG_DrawZapperMenu_Top(lc, rect, font, scale, color, textStyle);
        break;
    case CG_ZAPPER_MENU_LEFT:
        if (Wii_ZapperMenuOverlayEnabled())
            CG_DrawZapperMenu_Left(lc, rect, font, scale, color, textStyle);
        break;
    case CG_ZAPPER_MENU_RIGHT:
        if (Wii_ZapperMenuOverlayEnabled())
            CG_DrawZapperMenu_Right(lc, rect, font, scale, color, textStyle);
        break;
    case CG_ZAPPER_MENU_BOTTOM:
        if (Wii_ZapperMenuOverlayEnabled())
            CG_DrawZapperMenu_Bottom(lc, rect, font, scale, color, textStyle);
        break;
    case CG_PLAYER_COMPASS_TICKERTAPE:
        // The last argument says whether objectives are drawn. It is the only difference between
        // this id and the one without objectives.
        CG_CompassDrawTickertape(lc, COMPASS_TYPE_PARTIAL, parent, rect, material, color, font, scale,
                                 textStyle, true);
        break;
    case CG_PLAYER_COMPASS_TICKERTAPE_NO_OBJECTIVES:
        CG_CompassDrawTickertape(lc, COMPASS_TYPE_PARTIAL, parent, rect, material, color, font, scale,
                                 textStyle, false);
        break;
    case CG_PLAYER_COMPASS_PLAYER:
        CG_CompassDrawPlayer(lc, COMPASS_TYPE_PARTIAL, parent, rect, material, color);
        break;
    case CG_PLAYER_COMPASS_BACK:
        CG_CompassDrawPlayerBack(lc, COMPASS_TYPE_PARTIAL, parent, rect, material, color);
        break;
    case CG_PLAYER_COMPASS_POINTERS:
        CG_CompassDrawPlayerPointers_SP(lc, COMPASS_TYPE_PARTIAL, parent, rect, material, color);
        break;
    case CG_PLAYER_COMPASS_ACTORS:
        CG_CompassDrawActors(lc, COMPASS_TYPE_PARTIAL, parent, rect, material, color);
        break;
    case CG_PLAYER_COMPASS_TANKS:
        // The three kinds of tank in three tints; the buffer keeps the last one.
        CG_CompassDrawVehicles(lc, COMPASS_TYPE_PARTIAL, parent, rect, material, color, 1);
        // Type 1 has already been drawn in the item's own colour, so these writes must stay below
        // that call. Only red, green and blue change; color[3] keeps the item's alpha for all
        // three passes.
        color[0] = 0.6f;
        color[1] = 1.0f;
        color[2] = 0.6f;
        CG_CompassDrawVehicles(lc, COMPASS_TYPE_PARTIAL, parent, rect, material, color, 2);
        // Red and green trade values for type 3, going from (0.6, 1.0, 0.6) to (1.0, 0.6, 0.6).
        // Blue is written again with the value it already holds.
        color[0] = 1.0f;
        color[1] = 0.6f;
        color[2] = 0.6f;
        CG_CompassDrawVehicles(lc, COMPASS_TYPE_PARTIAL, parent, rect, material, color, 3);
        break;
    case CG_PLAYER_COMPASS_HELICOPTERS:
        // Types 4, 5 and 6 are helicopters, planes and automobiles, following the tank types 1 to
        // 3. Each is drawn once in the item's colour, with no tint.
        CG_CompassDrawVehicles(lc, COMPASS_TYPE_PARTIAL, parent, rect, material, color, 4);
        break;
    case CG_PLAYER_COMPASS_PLANES:
        CG_CompassDrawVehicles(lc, COMPASS_TYPE_PARTIAL, parent, rect, material, color, 5);
        break;
    case CG_PLAYER_COMPASS_AUTOMOBILES:
        CG_CompassDrawVehicles(lc, COMPASS_TYPE_PARTIAL, parent, rect, material, color, 6);
        break;
    case CG_PLAYER_COMPASS_MAP:
        CG_CompassDrawPlayerMap(lc, COMPASS_TYPE_PARTIAL, parent, rect, material, color);
        break;
    case CG_PLAYER_COMPASS_NORTHCOORD:
        CG_CompassDrawPlayerNorthCoord(lc, COMPASS_TYPE_PARTIAL, parent, rect, font, material, color,
                                       textStyle);
        break;
    case CG_PLAYER_COMPASS_EASTCOORD:
        CG_CompassDrawPlayerEastCoord(lc, COMPASS_TYPE_PARTIAL, parent, rect, font, material, color,
                                      textStyle);
        break;
    case CG_PLAYER_COMPASS_NCOORD_SCROLL:
        CG_CompassDrawPlayerNCoordScroll(lc, COMPASS_TYPE_PARTIAL, parent, rect, font, material, color,
                                         textStyle);
        break;
    case CG_PLAYER_COMPASS_ECOORD_SCROLL:
        CG_CompassDrawPlayerECoordScroll(lc, COMPASS_TYPE_PARTIAL, parent, rect, font, material, color,
                                         textStyle);
        break;
    case CG_PLAYER_COMPASS_GOAL_DISTANCE:
        CG_CompassDrawGoalDistance(lc, rect, font, scale, color, textStyle);
        break;
    case CG_PLAYER_ACTIONSLOT_DPAD:
        CG_DrawPlayerActionSlotDpad(lc, rect, color, material);
        break;
    case CG_PLAYER_ACTIONSLOT_1:
    case CG_PLAYER_ACTIONSLOT_1 + 1:
    case CG_PLAYER_ACTIONSLOT_1 + 2:
    case CG_PLAYER_ACTIONSLOT_4:
        // Subtracting the first id turns the item into a slot index, so the four ids must be
        // consecutive. CG_PLAYER_ACTIONSLOT_1 + 2 gives 2, the left slot. The case labels keep the
        // result from going negative before it becomes unsigned.
        CG_DrawPlayerActionSlot(lc, rect, ownerDraw - CG_PLAYER_ACTIONSLOT_1, color, font, scale, textStyle);
        break;
    case CG_PLAYER_FULLMAP_BACK:
        CG_CompassDrawPlayerBack(lc, COMPASS_TYPE_FULL, parent, rect, material, color);
        break;
    case CG_PLAYER_FULLMAP_MAP:
        CG_CompassDrawPlayerMap(lc, COMPASS_TYPE_FULL, parent, rect, material, color);
        break;
    case CG_PLAYER_FULLMAP_POINTERS:
        CG_CompassDrawPlayerPointers_SP(lc, COMPASS_TYPE_FULL, parent, rect, material, color);
        break;
    case CG_PLAYER_FULLMAP_PLAYER:
        CG_CompassDrawPlayer(lc, COMPASS_TYPE_FULL, parent, rect, material, color);
        break;
    case CG_PLAYER_FULLMAP_ACTORS:
        CG_CompassDrawActors(lc, COMPASS_TYPE_FULL, parent, rect, material, color);
        break;
    case CG_PLAYER_FULLMAP_LOCATION_SELECTOR:
        CG_CompassDrawPlayerMapLocationSelector(lc, COMPASS_TYPE_FULL, parent, rect, material, color);
        break;
    case CG_PLAYER_FULLMAP_BORDER:
        CG_CompassDrawBorder(lc, COMPASS_TYPE_FULL, parent, rect, material, color);
        break;
    case CG_PLAYER_COMPASS:
        // Gets no CompassType, unlike the separate layers, which are told whether they belong to
        // the partial or the full map.
        CG_CompassDraw(lc, parent, rect, material, color);
        break;
    case CG_VEHICLE_RETICLE:
        CG_DrawVehicleReticle(lc, rect, color);
        break;
    case CG_VEHICLE_TARGETS:
        CG_DrawVehicleTargets(lc, rect, color, material);
        break;
    case CG_JAVELIN_TARGETS:
        CG_DrawJavelinTargets(lc, rect, color, material);
        break;
    case CG_PLAYER_NAMES:
        // Only the client index is passed: the item serves as the moment to update the names, and
        // its rectangle, font and colour go unused.
        CG_UpdatePlayerNames(lc);
        break;
    case CG_PLAYER_ACTIONSLOT_BACK_1:
    case CG_PLAYER_ACTIONSLOT_BACK_1 + 1:
    case CG_PLAYER_ACTIONSLOT_BACK_1 + 2:
    case CG_PLAYER_ACTIONSLOT_BACK_4:
        // The backs and the arrows below count their slots from their own first id, so index 0
        // means the up slot in all three groups.
        CG_DrawPlayerActionSlotBack(lc, rect, ownerDraw - CG_PLAYER_ACTIONSLOT_BACK_1, color, material);
        break;
    case CG_PLAYER_ACTIONSLOT_ARROW_1:
    case CG_PLAYER_ACTIONSLOT_ARROW_1 + 1:
    case CG_PLAYER_ACTIONSLOT_ARROW_1 + 2:
    case CG_PLAYER_ACTIONSLOT_ARROW_4:
        CG_DrawPlayerActionSlotArrow(lc, rect, ownerDraw - CG_PLAYER_ACTIONSLOT_ARROW_1);
        break;
    case CG_BUDDY_WEAPON_AMMO_CLIP_GRAPHIC:
        // The buddy weapon and ammo pieces take the same arguments in the same order as their
        // player counterparts, so a changed parameter list on one side usually means a matching
        // change in the call here.
        Buddy_DrawPlayerWeaponAmmoClipGraphic(lc, rect, color);
        break;
    case CG_BUDDY_WEAPON_ICON:
        Buddy_DrawPlayerWeaponIcon(lc, rect, color);
        break;
    case CG_BUDDY_WEAPON_LOW_AMMO_WARNING:
        Buddy_DrawPlayerWeaponLowAmmoWarning(lc, rect, font, scale, textStyle, text_x, text_y, textAlignMode,
                                             material);
        break;
    case CG_BUDDY_WEAPON_BACKGROUND:
        Buddy_DrawPlayerWeaponBackground(lc, rect, color, material);
        break;
    case CG_BUDDY_WEAPON_NAME:
        Buddy_DrawPlayerWeaponName(lc, rect, font, scale, color, textStyle);
        break;
    case CG_BUDDY_WEAPON_NAME_BACK:
        Buddy_DrawPlayerWeaponNameBack(lc, rect, font, scale, color, material);
        break;
    case CG_BUDDY_AMMO_VALUE:
        Buddy_DrawPlayerAmmoValue(lc, rect, font, scale, color, material, textStyle);
        break;
    case CG_BUDDY_AMMO_BACKDROP:
        Buddy_DrawPlayerAmmoBackdrop(lc, rect, color, material);
        break;
    case CG_BUDDY_WEAPON_AMMO_STOCK:
        Buddy_DrawPlayerWeaponAmmoStock(lc, rect, font, scale, color, material, textStyle);
        break;
    case CG_BUDDY_WEAPON_RELOADING:
        Buddy_DrawPlayerWeaponReloading(lc, rect, font, scale, color, textStyle);
        break;
    case CG_BUDDY_GRAPHIC:
        Buddy_DrawPlayerBuddyGraphic(lc, rect, scale, color);
        break;
    case CG_BUDDY_CURSORHINT:
        Buddy_DrawCursorhint(lc, rect, font, scale, textStyle);
        break;
    case CG_BUDDY_FAIL_HINT:
        Buddy_DrawFailHint(lc, rect, font, scale, textStyle);
        break;
    case CG_BUDDY_LOST_CONNECTION_HINT:
        Buddy_DrawLostConnectionHint(lc, rect, font, scale, textStyle);
        break;
    // Reached by an id inside the valid range that has no case. It ends like an id out of range,
    // with nothing drawn and no error reported.
    default:
        break;
    }
}
