// The actor's script fields: the table naming each of them with its member of the actor record, the
// setters and getters that check or convert values, their declaration to the script system, and the
// developer command "ai", which shows or sets an actor, sentient or entity field of chosen actors.
#include "ai/actor_fields.h"

#include "ai/actor.h"
#include "ai/actor_goal.h"
#include "ai/actor_local.h"
#include "ai/ai_actor.h"
#include "ai/ai_path.h"
#include "ai/ai_scr_fields.h"
#include "ai/ai_sentient.h"
#include "ai/path.h"
#include "ai/sentient_local.h"
#include "bgame/bg_actor_prone.h"
#include "bgame/bg_weapons_def.h"
#include "core/call_trace.h"
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/q_shared.h"
#include "core/surface_types.h"
#include "game/g_configstring_index.h"
#include "game/g_dobj.h"
#include "game/g_entity.h"
#include "game/g_scr_entity.h"
#include "game/g_spawn_funcs.h"
#include "game_script/scr_const.h"
#include "script/scr_array.h"
#include "script/scr_error.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"

#include <cassert>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace
{
constexpr scriptInstance_t G_SCRIPT = SCRIPTINSTANCE_SERVER;
// Room for one word of the command, including its terminator.
constexpr int AI_CMD_WORD_SIZE = 256;

// Members are read and stored by value through their byte position.
template <typename T> T LoadMember(const void* base, int ofs)
{
    T value;
    // Copying bytes avoids reading the member through a pointer of an unrelated type and makes no
    // demand on alignment. T must have the member's exact width.
    std::memcpy(&value, static_cast<const unsigned char*>(base) + ofs, sizeof(value));
    return value;
}

// Callers name T explicitly, so the value is converted to the member's width before the copy. A
// wider T would overwrite the neighbouring members.
template <typename T> void StoreMember(void* base, int ofs, T value)
{
    std::memcpy(static_cast<unsigned char*>(base) + ofs, &value, sizeof(value));
}

// Seconds to whole milliseconds, rounded; beyond the range of the 32-bit count the nearest end is kept.
int SecondsToMs(float seconds)
{
    // Computed in double, so large times keep their milliseconds. Adding a half before the floor
    // rounds to nearest: 0.0006 seconds gives 1.1 and becomes 1, while 0.0004 gives 0.9 and
    // becomes 0.
    const double ms = std::floor(1000.0 * double(seconds) + 0.5);
    // Written as a negated comparison so that a NaN lands here as well. Converting it, or a value
    // out of range, to int would be undefined.
    if (!(ms > double(INT_MIN)))
        return INT_MIN;
    if (ms >= double(INT_MAX))
        return INT_MAX;
    return int(ms);
}

// ---- special setters and getters ----

void ActorScr_ReadOnly(actor_s* actor, const actor_fields_s* field)
{
    // Besides raising the script error, this function serves as a marker: the console recognises
    // read-only fields by comparing the setter with it.
    Scr_ErrorF(G_SCRIPT, "actor field %s is read-only", field->name);
}

// Accepts a species by name. Script strings are compared by index, so the loop needs no text
// comparison, and the position in g_AISpeciesNames is the species number.
void ActorScr_SetSpecies(actor_s* actor, const actor_fields_s* field)
{
    const unsigned int name = Scr_GetConstString(0, G_SCRIPT);
    for (int species = 0; species < MAX_AI_SPECIES; ++species)
    {
        if (name != *g_AISpeciesNames[species])
            continue;
        actor->species = static_cast<AISpecies>(species);
        // The entity state carries its own copy of the species and has to change along with the
        // actor's. The object is updated last, when both are in place.
        actor->ent->s.lerp.u.actor.species = species;
        G_DObjUpdate(actor->ent);
        return;
    }
    Scr_ErrorF(G_SCRIPT, "unknown type '%s', should be human, dog\n", SL_ConvertToString(name, G_SCRIPT));
}

void ActorScr_GetSpecies(actor_s* actor, const actor_fields_s* field)
{
    Scr_AddConstString(*g_AISpeciesNames[actor->species], G_SCRIPT);
}

// The clamped value is stored before the error is raised, so it holds whether or not the script thread
// goes on.
void ActorScr_Clamp_0_Positive(actor_s* actor, const actor_fields_s* field)
{
    const float value = Scr_GetFloat(0, G_SCRIPT);
    if (value < 0.0f)
    {
        StoreMember<float>(actor, field->ofs, 0.0f);
        Scr_ErrorF(G_SCRIPT, "actor field %s clamped from %g to 0\n", field->name, value);
        return;
    }
    StoreMember<float>(actor, field->ofs, value);
}

// Both ends are handled like the lower one above: 1.5 is stored as 1 and -0.5 as 0, and the script
// gets an error naming the value it gave.
void ActorScr_Clamp_0_1(actor_s* actor, const actor_fields_s* field)
{
    const float value = Scr_GetFloat(0, G_SCRIPT);
    if (value > 1.0f)
    {
        StoreMember<float>(actor, field->ofs, 1.0f);
        Scr_ErrorF(G_SCRIPT, "actor field %s clamped from %g to 1\n", field->name, value);
        return;
    }
    if (value < 0.0f)
    {
        StoreMember<float>(actor, field->ofs, 0.0f);
        Scr_ErrorF(G_SCRIPT, "actor field %s clamped from %g to 0\n", field->name, value);
        return;
    }
    StoreMember<float>(actor, field->ofs, value);
}

// Changes the goal set by script, not codeGoal, which is the one the movement code measures
// against.
void ActorScr_SetGoalRadius(actor_s* actor, const actor_fields_s* field)
{
    const float radius = Scr_GetFloat(0, G_SCRIPT);
    if (radius < 0.0f)
        Scr_ParamError(0, "radius must be >= 0", G_SCRIPT);
    Actor_SetGoalRadius(&actor->scriptGoal, radius);
}

void ActorScr_SetGoalHeight(actor_s* actor, const actor_fields_s* field)
{
    Actor_SetGoalHeight(&actor->scriptGoal, Scr_GetFloat(0, G_SCRIPT));
}

// Scripts give seconds while the member holds milliseconds: 2.5 is stored as 2500, and the getter
// below turns it back into 2.5. Cmd_AI_DisplayValue and Cmd_AI_SetValue make the same conversion.
void ActorScr_SetTime(actor_s* actor, const actor_fields_s* field)
{
    StoreMember<int32_t>(actor, field->ofs, SecondsToMs(Scr_GetFloat(0, G_SCRIPT)));
}

void ActorScr_GetTime(actor_s* actor, const actor_fields_s* field)
{
    Scr_AddFloat(float(LoadMember<int32_t>(actor, field->ofs)) * 0.001f, G_SCRIPT);
}

void ActorScr_SetWeapon(actor_s* actor, const actor_fields_s* field)
{
    const char* name = Scr_GetString(0, G_SCRIPT);
    const unsigned int weapon = G_GetWeaponIndexForName(name);
    // Index 0 means that no weapon of that name is known.
    if (!weapon)
        Scr_ParamError(0, va("Can't find weapon [%s].  It probably needs to be precached.", name), G_SCRIPT);
    StoreMember<int32_t>(actor, field->ofs, int32_t(weapon));
}

// Returns null for 0 and for negative numbers, which the cast to unsigned would otherwise turn
// into huge indices. The console relies on this to refuse bad weapon numbers.
const WeaponDef* ActorWeaponDef(int weapon)
{
    return weapon > 0 ? BG_GetWeaponDef(unsigned(weapon)) : nullptr;
}

// An actor without a grenade weapon adds no value for the script. The other getters with a
// condition behave the same way when they have nothing to show.
void ActorScr_GetWeapon(actor_s* actor, const actor_fields_s* field)
{
    if (const WeaponDef* def = ActorWeaponDef(LoadMember<int32_t>(actor, field->ofs)))
        Scr_AddString(def->szInternalName, G_SCRIPT);
}

// The member is a number, so its name is looked up; type 0 adds nothing.
void ActorScr_GetGroundType(actor_s* actor, const actor_fields_s* field)
{
    if (actor->Physics.iSurfaceType)
        Scr_AddString(Com_SurfaceTypeToName(actor->Physics.iSurfaceType), G_SCRIPT);
}

// The pose is accepted only if it agrees with the prone system: "prone" needs a prone goal, and
// another pose needs none. Asking for prone while the goal is not prone reports that EnterProne
// was not called, the reverse that ExitProne was not, and the pose stays unchanged.
void ActorScr_SetAnimPos(actor_s* actor, const actor_fields_s* field)
{
    const unsigned int pose = Scr_GetConstString(0, G_SCRIPT);
    const bool goalProne = BG_ActorGoalIsProne(&actor->ProneInfo) != 0;
    if ((pose == scr_const.prone) == goalProne)
    {
        Scr_SetString(&actor->anim_pose, pose, G_SCRIPT);
        return;
    }
    // The dialog keeps the text: the error buffer is copied, the dialog text is not.
    static char message[AI_CMD_WORD_SIZE * 2];
    Com_sprintf(message, sizeof(message),
                "entnum %d is attempting to change anim_pose from \"%s\" to \"%s\" but %s was not called",
                actor->ent->s.number, actor->anim_pose ? SL_ConvertToString(actor->anim_pose, G_SCRIPT) : "",
                SL_ConvertToString(pose, G_SCRIPT), goalProne ? "ExitProne" : "EnterProne");
    Scr_ErrorWithDialogMessage(message, message, G_SCRIPT);
}

// Undefined is how a script forgets the position. The old vector stays in the actor, but the
// cleared flag keeps the getter from showing it.
void ActorScr_SetLastEnemySightPos(actor_s* actor, const actor_fields_s* field)
{
    if (Scr_GetType(0, G_SCRIPT) == VAR_UNDEFINED)
    {
        actor->lastEnemySightPosValid = false;
        return;
    }
    Scr_GetVector(0, actor->lastEnemySightPos, G_SCRIPT);
    actor->lastEnemySightPosValid = true;
}

void ActorScr_GetLastEnemySightPos(actor_s* actor, const actor_fields_s* field)
{
    if (actor->lastEnemySightPosValid)
        Scr_AddVector(actor->lastEnemySightPos, G_SCRIPT);
}

// vFinalGoal means something only while a path exists, so without one nothing is returned.
void ActorScr_GetPathGoalPos(actor_s* actor, const actor_fields_s* field)
{
    if (Path_Exists(&actor->Path))
        Scr_AddVector(actor->Path.vFinalGoal, G_SCRIPT);
}

// Any non-zero number is stored as true. Each assignment, even of the value already held, also
// puts exposedStartTime back to the lowest int.
void ActorScr_SetFixedNode(actor_s* actor, const actor_fields_s* field)
{
    actor->fixedNode = Scr_GetInt(0, G_SCRIPT) != 0;
    actor->exposedStartTime = INT_MIN;
}

// The order must follow the numbers held in moveMode: the 0 set by Actor_Exposed_CheckLockGoal
// shows as "stop". A number outside the table gives null, which callers must handle.
const char* MoveModeName(int moveMode)
{
    static const char* const names[] = {"stop", "stop_soon", "walk", "run"};
    return moveMode >= 0 && moveMode < 4 ? names[moveMode] : nullptr;
}

void ActorScr_GetMoveMode(actor_s* actor, const actor_fields_s* field)
{
    if (const char* name = MoveModeName(actor->moveMode))
        Scr_AddString(name, G_SCRIPT);
}

// ---- the tables ----

// Bytes a member of the type takes when it is read or written by type.
constexpr size_t FieldWidth(fieldtype_t type)
{
    // These widths must match what the typed loads and stores in the console code use, because
    // CheckedOfs compares the members against them.
    switch (type)
    {
    case F_INT:
    case F_FLOAT:
        return 4;
    // Strings and models are held as 16-bit numbers, not as text pointers.
    case F_SHORT:
    case F_STRING:
    case F_MODEL:
        return 2;
    case F_BYTE:
        return 1;
    case F_VECTOR:
        return 12;
    // Handles are compact references of four bytes, unlike the plain entity, actor and sentient
    // pointers that fall to the default.
    case F_ENTHANDLE:
    case F_SENTIENTHANDLE:
        return 4;
    default:
        return sizeof(void*);
    }
}

// A member's position, refused at compile time when its width does not fit the type.
constexpr int CheckedOfs(size_t ofs, size_t size, fieldtype_t type)
{
    // Reaching a throw is not allowed in a constant expression, so a mismatch stops the build. A
    // one-byte member listed as F_INT, for example, compares 1 with 4 and is refused.
    return size == FieldWidth(type) ? int(ofs) : throw "member width differs from the field type";
}

// The member is named once and supplies both the offset and the size. The declval expression
// stands inside sizeof, so it is not evaluated and no actor is needed.
#define AIFIELD(name, member, type, setter, getter)                                                          \
    {                                                                                                        \
        name, CheckedOfs(offsetof(actor_s, member), sizeof(std::declval<actor_s&>().member), type), type,    \
            setter, getter                                                                                   \
    }
// A member read only through its own getter (its storage differs from the type the field shows).
#define AIFIELD_OWN(name, member, type, setter, getter)                                                      \
    {                                                                                                        \
        name, int(offsetof(actor_s, member)), type, setter, getter                                           \
    }
// The offset counts from the sentient, not the actor, so rows made with this must be used with the
// base that BaseForFields gives for sentientfields. They have no getter and are shown by type.
#define SENTFIELD(name, member, type, setter)                                                                \
    {                                                                                                        \
        name, CheckedOfs(offsetof(sentient_s, member), sizeof(std::declval<sentient_s&>().member), type),    \
            type, setter, nullptr                                                                            \
    }
// As above, but relative to the entity.
#define ENTFIELD(name, member, type, setter)                                                                 \
    {                                                                                                        \
        name, CheckedOfs(offsetof(gentity_s, member), sizeof(std::declval<gentity_s&>().member), type),      \
            type, setter, nullptr                                                                            \
    }

constexpr ActorFieldFunc RO = ActorScr_ReadOnly;

// The console's two actions, told apart from fields by their identity.
constexpr actor_fields_s aifield_list = {};
// Both are empty rows, yet distinct objects with distinct addresses, and the address is what
// Cmd_AI_Dispatch compares. They belong to no table, so they must not reach the display or set
// functions.
constexpr actor_fields_s aifield_delete = {};
} // namespace

