// Reads arbitrary text as the player animation script, in the pass that fills the script data: sections,
// defines, conditional blocks, vehicles and their loops, condition lines and command lines, against a set
// of named animation records standing in for a built tree.
#include "bgame/bg_animation.h"
#include "core/com_parse.h"
#include "core/com_print.h"
#include "core/q_shared.h"
#include "fuzz/fuzz_engine.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
bgs_t g_context;
animation_s g_cleanAnimations[MAX_PLAYER_ANIMATIONS];

void StartOnce()
{
    static bool started;
    if (started)
        return;
    Fuzz_StartEngineOnce();
    Com_InitParse();
    animScriptData_t& script = g_context.animScriptData;
    script.numAnimations = MAX_PLAYER_ANIMATIONS - 1;
    I_strncpyz(script.animations[0].name, "root", MAX_ANIM_NAME);
    script.animations[0].flags = ANIMFL_UNUSED | ANIMFL_NOT_LEAF;
    for (unsigned int i = 1; i < script.numAnimations; ++i)
    {
        animation_s& anim = script.animations[i];
        // "a" .. "n", and one too long for the 16-bit command duration.
        anim.name[0] = (char)('a' + i - 1);
        anim.nameHash = BG_StringHashValue(anim.name);
        anim.duration = i == 1 ? 70000 : 500 * (int)i;
        anim.moveSpeed = 50.0f;
        anim.initialLerp = -1;
    }
    memcpy(g_cleanAnimations, script.animations, sizeof(g_cleanAnimations));
    started = true;
}

// Only what a parse reads back goes back: the item pool's fill and the animation records. The scripts
// keep the last run's items, but a parse empties every script before it fills it.
void ResetScriptData()
{
    animScriptData_t& script = g_context.animScriptData;
    script.numScriptItems = 0;
    memcpy(script.animations, g_cleanAnimations, sizeof(g_cleanAnimations));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartOnce();
    Fuzz_ResetServerStrings(); // "attach" tags are canonical strings
    ResetScriptData();
    bgs = &g_context;
    static std::string text;
    text.assign(reinterpret_cast<const char*>(data), size);
    try
    {
        ComErrorSite site;
        BG_AnimParseAnimScriptText(&g_context.animScriptData, nullptr, nullptr, "mp/sample_level", text.c_str());
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    Com_ResetParseSessions();
    return 0;
}
