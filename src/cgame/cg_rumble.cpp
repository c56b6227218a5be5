// Controller rumble: the definitions of the registered rumble names and their strength graphs, the
// active rumbles of each local client, and the strongest low and high value per controller each frame.
#include "cgame/cg_rumble.h"

#include "bgame/bg_public.h"
#include "cgame/cg_ik.h"
#include "cgame/cg_local.h"
#include "cgame/cg_save_archive.h"
#include "client/client.h"
#include "core/call_trace.h"
#include "core/com_parse.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/info_string.h"
#include "core/memfile.h"
#include "core/q_math.h"
#include "core/q_shared.h"
#include "game/g_configstring_index.h"
#include "platform/gpad.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// Turns named rumble requests into motor strengths in three stages that share one RumbleGlobals
// per local client. CG_RegisterRumbles must run first: it fills the definition slots from the
// config strings and points each at graphs held in the same struct. The play functions then filter
// a request, find its definition by name and claim an active slot, while the stop functions free
// slots. CG_UpdateRumble expires or restarts what is active and mixes the remainder for the pads,
// measuring broadcast distances from the position last given to CG_SetRumbleReceiver. The array
// has a single element, so localClientNum has to be 0 throughout.
RumbleGlobals rumbleGlobArray[1];

// The two graph file names are not listed here because CG_LoadRumble reads them itself. The
// duration arrives in seconds and is converted only after the table has been applied.
static const cspField_t rumbleFields[] = {
    {"duration", offsetof(RumbleInfo, duration), CSF_FLOAT},
    {"range", offsetof(RumbleInfo, range), CSF_FLOAT},
    {"fadeWithDistance", offsetof(RumbleInfo, fadeWithDistance), CSF_BOOL},
    {"broadcast", offsetof(RumbleInfo, broadcast), CSF_BOOL},
};

static void Rumble_Strcpy(unsigned char* member, const char* keyValue)
{
    // The rumble fields hold no strings; the copier only completes the table reader's contract.
    I_strncpyz(reinterpret_cast<char*>(member), keyValue, RUMBLE_NAME_SIZE);
}

// The match is case-sensitive and may lie anywhere in the name: "wii_hit" and "big_wii" pass,
// "WII_hit" does not. Registration and playback both use this test, so a name that fails it is
// ignored silently in both.
static bool Rumble_IsWiiName(const char* name)
{
    return name && strstr(name, "wii") != nullptr;
}

// A dvar that does not exist yet counts as off, so an early call plays nothing instead of reading
// through a null pointer.
static bool Rumble_Enabled()
{
    return wii_rumble && wii_rumble->current.enabled;
}

// A file name must fit the 64-character name buffers whole: a cut name would load another file.
static void Rumble_CheckNameLength(const char* name, const char* fileDesc)
{
    // The terminator needs a place too, so the longest accepted name is RUMBLE_NAME_SIZE - 1
    // characters.
    if (strlen(name) >= RUMBLE_NAME_SIZE)
        Com_Error(ERR_DROP, PLAIN_TEXT "Rumble %s name [%s] is longer than %d characters\n", fileDesc, name,
                  RUMBLE_NAME_SIZE - 1);
}

static void Rumble_Copy3(const float* in, float* out)
{
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
}

static void InvalidateActiveRumble(ActiveRumble* rumble)
{
    // Both fields matter: NextAvailableRumble finds a free slot by its start time, while the loops
    // over active rumbles skip a slot by its null definition. The source keeps its old contents,
    // which nobody may read while the type is invalid.
    rumble->startTime = -1;
    rumble->rumbleInfo = nullptr;
    rumble->sourceType = RUMBLESOURCE_INVALID;
}

// The parser returns its outcome instead of raising the error, so the parse session is closed
// before ReadRumbleGraph reports a malformed file.
enum RumbleGraphParse
{
    RUMBLE_GRAPH_OK,
    RUMBLE_GRAPH_BAD,
    RUMBLE_GRAPH_TOO_MANY_KNOTS,
};