// A row's position is the field number given to the script system, and ACTOR_FIELD_COUNT must
// change together with the rows. A null setter or getter leaves the access to the generic code for
// the row's type. The empty last row ends the walks by name. Note that goalpos shows codeGoal,
// while goalradius, goalheight and goalangle refer to scriptGoal.
constinit const actor_fields_s aifields[ACTOR_FIELD_COUNT + 1] = {
    AIFIELD("type", species, F_INT, ActorScr_SetSpecies, ActorScr_GetSpecies),
    AIFIELD("accuracy", accuracy, F_FLOAT, ActorScr_Clamp_0_Positive, nullptr),
    AIFIELD("lookforward", vLookForward, F_VECTOR, RO, nullptr),
    AIFIELD("lookright", vLookRight, F_VECTOR, RO, nullptr),
    AIFIELD("lookup", vLookUp, F_VECTOR, RO, nullptr),
    AIFIELD("fovcosine", fovDot, F_FLOAT, ActorScr_Clamp_0_1, nullptr),
    AIFIELD("maxsightdistsqrd", fMaxSightDistSqrd, F_FLOAT, nullptr, nullptr),
    AIFIELD("ignoreclosefoliage", ignoreCloseFoliage, F_INT, nullptr, nullptr),
    AIFIELD("followmin", iFollowMin, F_INT, nullptr, nullptr),
    AIFIELD("followmax", iFollowMax, F_INT, nullptr, nullptr),
    AIFIELD("chainfallback", chainFallback, F_SHORT, nullptr, nullptr),
    AIFIELD("interval", fInterval, F_FLOAT, nullptr, nullptr),
    AIFIELD("damagetaken", iDamageTaken, F_INT, RO, nullptr),
    AIFIELD("damagedir", damageDir, F_VECTOR, RO, nullptr),
    AIFIELD("damageyaw", iDamageYaw, F_INT, RO, nullptr),
    AIFIELD("damagelocation", damageHitLoc, F_STRING, RO, nullptr),
    AIFIELD("damageweapon", damageWeapon, F_STRING, RO, nullptr),
    AIFIELD("damagemod", damageMod, F_STRING, RO, nullptr),
    AIFIELD("proneok", bProneOK, F_INT, RO, nullptr),
    AIFIELD("walkdist", fWalkDist, F_FLOAT, nullptr, nullptr),
    AIFIELD("desiredangle", fDesiredBodyYaw, F_FLOAT, RO, nullptr),
    AIFIELD("pacifist", bPacifist, F_INT, nullptr, nullptr),
    AIFIELD("pacifistwait", iPacifistWait, F_INT, ActorScr_SetTime, ActorScr_GetTime),
    AIFIELD("ignoresuppression", ignoreSuppression, F_INT, nullptr, nullptr),
    AIFIELD("suppressionwait", suppressionWait, F_INT, nullptr, nullptr),
    AIFIELD("suppressionduration", suppressionDuration, F_INT, nullptr, nullptr),
    AIFIELD("suppressionstarttime", suppressionStartTime, F_INT, RO, nullptr),
    AIFIELD("suppressionmeter", suppressionMeter, F_FLOAT, RO, nullptr),
    AIFIELD("name", properName, F_STRING, nullptr, nullptr),
    AIFIELD("weapon", weaponName, F_STRING, nullptr, nullptr),
    AIFIELD("dontavoidplayer", bDontAvoidPlayer, F_INT, nullptr, nullptr),
    AIFIELD("grenadeawareness", grenadeAwareness, F_FLOAT, ActorScr_Clamp_0_1, nullptr),
    AIFIELD("grenade", pGrenade, F_ENTHANDLE, RO, nullptr),
    AIFIELD("grenadeweapon", iGrenadeWeaponIndex, F_INT, ActorScr_SetWeapon, ActorScr_GetWeapon),
    AIFIELD("grenadeammo", iGrenadeAmmo, F_INT, nullptr, nullptr),
    AIFIELD("grenadethrowback", bThrowbackGrenades, F_INT, nullptr, nullptr),
    AIFIELD("favoriteenemy", pFavoriteEnemy, F_SENTIENTHANDLE, nullptr, nullptr),
    AIFIELD("allowpain", allowPain, F_BYTE, nullptr, nullptr),
    AIFIELD("allowdeath", allowDeath, F_BYTE, nullptr, nullptr),
    AIFIELD("delayeddeath", delayedDeath, F_BYTE, nullptr, nullptr),
    AIFIELD("providecoveringfire", provideCoveringFire, F_BYTE, nullptr, nullptr),
    AIFIELD("useable", useable, F_BYTE, nullptr, nullptr),
    AIFIELD("ignoretriggers", ignoreTriggers, F_BYTE, nullptr, nullptr),
    AIFIELD("pushable", pushable, F_BYTE, nullptr, nullptr),
    AIFIELD("dropweapon", bDropWeapon, F_INT, nullptr, nullptr),
    AIFIELD("drawoncompass", bDrawOnCompass, F_INT, nullptr, nullptr),
    AIFIELD("activatecrosshair", bActivateCrosshair, F_INT, nullptr, nullptr),
    AIFIELD_OWN("groundtype", Physics.iSurfaceType, F_STRING, RO, ActorScr_GetGroundType),
    AIFIELD("scriptstate", scriptState, F_STRING, RO, nullptr),
    AIFIELD("lastscriptstate", lastScriptState, F_STRING, RO, nullptr),
    AIFIELD("statechangereason", stateChangeReason, F_STRING, RO, nullptr),
    AIFIELD("anim_pose", anim_pose, F_STRING, ActorScr_SetAnimPos, nullptr),
    AIFIELD("goalradius", scriptGoal.radius, F_FLOAT, ActorScr_SetGoalRadius, nullptr),
    AIFIELD("goalheight", scriptGoal.height, F_FLOAT, ActorScr_SetGoalHeight, nullptr),
    AIFIELD("goalpos", codeGoal.pos, F_VECTOR, RO, nullptr),
    AIFIELD("ignoreforfixednodesafecheck", ignoreForFixedNodeSafeCheck, F_BYTE, nullptr, nullptr),
    AIFIELD("fixednode", fixedNode, F_BYTE, ActorScr_SetFixedNode, nullptr),
    AIFIELD("fixednodesaferadius", fixedNodeSafeRadius, F_FLOAT, ActorScr_Clamp_0_Positive, nullptr),
    AIFIELD("pathgoalpos", Path.vFinalGoal, F_VECTOR, RO, ActorScr_GetPathGoalPos),
    AIFIELD("stopanimdistsq", Path.pathEndAnimDistSq, F_FLOAT, nullptr, nullptr),
    AIFIELD("lastenemysightpos", lastEnemySightPos, F_VECTOR, ActorScr_SetLastEnemySightPos,
            ActorScr_GetLastEnemySightPos),
    AIFIELD("pathenemylookahead", pathEnemyLookahead, F_FLOAT, nullptr, nullptr),
    AIFIELD("pathenemyfightdist", pathEnemyFightDist, F_FLOAT, nullptr, nullptr),
    AIFIELD("meleeattackdist", meleeAttackDist, F_FLOAT, nullptr, nullptr),
    AIFIELD("chainnode", pDesiredChainPos, F_PATHNODE, RO, nullptr),
    AIFIELD_OWN("movemode", moveMode, F_STRING, RO, ActorScr_GetMoveMode),
    AIFIELD("safetochangescript", safeToChangeScript, F_BYTE, nullptr, nullptr),
    AIFIELD("keepclaimednode", keepClaimedNode, F_BYTE, nullptr, nullptr),
    AIFIELD("keepclaimednodeingoal", keepClaimedNodeInGoal, F_BYTE, nullptr, nullptr),
    AIFIELD("keepnodeduringscriptedanim", keepNodeDuringScriptedAnim, F_BYTE, nullptr, nullptr),
    AIFIELD("nododgemove", noDodgeMove, F_BYTE, nullptr, nullptr),
    AIFIELD("leanamount", leanAmount, F_FLOAT, nullptr, nullptr),
    AIFIELD("badplaceawareness", badPlaceAwareness, F_FLOAT, ActorScr_Clamp_0_1, nullptr),
    AIFIELD("goodshootpos", goodShootPos, F_VECTOR, nullptr, nullptr),
    AIFIELD("goodshootposvalid", goodShootPosValid, F_INT, nullptr, nullptr),
    AIFIELD("throwbackgrenadekilledoriginalowner", throwBackGrenadeKilledOriginalOwner, F_ENTHANDLE, nullptr,
            nullptr),
    AIFIELD("flashbangimmunity", flashBangImmunity, F_INT, nullptr, nullptr),
    AIFIELD("lookaheaddir", Path.lookaheadDir, F_VECTOR, RO, nullptr),
    AIFIELD("lookaheaddist", Path.fLookaheadDist, F_FLOAT, RO, nullptr),
    AIFIELD("exposedduration", exposedDuration, F_INT, nullptr, nullptr),
    AIFIELD("requestarrivalnotify", arrivalInfo.arrivalNotifyRequested, F_INT, nullptr, nullptr),
    AIFIELD("engagemindist", engageMinDist, F_FLOAT, RO, nullptr),
    AIFIELD("engageminfalloffdist", engageMinFalloffDist, F_FLOAT, RO, nullptr),
    AIFIELD("engagemaxdist", engageMaxDist, F_FLOAT, RO, nullptr),
    AIFIELD("engagemaxfalloffdist", engageMaxFalloffDist, F_FLOAT, RO, nullptr),
    AIFIELD("finalaccuracy", debugLastAccuracy, F_FLOAT, RO, nullptr),
    AIFIELD("goalangle", scriptGoal.ang, F_VECTOR, RO, nullptr),
    {},
};

