// Weapon registration: each weapon number's first-person view model (the hands with the gun at tag_weapon,
// hidden parts and a 35-entry anim tree), its hint icon and translated names; the rebuilds of the view
// model when the hands, the gun variant or an attachment (rocket, knife, goggles) changes; and the items
// config string that names the weapons to register.
#include "hud/cg_weapons.h"

#include "anim/dobj.h"
#include "anim/xanim.h"
#include "anim/xanim_goal.h"
#include "anim/xanim_time.h"
#include "bgame/bg_items.h"
#include "bgame/bg_public.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_servercmd_services.h"
#include "cgame/cg_snapshot.h"
#include "client/client.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/localization.h"
#include "core/q_shared.h"
#include "game/g_configstring_index.h"
#include "game_script/scr_const.h"
#include "hud/hud_cgame.h"
#include "hud/hud_db.h"
#include "render/render.h"
#include "script/scr_stringlist.h"

#include <cstring>

namespace
{
// Builds and replaces the model objects held by the records in cg_weaponsArray, one record per
// local client and weapon number. CG_RegisterItems turns a string of hex digits into weapon
// numbers, and CG_RegisterWeapon fills each record once: the tree, the object made with it, then
// the icon and names. Afterwards the update functions compare a record with the wanted hands, gun
// or attachments and on a difference call ChangeViewmodelDobj, which swaps the object but keeps
// the tree. Object handles are computed from the weapon number, so an old object has to be freed
// before its successor is created.
constexpr int ITEMS_DIGITS = 32; // 4 weapons a digit, 128 weapons

bool NamesAnim(const WeaponDef* def, int animIndex)
{
    // A null pointer and an empty string both count as no animation.
    return def->szXAnims[animIndex] && def->szXAnims[animIndex][0];
}

bool IsNvmWeapon(const WeaponDef* def)
{
    // Matches the text anywhere in the internal name, not just at its end; a null name does not
    // match.
    return def->szInternalName && std::strstr(def->szInternalName, "_nvm");
}

// A weapon number the client keeps a record for: 1 .. the registry's count, within the record array.
bool IsWeaponNumber(int weaponNum)
{
    // The upper bounds are exclusive: with 40 weapons, 39 passes and 40 does not.
    return weaponNum > 0 && weaponNum < static_cast<int>(BG_GetNumWeapons()) &&
           weaponNum < CG_MAX_WEAPON_INFOS;
}

enum NameKind
{
    NAME_DISPLAY,
    NAME_MODE,
    NAME_AI_OVERLAY,
};

// The translation of a weapon's name, or the name itself after the optional warning or error.
const char* TranslateWeaponName(const WeaponDef* def, const char* name, NameKind kind)
{
    // With null turned into an empty string, the result is never null.
    if (!name)
        name = "";
    if (const char* translated = SEH_StringEd_GetString(name))
        return translated;
    if (Dvar_GetBool("loc_warnings"))
    {
        const char* internalName = def->szInternalName;
        const bool asError = Dvar_GetBool("loc_warningsAsErrors");
        switch (kind)
        {
        case NAME_DISPLAY:
            if (asError)
                Com_Error(ERR_LOCALIZATION, "Weapon %s: Could not translate display name \"%s\"",
                          internalName, name);
            Com_PrintWarning(CON_CHANNEL_PLAYERWEAP,
                             "WARNING: Weapon %s: Could not translate display name \"%s\"\n", internalName,
                             name);
            break;
        case NAME_MODE:
            if (asError)
                Com_Error(ERR_LOCALIZATION, "Weapon %s: Could not translate mode name \"%s\"", internalName,
                          name);
            Com_PrintWarning(CON_CHANNEL_PLAYERWEAP,
                             "WARNING: Weapon %s: Could not translate mode name \"%s\"\n", internalName,
                             name);
            break;
        case NAME_AI_OVERLAY:
            if (asError)
                Com_Error(ERR_LOCALIZATION, "Weapon %s: Could not translate AI overlay description \"%s\"",
                          internalName, name);
            Com_PrintWarning(CON_CHANNEL_PLAYERWEAP,
                             "WARNING: Weapon %s: Could not translate AI overlay description \"%s\"\n",
                             internalName, name);
            break;
        }
    }
    // This is the pointer passed in, not a copy, so the string must outlive the record that keeps
    // it.
    return name;
}

// Frees an object a rebuild made before the weapon registered, with its tree: registration clears the
// record and makes both again under the same handle.
void FreeEarlyViewModel(int localClientNum, int weaponNum, weaponInfo_s* info)
{
    // The object was created with the tree, so it is freed first and never holds a tree that is
    // already gone.
    if (info->viewModelDObj)
        Com_SafeClientDObjFree(CG_WeaponDObjHandle(weaponNum), localClientNum);
    if (info->tree)
        XAnimFreeTree(info->tree, nullptr, SCRIPTINSTANCE_CLIENT);
    info->viewModelDObj = nullptr;
    info->tree = nullptr;
}

void HideBones(const WeaponDef* def, weaponInfo_s* info)
{
    // The list ends at the first zero tag or after eight.
    for (int i = 0; i < 8 && def->hideTags[i]; ++i)
    {
        unsigned char bone = 254;
        // partBits has 4 words of 32 bits, so a bone from 128 up would write past it. The starting
        // value 254 fails this test too.
        if (!DObjGetBoneIndex(info->viewModelDObj, def->hideTags[i], &bone) || bone >= 128)
        {
            Com_PrintError(CON_CHANNEL_CLIENT, "CG_RegisterWeapon: No such bone tag (%s) for weapon (%s)\n",
                           SL_ConvertToString(def->hideTags[i], SCRIPTINSTANCE_SERVER), def->szInternalName);
            // A tag that is not found costs only itself; the later ones are still hidden.
            continue;
        }
        // Bits count from the top of each word: bone 37 goes to word 1 as 0x80000000 >> 5, which
        // is 0x04000000.
        info->partBits[bone >> 5] |= 0x80000000u >> (bone & 31);
    }
}

// Only lower-case digits are read; an upper-case letter or other character gives 0, which selects
// no weapon.
int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return 0;
}
} // namespace

