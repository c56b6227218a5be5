// The client game's media of a map start: its fixed materials and effects into the media record, the
// models, effects and shell shocks the server names in config strings, the grenade effects, the rumbles
// and the impact-effect table; and the HUD menu with the compass size it gives.
#include "cgame/cg_media.h"

#include "bgame/bg_shock.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main_services.h"
#include "cgame/cg_servercmd_services.h"
#include "cgame/cg_servercmds.h"
#include "client/cl_viewport.h"
#include "client/client.h"
#include "core/com_print.h"
#include "database/database.h"
#include "effects/effects.h"
#include "game/g_configstring_index.h"
#include "render/render.h"
#include "ui/ui_menus.h"

#include <iterator>

namespace
{
// The image track of the client game's materials; the renderer does not use it.
constexpr int CG_IMAGE_TRACK = 3;

// CG_RegisterGraphics registers each of these names and drops the handle it gets back, so no media
// field depends on the order here.
constexpr const char* killIcons[] = {"killicondied",    "killiconcrush",    "killiconfalling",
                                     "killiconsuicide", "killiconheadshot", "killiconmelee"};

// ORDER: cgs_t::grenadeFx
constexpr const char* grenadeEffects[] = {
    "weapon/grenade/fx_american_smoke_grenade",
    "misc/fx_flare_sky_white_10sec",
    "weapon/grenade/fx_gas_grenade_22sec",
    "misc/fx_fire_manager1",
    "misc/fx_fire_manager2",
    "misc/fx_fire_manager3",
    "misc/fx_fire_manager4",
    "misc/fx_fire_manager5",
    "misc/fx_fire_manager6",
    "misc/fx_fire_manager7",
    "misc/fx_fire_manager8",
    "misc/fx_fire_manager9",
    "misc/fx_fire_manager10",
    "weapon/molotov/fx_molotov_burn_trail",
    "weapon/molotov/fx_molotov_burn_trail2",
    "weapon/molotov/fx_molotov_wick",
    "weapon/rocket/fx_trail_bazooka_geotrail",
    "explosions/default_explosion",
    "env/fire/fx_fire_player_torso",
    "env/fire/fx_fire_player_sm",
    "env/fire/fx_fire_player_sm_smk_2sec",
};
// The effects are stored by position: entry 3, misc/fx_fire_manager1, lands in grenadeFx[3]. The
// check catches an entry added or removed without changing CG_MAX_GRENADE_FX, but not two entries
// that swapped places.
static_assert(std::size(grenadeEffects) == CG_MAX_GRENADE_FX);

// ORDER: cgMedia_t::physicsWaterEffects
constexpr const char* waterEffects[] = {
    "impacts/fx_water_hit_sm",
    "impacts/fx_water_hit_md",
    "impacts/fx_water_hit_lg",
    "impacts/fx_water_object_ripple",
    "vehicle/water/fx_wake_lvt_churn",
    "bio/player/fx_water_hit_player_bubbles",
    "bio/player/fx_player_water_waist_ripple",
    "bio/player/fx_player_water_knee_ripple",
};
// The temporary cgMedia_t only gives the compiler the field's array size. As with the grenade
// effects, the count is checked and the order is not.
static_assert(std::size(waterEffects) == std::size(cgMedia_t{}.physicsWaterEffects));

// One row of a registration table: where the handle goes and which asset it comes from.
// CG_RegisterMaterials walks such rows, so a new single material needs only a field and a row.
struct MediaMaterial
{
    // A pointer to member names the field without an object; CG_RegisterMaterials applies it to
    // cgMedia. It cannot name one element of an array, which is why the hint, stance, objective
    // and friend materials are assigned by hand in CG_RegisterGraphics.
    Material* cgMedia_t::*field;
    const char* name;
};

// The same pairing for effects. It is a type of its own because a Material* member pointer cannot
// hold an effect field.
struct MediaEffect
{
    // The const belongs to the effect definition, not to the field, so the registration loop can
    // still assign through it.
    const FxEffectDef* cgMedia_t::*field;
    const char* name;
};

// The materials of the graphics registration up to the kill icons' second registration.
const MediaMaterial headMaterials[] = {
    {&cgMedia_t::lagometerMaterial, "lagometer"},
    {&cgMedia_t::connectionMaterial, "headicondisconnected"},
    {&cgMedia_t::youInKillCamMaterial, "headiconyouinkillcam"},
};

// These follow the kill icons in the registration order.
const MediaMaterial laterMaterials[] = {
    {&cgMedia_t::tracerMaterial, "gfx_tracer"},
    {&cgMedia_t::laserMaterial, "gfx_laser"},
    {&cgMedia_t::laserLightMaterial, "gfx_laser_light"},
    {&cgMedia_t::ropeMaterial, "rope"},
};

// Field and asset names do not always match: compass_plane_enemy takes
// compass_objpoint_airstrike_busy, and clientLastStandWaypoint takes waypoint_revive. Search by
// the asset name here when tracing a missing icon.
const MediaMaterial hudMaterials[] = {
    {&cgMedia_t::damageMaterial, "hit_direction"},
    {&cgMedia_t::mantleHint, "hint_mantle"},
    {&cgMedia_t::compassping_friendlyfiring, "compassping_friendlyfiring"},
    {&cgMedia_t::compassping_friendlyyelling, "compassping_friendlyyelling"},
    {&cgMedia_t::compassping_enemy, "compassping_enemy"},
    {&cgMedia_t::compassping_enemyfiring, "compassping_enemyfiring"},
    {&cgMedia_t::compassping_enemyyelling, "compassping_enemyyelling"},
    {&cgMedia_t::compassping_grenade, "compassping_grenade"},
    {&cgMedia_t::compassping_explosion, "compassping_explosion"},
    {&cgMedia_t::compass_radarline, "compass_radarline"},
    {&cgMedia_t::compass_plane_enemy, "compass_objpoint_airstrike_busy"},
    {&cgMedia_t::compass_plane_friendly, "compass_objpoint_airstrike_friendly"},
    {&cgMedia_t::objective_coop, "objective_coop"},
    {&cgMedia_t::grenadeIconFrag, "hud_grenadeicon"},
    {&cgMedia_t::grenadeIconFlash, "hud_flashbangicon"},
    {&cgMedia_t::grenadeIconThrowBack, "hud_grenadethrowback"},
    {&cgMedia_t::grenadePointer, "hud_grenadepointer"},
    {&cgMedia_t::banzaiIcon, "hud_banzai"},
    {&cgMedia_t::banzaiGrenadeIcon, "hud_banzaigrenade"},
    {&cgMedia_t::offscreenObjectivePointer, "hud_offscreenobjectivepointer"},
    {&cgMedia_t::teamStatusBar, "hudcolorbar"},
    {&cgMedia_t::clientLastStandWaypoint, "waypoint_revive"},
};

// Registered only after the impact-effect table has been found, and stored in the shared cgMedia
// rather than in a client's own record.
const MediaEffect fixedEffects[] = {
    {&cgMedia_t::fxNoBloodFleshHit, "impacts/flesh_hit_noblood"},
    {&cgMedia_t::fxKnifeBlood, "impacts/flesh_hit_knife"},
    {&cgMedia_t::fxKnifeNoBlood, "impacts/flesh_hit_knife_noblood"},
    {&cgMedia_t::fxNonFatalHero, "impacts/flesh_hit_body_nonfatal_hero"},
    {&cgMedia_t::heliDustEffect, "treadfx/heli_dust_default"},
    {&cgMedia_t::heliWaterEffect, "treadfx/heli_water"},
    {&cgMedia_t::helicopterLightSmoke, "smoke/smoke_trail_white_heli"},
    {&cgMedia_t::helicopterHeavySmoke, "smoke/smoke_trail_black_heli"},
    {&cgMedia_t::helicopterOnFire, "fire/fire_smoke_trail_L"},
    {&cgMedia_t::jetAfterburner, "fire/jet_afterburner"},
};

// The last materials to be registered. Two fields may share one asset name, as the two inner dots
// do; each row still fills its own field.
const MediaMaterial pointerMaterials[] = {
    {&cgMedia_t::wii_test_reticle, "wii_reticle_test"},
    {&cgMedia_t::wii_inner_reticle_dot, "wii_inner_reticle_dot"},
    {&cgMedia_t::wii_inner_reticle_cross, "wii_inner_reticle_cross"},
    {&cgMedia_t::wii_invalid_reticle, "wii_invalid_reticle"},
    {&cgMedia_t::wii_reticle_side_top, "wii_reticle_side_top"},
    {&cgMedia_t::wii_reticle_side_bottom, "wii_reticle_side_bottom"},
    {&cgMedia_t::wii_reticle_side_left, "wii_reticle_side_left"},
    {&cgMedia_t::wii_reticle_side_right, "wii_reticle_side_right"},
    {&cgMedia_t::wii_reticle_side_top_modern, "wii_reticle_side_top_modern"},
    {&cgMedia_t::wii_reticle_side_bottom_modern, "wii_reticle_side_bottom_modern"},
    {&cgMedia_t::wii_reticle_side_left_modern, "wii_reticle_side_left_modern"},
    {&cgMedia_t::wii_reticle_side_right_modern, "wii_reticle_side_right_modern"},
    {&cgMedia_t::wii_dpad_left, "hud_dpad_left_wii"},
    {&cgMedia_t::wii_dpad_up, "hud_dpad_up_wii"},
    {&cgMedia_t::wii_dpad_right, "hud_dpad_right_wii"},
    {&cgMedia_t::wii_dpad_down, "hud_dpad_down_wii"},
    {&cgMedia_t::wii_zapper_cw_small, "wii_zapper_cw_small"},
    {&cgMedia_t::wii_zapper_ccw_small, "wii_zapper_ccw_small"},
    // The buddy's inner dot is the player's material.
    {&cgMedia_t::wii_inner_reticle_dot_buddy, "wii_inner_reticle_dot"},
    {&cgMedia_t::wii_reticle_side_top_buddy, "wii_reticle_side_top_buddy"},
    {&cgMedia_t::wii_reticle_side_bottom_buddy, "wii_reticle_side_bottom_buddy"},
    {&cgMedia_t::wii_reticle_side_left_buddy, "wii_reticle_side_left_buddy"},
    {&cgMedia_t::wii_reticle_side_right_buddy, "wii_reticle_side_right_buddy"},
    {&cgMedia_t::wii_reticle_side_top_buddy_modern, "wii_reticle_side_top_buddy_modern"},
    {&cgMedia_t::wii_reticle_side_bottom_buddy_modern, "wii_reticle_side_bottom_buddy_modern"},
    {&cgMedia_t::wii_reticle_side_left_buddy_modern, "wii_reticle_side_left_buddy_modern"},
    {&cgMedia_t::wii_reticle_side_right_buddy_modern, "wii_reticle_side_right_buddy_modern"},
};

// Taking the table by array reference lets the compiler deduce N, so no row count has to be kept
// in step. A plain pointer to rows would not match this parameter.
template <size_t N> void CG_RegisterMaterials(const MediaMaterial (&materials)[N])
{
    // cgMedia is one record for all local clients, so registering for a second client writes the
    // same fields again.
    for (const MediaMaterial& m : materials)
        cgMedia.*m.field = Material_RegisterHandle(m.name, CG_IMAGE_TRACK);
}

// For materials outside the tables: elements of array fields, and the kill icons, whose handle is
// not kept.
Material* CG_RegisterMaterial(const char* name)
{
    return Material_RegisterHandle(name, CG_IMAGE_TRACK);
}

// Loads the named shock file into the shock dvars; a name from the server must name a file of the shock
// folder, nothing beside it.
bool CG_LoadShellShock(const char* name)
{
    if (!CG_IsPlainFileName(name))
    {
        // The reason is printed here because the caller's own error only points the reader to the
        // console.
        Com_PrintError(CON_CHANNEL_CLIENT, "Shell shock name '%s' is no plain file name\n", name);
        return false;
    }
    // A file that fails to load gives false just as a bad name does, and CG_RegisterGraphics drops
    // the map start in both cases.
    return BG_LoadShellShockDvars(name);
}
} // namespace

