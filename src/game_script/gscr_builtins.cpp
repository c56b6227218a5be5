// The server scripts' two common builtin tables and the lookups through which the compiler binds a
// call by name. Every row is here, in its place, and each names the handler a call to it runs.
// The per-class tables (actors, sentients, the player, script movers, vehicles, HUD elements) are
// searched before the common methods.
#include "game_script/game_script.h"
#include "game_script/gscr_anim.h"
#include "game_script/gscr_animscripted.h"
#include "game_script/gscr_assets.h"
#include "game_script/gscr_badplace.h"
#include "game_script/gscr_curve.h"
#include "game_script/gscr_damage.h"
#include "game_script/gscr_entity_methods.h"
#include "game_script/gscr_entity_misc.h"
#include "game_script/gscr_entity_state.h"
#include "game_script/gscr_fire.h"
#include "game_script/gscr_fx.h"
#include "game_script/gscr_general.h"
#include "game_script/gscr_hint.h"
#include "game_script/gscr_level_data.h"
#include "game_script/gscr_link.h"
#include "game_script/gscr_math.h"
#include "game_script/gscr_message.h"
#include "game_script/gscr_objective.h"
#include "game_script/gscr_pathnode.h"
#include "game_script/gscr_physics.h"
#include "game_script/gscr_platform.h"
#include "game_script/gscr_player_view.h"
#include "game_script/gscr_position.h"
#include "game_script/gscr_precache.h"
#include "game_script/gscr_presentation.h"
#include "game_script/gscr_save.h"
#include "game_script/gscr_sound.h"
#include "game_script/gscr_spawning.h"
#include "game_script/gscr_trace.h"
#include "game_script/gscr_turret.h"
#include "game_script/gscr_view.h"
#include "game_script/gscr_weapon.h"

#include "ai/ai_actor.h"
#include "ai/ai_sentient.h"
#include "game/g_animscripted.h"
#include "game/g_client.h"
#include "game/g_hudelem.h"
#include "game/g_missile_steer.h"
#include "game/g_scr_entity.h"
#include "game/g_scr_mover.h"
#include "game/g_targets.h"
#include "vehicle/veh_local.h"
#include "vehicle/veh_scr_vehicle.h"

#include <cstring>
#include <iterator>

