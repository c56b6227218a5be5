// The sentients' script interface: their fields on entities (team, biases, enemy, node, flags), their
// methods (closest enemy distance, threat-bias group) and the threat-bias group functions.
#include "ai/actor_local.h"
#include "ai/ai_scr_fields.h"
#include "ai/ai_sentient.h"
#include "ai/ai_threat.h"
#include "ai/sentient_local.h"
#include "game/g_scr_entity.h"
#include "game/g_spawn.h"
#include "game_script/gscr_entity_ref.h"
#include "script/scr_array.h"
#include "script/scr_error.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"

#include <cassert>
#include <cstddef>
#include <cstring>
#include <strings.h>

namespace
{
constexpr scriptInstance_t G_SCRIPT = SCRIPTINSTANCE_SERVER;

// Declared ahead because the function type below takes a pointer to it.
struct sentient_fields_s;
using SentientFieldFunc = void (*)(sentient_s* sentient, const sentient_fields_s* field);

// One sentient field: the member it stands for and, where a plain copy by type is not enough, its own
// setter or getter (null: the generic copy).
struct sentient_fields_s
{
    const char* name;
    // Byte offset of the member in sentient_s, used by the generic copy.
    int ofs;
    // Tells the generic copy how to convert the member, so it must agree with the member's real
    // type and size. It has no effect where an own setter or getter takes over.
    fieldtype_t type;
    SentientFieldFunc setter;
    SentientFieldFunc getter;
};

// Stands in the setter column of fields that scripts may read but not write. It raises the error
// and leaves the member as it was.
void SentientScr_ReadOnly(sentient_s* sentient, const sentient_fields_s* field)
{
    Scr_ErrorF(G_SCRIPT, "sentient property '%s' is read-only", field->name);
}

// Compares without regard to case and writes eTeam directly. An unknown name raises the error and
// changes nothing; "dead" is not accepted, although the getter can return it.
void SentientScr_SetTeam(sentient_s* sentient, const sentient_fields_s* field)
{
    const char* name = Scr_GetString(0, G_SCRIPT);
    if (!strcasecmp(name, "axis"))
        sentient->eTeam = TEAM_AXIS;
    else if (!strcasecmp(name, "allies"))
        sentient->eTeam = TEAM_ALLIES;
    else if (!strcasecmp(name, "neutral"))
        sentient->eTeam = TEAM_NEUTRAL;
    else
        Scr_ErrorF(G_SCRIPT, "unknown team '%s', should be axis, allies, or neutral\n", name);
}

// For TEAM_FREE no value is pushed, so the script does not receive the table's "invalid" name.
void SentientScr_GetTeam(sentient_s* sentient, const sentient_fields_s* field)
{
    if (sentient->eTeam == TEAM_FREE)
        return;
    Scr_AddString(Sentient_NameForTeam(sentient->eTeam), G_SCRIPT);
}

#define SENTIENT_OFS(member) static_cast<int>(offsetof(sentient_s, member))

// A field's position is its number: GScr_AddFieldsForSentient registers the index and the set and
// get functions look it up again, so "node" is field 4. The row with the null name ends the
// registration loop and must stay last.
const sentient_fields_s sentientScriptFields[] = {
    {"team", SENTIENT_OFS(eTeam), F_INT, SentientScr_SetTeam, SentientScr_GetTeam},
    {"threatbias", SENTIENT_OFS(iThreatBias), F_INT, nullptr, nullptr},
    {"threatbiasgroup", SENTIENT_OFS(iThreatBiasGroupIndex), F_INT, SentientScr_ReadOnly, nullptr},
    {"attacker", SENTIENT_OFS(lastAttacker), F_ENTITY, SentientScr_ReadOnly, nullptr},
    {"node", SENTIENT_OFS(pClaimedNode), F_PATHNODE, SentientScr_ReadOnly, nullptr},
    {"prevnode", SENTIENT_OFS(pPrevClaimedNode), F_PATHNODE, SentientScr_ReadOnly, nullptr},
    {"enemy", SENTIENT_OFS(targetEnt), F_ENTHANDLE, SentientScr_ReadOnly, nullptr},
    {"syncedmeleetarget", SENTIENT_OFS(syncedMeleeEnt), F_ENTHANDLE, nullptr, nullptr},
    {"ignoreme", SENTIENT_OFS(bIgnoreMe), F_BYTE, nullptr, nullptr},
    {"ignoreall", SENTIENT_OFS(bIgnoreAll), F_BYTE, nullptr, nullptr},
    {"maxvisibledist", SENTIENT_OFS(maxVisibleDist), F_FLOAT, nullptr, nullptr},
    {"attackeraccuracy", SENTIENT_OFS(attackerAccuracy), F_FLOAT, nullptr, nullptr},
    {"ignorerandombulletdamage", SENTIENT_OFS(ignoreRandomBulletDamage), F_BYTE, nullptr, nullptr},
    {"turretinvulnerability", SENTIENT_OFS(turretInvulnerability), F_BYTE, nullptr, nullptr},
    {"inmeleecharge", SENTIENT_OFS(bInMeleeCharge), F_BYTE, nullptr, nullptr},
    {nullptr, 0, F_INT, nullptr, nullptr},
};

#undef SENTIENT_OFS

// Leaves out the closing row: 16 rows give 15 fields, numbered 0 to 14.
constexpr int SENTIENT_FIELD_COUNT =
    static_cast<int>(sizeof(sentientScriptFields) / sizeof(sentientScriptFields[0])) - 1;

const sentient_fields_s& SentientScr_Field(int offset)
{
    // Field numbers come from GScr_AddFieldsForSentient, never from a script.
    assert(offset >= 0 && offset < SENTIENT_FIELD_COUNT);
    return sentientScriptFields[offset];
}

// The threat-bias group named by script parameter index; the script error for a name no group has.
int SentientScr_GroupParam(unsigned int index)
{
    const unsigned int name = Scr_GetConstString(index, G_SCRIPT);
    const int group = Actor_FindThreatBiasGroupIndex(name);
    if (group < 0)
        Scr_ErrorF(G_SCRIPT, "Invalid threat bias group '%s'.\n", SL_ConvertToString(name, G_SCRIPT));
    return group;
}

// The count must match exactly; the usage text itself serves as the error message.
void SentientScr_CheckParamCount(unsigned int count, const char* usage)
{
    if (Scr_GetNumParam(G_SCRIPT) != count)
        Scr_Error(G_SCRIPT, usage, false);
}

// Kept under its old name only to raise an error that points scripts to the replacement.
void SentientCmd_GetEnemySqDist(scr_entref_t entref)
{
    Scr_Error(G_SCRIPT, "GetEnemySqDist is depricated, use GetClosestEnemySqDist.\n", false);
}

// Pushes the squared distance to the nearest enemy, so scripts must compare it with a squared
// range. A sentient whose team has no enemy team pushes nothing.
void SentientCmd_GetClosestEnemySqDist(scr_entref_t entref)
{
    sentient_s* self = Sentient_Get(entref);
    if (!self)
        return;
    const team_t enemyTeam = Sentient_EnemyTeam(self->eTeam);
    if (enemyTeam == TEAM_FREE)
        return;
    // A player's sentient keeps no knowledge of its enemies: every enemy counts as known to it.
    const actor_s* actor = self->ent->actor;
    // The square of 10000 units. It is also the answer when no enemy qualifies, or when all of
    // them are farther away than that.
    float best = 100000000.0f;
    for (sentient_s* e = Sentient_FirstSentient(1 << enemyTeam); e;
         e = Sentient_NextSentient(e, 1 << enemyTeam))
    {
        // The actor's sentientInfo is indexed by the enemy's slot in g_sentients. A time of 0 or
        // less means the actor has no known position for that enemy, which is then passed over.
        if (actor && actor->sentientInfo[e - g_sentients].lastKnownPosTime <= 0)
            continue;
        if ((e->ent->flags & FL_NOTARGET) || Actor_CheckIgnore(self, e))
            continue;
        const float* a = self->ent->r.currentOrigin;
        const float* b = e->ent->r.currentOrigin;
        const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
        // No root is taken: an offset of (300, 400, 0) gives 250000, not 500.
        const float distSq = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        if (distSq < best)
            best = distSq;
    }
    Scr_AddFloat(best, G_SCRIPT);
}

// Called without a parameter, it puts the sentient back into default group 0.
void SentientCmd_SetThreatBiasGroup(scr_entref_t entref)
{
    sentient_s* self = Sentient_Get(entref);
    if (!self)
        return;
    if (!Scr_GetNumParam(G_SCRIPT))
    {
        self->iThreatBiasGroupIndex = 0;
        return;
    }
    const int group = SentientScr_GroupParam(0);
    // A name that no group has gives a negative index, which must not be stored because the index
    // is later used on the group tables.
    if (group >= 0)
        self->iThreatBiasGroupIndex = group;
}

void SentientCmd_GetThreatBiasGroup(scr_entref_t entref)
{
    sentient_s* self = Sentient_Get(entref);
    if (!self)
        return;
    const int group = self->iThreatBiasGroupIndex;
    // Group 0 has no name, so the script gets an empty string for it instead of a string handle
    // from the table.
    if (!group)
    {
        Scr_AddString("", G_SCRIPT);
        return;
    }
    Scr_AddConstString(g_threatBias.groupName[group], G_SCRIPT);
}

void SentientCmd_CreateThreatBiasGroup()
{
    SentientScr_CheckParamCount(1, "createthreatbiasgroup [name]");
    Actor_CreateThreatBiasGroup(Scr_GetConstString(0, G_SCRIPT));
}

// Looks the name up directly and not through SentientScr_GroupParam, since an unknown name is a
// valid question here and not an error.
void SentientCmd_ThreatBiasGroupExists()
{
    SentientScr_CheckParamCount(1, "threatbiasgroupexists [name]");
    Scr_AddBool(Actor_FindThreatBiasGroupIndex(Scr_GetConstString(0, G_SCRIPT)) >= 0, G_SCRIPT);
}

void SentientCmd_GetThreatBias()
{
    SentientScr_CheckParamCount(2, "getthreatbias [group for] [group against]");
    const int groupFor = SentientScr_GroupParam(0);
    const int groupAgainst = SentientScr_GroupParam(1);
    Scr_AddInt(Actor_GetThreatBias(groupFor, groupAgainst), G_SCRIPT);
}

// The group that poses the threat comes first and the group that feels it second; the order
// matters because each direction has its own entry in the table.
void SentientCmd_SetThreatBias()
{
    SentientScr_CheckParamCount(3, "setthreatbias [threatener] [threatened] [threat]");
    const int threatener = SentientScr_GroupParam(0);
    const int threatened = SentientScr_GroupParam(1);
    Actor_SetThreatBias(threatener, threatened, Scr_GetInt(2, G_SCRIPT));
}

void SentientCmd_SetThreatBiasAgainstAll()
{
    SentientScr_CheckParamCount(2, "setthreatbiasagainstall [group for] [threat]");
    const int group = SentientScr_GroupParam(0);
    Actor_SetThreatBiasEntireGroup(group, Scr_GetInt(1, G_SCRIPT));
}

void SentientCmd_SetIgnoreMeGroup()
{
    SentientScr_CheckParamCount(2, "setignoremegroup [group for] [group ignoring]");
    const int groupFor = SentientScr_GroupParam(0);
    const int groupIgnoring = SentientScr_GroupParam(1);
    Actor_SetIgnoreMeGroup(groupFor, groupIgnoring);
}

// A script method: it is called on an object, whose reference it receives.
struct SentientMethodDef
{
    const char* name;
    void (*call)(scr_entref_t);
    int developer;
};

// A script function: it is called on no object and takes everything from the script parameters.
struct SentientFunctionDef
{
    const char* name;
    void (*call)();
    int developer;
};

// Names are matched by strcmp, so they must be spelled here exactly as the lookup receives them.
const SentientMethodDef methods[] = {
    {"getenemysqdist", SentientCmd_GetEnemySqDist, 0},
    {"getclosestenemysqdist", SentientCmd_GetClosestEnemySqDist, 0},
    {"setthreatbiasgroup", SentientCmd_SetThreatBiasGroup, 0},
    {"getthreatbiasgroup", SentientCmd_GetThreatBiasGroup, 0},
};

const SentientFunctionDef functions[] = {
    {"createthreatbiasgroup", SentientCmd_CreateThreatBiasGroup, 0},
    {"threatbiasgroupexists", SentientCmd_ThreatBiasGroupExists, 0},
    {"getthreatbias", SentientCmd_GetThreatBias, 0},
    {"setthreatbias", SentientCmd_SetThreatBias, 0},
    {"setthreatbiasagainstall", SentientCmd_SetThreatBiasAgainstAll, 0},
    {"setignoremegroup", SentientCmd_SetIgnoreMeGroup, 0},
};
} // namespace

