// Arbitrary bytes as owner-draw items over arbitrary player and front-end states: each input sets the
// predicted player's weapons, ammunition, heat, flags and states (weapon numbers kept to the registered
// table, as the server's player move keeps them), the HUD clocks, the buddy and light-gun switches and the
// menu keys, whether the client game runs and a binding is awaited, and the settings the front end's own
// owner draws read (private slots, the loaded mission and its difficulty digits, map and game type, the
// profile's name); then paints items of any 16-bit id with random rectangles, flags, alignments and colours
// through the menus' owner-draw entry, which hands them to the client game while it runs.
#include "fuzz/fuzz_engine.h"

#include "bgame/bg_public.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dvar_services.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "client/cl_input.h"
#include "client/cl_local.h"
#include "core/call_trace.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "database/db_local.h"
#include "hud/cg_hud_fade.h"
#include "hud/cg_ownerdraw.h"
#include "platform/wii_zapper.h"
#include "render/r_draw2d.h"
#include "render/r_font.h"
#include "tools/ff_writer.h"
#include "ui/ui_assets.h"
#include "ui/ui_ownerdraw.h"
#include "ui/ui_runtime.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr unsigned int WEAPON_COUNT = 8;

struct ClientGame
{
    std::unique_ptr<cg_s> cg = std::make_unique<cg_s>();
    std::unique_ptr<cgs_t> cgs = std::make_unique<cgs_t>();
    std::unique_ptr<centity_s[]> entities = std::make_unique<centity_s[]>(CG_MAX_ENTITIES);
    std::unique_ptr<weaponInfo_s[]> weapons = std::make_unique<weaponInfo_s[]>(CG_MAX_WEAPON_INFOS);
    std::unique_ptr<fake_centity_s[][CG_MAX_FAKE_ENTITIES]> fake =
        std::make_unique<fake_centity_s[][CG_MAX_FAKE_ENTITIES]>(CG_MAX_LOCAL_CLIENTS);
    std::unique_ptr<clientActive_t> client = std::make_unique<clientActive_t>();
    WeaponDef defs[WEAPON_COUNT] = {};
};

void RegisterDvars()
{
    BG_RegisterDvars();
    CG_RegisterDvars();
    CG_AntiBurnInHUD_RegisterDvars();
    Wii_ZapperRegisterDvars();
    Dvar_RegisterBool("wii_buddyActive", false, 0, "");
    Dvar_RegisterBool("wii_buddyModeAllowed", false, 0, "");
    UI_RegisterDvars();
    Campaign_RegisterDvars();
    Fuzz_RegisterLanguage("");
    Dvar_RegisterInt("sv_privateClients", 0, INT_MIN, INT_MAX, 0, "");
    Dvar_RegisterString("com_playerProfile", "", 0, "");
    Dvar_RegisterString("ui_load_index", "", 0, "");
}

// The tables and templates the game-type and player-name owner draws look up, as the disc's zones carry
// them: a map and a game type with translations, one without.
void LoadFrontEndZone()
{
    static const char* defaultCells[] = {""};
    static StringTable defaultTable = {"mp/defaultStringTable.csv", 1, 1, defaultCells};
    static const char* mapCells[] = {"mak", "1", "x", "MAP_MAKIN", "oki", "2", "x", "MAP_OKI"};
    static StringTable maps = {"maps/mapsTable.csv", 4, 2, mapCells};
    static const char* typeCells[] = {"holdout", "1", "x", "GAMETYPE_HOLDOUT"};
    static StringTable types = {"maps/gametypesTable.csv", 4, 1, typeCells};
    static LocalizeEntry entries[] = {
        {"Press a key", "EXE_KEYWAIT"},
        {"Change binding", "EXE_KEYCHANGE"},
        {"Best:", "MENU_HIGHEST_DIFFICULTY"},
        {"&&1 on &&2", "MPUI_GAMETYPE_ON_MAP"},
        {"As &&1", "MENU_SIGNED_IN_AS"},
        {"Nobody", "MENU_NOT_SIGNED_IN"},
        {"Makin", "MAP_MAKIN"},
        {"Holdout &&1", "GAMETYPE_HOLDOUT"},
    };
    FFZone zone;
    for (StringTable* table : {&defaultTable, &maps, &types})
        zone.assets.push_back({ASSET_TYPE_STRINGTABLE, {.stringTable = table}});
    for (LocalizeEntry& e : entries)
        zone.assets.push_back({ASSET_TYPE_LOCALIZE_ENTRY, {.localize = &e}});
    const std::vector<uint8_t> bytes = FF_WriteZone(zone);
    if (!DB_LoadZoneBytesForTest(bytes.data(), bytes.size(), "ownerdraw", 1))
        __builtin_trap();
}

