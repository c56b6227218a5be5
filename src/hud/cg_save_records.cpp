// The stored layouts of the client game's save records, and their passage through the memory file.
#include "hud/cg_save_records.h"

#include "core/memfile.h"
#include "game/g_save_layout.h"

#include <cstdint>

// Describes each save record as a table of its members and moves records between memory and the
// memory file through those tables. The member tables feed descriptors, smaller descriptors are
// nested in larger ones, and CG_ArchiveRecord takes a finished descriptor to convert a record in
// either direction. Both directions share one static image buffer, so a conversion has to finish
// before the next begins. A member added to a struct also needs its entry in the matching table,
// or it is not described to the save.
SAVE_ENUM_RANGE(visionSetLerpStyle_t, VISIONSETLERP_UNDEFINED, VISIONSETLERP_BACKFORTH_SMOOTH);

namespace
{
// The empty reference list, a single SF_NONE entry, shared by every descriptor here.
const saveField_t noReferences[] = {{0, SF_NONE}};

const saveMember_t countMembers[] = {SAVE_INTS(cgWeaponViewCount_t, numWeapons, 1)};

const saveMember_t pairMembers[] = {
    SAVE_INTS(cgWeaponViewPair_t, hasAnimTree, 1),
    SAVE_INTS(cgWeaponViewPair_t, iPrevAnim, 1),
};

// Three members of four bytes, 12 bytes a record. The descriptor has to stand before tailMembers,
// which nests it.
const saveMember_t viewDamageMembers[] = {
    SAVE_INTS(viewDamage_t, time, 1),
    SAVE_INTS(viewDamage_t, duration, 1),
    SAVE_FLOATS(viewDamage_t, yaw, 1),
};
const saveRecordDesc_t viewDamageDesc =
    SAVE_DESC("viewDamage_t", viewDamage_t, viewDamageMembers, noReferences);

// Eight four-byte members and eight viewDamage records of 12 bytes: 32 + 96 = 128, the size the
// header asserts.
const saveMember_t tailMembers[] = {
    SAVE_INTS(cgWeaponViewTail_t, prevViewmodelWeapon, 1),
    SAVE_INTS(cgWeaponViewTail_t, weaponSelect, 1),
    SAVE_INTS(cgWeaponViewTail_t, weaponSelectTime, 1),
    SAVE_INTS(cgWeaponViewTail_t, equippedOffHand, 1),
    SAVE_RECORDS(cgWeaponViewTail_t, viewDamage, viewDamageDesc, 8),
    SAVE_INTS(cgWeaponViewTail_t, holdBreathTime, 1),
    SAVE_INTS(cgWeaponViewTail_t, holdBreathInTime, 1),
    SAVE_INTS(cgWeaponViewTail_t, holdBreathDelay, 1),
    SAVE_FLOATS(cgWeaponViewTail_t, holdBreathFrac, 1),
};

// Shorthands for one float and for a run of three, undefined again after the table.
#define VS(m) SAVE_FLOATS(visionSetVars_t, m, 1)
#define VS3(m) SAVE_FLOATS(visionSetVars_t, m, 3)
// The pad members are listed too, so the table covers the whole struct: 43 floats make 172 bytes,
// and the four flags with their pads make the other 16 of the asserted 188.
const saveMember_t visionSetMembers[] = {
    SAVE_BYTES(visionSetVars_t, glowEnable),
    SAVE_BYTES(visionSetVars_t, glowEnablePad),
    VS(glowBloomCutoff),
    VS(glowBloomDesaturation),
    VS(glowBloomIntensity0),
    VS(glowBloomIntensity1),
    VS(glowRadius0),
    VS(glowRadius1),
    VS(glowSkyBleedIntensity0),
    VS(glowSkyBleedIntensity1),
    VS(glowRayExpansion),
    VS(glowRayIntensity),
    SAVE_BYTES(visionSetVars_t, filmEnable),
    SAVE_BYTES(visionSetVars_t, filmEnablePad),
    VS(filmBrightness),
    VS(filmContrast),
    VS(filmDesaturation),
    SAVE_BYTES(visionSetVars_t, filmInvert),
    SAVE_BYTES(visionSetVars_t, filmInvertPad),
    VS3(filmLightTint),
    VS3(filmDarkTint),
    SAVE_BYTES(visionSetVars_t, reviveEnable),
    SAVE_BYTES(visionSetVars_t, reviveEnablePad),
    VS(reviveContrastEdge),
    VS(reviveBrightnessEdge),
    VS(reviveDesaturationEdge),
    VS3(reviveDarkTintEdge),
    VS3(reviveLightTintEdge),
    VS(reviveBlurRadiusEdge),
    VS(reviveMotionblurWeight),
    VS(reviveContrastCenter),
    VS(reviveBrightnessCenter),
    VS(reviveDesaturationCenter),
    VS3(reviveDarkTintCenter),
    VS3(reviveLightTintCenter),
    VS(masterRingmod),
    VS(reverbRingmod),
    VS(hiFilter),
    VS(lowFilter),
};
#undef VS
#undef VS3
const saveRecordDesc_t visionSetDesc =
    SAVE_DESC("visionSetVars_t", visionSetVars_t, visionSetMembers, noReferences);

// The style is an enum in use but is stored as an int like the two times.
const saveMember_t visionLerpMembers[] = {
    SAVE_INTS(visionSetLerpData_t, timeStart, 1),
    SAVE_INTS(visionSetLerpData_t, timeDuration, 1),
    SAVE_INTS(visionSetLerpData_t, style, 1),
};
const saveRecordDesc_t visionLerpDesc =
    SAVE_DESC("visionSetLerpData_t", visionSetLerpData_t, visionLerpMembers, noReferences);

const saveMember_t hudElemSoundMembers[] = {SAVE_INTS(hudElemSoundInfo_t, lastPlayedTime, 1)};
const saveRecordDesc_t hudElemSoundDesc =
    SAVE_DESC("hudElemSoundInfo_t", hudElemSoundInfo_t, hudElemSoundMembers, noReferences);

#define AR(m) SAVE_INTS(cgArchiveRecord_t, m, 1)
// The first 13 values take 52 bytes. Each vision set mode then takes three sets of 188 and one
// lerp record of 12, 576 in all, spread over four arrays and not kept together. The eight names
// add 512 bytes.
const saveMember_t archiveMembers[] = {
    AR(healthFadeTime),
    AR(ammoFadeTime),
    AR(stanceFadeTime),
    AR(compassFadeTime),
    AR(offhandFadeTime),
    AR(sprintFadeTime),
    SAVE_FLOATS(cgArchiveRecord_t, vehReticleOffset, 2),
    SAVE_FLOATS(cgArchiveRecord_t, vehReticleVel, 2),
    AR(vehReticleLockOnStartTime),
    AR(vehReticleLockOnDuration),
    AR(vehReticleLockOnEntNum),
    SAVE_RECORDS(cgArchiveRecord_t, visionSetFrom, visionSetDesc, VISIONSET_MODE_COUNT),
    SAVE_RECORDS(cgArchiveRecord_t, visionSetTo, visionSetDesc, VISIONSET_MODE_COUNT),
    SAVE_RECORDS(cgArchiveRecord_t, visionSetCurrent, visionSetDesc, VISIONSET_MODE_COUNT),
    SAVE_RECORDS(cgArchiveRecord_t, visionSetLerpData, visionLerpDesc, VISIONSET_MODE_COUNT),
    SAVE_BYTES(cgArchiveRecord_t, visionNameNaked),
    SAVE_BYTES(cgArchiveRecord_t, visionNameNight),
    SAVE_BYTES(cgArchiveRecord_t, visionNameVampire0),
    SAVE_BYTES(cgArchiveRecord_t, visionNameVampire1),
    SAVE_BYTES(cgArchiveRecord_t, visionNameBerserker0),
    SAVE_BYTES(cgArchiveRecord_t, visionNameBerserker1),
    SAVE_BYTES(cgArchiveRecord_t, visionNameLastStand),
    SAVE_BYTES(cgArchiveRecord_t, visionNameDeath),
    SAVE_RECORDS(cgArchiveRecord_t, hudElemSound, hudElemSoundDesc, CG_MAX_HUDELEM_SOUNDS),
};
#undef AR
} // namespace