// Used here by the console command. The read-only setter in these rows works as the marker that
// Cmd_AI_SetValue tests; the rows themselves are read and written by type.
constinit const actor_fields_s sentientfields[] = {
    SENTFIELD("threatbias", iThreatBias, F_INT, nullptr),
    SENTFIELD("node", pClaimedNode, F_PATHNODE, RO),
    SENTFIELD("prevnode", pPrevClaimedNode, F_PATHNODE, RO),
    SENTFIELD("enemy", targetEnt, F_ENTHANDLE, RO),
    SENTFIELD("syncedmeleetarget", syncedMeleeEnt, F_ENTHANDLE, nullptr),
    SENTFIELD("ignoreme", bIgnoreMe, F_BYTE, nullptr),
    SENTFIELD("ignoreall", bIgnoreAll, F_BYTE, nullptr),
    SENTFIELD("maxvisibledist", maxVisibleDist, F_FLOAT, nullptr),
    {},
};

// Offsets count from the entity. Its fields are searched last, after those of the actor and the
// sentient.
constinit const actor_fields_s entfields[] = {
    ENTFIELD("health", health, F_INT, nullptr),
    ENTFIELD("maxhealth", maxHealth, F_INT, nullptr),
    ENTFIELD("targetname", targetname, F_STRING, nullptr),
    ENTFIELD("classname", classname, F_STRING, RO),
    ENTFIELD("spawnflags", spawnflags, F_INT, nullptr),
    ENTFIELD("model", model, F_MODEL, RO),
    ENTFIELD("takedamage", takedamage, F_BYTE, nullptr),
    {},
};

