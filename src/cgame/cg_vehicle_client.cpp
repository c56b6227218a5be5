// Vehicles on the client: drawn with their tread scroll, heard through a two-gear engine model and their
// treads, and their turret's overheat played once.
#include "cgame/cg_vehicle_client.h"

#include "aim_assist/aim_target.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_entities.h"
#include "cgame/cg_entity_kinds.h"
#include "cgame/cg_event.h"
#include "cgame/cg_main_services.h"
#include "cgame/cg_media.h"
#include "cgame/cg_snapshot.h"
#include "core/com_dobj.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "core/q_shared.h"
#include "hud/hud_pmove.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"
#include "sound/sound.h"
#include "vehicle/veh_info.h"

#include <cmath>
#include <cstdio>

namespace
{
// Draws a vehicle entity and drives its sounds, tread scroll and overheat effect from the state
// the entity carries. CG_Vehicle is the way in: it gets the model instance, updates the sounds,
// has CG_Vehicle_PreControllers refresh the pose, then adds the model to the scene. The
// vehicleInfo record links these steps, holding the scroll time and the surface under each wheel.
// Because sounds run before the pose is refreshed, tread clacks hear the surfaces stored by an
// earlier call. Engine and tread loops are asked for again on each update and then adjusted by
// volume and pitch.
constexpr float INCHES_PER_SECOND_PER_MPH = 17.6f;
// These SND_ values index a definition's sndNames, so they must keep to the order in which that
// table is filled. The _PLAYER loops replace their plain twins while the local player is attached
// to the vehicle.
constexpr int SND_LOW_IDLE = 0;
constexpr int SND_HIGH_ENGINE = 3;
constexpr int SND_ENGINE_MOD_LOOP = 6;
constexpr int SND_ENGINE_MOD_LOOP_PLAYER = 7;
constexpr int SND_ENGINE_MOD_LOOP_LOAD = 8;
constexpr int SND_ENGINE_MOD_LOOP_LOAD_PLAYER = 9;
constexpr int SND_TANK_GRIND_LEFT = 12;
constexpr int SND_TANK_GRIND_RIGHT = 13;
constexpr int SND_WHEEL_MATERIAL_SOFT = 16;
constexpr int SND_WHEEL_MATERIAL_HARD = 17;
// The wheels of each tread: left 0, 4, 2; right 1, 5, 3.
constexpr int TREAD_WHEELS[2][3] = {{0, 4, 2}, {1, 5, 3}};

float Length(const float* v)
{
    return sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

bool ViewLockedTo(const cg_s& cgameGlob, int entnum)
{
    // The entity number counts only while one of the two 0x300 bits is set; without them
    // viewlocked_entNum is ignored.
    const playerState_s& ps = cgameGlob.predictedPlayerState;
    return (ps.eFlags & 0x300) && ps.viewlocked_entNum == entnum;
}

// The material class of a surface type for tread clacks: 1 hard, 0 soft, -1 no surface.
int MaterialClass(int surfType)
{
    // The results are ordered so that a larger one wins: TreadClack takes the maximum over three
    // wheels, and then uses 0 or 1 as an index.
    switch (surfType)
    {
    case 0:
        return -1;
    case 2:  // brick
    case 5:  // concrete
    case 9:  // glass
    case 11: // gravel
    case 12: // ice
    case 13: // metal
    case 16: // plaster
    case 17: // rock
    case 21: // wood
    case 22: // asphalt
    case 23: // ceramic
    case 24: // plastic
    case 28: // paintedmetal
        return 1;
    default:
        return 0;
    }
}

// A format from a vehicle file takes the number only when its one conversion is an integer's (flags and a
// width allowed); any other is used as the name it is, so a file cannot make the formatting read what
// is not there.
bool TakesOneNumber(const char* format)
{
    // For example "clack_%02d" counts one conversion and passes, "100%%" counts none and fails,
    // and "%d_%d" counts two and fails.
    int conversions = 0;
    for (const char* p = format; *p; ++p)
    {
        if (*p != '%')
            continue;
        if (p[1] == '%')
        {
            ++p;
            continue;
        }
        ++p;
        while (*p == '0' || *p == '-' || *p == '+' || *p == ' ')
            ++p;
        while (*p >= '0' && *p <= '9')
            ++p;
        // A precision or length modifier also ends here, so "%.2d" and "%ld" are refused. A lone
        // "%" at the end of the text stops on the terminator and is refused too, before the loop
        // can step past it.
        if (*p != 'd' && *p != 'i')
            return false;
        ++conversions;
    }
    return conversions == 1;
}

// The clacks draw from a generator of their own, so what is heard never shifts the game's random numbers.
int ClackRandom()
{
    // The seed lives across calls and is advanced through the pointer; it starts from the same
    // value in every run.
    static int seed = 0x1234;
    return RandWithSeed(&seed);
}

// Starts or keeps a loop on the vehicle; its playback, or -1.
int Loop(int localClientNum, const centity_s* cent, const vehicle_info_t* def, int sound, const float* origin)
{
    return CG_FadeInSoundAliasByName(localClientNum, cent->nextState.number, origin, 0, def->sndNames[sound]);
}

void TreadClack(int localClientNum, const centity_s* cent, const vehicle_info_t* def, int side,
                const float* at)
{
    // Stays -1, and so silent, when the entity has no record yet or none of the three wheels has a
    // surface.
    int materialClass = -1;
    if (cent->vehicleInfo)
    {
        // The hardest surface under the tread decides. Surface types 0, 1 and 5 give -1, 0 and 1,
        // so the hard sound plays.
        for (int wheel : TREAD_WHEELS[side])
        {
            const int c = MaterialClass(cent->vehicleInfo->wheelSurfType[wheel]);
            if (c > materialClass)
                materialClass = c;
        }
    }
    if (materialClass < 0)
        return;
    const char* format = def->sndNames[materialClass ? SND_WHEEL_MATERIAL_HARD : SND_WHEEL_MATERIAL_SOFT];
    const int count = def->wheelMtrlSndCounts[materialClass];
    char alias[64];
    // The count test also keeps the remainder from dividing by zero. With a count of 4, a draw of
    // 10 leaves 2 and picks number 3. Without a count or a fitting format, the name is used as it
    // stands.
    if (count > 0 && TakesOneNumber(format))
        std::snprintf(alias, sizeof(alias), format, 1 + ClackRandom() % count);
    else
        I_strncpyz(alias, format, sizeof(alias));
    CG_PlaySoundAliasByName(localClientNum, cent->nextState.number, at, alias);
}

void TreadPosition(int localClientNum, const centity_s* cent, const char* tag, float* pos)
{
    // The entity's origin goes in first, so pos holds a usable place even when the client has no
    // model instance for the entity.
    pos[0] = cent->pose.origin[0];
    pos[1] = cent->pose.origin[1];
    pos[2] = cent->pose.origin[2];
    if (DObj_s* obj = Com_GetClientDObj(cent->nextState.number, localClientNum))
        CG_DObjGetWorldTagPos(&cent->pose, obj, SL_FindString(tag, SCRIPTINSTANCE_SERVER), pos);
}
} // namespace

const vehicle_info_t* CG_VehicleInfoForEntity(const centity_s* cent)
{
    // The type travels in 16 bits; only the loaded definitions' numbers name one.
    const short index = static_cast<short>(cent->nextState.un2.vehicleState.vehicleType & 0xFFFF);
    // The cast to short turns 0xFFFF into -1, so type numbers from 0x8000 up are refused by the
    // sign test instead of indexing past the definitions.
    if (!cg_vehicleInfos || index < 0 || index >= CG_MAX_VEHICLE_INFOS)
        return nullptr;
    return CG_GetVehicleInfo(index);
}

void CG_Vehicle(int localClientNum, centity_s* cent)
{
    cg_s* cgameGlob = &cgArray[0];
    entityState_s& es = cent->nextState;
    // With this bit set the whole update is skipped: no drawing, no sound request and no pose
    // refresh.
    if (es.lerp.eFlags & 0x20)
        return;
    const int modelIndex = es.un3.vehicleXModel;
    // Index 0 counts as no model, like a number outside the table.
    XModel* model = modelIndex > 0 && modelIndex < CG_MAX_MODELS
                        ? cgsArray[localClientNum].gameModels[modelIndex]
                        : nullptr;
    DObj_s* obj = CG_PreProcess_GetDObj(localClientNum, es.number, es.eType, model, es.animtreeIndex);
    if (!obj)
        return;
    // On an entity's first call vehicleInfo can still be null here, as CG_Vehicle_PreControllers
    // below is what allocates it. The sound code has to cope with that, and TreadClack checks for
    // it.
    if (es.eType == ET_VEHICLE)
        CG_UpdateVehicleSounds(localClientNum, cent);
    CG_Vehicle_PreControllers(localClientNum, cent);
    if (!cent->scriptThreaded)
    {
        // Set before the script runs and also when there is no callback, so the spawn callback is
        // tried once while the flag stands.
        cent->scriptThreaded = true;
        // A level whose client scripts lack the callback has nothing to run.
        if (cg_scr_data.entityspawned)
        {
            // The pushed client number is the one parameter that the count of 1 announces; the two
            // must change together. The thread's handle is released at once because nothing here
            // refers to it later.
            Scr_AddInt(localClientNum, SCRIPTINSTANCE_CLIENT);
            Scr_FreeThread(Scr_ExecEntThread(cent, cg_scr_data.entityspawned, 1), SCRIPTINSTANCE_CLIENT);
        }
    }
    float lightingOrigin[3] = {cent->pose.origin[0], cent->pose.origin[1], cent->pose.origin[2] + 32.0f};
    float materialTime = 0.0f;
    // The renderer gets the scene time in seconds less the stored scroll time: at 10,000 ms with
    // 4.0 stored it gets 6.0. A stored 0 means the vehicle has no scrolling texture, and 0 is
    // passed on.
    if (cent->vehicleInfo && cent->vehicleInfo->materialTime != 0.0f)
        materialTime = static_cast<float>(cgameGlob->time) * 0.001f - cent->vehicleInfo->materialTime;
    if (es.lerp.eFlags & 0x800)
        AimTarget_ProcessEntity(localClientNum, cent);
    R_AddDObjToScene(obj, &cent->pose, es.number, CG_GetRenderFlagForRefEntity(es.lerp.eFlags) | 4,
                     lightingOrigin, materialTime, 0.0f, 0.0f, 0.0f, -1);
    if (es.eType == ET_VEHICLE)
    {
        CG_CompassUpdateVehicleInfo(localClientNum, es.number);
        CG_UpdateVehicleWaterFX(localClientNum, cent);
        CG_UpdateVehicleOverheatFX(localClientNum, obj, cent);
    }
}

void VEH_UpdateMaterialTime(centity_s* cent, float dt, float speed)
{
    cgVehicle_s* info = cent->vehicleInfo;
    const vehicle_info_t* def = CG_VehicleInfoForEntity(cent);
    if (!info || !def)
        return;
    if (!def->texScroll)
    {
        // Zero is the mark CG_Vehicle reads as "no scroll".
        info->materialTime = 0.0f;
        return;
    }
    float multiplier = 1.0f;
    // Adrift under water the treads follow the throttle as well as the speed: full throttle either
    // way triples the scroll, and no throttle stops it.
    if (cent->ferroxVeh && FerroxVehicle_AmphibiousUnderwaterAdrift(cent->ferroxVeh))
        multiplier = 3.0f * fabsf(FerroxVehicle_Throttle(cent->ferroxVeh));
    // A positive dvar overrides the definition's own scale for all vehicles that scroll.
    const dvar_s* scale = Dvar_FindVar("g_vehicleTexScrollScale");
    const float rate = scale && scale->current.value > 0.0f ? scale->current.value : def->texScrollScale;
    // 176 inches per second is 10 miles per hour. At 352 with a rate and multiplier of 1, a 50 ms
    // frame adds 0.05 * 2 = 0.1. A negative speed, as when reversing, runs the scroll backwards.
    info->materialTime += 0.001f * rate * dt * (speed * multiplier / 176.0f);
}

void CG_UpdateVehicleSounds(int localClientNum, centity_s* cent)
{
    const cg_s& cgameGlob = cgArray[0];
    const vehicle_info_t* def = CG_VehicleInfoForEntity(cent);
    if (!def)
        return;
    const int entnum = cent->nextState.number;
    const int playerClient = cgameGlob.clientNum;
    // The client number is checked before it indexes clientinfo; one out of range counts as
    // outside the vehicle.
    const bool inside = playerClient >= 0 && playerClient < MAX_ANIM_CLIENTINFO &&
                        cgameGlob.bgs.clientinfo[playerClient].attachedEntNum == entnum;
    const int loadLoop = inside ? SND_ENGINE_MOD_LOOP_LOAD_PLAYER : SND_ENGINE_MOD_LOOP_LOAD;
    const int noLoadLoop = inside ? SND_ENGINE_MOD_LOOP_PLAYER : SND_ENGINE_MOD_LOOP;

    // A length has no sign, so reversing sounds the same as driving forward at that speed.
    const float speedIPS = Length(cent->currentState.pos.trDelta);
    const float speedMPH = speedIPS / INCHES_PER_SECOND_PER_MPH;
    // With engineSndSpeed at 600, a speed of 300 gives 0.5 and anything from 600 up gives 1. A
    // zero engineSndSpeed would divide by zero and is taken as full ratio.
    float speedRatio = def->engineSndSpeed != 0.0f ? speedIPS / def->engineSndSpeed : 1.0f;
    speedRatio = speedRatio < 0.0f ? 0.0f : (speedRatio > 1.0f ? 1.0f : speedRatio);
    float a;
    float b;
    // Below, a is the volume of the unloaded or idle loop and b that of the loaded or high one.
    Snd_EqualPowerFadeCoefs(speedRatio, &a, &b);

    // Both loops must be named for the two-gear model; if either is empty, the plain idle and high
    // pair is blended instead, without any pitch change.
    if (def->sndNames[loadLoop][0] && def->sndNames[noLoadLoop][0])
    {
        float rpm;
        // A rigid-body vehicle with no throttle idles even while it rolls. Otherwise first gear
        // climbs evenly: from 1000 to 3000 rpm with the change at 10 mph, 5 mph gives 2000. A zero
        // gearChangeMPH never reaches the first-gear division, since the speed is not negative.
        if (cent->ferroxVeh && FerroxVehicle_Throttle(cent->ferroxVeh) == 0.0f)
            rpm = def->idleRPMs;
        else if (speedMPH < def->gearChangeMPH)
            rpm = def->gear1MinRPMs + speedMPH * (def->gear1MaxRPMs - def->gear1MinRPMs) / def->gearChangeMPH;
        else
            // The top speed is kept in inches per second while the others are in miles per hour; the
            // engine sounds are tuned to this.
            rpm = def->gear2MinRPMs + (speedMPH - def->gearChangeMPH) *
                                          (def->gear2MaxRPMs - def->gear2MinRPMs) /
                                          (def->maxSpeed - def->gearChangeMPH);
        // The ratio to the speed the loop was recorded at: 3000 rpm over a natural 2000 plays at
        // 1.5 times the pitch.
        const float pitch = rpm / def->engineModLoopNaturalRPMs;
        const int load = Loop(localClientNum, cent, def, loadLoop, cent->pose.origin);
        const int noLoad = Loop(localClientNum, cent, def, noLoadLoop, cent->pose.origin);
        SND_SetPlaybackAttenuation(load, b);
        SND_SetPlaybackAttenuation(noLoad, a);
        SND_SetPlaybackAttenuationRate(load, 1.0f);
        SND_SetPlaybackAttenuationRate(noLoad, 1.0f);
        SND_SetPlaybackPitch(load, pitch);
        SND_SetPlaybackPitch(noLoad, pitch);
    }
    else
    {
        SND_SetPlaybackAttenuation(Loop(localClientNum, cent, def, SND_HIGH_ENGINE, cent->pose.origin), b);
        SND_SetPlaybackAttenuation(Loop(localClientNum, cent, def, SND_LOW_IDLE, cent->pose.origin), a);
    }

    if (!cent->ferroxVeh)
        return;
    // The tread positions serve both the grinding loops and the clacks below.
    float treads[2][3];
    TreadPosition(localClientNum, cent, "tag_wheel_middle_left", treads[0]);
    TreadPosition(localClientNum, cent, "tag_wheel_middle_right", treads[1]);
    // The grind fades with the speed ratio, down to nothing at rest, unless engineSndSpeed is zero
    // and the ratio is therefore fixed at 1.
    for (int side = 0; side < 2; ++side)
        SND_SetPlaybackAttenuation(
            Loop(localClientNum, cent, def, side ? SND_TANK_GRIND_RIGHT : SND_TANK_GRIND_LEFT, treads[side]),
            def->treadGrindAttenuation * speedRatio);
    // The length divides below, so a definition without one gets no clacks.
    if (def->trackLengthInches <= 0)
        return;
    const float dt = 0.001f * static_cast<float>(cgameGlob.bgs.frametime);
    const float distance = dt * speedIPS;
    const float turn = 48.0f * dt * sinf(cent->nextState.lerp.apos.trDelta[2]);
    for (int side = 0; side < 2; ++side)
    {
        int* accum = FerroxVehicle_TrackDistAccum(cent->ferroxVeh, side);
        if (!accum)
            continue;
        // Turning adds to one tread what it takes from the other.
        const float sign = side ? 1.0f : -1.0f;
        const int before = *accum;
        const int after = static_cast<int>(static_cast<float>(before) + distance + sign * turn);
        *accum = after;
        // A clack falls when the total enters another track length. With a length of 20, going
        // from 18 to 23 changes the quotient from 0 to 1; the clack plays and 3 is carried over.
        if (before / def->trackLengthInches == after / def->trackLengthInches)
            continue;
        // However many links passed this frame, one clack.
        *accum = after % def->trackLengthInches;
        TreadClack(localClientNum, cent, def, side, treads[side]);
    }
}

void CG_UpdateVehicleOverheatFX(int localClientNum, DObj_s*, centity_s* cent)
{
    const cg_s& cgameGlob = cgArray[0];
    const playerState_s& ps = cgameGlob.predictedPlayerState;
    if (!ViewLockedTo(cgameGlob, cent->nextState.number))
    {
        // Leaving the vehicle rearms the effect, so coming back to a weapon that is still
        // overheated plays it again.
        cent->didOverheatFx = false;
        return;
    }
    const int weapon = CG_GetPlayerWeapon(&ps, localClientNum);
    if (weapon <= 0 || !BG_IsOverheatingWeapon(static_cast<unsigned int>(weapon)))
        return;
    const int heat = BG_HeatForWeapon(static_cast<unsigned int>(weapon));
    // The heat index is checked before it is used. Once the weapon is no longer overheating the
    // flag drops, ready for the next time.
    if (heat < 0 || heat >= MAX_HEAT_INDEX || !ps.overheating[heat])
    {
        cent->didOverheatFx = false;
        return;
    }
    if (cent->didOverheatFx)
        return;
    const WeaponDef* weapDef = BG_GetWeaponDef(static_cast<unsigned int>(weapon));
    if (weapDef && weapDef->overheatSoundPlayer)
        CG_FadeInSoundAliasByName(localClientNum, cent->nextState.number, cent->pose.origin, 0,
                                  weapDef->overheatSoundPlayer->aliasName);
    if (weapDef && weapDef->viewLastShotEjectEffect)
    {
        // A gunner's flash is on that seat's barrel.
        char tag[32] = "tag_flash";
        // Position 2 gives "tag_flash_gunner2"; a position outside 1 to 4 keeps the main
        // "tag_flash".
        if (ps.vehiclePos >= 1 && ps.vehiclePos <= 4)
            std::snprintf(tag, sizeof(tag), "tag_flash_gunner%d", ps.vehiclePos);
        CG_PlayBoltedEffect(localClientNum, weapDef->viewLastShotEjectEffect, cent->nextState.number,
                            SL_FindString(tag, SCRIPTINSTANCE_SERVER));
    }
    // Set even when the weapon has neither sound nor effect, so the lookup is not repeated while
    // the overheat lasts.
    cent->didOverheatFx = true;
}

void CG_UpdateVehicleWaterFX(int, centity_s*) {}
