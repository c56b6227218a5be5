// The player state as a difference from a base state: its table fields, its arrays as index and value
// pairs, its objectives, HUD elements and weapon models; and reliable command text into a fixed slot.
#include "server/msg_delta.h"

#include "bgame/bg_public.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_shared.h"

#include <cmath>
#include <cstring>
#include <iterator>

namespace
{
// Stands in for a missing base state on both sides: MSG_WriteDeltaPlayerstate and
// MSG_ReadDeltaPlayerstate switch a null from to it. Writer and reader must use the same all-zero
// base, or unsent fields would come out with different values at the two ends.
const playerState_s msg_zeroPlayerState{};

// These widths are not carried in the message. The writing and reading functions share the
// constants, and a change to one shifts the meaning of every bit that follows it.
constexpr int PS_ARRAY_INDEX_BITS = 7;
constexpr int PS_AMMO_BITS = 10;
// Largest value that 10 bits hold. WriteArrayBlock caps at it, so an ammo count of 1500 arrives as
// 1023 instead of losing its high bits.
constexpr int PS_AMMO_MAX = 1023;
constexpr int PS_CLIP_BITS = 7;
constexpr int PS_CLIP_MAX = 127;
constexpr int PS_STATS_COUNT = 5;
constexpr int HUD_INDEX_BITS = 5;
constexpr int HUD_LAST_FIELD_BITS = 6;
constexpr int OBJECTIVE_STATE_BITS = 3;
constexpr int OTHERFLAGS_SEND_VIEWANGLES = 2;
constexpr int EF_VIEWANGLES_TOGGLE = 2;
constexpr int PM_TYPE_VIEWANGLES_SENT = 5;
constexpr int ENTITYNUM_NONE_VALUE = 1023;

// The number of used elements is itself written in HUD_INDEX_BITS, so the total has to stay below
// 32, not just reach it. The last field is written as an index, at most numHudElemFields - 1, so
// exactly 64 fields would still fit in 6 bits.
static_assert(MAX_HUDELEMS_TOTAL < (1 << HUD_INDEX_BITS) && numHudElemFields <= (1 << HUD_LAST_FIELD_BITS));
static_assert(MAX_BUDDY_AMMO <= (1 << PS_ARRAY_INDEX_BITS));

// Reads any table field as four raw bytes at its offset, floats included. The memcpy avoids
// alignment and aliasing trouble that a cast pointer could cause.
int FieldOf(const void* record, const NetField* field)
{
    int value;
    memcpy(&value, static_cast<const unsigned char*>(record) + field->offset, sizeof(value));
    return value;
}

bool FieldDiffers(const SnapshotInfo_s* snapInfo, const void* from, const void* to, const NetField* field)
{
    int oldI = FieldOf(from, field);
    int newI = FieldOf(to, field);
    // The field's bits go along, so equality is judged by the field's coding and not simply by
    // comparing the two raw ints.
    return !MSG_ValuesAreEqual(snapInfo, field->bits, &oldI, &newI);
}

// Changed elements as [1], the index and the value capped at max; then [0].
template <typename T>
void WriteArrayBlock(msg_t* msg, const T* from, const T* to, int count, int bits, int max)
{
    // With from {5, 8, 0} and to {5, 6, 2000} in 10 bits, this writes 1, index 1, value 6, then 1,
    // index 2, value 1023, then the closing 0. An unchanged array costs a single bit.
    for (int i = 0; i < count; ++i)
    {
        if (from[i] == to[i])
            continue;
        int value = static_cast<int>(to[i]);
        MSG_WriteBit1(msg);
        MSG_WriteBits(msg, i, PS_ARRAY_INDEX_BITS);
        MSG_WriteBits(msg, value > max ? max : value, bits);
    }
    // The closing 0 is written even when nothing changed, because ReadArrayBlock stops only on a
    // bit that is not 1.
    MSG_WriteBit0(msg);
}

// Index and value pairs while the next bit is 1; an index beyond the array is read and dropped.
template <typename T>
void ReadArrayBlock(msg_t* msg, T* to, int count, int bits, bool trace, const char* name)
{
    while (MSG_ReadBit(msg) == 1)
    {
        // Index and value are both taken before the range check, so a dropped pair still leaves
        // the read position at the next pair.
        int index = MSG_ReadBits(msg, PS_ARRAY_INDEX_BITS);
        int value = MSG_ReadBits(msg, bits);
        if (trace)
            Com_Printf(CON_CHANNEL_SYSTEM, "%s ", name);
        if (index >= 0 && index < count)
            to[index] = static_cast<T>(value);
    }
}

int TraceLevel()
{
    // cl_shownet stays null until something sets it, and tracing is then off.
    return cl_shownet ? cl_shownet->current.integer : 0;
}

// Leading used elements, at most count.
int HudElemsInUse(const hudelem_s* elems, int count)
{
    // Counting stops at the first free element, so a used one behind a gap is not counted and not
    // sent. Used elements have to be packed at the front of the array.
    int inuse = 0;
    while (inuse < count && elems[inuse].type != HE_TYPE_FREE)
        ++inuse;
    return inuse;
}
} // namespace