// The text holds a declared knot count, then x y pairs up to a '}' or the end. "2 0 1 1 0" gives
// the knots (0, 1) and (1, 0); "3 0 1 1 0" is bad because only two pairs follow.
static RumbleGraphParse ParseRumbleGraph(RumbleGraph* graph, const char* buffer, const char* fileName)
{
    // A count of 0 marks a graph slot as free. It is raised only after the whole text has passed,
    // so a failed parse leaves the slot free even though some knots were overwritten.
    graph->knotCount = 0;
    Com_BeginParseSession(fileName);
    // An error unwinds with the session open; the error clean-up closes every session of the thread.
    const int declared = atoi(Com_Parse(&buffer));
    int count = 0;
    RumbleGraphParse result = RUMBLE_GRAPH_OK;
    for (;;)
    {
        const char* token = Com_Parse(&buffer);
        if (!token[0] || token[0] == '}')
            break;
        const float x = static_cast<float>(atof(token));
        token = Com_Parse(&buffer);
        if (!token[0] || token[0] == '}')
            break; // an unfinished pair is not counted
        graph->knots[count][0] = x;
        graph->knots[count][1] = static_cast<float>(atof(token));
        ++count;
        // Tested after the store, so the last write goes to index RUMBLE_GRAPH_KNOT_SLOTS - 1.
        // Filling that slot is already an error: a valid graph has at most one knot fewer than
        // there are slots.
        if (count == RUMBLE_GRAPH_KNOT_SLOTS)
        {
            result = RUMBLE_GRAPH_TOO_MANY_KNOTS;
            break;
        }
    }
    Com_EndParseSession();
    if (result != RUMBLE_GRAPH_OK)
        return result;
    if (count != declared)
        return RUMBLE_GRAPH_BAD;
    graph->knotCount = count;
    return RUMBLE_GRAPH_OK;
}

static void ReadRumbleGraph(RumbleGraph* graph, const char* name)
{
    Rumble_CheckNameLength(name, "graph file");
    // The prefix takes 7 characters and a checked name at most RUMBLE_NAME_SIZE - 1, so with the
    // terminator the path needs one byte less than this buffer has.
    char path[RUMBLE_NAME_SIZE + 8];
    snprintf(path, sizeof(path), "rumble/%s", name);
    Com_DPrintf(17, "Parsing rumble graph file \"%s\"...\n", path);
    const char* text = Com_LoadInfoString(path, "rumble graph file", "RUMBLEGRAPHFILE", nullptr);
    const RumbleGraphParse parsed = ParseRumbleGraph(graph, text, name);
    if (parsed == RUMBLE_GRAPH_BAD)
        Com_Error(ERR_DROP, PLAIN_TEXT "\"%s\" Error in parsing a rumble graph file", path);
    if (parsed == RUMBLE_GRAPH_TOO_MANY_KNOTS)
        Com_Error(ERR_DROP, PLAIN_TEXT "\"%s\" has too many graph knots", name);
    // LoadRumbleGraph recognises loaded graphs by this name, so it is set only once the parse has
    // succeeded; the errors above do not return.
    I_strncpyz(graph->graphName, name, sizeof(graph->graphName));
}

static int Rumble_NextFreeGraph(RumbleGraph* graphs, int from)
{
    for (int i = from; i < RUMBLE_MAX_GRAPHS; ++i)
        if (graphs[i].knotCount == 0)
            return i;
    Com_Error(ERR_DROP, PLAIN_TEXT "No more room to allocate anymore rumble graphs");
    return -1;
}

// Graphs are shared between definitions and matched by name without regard to case. The search
// stops at the first free slot, so slots must be filled from the front without gaps. With "a" and
// "b" loaded, asking for high "b" and low "c" reuses slot 1 and reads "c" into slot 2.
static void LoadRumbleGraph(RumbleGraph* graphs, RumbleInfo* info, const char* highName, const char* lowName)
{
    info->highRumbleGraph = nullptr;
    info->lowRumbleGraph = nullptr;
    int slot = 0;
    for (; slot < RUMBLE_MAX_GRAPHS && graphs[slot].knotCount != 0; ++slot)
    {
        if (!I_stricmp(graphs[slot].graphName, highName))
            info->highRumbleGraph = &graphs[slot];
        if (!I_stricmp(graphs[slot].graphName, lowName))
            info->lowRumbleGraph = &graphs[slot];
    }
    if (info->highRumbleGraph && info->lowRumbleGraph)
        return;
    // Checked only now, because a full table is still fine for a definition whose two graphs are
    // both loaded.
    if (slot == RUMBLE_MAX_GRAPHS)
        Com_Error(ERR_DROP, PLAIN_TEXT "No more room to allocate anymore rumble graphs");
    if (!info->highRumbleGraph)
    {
        ReadRumbleGraph(&graphs[slot], highName);
        info->highRumbleGraph = &graphs[slot];
        // One file may serve both motors.
        if (!info->lowRumbleGraph && !I_stricmp(highName, lowName) && graphs[slot].knotCount != 0)
            info->lowRumbleGraph = &graphs[slot];
    }
    else
    {
        ReadRumbleGraph(&graphs[slot], lowName);
        info->lowRumbleGraph = &graphs[slot];
    }
    // Still missing only when neither graph was loaded and the names differ. The high graph now
    // occupies its slot, so the new search moves on to the next free one.
    if (!info->lowRumbleGraph)
    {
        slot = Rumble_NextFreeGraph(graphs, 0);
        ReadRumbleGraph(&graphs[slot], lowName);
        info->lowRumbleGraph = &graphs[slot];
    }
}