// Weapons of every clip type: a magazine, a belt, a rocket, a shotgun, a clip-only weapon, an overheating
// gun, and a pair whose clips stand for each other.
void InstallWeapons(ClientGame& game)
{
    static const char* const names[WEAPON_COUNT] = {"none",    "rifle", "mg",  "rocket",
                                                    "shotgun", "knife", "hot", "alt"};
    const ammoCounterClipType_t types[WEAPON_COUNT] = {
        AMMO_COUNTER_CLIP_NONE,          AMMO_COUNTER_CLIP_MAGAZINE, AMMO_COUNTER_CLIP_BELTFED,
        AMMO_COUNTER_CLIP_ROCKET,        AMMO_COUNTER_CLIP_SHOTGUN,  AMMO_COUNTER_CLIP_NONE,
        AMMO_COUNTER_CLIP_SHORTMAGAZINE, AMMO_COUNTER_CLIP_ALTWEAPON};
    const int clipSizes[WEAPON_COUNT] = {0, 30, 100, 1, 8, 0, 5, 10};
    for (unsigned int i = 0; i < WEAPON_COUNT; ++i)
    {
        WeaponDef& def = game.defs[i];
        def.szInternalName = names[i];
        def.ammoCounterClip = types[i];
        def.iClipSize = clipSizes[i];
        def.iAmmoIndex = static_cast<int>(i);
        def.iClipIndex = static_cast<int>(i);
        def.iHeatIndex = 0;
        def.iSharedAmmoCapIndex = -1;
        def.iMaxAmmo = 200;
        def.lowAmmoWarningThreshold = 0.3f;
        def.ammoCounterIconRatio = static_cast<weaponIconRatioType_t>(i % 3);
        def.szModeName = i % 2 ? "auto" : "";
        bg_weaponDefs[i] = &def;
    }
    game.defs[5].iClipIndex = -1;
    game.defs[4].bClipOnly = 1;
    game.defs[6].overheatWeapon = 1;
    game.defs[7].altWeaponIndex = 7; // an alternate weapon naming itself
    game.defs[1].altWeaponIndex = 7;
    bg_lastParsedWeaponIndex = WEAPON_COUNT - 1;
}

ClientGame& StartOnce()
{
    static ClientGame* game;
    if (game)
        return *game;
    Fuzz_StartEngineOnce();
    com_printsDroppedForTest = true;
    Fuzz_ResetRegistry(RegisterDvars);
    LoadFrontEndZone();
    game = new ClientGame;
    cgArray = game->cg.get();
    cgsArray = game->cgs.get();
    cg_entitiesArray[0] = game->entities.get();
    cg_weaponsArray[0] = game->weapons.get();
    cg_fakeEntitiesArray = game->fake.get();
    clients = game->client.get();
    clients->gameState.dataCount = 1;
    InstallWeapons(*game);
    for (unsigned int i = 0; i < WEAPON_COUNT; ++i)
    {
        game->weapons[i].translatedDisplayName = "Weapon";
        game->weapons[i].translatedModename = "Mode";
    }
    return *game;
}

struct Reader
{
    const uint8_t* data;
    size_t size;
    // Up to n bytes as a text, ended early by a 0.
    const char* Text(size_t n)
    {
        static char text[64];
        size_t i = 0;
        for (; i < n && i < sizeof(text) - 1 && size; ++i)
        {
            text[i] = static_cast<char>(Take<uint8_t>());
            if (!text[i])
                break;
        }
        text[i] = 0;
        return text;
    }
    template <class T> T Take()
    {
        T value{};
        const size_t n = size < sizeof(T) ? size : sizeof(T);
        if (n)
            std::memcpy(&value, data, n);
        data += n;
        size -= n;
        return value;
    }
};

