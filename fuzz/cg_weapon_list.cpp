// Arbitrary bytes as the server's weapon list, config string 2834 as the client receives it (names split
// at blanks into at most 127, the text cut to 8191 characters), registered by the client in its order
// against a registry that holds three known weapons: every name must find its index or end the level.
#include "fuzz/fuzz_cgame.h"

#include "bgame/bg_weapons_def.h"
#include "client/cl_parse.h"
#include "game/g_configstring_index.h"
#include "hud/cg_weapon_list.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr size_t MAX_TEXT = 16000;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzCgRecords* r = FuzzCg_Start();
    FuzzCg_Reset(r);
    static WeaponDef weapons[3];
    static const char* const names[3] = {"rifle", "pistol", "smg"};
    for (int i = 0; i < 3; ++i)
    {
        weapons[i].szInternalName = names[i];
        bg_weaponDefs[i + 1] = &weapons[i];
    }
    bg_lastParsedWeaponIndex = 3;
    // The text up to its first zero byte, as the config-string store keeps it.
    std::string text(reinterpret_cast<const char*>(data), size < MAX_TEXT ? size : MAX_TEXT);
    text.resize(std::strlen(text.c_str()));
    try
    {
        ComErrorSite site;
        CL_ConfigstringModifiedInternal(0, CS_WEAPONS, text.c_str(), static_cast<int>(text.size()));
        CG_SetupWeaponDef(0);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    return 0;
}