// Creating and freeing both use this number, so an object made by one function can be freed by
// another. Weapon 5 has handle 2053.
int CG_WeaponDObjHandle(int weaponNum)
{
    return weaponNum + 2048;
}

// Makes the animation list and a tree over it. The tree goes into the weapon's record, where
// rebuilds reuse it and FreeEarlyViewModel may free it.
XAnimTree_s* CG_CreateWeaponViewModelXAnim(WeaponDef* weapDef)
{
    // Every missing entry plays the idle in its place, so a weapon without one has nothing to show.
    if (!NamesAnim(weapDef, WEAP_ANIM_IDLE))
        Com_Error(ERR_DROP, PLAIN_TEXT "CG_RegisterWeapon: No idle anim specified for [%s]",
                  weapDef->szDisplayName ? weapDef->szDisplayName : "");
    XAnim_s* anims = XAnimCreateAnims("VIEWMODEL", NUM_WEAP_ANIMS, Hunk_AllocXAnimClient);
    // The root blends all the other entries: of 35, the 34 that start at the idle.
    XAnimBlend(anims, WEAP_ANIM_ROOT, "root", WEAP_ANIM_IDLE, NUM_WEAP_ANIMS - 1, 0);
    // Each animation sits at its own WEAP_ANIM number, so callers can use that number as the tree
    // index without a lookup. Filling the gaps with the idle keeps this true.
    for (int i = WEAP_ANIM_IDLE; i < NUM_WEAP_ANIMS; ++i)
        BG_CreateXAnim(anims, static_cast<unsigned int>(i),
                       NamesAnim(weapDef, i) ? weapDef->szXAnims[i] : weapDef->szXAnims[WEAP_ANIM_IDLE]);
    XAnimTree_s* tree = XAnimCreateTree(anims, Hunk_AllocXAnimClient);
    // The sight pair is posed by time, never played, so it must stop at its ends.
    for (int i : {WEAP_ANIM_ADS_UP, WEAP_ANIM_ADS_DOWN})
        if (NamesAnim(weapDef, i) && XAnimIsLooped(anims, static_cast<unsigned int>(i)))
            Com_Error(ERR_DROP, PLAIN_TEXT "CG_RegisterWeapon: ADS anim [%s] cannot be looping",
                      weapDef->szXAnims[i]);
    return tree;
}