void FillPlayer(Reader& in, cg_s* cg)
{
    playerState_s& ps = cg->predictedPlayerState;
    ps = {};
    ps.eFlags = in.Take<int>();
    ps.weapFlags = in.Take<int>();
    ps.pm_type = in.Take<uint8_t>() % 10;
    ps.waterlevel = in.Take<uint8_t>() % 6;
    ps.weapon = in.Take<uint8_t>() % WEAPON_COUNT;
    ps.weaponstate = in.Take<uint8_t>() % 32;
    ps.weapon_buddy = in.Take<uint8_t>() % WEAPON_COUNT;
    ps.weaponstate_buddy = in.Take<uint8_t>() % 32;
    ps.weapons[0] = in.Take<uint8_t>();
    ps.weapons_buddy[0] = in.Take<uint8_t>();
    ps.offhandSecondary = static_cast<decltype(ps.offhandSecondary)>(in.Take<uint8_t>() & 1);
    ps.viewlocked_entNum = in.Take<int16_t>();
    for (unsigned int i = 0; i < WEAPON_COUNT; ++i)
    {
        ps.ammo[i] = in.Take<int16_t>();
        ps.ammoclip[i] = in.Take<int16_t>();
        ps.ammo_buddy[i] = in.Take<int16_t>();
        ps.ammoclip_buddy[i] = in.Take<int16_t>();
    }
    ps.heatpercent[0] = static_cast<float>(in.Take<uint8_t>());
    ps.overheating[0] = in.Take<uint8_t>() & 1;
    cg->weaponSelect = in.Take<uint8_t>();
    cg->weaponSelect_buddy = in.Take<uint8_t>();
    cg->time = in.Take<int>();
    cg->ammoFadeTime = in.Take<int>();
    cg->weaponSelectTime = in.Take<int>();
    cg->lastClipFlashTime = in.Take<int>();
    cg->lastClipFlashTime_buddy = in.Take<int>();
    cg->frameInterpolation = static_cast<float>(in.Take<uint8_t>()) / 255.0f;
}

struct Item
{
    uint16_t ownerDraw;
    uint8_t horzAlign;
    uint8_t vertAlign;
    float rect[4];
    float parent[4];
    float textOffset[2];
    float scale;
    float color[4];
    int flags;
    int align;
    uint8_t textStyle;
    uint8_t textAlignMode;
    uint8_t hasMaterial;
    uint8_t hasFont;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ClientGame& game = StartOnce();
    Reader in{data, size};
    const uint8_t switches = in.Take<uint8_t>();
    Dvar_SetBoolByName("wii_buddyActive", switches & 1);
    Dvar_SetBoolByName("wii_buddyModeAllowed", (switches >> 1) & 1);
    Dvar_SetBoolByName("wii_zapper_enabled", (switches >> 2) & 1);
    Dvar_SetBoolByName("wii_zapper_menu_overlay_enabled", (switches >> 3) & 1);
    Dvar_SetIntByName("cl_paused", (switches >> 4) & 1);
    Dvar_SetFloatByName("hud_fade_ammodisplay", (switches >> 5) & 1 ? 0.0f : 8.0f);
    clientUIActives[0].keyCatchers = (switches >> 6) & 1 ? KEYCATCH_UI : 0;
    clientUIActives[0].cgameInitialized = !((switches >> 7) & 1);
    const uint8_t frontEnd = in.Take<uint8_t>();
    g_waitingForKey = frontEnd & 1;
    Dvar_SetIntByName("sv_privateClients", in.Take<int>());
    Dvar_SetStringByName("ui_load_index", in.Take<uint8_t>() & 1 ? in.Text(4) : "");
    Dvar_SetStringByName("mis_difficulty", in.Text(8));
    static const char* const maps[] = {"mak", "OKI", "none"};
    static const char* const types[] = {"holdout", "none"};
    Dvar_SetStringByName("ui_mapname", maps[(frontEnd >> 1) % 3]);
    Dvar_SetStringByName("ui_gametype", types[(frontEnd >> 3) & 1]);
    Dvar_SetStringByName("com_playerProfile", in.Text(16));
    FillPlayer(in, game.cg.get());
    Material* material = Material_RegisterHandle("fuzz_material", 7);
    Font_s* font = R_RegisterFont("fonts/smallFont", 0);
    while (in.size)
    {
        const Item item = in.Take<Item>();
        // A compass item without a size is a fatal error of its own; the next item paints on.
        try
        {
            ComErrorSite site;
            const rectDef_s parent = {item.parent[0], item.parent[1], item.parent[2],
                                      item.parent[3], item.horzAlign, item.vertAlign};
            float color[4] = {item.color[0], item.color[1], item.color[2], item.color[3]};
            UI_OwnerDraw(0, item.rect[0], item.rect[1], item.rect[2], item.rect[3], item.horzAlign % 8,
                         item.vertAlign % 8, item.textOffset[0], item.textOffset[1], item.ownerDraw,
                         item.flags, item.align, 0.0f, item.hasFont & 1 ? font : nullptr, item.scale, color,
                         item.hasMaterial & 1 ? material : nullptr, item.textStyle, parent,
                         item.textAlignMode);
        }
        catch (const ComErrorUnwind&)
        {
            com_errorEntered = 0;
        }
    }
    R_ClearDrawLog();
    Com_ClearCallTrace();
    return 0;
}