// Runs the whole media registration in a fixed order: materials, items, the server's models and
// effects, grenade effects, shell shocks, rumbles, the impact table, then the remaining effects
// and pointer materials. The config strings must have arrived before the call, since the server's
// models, effects and shocks are read from them.
void CG_RegisterGraphics(int localClientNum, const char* mapname)
{
    // Server models, effects, grenade effects and the hold-breath shock go into this client's
    // record; the fixed media go into the shared cgMedia.
    cgs_t* cgs = &cgsArray[localClientNum];

    SCR_UpdateLoadScreen();
    CG_LoadingString(localClientNum, " - textures");
    CG_RegisterMaterials(headMaterials);
    for (const char* name : killIcons)
        CG_RegisterMaterial(name);
    CG_RegisterMaterials(laterMaterials);
    // Filling starts at index 3; elements 0 to 2 are not set by this function.
    cgMedia.hintMaterials[3] = CG_RegisterMaterial("hint_usable");
    cgMedia.hintMaterials[4] = CG_RegisterMaterial("hint_health");
    cgMedia.hintMaterials[5] = CG_RegisterMaterial("hint_friendly");
    cgMedia.stanceMaterials[0] = CG_RegisterMaterial("stance_stand");
    cgMedia.stanceMaterials[1] = CG_RegisterMaterial("stance_crouch");
    cgMedia.stanceMaterials[2] = CG_RegisterMaterial("stance_prone");
    cgMedia.stanceMaterials[3] = CG_RegisterMaterial("stance_flash");
    cgMedia.stanceMaterials[4] = CG_RegisterMaterial("stance_swim");
    cgMedia.objectiveMaterials[0] = CG_RegisterMaterial("objective");
    cgMedia.objectiveMaterials[1] = CG_RegisterMaterial("objective_ring");
    cgMedia.friendMaterials[0] = CG_RegisterMaterial("compassping_friendly");
    cgMedia.friendMaterials[1] = CG_RegisterMaterial("objective_friendly_chat");
    CG_RegisterMaterials(hudMaterials);

    // This line and the inline models line only change the loading text; no registration happens
    // between them and the next message.
    CG_LoadingString(localClientNum, " - models");
    CG_LoadingString(localClientNum, " - items");
    CG_RegisterItems(localClientNum);
    CG_LoadingString(localClientNum, " - inline models");
    CG_LoadingString(localClientNum, " - server models");
    // Config-string slot 0 of the models and effects names nothing.
    for (int i = 1; i < CG_MAX_MODELS; ++i)
    {
        // The config string's offset is kept as the array index: CS_MODELS + 5 fills
        // gameModels[5]. Entities refer to models by that same index, so unused slots are skipped
        // and never closed up.
        const char* name = CL_GetConfigString(localClientNum, CS_MODELS + i);
        if (!name[0])
            continue;
        // Refreshed once per named model, so the load screen keeps updating through a long list.
        SCR_UpdateLoadScreen();
        cgs->gameModels[i] = R_RegisterModel(name);
    }
    for (int i = 1; i < CG_MAX_FXS; ++i)
    {
        const char* name = CL_GetConfigString(localClientNum, CS_EFFECTS + i);
        if (name[0])
            cgs->fxs[i] = FX_Register(name);
    }
    // Starts at 0, unlike the config-string loops, because every entry of the fixed table names an
    // effect.
    for (int i = 0; i < CG_MAX_GRENADE_FX; ++i)
        cgs->grenadeFx[i] = FX_Register(grenadeEffects[i]);

    // Each shock takes two steps: its file is loaded into the shock dvars, then the dvars are
    // copied into parameter slot i.
    for (int i = 1; i < MAX_SHELLSHOCKS; ++i)
    {
        const char* name = CL_GetConfigString(localClientNum, CS_SHELLSHOCKS + i);
        if (!name[0])
            continue;
        if (!CG_LoadShellShock(name))
            Com_Error(ERR_DROP,
                      "\x15"
                      "couldn't register shell shock '%s' -- see console\n",
                      name);
        // The copy has to come before the next pass, because all shocks load through the same
        // dvars and the next file overwrites them.
        BG_SetShellShockParmsFromDvars(BG_GetShellshockParms(i));
    }
    // This name is fixed in the code, so it goes straight to the loader without the plain-name
    // check used for server names.
    if (!BG_LoadShellShockDvars("hold_breath"))
        Com_Error(ERR_DROP, "Couldn't find shock file [hold_breath.shock]\n");
    // Kept in the client's record and not in a numbered slot, so it takes no index from the
    // server's shocks.
    BG_SetShellShockParmsFromDvars(&cgs->holdBreathParams);

    CG_RegisterRumbles(localClientNum);
    cgMedia.fx = CG_RegisterImpactEffects(mapname);
    // The table is required: without it the map start ends here with an error, before the fixed
    // effects are registered.
    if (!cgMedia.fx)
        Com_Error(ERR_DROP, "\x15"
                            "Error reading CSV files in the fx directory to identify impact effects");
    for (const MediaEffect& e : fixedEffects)
        cgMedia.*e.field = FX_Register(e.name);
    // Only the first local client starts the flames, so registering a second one does not
    // initialise them again.
    if (localClientNum == 0)
        Flame_Init();
    CG_InitTreadmarkEffects();
    for (size_t i = 0; i < std::size(waterEffects); ++i)
        cgMedia.physicsWaterEffects[i] = FX_Register(waterEffects[i]);
    CG_RegisterMaterials(pointerMaterials);
    CG_LoadingString(localClientNum, " - game media done");
}