// Works once per record: a second call returns at the registered flag. A weapon without a gun,
// hands or with an _nvm name is still registered with its icon and names, but its viewModelDObj
// stays null, so readers have to test it.
void CG_RegisterWeapon(int localClientNum, int weaponNum)
{
    if (!IsWeaponNumber(weaponNum))
        return;
    weaponInfo_s* info = &cg_weaponsArray[localClientNum][weaponNum];
    if (info->registered)
        return;
    WeaponDef* def = BG_GetWeaponDef(static_cast<unsigned int>(weaponNum));
    const bool isNvm = IsNvmWeapon(def);
    SCR_UpdateLoadScreen();
    // Must come before the memset, which would wipe the only pointers to the object and tree.
    FreeEarlyViewModel(localClientNum, weaponNum, info);
    std::memset(info, 0, sizeof(*info));
    info->registered = 1;
    info->item = BG_FindItemForWeapon(static_cast<unsigned int>(weaponNum), 0);
    info->iPrevAnim = -1;

    if (def->gunXModel[0] && def->handXModel && !isNvm)
    {
        // The hands come first and hang from nothing; the gun names the tag it is attached to.
        DObjModel_s models[2] = {{def->handXModel, 0, false},
                                 {def->gunXModel[0], scr_const.tag_weapon, false}};
        info->tree = CG_CreateWeaponViewModelXAnim(def);
        DObj_s* obj =
            Com_ClientDObjCreate(models, 2, info->tree, CG_WeaponDObjHandle(weaponNum), localClientNum);
        info->viewModelDObj = obj;
        info->handModel = def->handXModel;
        // Matches gunXModel[0] above. CG_UpdateWeaponViewmodels compares this index with the
        // snapshot to see whether the gun must change.
        info->weapModelIdx = 0;
        XAnimClearTreeGoalWeights(info->tree, WEAP_ANIM_ROOT, 0.0f);
        // The idle is a child of the root in the blend, so both are given weight 1.
        XAnimSetGoalWeight(obj, WEAP_ANIM_ROOT, 1.0f, 0.0f, 1.0f, 0, 1, false);
        XAnimSetGoalWeight(obj, WEAP_ANIM_IDLE, 1.0f, 0.0f, 1.0f, 0, 1, false);
        // Without a lowering animation of its own, this entry holds the idle, which must not be
        // posed as part of the sight pair.
        if (NamesAnim(def, WEAP_ANIM_ADS_DOWN))
        {
            // Posed at the hip from the start.
            XAnimSetGoalWeight(obj, WEAP_ANIM_ADS_DOWN, 1.0f, 0.0f, 0.0f, 0, 1, false);
            // 1.0 is the end of the lowering movement, where the gun is fully down.
            XAnimSetTime(info->tree, WEAP_ANIM_ADS_DOWN, 1.0f);
        }
        // Looks the tags up in the finished object, so it runs after the creation and before the
        // bits are handed over.
        HideBones(def, info);
        DObjSetHidePartBits(obj, info->partBits);
        DObjUpdateClientInfo(obj, 0.05f, 0);
    }

    // Weapon icons start after slot 6: weapon 5 uses slot 11. A weapon without an icon shows the
    // one in slot 3.
    cgMedia.hintMaterials[6 + weaponNum] = def->hudIcon ? def->hudIcon : cgMedia.hintMaterials[3];
    info->translatedDisplayName = TranslateWeaponName(def, def->szDisplayName, NAME_DISPLAY);
    info->translatedModename = TranslateWeaponName(def, def->szModeName, NAME_MODE);
    info->translatedAIOverlayDescription = TranslateWeaponName(def, def->szOverlayName, NAME_AI_OVERLAY);
}

// Item numbers are taken as weapon numbers unchanged.
void CG_RegisterItemVisuals(int localClientNum, int itemNum)
{
    CG_RegisterWeapon(localClientNum, itemNum);
}