// An overlong rumble name or an unreadable field table returns false, which CG_RegisterRumbles
// turns into a drop; bad graph names, bad graphs and a broadcast without range raise the drop
// here.
bool CG_LoadRumble(RumbleGraph* graphs, RumbleInfo* info, const char* rumbleName, int configStringIndex)
{
    if (strlen(rumbleName) >= RUMBLE_NAME_SIZE)
    {
        Com_PrintError(17, "Rumble name [%s] is longer than %d characters\n", rumbleName,
                       RUMBLE_NAME_SIZE - 1);
        return false;
    }
    char path[RUMBLE_NAME_SIZE + 8];
    snprintf(path, sizeof(path), "rumble/%s", rumbleName);
    const char* text = Com_LoadInfoString(path, "rumble info file", "RUMBLE", nullptr);
    char highName[RUMBLE_NAME_SIZE];
    char lowName[RUMBLE_NAME_SIZE];
    // Each value is copied before the next lookup, so neither name depends on how long the
    // returned string stays valid.
    const char* high = Info_ValueForKey(text, "highRumbleFile");
    Rumble_CheckNameLength(high, "graph file");
    I_strncpyz(highName, high, sizeof(highName));
    const char* low = Info_ValueForKey(text, "lowRumbleFile");
    Rumble_CheckNameLength(low, "graph file");
    I_strncpyz(lowName, low, sizeof(lowName));
    if (!ParseConfigStringToStruct(reinterpret_cast<unsigned char*>(info), rumbleFields,
                                   static_cast<int>(std::size(rumbleFields)), text, CSF_NUM_FIELD_TYPES,
                                   nullptr, Rumble_Strcpy))
        return false;
    // The mixing discards sources farther away than the range and divides the distance by it when
    // fading, so a broadcast rumble needs a range other than 0.
    if (info->broadcast && info->range == 0.0f)
        Com_Error(ERR_DROP,
                  PLAIN_TEXT "Rumble info file [%s] cannot have broadcast set to true and range set to 0\n",
                  rumbleName);
    LoadRumbleGraph(graphs, info, highName, lowName);
    // A nonzero index also marks the definition as loaded, which playback checks. It is set after
    // the graphs so that a definition that failed halfway is not taken for a usable one.
    info->rumbleNameIndex = configStringIndex;
    // From seconds to the milliseconds of client time: 0.5 becomes 500.
    info->duration = info->duration * 1000.0f;
    return true;
}

// Slot i of infos belongs to config string CS_RUMBLES + i, the link that playback and saves rely
// on. Index 0 is left out so that it can mean "not loaded", and the first empty string ends the
// list, so names must be contiguous.
void CG_RegisterRumbles(int localClientNum)
{
    RumbleGlobals* rumbleGlob = &rumbleGlobArray[localClientNum];
    for (int i = 1; i < MAX_RUMBLES; ++i)
    {
        const char* name = CL_GetConfigString(localClientNum, CS_RUMBLES + i);
        if (!name[0])
            break;
        if (!Rumble_IsWiiName(name))
            continue;
        if (!CG_LoadRumble(rumbleGlob->graphs, &rumbleGlob->infos[i], name, i))
            Com_Error(ERR_DROP, PLAIN_TEXT "couldn't register rumble '%s' -- see console\n", name);
    }
}

// Finding a name proves only that the config string exists, not that its definition was loaded;
// the caller has to check rumbleNameIndex as well. The comparison is exact, including case.
int GetRumbleInfoIndexFromName(int localClientNum, const char* name)
{
    for (int i = 1; i < MAX_RUMBLES; ++i)
        if (!strcmp(CL_GetConfigString(localClientNum, CS_RUMBLES + i), name))
            return i;
    return -1;
}

// Gives saves a number in place of a pointer. An unknown pointer yields 0, the slot that
// registration never fills.
int GetRumbleInfoIdx(const RumbleGlobals* rumbleGlob, const RumbleInfo* info)
{
    for (int i = 0; i < RUMBLE_MAX_INFOS; ++i)
        if (&rumbleGlob->infos[i] == info)
            return i;
    return 0;
}