bool MSG_ShouldSendPSField(const SnapshotInfo_s* snapInfo, bool sendOriginAndVel, const playerState_s* ps,
                           const playerState_s* oldPs, const NetField* field)
{
    // Angle fields are not compared with the base at all. They count as changed only when the flag
    // asks for them, when the toggle bit in eFlags flipped since the base, when the view is locked
    // to an entity, or for one movement type.
    if (field->bits == NETF_ANGLE)
        return (ps->otherFlags & OTHERFLAGS_SEND_VIEWANGLES) ||
               ((ps->eFlags ^ oldPs->eFlags) & EF_VIEWANGLES_TOGGLE) ||
               ps->viewlocked_entNum != ENTITYNUM_NONE_VALUE || ps->pm_type == PM_TYPE_VIEWANGLES_SENT;
    // Predicted fields follow the caller's switch and are not compared either, so with
    // sendOriginAndVel true they go out even when equal to the base.
    if (field->changeHints == NETF_HINT_PREDICTED)
        return sendOriginAndVel;
    return FieldDiffers(snapInfo, oldPs, ps, field);
}

// Writes the blocks in a fixed order with no tags: origin flag, table fields, stats, four ammo
// arrays, heat, overheating, objectives, HUD, weapon models. MSG_ReadDeltaPlayerstate takes them
// in the same order, so both functions have to change together.
void MSG_WriteDeltaPlayerstate(SnapshotInfo_s* snapInfo, msg_t* msg, int time, const playerState_s* from,
                               const playerState_s* to)
{
    if (!from)
        from = &msg_zeroPlayerState;
    const auto* fromBytes = reinterpret_cast<const unsigned char*>(from);
    const auto* toBytes = reinterpret_cast<const unsigned char*>(to);

    // The client-archive shortcut that would leave origin and velocity to the client is never taken.
    const bool sendOriginAndVel = true;
    // This bit is what the reader stores as recvOriginAndVel.
    MSG_WriteBit1(msg);

    // count ends as one past the last field to send. If only fields 0 and 4 differ, it is 5:
    // fields 1 to 3 then cost a 0 bit each unless their hint is ALWAYS, and those from 5 on cost
    // nothing.
    int count = 0;
    for (int i = 0; i < numPlayerStateFields; ++i)
    {
        if (MSG_ShouldSendPSField(snapInfo, sendOriginAndVel, to, from, &playerStateFields[i]))
            count = i + 1;
    }
    MSG_WriteLastChangedField(msg, count, numPlayerStateFields);
    for (int i = 0; i < count; ++i)
    {
        const NetField* field = &playerStateFields[i];
        // A field hinted ALWAYS skips the comparison and goes to the field coder even when
        // unchanged, provided it lies below count.
        if (field->changeHints != NETF_HINT_ALWAYS &&
            !MSG_ShouldSendPSField(snapInfo, sendOriginAndVel, to, from, field))
        {
            MSG_WriteBit0(msg);
            continue;
        }
        MSG_WriteDeltaField(snapInfo, msg, time, fromBytes, toBytes, field, i,
                            field->changeHints == NETF_HINT_PREDICTED);
    }

    // If stats 0 and 3 changed, the mask is 1 + 8 = 9, and the reader then expects one short for
    // stats[0] and one byte for stats[3]. The mask comes first because it decides how many values
    // follow.
    int statsMask = 0;
    for (int i = 0; i < PS_STATS_COUNT; ++i)
    {
        if (from->stats[i] != to->stats[i])
            statsMask |= 1 << i;
    }
    if (statsMask)
    {
        MSG_WriteBit1(msg);
        MSG_WriteBits(msg, statsMask, PS_STATS_COUNT);
        for (int i = 0; i < 3; ++i)
        {
            if (statsMask & (1 << i))
                MSG_WriteShort(msg, to->stats[i]);
        }
        if (statsMask & 8)
            MSG_WriteByte(msg, to->stats[3]);
    }
    else
    {
        MSG_WriteBit0(msg);
    }

    WriteArrayBlock(msg, from->ammo, to->ammo, MAX_AMMO_INDEX, PS_AMMO_BITS, PS_AMMO_MAX);
    WriteArrayBlock(msg, from->ammoclip, to->ammoclip, MAX_AMMO_INDEX, PS_CLIP_BITS, PS_CLIP_MAX);
    WriteArrayBlock(msg, from->ammo_buddy, to->ammo_buddy, MAX_BUDDY_AMMO, PS_AMMO_BITS, PS_AMMO_MAX);
    WriteArrayBlock(msg, from->ammoclip_buddy, to->ammoclip_buddy, MAX_BUDDY_AMMO, PS_CLIP_BITS, PS_CLIP_MAX);

    // Written out by hand because the value goes through MSG_FloatToInt, but in the same form as
    // WriteArrayBlock, since the reader takes this block with ReadArrayBlock at 7 bits.
    for (int i = 0; i < MAX_HEAT_INDEX; ++i)
    {
        if (from->heatpercent[i] == to->heatpercent[i])
            continue;
        MSG_WriteBit1(msg);
        MSG_WriteBits(msg, i, PS_ARRAY_INDEX_BITS);
        MSG_WriteBits(msg, MSG_FloatToInt(to->heatpercent[i]), 7);
    }
    MSG_WriteBit0(msg);
    for (int i = 0; i < MAX_HEAT_INDEX; ++i)
    {
        if (from->overheating[i] == to->overheating[i])
            continue;
        MSG_WriteBit1(msg);
        MSG_WriteBits(msg, i, PS_ARRAY_INDEX_BITS);
        MSG_WriteBits(msg, to->overheating[i] ? 1 : 0, 1);
    }
    MSG_WriteBit0(msg);

    // The whole array is compared bytewise. One differing byte makes the entire block go out, and
    // an equal array costs one 0 bit.
    if (memcmp(from->objective, to->objective, sizeof(to->objective)) == 0)
    {
        MSG_WriteBit0(msg);
    }
    else
    {
        MSG_WriteBit1(msg);
        // Every objective is written in order, so no index is needed. The state goes separately in
        // 3 bits ahead of the table fields, and the reader fetches it the same way.
        for (int i = 0; i < MAX_OBJECTIVES; ++i)
        {
            MSG_WriteBits(msg, to->objective[i].state, OBJECTIVE_STATE_BITS);
            MSG_WriteDeltaFields(
                snapInfo, msg, time,
                const_cast<unsigned char*>(reinterpret_cast<const unsigned char*>(&from->objective[i])),
                const_cast<unsigned char*>(reinterpret_cast<const unsigned char*>(&to->objective[i])), 0,
                numObjectiveFields, objectiveFields);
        }
    }

    if (memcmp(from->hud, to->hud, sizeof(to->hud)) == 0)
    {
        MSG_WriteBit0(msg);
    }
    else
    {
        MSG_WriteBit1(msg);
        MSG_WriteDeltaHudElems(snapInfo, msg, time, from->hud, to->hud, MAX_HUDELEMS_TOTAL);
    }

    if (memcmp(from->weaponmodels, to->weaponmodels, sizeof(to->weaponmodels)) == 0)
    {
        MSG_WriteBit0(msg);
    }
    else
    {
        MSG_WriteBit1(msg);
        // Sent whole, with no base; the reader replaces its entire array byte by byte.
        MSG_WriteData(msg, to->weaponmodels, sizeof(to->weaponmodels));
    }
}