#undef AIFIELD
#undef AIFIELD_OWN
#undef SENTFIELD
#undef ENTFIELD

static_assert(sizeof(aifields) / sizeof(aifields[0]) == ACTOR_FIELD_COUNT + 1);

// ---- script access ----

void GScr_AddFieldsForActor()
{
    // Registers the row number, not the byte offset. The ENTFIELD_ACTOR bits mark it as an actor
    // field among the entity fields and must be removed again before the number reaches the two
    // functions below.
    for (int i = 0; aifields[i].name; ++i)
        Scr_AddClassField(CLASS_NUM_ENTITY, aifields[i].name, unsigned(i) | ENTFIELD_ACTOR, G_SCRIPT);
}

// Despite its name, offset is a row number in aifields. A row's own setter takes precedence, since
// it checks or converts; otherwise the value is stored by type at the row's byte position.
void Scr_SetActorField(actor_s* actor, int offset, scriptInstance_t inst)
{
    // Field numbers come from GScr_AddFieldsForActor, never from a script.
    assert(offset >= 0 && offset < ACTOR_FIELD_COUNT);
    const actor_fields_s* field = &aifields[offset];
    if (field->setter)
        field->setter(actor, field);
    else
        Scr_SetGenericField(reinterpret_cast<unsigned char*>(actor), field->type, field->ofs, inst, 0);
}