// Each digit covers four weapons, lowest bit first. In "06", digit 1 is 6, binary 0110, so bits 1
// and 2 select weapons 5 and 6. The bit of weapon 0 is skipped.
void CG_RegisterItems(int localClientNum)
{
    // One more than the digits, for the terminator; a longer string is cut to 32 digits.
    char items[ITEMS_DIGITS + 1];
    I_strncpyz(items, CL_GetConfigString(localClientNum, CS_ITEMS), sizeof(items));
    const int digits = static_cast<int>(std::strlen(items));
    for (int weapon = 1; weapon < CG_MAX_WEAPON_INFOS; ++weapon)
    {
        // A short string selects no weapons beyond its end: with two digits the loop stops at
        // weapon 8, as 8 >> 2 is 2.
        if ((weapon >> 2) >= digits)
            break;
        if (HexDigitValue(items[weapon >> 2]) & (1 << (weapon & 3)))
            CG_RegisterItemVisuals(localClientNum, weapon);
    }
}

void CG_WeaponMyChanges()
{
    if (!cgArray || !cgsArray || !cgsArray[0].localServer)
        return;
    const char* items = CL_GetConfigString(0, CS_ITEMS);
    // Tested before the free, so an empty list leaves the present weapons registered.
    if (!items || !items[0])
        return;
    // CG_RegisterWeapon skips a record still marked as registered, so the free comes first.
    CG_FreeWeapons(0);
    CG_RegisterItems(0);
}

// Rebuilds the object from the parts given; a null goggles, rocket or knife is left off. When the
// request is refused, the record stays unchanged, so a caller that compares again finds the same
// difference.
void ChangeViewmodelDobj(int localClientNum, int weaponNum, unsigned char weaponModel, XModel* newHands,
                         XModel* newGoggles, XModel* newRocket, XModel* newKnife, bool updateClientInfo)
{
    if (!IsWeaponNumber(weaponNum) || weaponModel >= NUM_WEAP_MODELS)
        return;
    WeaponDef* def = BG_GetWeaponDef(static_cast<unsigned int>(weaponNum));
    // A view model needs hands to hold the gun, as at registration.
    if (!def->gunXModel[weaponModel] || IsNvmWeapon(def) || !newHands)
        return;
    weaponInfo_s* info = &cg_weaponsArray[localClientNum][weaponNum];
    // The record takes the new parts because the update functions compare against it next time.
    info->handModel = newHands;
    info->gogglesModel = newGoggles;
    info->rocketModel = newRocket;
    info->knifeModel = newKnife;
    info->weapModelIdx = weaponModel;
    const int handle = CG_WeaponDObjHandle(weaponNum);
    // Three cases: an object is freed and its tree kept, a tree without an object is reused, and
    // with neither a tree is made.
    if (info->viewModelDObj)
    {
        // The tree carries the running animations over to the new object.
        Com_SafeClientDObjFree(handle, localClientNum);
        info->viewModelDObj = nullptr;
    }
    else if (!info->tree)
    {
        info->tree = CG_CreateWeaponViewModelXAnim(def);
    }
    // Room for the largest set: hands, gun, goggles, rocket and knife.
    DObjModel_s models[5];
    unsigned short count = 0;
    models[count++] = {newHands, 0, false};
    models[count++] = {def->gunXModel[weaponModel], scr_const.tag_weapon, false};
    if (newGoggles)
        models[count++] = {newGoggles,
                           Dvar_BoolValue(overrideNVGModelWithKnife) ? scr_const.tag_gasmask2
                                                                     : scr_const.tag_gasmask,
                           false};
    if (newRocket)
        models[count++] = {newRocket, scr_const.tag_clip, false};
    if (newKnife)
        models[count++] = {newKnife, scr_const.tag_knife_attach, false};
    DObj_s* obj = Com_ClientDObjCreate(models, count, info->tree, handle, localClientNum);
    info->viewModelDObj = obj;
    // The hidden bones come from the record, where HideBones put them at registration; the tags
    // are not searched again.
    DObjSetHidePartBits(obj, info->partBits);
    if (updateClientInfo)
        DObjUpdateClientInfo(obj, 0.05f, 0);
}