// Accepts only entity references whose entity has a sentient. For anything else it raises the
// script error and returns null, which the methods above test before going on.
sentient_s* Sentient_Get(scr_entref_t entref)
{
    if (entref.classnum == CLASS_NUM_ENTITY)
    {
        if (sentient_s* sentient = g_entities[entref.entnum].sentient)
            return sentient;
    }
    Scr_ObjectError("not a sentient", G_SCRIPT);
    return nullptr;
}

// Each number is the table index combined with ENTFIELD_SENTIENT, which marks the field as a
// sentient's among the entity fields.
void GScr_AddFieldsForSentient()
{
    for (int i = 0; sentientScriptFields[i].name; ++i)
        Scr_AddClassField(CLASS_NUM_ENTITY, sentientScriptFields[i].name,
                          static_cast<unsigned int>(ENTFIELD_SENTIENT | i), G_SCRIPT);
}

// The offset is the plain table index, without the ENTFIELD_SENTIENT mark. A field's own setter
// takes precedence; otherwise the value is written straight into the record at the field's offset,
// with no range check here.
void Scr_SetSentientField(sentient_s* sentient, int offset, scriptInstance_t inst)
{
    const sentient_fields_s& field = SentientScr_Field(offset);
    if (field.setter)
        field.setter(sentient, &field);
    else
        Scr_SetGenericField(reinterpret_cast<unsigned char*>(sentient), field.type, field.ofs, inst, 0);
}