// These four are visible outside because the header declares them extern; a const at namespace
// scope would otherwise stay local to its source file.
const saveRecordDesc_t cgWeaponViewCountDesc =
    SAVE_DESC("cgWeaponViewCount_t", cgWeaponViewCount_t, countMembers, noReferences);
// Describes one pair only, so it is used again for each weapon that has one.
const saveRecordDesc_t cgWeaponViewPairDesc =
    SAVE_DESC("cgWeaponViewPair_t", cgWeaponViewPair_t, pairMembers, noReferences);
const saveRecordDesc_t cgWeaponViewTailDesc =
    SAVE_DESC("cgWeaponViewTail_t", cgWeaponViewTail_t, tailMembers, noReferences);
const saveRecordDesc_t cgArchiveRecordDesc =
    SAVE_DESC("cgArchiveRecord_t", cgArchiveRecord_t, archiveMembers, noReferences);

namespace
{
// The image a record is converted through, one record at a time: fixed, so that archiving the client's
// records makes no heap allocation.
alignas(16) uint8_t s_recordImage[SAVE_RECORD_MAX_BYTES];
} // namespace

// Nothing ties rec to desc, as rec is a void pointer: the caller must pass the struct that desc
// describes. The descriptor's size must fit in s_recordImage, and the same size is moved both
// ways, which keeps reader and writer in step.
void CG_ArchiveRecord(const saveRecordDesc_t* desc, void* rec, MemoryFile* memFile)
{
    if (MemFile_IsWriting(memFile))
    {
        // The image is complete before it is written, and rec itself is not converted in place.
        G_EncodeStructImage(desc, rec, s_recordImage);
        MemFile_WriteData(memFile, desc->size, s_recordImage);
    }
    else
    {
        // The bytes have to be in the image before decoding, which then writes over rec.
        MemFile_ReadData(memFile, desc->size, s_recordImage);
        G_DecodeStructImage(desc, s_recordImage, rec);
    }
}