// The player of the next snapshot, or -1 without one.
static int Rumble_LocalPlayer(const cg_s* cgameGlob)
{
    // Since -1 matches no entity, rumbles meant for a single player are skipped in the mixing
    // until a snapshot arrives.
    return cgameGlob->nextSnap ? cgameGlob->nextSnap->ps.clientNum : -1;
}

// The elapsed share of a rumble; a duration of 0 (or one a file made unusable) counts as over at once.
static float Rumble_Fraction(const cg_s* cgameGlob, const ActiveRumble* rumble)
{
    // Started at 1000 with a duration of 500, a rumble stands at 0.5 at time 1250. The result is
    // not clamped: it passes 1 after the end and is negative for a start time in the future.
    const float duration = rumble->rumbleInfo->duration;
    if (!(duration > 0.0f))
        return 1.0f;
    // Taken in 64 bits: a saved start time may lie anywhere in the int range.
    return static_cast<float>(static_cast<int64_t>(cgameGlob->time) - rumble->startTime) / duration;
}

static float Rumble_Clamp01(float v)
{
    // The negated test also sends a NaN to 0, which a plain v <= 0 would let through.
    if (!(v > 0.0f))
        return 0.0f;
    return v < 1.0f ? v : 1.0f;
}

// Keeps several identical requests in one frame from filling several slots. The start time must
// equal the current time, so the same request a frame later is a rumble of its own. Positions are
// compared exactly, and pos is read only for position sources.
static bool DuplicateRumbleExists(const RumbleGlobals* rumbleGlob, int time, const RumbleInfo* info,
                                  bool loop, bool buddy, RumbleSourceType sourceType, int entityNum,
                                  const float* pos)
{
    for (const ActiveRumble& r : rumbleGlob->activeRumbles)
    {
        if (r.startTime != time || r.rumbleInfo != info || r.loop != loop || r.buddy != buddy ||
            r.sourceType != sourceType)
            continue;
        if (sourceType == RUMBLESOURCE_ENTITY && r.source.entityNum == entityNum)
            return true;
        if (sourceType == RUMBLESOURCE_POS && r.source.pos[0] == pos[0] && r.source.pos[1] == pos[1] &&
            r.source.pos[2] == pos[2])
            return true;
    }
    return false;
}

static int NextAvailableRumble(const RumbleGlobals* rumbleGlob)
{
    // Zero counts as free as well as the -1 of an invalidated slot, so a zeroed table needs no
    // preparation.
    for (int i = 0; i < RUMBLE_MAX_ACTIVE; ++i)
        if (rumbleGlob->activeRumbles[i].startTime <= 0)
            return i;
    return -1;
}

// Chooses the slot to give up when the table is full, by elapsed share and not by time left: 800
// of 1000 ms (0.8) goes before 100 of 200 ms (0.5), though it has longer to run. Loops, rumbles on
// the local player and those started this very frame are passed over, unless nothing else is found
// and slot 0 is taken regardless.
static int FindClosestToDyingActiveRumble(const cg_s* cgameGlob, const RumbleGlobals* rumbleGlob)
{
    const int localPlayer = Rumble_LocalPlayer(cgameGlob);
    int best = -1;
    float bestFrac = 0.0f;
    for (int i = 0; i < RUMBLE_MAX_ACTIVE; ++i)
    {
        const ActiveRumble& r = rumbleGlob->activeRumbles[i];
        if (r.loop || !r.rumbleInfo)
            continue;
        if (r.sourceType == RUMBLESOURCE_ENTITY && r.source.entityNum == localPlayer)
            continue;
        const float frac = Rumble_Fraction(cgameGlob, &r);
        if (frac > 0.0f && frac > bestFrac)
        {
            bestFrac = frac;
            best = i;
        }
    }
    if (best >= 0)
        return best;
    Com_PrintWarning(16, "FindClosestToDyingActiveRumble(): Couldn't find a suitable rumble to stop, "
                         "defaulting to index zero.\n");
    return 0;
}