// The counterpart for reading. Fields whose raw member would mislead, such as times held in
// milliseconds, have a getter that goes before the generic code.
void Scr_GetActorField(actor_s* actor, int offset, scriptInstance_t inst)
{
    assert(offset >= 0 && offset < ACTOR_FIELD_COUNT);
    const actor_fields_s* field = &aifields[offset];
    if (field->getter)
        field->getter(actor, field);
    else
        Scr_GetGenericField(reinterpret_cast<unsigned char*>(actor), field->type, field->ofs, inst, 0);
}

// Compares without regard to case and returns the first match, or null when the walk reaches the
// unnamed row. A table without that row would be overrun.
const actor_fields_s* FindFieldForName(const actor_fields_s* table, const char* name)
{
    for (const actor_fields_s* field = table; field->name; ++field)
    {
        if (!I_stricmp(field->name, name))
            return field;
    }
    return nullptr;
}

// Gives the record that a table's byte offsets count from. Tables are told apart by address, so
// pass the start of one of the three, not a row inside it; something else ends in an error.
void* BaseForFields(actor_s* actor, const actor_fields_s* table)
{
    if (table == aifields)
        return actor;
    if (table == sentientfields)
        return actor->sentient;
    if (table == entfields)
        return actor->ent;
    // The literal is split on purpose: a hex escape takes in as many hex digits as follow, and the
    // B of the function's name is one.
    Com_Error(ERR_DROP, "\x15"
                        "BaseForFields: invalid fields[]");
    return nullptr;
}

// ---- the "ai" command ----