namespace
{
// A row of a builtin table: the script name (lower case), its handler, and 1 for a developer-only one.
// The compiler binds a script's calls by name alone, so a row bound to nothing would compile a call that
// cannot run; the handler is taken by reference, so such a row does not build.
template <typename Handler> struct BuiltinRow
{
    // Binding by reference also checks the signature: functions holds only void() handlers and
    // methods only handlers that take an scr_entref_t, so a handler placed in the wrong table does
    // not compile. The constructor must stay non-explicit, because each row is a plain braced list
    // that converts through it. It is constexpr and the rows give it only literals and function
    // names, so both tables are constant-initialized and can be searched even while other static
    // objects are still being constructed.
    constexpr BuiltinRow(const char* name, Handler& handler, int developer)
        : actionString(name), actionFunc(&handler), type(developer)
    {
    }
    // Points at the string literal in the row, which lives as long as the program. The lookups
    // hand this very pointer back through pName and the name getters return it, so a row must not
    // name a buffer that can be freed or rewritten.
    const char* actionString;
    // Handler is a function type, so this is an ordinary function pointer: void (*)() in functions
    // and void (*)(scr_entref_t) in methods. It is set from a reference, so a row that was found
    // yields a non-null pointer, and the lookups can use null to mean that no row matched.
    Handler* actionFunc;
    // Belongs to the row, not to the handler: getreflectionlocs and logstring both run
    // GScr_DoNothing, yet the first carries 1 and the second 0. The lookups copy it out unchanged
    // and do not act on it, so treating a developer-only name differently is up to their caller.
    int type;
};

// Calls made without an object. A handler gets no C++ arguments and returns nothing; it reads what
// the script passed from the script VM, as GScr_BadPlaceCylinder does for badplace_cylinder. A
// row's position is its index for BuiltIn_GetFunctionName, so a row inserted ahead of getent moves
// getent from 8 to 9 and shifts all that follow. The array takes its size from its rows, so the
// count follows by itself. Where two rows share a name, the earlier one is bound. Rows may share a
// handler, whose signature then carries no hint of the name used.
const BuiltinRow<void()> functions[] = {
    {"createprintchannel", GScr_CreatePrintChannel, 1},
    {"setprintchannel", GScr_SetPrintChannel, 1},
    {"print", GScr_Print, 1},
    {"println", GScr_PrintLn, 1},
    {"iprintln", GScr_IPrintLn, 0},
    {"iprintlnbold", GScr_IPrintLnBold, 0},
    {"print3d", GScr_Print3D, 1},
    {"line", GScr_Line, 1},

    {"getent", Scr_GetEnt, 0},
    {"getentarray", Scr_GetEntArray, 0},

    {"getnode", Scr_GetNode, 0},
    {"getnodearray", Scr_GetNodeArray, 0},
    {"getallnodes", Scr_GetAllNodes, 0},

    {"coopinfo", GScr_CoopInfo, 0},

    {"getreflectionlocs", GScr_DoNothing, 1},
    {"logstring", GScr_DoNothing, 0},

    {"getvehiclenode", GScr_GetVehicleNode, 0},
    {"getvehiclenodearray", GScr_GetVehicleNodeArray, 0},
    {"getallvehiclenodes", GScr_GetAllVehicleNodes, 0},
    {"getnumvehicles", GScr_GetNumVehicles, 0},

    {"getatrloaded", GScr_GetAtrLoaded, 0},
    {"findanimbyname", GScr_FindAnimByName, 0},

    {"precachevehicle", GScr_PrecacheVehicle, 0},

    {"precacheturret", GScr_PrecacheTurret, 0},
    {"oktospawn", GScr_OkToSpawn, 0},
    {"spawn", GScr_Spawn, 0},
    {"spawnvehicle", GScr_SpawnVehicle, 0},
    {"spawnturret", GScr_SpawnTurret, 0},
    {"canspawnturret", GScr_CanSpawnTurret, 0},

    {"spawnstruct", GScr_SpawnStruct, 0},

    {"assert", GScr_Assert, 1},
    {"assertex", GScr_AssertEx, 1},
    {"assertmsg", GScr_AssertMsg, 1},
    {"isdefined", GScr_IsDefined, 0},
    {"isstring", GScr_IsString, 0},
    {"isarray", GScr_IsArray, 0},
    {"isalive", GScr_IsAlive, 0},
    {"isplayer", GScr_IsPlayer, 0},
    {"isai", GScr_IsAI, 0},
    {"issentient", GScr_IsSentient, 0},
    {"isgodmode", GScr_IsGodMode, 0},
    {"getdvar", GScr_GetDvar, 0},
    {"getdvarint", GScr_GetDvarInt, 0},
    {"getdvarfloat", GScr_GetDvarFloat, 0},
    {"getdebugdvar", GScr_GetDebugDvar, 1},
    {"getdebugdvarint", GScr_GetDebugDvarInt, 1},
    {"getdebugdvarfloat", GScr_GetDebugDvarFloat, 1},
    {"setdvar", GScr_SetDvar, 0},
    {"setsaveddvar", GScr_SetSavedDvar, 0},
    {"gettime", GScr_GetTime, 0},
    {"getdifficulty", GScr_GetDifficulty, 0},
    {"getentbynum", GScr_GetEntByNum, 1},
    {"getaiarray", GScr_GetAIArray, 0},
    {"getaispeciesarray", GScr_GetAISpeciesArray, 0},
    {"getspawnerarray", GScr_GetSpawnerArray, 0},
    {"getspawnerteamarray", GScr_GetSpawnerTeamArray, 0},

    {"getweaponmodel", GScr_GetWeaponModel, 0},
    {"getweaponclipmodel", GScr_GetWeaponClipModel, 0},
    {"getanimlength", GScr_GetAnimLength, 0},
    {"getanimframecount", GScr_GetAnimFrameCount, 0},
    {"animhasnotetrack", GScr_AnimHasNotetrack, 0},
    {"getnotetracktimes", GScr_GetNotetrackTimes, 0},
    {"getbrushmodelcenter", GScr_GetBrushModelCenter, 0},
    {"getkeybinding", GScr_GetKeyBinding, 0},
    {"getcommandfromkey", GScr_GetCommandFromKey, 0},

    {"objective_add", Scr_Objective_Add, 0},
    {"objective_delete", Scr_Objective_Delete, 0},
    {"objective_state", Scr_Objective_State, 0},
    {"objective_string", Scr_Objective_String, 0},
    {"objective_string_nomessage", Scr_Objective_String_NoMessage, 0},
    {"objective_icon", Scr_Objective_Icon, 0},
    {"objective_position", Scr_Objective_Position, 0},
    {"objective_additionalposition", Scr_Objective_AdditionalPosition, 0},
    {"objective_current", Scr_Objective_Current, 0},
    {"objective_additionalcurrent", Scr_Objective_AdditionalCurrent, 0},
    {"objective_ring", Scr_Objective_Ring, 0},
    {"battlemap_addmarker", Scr_BattleMap_AddMarker, 0},
    {"battlemap_removemarker", Scr_BattleMap_RemoveMarker, 0},

    {"getcurve", GScr_GetCurve, 0},
    {"freecurve", GScr_FreeCurve, 0},
    {"addnodetocurve", GScr_AddNodeToCurve, 0},
    {"buildcurve", GScr_BuildCurve, 0},
    {"setcurvesmooth", GScr_SetCurveSmooth, 0},
    {"setcurverounded", GScr_SetCurveRounded, 0},
    {"setcurvebspline", GScr_SetCurveBSpline, 0},
    {"drawcurve", GScr_DrawCurve, 0},
    {"stopcurve", GScr_StopCurve, 0},
    {"startcurve", GScr_StartCurve, 0},
    {"resetcurve", GScr_ResetCurve, 0},
    {"setcurvenotifyent", GScr_SetCurveNotifyEnt, 0},
    {"setcurvecameraent", GScr_SetCurveCameraEnt, 0},
    {"setcurvespeed", GScr_SetCurveSpeed, 0},
    {"getcurvecurpos", GScr_GetCurveCurPos, 0},
    {"getcurveserverpos", GScr_GetCurveServerPos, 0},

    {"target_set", Scr_Target_Set, 0},
    {"target_remove", Scr_Target_Remove, 0},
    {"target_setshader", Scr_Target_SetShader, 0},
    {"target_setoffscreenshader", Scr_Target_SetOffscreenShader, 0},
    {"target_isinrect", Scr_Target_IsInRect, 0},
    {"target_isincircle", Scr_Target_IsInCircle, 0},
    {"target_startreticlelockon", Scr_Target_StartLockOn, 0},
    {"target_clearreticlelockon", Scr_Target_ClearLockOn, 0},
    {"target_getarray", Scr_Target_GetArray, 0},
    {"target_istarget", Scr_Target_IsTarget, 0},
    {"target_setattackmode", Scr_Target_SetAttackMode, 0},
    {"target_setjavelinonly", Scr_Target_SetJavelinOnly, 0},
    {"player_setoffscreenmaterial", Scr_Player_SetOffscreenMaterial, 0},
    {"player_setoffscreendownmaterial", Scr_Player_SetOffscreenDownMaterial, 0},

    {"getplayers", GScr_GetPlayers, 0},
    {"getnumrestarts", GScr_GetNumRestarts, 0},

    {"missile_createattractorent", Scr_MissileCreateAttractorEnt, 0},
    {"missile_createattractororigin", Scr_MissileCreateAttractorOrigin, 0},
    {"missile_createrepulsorent", Scr_MissileCreateRepulsorEnt, 0},
    {"missile_createrepulsororigin", Scr_MissileCreateRepulsorOrigin, 0},
    {"missile_deleteattractor", Scr_MissileDeleteAttractor, 0},

    {"bullettrace", GScr_BulletTrace, 0},
    {"bullettracepassed", GScr_BulletTracePassed, 0},
    {"sighttracepassed", GScr_SightTracePassed, 0},
    {"physicstrace", GScr_PhysicsTrace, 0},
    {"playerphysicstrace", GScr_PlayerPhysicsTrace, 0},
    {"playerpositionvalid", GScr_PlayerPositionValid, 0},

    {"getstartorigin", GScr_GetStartOrigin, 0},
    {"getstartangles", GScr_GetStartAngles, 0},
    {"getcycleoriginoffset", GScr_GetCycleOriginOffset, 0},

    {"getmovedelta", GScr_GetMoveDelta, 0},
    {"getangledelta", GScr_GetAngleDelta, 0},
    {"getnorthyaw", GScr_GetNorthYaw, 0},
    {"setnorthyaw", GScr_SetNorthYaw, 0},

    {"wiigeomstreamnotify", GScr_WiiGeomStreamNotify, 0},

    {"randomint", GScr_RandomInt, 0},
    {"randomfloat", GScr_RandomFloat, 0},
    {"randomintrange", GScr_RandomIntRange, 0},
    {"randomfloatrange", GScr_RandomFloatRange, 0},
    {"sin", GScr_Sin, 0},
    {"cos", GScr_Cos, 0},
    {"tan", GScr_Tan, 0},
    {"asin", GScr_ASin, 0},
    {"acos", GScr_ACos, 0},
    {"atan", GScr_ATan, 0},
    {"int", GScr_CastInt, 0},
    {"abs", GScr_Abs, 0},
    {"min", GScr_Min, 0},
    {"max", GScr_Max, 0},
    {"floor", GScr_Floor, 0},
    {"ceil", GScr_Ceil, 0},
    {"sqrt", GScr_Sqrt, 0},
    {"angleclamp", GScr_AngleClampBuiltin, 0},
    {"angleclamp180", GScr_AngleClamp180, 0},
    {"absangleclamp180", GScr_AbsAngleClamp180, 0},

    {"vectorfromlinetopoint", GScr_VectorFromLineToPoint, 0},
    {"pointonsegmentnearesttopoint", GScr_PointOnSegmentNearestToPoint, 0},
    {"distance", GScr_Distance, 0},
    {"distance2d", GScr_Distance2D, 0},
    {"distancesquared", GScr_DistanceSquared, 0},
    {"length", GScr_Length, 0},
    {"lengthsquared", GScr_LengthSquared, 0},
    {"closer", GScr_Closer, 0},
    {"vectordot", GScr_VectorDot, 0},
    {"vectorcross", GScr_VectorCross, 0},
    {"vectornormalize", GScr_VectorNormalize, 0},
    {"vectortoangles", GScr_VectorToAngles, 0},
    {"vectorlerp", GScr_VectorLerp, 0},
    {"anglestoup", GScr_AnglesToUp, 0},
    {"anglestoright", GScr_AnglesToRight, 0},
    {"anglestoforward", GScr_AnglesToForward, 0},
    {"combineangles", GScr_CombineAngles, 0},

    {"angleclamp180", GScr_AngleClamp180, 0},
    {"absangleclamp180", GScr_AbsAngleClamp180, 0},

    {"issubstr", GScr_IsSubStr, 0},
    {"getsubstr", GScr_GetSubStr, 0},
    {"tolower", GScr_ToLower, 0},
    {"strtok", GScr_StrTok, 0},

    {"musicplay", GScr_MusicPlay, 0},
    {"musicstop", GScr_MusicStop, 0},
    {"soundfade", GScr_SoundFade, 0},
    {"amplify", GScr_Amplify, 0},
    {"amplifystop", GScr_AmplifyStop, 0},
    {"playsoundatposition", GScr_PlaySoundAtPosition, 0},
    {"ambientplay", GScr_AmbientPlay, 0},
    {"ambientstop", GScr_AmbientStop, 0},

    {"precachemodel", GScr_PrecacheModel, 0},
    {"precacheshellshock", GScr_PrecacheShellShock, 0},
    {"precacheitem", GScr_PrecacheItem, 0},
    {"precacheshader", GScr_PrecacheShader, 0},
    {"precachestring", GScr_PrecacheString, 0},

    {"precachemenu", GScr_PrecacheMenu, 0},

    {"precacherumble", GScr_PrecacheRumble, 0},
    {"precachelocationselector", GScr_PrecacheLocationSelector, 0},
    {"precacheheadicon", GScr_PrecacheHeadIcon, 0},

    {"savegame", GScr_SaveGame, 0},
    {"issavesuccessful", GScr_IsSaveSuccessful, 0},
    {"issaverecentlyloaded", GScr_IsSaveRecentlyLoaded, 0},
    {"savegamenocommit", GScr_SaveGameNoCommit, 0},
    {"commitsave", GScr_CommitSave, 0},
    {"exitlevel", GScr_ExitLevel, 0},
    {"makedvarserverinfo", GScr_MakeDvarServerInfo, 0},

    {"loadfx", Scr_LoadFX, 0},
    {"playfx", Scr_PlayFX, 0},
    {"playfxontag", Scr_PlayFXOnTag, 0},
    {"playloopedfx", Scr_PlayLoopedFX, 0},
    {"spawnfx", Scr_SpawnFX, 0},
    {"triggerfx", Scr_TriggerFX, 0},
    {"getfxvisibility", Scr_GetFXVis, 0},
    {"activateclientexploder", Scr_ActivateClientExploder, 0},
    {"deactivateclientexploder", Scr_DeactivateClientExploder, 0},

    {"physicsexplosionsphere", GScr_PhysicsExplosionSphere, 0},
    {"physicsexplosioncylinder", GScr_PhysicsExplosionCylinder, 0},
    {"physicsjolt", GScr_PhysicsJolt, 0},
    {"createrope", GScr_Rope, 0},
    {"breakrope", GScr_Rope, 0},
    {"getrope", GScr_Rope, 0},
    {"deleterope", GScr_Rope, 0},

    {"bloodimpact", GScr_BloodImpact, 0},
    {"materialwatersort", GScr_MaterialWaterSort, 0},

    {"setexpfog", GScr_SetExpFog, 0},
    {"setvolfog", GScr_SetVolFog, 0},

    {"setculldist", GScr_SetCullDist, 0},

    {"visionsetnaked", GScr_VisionSetNaked, 0},
    {"visionsetnight", GScr_VisionSetNight, 0},
    {"visionsetvampire", GScr_VisionSetVampire, 0},
    {"visionsetberserker", GScr_VisionSetBerserker, 0},
    {"visionsetlaststand", GScr_VisionSetLastStand, 0},

    {"getmapsunlight", GScr_GetMapSunLight, 0},
    {"setsunlight", GScr_SetSunLight, 0},
    {"resetsunlight", GScr_ResetSunLight, 0},
    {"getmapsundirection", GScr_GetMapSunDirection, 0},
    {"setsundirection", GScr_SetSunDirection, 0},
    {"lerpsundirection", GScr_LerpSunDirection, 0},
    {"resetsundirection", GScr_ResetSunDirection, 0},

    {"radiusdamage", GScr_RadiusDamage, 0},
    {"setplayerignoreradiusdamage", GScr_SetPlayerIgnoreRadiusDamage, 0},

    {"changelevel", GScr_ChangeLevel, 0},
    {"missionsuccess", GScr_MissionSuccess, 0},
    {"missionfailed", GScr_MissionFailed, 0},
    {"setmissiondvar", GScr_SetMissionDvar, 0},

    {"cinematic", GScr_Cinematic, 0},
    {"cinematicingame", GScr_CinematicInGame, 0},
    {"cinematicingamesync", GScr_CinematicInGameSync, 0},
    {"cinematicingameloop", GScr_CinematicInGameLoop, 0},
    {"cinematicingameloopresident", GScr_CinematicInGameLoopResident, 0},
    {"cinematicingameloopfromfastfile", GScr_CinematicInGameLoopFromFastfile, 0},
    {"stopcinematicingame", GScr_StopCinematicInGame, 0},
    {"earthquake", GScr_Earthquake, 0},
    {"drawcompassfriendlies", GScr_DrawCompassFriendlies, 0},

    {"bulletspread", GScr_BulletSpread, 0},
    {"bullettracer", GScr_BulletTracer, 0},
    {"magicbullet", GScr_MagicBullet, 0},

    {"getnumparts", GScr_GetNumParts, 0},
    {"getpartname", GScr_GetPartName, 0},
    {"modelhasphyspreset", GScr_ModelHasPhysPreset, 0},
    {"timedradiusdamage", GScr_TimedRadiusDamage, 0},

    {"weaponfiretime", GScr_WeaponFireTime, 0},
    {"weaponclipsize", GScr_WeaponClipSize, 0},
    {"weaponissemiauto", GScr_WeaponIsSemiAuto, 0},
    {"weaponisboltaction", GScr_WeaponIsBoltAction, 0},
    {"weaponmountable", GScr_WeaponMountable, 0},
    {"weaponissniperweapon", GScr_WeaponIsSniperWeapon, 0},
    {"weaponisgasweapon", GScr_WeaponIsGasWeapon, 0},
    {"weaponhasbayonet", GScr_WeaponHasBayonet, 0},
    {"weapontype", GScr_WeaponType, 0},
    {"weaponclass", GScr_WeaponClass, 0},
    {"weaponinventorytype", GScr_WeaponInventoryType, 0},
    {"weaponstartammo", GScr_WeaponStartAmmo, 0},
    {"weaponmaxammo", GScr_WeaponMaxAmmo, 0},
    {"weaponaltweaponname", GScr_WeaponAltWeaponName, 0},
    {"weaponfightdist", GScr_WeaponFightDist, 0},
    {"weaponmaxdist", GScr_WeaponMaxDist, 0},
    {"weaponbayonetinfo", GScr_WeaponBayonetInfo, 0},

    {"isturretactive", GScr_IsTurretActive, 0},
    {"isturretfiring", GScr_IsTurretFiring, 0},

    {"isweaponcliponly", GScr_IsWeaponClipOnly, 0},
    {"isweapondetonationtimed", GScr_IsWeaponDetonationTimed, 0},
    {"weaponcliptype", GScr_WeaponClipType, 0},

    {"badplace_delete", GScr_BadPlaceDelete, 0},
    {"badplace_cylinder", GScr_BadPlaceCylinder, 0},
    {"badplace_arc", GScr_BadPlaceArc, 0},
    {"badplace_brush", GScr_BadPlaceBrush, 0},
    {"clearallcorpses", GScr_ClearAllCorpses, 0},

    {"newhudelem", GScr_NewHudElem, 0},
    {"newclienthudelem", GScr_NewClientHudElem, 0},
    {"newdebughudelem", GScr_NewDebugHudElem, 0},

    {"resettimeout", GScr_ResetTimeout, 0},

    {"setturretnode", Scr_SetTurretNode, 0},
    {"unsetturretnode", Scr_UnsetTurretNode, 0},
    {"setnodepriority", Scr_SetNodePriority, 0},
    {"isnodeoccupied", Scr_IsNodeOccupied, 0},
    {"findpath", Scr_FindPath, 0},

    {"setdebugorigin", GScr_SetDebugOrigin, 1},
    {"setdebugangles", GScr_SetDebugAngles, 1},

    {"playrumbleonposition", GScr_PlayRumbleOnPosition, 0},
    {"playrumblelooponposition", GScr_PlayRumbleLoopOnPosition, 0},
    {"stopallrumbles", GScr_StopAllRumbles, 0},

    {"soundexists", GScr_SoundExists, 0},

    {"issplitscreen", GScr_IsSplitScreen, 0},
    {"updategamerprofile", GScr_UpdateGamerProfile, 0},
    {"openfile", GScr_DoNothing, 1},
    {"closefile", GScr_DoNothing, 1},
    {"fprintln", GScr_DoNothing, 1},
    {"fprintfields", GScr_DoNothing, 1},
    {"freadln", GScr_DoNothing, 1},
    {"fgetarg", GScr_DoNothing, 1},
    {"setminimap", GScr_SetMiniMap, 0},
    {"getarraykeys", GScr_GetArrayKeys, 0},
    {"cruncharray", GScr_CrunchArray, 0},
    {"clearlocalizedstrings", GScr_GetArrayKeys, 0},

    {"setphysicsgravitydir", GScr_SetPhysicsGravityDir, 0},
    {"gettimescale", GScr_GetTimeScale, 0},
    {"settimescale", GScr_SetTimeScale, 0},

    {"tablelookup", GScr_TableLookup, 0},
    {"tablelookupistring", GScr_TableLookupIString, 0},
    {"refreshhudcompass", GScr_RefreshHudCompass, 0},
    {"refreshhudammocounter", GScr_RefreshHudAmmoCounter, 0},
    {"getdate", GScr_GetDate, 1},
    {"setmapcenter", GScr_SetMapCenter, 0},
    {"setuinextlevel", GScr_SetUINextLevel, 0},

    {"waterplop", GScr_WaterPlop, 0},
    {"watersimenable", GScr_WaterSimEnable, 0},

    {"numremoteclients", GScr_NumRemoteClients, 0},

    {"badplacesenable", GScr_BadPlacesEnable, 0},

    {"iscoopepd", GScr_IsCoopEPD, 0},

    {"setpersistentprofilevar", GScr_SetPersistentProfileVar, 0},
    {"getpersistentprofilevar", GScr_GetPersistentProfileVar, 0},

    {"clientsysregister", GScr_ClientSysRegister, 0},
    {"clientsyssetstate", GScr_ClientSysSetState, 0},
    {"splitviewallowed", GScr_SplitViewAllowed, 0},

    {"using_xenon", GScr_UsingXenon, 0},
    {"using_ps3", GScr_UsingPS3, 0},
    {"using_pc", GScr_UsingPC, 0},
    {"using_wii", GScr_UsingWii, 0},
    {"really_using_wii", GScr_ReallyUsingWii, 0},
    {"using_wii_without_usereload", GScr_UsingWiiWithoutUseReload, 0},
    {"using_wii_zapper", GScr_UsingWiiZapper, 0},
    {"is_development_build", GScr_IsDevelopmentBuild, 0},
    {"is_online", GScr_IsOnline, 0},

    {"getsnapshotindexarray", GScr_GetSnapshotIndexArray, 0},
    {"snapshotacknowledged", GScr_SnapshotAcknowledged, 0},

    {"getnumexpectedplayers", GScr_GetNumExpectedPlayers, 0},
    {"getnumconnectedplayers", GScr_GetNumConnectedPlayers, 0},
    {"hascollectible", GScr_HasCollectible, 0},
    {"setcollectible", GScr_SetCollectible, 0},
    {"unsetcollectible", GScr_UnsetCollectible, 0},
    {"disabledestructiblepieces", GScr_DisableDestructiblePieces, 0},
    {"enablealldestructiblepieces", GScr_EnableAllDestructiblePieces, 0},

    {"createdynentandlaunch", GScr_CreateDynEntAndLaunch, 0},

    {"ban", GScr_Ban, 0},
    {"getwiimotex", GScr_GetWiimoteX, 0},
    {"getwiimotey", GScr_GetWiimoteY, 0},
    {"getwiimoteyaw", GScr_GetWiimoteYaw, 0},
    {"getwiimotepitch", GScr_GetWiimotePitch, 0},
    {"wiidebugprint", GScr_WiiDebugPrint, 0},
    {"loadfastfile", GScr_LoadFastFile, 0},
    {"unloadfastfile", GScr_UnloadFastFile, 0},
    {"setailimit", GScr_SetAILimit, 0},
    {"resetailimit", GScr_ResetAILimit, 0},
    {"addforcestreamxmodel", GScr_AddForceStreamXModel, 0},
    {"removeforcestreamxmodel", GScr_RemoveForceStreamXModel, 0},
    {"setfakestreamviewpos", GScr_SetFakeStreamViewPos, 0},
    {"unsetfakestreamviewpos", GScr_UnsetFakeStreamViewPos, 0},
};

// Calls made on an object, which the handler receives as its scr_entref_t. This table is searched
// apart from functions, so one name can mean two things: radiusdamage is GScr_RadiusDamage as a
// function and GScr_EntityRadiusDamage as a method. logstring is in both tables too, but needs
// GScr_DoNothingMethod here, since a function without the parameter does not bind to this row
// type. Scr_GetMethod reaches these rows only after its class lookups have missed, so a row whose
// name one of them answers is not bound through it.
const BuiltinRow<void(scr_entref_t)> methods[] = {
    {"animscripted", GScr_AnimScripted, 0},
    {"animrelative", GScr_AnimRelative, 0},
    {"stopanimscripted", GScr_StopAnimScripted, 0},

    {"startignoringspotlight", GScr_StartIgnoringSpotLight, 0},
    {"stopignoringspotlight", GScr_StopIgnoringSpotLight, 0},
    {"attach", GScr_Attach, 0},
    {"detach", GScr_Detach, 0},
    {"detachall", GScr_DetachAll, 0},
    {"getattachsize", GScr_GetAttachSize, 0},
    {"getattachmodelname", GScr_GetAttachModelName, 0},
    {"getattachtagname", GScr_GetAttachTagName, 0},
    {"getattachignorecollision", GScr_GetAttachIgnoreCollision, 0},
    {"hidepart", GScr_HidePart, 0},
    {"showpart", GScr_ShowPart, 0},
    {"showallparts", GScr_ShowAllParts, 0},
    {"setvisibletoplayer", GScr_SetVisibleToPlayer, 0},
    {"linkto", GScr_LinkTo, 0},

    {"setstablemissile", GScr_SetStableMissile, 0},

    {"playersetgroundreferenceent", GScr_PlayerSetGroundReferenceEnt, 0},
    {"playerlinkto", GScr_PlayerLinkTo, 0},
    {"playerlinktodelta", GScr_PlayerLinkToDelta, 0},
    {"playerlinktoabsolute", GScr_PlayerLinkToAbsolute, 0},
    {"playerlinktocamera", GScr_PlayerLinkToCamera, 0},
    {"cameralinktocurve", GScr_CameraLinkToCurve, 0},
    {"setlookatorigin", GScr_SetLookAtOrigin, 0},
    {"setlookatdirection", GScr_SetLookAtDirection, 0},
    {"setlookatcurve", GScr_SetLookAtCurve, 0},
    {"setlookatentity", GScr_SetLookAtEntity, 0},

    {"dontinterpolate", GScr_DontInterpolate, 0},
    {"unlink", GScr_Unlink, 0},
    {"enablelinkto", GScr_EnableLinkTo, 0},

    {"dospawn", GScr_DoSpawn, 0},
    {"stalingradspawn", GScr_StalingradSpawn, 0},
    {"precachespawner", GScr_PrecacheSpawner, 0},

    {"getorigin", GScr_GetOrigin, 0},
    {"getcentroid", GScr_GetCentroid, 0},
    {"getshootatpos", GScr_GetShootAtPos, 0},
    {"geteye", GScr_GetEye, 0},
    {"geteyeapprox", GScr_GetEyeApprox, 0},
    {"getdebugeye", GScr_GetDebugEye, 1},

    {"useby", GScr_UseBy, 0},

    {"istouching", GScr_IsTouching, 0},

    {"playsound", ScrCmd_PlaySound, 0},
    {"playsoundasmaster", ScrCmd_PlaySoundAsMaster, 0},
    {"playloopsound", ScrCmd_PlayLoopSound, 0},
    {"stoploopsound", ScrCmd_StopLoopSound, 0},
    {"stopsound", ScrCmd_StopSound, 0},
    {"stopsounds", ScrCmd_StopSounds, 0},
    {"eqon", ScrCmd_EqOn, 0},
    {"eqoff", ScrCmd_EqOff, 0},
    {"haseq", ScrCmd_HasEq, 0},

    {"hasusedweapon", GScr_HasUsedWeapon, 0},

    {"playrumbleonentity", ScrCmd_PlayRumbleOnEntity, 0},
    {"playrumblelooponentity", ScrCmd_PlayRumbleLoopOnEntity, 0},
    {"stoprumble", ScrCmd_StopRumble, 0},

    {"iswaitingonsound", ScrCmd_IsWaitingOnSound, 0},

    {"delete", GScr_Delete, 0},
    {"setmodel", GScr_SetModel, 0},
    {"setshadowhint", GScr_SetShadowHint, 0},
    {"getnormalhealth", GScr_GetNormalHealth, 0},
    {"setnormalhealth", GScr_SetNormalHealth, 0},

    {"dodamage", GScr_DoDamage, 0},

    {"show", GScr_Show, 0},
    {"hide", GScr_Hide, 0},
    {"laseron", GScr_LaserOn, 0},
    {"laseroff", GScr_LaserOff, 0},
    {"setcontents", GScr_SetContents, 0},
    {"disconnectpaths", GScr_DisconnectPaths, 0},
    {"connectpaths", GScr_ConnectPaths, 0},

    {"startfiring", GScr_StartFiring, 0},
    {"stopfiring", GScr_StopFiring, 0},
    {"shootturret", GScr_ShootTurret, 0},
    {"stopshootturret", GScr_StopShootTurret, 0},
    {"setmode", GScr_SetMode, 0},
    {"getturretowner", GScr_GetTurretOwner, 0},
    {"settargetentity", GScr_SetTargetEntity, 0},
    {"setplayerspread", GScr_SetPlayerSpread, 0},
    {"setaispread", GScr_SetAiSpread, 0},
    {"setconvergencetime", GScr_SetConvergenceTime, 0},
    {"setsuppressiontime", GScr_SetSuppressionTime, 0},
    {"cleartargetentity", GScr_ClearTargetEntity, 0},
    {"setturretteam", GScr_SetTurretTeam, 0},
    {"maketurretusable", GScr_MakeTurretUsable, 0},
    {"maketurretunusable", GScr_MakeTurretUnusable, 0},
    {"setturretaccuracy", GScr_SetTurretAccuracy, 0},
    {"setturretignoregoals", GScr_SetTurretIgnoreGoals, 0},
    {"getturrettarget", GScr_GetTurretTarget, 0},

    {"setcursorhint", GScr_SetCursorHint, 0},
    {"sethintstring", GScr_SetHintString, 0},
    {"usetriggerrequirelookat", GScr_UseTriggerRequireLookAt, 0},

    {"clearanim", GScr_ClearAnim, 0},
    {"setanimknob", GScr_SetAnimKnob, 0},
    {"setanimknoblimited", GScr_SetAnimKnobLimited, 0},
    {"setanimknobrestart", GScr_SetAnimKnobRestart, 0},
    {"setanimknoblimitedrestart", GScr_SetAnimKnobLimitedRestart, 0},
    {"setanimknoball", GScr_SetAnimKnobAll, 0},
    {"setanimknoballlimited", GScr_SetAnimKnobAllLimited, 0},
    {"setanimknoballrestart", GScr_SetAnimKnobAllRestart, 0},
    {"setanimknoballlimitedrestart", GScr_SetAnimKnobAllLimitedRestart, 0},
    {"setanim", GScr_SetAnim, 0},
    {"setanimlimited", GScr_SetAnimLimited, 0},
    {"setanimrestart", GScr_SetAnimRestart, 0},
    {"setanimlimitedrestart", GScr_SetAnimLimitedRestart, 0},
    {"getanimtime", GScr_GetAnimTime, 0},
    {"getanimcurrframecount", GScr_GetAnimCurrFrameCount, 0},
    {"getanimassettype", GScr_GetAnimAssetType, 1},
    {"setflaggedanimknob", GScr_SetFlaggedAnimKnob, 0},
    {"setflaggedanimknoblimited", GScr_SetFlaggedAnimKnobLimited, 0},
    {"setflaggedanimknobrestart", GScr_SetFlaggedAnimKnobRestart, 0},
    {"setflaggedanimknoblimitedrestart", GScr_SetFlaggedAnimKnobLimitedRestart, 0},
    {"setflaggedanimknoball", GScr_SetFlaggedAnimKnobAll, 0},
    {"setflaggedanimknoballrestart", GScr_SetFlaggedAnimKnobAllRestart, 0},
    {"setflaggedanim", GScr_SetFlaggedAnim, 0},
    {"setflaggedanimlimited", GScr_SetFlaggedAnimLimited, 0},
    {"setflaggedanimrestart", GScr_SetFlaggedAnimRestart, 0},
    {"setflaggedanimlimitedrestart", GScr_SetFlaggedAnimLimitedRestart, 0},
    {"useanimtree", GScr_UseAnimTree, 0},
    {"stopuseanimtree", GScr_StopUseAnimTree, 0},
    {"playeranimscriptevent", GScr_PlayerAnimScriptEvent, 0},
    {"setanimtime", GScr_SetAnimTime, 0},
    {"dumpanims", GScr_DumpAnims, 0},

    {"getstance", GScr_GetStance, 0},
    {"setstance", GScr_SetStance, 0},

    {"getammocount", GScr_GetAmmoCount, 0},

    {"magicgrenade", GScr_MagicGrenade, 0},
    {"magicgrenademanual", GScr_MagicGrenadeManual, 0},
    {"magicgrenadetype", GScr_MagicGrenadeType, 0},
    {"isfiringturret", GScr_IsFiringTurret, 0},
    {"setfriendlychain", GScr_SetFriendlyChain, 0},

    {"gettagorigin", GScr_GetTagOrigin, 0},
    {"gettagangles", GScr_GetTagAngles, 0},

    {"shellshock", GScr_ShellShock, 0},
    {"stopshellshock", GScr_StopShellShock, 0},
    {"setdepthoffield", GScr_SetDepthOfField, 0},
    {"setviewmodeldepthoffield", GScr_SetViewModelDepthOfField, 0},
    {"viewkick", GScr_ViewKick, 0},

    {"getentnum", GScr_GetEntNum, 1},

    {"locklightvis", GScr_LockLightVis, 0},
    {"unlocklightvis", GScr_UnlockLightVis, 0},

    {"launch", GScr_Launch, 0},

    {"setsoundblend", GScr_SetSoundBlend, 0},

    {"localtoworldcoords", GScr_LocalToWorldCoords, 0},
    {"getentitynumber", GScr_GetEntityNumber, 0},
    {"enablegrenadetouchdamage", GScr_EnableGrenadeTouchDamage, 0},
    {"disablegrenadetouchdamage", GScr_DisableGrenadeTouchDamage, 0},

    {"enableaimassist", GScr_EnableAimAssist, 0},
    {"disableaimassist", GScr_DisableAimAssist, 0},

    {"makefakeai", GScr_MakeFakeAI, 0},
    {"setlookattext", GScr_SetLookAtText, 0},
    {"setspawnerteam", GScr_SetSpawnerTeam, 0},
    {"setrightarc", GScr_SetRightArc, 0},
    {"setleftarc", GScr_SetLeftArc, 0},
    {"settoparc", GScr_SetTopArc, 0},
    {"setbottomarc", GScr_SetBottomArc, 0},
    {"setdefaultdroppitch", GScr_SetDefaultDropPitch, 0},
    {"restoredefaultdroppitch", GScr_RestoreDefaultDropPitch, 0},
    {"turretfiredisable", GScr_TurretFireDisable, 0},
    {"turretfireenable", GScr_TurretFireEnable, 0},

    {"addaieventlistener", ScrCmd_AddAIEventListener, 0},
    {"removeaieventlistener", ScrCmd_RemoveAIEventListener, 0},

    {"radiusdamage", GScr_EntityRadiusDamage, 0},
    {"detonate", GScr_Detonate, 0},
    {"damageconetrace", GScr_DamageConeTrace, 0},
    {"sightconetrace", GScr_SightConeTrace, 0},

    {"missile_settarget", GScr_MissileSetTarget, 0},

    {"getlightcolor", ScrCmd_GetLightColor, 0},
    {"setlightcolor", ScrCmd_SetLightColor, 0},
    {"getlightintensity", ScrCmd_GetLightIntensity, 0},
    {"setlightintensity", ScrCmd_SetLightIntensity, 0},
    {"getlightradius", ScrCmd_GetLightRadius, 0},
    {"setlightradius", ScrCmd_SetLightRadius, 0},
    {"getlightfovinner", ScrCmd_GetLightFovInner, 0},
    {"getlightfovouter", ScrCmd_GetLightFovOuter, 0},
    {"setlightfovrange", ScrCmd_SetLightFovRange, 0},
    {"getlightexponent", ScrCmd_GetLightExponent, 0},
    {"setlightexponent", ScrCmd_SetLightExponent, 0},
    {"startragdoll", ScrCmd_StartRagdoll, 0},
    {"launchragdoll", ScrCmd_LaunchRagdoll, 0},
    {"launchvehicle", ScrCmd_LaunchVehicle, 0},
    {"isragdoll", ScrCmd_IsRagdoll, 0},

    {"setmovespeedscale", GScr_SetMoveSpeedScale, 0},

    {"setblur", ScrCmd_SetBlur, 0},
    {"setdoublevision", ScrCmd_SetDoubleVision, 0},
    {"setwaterdrops", ScrCmd_SetWaterDrops, 0},
    {"setburn", ScrCmd_SetBurn, 0},
    {"depthinwater", ScrCmd_DepthInWater, 0},

    {"starttanning", GScr_StartTanning, 0},
    {"setwetness", GScr_SetWetness, 0},

    {"itemweaponsetammo", GScr_ItemWeaponSetAmmo, 0},

    {"logstring", GScr_DoNothingMethod, 0},

    {"netupdate", GScr_NetUpdate, 0},

    {"visionsetnaked", GScr_PlayerVisionSetNaked, 0},
    {"getvisionsetnaked", GScr_PlayerGetVisionSetNaked, 0},
    {"visionsetnight", GScr_PlayerVisionSetNight, 0},
    {"visionsetvampire", GScr_PlayerVisionSetVampire, 0},
    {"visionsetberserker", GScr_PlayerVisionSetBerserker, 0},
    {"visionsetlaststand", GScr_PlayerVisionSetLastStand, 0},
    {"setexpfog", GScr_PlayerSetExpFog, 0},
    {"setvolfog", GScr_PlayerSetVolFog, 0},

    {"bloodimpact", ScrCmd_BloodImpact, 0},
    {"getstat", ScrCmd_GetStat, 0},
    {"setstat", ScrCmd_SetStat, 0},
    {"setstatbit", ScrCmd_SetStatBit, 0},
    {"setstatlbbyname", ScrCmd_SetStatLBByName, 0},
    {"removeplayerfromstatslb", ScrCmd_RemovePlayerFromStatsLB, 0},

    {"getplayerconnectionstate", GScr_GetPlayerConnectionState, 0},

    {"isbeingwatched", GScr_IsBeingWatched, 0},

    {"toggleik", ScrCmd_ToggleIK, 0},
    {"setexploderid", ScrCmd_SetExploderId, 0},
    {"transmittargetname", ScrCmd_TransmitTargetName, 0},
    {"giveachievement", ScrCmd_GiveAchievement, 0},
    {"sethudwarningtype", ScrCmd_SetHudWarningType, 0},
    {"setwatersheeting", ScrCmd_SetWaterSheeting, 0},
    {"lookatentity", ScrCmd_LookAtEntity, 0},
    {"stopusingturret", ScrCmd_StopUsingTurret, 0},
};

// The index of the first row named exactly name, or -1.
template <typename Row, size_t N> int FindRow(const Row (&table)[N], const char* name)
{
    // A linear scan from row 0, so the first match wins when a name occurs twice, and a miss costs
    // a comparison with every row. Taking the table by reference to an array lets N be deduced; a
    // plain pointer would lose it. For example, println in functions is found at i = 3, after
    // createprintchannel, setprintchannel and print have failed. The rows are not sorted by name,
    // so a binary search would need them reordered, which would change their indexes.
    for (size_t i = 0; i < N; ++i)
    {
        // strcmp returns 0 on equality, hence the negation. The match is exact and case-sensitive:
        // iprintln does not match iprintlnbold, nor would IPrintLn match iprintln, so the caller
        // must pass the name already in lower case. name must point to a terminated string, as
        // strcmp accepts no null pointer.
        if (!std::strcmp(name, table[i].actionString))
            return static_cast<int>(i);
    }
    // Indexes start at 0, so -1 cannot be confused with a row. The callers test for i < 0, because
    // 0 is a valid hit: createprintchannel in functions, animscripted in methods.
    return -1;
}
} // namespace