// Strengths combine by maximum, not by sum: 0.4 and 0.7 on one pad give 0.7. Low and high are
// taken separately, so they may come from different rumbles. Index 0 collects the player's rumbles
// and index 1 the buddy's.
static void CalcActiveRumbles(int localClientNum, ActiveRumble* activeRumbles, const float* receiverPos)
{
    if (!Rumble_Enabled())
        return;
    const cg_s* cgameGlob = &cgArray[localClientNum];
    const int localPlayer = Rumble_LocalPlayer(cgameGlob);
    // Starting below zero lets the first counted rumble set the maximum even when its graph gives
    // 0.
    float maxLow[2] = {-1.0f, -1.0f};
    float maxHigh[2] = {-1.0f, -1.0f};
    int counted = 0;
    for (int i = 0; i < RUMBLE_MAX_ACTIVE; ++i)
    {
        const ActiveRumble& r = activeRumbles[i];
        const RumbleInfo* info = r.rumbleInfo;
        if (!info || r.sourceType == RUMBLESOURCE_INVALID)
            continue;
        // A save may name a definition this map never loaded: it has no graphs to follow.
        if (!info->lowRumbleGraph || !info->highRumbleGraph)
            continue;
        const float fraction = Rumble_Clamp01(Rumble_Fraction(cgameGlob, &r));
        float scale = 1.0f;
        // A broadcast rumble is felt by distance from the receiver, whoever it is attached to; one
        // that is not broadcast and sits on an entity is felt only when that entity is the local
        // player.
        if (info->broadcast)
        {
            float src[3];
            if (r.sourceType == RUMBLESOURCE_ENTITY)
            {
                const centity_s* cent = CG_EntityByNumber(localClientNum, r.source.entityNum);
                if (!cent)
                    continue;
                Rumble_Copy3(cent->pose.origin, src);
            }
            else
            {
                Rumble_Copy3(r.source.pos, src);
            }
            const float dx = receiverPos[0] - src[0];
            const float dy = receiverPos[1] - src[1];
            const float dz = receiverPos[2] - src[2];
            const float dist = sqrtf(dx * dx + dy * dy + dz * dz);
            if (dist > info->range)
                continue;
            // With a range of 400, a source 100 away is scaled to 0.75 and one at 400 to 0.
            // Without fading it keeps full strength right up to the range.
            if (info->fadeWithDistance)
                scale = 1.0f - Rumble_Clamp01(dist / info->range);
        }
        else if (r.sourceType == RUMBLESOURCE_ENTITY && r.source.entityNum != localPlayer)
        {
            continue;
        }
        const RumbleGraph* lowGraph = info->lowRumbleGraph;
        const RumbleGraph* highGraph = info->highRumbleGraph;
        const float low = scale * GraphGetValueFromFraction(lowGraph->knotCount, lowGraph->knots, fraction);
        const float high =
            scale * GraphGetValueFromFraction(highGraph->knotCount, highGraph->knots, fraction);
        const int pad = r.buddy ? 1 : 0;
        if (low > maxLow[pad])
            maxLow[pad] = low;
        if (high > maxHigh[pad])
            maxHigh[pad] = high;
        ++counted;
    }
    const int controller = CL_ControllerIndexFromLocalClient(localClientNum);
    if (controller == -1)
        return;
    // Also reached while slots are in use but out of range or on another player. Those slots stay,
    // so a broadcast rumble can still be felt if the receiver comes closer before it ends.
    if (!counted)
    {
        GPad_SetLowRumble(controller, 0.0f);
        GPad_SetHighRumble(controller, 0.0f);
        GPad_StopRumbles(0);
        GPad_StopRumbles(1);
        return;
    }
    for (int pad = 0; pad < 2; ++pad)
    {
        GPad_SetLowRumble(pad, maxLow[pad]);
        GPad_SetHighRumble(pad, maxHigh[pad]);
    }
}