namespace
{
// The table a row of one of the three belongs to.
const actor_fields_s* TableOfField(const actor_fields_s* field)
{
    // A row does not know its table, so each table is measured up to its unnamed row and the row's
    // address is tested against that span. The two console actions lie in none of them and give
    // null.
    for (const actor_fields_s* table : {aifields, sentientfields, entfields})
    {
        const actor_fields_s* end = table;
        while (end->name)
            ++end;
        if (field >= table && field < end)
            return table;
    }
    return nullptr;
}

// The word shown in the usage text. Null marks a type without a word, and PrintFieldUsage leaves
// such fields out.
const char* FieldTypeWord(fieldtype_t type)
{
    switch (type)
    {
    case F_INT:
        return "int";
    case F_SHORT:
        return "short";
    case F_BYTE:
        return "byte";
    case F_FLOAT:
        return "float";
    case F_STRING:
    case F_MODEL:
        return "string";
    case F_VECTOR:
        return "vector";
    case F_ENTITY:
    case F_ENTHANDLE:
        return "entnum";
    case F_ACTOR:
        return "actor";
    case F_SENTIENT:
    case F_SENTIENTHANDLE:
        return "sentient";
    case F_CLIENT:
        return "clientnum";
    case F_PATHNODE:
        return "pathnode";
    case F_ACTORGROUP:
        return "actorgroup";
    default:
        return nullptr;
    }
}

void PrintFieldUsage(const actor_fields_s* table)
{
    for (const actor_fields_s* field = table; field->name; ++field)
    {
        if (const char* word = FieldTypeWord(field->type))
            Com_Printf(CON_CHANNEL_DONT_FILTER, "^5  %-20s: %s\n", field->name, word);
    }
}

void Cmd_AI_PrintUsage()
{
    // Also printed when a word count, entity number or field name is not accepted, before the
    // specific error where there is one.
    Com_Printf(CON_CHANNEL_DONT_FILTER,
               "^5USAGE: ai (!)target field (value), or ai (!) target [list/delete]\n");
    Com_Printf(CON_CHANNEL_DONT_FILTER,
               "^5target can be an entity number, a targetname, an entity classname,\n    "
               "'all', 'axis', 'allies', or 'neutral'\n");
    Com_Printf(CON_CHANNEL_DONT_FILTER,
               "^5if ! immediately precedes target, it uses AI that don't match target\n");
    Com_Printf(CON_CHANNEL_DONT_FILTER, "^5field can be one of:\n");
    PrintFieldUsage(aifields);
    PrintFieldUsage(sentientfields);
    PrintFieldUsage(entfields);
}

// Index 0 means that no string is set and must not be shown as text.
const char* StringOrUndefined(unsigned int value)
{
    return value ? SL_ConvertToString(value, G_SCRIPT) : "<undefined>";
}

// The entity a reference member of the type designates, or null.
const gentity_s* ReferredEntity(const void* base, const actor_fields_s* field)
{
    // Brings the five kinds of reference down to an entity, so the display needs one case for
    // them. Handles are resolved through their own methods, pointers are followed after a null
    // check, and other types give null.
    switch (field->type)
    {
    case F_ENTITY:
        return LoadMember<const gentity_s*>(base, field->ofs);
    case F_ENTHANDLE:
        return LoadMember<EntHandle>(base, field->ofs).ent();
    case F_ACTOR:
    {
        const actor_s* actor = LoadMember<const actor_s*>(base, field->ofs);
        return actor ? actor->ent : nullptr;
    }
    case F_SENTIENT:
    {
        const sentient_s* sentient = LoadMember<const sentient_s*>(base, field->ofs);
        return sentient ? sentient->ent : nullptr;
    }
    case F_SENTIENTHANDLE:
    {
        const sentient_s* sentient = LoadMember<SentientHandle>(base, field->ofs).sentient();
        return sentient ? sentient->ent : nullptr;
    }
    default:
        return nullptr;
    }
}

// Prints one field of one actor. Fields whose stored form differs from what scripts see are
// recognised by their getter and handled first; the rest are printed by type, read with the
// member's exact width.
void Cmd_AI_DisplayValue(actor_s* actor, const actor_fields_s* field)
{
    const void* base = BaseForFields(actor, TableOfField(field));
    const int num = actor->ent->s.number;
    const char* name = field->name;
    // Shown in seconds as in scripts, so a stored 2500 prints as 2.5.
    if (field->getter == ActorScr_GetTime)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "ent %i: %s = %g\n", num, name,
                   double(float(LoadMember<int32_t>(base, field->ofs)) * 0.001f));
        return;
    }
    // These members are not script strings: they show the names their getters give.
    if (field->getter == ActorScr_GetGroundType || field->getter == ActorScr_GetMoveMode)
    {
        // The getters push their result to the script system and cannot be called from the
        // console, so the names are looked up here directly. Without a name, the text is the
        // undefined marker.
        const char* text =
            field->getter == ActorScr_GetMoveMode
                ? MoveModeName(actor->moveMode)
                : (actor->Physics.iSurfaceType ? Com_SurfaceTypeToName(actor->Physics.iSurfaceType)
                                               : nullptr);
        Com_Printf(CON_CHANNEL_DONT_FILTER, "ent %i: %s = %s\n", num, name, text ? text : "<undefined>");
        return;
    }
    switch (field->type)
    {
    case F_INT:
        Com_Printf(CON_CHANNEL_DONT_FILTER, "ent %i: %s = %i\n", num, name,
                   LoadMember<int32_t>(base, field->ofs));
        break;
    case F_SHORT:
        Com_Printf(CON_CHANNEL_DONT_FILTER, "ent %i: %s = %i\n", num, name,
                   int(LoadMember<int16_t>(base, field->ofs)));
        break;
    // Read as unsigned, so the value prints in the range 0 to 255.
    case F_BYTE:
        Com_Printf(CON_CHANNEL_DONT_FILTER, "ent %i: %s = %i\n", num, name,
                   int(LoadMember<uint8_t>(base, field->ofs)));
        break;
    case F_FLOAT:
        Com_Printf(CON_CHANNEL_DONT_FILTER, "ent %i: %s = %g\n", num, name,
                   double(LoadMember<float>(base, field->ofs)));
        break;
    case F_STRING:
        Com_Printf(CON_CHANNEL_DONT_FILTER, "ent %i: %s = %s\n", num, name,
                   StringOrUndefined(LoadMember<uint16_t>(base, field->ofs)));
        break;
    case F_VECTOR:
    {
        float v[3];
        std::memcpy(v, static_cast<const unsigned char*>(base) + field->ofs, sizeof(v));
        Com_Printf(CON_CHANNEL_DONT_FILTER, "ent %i: %s = %g %g %g\n", num, name, double(v[0]), double(v[1]),
                   double(v[2]));
        break;
    }
    case F_ENTITY:
    case F_ENTHANDLE:
    case F_ACTOR:
    case F_SENTIENT:
    case F_SENTIENTHANDLE:
        // The number and targetname identify the referred entity; a reference to nothing prints as
        // null.
        if (const gentity_s* ent = ReferredEntity(base, field))
            Com_Printf(CON_CHANNEL_DONT_FILTER, "ent %i: %s = %i (targetname %s)\n", num, name, ent->s.number,
                       StringOrUndefined(ent->targetname));
        else
            Com_Printf(CON_CHANNEL_DONT_FILTER, "ent %i: %s = (null)\n", num, name);
        break;
    case F_CLIENT:
        if (const gclient_s* client = LoadMember<const gclient_s*>(base, field->ofs))
            Com_Printf(CON_CHANNEL_DONT_FILTER, "ent %i: %s = client %i\n", num, name,
                       int(client - level.clients));
        else
            Com_Printf(CON_CHANNEL_DONT_FILTER, "ent %i: %s = (null)\n", num, name);
        break;
    case F_PATHNODE:
        if (const pathnode_t* node = LoadMember<const pathnode_t*>(base, field->ofs))
            Com_Printf(CON_CHANNEL_DONT_FILTER, "ent %i: %s = node %i\n", num, name,
                       Path_ConvertNodeToIndex(node));
        else
            Com_Printf(CON_CHANNEL_DONT_FILTER, "ent %i: %s = (null)\n", num, name);
        break;
    case F_MODEL:
    {
        // The member holds a model number, which first becomes a script string and then text; 0
        // from the first step prints as an empty string.
        const unsigned int model = G_ModelName(LoadMember<uint16_t>(base, field->ofs));
        Com_Printf(CON_CHANNEL_DONT_FILTER, "ent %i: %s = %s\n", num, name,
                   model ? SL_ConvertToString(model, G_SCRIPT) : "");
        break;
    }
    default:
        break;
    }
}