// Takes pName and type and returns a void (*)(). pName is both input and output: on a match *pName
// is redirected to the table's own string, which stays valid even after the caller's buffer is
// gone, and *type gets the row's developer flag. For println the caller gets GScr_PrintLn and 1;
// for iprintln, GScr_IPrintLn and 0. Only functions is searched, so a name that
// Sentient_GetFunction answers is found here only if it has a row as well.
void (*BuiltIn_GetFunction(const char** pName, int* type))()
{
    const int i = FindRow(functions, *pName);
    // Must come before any use of functions[i], as -1 would read ahead of the array. Leaving here
    // touches neither output: *pName is still the name asked for, and *type keeps what the caller
    // put in it. Scr_GetFunction counts on that, having set it to 0 beforehand.
    if (i < 0)
        return nullptr;
    *pName = functions[i].actionString;
    *type = functions[i].type;
    // Not null, because the row took its handler by reference, so the caller can tell a hit from a
    // miss by this value alone. The handler is only returned here, not run.
    return functions[i].actionFunc;
}

// The counterpart for calls on an object, with the same contract for pName and type. For getentnum
// it yields GScr_GetEntNum and 1, for getentitynumber GScr_GetEntityNumber and 0. It searches the
// common methods only: class methods come from the lookups in Scr_GetMethod, so code that needs
// the full resolution order has to call that instead.
void (*BuiltIn_GetMethod(const char** pName, int* type))(scr_entref_t)
{
    const int i = FindRow(methods, *pName);
    // As in the function lookup, a miss leaves *pName and *type as they were. Scr_GetMethod ends
    // with this search, so null from here means there that no lookup knew the name.
    if (i < 0)
        return nullptr;
    *pName = methods[i].actionString;
    *type = methods[i].type;
    return methods[i].actionFunc;
}

