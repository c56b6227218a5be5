// The weapon view's record of the client save: which animation each view model last started, the last
// view-model weapon, the weapon selection, the view-damage flashes and the hold-breath state, so that a
// loaded game replays no animation or sound.
#include "hud/cg_weapons.h"

#include "anim/dobj.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_local.h"
#include "core/memfile.h"
#include "game/g_save_fields.h"
#include "hud/cg_save_records.h"

void CG_ArchiveWeaponInfo(int localClientNum, MemoryFile* memFile)
{
    cg_s* cgameGlob = &cgArray[0];
    weaponInfo_s* infos = cg_weaponsArray[localClientNum];
    if (MemFile_IsWriting(memFile))
    {
        cgWeaponViewCount_t count{static_cast<int>(BG_GetNumWeapons())};
        CG_ArchiveRecord(&cgWeaponViewCountDesc, &count, memFile);
        for (int weapon = 1; weapon < count.numWeapons; ++weapon)
        {
            weaponInfo_s* info = &infos[weapon];
            info->hasAnimTree = info->viewModelDObj && DObjGetTree(info->viewModelDObj) ? 1 : 0;
            cgWeaponViewPair_t pair{info->hasAnimTree, info->iPrevAnim};
            CG_ArchiveRecord(&cgWeaponViewPairDesc, &pair, memFile);
        }
        cgWeaponViewTail_t tail{};
        tail.prevViewmodelWeapon = cgameGlob->prevViewmodelWeapon;
        tail.weaponSelect = cgameGlob->weaponSelect;
        tail.weaponSelectTime = cgameGlob->weaponSelectTime;
        tail.equippedOffHand = cgameGlob->equippedOffHand;
        for (int i = 0; i < 8; ++i)
            tail.viewDamage[i] = cgameGlob->viewDamage[i];
        tail.holdBreathTime = cgameGlob->holdBreathTime;
        tail.holdBreathInTime = cgameGlob->holdBreathInTime;
        tail.holdBreathDelay = cgameGlob->holdBreathDelay;
        tail.holdBreathFrac = cgameGlob->holdBreathFrac;
        CG_ArchiveRecord(&cgWeaponViewTailDesc, &tail, memFile);
        return;
    }

    // Read whole before anything changes: a refused record leaves the weapon view as it was.
    cgWeaponViewCount_t count{};
    CG_ArchiveRecord(&cgWeaponViewCountDesc, &count, memFile);
    // The count indexes the weapon records.
    if (count.numWeapons < 0 || count.numWeapons > CG_MAX_WEAPON_INFOS)
        G_SaveBad();
    cgWeaponViewPair_t pairs[CG_MAX_WEAPON_INFOS] = {};
    for (int weapon = 1; weapon < count.numWeapons; ++weapon)
        CG_ArchiveRecord(&cgWeaponViewPairDesc, &pairs[weapon], memFile);
    cgWeaponViewTail_t tail{};
    CG_ArchiveRecord(&cgWeaponViewTailDesc, &tail, memFile);
    // The selection and the offhand are weapon numbers the HUD and the next command look up.
    const unsigned int weapons = BG_GetNumWeapons();
    if ((tail.weaponSelect != 0 && tail.weaponSelect >= weapons) ||
        (tail.equippedOffHand != 0 && static_cast<unsigned int>(tail.equippedOffHand) >= weapons))
        G_SaveBad();
    for (int weapon = 1; weapon < count.numWeapons; ++weapon)
    {
        infos[weapon].hasAnimTree = pairs[weapon].hasAnimTree;
        infos[weapon].iPrevAnim = pairs[weapon].iPrevAnim;
    }
    cgameGlob->prevViewmodelWeapon = tail.prevViewmodelWeapon;
    cgameGlob->weaponSelect = tail.weaponSelect;
    cgameGlob->weaponSelectTime = tail.weaponSelectTime;
    cgameGlob->equippedOffHand = tail.equippedOffHand;
    for (int i = 0; i < 8; ++i)
        cgameGlob->viewDamage[i] = tail.viewDamage[i];
    cgameGlob->holdBreathTime = tail.holdBreathTime;
    cgameGlob->holdBreathInTime = tail.holdBreathInTime;
    cgameGlob->holdBreathDelay = tail.holdBreathDelay;
    cgameGlob->holdBreathFrac = tail.holdBreathFrac;
}