// The source type decides which of entityNum and pos is used, so pos may be null for an entity
// source. Disabled rumbles and names without "wii" end silently, an unknown name gives a warning,
// and a name whose definition was not loaded drops the game.
static void PlayRumbleInternalCommon(int localClientNum, const char* rumbleName, bool loop,
                                     RumbleSourceType sourceType, int entityNum, const float* pos, bool buddy)
{
    if (!Rumble_Enabled())
        return;
    // The buddy's switch comes on top of the general one: both must be on.
    if (buddy && !(wii_buddy_rumbles && wii_buddy_rumbles->current.enabled))
        return;
    if (!Rumble_IsWiiName(rumbleName))
        return;
    cg_s* cgameGlob = &cgArray[localClientNum];
    RumbleGlobals* rumbleGlob = &rumbleGlobArray[localClientNum];
    const int index = GetRumbleInfoIndexFromName(localClientNum, rumbleName);
    if (index < 0)
    {
        if (buddy)
            Com_PrintWarning(17,
                             PLAIN_TEXT
                             "Could not play buddy rumble asset '%s' because it was not registered "
                             "and loaded.\n",
                             rumbleName);
        else
            Com_PrintWarning(17,
                             PLAIN_TEXT "Could not play rumble asset '%s' because it was not registered and "
                                        "loaded.\n",
                             rumbleName);
        return;
    }
    RumbleInfo* info = &rumbleGlob->infos[index];
    if (info->rumbleNameIndex == 0)
        Com_Error(ERR_DROP,
                  PLAIN_TEXT
                  "Could not play rumble '%s' because it was not registered and loaded.  Make sure "
                  "to \"precacheRumble\" before playing from script.",
                  rumbleName);
    if (DuplicateRumbleExists(rumbleGlob, cgameGlob->time, info, loop, buddy, sourceType, entityNum, pos))
        return;
    // Choosing a slot changes nothing yet. Each refusal below returns before the first write, so a
    // rejected request does not cost a running rumble its slot when the table is full.
    int slot = NextAvailableRumble(rumbleGlob);
    if (slot < 0)
        slot = FindClosestToDyingActiveRumble(cgameGlob, rumbleGlob);
    ActiveRumble* rumble = &rumbleGlob->activeRumbles[slot];
    if (sourceType == RUMBLESOURCE_ENTITY)
    {
        if (!info->broadcast)
        {
            const centity_s* cent = CG_EntityByNumber(localClientNum, entityNum);
            // An entity absent from the next snapshot is no mistake of the caller, so the request
            // ends without a message.
            if (!cent || !cent->nextValid)
                return;
            if (cent->nextState.eType != ET_PLAYER)
            {
                Com_PrintError(16,
                               "Non-player entity #%i of type %i at (%.0f, %.0f, %.0f) is trying to play "
                               "non-broadcasting rumble \"%s\" on themselves.\n",
                               entityNum, cent->nextState.eType, cent->pose.origin[0], cent->pose.origin[1],
                               cent->pose.origin[2], rumbleName);
                return;
            }
        }
        rumble->source.entityNum = entityNum;
    }
    else
    {
        if (!info->broadcast)
        {
            Com_PrintError(16,
                           "Rumble \"%s\" is being played on position (%.0f, %.0f, %.0f), but is not a "
                           "broadcast type.\n",
                           rumbleName, pos[0], pos[1], pos[2]);
            return;
        }
        Rumble_Copy3(pos, rumble->source.pos);
    }
    rumble->sourceType = sourceType;
    rumble->startTime = cgameGlob->time;
    rumble->rumbleInfo = info;
    rumble->loop = loop;
    rumble->buddy = buddy;
    // Mixing at once lets the pads respond without waiting for the next CG_UpdateRumble.
    CalcActiveRumbles(localClientNum, rumbleGlob->activeRumbles, rumbleGlob->receiverPos);
}

static void PlayRumbleInternal(int localClientNum, const char* rumbleName, bool loop,
                               RumbleSourceType sourceType, int entityNum, const float* pos)
{
    PlayRumbleInternalCommon(localClientNum, rumbleName, loop, sourceType, entityNum, pos, false);
}

static void PlayBuddyRumbleInternal(int localClientNum, const char* rumbleName, bool loop,
                                    RumbleSourceType sourceType, int entityNum, const float* pos)
{
    PlayRumbleInternalCommon(localClientNum, rumbleName, loop, sourceType, entityNum, pos, true);
}

void CG_PlayRumbleOnEntity(int localClientNum, const char* rumbleName, int entityNum)
{
    COM_TRACE_CALL();
    PlayRumbleInternal(localClientNum, rumbleName, false, RUMBLESOURCE_ENTITY, entityNum, nullptr);
}

// The loop lasts only while the entity is in the next snapshot and has either the 0x1000 flag or
// clientRumbleLoop set; otherwise the next CG_UpdateRumble removes it.
void CG_PlayRumbleLoopOnEntity(int localClientNum, const char* rumbleName, int entityNum)
{
    COM_TRACE_CALL();
    PlayRumbleInternal(localClientNum, rumbleName, true, RUMBLESOURCE_ENTITY, entityNum, nullptr);
}

void CG_PlayRumbleOnPosition(int localClientNum, const char* rumbleName, const float* pos)
{
    COM_TRACE_CALL();
    PlayRumbleInternal(localClientNum, rumbleName, false, RUMBLESOURCE_POS, 0, pos);
}

// This loop has no entity to keep it alive or end it: it restarts after each duration until all
// rumbles are cleared or its slot is taken. CG_StopRumble does not reach it, as that matches
// entity sources only.
void CG_PlayRumbleLoopOnPosition(int localClientNum, const char* rumbleName, const float* pos)
{
    COM_TRACE_CALL();
    PlayRumbleInternal(localClientNum, rumbleName, true, RUMBLESOURCE_POS, 0, pos);
}