void MSG_ReadDeltaPlayerstate(int localClientNum, msg_t* msg, int time, const playerState_s* from,
                              playerState_s* to, bool predictedFieldsIgnoreXor)
{
    if (!from)
        from = &msg_zeroPlayerState;
    // Starting from a full copy of the base is what lets all later steps skip unsent values. The
    // test keeps memcpy from being called with overlapping memory when both pointers are the same.
    if (to != from)
        memcpy(to, from, sizeof(*to));

    int trace = TraceLevel();
    int print = trace >= 2 || trace == -2;
    if (print)
        Com_Printf(CON_CHANNEL_SYSTEM, "%3i: playerstate ", msg->readcount);

    // Without origin and velocity in the message the client keeps its base values for them.
    bool recvOriginAndVel = MSG_ReadBit(msg) == 1;
    int count = MSG_ReadLastChangedField(msg, numPlayerStateFields);
    // A count outside the table would index past playerStateFields. The message is marked
    // overflowed and reading stops, with to still holding the plain base copy.
    if (count < 0 || count > numPlayerStateFields)
    {
        msg->overflowed = 1;
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        const NetField* field = &playerStateFields[i];
        // All three conditions are needed: the field is predicted, the caller asked for it, and
        // the message said that origin and velocity were sent.
        bool noXor =
            field->changeHints == NETF_HINT_PREDICTED && predictedFieldsIgnoreXor && recvOriginAndVel;
        MSG_ReadDeltaField(msg, time, from, to, field, print, noXor);
    }

    bool traceArrays = trace == 4;
    if (MSG_ReadBit(msg) == 1)
    {
        if (traceArrays)
            Com_Printf(CON_CHANNEL_SYSTEM, "%s ", "PS_STATS");
        int statsMask = MSG_ReadBits(msg, PS_STATS_COUNT);
        for (int i = 0; i < 3; ++i)
        {
            if (statsMask & (1 << i))
                to->stats[i] = MSG_ReadShort(msg);
        }
        if (statsMask & 8)
            to->stats[3] = MSG_ReadByte(msg);
    }

    ReadArrayBlock(msg, to->ammo, MAX_AMMO_INDEX, PS_AMMO_BITS, traceArrays, "PS_AMMO");
    ReadArrayBlock(msg, to->ammoclip, MAX_AMMO_INDEX, PS_CLIP_BITS, traceArrays, "PS_AMMOCLIP");
    ReadArrayBlock(msg, to->ammo_buddy, MAX_BUDDY_AMMO, PS_AMMO_BITS, traceArrays, "PS_AMMO_BUDDY");
    ReadArrayBlock(msg, to->ammoclip_buddy, MAX_BUDDY_AMMO, PS_CLIP_BITS, traceArrays, "PS_AMMOCLIP_BUDDY");
    ReadArrayBlock(msg, to->heatpercent, MAX_HEAT_INDEX, 7, traceArrays, "PS_HEATPERCENT");
    while (MSG_ReadBit(msg) == 1)
    {
        int index = MSG_ReadBits(msg, PS_ARRAY_INDEX_BITS);
        int value = MSG_ReadBits(msg, 1);
        if (traceArrays)
            Com_Printf(CON_CHANNEL_SYSTEM, "%s ", "PS_OVERHEAT");
        if (index >= 0 && index < MAX_HEAT_INDEX)
            to->overheating[index] = value == 1;
    }

    if (MSG_ReadBit(msg) == 1)
    {
        for (int i = 0; i < MAX_OBJECTIVES; ++i)
        {
            // The mask keeps the state within 0 to 7 whatever the read returns; a result of -1
            // would become 7.
            to->objective[i].state = static_cast<objectiveState_t>(MSG_ReadBits(msg, OBJECTIVE_STATE_BITS) &
                                                                   ((1 << OBJECTIVE_STATE_BITS) - 1));
            MSG_ReadDeltaFields(msg, time, &from->objective[i], &to->objective[i], numObjectiveFields,
                                objectiveFields);
        }
    }

    if (MSG_ReadBit(msg) == 1)
        MSG_ReadDeltaHudElems(msg, time, from->hud, to->hud, MAX_HUDELEMS_TOTAL);

    if (MSG_ReadBit(msg) == 1)
    {
        for (uint8_t& model : to->weaponmodels)
            model = static_cast<uint8_t>(MSG_ReadByte(msg));
    }
}

