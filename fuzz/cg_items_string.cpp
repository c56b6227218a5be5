// Reads arbitrary bytes as the items config string as the local client receives it: the client stores the
// text and the client game registers the weapon of every bit its hexadecimal digits set, against a table
// of 128 weapon definitions without view models (some of them "_nvm" weapons). Every run starts from
// cleared client-game records and a fresh variable registry.
#include "fuzz/fuzz_cgame.h"

#include "bgame/bg_weapons_def.h"
#include "cgame/cg_servercmds.h"
#include "client/cl_parse.h"
#include "game/g_configstring_index.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr int WEAPONS = 128;

void InstallWeapons()
{
    static WeaponDef defs[WEAPONS];
    static char names[WEAPONS][16];
    for (int i = 0; i < WEAPONS; ++i)
    {
        std::snprintf(names[i], sizeof(names[i]), i % 7 == 3 ? "w%d_nvm" : "w%d", i);
        defs[i] = {};
        defs[i].szInternalName = names[i];
        defs[i].szDisplayName = names[i];
        defs[i].szModeName = i % 2 ? "WEAPON_MODE" : "";
        defs[i].szOverlayName = "";
        bg_weaponDefs[i] = &defs[i];
    }
    bg_lastParsedWeaponIndex = WEAPONS - 1;
}

int DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzCgRecords* r = FuzzCg_Start();
    static bool installed;
    if (!installed)
    {
        InstallWeapons();
        installed = true;
    }
    FuzzCg_Reset(r);
    cgMedia = {};
    try
    {
        ComErrorSite site;
        const char* text = size ? reinterpret_cast<const char*>(data) : "";
        CL_ConfigstringModifiedInternal(0, CS_ITEMS, text, static_cast<int>(size));
        CG_ConfigStringModifiedInternal(0, CS_ITEMS);
        // Exactly the weapons of the string's first 32 digits are registered.
        const char* items = CL_GetConfigString(0, CS_ITEMS);
        const size_t digits = strnlen(items, 32);
        for (int w = 1; w < WEAPONS; ++w)
        {
            const int bit =
                static_cast<size_t>(w >> 2) < digits ? (DigitValue(items[w >> 2]) >> (w & 3)) & 1 : 0;
            if (cg_weaponsArray[0][w].registered != bit || cg_weaponsArray[0][w].viewModelDObj)
                __builtin_trap();
        }
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    return 0;
}