// Whether a console value may be written raw into a field whose script setter checks or converts it; a
// refused value is reported and nothing changes.
bool Cmd_AI_ValueInRange(const actor_fields_s* field, const char* word, int intValue, float floatValue)
{
    // Starts as accepted, so a field whose setter is not named below passes unchecked. A new
    // setter with limits needs its own line here, because the console does not call setters.
    bool ok = true;
    if (field->setter == ActorScr_SetSpecies)
        ok = intValue >= 0 && intValue < MAX_AI_SPECIES;
    else if (field->setter == ActorScr_Clamp_0_Positive)
        ok = floatValue >= 0.0f;
    else if (field->setter == ActorScr_Clamp_0_1)
        ok = floatValue >= 0.0f && floatValue <= 1.0f;
    else if (field->setter == ActorScr_SetWeapon)
        ok = ActorWeaponDef(intValue) != nullptr;
    else if (field->setter == ActorScr_SetFixedNode)
        ok = intValue == 0 || intValue == 1;
    // The text as typed is printed, not the number read from it, so the user also sees words that
    // did not parse as meant.
    if (!ok)
        Com_PrintError(CON_CHANNEL_DONT_FILTER, "%s is out of range for %s\n", word, field->name);
    return ok;
}

// Stores a value typed at the console. Script setters read their value from the script system and
// cannot be used here, so their conversions and limits are repeated. Words 0 to 2 are the command,
// target and field; the value begins at word 3.
void Cmd_AI_SetValue(actor_s* actor, const actor_fields_s* field)
{
    // Checked before anything else, so no read-only field of the three tables can be written from
    // here.
    if (field->setter == ActorScr_ReadOnly)
    {
        Com_PrintError(CON_CHANNEL_DONT_FILTER, "%s is read-only\n", field->name);
        return;
    }
    const int argc = SV_Cmd_Argc();
    char word[AI_CMD_WORD_SIZE];
    SV_Cmd_ArgvBuffer(3, word, sizeof(word));
    void* base = BaseForFields(actor, TableOfField(field));
    // Typed in seconds and stored in milliseconds, as from a script. It must come before the
    // switch, whose F_INT case would store the number as typed.
    if (field->setter == ActorScr_SetTime)
    {
        if (argc != 4)
        {
            Cmd_AI_PrintUsage();
            return;
        }
        StoreMember<int32_t>(base, field->ofs, SecondsToMs(float(std::atof(word))));
        return;
    }
    // Goes through Actor_SetGoalRadius like the script setter, and a negative radius is refused
    // with a message instead of a script error.
    if (field->setter == ActorScr_SetGoalRadius)
    {
        if (argc != 4)
        {
            Cmd_AI_PrintUsage();
            return;
        }
        const float radius = float(std::atof(word));
        if (radius < 0.0f)
        {
            Com_PrintError(CON_CHANNEL_DONT_FILTER, "%s is out of range for %s\n", word, field->name);
            return;
        }
        Actor_SetGoalRadius(&actor->scriptGoal, radius);
        return;
    }
    switch (field->type)
    {
    case F_INT:
    case F_SHORT:
    case F_BYTE:
    case F_FLOAT:
    {
        if (argc != 4)
        {
            Cmd_AI_PrintUsage();
            return;
        }
        // The word is read both ways, since the range check looks at the integer or the float
        // depending on the field. Text that is no number reads as 0.
        const int intValue = std::atoi(word);
        const float floatValue = float(std::atof(word));
        if (!Cmd_AI_ValueInRange(field, word, intValue, floatValue))
            return;
        if (field->type == F_INT)
            StoreMember<int32_t>(base, field->ofs, intValue);
        else if (field->type == F_SHORT)
            StoreMember<int16_t>(base, field->ofs, int16_t(intValue));
        else if (field->type == F_BYTE)
            StoreMember<uint8_t>(base, field->ofs, uint8_t(intValue));
        else
            StoreMember<float>(base, field->ofs, floatValue);
        break;
    }
    case F_VECTOR:
    {
        // Command, target and field plus three components make six words.
        if (argc != 6)
        {
            Cmd_AI_PrintUsage();
            return;
        }
        // The components are gathered here first and the member is written in one go, so it is not
        // left half changed while words are being read.
        float v[3];
        for (int i = 0; i < 3; ++i)
        {
            SV_Cmd_ArgvBuffer(3 + i, word, sizeof(word));
            v[i] = float(std::atof(word));
        }
        std::memcpy(static_cast<unsigned char*>(base) + field->ofs, v, sizeof(v));
        break;
    }
    // Strings and references are refused with a message; the console offers no way to name their
    // targets.
    case F_STRING:
    case F_ENTITY:
    case F_ENTHANDLE:
    case F_ACTOR:
    case F_SENTIENT:
    case F_SENTIENTHANDLE:
    case F_CLIENT:
    case F_PATHNODE:
    case F_MODEL:
    case F_ACTORGROUP:
        Com_Printf(CON_CHANNEL_DONT_FILTER, "cannot set from console\n");
        break;
    default:
        break;
    }
}

void Cmd_AI_DisplayInfo(actor_s* actor)
{
    const gentity_s* ent = actor->ent;
    Com_Printf(CON_CHANNEL_DONT_FILTER, "ent %i (%-7s) %-24s", ent->s.number,
               Sentient_NameForTeam(actor->sentient->eTeam), StringOrUndefined(ent->classname));
    if (ent->targetname)
        Com_Printf(CON_CHANNEL_DONT_FILTER, " targetname %s", SL_ConvertToString(ent->targetname, G_SCRIPT));
    Com_Printf(CON_CHANNEL_DONT_FILTER, "\n");
}

void Cmd_AI_Delete(actor_s* actor)
{
    // The delayed form matters: the loops that dispatch to this function take the next actor from
    // the current one afterwards.
    G_FreeEntityDelay(actor->ent);
}

