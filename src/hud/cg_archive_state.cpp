// The client game's section of the client save body: the weapon view, the view, camera shakes and
// rumbles, then the fixed record of HUD fade clocks, the vehicle reticle's lock, the vision-set blends
// and the script HUD elements' sound times.
#include "hud/hud_client.h"

#include "cgame/cg_camera_shake.h"
#include "cgame/cg_local.h"
#include "cgame/cg_rumble.h"
#include "cgame/cg_view_vehicle.h"
#include "core/memfile.h"
#include "game/g_save_fields.h"
#include "hud/cg_save_records.h"
#include "hud/cg_weapons.h"

#include <cstring>

namespace
{
// Both directions copy the same members, so one list serves the write and the read.
template <typename Cg, typename Rec> void CopyArchivedMembers(Cg& from, Rec& to)
{
    to.healthFadeTime = from.healthFadeTime;
    to.ammoFadeTime = from.ammoFadeTime;
    to.stanceFadeTime = from.stanceFadeTime;
    to.compassFadeTime = from.compassFadeTime;
    to.offhandFadeTime = from.offhandFadeTime;
    to.sprintFadeTime = from.sprintFadeTime;
    std::memcpy(to.vehReticleOffset, from.vehReticleOffset, sizeof(to.vehReticleOffset));
    std::memcpy(to.vehReticleVel, from.vehReticleVel, sizeof(to.vehReticleVel));
    to.vehReticleLockOnStartTime = from.vehReticleLockOnStartTime;
    to.vehReticleLockOnDuration = from.vehReticleLockOnDuration;
    to.vehReticleLockOnEntNum = from.vehReticleLockOnEntNum;
    std::memcpy(to.visionSetFrom, from.visionSetFrom, sizeof(to.visionSetFrom));
    std::memcpy(to.visionSetTo, from.visionSetTo, sizeof(to.visionSetTo));
    std::memcpy(to.visionSetCurrent, from.visionSetCurrent, sizeof(to.visionSetCurrent));
    std::memcpy(to.visionSetLerpData, from.visionSetLerpData, sizeof(to.visionSetLerpData));
    std::memcpy(to.visionNameNaked, from.visionNameNaked, 64);
    std::memcpy(to.visionNameNight, from.visionNameNight, 64);
    std::memcpy(to.visionNameVampire0, from.visionNameVampire0, 64);
    std::memcpy(to.visionNameVampire1, from.visionNameVampire1, 64);
    std::memcpy(to.visionNameBerserker0, from.visionNameBerserker0, 64);
    std::memcpy(to.visionNameBerserker1, from.visionNameBerserker1, 64);
    std::memcpy(to.visionNameLastStand, from.visionNameLastStand, 64);
    std::memcpy(to.visionNameDeath, from.visionNameDeath, 64);
    std::memcpy(to.hudElemSound, from.hudElemSound, sizeof(to.hudElemSound));
}

// The names are texts the vision code reads to their end, and the blend styles select its blends.
void CheckArchiveRecord(const cgArchiveRecord_t& rec)
{
    const char* const names[] = {rec.visionNameNaked,     rec.visionNameNight,      rec.visionNameVampire0,
                                 rec.visionNameVampire1,  rec.visionNameBerserker0, rec.visionNameBerserker1,
                                 rec.visionNameLastStand, rec.visionNameDeath};
    for (const char* name : names)
        if (!std::memchr(name, 0, 64))
            G_SaveBad();
    // The style is read as the integer it was stored as: an enumeration may not hold a value it lacks.
    for (const visionSetLerpData_t& lerp : rec.visionSetLerpData)
    {
        int style;
        std::memcpy(&style, &lerp.style, sizeof(style));
        if (style < VISIONSETLERP_UNDEFINED || style > VISIONSETLERP_BACKFORTH_SMOOTH)
            G_SaveBad();
    }
}
} // namespace

void CG_ArchiveState(int localClientNum, MemoryFile* memFile)
{
    CG_ArchiveWeaponInfo(localClientNum, memFile);
    cg_s* cgameGlob = &cgArray[0];
    CG_ArchiveViewInfo(cgameGlob, memFile);
    CG_ArchiveCameraShake(localClientNum, memFile);
    CG_ArchiveActiveRumbles(localClientNum, memFile);

    cgArchiveRecord_t rec{};
    if (MemFile_IsWriting(memFile))
    {
        CopyArchivedMembers(*cgameGlob, rec);
        CG_ArchiveRecord(&cgArchiveRecordDesc, &rec, memFile);
        return;
    }
    CG_ArchiveRecord(&cgArchiveRecordDesc, &rec, memFile);
    CheckArchiveRecord(rec);
    CopyArchivedMembers(rec, *cgameGlob);
}