// Writes the number of leading used elements, then an entry for each changed one: a 1 bit, the
// element index, the last changed field and all fields up to it. A 0 bit ends the list. Freed
// elements get no entry; the reader infers them from the count.
void MSG_WriteDeltaHudElems(SnapshotInfo_s* snapInfo, msg_t* msg, int time, const hudelem_s* from,
                            const hudelem_s* to, int count)
{
    int inuse = HudElemsInUse(to, count);
    MSG_WriteBits(msg, inuse, HUD_INDEX_BITS);
    for (int i = 0; i < inuse; ++i)
    {
        // last is an index, not a count: if fields 2 and 7 differ it is 7, and fields 0 to 7 are
        // passed to the field coder. It stays -1 for an unchanged element, which is skipped
        // because entries carry their own index.
        int last = -1;
        for (int f = 0; f < numHudElemFields; ++f)
        {
            if (FieldDiffers(snapInfo, &from[i], &to[i], &hudElemFields[f]))
                last = f;
        }
        if (last < 0)
            continue;
        MSG_WriteBit1(msg);
        MSG_WriteBits(msg, i, HUD_INDEX_BITS);
        MSG_WriteBits(msg, last, HUD_LAST_FIELD_BITS);
        for (int f = 0; f <= last; ++f)
            MSG_WriteDeltaField(snapInfo, msg, time, reinterpret_cast<const unsigned char*>(&from[i]),
                                reinterpret_cast<const unsigned char*>(&to[i]), &hudElemFields[f], f, false);
    }
    MSG_WriteBit0(msg);
}

