// The server scripts' two common builtin tables and the lookups through which the compiler binds a
// call by name. Every row is here, in its place, from the start: a row whose builtin is still null is a
// builtin the game does not offer yet, and a call to it fails to compile as an unknown function would.
// The per-class tables (actors, sentients, the player, script movers, vehicles, HUD elements) are
// searched before the common methods.
#include "game_script/game_script.h"
#include "game_script/gscr_general.h"
#include "game_script/gscr_link.h"
#include "game_script/gscr_math.h"
#include "game_script/gscr_message.h"

#include "ai/ai_actor.h"
#include "ai/ai_sentient.h"
#include "game/g_animscripted.h"
#include "game/g_client.h"
#include "game/g_hudelem.h"
#include "game/g_missile_steer.h"
#include "game/g_scr_entity.h"
#include "game/g_scr_mover.h"
#include "game/g_targets.h"
#include "vehicle/veh_scr_vehicle.h"

#include <cstring>

namespace
{
struct BuiltinMethodDef
{
    const char* actionString;
    void (*actionFunc)(scr_entref_t);
    int type;
};

const BuiltinFunctionDef functions[] = {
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

    {"getnode", nullptr, 0},
    {"getnodearray", nullptr, 0},
    {"getallnodes", nullptr, 0},

    {"coopinfo", GScr_CoopInfo, 0},

    {"getreflectionlocs", nullptr, 1},
    {"logstring", nullptr, 0},

    {"getvehiclenode", nullptr, 0},
    {"getvehiclenodearray", nullptr, 0},
    {"getallvehiclenodes", nullptr, 0},
    {"getnumvehicles", nullptr, 0},

    {"getatrloaded", nullptr, 0},
    {"findanimbyname", nullptr, 0},

    {"precachevehicle", nullptr, 0},

    {"precacheturret", nullptr, 0},
    {"oktospawn", nullptr, 0},
    {"spawn", nullptr, 0},
    {"spawnvehicle", nullptr, 0},
    {"spawnturret", nullptr, 0},
    {"canspawnturret", nullptr, 0},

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

    {"getweaponmodel", nullptr, 0},
    {"getweaponclipmodel", nullptr, 0},
    {"getanimlength", nullptr, 0},
    {"getanimframecount", nullptr, 0},
    {"animhasnotetrack", nullptr, 0},
    {"getnotetracktimes", nullptr, 0},
    {"getbrushmodelcenter", nullptr, 0},
    {"getkeybinding", nullptr, 0},
    {"getcommandfromkey", nullptr, 0},

    {"objective_add", nullptr, 0},
    {"objective_delete", nullptr, 0},
    {"objective_state", nullptr, 0},
    {"objective_string", nullptr, 0},
    {"objective_string_nomessage", nullptr, 0},
    {"objective_icon", nullptr, 0},
    {"objective_position", nullptr, 0},
    {"objective_additionalposition", nullptr, 0},
    {"objective_current", nullptr, 0},
    {"objective_additionalcurrent", nullptr, 0},
    {"objective_ring", nullptr, 0},
    {"battlemap_addmarker", nullptr, 0},
    {"battlemap_removemarker", nullptr, 0},

    {"getcurve", nullptr, 0},
    {"freecurve", nullptr, 0},
    {"addnodetocurve", nullptr, 0},
    {"buildcurve", nullptr, 0},
    {"setcurvesmooth", nullptr, 0},
    {"setcurverounded", nullptr, 0},
    {"setcurvebspline", nullptr, 0},
    {"drawcurve", nullptr, 0},
    {"stopcurve", nullptr, 0},
    {"startcurve", nullptr, 0},
    {"resetcurve", nullptr, 0},
    {"setcurvenotifyent", nullptr, 0},
    {"setcurvecameraent", nullptr, 0},
    {"setcurvespeed", nullptr, 0},
    {"getcurvecurpos", nullptr, 0},
    {"getcurveserverpos", nullptr, 0},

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

    {"bullettrace", nullptr, 0},
    {"bullettracepassed", nullptr, 0},
    {"sighttracepassed", nullptr, 0},
    {"physicstrace", nullptr, 0},
    {"playerphysicstrace", nullptr, 0},
    {"playerpositionvalid", nullptr, 0},

    {"getstartorigin", GScr_GetStartOrigin, 0},
    {"getstartangles", GScr_GetStartAngles, 0},
    {"getcycleoriginoffset", GScr_GetCycleOriginOffset, 0},

    {"getmovedelta", nullptr, 0},
    {"getangledelta", nullptr, 0},
    {"getnorthyaw", nullptr, 0},
    {"setnorthyaw", nullptr, 0},

    {"wiigeomstreamnotify", nullptr, 0},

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

    {"musicplay", nullptr, 0},
    {"musicstop", nullptr, 0},
    {"soundfade", nullptr, 0},
    {"amplify", nullptr, 0},
    {"amplifystop", nullptr, 0},
    {"playsoundatposition", nullptr, 0},
    {"ambientplay", nullptr, 0},
    {"ambientstop", nullptr, 0},

    {"precachemodel", nullptr, 0},
    {"precacheshellshock", nullptr, 0},
    {"precacheitem", nullptr, 0},
    {"precacheshader", nullptr, 0},
    {"precachestring", nullptr, 0},

    {"precachemenu", nullptr, 0},

    {"precacherumble", nullptr, 0},
    {"precachelocationselector", nullptr, 0},
    {"precacheheadicon", nullptr, 0},

    {"savegame", nullptr, 0},
    {"issavesuccessful", nullptr, 0},
    {"issaverecentlyloaded", nullptr, 0},
    {"savegamenocommit", nullptr, 0},
    {"commitsave", nullptr, 0},
    {"exitlevel", nullptr, 0},
    {"makedvarserverinfo", nullptr, 0},

    {"loadfx", nullptr, 0},
    {"playfx", nullptr, 0},
    {"playfxontag", nullptr, 0},
    {"playloopedfx", nullptr, 0},
    {"spawnfx", nullptr, 0},
    {"triggerfx", nullptr, 0},
    {"getfxvisibility", nullptr, 0},
    {"activateclientexploder", nullptr, 0},
    {"deactivateclientexploder", nullptr, 0},

    {"physicsexplosionsphere", nullptr, 0},
    {"physicsexplosioncylinder", nullptr, 0},
    {"physicsjolt", nullptr, 0},
    {"createrope", nullptr, 0},
    {"breakrope", nullptr, 0},
    {"getrope", nullptr, 0},
    {"deleterope", nullptr, 0},

    {"bloodimpact", nullptr, 0},
    {"materialwatersort", nullptr, 0},

    {"setexpfog", nullptr, 0},
    {"setvolfog", nullptr, 0},

    {"setculldist", nullptr, 0},

    {"visionsetnaked", nullptr, 0},
    {"visionsetnight", nullptr, 0},
    {"visionsetvampire", nullptr, 0},
    {"visionsetberserker", nullptr, 0},
    {"visionsetlaststand", nullptr, 0},

    {"getmapsunlight", nullptr, 0},
    {"setsunlight", nullptr, 0},
    {"resetsunlight", nullptr, 0},
    {"getmapsundirection", nullptr, 0},
    {"setsundirection", nullptr, 0},
    {"lerpsundirection", nullptr, 0},
    {"resetsundirection", nullptr, 0},

    {"radiusdamage", nullptr, 0},
    {"setplayerignoreradiusdamage", nullptr, 0},

    {"changelevel", nullptr, 0},
    {"missionsuccess", nullptr, 0},
    {"missionfailed", nullptr, 0},
    {"setmissiondvar", nullptr, 0},

    {"cinematic", nullptr, 0},
    {"cinematicingame", nullptr, 0},
    {"cinematicingamesync", nullptr, 0},
    {"cinematicingameloop", nullptr, 0},
    {"cinematicingameloopresident", nullptr, 0},
    {"cinematicingameloopfromfastfile", nullptr, 0},
    {"stopcinematicingame", nullptr, 0},
    {"earthquake", nullptr, 0},
    {"drawcompassfriendlies", nullptr, 0},

    {"bulletspread", nullptr, 0},
    {"bullettracer", nullptr, 0},
    {"magicbullet", nullptr, 0},

    {"getnumparts", nullptr, 0},
    {"getpartname", nullptr, 0},
    {"modelhasphyspreset", nullptr, 0},
    {"timedradiusdamage", nullptr, 0},

    {"weaponfiretime", nullptr, 0},
    {"weaponclipsize", nullptr, 0},
    {"weaponissemiauto", nullptr, 0},
    {"weaponisboltaction", nullptr, 0},
    {"weaponmountable", nullptr, 0},
    {"weaponissniperweapon", nullptr, 0},
    {"weaponisgasweapon", nullptr, 0},
    {"weaponhasbayonet", nullptr, 0},
    {"weapontype", nullptr, 0},
    {"weaponclass", nullptr, 0},
    {"weaponinventorytype", nullptr, 0},
    {"weaponstartammo", nullptr, 0},
    {"weaponmaxammo", nullptr, 0},
    {"weaponaltweaponname", nullptr, 0},
    {"weaponfightdist", nullptr, 0},
    {"weaponmaxdist", nullptr, 0},
    {"weaponbayonetinfo", nullptr, 0},

    {"isturretactive", nullptr, 0},
    {"isturretfiring", nullptr, 0},

    {"isweaponcliponly", nullptr, 0},
    {"isweapondetonationtimed", nullptr, 0},
    {"weaponcliptype", nullptr, 0},

    {"badplace_delete", nullptr, 0},
    {"badplace_cylinder", nullptr, 0},
    {"badplace_arc", nullptr, 0},
    {"badplace_brush", nullptr, 0},
    {"clearallcorpses", nullptr, 0},

    {"newhudelem", GScr_NewHudElem, 0},
    {"newclienthudelem", GScr_NewClientHudElem, 0},
    {"newdebughudelem", GScr_NewDebugHudElem, 0},

    {"resettimeout", nullptr, 0},

    {"setturretnode", nullptr, 0},
    {"unsetturretnode", nullptr, 0},
    {"setnodepriority", nullptr, 0},
    {"isnodeoccupied", nullptr, 0},
    {"findpath", nullptr, 0},

    {"setdebugorigin", nullptr, 1},
    {"setdebugangles", nullptr, 1},

    {"playrumbleonposition", nullptr, 0},
    {"playrumblelooponposition", nullptr, 0},
    {"stopallrumbles", nullptr, 0},

    {"soundexists", nullptr, 0},

    {"issplitscreen", nullptr, 0},
    {"updategamerprofile", nullptr, 0},
    {"openfile", nullptr, 1},
    {"closefile", nullptr, 1},
    {"fprintln", nullptr, 1},
    {"fprintfields", nullptr, 1},
    {"freadln", nullptr, 1},
    {"fgetarg", nullptr, 1},
    {"setminimap", nullptr, 0},
    {"getarraykeys", nullptr, 0},
    {"cruncharray", nullptr, 0},
    {"clearlocalizedstrings", nullptr, 0},

    {"setphysicsgravitydir", GScr_SetPhysicsGravityDir, 0},
    {"gettimescale", GScr_GetTimeScale, 0},
    {"settimescale", GScr_SetTimeScale, 0},

    {"tablelookup", nullptr, 0},
    {"tablelookupistring", nullptr, 0},
    {"refreshhudcompass", nullptr, 0},
    {"refreshhudammocounter", nullptr, 0},
    {"getdate", nullptr, 1},
    {"setmapcenter", nullptr, 0},
    {"setuinextlevel", nullptr, 0},

    {"waterplop", nullptr, 0},
    {"watersimenable", nullptr, 0},

    {"numremoteclients", nullptr, 0},

    {"badplacesenable", nullptr, 0},

    {"iscoopepd", nullptr, 0},

    {"setpersistentprofilevar", nullptr, 0},
    {"getpersistentprofilevar", nullptr, 0},

    {"clientsysregister", nullptr, 0},
    {"clientsyssetstate", nullptr, 0},
    {"splitviewallowed", nullptr, 0},

    {"using_xenon", nullptr, 0},
    {"using_ps3", nullptr, 0},
    {"using_pc", nullptr, 0},
    {"using_wii", nullptr, 0},
    {"really_using_wii", nullptr, 0},
    {"using_wii_without_usereload", nullptr, 0},
    {"using_wii_zapper", nullptr, 0},
    {"is_development_build", nullptr, 0},
    {"is_online", nullptr, 0},

    {"getsnapshotindexarray", nullptr, 0},
    {"snapshotacknowledged", nullptr, 0},

    {"getnumexpectedplayers", nullptr, 0},
    {"getnumconnectedplayers", nullptr, 0},
    {"hascollectible", nullptr, 0},
    {"setcollectible", nullptr, 0},
    {"unsetcollectible", nullptr, 0},
    {"disabledestructiblepieces", nullptr, 0},
    {"enablealldestructiblepieces", nullptr, 0},

    {"createdynentandlaunch", nullptr, 0},

    {"ban", nullptr, 0},
    {"getwiimotex", nullptr, 0},
    {"getwiimotey", nullptr, 0},
    {"getwiimoteyaw", nullptr, 0},
    {"getwiimotepitch", nullptr, 0},
    {"wiidebugprint", nullptr, 0},
    {"loadfastfile", nullptr, 0},
    {"unloadfastfile", nullptr, 0},
    {"setailimit", nullptr, 0},
    {"resetailimit", nullptr, 0},
    {"addforcestreamxmodel", nullptr, 0},
    {"removeforcestreamxmodel", nullptr, 0},
    {"setfakestreamviewpos", nullptr, 0},
    {"unsetfakestreamviewpos", nullptr, 0},
};

const BuiltinMethodDef methods[] = {
    {"animscripted", nullptr, 0},
    {"animrelative", nullptr, 0},
    {"stopanimscripted", nullptr, 0},

    {"startignoringspotlight", nullptr, 0},
    {"stopignoringspotlight", nullptr, 0},
    {"attach", nullptr, 0},
    {"detach", nullptr, 0},
    {"detachall", nullptr, 0},
    {"getattachsize", nullptr, 0},
    {"getattachmodelname", nullptr, 0},
    {"getattachtagname", nullptr, 0},
    {"getattachignorecollision", nullptr, 0},
    {"hidepart", nullptr, 0},
    {"showpart", nullptr, 0},
    {"showallparts", nullptr, 0},
    {"setvisibletoplayer", nullptr, 0},
    {"linkto", GScr_LinkTo, 0},

    {"setstablemissile", nullptr, 0},

    {"playersetgroundreferenceent", nullptr, 0},
    {"playerlinkto", nullptr, 0},
    {"playerlinktodelta", nullptr, 0},
    {"playerlinktoabsolute", nullptr, 0},
    {"playerlinktocamera", nullptr, 0},
    {"cameralinktocurve", nullptr, 0},
    {"setlookatorigin", nullptr, 0},
    {"setlookatdirection", nullptr, 0},
    {"setlookatcurve", nullptr, 0},
    {"setlookatentity", nullptr, 0},

    {"dontinterpolate", nullptr, 0},
    {"unlink", GScr_Unlink, 0},
    {"enablelinkto", nullptr, 0},

    {"dospawn", nullptr, 0},
    {"stalingradspawn", nullptr, 0},
    {"precachespawner", nullptr, 0},

    {"getorigin", nullptr, 0},
    {"getcentroid", nullptr, 0},
    {"getshootatpos", nullptr, 0},
    {"geteye", nullptr, 0},
    {"geteyeapprox", nullptr, 0},
    {"getdebugeye", nullptr, 1},

    {"useby", nullptr, 0},

    {"istouching", nullptr, 0},

    {"playsound", nullptr, 0},
    {"playsoundasmaster", nullptr, 0},
    {"playloopsound", nullptr, 0},
    {"stoploopsound", nullptr, 0},
    {"stopsound", nullptr, 0},
    {"stopsounds", nullptr, 0},
    {"eqon", nullptr, 0},
    {"eqoff", nullptr, 0},
    {"haseq", nullptr, 0},

    {"hasusedweapon", nullptr, 0},

    {"playrumbleonentity", nullptr, 0},
    {"playrumblelooponentity", nullptr, 0},
    {"stoprumble", nullptr, 0},

    {"iswaitingonsound", nullptr, 0},

    {"delete", nullptr, 0},
    {"setmodel", nullptr, 0},
    {"setshadowhint", nullptr, 0},
    {"getnormalhealth", nullptr, 0},
    {"setnormalhealth", nullptr, 0},

    {"dodamage", nullptr, 0},

    {"show", nullptr, 0},
    {"hide", nullptr, 0},
    {"laseron", nullptr, 0},
    {"laseroff", nullptr, 0},
    {"setcontents", nullptr, 0},
    {"disconnectpaths", nullptr, 0},
    {"connectpaths", nullptr, 0},

    {"startfiring", nullptr, 0},
    {"stopfiring", nullptr, 0},
    {"shootturret", nullptr, 0},
    {"stopshootturret", nullptr, 0},
    {"setmode", nullptr, 0},
    {"getturretowner", nullptr, 0},
    {"settargetentity", nullptr, 0},
    {"setplayerspread", nullptr, 0},
    {"setaispread", nullptr, 0},
    {"setconvergencetime", nullptr, 0},
    {"setsuppressiontime", nullptr, 0},
    {"cleartargetentity", nullptr, 0},
    {"setturretteam", nullptr, 0},
    {"maketurretusable", nullptr, 0},
    {"maketurretunusable", nullptr, 0},
    {"setturretaccuracy", nullptr, 0},
    {"setturretignoregoals", nullptr, 0},
    {"getturrettarget", nullptr, 0},

    {"setcursorhint", nullptr, 0},
    {"sethintstring", nullptr, 0},
    {"usetriggerrequirelookat", nullptr, 0},

    {"clearanim", nullptr, 0},
    {"setanimknob", nullptr, 0},
    {"setanimknoblimited", nullptr, 0},
    {"setanimknobrestart", nullptr, 0},
    {"setanimknoblimitedrestart", nullptr, 0},
    {"setanimknoball", nullptr, 0},
    {"setanimknoballlimited", nullptr, 0},
    {"setanimknoballrestart", nullptr, 0},
    {"setanimknoballlimitedrestart", nullptr, 0},
    {"setanim", nullptr, 0},
    {"setanimlimited", nullptr, 0},
    {"setanimrestart", nullptr, 0},
    {"setanimlimitedrestart", nullptr, 0},
    {"getanimtime", nullptr, 0},
    {"getanimcurrframecount", nullptr, 0},
    {"getanimassettype", nullptr, 1},
    {"setflaggedanimknob", nullptr, 0},
    {"setflaggedanimknoblimited", nullptr, 0},
    {"setflaggedanimknobrestart", nullptr, 0},
    {"setflaggedanimknoblimitedrestart", nullptr, 0},
    {"setflaggedanimknoball", nullptr, 0},
    {"setflaggedanimknoballrestart", nullptr, 0},
    {"setflaggedanim", nullptr, 0},
    {"setflaggedanimlimited", nullptr, 0},
    {"setflaggedanimrestart", nullptr, 0},
    {"setflaggedanimlimitedrestart", nullptr, 0},
    {"useanimtree", nullptr, 0},
    {"stopuseanimtree", nullptr, 0},
    {"playeranimscriptevent", nullptr, 0},
    {"setanimtime", nullptr, 0},
    {"dumpanims", nullptr, 0},

    {"getstance", nullptr, 0},
    {"setstance", nullptr, 0},

    {"getammocount", nullptr, 0},

    {"magicgrenade", nullptr, 0},
    {"magicgrenademanual", nullptr, 0},
    {"magicgrenadetype", nullptr, 0},
    {"isfiringturret", nullptr, 0},
    {"setfriendlychain", nullptr, 0},

    {"gettagorigin", nullptr, 0},
    {"gettagangles", nullptr, 0},

    {"shellshock", nullptr, 0},
    {"stopshellshock", nullptr, 0},
    {"setdepthoffield", nullptr, 0},
    {"setviewmodeldepthoffield", nullptr, 0},
    {"viewkick", nullptr, 0},

    {"getentnum", nullptr, 1},

    {"locklightvis", nullptr, 0},
    {"unlocklightvis", nullptr, 0},

    {"launch", nullptr, 0},

    {"setsoundblend", nullptr, 0},

    {"localtoworldcoords", nullptr, 0},
    {"getentitynumber", nullptr, 0},
    {"enablegrenadetouchdamage", nullptr, 0},
    {"disablegrenadetouchdamage", nullptr, 0},

    {"enableaimassist", nullptr, 0},
    {"disableaimassist", nullptr, 0},

    {"makefakeai", nullptr, 0},
    {"setlookattext", nullptr, 0},
    {"setspawnerteam", nullptr, 0},
    {"setrightarc", nullptr, 0},
    {"setleftarc", nullptr, 0},
    {"settoparc", nullptr, 0},
    {"setbottomarc", nullptr, 0},
    {"setdefaultdroppitch", nullptr, 0},
    {"restoredefaultdroppitch", nullptr, 0},
    {"turretfiredisable", nullptr, 0},
    {"turretfireenable", nullptr, 0},

    {"addaieventlistener", nullptr, 0},
    {"removeaieventlistener", nullptr, 0},

    {"radiusdamage", nullptr, 0},
    {"detonate", nullptr, 0},
    {"damageconetrace", nullptr, 0},
    {"sightconetrace", nullptr, 0},

    {"missile_settarget", nullptr, 0},

    {"getlightcolor", nullptr, 0},
    {"setlightcolor", nullptr, 0},
    {"getlightintensity", nullptr, 0},
    {"setlightintensity", nullptr, 0},
    {"getlightradius", nullptr, 0},
    {"setlightradius", nullptr, 0},
    {"getlightfovinner", nullptr, 0},
    {"getlightfovouter", nullptr, 0},
    {"setlightfovrange", nullptr, 0},
    {"getlightexponent", nullptr, 0},
    {"setlightexponent", nullptr, 0},
    {"startragdoll", nullptr, 0},
    {"launchragdoll", nullptr, 0},
    {"launchvehicle", nullptr, 0},
    {"isragdoll", nullptr, 0},

    {"setmovespeedscale", nullptr, 0},

    {"setblur", nullptr, 0},
    {"setdoublevision", nullptr, 0},
    {"setwaterdrops", nullptr, 0},
    {"setburn", nullptr, 0},
    {"depthinwater", nullptr, 0},

    {"starttanning", nullptr, 0},
    {"setwetness", nullptr, 0},

    {"itemweaponsetammo", nullptr, 0},

    {"logstring", nullptr, 0},

    {"netupdate", nullptr, 0},

    {"visionsetnaked", nullptr, 0},
    {"getvisionsetnaked", nullptr, 0},
    {"visionsetnight", nullptr, 0},
    {"visionsetvampire", nullptr, 0},
    {"visionsetberserker", nullptr, 0},
    {"visionsetlaststand", nullptr, 0},
    {"setexpfog", nullptr, 0},
    {"setvolfog", nullptr, 0},

    {"bloodimpact", nullptr, 0},
    {"getstat", nullptr, 0},
    {"setstat", nullptr, 0},
    {"setstatbit", nullptr, 0},
    {"setstatlbbyname", nullptr, 0},
    {"removeplayerfromstatslb", nullptr, 0},

    {"getplayerconnectionstate", nullptr, 0},

    {"isbeingwatched", nullptr, 0},

    {"toggleik", nullptr, 0},
    {"setexploderid", nullptr, 0},
    {"transmittargetname", nullptr, 0},
    {"giveachievement", nullptr, 0},
    {"sethudwarningtype", nullptr, 0},
    {"setwatersheeting", nullptr, 0},
    {"lookatentity", nullptr, 0},
    {"stopusingturret", nullptr, 0},
};

// The first row named exactly *pName; a row whose builtin is not there yet answers as no row would.
template <typename Row, size_t N> const Row* FindRow(const Row (&table)[N], const char* name)
{
    for (const Row& row : table)
    {
        if (!std::strcmp(name, row.actionString))
            return row.actionFunc ? &row : nullptr;
    }
    return nullptr;
}
} // namespace