// Mirrors the setter. A read-only field without its own getter is still read by the generic copy,
// so "threatbiasgroup" gives the group's index and not its name.
void Scr_GetSentientField(sentient_s* sentient, int offset, scriptInstance_t inst)
{
    const sentient_fields_s& field = SentientScr_Field(offset);
    if (field.getter)
        field.getter(sentient, &field);
    else
        Scr_GetGenericField(reinterpret_cast<unsigned char*>(sentient), field.type, field.ofs, inst, 0);
}

// On a match *pName is redirected to the table's own string, which lasts for the whole run.
// Without a match it stays untouched and null is returned, so the caller can try another table.
void (*Sentient_GetFunction(const char** pName))()
{
    for (const SentientFunctionDef& def : functions)
    {
        if (!std::strcmp(*pName, def.name))
        {
            *pName = def.name;
            return def.call;
        }
    }
    return nullptr;
}

void (*Sentient_GetMethod(const char** pName))(scr_entref_t)
{
    for (const SentientMethodDef& def : methods)
    {
        if (!std::strcmp(*pName, def.name))
        {
            *pName = def.name;
            return def.call;
        }
    }
    return nullptr;
}

int Sentient_GetMethodCount()
{
    return static_cast<int>(sizeof(methods) / sizeof(methods[0]));
}

// Together with the count this lets a caller walk the table; an index outside it gives null.
const char* Sentient_GetMethodName(int index)
{
    return index >= 0 && index < Sentient_GetMethodCount() ? methods[index].name : nullptr;
}

int Sentient_GetFunctionCount()
{
    return static_cast<int>(sizeof(functions) / sizeof(functions[0]));
}

const char* Sentient_GetFunctionName(int index)
{
    return index >= 0 && index < Sentient_GetFunctionCount() ? functions[index].name : nullptr;
}