void MSG_ReadDeltaHudElems(msg_t* msg, int time, const hudelem_s* from, hudelem_s* to, int count)
{
    int inuse = MSG_ReadBits(msg, HUD_INDEX_BITS);
    while (MSG_ReadBit(msg) == 1)
    {
        int i = MSG_ReadBits(msg, HUD_INDEX_BITS);
        int last = MSG_ReadBits(msg, HUD_LAST_FIELD_BITS);
        // Both numbers index arrays below, so they are checked first. On failure the message is
        // marked overflowed and the remaining elements stay as they were.
        if (i < 0 || i >= count || last < 0 || last >= numHudElemFields)
        {
            msg->overflowed = 1;
            return;
        }
        for (int f = 0; f <= last; ++f)
            MSG_ReadDeltaField(msg, time, &from[i], &to[i], &hudElemFields[f], 0, false);
        // Fields past the last sent one are taken from the base, four bytes each as in FieldOf, so
        // an element is complete even if to did not start as a copy of from.
        for (int f = last + 1; f < numHudElemFields; ++f)
            memcpy(reinterpret_cast<unsigned char*>(&to[i]) + hudElemFields[f].offset,
                   reinterpret_cast<const unsigned char*>(&from[i]) + hudElemFields[f].offset, sizeof(int));
    }
    // Clears elements that were in use before but are not now. With 4 used in the base and inuse
    // 2, elements 2 and 3 are zeroed and the loop stops at the free element 4, which again relies
    // on used elements being packed.
    for (int i = inuse < 0 ? 0 : inuse; i < count && to[i].type != HE_TYPE_FREE; ++i)
        memset(&to[i], 0, sizeof(to[i]));
}

void MSG_WriteReliableCommandToBuffer(const char* pszCommand, char* pszBuffer, int iBufferSize)
{
    int len = static_cast<int>(strlen(pszCommand));
    // Only a warning; the text is still copied below and cut to fit.
    if (len >= iBufferSize)
        Com_Printf(CON_CHANNEL_SYSTEM,
                   "WARNING: Reliable command is too long (%i/%i) and will be truncated: '%s'\n", len,
                   iBufferSize, pszCommand);
    if (len == 0)
        Com_Printf(CON_CHANNEL_SYSTEM, "WARNING: Empty reliable command\n");
    int i = 0;
    for (; i < iBufferSize && pszCommand[i]; ++i)
    {
        char c = I_CleanChar(pszCommand[i]);
        // Replacing each percent sign leaves no printf conversion in the stored text, should it
        // later be used as a format.
        pszBuffer[i] = c == '%' ? '.' : c;
    }
    // For a slot of 8 and a command of 10 characters, the loop fills 0 to 7 and stops with i at 8,
    // so the terminator replaces the last character and 7 remain.
    pszBuffer[i < iBufferSize ? i : iBufferSize - 1] = 0;
}