// The upper bound for walking the function names: valid indexes run from 0 to one less than this.
// It counts rows, not distinct names, and takes no account of what Sentient_GetFunction answers,
// so it is not the number of functions a script can call.
int BuiltIn_GetFunctionCount()
{
    // std::size works on the array itself, so a row added to the table is counted without a
    // constant to update. The cast turns its size_t into the signed int that the indexes use,
    // which keeps the range check a signed comparison.
    return static_cast<int>(std::size(functions));
}

// Lets a caller list the names by index instead of looking one up. Starting at 0 and stepping
// until null comes back visits each row in table order; index 8 gives getent. The string belongs
// to the table and must not be freed. The result does not show whether the row is developer-only;
// passing the name to BuiltIn_GetFunction does.
const char* BuiltIn_GetFunctionName(int index)
{
    // Both ends are checked before the array is read, since functions[index] is evaluated only if
    // the condition holds. The lower check makes -1 give null instead of reading ahead of row 0;
    // the strict upper one makes an index equal to the count give null as well.
    return index >= 0 && index < BuiltIn_GetFunctionCount() ? functions[index].actionString : nullptr;
}

// Covers the common methods table only. Methods answered by the class lookups in Scr_GetMethod are
// not counted, so a listing built from this number lacks them unless they have rows here too.
int BuiltIn_GetMethodCount()
{
    // Taken from methods, whose length is independent of functions; a loop over one table must not
    // use the count of the other.
    return static_cast<int>(std::size(methods));
}