FxImpactTable* CG_RegisterImpactEffects(const char* mapname)
{
    return DB_FindXAssetHeader(ASSET_TYPE_IMPACT_FX, "", true, -1).impactFx;
}

// Loads the HUD menus into the client's UI context, then copies the compass window's size and
// height on screen into cgs, where they can be read without another menu lookup.
void CG_LoadHudMenu(int localClientNum)
{
    UiContext* dc = &cgDC[localClientNum];
    const int activeCount = CL_GetLocalClientActiveCount();
    // One active client gets ui/hud.txt and the menu Compass; two get ui/hud_splitscreen.txt and
    // Compass_mp. The file chosen here and the name looked up below must agree.
    MenuList* hud = UI_LoadMenus(activeCount > 1 ? "ui/hud_splitscreen.txt" : "ui/hud.txt", CG_IMAGE_TRACK);
    // The list has to join the context first, because the compass is then searched for in that
    // context.
    UI_AddMenuList(dc, hud);
    const menuDef_t* compass = Menus_FindByName(dc, activeCount == 1 ? "Compass" : "Compass_mp");
    // A HUD without this menu is accepted, and the compass fields keep the values they had.
    if (!compass)
        return;
    cgs_t* cgs = &cgsArray[localClientNum];
    cgs->compassWidth = compass->window.rect.w;
    cgs->compassHeight = compass->window.rect.h;
    cgs->compassY = compass->window.rect.y;
}
