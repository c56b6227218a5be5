// The client game's records of the client save as they are stored: each a table of big-endian members
// written and read through the save's record tables, so the bytes in the memory file are the stored
// layout whatever the host's.
#pragma once

#include "cgame/cg_local.h"

struct MemoryFile;
struct saveRecordDesc_t;

// The weapon view record: the count of weapon definitions, a pair for each weapon 1 .. count - 1, the tail.
struct cgWeaponViewCount_t
{
    int numWeapons;
};

// The weapon view record after its per-weapon pairs.
struct cgWeaponViewTail_t
{
    int prevViewmodelWeapon;
    unsigned int weaponSelect;
    int weaponSelectTime;
    int equippedOffHand;
    viewDamage_t viewDamage[8];
    int holdBreathTime;
    int holdBreathInTime;
    int holdBreathDelay;
    float holdBreathFrac;
};
static_assert(sizeof(cgWeaponViewTail_t) == 128);

struct cgWeaponViewPair_t
{
    int hasAnimTree;
    int iPrevAnim;
};

// The fixed record of the client game's archived state, 4,148 bytes.
struct cgArchiveRecord_t
{
    int healthFadeTime;
    int ammoFadeTime;
    int stanceFadeTime;
    int compassFadeTime;
    int offhandFadeTime;
    int sprintFadeTime;
    float vehReticleOffset[2];
    float vehReticleVel[2];
    int vehReticleLockOnStartTime;
    int vehReticleLockOnDuration;
    int vehReticleLockOnEntNum;
    visionSetVars_t visionSetFrom[VISIONSET_MODE_COUNT];
    visionSetVars_t visionSetTo[VISIONSET_MODE_COUNT];
    visionSetVars_t visionSetCurrent[VISIONSET_MODE_COUNT];
    visionSetLerpData_t visionSetLerpData[VISIONSET_MODE_COUNT];
    char visionNameNaked[64];
    char visionNameNight[64];
    char visionNameVampire0[64];
    char visionNameVampire1[64];
    char visionNameBerserker0[64];
    char visionNameBerserker1[64];
    char visionNameLastStand[64];
    char visionNameDeath[64];
    hudElemSoundInfo_t hudElemSound[CG_MAX_HUDELEM_SOUNDS];
};
static_assert(sizeof(visionSetVars_t) == 188);
static_assert(sizeof(cgArchiveRecord_t) == 4148);

extern const saveRecordDesc_t cgWeaponViewCountDesc;
extern const saveRecordDesc_t cgWeaponViewPairDesc;
extern const saveRecordDesc_t cgWeaponViewTailDesc;
extern const saveRecordDesc_t cgArchiveRecordDesc;

// Writes the record, or reads it over rec, as the memory file's direction says.
void CG_ArchiveRecord(const saveRecordDesc_t* desc, void* rec, MemoryFile* memFile);