// Index 0 gives animscripted and index 3 startignoringspotlight; an index outside the table gives
// null. A name obtained here and passed to Scr_GetMethod may come back with a class's handler
// instead of the one in this row, since the class lookups are asked first.
const char* BuiltIn_GetMethodName(int index)
{
    return index >= 0 && index < BuiltIn_GetMethodCount() ? methods[index].actionString : nullptr;
}

// The full resolution for a call without an object. Unlike BuiltIn_GetFunction it leaves a defined
// value in *type in each case: 0 unless a row of functions says otherwise. Sentient_GetFunction is
// asked first, so its answer hides a row of the same name in functions. If both miss, the result
// is null and *type is 0. type must not be null, since it is written before any search.
void (*Scr_GetFunction(const char** pName, int* type))()
{
    *type = 0;
    // This lookup takes no type, so a function it finds is reported with the 0 stored above;
    // without that store the caller would read whatever was in its variable. The name pointer is
    // passed by address, and the search below relies on a miss leaving the name as it was.
    if (auto function = Sentient_GetFunction(pName))
        return function;
    // The fallback settles the result: on a match it replaces the 0 with the row's flag, on a miss
    // it returns null and the 0 stays.
    return BuiltIn_GetFunction(pName, type);
}

// Resolves a method in a fixed order, and the first lookup to answer wins. No object is passed in,
// so the choice rests on the name alone: a name that a class lookup answers is bound to that
// class's handler whatever kind of entity the script will call it on. The handler gets the object,
// as its scr_entref_t, only when it runs.
void (*Scr_GetMethod(const char** pName, int* type))(scr_entref_t)
{
    *type = 0;
    using Lookup = void (*(*)(const char**))(scr_entref_t);
    // The order of the list is the order of precedence, so moving an entry changes which handler a
    // name shared by two lookups gets. A braced list needs one element type, and Lookup supplies
    // it: a pointer to a function that takes a const char** and returns a method handler.
    // Lookup(...) is a cast, which the compiler accepts even between unlike function pointer
    // types, so an entry added here has to have exactly this signature.
    for (Lookup lookup :
         {Lookup(Actor_GetMethod), Lookup(Sentient_GetMethod), Lookup(Player_GetMethod),
          Lookup(ScriptEnt_GetMethod), Lookup(ScriptVehicle_GetMethod), Lookup(HudElem_GetMethod)})
    {
        // Each lookup gets the same pName, so one that misses must leave *pName alone, or the next
        // would search for another name. type is not passed, so a class method is reported with 0.
        // Returning at once keeps later lookups from replacing the match.
        if (auto method = lookup(pName))
            return method;
    }
    // Reached only when the class lookups have all missed. It is the one step that can set *type
    // to 1, as it does for getdebugeye if no class lookup claims that name. A name unknown here
    // too gives null, with *type still 0.
    return BuiltIn_GetMethod(pName, type);
}