void (*BuiltIn_GetFunction(const char** pName, int* type))()
{
    const BuiltinFunctionDef* row = FindRow(functions, *pName);
    if (!row)
        return nullptr;
    *pName = row->actionString;
    *type = row->type;
    return row->actionFunc;
}

void (*BuiltIn_GetMethod(const char** pName, int* type))(scr_entref_t)
{
    const BuiltinMethodDef* row = FindRow(methods, *pName);
    if (!row)
        return nullptr;
    *pName = row->actionString;
    *type = row->type;
    return row->actionFunc;
}

void (*Scr_GetFunction(const char** pName, int* type))()
{
    *type = 0;
    if (auto function = Sentient_GetFunction(pName))
        return function;
    return BuiltIn_GetFunction(pName, type);
}

void (*Scr_GetMethod(const char** pName, int* type))(scr_entref_t)
{
    *type = 0;
    using Lookup = void (*(*)(const char**))(scr_entref_t);
    for (Lookup lookup :
         {Lookup(Actor_GetMethod), Lookup(Sentient_GetMethod), Lookup(Player_GetMethod),
          Lookup(ScriptEnt_GetMethod), Lookup(ScriptVehicle_GetMethod), Lookup(HudElem_GetMethod)})
    {
        if (auto method = lookup(pName))
            return method;
    }
    return BuiltIn_GetMethod(pName, type);
}
