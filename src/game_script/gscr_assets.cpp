// Asset queries for level scripts; none of them changes the game.
#include "game_script/gscr_assets.h"

#include "game_script/scr_const.h"

#include "anim/xanim.h"
#include "anim/xmodel_trace.h"
#include "bgame/bg_weapons_def.h"
#include "client/client.h"
#include "core/com_print.h"
#include "game/g_spawn_funcs.h"
#include "script/scr_animtree.h"
#include "script/scr_error.h"
#include "script/scr_vm.h"

#include <strings.h>

namespace
{
// Answers script questions about weapon models, animations and key bindings by reading parameters
// from the script stack and pushing the result. Weapon queries go through FindWeapon and
// AddModelName, which turn a missing weapon or model into an empty string. The two length queries
// share GetPrimitiveAnim, which raises an error for a blend node.
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
constexpr int MAX_WEAPON_MODELS = 16;

// The weapon of the name, or null; unknown names other than the empty one and "none" are reported.
const WeaponDef* FindWeapon(const char* name, const char* builtin)
{
    // Index 0 stands for no weapon, so it falls through to the report.
    const unsigned int index = G_GetWeaponIndexForName(name);
    if (index)
        return BG_GetWeaponDef(index);
    if (name[0] && strcasecmp(name, "none"))
        Com_Printf(CON_CHANNEL_PARSERSCRIPT, "unknown weapon '%s' in %s\n", name, builtin);
    return nullptr;
}

void AddModelName(const XModel* model)
{
    Scr_AddString(model ? XModelGetName(model) : "", SV);
}

// The animation of parameter 0 and its set; a blend node has no length.
const XAnim_s* GetPrimitiveAnim(unsigned int* animIndex)
{
    const scr_anim_s anim = Scr_GetAnim(0, nullptr, SV);
    const XAnim_s* anims = Scr_GetAnims(anim.tree, SV);
    *animIndex = anim.index;
    if (!XAnimIsPrimitive(anims, anim.index))
    {
        // The null return makes the callers skip their push after the error.
        Scr_ParamError(0, "non-primitive animation has no concept of length", SV);
        return nullptr;
    }
    return anims;
}
} // namespace

// Takes a weapon name, an optional model index and an optional switch to the gun models. Index 16,
// a negative one, or one without a world model falls back to 0, even if a gun model exists there.
void GScr_GetWeaponModel()
{
    const char* name = Scr_GetString(0, SV);
    const unsigned int params = Scr_GetNumParam(SV);
    int modelIndex = params > 1 ? Scr_GetInt(1, SV) : 0;
    const bool gunModel = params > 2 && Scr_GetInt(2, SV) != 0;
    const WeaponDef* def = FindWeapon(name, "getWeaponModel");
    if (!def)
    {
        Scr_AddString("", SV);
        return;
    }
    // The world model decides which indexes exist, for the gun models too.
    if (modelIndex < 0 || modelIndex >= MAX_WEAPON_MODELS || !def->worldModel[modelIndex])
        modelIndex = 0;
    // The bounds were tested before the array was read, so the index is within 0 to 15 here.
    AddModelName(gunModel ? def->gunXModel[modelIndex] : def->worldModel[modelIndex]);
}

void GScr_GetWeaponClipModel()
{
    const WeaponDef* def = FindWeapon(Scr_GetString(0, SV), "getWeaponClipModel");
    AddModelName(def ? def->worldClipModel : nullptr);
}

void GScr_GetAnimLength()
{
    unsigned int animIndex;
    if (const XAnim_s* anims = GetPrimitiveAnim(&animIndex))
        Scr_AddFloat(XAnimGetLength(anims, animIndex), SV);
}

void GScr_GetAnimFrameCount()
{
    unsigned int animIndex;
    if (const XAnim_s* anims = GetPrimitiveAnim(&animIndex))
        Scr_AddInt(XAnimGetFrameCount(anims, animIndex), SV);
}

void GScr_AnimHasNotetrack()
{
    const scr_anim_s anim = Scr_GetAnim(0, nullptr, SV);
    const unsigned int name = Scr_GetConstString(1, SV);
    Scr_AddBool(XAnimNotetrackExists(Scr_GetAnims(anim.tree, SV), anim.index, name), SV);
}

void GScr_GetNotetrackTimes()
{
    const scr_anim_s anim = Scr_GetAnim(0, nullptr, SV);
    const unsigned int name = Scr_GetConstString(1, SV);
    // The array is made first because the call below adds the times to it; a notetrack that is not
    // found leaves it empty.
    Scr_MakeArray(SV);
    XAnimAddNotetrackTimesToScriptArray(Scr_GetAnims(anim.tree, SV), anim.index, name);
}

// Raises an error on any call, pointing scripts to GetOrigin.
void GScr_GetBrushModelCenter()
{
    Scr_Error("Depricated - use GetOrigin.\n", false);
}

// Returns an array with the string keys key1, key2 and count. Each value is pushed just before the
// call that stores it under its key, so the pairs must stay together.
void GScr_GetKeyBinding()
{
    char keyNames[2][128];
    const int count = CL_GetKeyBinding(0, Scr_GetString(0, SV), keyNames, 0);
    Scr_MakeArray(SV);
    Scr_AddIString(keyNames[0], SV);
    Scr_AddArrayStringIndexed(scr_const.key1, SV);
    Scr_AddIString(keyNames[1], SV);
    Scr_AddArrayStringIndexed(scr_const.key2, SV);
    Scr_AddInt(count, SV);
    Scr_AddArrayStringIndexed(scr_const.count, SV);
}

void GScr_GetCommandFromKey()
{
    const char* command = CL_GetCommandFromKey(0, Scr_GetString(0, SV));
    // A key without a command gives an empty string.
    Scr_AddString(command ? command : "", SV);
}
