// The client script library's two builtin tables, in the order scripts were written against, and the
// lookups through which the compiler binds a client script's call by name. Names match exactly: a name
// that differs in letter case is no builtin.
#include "cgame/cscr_library.h"

#include "cgame/cscr_builtins.h"

#include <cstring>
#include <iterator>

namespace
{
// Two constant tables pair script names with the C++ functions that carry them out, one for plain
// calls and one for calls made on an entity. To bind a call, CScr_GetFunction or CScr_GetMethod
// walks its table from the top, and the first equal name supplies the function, the developer flag
// and the table's own copy of the name. The count and row functions expose the same tables by
// index, so they can be listed without a name. Nothing here changes at run time, and a lookup
// leaves no state behind apart from what it writes through its arguments.
const BuiltinFunctionDef client_functions[] = {
    {"print", print, 1},
    {"print3d", CScr_Print3D, 1},
    {"assert", assertCmd, 1},
    {"assertex", assertexCmd, 1},
    {"assertmsg", assertmsgCmd, 1},
    {"structinfo", CScr_StructInfo, 1},
    {"spawnstruct", CScr_AddStruct, 0},
    {"println", println, 1},
    {"iprintlnbold", CScr_IPrintLnBold, 0},
    {"line", CScr_line, 1},
    {"syncsystemstates", CScr_SyncSystemStates, 0},
    {"clienthassnapshot", CScr_ClientHasSnapShot, 0},
    {"updategamerprofile", CScr_UpdateGamerProfile, 0},
    {"getarraykeys", CScr_GetArrayKeys, 0},
    {"splitargs", CScr_SplitArgs, 0},
    {"uncruncharray", CScr_UncrunchArray, 0},
    {"bullettrace", CScr_BulletTrace, 0},
    {"getlocalclientpos", CScr_GetLocalClientPos, 0},
    {"getlocalclienteyepos", CScr_GetLocalClientEyePos, 0},
    {"getlocalclientangles", CScr_GetLocalClientAngles, 0},
    {"randomint", CScr_RandomInt, 0},
    {"randomfloat", CScr_RandomFloat, 0},
    {"randomintrange", CScr_RandomIntRange, 0},
    {"randomfloatrange", CScr_RandomFloatRange, 0},
    {"sin", CScr_sin, 0},
    {"cos", CScr_cos, 0},
    {"tan", CScr_tan, 0},
    {"asin", CScr_asin, 0},
    {"acos", CScr_acos, 0},
    {"atan", CScr_atan, 0},
    {"int", CScr_CastInt, 0},
    {"abs", CScr_abs, 0},
    {"min", CScr_min, 0},
    {"max", CScr_max, 0},
    {"floor", CScr_floor, 0},
    {"ceil", CScr_ceil, 0},
    {"sqrt", CScr_sqrt, 0},
    {"angleclamp", CScr_AngleClamp, 0},
    {"angleclamp180", CScr_AngleClamp180, 0},
    {"absangleclamp180", CScr_ABSAngleClamp180, 0},
    {"isdefined", CScr_IsDefined, 0},
    {"isstring", CScr_IsString, 0},
    {"isarray", CScr_IsArray, 0},
    {"vectorfromlinetopoint", CScr_VectorFromLineToPoint, 0},
    {"pointonsegmentnearesttopoint", CScr_PointOnSegmentNearestToPoint, 0},
    {"distance", CScr_Distance, 0},
    {"distance2d", CScr_Distance2D, 0},
    {"distancesquared", CScr_DistanceSquared, 0},
    {"length", CScr_Length, 0},
    {"lengthsquared", CScr_LengthSquared, 0},
    {"closer", CScr_Closer, 0},
    {"vectordot", CScr_VectorDot, 0},
    {"vectornormalize", CScr_VectorNormalize, 0},
    {"vectortoangles", CScr_VectorToAngles, 0},
    {"vectorlerp", CScr_VectorLerp, 0},
    {"anglestoup", CScr_AnglesToUp, 0},
    {"anglestoright", CScr_AnglesToRight, 0},
    {"anglestoforward", CScr_AnglesToForward, 0},
    {"combineangles", CScr_CombineAngles, 0},
    {"spawnfakeent", CScr_SpawnFakeEnt, 0},
    {"deletefakeent", CScr_DeleteFakeEnt, 0},
    {"setfakeentorg", CScr_SetFakeEntOrg, 0},
    {"spawn", CScr_Spawn, 0},
    {"getent", CScr_GetEnt, 0},
    {"getentnum", CScr_GetEntNum, 0},
    {"getentarray", CScr_GetEntArray, 0},
    {"getlocalplayers", CScr_GetLocalPlayers, 0},
    {"getplayers", CScr_GetLocalPlayers, 0},
    {"isalive", CScr_IsAlive, 0},
    {"loadedfx", CScr_LoadedFX, 0},
    {"loadfx", CScr_LoadedFX, 0},
    {"playfx", CScr_PlayFX, 0},
    {"spawnfx", CScr_SpawnFX, 0},
    {"triggerfx", CScr_TriggerFX, 0},
    {"playloopedfx", CScr_PlayLoopedFX, 0},
    {"bullettracer", CScr_BulletTracer, 0},
    {"waterplop", CScr_WaterPlop, 0},
    {"setsunlight", CScr_SetSunLight, 0},
    {"resetsunlight", CScr_ResetSunLight, 0},
    {"setvolfog", CScr_SetVolumetricFog, 0},
    {"getwaterheight", CScr_GetWaterHeight, 0},
    {"startwatersheetfx", CScr_StartWaterSheetFX, 0},
    {"stopwatersheetfx", CScr_StopWaterSheetFX, 0},
    {"enablewatersheetfx", CScr_EnableWaterSheetFX, 0},
    {"playloopsound", CScr_PlayLoopSound, 0},
    {"stoploopsound", CScr_StopLoopSound, 0},
    {"playsound", CScr_PlaySound, 0},
    {"playlocalsound", CScr_PlayLocalSound, 0},
    {"stoplocalsound", CScr_StopLocalSound, 0},
    {"soundplaying", CScr_SoundPlaying, 0},
    {"deactivatereverb", CScr_DeactivateReverb, 0},
    {"setreverb", CScr_SetReverb, 0},
    {"setsoundvolume", CScr_SetSoundVolume, 0},
    {"getsoundvolume", CScr_GetSoundVolume, 0},
    {"setsoundpitch", CScr_SetSoundPitch, 0},
    {"setsoundvolumerate", CScr_SetSoundVolumeRate, 0},
    {"setsoundpitchrate", CScr_SetSoundPitchRate, 0},
    {"stopsound", CScr_StopSound, 0},
    {"setbusvolume", CScr_SetBusVolume, 0},
    {"setbusfadetime", CScr_SetBusFadeTime, 0},
    {"getbusname", CScr_GetBusName, 0},
    {"getbuscount", CScr_GetBusCount, 0},
    {"getrealtime", CScr_GetRealTime, 0},
    {"getplaybacktime", CScr_GetPlaybackTime, 0},
    {"getknownlength", CScr_GetKnownLength, 0},
    {"precacherumble", CScr_PrecacheRumble, 0},
    {"playrumbleonposition", CScr_PlayRumbleOnPosition, 0},
    {"getdvar", CScr_GetDvar, 0},
    {"getdvarint", CScr_GetDvarInt, 0},
    {"getdvarfloat", CScr_GetDvarFloat, 0},
    {"getdebugdvar", CScr_GetDebugDvar, 1},
    {"getdebugdvarint", CScr_GetDebugDvarInt, 1},
    {"getdebugdvarfloat", CScr_GetDebugDvarFloat, 1},
    {"setclientdvar", CScr_SetClientDvar, 0},
    {"setpersistentprofilevar", CScr_SetPersistentProfileVar, 0},
    {"getpersistentprofilevar", CScr_GetPersistentProfileVar, 0},
    {"giveachievement", CScr_GiveAchievement, 0},
    {"wiidebugprint", CScr_WiiDebugPrint, 0},
};

// These builtins take the entity reference as their argument, which is why they need a table of
// their own. The same name may stand in both tables with different functions: "print" is print as
// a plain call and CScr_Print as a method, and "isalive" is CScr_IsAlive or CScrCmd_IsAlive. A new
// entry has to go into the table that fits the way scripts call it, since neither lookup falls
// back on the other.
const BuiltinMethodDef client_methods[] = {
    {"print", CScr_Print, 1},
    {"delete", CScrCmd_Delete, 0},
    {"setmodel", CScrCmd_SetModel, 0},
    {"fireweapon", CScrCmd_FireWeapon, 0},
    {"geteye", CScrCmd_GetEye, 0},
    {"geteyeapprox", CScrCmd_GetEyeApprox, 0},
    {"getorigin", CScrCmd_GetOrigin, 0},
    {"getplayerangles", CScrCmd_GetAngles, 0},
    {"getspeed", CScrCmd_GetSpeed, 0},
    {"getwheelsurface", CScrCmd_GetWheelSurface, 0},
    {"earthquake", CScrCmd_Earthquake, 0},
    {"rotatepitch", CScrCmd_RotatePitch, 0},
    {"rotateyaw", CScrCmd_RotateYaw, 0},
    {"rotateroll", CScrCmd_RotateRoll, 0},
    {"rotateto", CScrCmd_RotateTo, 0},
    {"moveto", CScrCmd_MoveTo, 0},
    {"movex", CScrEntCmd_MoveX, 0},
    {"movey", CScrEntCmd_MoveY, 0},
    {"movez", CScrEntCmd_MoveZ, 0},
    {"rotatevelocity", CScrCmd_RotateVelocity, 0},
    {"gettagorigin", CScr_GetTagOrigin, 0},
    {"gettagangles", CScr_GetTagAngles, 0},
    {"attach", CScr_Attach, 0},
    {"isalive", CScrCmd_IsAlive, 0},
    {"makelight", CScrCmd_MakeLight, 0},
    {"getlightcolor", CScr_GetLightColor, 0},
    {"setlightcolor", CScr_SetLightColor, 0},
    {"getlightintensity", CScr_GetLightIntensity, 0},
    {"setlightintensity", CScr_SetLightIntensity, 0},
    {"getlightradius", CScr_GetLightRadius, 0},
    {"setlightradius", CScr_SetLightRadius, 0},
    {"getlightfovinner", CScr_GetLightFovInner, 0},
    {"getlightfovouter", CScr_GetLightFovOuter, 0},
    {"setlightfovrange", CScr_SetLightFovRange, 0},
    {"getlightexponent", CScr_GetLightExponent, 0},
    {"setlightexponent", CScr_SetLightExponent, 0},
    {"playrumbleonentity", CScrCmd_PlayRumbleOnEntity, 0},
    {"playrumblelooponentity", CScrCmd_PlayRumbleLoopOnEntity, 0},
    {"stoprumble", CScrCmd_StopRumble, 0},
    {"getentitynumber", CScrCmd_GetEntityNumber, 0},
    {"shellshock", CScrCmd_ShellShock, 0},
};
} // namespace

