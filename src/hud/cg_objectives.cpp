// The mission objectives and battle-map markers of the level, parsed from their config strings into the
// client game's records whenever one changes, at start-up and after a map restart.
#include "cgame/cg_local.h"
#include "cgame/cg_servercmd_services.h"
#include "client/cl_parse.h"
#include "core/call_trace.h"
#include "core/info_string.h"
#include "core/q_shared.h"
#include "game/g_configstring_index.h"
#include "hud/hud_cgame.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Copies objective and marker config strings into fixed records that drawing code can read without
// parsing text. The public functions take either one config string index or walk a whole range,
// and both ways end in the same two parsers. Those turn the index into a slot by subtracting the
// range's base, fetch the string for the given local client and write to cgArray[0], whichever
// client number was passed. An objective's previous state and ring value matter, because a change
// in either restarts its ring time.
static_assert(MAX_CS_OBJECTIVES == MAX_OBJECTIVES);
static_assert(MAX_CS_BATTLEMAP_MARKERS == CG_MAX_MARKERS);

namespace
{
// A "%f %f %f" value; components the text does not give stay as they were.
void ReadVector(const char* text, float* out)
{
    // Scanning stops at the first component that is not a number, so "10 20" sets two and leaves
    // the third. Callers zero the vector first, which makes that third component 0.
    std::sscanf(text, "%f %f %f", &out[0], &out[1], &out[2]);
}

// The server writes states 0 to 5 only; any other value from the string names no objective, since the
// record's state must stay one of the known states.
objectiveState_t ObjectiveStateFromString(const char* text)
{
    // Text without leading digits converts to 0, so a missing "state" key needs no test of its
    // own.
    const int state = std::atoi(text);
    if (state < OBJST_EMPTY || state >= OBJST_NUMSTATES)
        return OBJST_EMPTY;
    return static_cast<objectiveState_t>(state);
}

void ClearObjective(objectiveInfo_t* objective)
{
    for (int i = 0; i < CG_MAX_OBJECTIVE_POSITIONS; ++i)
    {
        objective->origin[i][0] = 0.0f;
        objective->origin[i][1] = 0.0f;
        objective->origin[i][2] = 0.0f;
        // -1 marks a position that follows no entity; 0 could not, as it is a possible entity
        // number.
        objective->centNum[i] = -1;
    }
    objective->string[0] = 0;
    objective->ringTime = -1;
    objective->ringToggle = 0;
    objective->icon = 0;
}

void ParseObjective(int localClientNum, int index)
{
    // The index is a config string index, not a slot: CS_OBJECTIVES + 3 fills objectives[3]. Since
    // both counts are asserted equal, this one range test also bounds the record array.
    if (index < CS_OBJECTIVES || index >= CS_OBJECTIVES + MAX_CS_OBJECTIVES)
        return;
    cg_s* cgameGlob = &cgArray[0];
    objectiveInfo_t* objective = &cgameGlob->objectives[index - CS_OBJECTIVES];
    const char* configString = CL_GetConfigString(localClientNum, index);
    if (!*configString)
    {
        // Only the state is set here; the shared test below then clears the rest, as it does for a
        // string whose state parses as empty.
        objective->state = OBJST_EMPTY;
    }
    else
    {
        // The old state must be read before it is overwritten, since only the step into
        // OBJST_CURRENT starts the ring. A repeated string for an objective that is already
        // current leaves ringTime alone.
        const objectiveState_t oldState = objective->state;
        objective->state = ObjectiveStateFromString(Info_ValueForKey(configString, "state"));
        if (oldState != OBJST_CURRENT && objective->state == OBJST_CURRENT)
            objective->ringTime = cgameGlob->time;
    }
    if (objective->state == OBJST_EMPTY)
    {
        ClearObjective(objective);
        return;
    }
    I_strncpyz(objective->string, Info_ValueForKey(configString, "str"), sizeof(objective->string));
    for (int i = 0; i < CG_MAX_OBJECTIVE_POSITIONS; ++i)
    {
        // Each slot is reset before its keys are read, so a position dropped from the new string
        // does not survive from the previous one.
        objective->origin[i][0] = 0.0f;
        objective->origin[i][1] = 0.0f;
        objective->origin[i][2] = 0.0f;
        objective->centNum[i] = -1;
        char key[16];
        std::snprintf(key, sizeof(key), "org%d", i);
        const char* origin = Info_ValueForKey(configString, key);
        if (*origin)
        {
            ReadVector(origin, objective->origin[i]);
            // A fixed origin wins over an entity: when "org0" is present, "ent0" is not looked at
            // and centNum[0] stays -1.
            continue;
        }
        std::snprintf(key, sizeof(key), "ent%d", i);
        const char* entity = Info_ValueForKey(configString, key);
        if (*entity)
            objective->centNum[i] = std::atoi(entity);
    }
    const int ringToggle = std::atoi(Info_ValueForKey(configString, "ring"));
    // The value itself carries no meaning here, only its change does. With 0 stored, "1" sets
    // ringTime to now, the same string again does nothing, and a return to "0" rings once more.
    if (ringToggle != objective->ringToggle)
        objective->ringTime = cgameGlob->time;
    objective->ringToggle = ringToggle;
    objective->icon = std::atoi(Info_ValueForKey(configString, "icon"));
}

void ParseMarker(int localClientNum, int index)
{
    if (index < CS_BATTLEMAP_MARKERS || index >= CS_BATTLEMAP_MARKERS + MAX_CS_BATTLEMAP_MARKERS)
        return;
    markerInfo_t* marker = &cgArray[0].markers[index - CS_BATTLEMAP_MARKERS];
    const char* configString = CL_GetConfigString(localClientNum, index);
    if (!*configString)
    {
        // Only the state changes, so the other fields keep old values and mean nothing while the
        // marker is empty.
        marker->state = MRKST_EMPTY;
        return;
    }
    const char* entity = Info_ValueForKey(configString, "ent");
    // An entity takes precedence over a fixed point; "vec" is read only when "ent" is missing or
    // empty.
    if (*entity)
    {
        marker->state = MRKST_ACTIVE_ENTITY;
        marker->entityNum = std::atoi(entity);
        I_strncpyz(marker->shader, Info_ValueForKey(configString, "shader"), sizeof(marker->shader));
    }
    else
    {
        const char* vector = Info_ValueForKey(configString, "vec");
        if (*vector)
        {
            marker->state = MRKST_ACTIVE_VECTOR;
            marker->vector[0] = 0.0f;
            marker->vector[1] = 0.0f;
            marker->vector[2] = 0.0f;
            ReadVector(vector, marker->vector);
            I_strncpyz(marker->shader, Info_ValueForKey(configString, "shader"), sizeof(marker->shader));
        }
    }
    const char* scale = Info_ValueForKey(configString, "scale");
    marker->scale = *scale ? std::strtof(scale, nullptr) : 1.0f;
}

} // namespace

void CG_ParseObjectiveChange(int localClientNum, int index)
{
    COM_TRACE_CALL_ARGS("%i", index);
    ParseObjective(localClientNum, index);
}

// Parsing unchanged strings again is harmless to the rings, because state and ring value are
// compared with what the records already hold.
void CG_ParseAllObjectives(int localClientNum)
{
    COM_TRACE_CALL();
    for (int i = 0; i < MAX_CS_OBJECTIVES; ++i)
        ParseObjective(localClientNum, CS_OBJECTIVES + i);
}

void CG_ParseAddMarker(int localClientNum, int index)
{
    COM_TRACE_CALL_ARGS("%i", index);
    ParseMarker(localClientNum, index);
}

void CG_ParseAllMarkers(int localClientNum)
{
    COM_TRACE_CALL();
    for (int i = 0; i < MAX_CS_BATTLEMAP_MARKERS; ++i)
        ParseMarker(localClientNum, CS_BATTLEMAP_MARKERS + i);
}