// The player's number comes from the next snapshot, the same source the mixing uses to recognise
// the local player, so a rumble that is not broadcast is accepted there. Before the first snapshot
// the call does nothing.
void CG_PlayRumbleOnClient(int localClientNum, const char* rumbleName)
{
    if (!cgArray || !cgArray[localClientNum].nextSnap)
        return;
    PlayRumbleInternal(localClientNum, rumbleName, false, RUMBLESOURCE_ENTITY,
                       cgArray[localClientNum].nextSnap->ps.clientNum, nullptr);
}

// Attached to the same player entity as CG_PlayRumbleOnClient; only the buddy flag sends it to the
// second pad.
void CG_PlayBuddyRumbleOnClient(int localClientNum, const char* rumbleName)
{
    if (!cgArray || !cgArray[localClientNum].nextSnap)
        return;
    PlayBuddyRumbleInternal(localClientNum, rumbleName, false, RUMBLESOURCE_ENTITY,
                            cgArray[localClientNum].nextSnap->ps.clientNum, nullptr);
}

// Ends the first match only and does not touch the motors, which change at the next mixing.
void CG_StopRumble(int localClientNum, int entityNum, const char* rumbleName)
{
    COM_TRACE_CALL();
    RumbleGlobals* rumbleGlob = &rumbleGlobArray[localClientNum];
    for (ActiveRumble& r : rumbleGlob->activeRumbles)
    {
        if (!r.rumbleInfo || r.sourceType != RUMBLESOURCE_ENTITY || r.source.entityNum != entityNum)
            continue;
        // A definition keeps no name, only its config string index, so the name is looked up again
        // for the comparison.
        if (strcmp(CL_GetConfigString(localClientNum, CS_RUMBLES + r.rumbleInfo->rumbleNameIndex),
                   rumbleName))
            continue;
        InvalidateActiveRumble(&r);
        return;
    }
}

// Writes zeros to both pads directly instead of going through the mixing, which returns early when
// rumble is switched off and would leave the motors running.
void CG_StopAllRumbles(int localClientNum)
{
    COM_TRACE_CALL();
    for (ActiveRumble& r : rumbleGlobArray[localClientNum].activeRumbles)
        InvalidateActiveRumble(&r);
    for (int pad = 0; pad < 2; ++pad)
    {
        GPad_SetLowRumble(pad, 0.0f);
        GPad_SetHighRumble(pad, 0.0f);
        GPad_StopRumbles(pad);
    }
}

// Call it before CG_UpdateRumble, or broadcast distances are measured from the previous position.
// The entity number is only stored and saved; the mixing uses the position alone.
void CG_SetRumbleReceiver(int localClientNum, int entNum, const float* pos)
{
    RumbleGlobals* rumbleGlob = &rumbleGlobArray[localClientNum];
    rumbleGlob->receiverEntNum = entNum;
    Rumble_Copy3(pos, rumbleGlob->receiverPos);
}

static void RemoveInactiveRumbles(int localClientNum, RumbleGlobals* rumbleGlob)
{
    const cg_s* cgameGlob = &cgArray[localClientNum];
    const snapshot_s* nextSnap = cgameGlob->nextSnap;
    for (ActiveRumble& r : rumbleGlob->activeRumbles)
    {
        if (!r.rumbleInfo)
            continue;
        if (r.loop && r.sourceType == RUMBLESOURCE_ENTITY)
        {
            const centity_s* cent = CG_EntityByNumber(localClientNum, r.source.entityNum);
            if (!cent || !cent->nextValid)
            {
                InvalidateActiveRumble(&r);
                continue;
            }
            // For the local player the flags are taken from the snapshot's player state, for
            // others from the entity state.
            const int eFlags = nextSnap && r.source.entityNum == nextSnap->ps.clientNum
                                   ? nextSnap->ps.eFlags
                                   : cent->nextState.lerp.eFlags;
            if (!(eFlags & 0x1000) && !cent->clientRumbleLoop)
            {
                InvalidateActiveRumble(&r);
                continue;
            }
        }
        // The end is inclusive: start 1000 and duration 500 are over at 1500. Adding as floats
        // avoids an integer overflow for an extreme saved start time. The second test ends a
        // duration that is zero, negative or not a number.
        if (static_cast<float>(r.startTime) + r.rumbleInfo->duration <= static_cast<float>(cgameGlob->time) ||
            !(r.rumbleInfo->duration > 0.0f))
        {
            // The loop starts again from now, without carrying the overrun: one due at 1500 but
            // seen at 1516 restarts at 1516.
            if (r.loop)
                r.startTime = cgameGlob->time;
            else
                InvalidateActiveRumble(&r);
        }
    }
}