// The declaration reads from the inside out: a function taking pName and type that returns a
// pointer to a function without arguments or result. Both arguments are in-out or output, so the
// caller passes the address of its own name pointer, and that name must be a terminated string.
// For "loadfx" the result is CScr_LoadedFX with *type 0, and *pName then points to the table's
// "loadfx", not to "loadedfx", although both rows share one function.
void (*CScr_GetFunction(const char** pName, int* type))()
{
    for (const BuiltinFunctionDef& row : client_functions)
    {
        // strcmp gives 0 for equal strings, hence the negation; "Print" therefore does not match
        // "print".
        if (!std::strcmp(*pName, row.actionString))
        {
            *pName = row.actionString;
            *type = row.type;
            // By now *pName points to a string literal, which lives as long as the program, so the
            // caller may keep it after its own buffer is gone.
            return row.actionFunc;
        }
    }
    // Reached only after the whole table was compared without a match; *pName and *type still hold
    // what the caller put there.
    return nullptr;
}

// Works as CScr_GetFunction does, but over the method table, and the function it returns expects
// the entity reference. "gettagorigin" gives CScr_GetTagOrigin with *type 0; a name found only
// among the plain functions, such as "spawn", gives null here.
void (*CScr_GetMethod(const char** pName, int* type))(scr_entref_t)
{
    for (const BuiltinMethodDef& row : client_methods)
    {
        if (!std::strcmp(*pName, row.actionString))
        {
            *pName = row.actionString;
            *type = row.type;
            return row.actionFunc;
        }
    }
    return nullptr;
}

// The table has no closing empty row, so its size is the exact number of builtins and follows when
// a row is added or removed.
int CScr_GetFunctionCount()
{
    return static_cast<int>(std::size(client_functions));
}

// Meant for walking the table from 0 to CScr_GetFunctionCount() - 1. A negative index or one equal
// to the count gives null. The pointer leads into the constant table itself, so it stays valid and
// must not be freed.
const BuiltinFunctionDef* CScr_GetFunctionRow(int index)
{
    return index >= 0 && index < CScr_GetFunctionCount() ? &client_functions[index] : nullptr;
}

// Counts the method table alone; an index valid for the functions may lie beyond the end here, as
// that table is much longer.
int CScr_GetMethodCount()
{
    return static_cast<int>(std::size(client_methods));
}

// The method table has 41 rows, so index 0 gives "print", 40 gives "shellshock", and 41 or -1
// gives null.
const BuiltinMethodDef* CScr_GetMethodRow(int index)
{
    return index >= 0 && index < CScr_GetMethodCount() ? &client_methods[index] : nullptr;
}