// Carries out the command for one matching actor. The two actions are tested first, by address.
// After that the word count decides: three words show the field, more set it.
void Cmd_AI_Dispatch(actor_s* actor, const actor_fields_s* field)
{
    if (field == &aifield_list)
        Cmd_AI_DisplayInfo(actor);
    else if (field == &aifield_delete)
        Cmd_AI_Delete(actor);
    else if (SV_Cmd_Argc() == 3)
        Cmd_AI_DisplayValue(actor, field);
    else
        Cmd_AI_SetValue(actor, field);
}

// Treats the target as an entity number. Inverted, it goes through the actors and skips the one
// with that number, so a number belonging to no actor selects them all and needs no range check.
void Cmd_AI_EntityNumber(const char* word, bool invert, const actor_fields_s* field)
{
    // Long digit runs are not wrapped into a valid number.
    const long parsed = std::strtol(word, nullptr, 10);
    // Without the cap, 4294967297 could be cut down to 1 and hit a real entity. Capped, it fails
    // the range check below.
    const int number = parsed > INT_MAX ? INT_MAX : int(parsed);
    if (invert)
    {
        for (actor_s* actor = Actor_FirstActor(-1); actor; actor = Actor_NextActor(actor, -1))
        {
            if (actor->ent->s.number != number)
                Cmd_AI_Dispatch(actor, field);
        }
        return;
    }
    // Must come before the array access on the way to the actor.
    if (number < 0 || number >= MAX_GENTITIES)
    {
        Cmd_AI_PrintUsage();
        Com_PrintError(CON_CHANNEL_DONT_FILTER, "%i is not a valid entity number\n", number);
        return;
    }
    // A valid number may belong to something other than an actor, which has none to point to.
    actor_s* actor = g_entities[number].actor;
    if (!actor)
    {
        Cmd_AI_PrintUsage();
        Com_PrintError(CON_CHANNEL_DONT_FILTER, "entity number %i is not an actor\n", number);
        return;
    }
    Cmd_AI_Dispatch(actor, field);
}

// teamFlags holds one bit per team, and the same mask must go to both calls so that the walk stays
// on the chosen teams. A mask of -1 takes in all of them.
void Cmd_AI_Team(int teamFlags, const actor_fields_s* field)
{
    for (actor_s* actor = Actor_FirstActor(teamFlags); actor; actor = Actor_NextActor(actor, teamFlags))
        Cmd_AI_Dispatch(actor, field);
}

void Cmd_AI_Name(const char* word, bool invert, const actor_fields_s* field)
{
    // A word beginning with "actor_" is taken as a classname, anything else as a targetname. An
    // actor whose targetname starts that way cannot be reached by it.
    const bool byClassname = !I_strnicmp(word, "actor_", 6);
    // The word becomes a script string so that entities can be compared by index. This takes a
    // reference, which is given back after the loop.
    const unsigned int name = SL_GetString(word, 0, G_SCRIPT);
    for (actor_s* actor = Actor_FirstActor(-1); actor; actor = Actor_NextActor(actor, -1))
    {
        const gentity_s* ent = actor->ent;
        const bool match = (byClassname ? ent->classname : ent->targetname) == name;
        // True for a match without "!" and for a mismatch with it.
        if (match != invert)
            Cmd_AI_Dispatch(actor, field);
    }
    // Released after the walk, because the comparisons depend on the index staying valid.
    SL_RemoveRefToString(G_SCRIPT, name);
}
} // namespace

// Entry of the "ai" command. The field or action is resolved first, then the target, so an unknown
// field is reported before an actor is touched. The target is tried as a number, then as a team
// word, and finally as a name.
void Cmd_AI_f()
{
    COM_TRACE_CALL();
    // The command's own name counts as a word, so this asks for a target and a field or action.
    if (SV_Cmd_Argc() < 3)
    {
        Cmd_AI_PrintUsage();
        return;
    }
    char target[AI_CMD_WORD_SIZE];
    char fieldName[AI_CMD_WORD_SIZE];
    SV_Cmd_ArgvBuffer(1, target, sizeof(target));
    SV_Cmd_ArgvBuffer(2, fieldName, sizeof(fieldName));

    const actor_fields_s* field = nullptr;
    if (!I_stricmp(fieldName, "list"))
        field = &aifield_list;
    else if (!I_stricmp(fieldName, "delete"))
        field = &aifield_delete;
    else
    {
        // The actor's table is searched first, then the sentient's, then the entity's, so an
        // earlier table would hide the same name in a later one.
        field = FindFieldForName(aifields, fieldName);
        if (!field)
            field = FindFieldForName(sentientfields, fieldName);
        if (!field)
            field = FindFieldForName(entfields, fieldName);
        if (!field)
        {
            Cmd_AI_PrintUsage();
            Com_PrintError(CON_CHANNEL_DONT_FILTER, "%s is not an actor or entity field\n", fieldName);
            return;
        }
    }

    const char* word = target;
    // The mark is stripped here, and the rest of the command sees the bare target and the flag.
    const bool invert = word[0] == '!';
    if (invert)
        ++word;
    // One leading digit is enough, so a targetname that starts with a digit is read as a number.
    // The cast keeps characters above 127 from reaching isdigit as negative values.
    if (std::isdigit(static_cast<unsigned char>(word[0])))
    {
        Cmd_AI_EntityNumber(word, invert, field);
        return;
    }
    static const std::pair<const char*, int> teams[] = {
        {"all", -1},
        {"axis", 1 << TEAM_AXIS},
        {"allies", 1 << TEAM_ALLIES},
        {"neutral", 1 << TEAM_NEUTRAL},
    };
    for (const auto& [teamWord, mask] : teams)
    {
        if (!I_stricmp(word, teamWord))
        {
            // Inverting the mask picks the other teams: "!axis" clears the axis bit and sets the
            // rest, and "!all" turns -1 into 0, which leaves no team.
            Cmd_AI_Team(invert ? ~mask : mask, field);
            return;
        }
    }
    // Words that are neither numbers nor team words end up here. A name that matches no actor does
    // nothing and prints nothing.
    Cmd_AI_Name(word, invert, field);
}