void CG_UpdateRumble(int localClientNum)
{
    const cg_s* cgameGlob = &cgArray[localClientNum];
    RumbleGlobals* rumbleGlob = &rumbleGlobArray[localClientNum];
    const snapshot_s* nextSnap = cgameGlob->nextSnap;
    // When the snapshot shows another player, or pm_type is 4, the rumbles are discarded and not
    // paused, and nothing resumes afterwards.
    if (nextSnap && (nextSnap->ps.clientNum != cgameGlob->clientNum || nextSnap->ps.pm_type == 4))
    {
        // Every slot, not only those before the first free one: a slot left behind would start again
        // with its old time when play resumes.
        for (ActiveRumble& r : rumbleGlob->activeRumbles)
            InvalidateActiveRumble(&r);
        const int controller = CL_ControllerIndexFromLocalClient(localClientNum);
        if (controller >= 0)
        {
            GPad_SetLowRumble(controller, 0.0f);
            GPad_SetHighRumble(controller, 0.0f);
        }
        return;
    }
    // Removal comes before mixing so that ended rumbles no longer count and a restarted loop is
    // sampled from the beginning of its graph, not held at the end.
    RemoveInactiveRumbles(localClientNum, rumbleGlob);
    CalcActiveRumbles(localClientNum, rumbleGlob->activeRumbles, rumbleGlob->receiverPos);
}

// Serves both directions. The byte is checked before it becomes a bool, so a damaged save is
// refused and not read as true.
static void Rumble_ArchiveBool(MemoryFile* memFile, bool* value)
{
    uint8_t b = *value ? 1 : 0;
    MemFile_ArchiveData(memFile, 1, &b);
    if (b > 1)
        Com_Error(ERR_DROP, PLAIN_TEXT "Bad rumble save data\n");
    *value = b != 0;
}

// One sequence of calls both writes and reads, so changing the order or size of a field changes
// the save format. Each slot begins with a presence byte, and an empty slot stores nothing more.
void CG_ArchiveActiveRumbles(int localClientNum, MemoryFile* memFile)
{
    RumbleGlobals* rumbleGlob = &rumbleGlobArray[localClientNum];
    const bool writing = MemFile_IsWriting(memFile);
    for (ActiveRumble& r : rumbleGlob->activeRumbles)
    {
        bool hasInfo = r.rumbleInfo != nullptr;
        Rumble_ArchiveBool(memFile, &hasInfo);
        if (!hasInfo)
        {
            // Loading clears slots that were empty in the save, so rumbles from before the load do
            // not carry on.
            if (!writing)
                InvalidateActiveRumble(&r);
            continue;
        }
        // Read into a copy: a bad record must leave the slot as it was.
        ActiveRumble rec = r;
        // The pointer is saved as an index because addresses do not hold from one run to the next.
        int index = writing ? GetRumbleInfoIdx(rumbleGlob, r.rumbleInfo) : 0;
        CG_ArchiveInt32(memFile, &index);
        CG_ArchiveInt32(memFile, &rec.startTime);
        Rumble_ArchiveBool(memFile, &rec.loop);
        Rumble_ArchiveBool(memFile, &rec.buddy);
        int sourceType = rec.sourceType;
        CG_ArchiveInt32(memFile, &sourceType);
        // Both numbers are checked before one is cast to the enum and the other indexes infos.
        if (!writing && (index < 0 || index >= RUMBLE_MAX_INFOS || sourceType < RUMBLESOURCE_INVALID ||
                         sourceType > RUMBLESOURCE_POS))
            Com_Error(ERR_DROP, PLAIN_TEXT "Bad rumble save data\n");
        rec.sourceType = static_cast<RumbleSourceType>(sourceType);
        if (rec.sourceType == RUMBLESOURCE_POS)
        {
            for (float& p : rec.source.pos)
                CG_ArchiveFloat32(memFile, &p);
        }
        else
        {
            // The number and eight filler bytes take the same twelve bytes as a position, so the
            // record size does not depend on the source type. An invalid source is stored this way
            // too.
            CG_ArchiveInt32(memFile, &rec.source.entityNum);
            uint8_t unused[8] = {};
            MemFile_ArchiveData(memFile, 8, unused);
        }
        if (!writing)
        {
            rec.rumbleInfo = &rumbleGlob->infos[index];
            r = rec;
        }
    }
    for (float& p : rumbleGlob->receiverPos)
        CG_ArchiveFloat32(memFile, &p);
    CG_ArchiveInt32(memFile, &rumbleGlob->receiverEntNum);
}