// weapDef must belong to the weapon the player holds, because clip, state and timer come from the
// player state. With iReloadTime 3000 and reloadShowRocketTime 1000, an empty clip shows the
// rocket once weaponTime drops below 2000 during the reload states.
int ViewmodelRocketShouldBeAttached(int localClientNum, WeaponDef* weapDef)
{
    if (!weapDef->rocketModel)
        return 0;
    const playerState_s* ps = &cgArray[localClientNum].predictedPlayerState;
    if (ps->ammoclip[BG_ClipForWeapon(ps->weapon)] > 0)
        return 1;
    // Shown again part-way into the reload.
    return ps->weaponstate >= WEAPON_RELOADING && ps->weaponstate <= WEAPON_RELOAD_END &&
           weapDef->iReloadTime - ps->weaponTime > weapDef->reloadShowRocketTime;
}

int ViewmodelKnifeShouldBeAttached(int localClientNum, WeaponDef* weapDef)
{
    if (!weapDef->knifeModel)
        return 0;
    // Bit 0x200 is dropped so that 0x208 and 8 count as the same animation.
    const int anim = cgArray[localClientNum].predictedPlayerState.weapAnim & ~0x200;
    return anim == 8 || anim == 9;
}

// weapInfo must be the record of this same client and weapon, since ChangeViewmodelDobj finds that
// record itself. The result 1 means a rebuild was requested, even if it was then refused.
int UpdateViewmodelAttachments(int localClientNum, int weaponNum, unsigned char weaponModel,
                               weaponInfo_s* weapInfo)
{
    WeaponDef* def = BG_GetWeaponDef(static_cast<unsigned int>(weaponNum));
    XModel* newRocket = ViewmodelRocketShouldBeAttached(localClientNum, def) ? def->rocketModel : nullptr;
    XModel* newKnife = ViewmodelKnifeShouldBeAttached(localClientNum, def) ? def->knifeModel : nullptr;
    // Goggles on the record force a rebuild by themselves, and the call below passes null to take
    // them off.
    if (!weapInfo->gogglesModel && newRocket == weapInfo->rocketModel && newKnife == weapInfo->knifeModel)
        return 0;
    ChangeViewmodelDobj(localClientNum, weaponNum, weaponModel, weapInfo->handModel, nullptr, newRocket,
                        newKnife, false);
    return 1;
}

void CG_UpdateWeaponViewmodels(int localClientNum)
{
    const cg_s* cgameGlob = &cgArray[localClientNum];
    const int count = static_cast<int>(BG_GetNumWeapons());
    for (int weapon = 1; weapon < count && weapon < CG_MAX_WEAPON_INFOS; ++weapon)
    {
        weaponInfo_s* info = &cg_weaponsArray[localClientNum][weapon];
        // nextSnap is read without a test, so it must be set before this is called.
        const unsigned char model = cgameGlob->nextSnap->ps.weaponmodels[weapon];
        if (info->weapModelIdx != model)
            ChangeViewmodelDobj(localClientNum, weapon, model, info->handModel, info->gogglesModel,
                                info->rocketModel, info->knifeModel, true);
    }
}

void CG_UpdateHandViewmodels(int localClientNum, XModel* handModel)
{
    const cg_s* cgameGlob = &cgArray[localClientNum];
    const int count = static_cast<int>(BG_GetNumWeapons());
    for (int weapon = 1; weapon < count && weapon < CG_MAX_WEAPON_INFOS; ++weapon)
    {
        weaponInfo_s* info = &cg_weaponsArray[localClientNum][weapon];
        // The gun index comes from the predicted state here, not from the snapshot. A null
        // handModel changes nothing, as ChangeViewmodelDobj refuses it.
        if (info->handModel != handModel)
            ChangeViewmodelDobj(localClientNum, weapon, cgameGlob->predictedPlayerState.weaponmodels[weapon],
                                handModel, info->gogglesModel, info->rocketModel, info->knifeModel, true);
    }
}

XModel* CG_RegisterHandModel(int localClientNum, const char* name)
{
    return R_RegisterModel(name);
}
