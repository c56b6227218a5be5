// Records in a save body: member by member through their stored layouts, references as numbers, and
// the length-prefixed strings and names that stand for weapons and items.
#include "game/g_save_fields.h"

#include "ai/actor_local.h"
#include "ai/ai_badplace.h"
#include "ai/ai_path.h"
#include "ai/ai_turret.h"
#include "ai/sentient_local.h"
#include "anim/xanim.h"
#include "bgame/bg_items.h"
#include "bgame/bg_weapons_def.h"
#include "core/com_config.h"
#include "core/com_print.h"
#include "core/q_shared.h"
#include "game/g_handle.h"
#include "game/g_local.h"
#include "game/g_save_layout.h"
#include "game/g_save_memory.h"
#include "game/g_spawn_funcs.h"
#include "game_physics/phys_destructible.h"
#include "game_script/scr_data.h"
#include "script/scr_animtree.h"
#include "script/scr_memorytree.h"
#include "script/scr_saverestore.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"
#include "vehicle/veh_scr_vehicle.h"

#include <cstring>
#include <vector>

namespace
{
// A thread handle a record read took from the script section, and where the record keeps it.
struct LoadedThread
{
    // Points into the record itself, so an entry is good only while that record stays where it was
    // read.
    uint16_t* member;
    // The value the load stored; comparing it with the member later tells whether the member still
    // holds the load's thread.
    uint16_t handle;
};
// Filled by ReadField for thread references. It is emptied either by G_SaveReleaseLoadedThreads,
// which frees the threads, or by G_SaveForgetLoadedThreads, which leaves them with their records.
std::vector<LoadedThread> s_loadedThreads;

// AnimScriptList is treated as a flat array of scripts, and the factor 2 covers two such lists
// lying one after the other: 2 x 149 = 298 positions, saved as the numbers 1 to 298.
constexpr int ANIMSCRIPT_LIST_COUNT = 2 * int(sizeof(AnimScriptList) / sizeof(scr_animscript_t));
// A save names a script by its position, so a script added or removed would change what the
// numbers in existing saves mean; the assert stops the build when the count changes.
static_assert(ANIMSCRIPT_LIST_COUNT == 298, "a species' list holds 149 anim scripts");

// Fills from the last byte backwards with the low eight bits each time, so the host's byte order
// plays no part: 0x1234 in width 2 gives 12 34. Bits above the width are dropped.
void PutBE(uint8_t* out, uint64_t value, int width)
{
    for (int i = width - 1; i >= 0; --i, value >>= 8)
        out[i] = uint8_t(value);
}

// Inverse of PutBE. The result is not sign-extended, so a caller with a signed value must narrow
// it first: FF FE in width 2 gives 65534 and becomes -2 only through int16_t.
uint64_t GetBE(const uint8_t* in, int width)
{
    uint64_t value = 0;
    for (int i = 0; i < width; ++i)
        value = value << 8 | in[i];
    return value;
}

// The native value of a plain member element of width 2, 4 or 8 bytes.
uint64_t LoadNative(const uint8_t* p, int width)
{
    if (width == 2)
    {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    if (width == 4)
    {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    // Any width other than 2 and 4 is taken as 8, so a one-byte element must not come here;
    // EncodeMembers copies one-byte enums itself.
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// Inverse of LoadNative under the same rule: a width other than 2 and 4 writes eight bytes, which
// is why DecodeMembers stores one-byte enums without it.
void StoreNative(uint8_t* p, uint64_t value, int width)
{
    if (width == 2)
    {
        uint16_t v = uint16_t(value);
        std::memcpy(p, &v, 2);
    }
    else if (width == 4)
    {
        uint32_t v = uint32_t(value);
        std::memcpy(p, &v, 4);
    }
    else
        std::memcpy(p, &value, 8);
}

// The bytes a reference's number takes in the image, at the place of its member. Strings, threads
// and short model indices are 16-bit members and get two, the rest four. The writer and the reader
// both ask here, so a change alters the file format.
int FieldNumberWidth(saveFieldtype_t type)
{
    return type == SF_STRING || type == SF_THREAD || type == SF_MODELUSHORT ? 2 : 4;
}

// Reaches a member by its byte offset. Nothing checks the type, so a table row's kind must match
// the member it points at.
template <typename T> T& Member(void* base, int ofs)
{
    return *reinterpret_cast<T*>(static_cast<uint8_t*>(base) + ofs);
}

template <typename T> const T& Member(const void* base, int ofs)
{
    return *reinterpret_cast<const T*>(static_cast<const uint8_t*>(base) + ofs);
}

// The 1-based number of a record in a pool of count records, 0 for null; -1 when outside the pool.
template <typename T> int PoolNumber(const T* ptr, const T* pool, int count)
{
    if (!ptr)
        return 0;
    // A pointer without a pool counts as outside, and so does one just past the end, which makes
    // count the highest number given.
    if (!pool || ptr < pool || ptr >= pool + count)
        return -1;
    return int(ptr - pool) + 1;
}

// Com_ErrorAbort after Com_Error keeps the promise not to return, on which the callers rely: they
// go on as if the number were in range.
[[noreturn]] void WriteRangeError(const char* what, int number)
{
    Com_Error(ERR_DROP, "\x15WriteField1: %s out of range (%i)", what, number);
    Com_ErrorAbort();
}

[[noreturn]] void ReadRangeError(const char* what, int number)
{
    Com_Error(ERR_DROP, "\x15ReadField: %s out of range (%i)", what, number);
    Com_ErrorAbort();
}

// The limit itself is allowed because the numbers are 1-based: in a pool of 32 records, 32 names
// the last and 33 is refused. Callers subtract 1 only after this test.
void CheckRead(int number, int max, const char* what)
{
    if (number < 0 || number > max)
        ReadRangeError(what, number);
}

// A record of a pool the running game does not have cannot be referred to.
template <typename T> void CheckPool(int number, const T* pool)
{
    // Zero stands for null and touches no record, so it needs no pool.
    if (number && !pool)
        G_SaveBad();
}

// Takes a 0-based position over both lists and does not check it; WriteField1 and ReadField test
// the range themselves.
const scr_animscript_t* AnimScriptListEntry(int position)
{
    return reinterpret_cast<const scr_animscript_t*>(&g_scr_data.anim) + position;
}

} // namespace

// Ends a load whose data fails a check. It does not return, so the code after such a check can
// take the value as valid.
void G_SaveBad()
{
    Com_Error(ERR_DROP, "GAME_ERR_SAVEGAME_BAD");
    Com_ErrorAbort();
}

// ---- big-endian values ----

void G_SaveWriteInt(int value, SaveGame* save)
{
    uint8_t b[4];
    PutBE(b, uint32_t(value), 4);
    SaveMemory_SaveWrite(b, 4, save, true);
}

// Going through int32_t brings the sign back: FF FF FF FF is -1.
int G_SaveReadInt(SaveGame* save)
{
    uint8_t b[4];
    SaveMemory_LoadRead(b, 4, save, true);
    return int32_t(uint32_t(GetBE(b, 4)));
}

// Keeps the low 16 bits. Values up to 65535 fit, but those above 32767 come back negative from
// G_SaveReadShort.
void G_SaveWriteShort(int value, SaveGame* save)
{
    uint8_t b[2];
    PutBE(b, uint16_t(value), 2);
    SaveMemory_SaveWrite(b, 2, save, true);
}

// Sign-extends what it reads, so a caller that stored an unsigned value has to cast the result to
// uint16_t, as ReadCStyleString does for its lengths.
int G_SaveReadShort(SaveGame* save)
{
    uint8_t b[2];
    SaveMemory_LoadRead(b, 2, save, true);
    return int16_t(uint16_t(GetBE(b, 2)));
}

// Keeps the low eight bits, and G_SaveReadByte returns them unsigned: 0 to 255 comes back
// unchanged, while -1 comes back as 255.
void G_SaveWriteByte(int value, SaveGame* save)
{
    uint8_t b = uint8_t(value);
    SaveMemory_SaveWrite(&b, 1, save, true);
}

int G_SaveReadByte(SaveGame* save)
{
    uint8_t b;
    SaveMemory_LoadRead(&b, 1, save, true);
    return b;
}

// Saves the bit pattern as an integer, so the value comes back exactly and the byte order is dealt
// with in one place.
void G_SaveWriteFloat(float value, SaveGame* save)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    G_SaveWriteInt(int(bits), save);
}

float G_SaveReadFloat(SaveGame* save)
{
    uint32_t bits = uint32_t(G_SaveReadInt(save));
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

// ---- references ----

int WriteField1(const saveField_t* field, const void* base, const void* live)
{
    // The result is stored in the member's place in the image. It is a 1-based pool number, a flag
    // for data that follows the record, or a number from the module that owns the object.
    // ReadField is the inverse and has to change along with it.
    const int ofs = field->ofs;
    int n = 0;
    switch (field->type)
    {
    case SF_STRING:
        // Says only whether there is a string. The text follows the record through WriteField2, so
        // no string id of this run gets into the file.
        return Member<uint16_t>(base, ofs) ? 1 : 0;
    case SF_ENTITY:
        n = PoolNumber(Member<gentity_s*>(base, ofs), g_entities, MAX_GENTITIES);
        if (n < 0)
            WriteRangeError("entity", n);
        return n;
    case SF_ENTHANDLE:
        // A handle already keeps its entity as a 1-based number with 0 for none, so it is stored
        // as it is after the range test.
        n = Member<EntHandle>(base, ofs).number;
        if (n > MAX_GENTITIES)
            WriteRangeError("entity", n);
        return n;
    case SF_CLIENT:
        n = PoolNumber(Member<gclient_s*>(base, ofs), level.clients, MAX_GAME_CLIENTS);
        if (n < 0)
            WriteRangeError("client", n);
        return n;
    case SF_ACTOR:
        n = PoolNumber(Member<actor_s*>(base, ofs), level.actors, MAX_GAME_ACTORS);
        if (n < 0)
            WriteRangeError("actor", n);
        return n;
    case SF_SENTIENT:
        n = PoolNumber(Member<sentient_s*>(base, ofs), level.sentients, MAX_SENTIENTS);
        if (n < 0)
            WriteRangeError("sentient", n);
        return n;
    case SF_SENTIENTHANDLE:
        n = PoolNumber(Member<SentientHandle>(base, ofs).sentient(), level.sentients, MAX_SENTIENTS);
        if (n < 0)
            WriteRangeError("sentient", n);
        return n;
    case SF_VEHICLE:
        n = PoolNumber(Member<scr_vehicle_s*>(base, ofs), level.vehicles, MAX_VEHICLES);
        if (n < 0)
            WriteRangeError("vehicle", n);
        return n;
    case SF_TURRETINFO:
        n = PoolNumber(Member<TurretInfo*>(base, ofs), level.turrets, MAX_TURRETS);
        if (n < 0)
            WriteRangeError("turret", n);
        return n;
    case SF_DESTRUCTIBLE:
        // Stored without adding 1, as 0 to MAX_DESTRUCTIBLES is the range that ReadField hands
        // back to Destructible_GetDestructibleByIndex.
        n = Destructible_GetDestructibleIndex(Member<Destructible*>(base, ofs));
        if (n < 0 || n > MAX_DESTRUCTIBLES)
            WriteRangeError("Destructible", n);
        return n;
    case SF_THREAD:
        // The running handle is replaced by the number the script section knows the thread by;
        // Scr_ConvertThreadFromLoad turns it back.
        return Scr_ConvertThreadToSave(Member<uint16_t>(base, ofs), SCRIPTINSTANCE_SERVER);
    case SF_ANIMSCRIPT:
    {
        // Three cases need numbers that cannot be confused: null is 0, the actor's own script is
        // -1, and a listed script is its position plus 1, so the first is 1 and the last 298.
        const scr_animscript_t* script = Member<scr_animscript_t*>(base, ofs);
        if (!script)
            return 0;
        // The actor's own script is the live record's, which the work copy still points at.
        if (script == &static_cast<const actor_s*>(live)->AnimScriptSpecific)
            return -1;
        const scr_animscript_t* first = AnimScriptListEntry(0);
        if (script < first || script >= first + ANIMSCRIPT_LIST_COUNT)
            WriteRangeError("animscript", -2);
        return int(script - first) + 1;
    }
    case SF_PATHNODE:
        return Path_SaveIndex(Member<pathnode_t*>(base, ofs));
    case SF_ANIMTREE:
    {
        const XAnimTree_s* tree = Member<XAnimTree_s*>(base, ofs);
        // Names the animation set the tree was made from, not what the tree is playing; ReadField
        // creates a new tree from it.
        return tree ? int(Scr_GetAnimsIndex(XAnimGetAnims(tree), SCRIPTINSTANCE_SERVER)) : 0;
    }
    case SF_TYPE_TAG_INFO:
        // A flag; the record pointed at is written after this one by WriteField2.
        return Member<tagInfo_s*>(base, ofs) ? 1 : 0;
    case SF_TYPE_SCRIPTED:
        return Member<animscripted_s*>(base, ofs) ? 1 : 0;
    case SF_MODELUSHORT:
        // The index is written as it stands. The translation to the running game's models happens
        // on loading, through level.modelMap.
        return Member<uint16_t>(base, ofs);
    case SF_MODELINT:
        return Member<int>(base, ofs);
    default:
        Com_Error(ERR_DROP, "\x15WriteField1: unknown field type");
        Com_ErrorAbort();
    }
}

// Writes what follows the record for the references whose number is only a flag. It must write
// exactly when WriteField1 gave 1, because ReadField goes by that number alone. WriteField1 looks
// at the copy and this at the live record, so the two must agree on which of these members are
// set.
void WriteField2(const saveField_t* field, const void* live, SaveGame* save)
{
    switch (field->type)
    {
    case SF_STRING:
        if (unsigned int s = Member<uint16_t>(live, field->ofs))
        {
            const char* text = SL_ConvertToString(s, SCRIPTINSTANCE_SERVER);
            // The terminating zero goes along, since ReadField finds the end of the text by it.
            SaveMemory_SaveWrite(text, int(std::strlen(text)) + 1, save, true);
        }
        break;
    case SF_TYPE_TAG_INFO:
        // The nested record has no work copy, so it is passed both as live and as copy. Its own
        // name follows it before the outer record's next row.
        if (const tagInfo_s* tag = Member<tagInfo_s*>(live, field->ofs))
            G_WriteStruct(&tagInfoDesc, tag, tag, save);
        break;
    case SF_TYPE_SCRIPTED:
        if (const animscripted_s* scripted = Member<animscripted_s*>(live, field->ofs))
            G_WriteStruct(&animscriptedDesc, scripted, scripted, save);
        break;
    default:
        break;
    }
}

// Rebuilds one reference from its number n and reads the extra data WriteField2 wrote for it, so
// the calls must come in the order of the field table. A pool number is checked before it is used
// as an index, and a bad one ends the load.
void ReadField(const saveField_t* field, int n, void* base, SaveGame* save)
{
    const int ofs = field->ofs;
    switch (field->type)
    {
    case SF_STRING:
    {
        uint16_t& member = Member<uint16_t>(base, ofs);
        member = 0;
        if (n)
        {
            // The text runs to its terminating zero; a script string is shorter than the body's cache.
            char text[1024];
            int len = 0;
            for (;; ++len)
            {
                // Tested before each read: 1023 characters and a zero fit, and a text that never
                // ends stops the load instead of running past the array.
                if (len == int(sizeof(text)))
                    G_SaveBad();
                SaveMemory_LoadRead(&text[len], 1, save, true);
                if (!text[len])
                    break;
            }
            member = uint16_t(SL_GetString(text, 0, SCRIPTINSTANCE_SERVER));
        }
        break;
    }
    case SF_ENTITY:
        CheckRead(n, MAX_GENTITIES, "entity");
        Member<gentity_s*>(base, ofs) = n ? &g_entities[n - 1] : nullptr;
        break;
    case SF_ENTHANDLE:
    {
        CheckRead(n, MAX_GENTITIES, "entity");
        EntHandle& handle = Member<EntHandle>(base, ofs);
        // The member holds no handle to let go of yet, so it is emptied by plain assignment before
        // setEnt gives it an entity.
        handle = {};
        if (n)
            handle.setEnt(&g_entities[n - 1]);
        break;
    }
    case SF_CLIENT:
        CheckRead(n, MAX_GAME_CLIENTS, "client");
        CheckPool(n, level.clients);
        Member<gclient_s*>(base, ofs) = n ? &level.clients[n - 1] : nullptr;
        break;
    case SF_ACTOR:
        CheckRead(n, MAX_GAME_ACTORS, "actor");
        CheckPool(n, level.actors);
        Member<actor_s*>(base, ofs) = n ? &level.actors[n - 1] : nullptr;
        break;
    case SF_SENTIENT:
        CheckRead(n, MAX_SENTIENTS, "sentient");
        CheckPool(n, level.sentients);
        Member<sentient_s*>(base, ofs) = n ? &level.sentients[n - 1] : nullptr;
        break;
    case SF_SENTIENTHANDLE:
    {
        CheckRead(n, MAX_SENTIENTS, "sentient");
        CheckPool(n, level.sentients);
        SentientHandle& handle = Member<SentientHandle>(base, ofs);
        handle = {};
        if (n)
            handle.setSentient(&level.sentients[n - 1]);
        break;
    }
    case SF_VEHICLE:
        CheckRead(n, MAX_VEHICLES, "vehicle");
        CheckPool(n, level.vehicles);
        Member<scr_vehicle_s*>(base, ofs) = n ? &level.vehicles[n - 1] : nullptr;
        break;
    case SF_TURRETINFO:
        CheckRead(n, MAX_TURRETS, "turret");
        CheckPool(n, level.turrets);
        Member<TurretInfo*>(base, ofs) = n ? &level.turrets[n - 1] : nullptr;
        break;
    case SF_DESTRUCTIBLE:
        CheckRead(n, MAX_DESTRUCTIBLES, "destructible");
        Member<Destructible*>(base, ofs) = n ? Destructible_GetDestructibleByIndex(n) : nullptr;
        break;
    case SF_THREAD:
    {
        uint16_t& member = Member<uint16_t>(base, ofs);
        member = Scr_ConvertThreadFromLoad(uint16_t(n), SCRIPTINSTANCE_SERVER);
        // Noted with its member so that a load that is given up can return the thread. A zero
        // handle has nothing to free.
        if (member)
            s_loadedThreads.push_back({&member, member});
        break;
    }
    case SF_ANIMSCRIPT:
    {
        // The lower limit is -1 and not 0, which is why CheckRead does not serve here.
        if (n < -1 || n > ANIMSCRIPT_LIST_COUNT)
            ReadRangeError("animscript", n);
        scr_animscript_t*& member = Member<scr_animscript_t*>(base, ofs);
        // Points into the record being filled, so base has to be an actor_s in its final place and
        // not a temporary one.
        if (n == -1)
            member = &static_cast<actor_s*>(base)->AnimScriptSpecific;
        else
            member = n ? const_cast<scr_animscript_t*>(AnimScriptListEntry(n - 1)) : nullptr;
        break;
    }
    case SF_PATHNODE:
        Member<pathnode_t*>(base, ofs) = Path_LoadNode(n);
        break;
    case SF_ANIMTREE:
    {
        // Stays null for number 0, which gives a null tree below. A negative number is refused
        // before it is cast to unsigned for the lookup.
        XAnim_s* anims = nullptr;
        // A number that names no animation set the scripts loaded cannot be a tree of this game.
        if (n && (n < 0 || !(anims = Scr_GetAnims(unsigned(n), SCRIPTINSTANCE_SERVER))))
            G_SaveBad();
        Member<XAnimTree_s*>(base, ofs) = anims ? Com_XAnimCreateSmallTree(anims) : nullptr;
        break;
    }
    case SF_TYPE_TAG_INFO:
    {
        tagInfo_s*& member = Member<tagInfo_s*>(base, ofs);
        member = nullptr;
        if (n)
        {
            // The new block holds nothing usable until G_ReadStruct has cleared and filled it. The
            // member gets the pointer only after that, so an error in the nested read leaves it
            // null.
            auto* tag = static_cast<tagInfo_s*>(MT_Alloc(int(sizeof(tagInfo_s)), 17, SCRIPTINSTANCE_SERVER));
            G_ReadStruct(&tagInfoDesc, tag, save);
            member = tag;
        }
        break;
    }
    case SF_TYPE_SCRIPTED:
    {
        animscripted_s*& member = Member<animscripted_s*>(base, ofs);
        member = nullptr;
        if (n)
        {
            // The same order as for the tag record: filled first, attached afterwards.
            auto* scripted = static_cast<animscripted_s*>(
                MT_Alloc(int(sizeof(animscripted_s)), 17, SCRIPTINSTANCE_SERVER));
            G_ReadStruct(&animscriptedDesc, scripted, save);
            member = scripted;
        }
        break;
    }
    case SF_MODELUSHORT:
        // A model index beyond the map names no model of the saved game.
        if (n < 0 || n >= MAX_GAME_MODELS)
            G_SaveBad();
        // The map leads from the saved game's model index to the running game's, so it must be
        // filled before a record with model references is read.
        Member<uint16_t>(base, ofs) = level.modelMap[n];
        break;
    case SF_MODELINT:
        if (n < 0 || n >= MAX_GAME_MODELS)
            G_SaveBad();
        Member<int>(base, ofs) = level.modelMap[n];
        break;
    default:
        Com_Error(ERR_DROP, "\x15ReadField: unknown field type");
    }
}

// ---- records ----

namespace
{
// The stored image of the plain members of one record; nested records are encoded in place.
void EncodeMembers(const saveRecordDesc_t* desc, const uint8_t* src, uint8_t* out)
{
    for (int i = 0; i < desc->memberCount; ++i)
    {
        const saveMember_t& m = desc->members[i];
        switch (m.kind)
        {
        // Single bytes have no byte order, so a whole array goes over in one copy.
        case SM_BYTES:
        case SM_BOOL:
            std::memcpy(out + m.ofs, src + m.ofs, size_t(m.width) * m.count);
            break;
        case SM_ENUM:
            // LoadNative would read eight bytes for a width of 1, so these are copied like plain
            // bytes.
            if (m.width == 1)
            {
                std::memcpy(out + m.ofs, src + m.ofs, m.count);
                break;
            }
            // Wider enums are swapped like integers. Their range is tested on reading, not here.
            [[fallthrough]];
        case SM_INT:
        case SM_FLOAT:
            // Elements lie at the same offsets in memory and in the image: four-byte elements from
            // offset 8 are at 8, 12, 16 and so on.
            for (int e = 0; e < m.count; ++e)
                PutBE(out + m.ofs + e * m.width, LoadNative(src + m.ofs + e * m.width, m.width), m.width);
            break;
        // Here the width is the size of the nested record, so each step reaches the next one, and
        // the inner offsets count from its own start.
        case SM_RECORD:
            for (int e = 0; e < m.count; ++e)
                EncodeMembers(m.record, src + m.ofs + e * m.width, out + m.ofs + e * m.width);
            break;
        // Left zero for G_WriteStruct to fill in. That pass walks the outer record's members only,
        // so a reference inside a record nested in place needs a row of its own in the outer
        // description.
        case SM_FIELD:
            break;
        }
    }
}

// Reverses EncodeMembers and tests bools and enums on the way. It leaves the references and the
// gaps between members untouched, so the caller clears the record first.
void DecodeMembers(const saveRecordDesc_t* desc, const uint8_t* in, uint8_t* out)
{
    for (int i = 0; i < desc->memberCount; ++i)
    {
        const saveMember_t& m = desc->members[i];
        switch (m.kind)
        {
        case SM_BYTES:
            std::memcpy(out + m.ofs, in + m.ofs, size_t(m.width) * m.count);
            break;
        case SM_BOOL:
            for (int e = 0; e < m.count; ++e)
            {
                // A C++ bool may hold only 0 or 1, and reading any other byte through it is
                // undefined, so the load ends before such a byte reaches the record.
                if (in[m.ofs + e] > 1)
                    G_SaveBad();
            }
            std::memcpy(out + m.ofs, in + m.ofs, size_t(m.count));
            break;
        case SM_INT:
        case SM_FLOAT:
            for (int e = 0; e < m.count; ++e)
                StoreNative(out + m.ofs + e * m.width, GetBE(in + m.ofs + e * m.width, m.width), m.width);
            break;
        case SM_ENUM:
            for (int e = 0; e < m.count; ++e)
            {
                const uint64_t raw = GetBE(in + m.ofs + e * m.width, m.width);
                // The sign is restored by width so that a negative lower bound works: FF FF is
                // 65535 as raw and -1 as value. One-byte enums count as unsigned, 0 to 255.
                const int64_t value = m.width == 1   ? int64_t(raw)
                                      : m.width == 2 ? int64_t(int16_t(uint16_t(raw)))
                                                     : int64_t(int32_t(uint32_t(raw)));
                if (value < m.low || value > m.high)
                    G_SaveBad();
                if (m.width == 1)
                    out[m.ofs + e] = uint8_t(raw);
                else
                    StoreNative(out + m.ofs + e * m.width, raw, m.width);
            }
            break;
        case SM_RECORD:
            for (int e = 0; e < m.count; ++e)
                DecodeMembers(m.record, in + m.ofs + e * m.width, out + m.ofs + e * m.width);
            break;
        // Stays zero until ReadField makes the reference from its number.
        case SM_FIELD:
            break;
        }
    }
}

// The reference rows of a record: its save field table, then the references it holds beyond it.
template <typename Fn> void ForEachField(const saveRecordDesc_t* desc, Fn fn)
{
    // The table must exist and end in an SF_NONE row even when it has no others; only extraFields
    // may be null.
    for (const saveField_t* f = desc->fields; f->type != SF_NONE; ++f)
        fn(f);
    if (desc->extraFields)
    {
        for (const saveField_t* f = desc->extraFields; f->type != SF_NONE; ++f)
            fn(f);
    }
}

// The images of the records being written or read, one per level of nesting: a record's references
// write and read records of their own (an entity's tag and scripted-animation records) while the outer
// record's image is still in use. Fixed, so that a save and a load make no heap allocation.
constexpr int RECORD_IMAGE_DEPTH = 3;
// A record's desc->size has to fit in SAVE_RECORD_MAX_BYTES, as its image is cleared and filled to
// that size.
alignas(16) uint8_t s_recordImages[RECORD_IMAGE_DEPTH][SAVE_RECORD_MAX_BYTES];
// The number of images in use. While an entity is read its image is number 0, and its tag record
// uses number 1.
int s_recordImageDepth;

// The next image, given back when the record is done or its error unwinds.
struct RecordImage
{
    // Borrowed from s_recordImages and good only while this object lives.
    uint8_t* bytes;
    RecordImage()
    {
        // Tested before the count goes up: a constructor that throws gets no destructor call, so a
        // count raised earlier would never come down again.
        if (s_recordImageDepth >= RECORD_IMAGE_DEPTH)
            Com_Error(ERR_FATAL, "save records nested more than %d deep", RECORD_IMAGE_DEPTH);
        bytes = s_recordImages[s_recordImageDepth++];
    }
    ~RecordImage() { --s_recordImageDepth; }
    // A copy would lower the count twice for one image.
    RecordImage(const RecordImage&) = delete;
    RecordImage& operator=(const RecordImage&) = delete;
};
} // namespace

// Builds the plain part of an image in the caller's buffer of at least desc->size bytes. The
// references stay zero and nothing is written to the save.
void G_EncodeStructImage(const saveRecordDesc_t* desc, const void* src, uint8_t* image)
{
    std::memset(image, 0, size_t(desc->size));
    EncodeMembers(desc, static_cast<const uint8_t*>(src), image);
}

// Clears dest and fills in its plain members. Unlike G_ReadStruct it makes no references and does
// not run checkPlain.
void G_DecodeStructImage(const saveRecordDesc_t* desc, const uint8_t* image, void* dest)
{
    std::memset(dest, 0, size_t(desc->size));
    DecodeMembers(desc, image, static_cast<uint8_t*>(dest));
}

// Writes one record: first the image with the plain members and the reference numbers, then the
// strings and nested records in table order. The image comes from copy, which may differ from the
// live record; the data behind it comes from live. A caller without a work copy passes the same
// pointer twice.
void G_WriteStruct(const saveRecordDesc_t* desc, const void* live, const void* copy, SaveGame* save)
{
    RecordImage held;
    uint8_t* const image = held.bytes;
    std::memset(image, 0, size_t(desc->size));
    EncodeMembers(desc, static_cast<const uint8_t*>(copy), image);
    for (int i = 0; i < desc->memberCount; ++i)
    {
        const saveMember_t& m = desc->members[i];
        if (m.kind == SM_FIELD)
        {
            // A row is made up from the member itself, so its number lands in the member's place
            // whatever the order of the field table.
            const saveField_t field{m.ofs, m.field};
            // The number passes through 32 bits before PutBE: -1 for an actor's own script becomes
            // FF FF FF FF, and a two-byte kind keeps the low half.
            PutBE(image + m.ofs, uint32_t(WriteField1(&field, copy, live)), FieldNumberWidth(m.field));
        }
    }
    SaveMemory_SaveWrite(image, desc->size, save, true);
    // The extra fields are not walked here, while G_ReadStruct does read them. An extra row must
    // therefore be of a kind that has no data after the record, such as a handle.
    for (const saveField_t* f = desc->fields; f->type != SF_NONE; ++f)
        WriteField2(f, live, save);
}

// Inverse of G_WriteStruct. The image stays held until the last reference is made, because the
// numbers come out of it while nested records are read into images of their own.
void G_ReadStruct(const saveRecordDesc_t* desc, void* dest, SaveGame* save)
{
    RecordImage held;
    const uint8_t* const image = held.bytes;
    SaveMemory_LoadRead(held.bytes, desc->size, save, true);
    auto* out = static_cast<uint8_t*>(dest);
    // Every byte is rebuilt from the image; the references are made from their numbers afterwards, in
    // the order of the field table, which is the order in which their extra data follows.
    std::memset(out, 0, size_t(desc->size));
    DecodeMembers(desc, image, out);
    // Runs while the references are still zero, so a check may look at plain members only. Its
    // refusal comes before any string, thread or tree has been made for the record.
    if (desc->checkPlain)
        desc->checkPlain(dest);
    // A reference's number is its member's in the image; one the members do not store is 0.
    const auto number = [desc, image](const saveField_t* f)
    {
        int n = 0;
        for (int i = 0; i < desc->memberCount; ++i)
        {
            const saveMember_t& m = desc->members[i];
            if (m.kind == SM_FIELD && m.ofs == f->ofs)
            {
                // Taken from the member's kind, as on writing, and not from the row's.
                const int width = FieldNumberWidth(m.field);
                const uint64_t raw = GetBE(image + m.ofs, width);
                // Two-byte numbers are unsigned, so a thread or model number above 32767 stays
                // positive. Four-byte ones are signed, which the -1 of an actor's own script
                // needs.
                n = width == 2 ? int(uint16_t(raw)) : int(int32_t(uint32_t(raw)));
                break;
            }
        }
        return n;
    };
    // ReadField works on dest itself, since the noted thread members and the pointer to an actor's
    // own script are addresses inside it.
    ForEachField(desc, [&](const saveField_t* f) { ReadField(f, number(f), dest, save); });
}

// ---- freeing ----

void G_SaveForgetLoadedThreads()
{
    // The threads stay with the records that hold them; only the means of taking them back is
    // dropped.
    s_loadedThreads.clear();
}

// Undoes the thread references of a load that is given up. The records must still be in place,
// since the entries point into them. The list is empty afterwards, so a second call does nothing.
void G_SaveReleaseLoadedThreads()
{
    // A member the load's own code changed since is no longer the load's to give back.
    for (const LoadedThread& loaded : s_loadedThreads)
    {
        if (*loaded.member != loaded.handle)
            continue;
        *loaded.member = 0;
        // The member is already zero at this point, so nothing that runs during the free can find
        // the handle through the record.
        Scr_FreeThread(loaded.handle, SCRIPTINSTANCE_SERVER);
    }
    s_loadedThreads.clear();
}

// Lets go of the strings and of the entity and sentient handles of a record. Plain pointers,
// threads, animation trees and nested records are passed over and have to be released by other
// means.
void Scr_FreeFields(const saveField_t* fields, void* base)
{
    for (const saveField_t* f = fields; f->type != SF_NONE; ++f)
    {
        if (f->type == SF_STRING)
            Scr_SetString(&Member<uint16_t>(base, f->ofs), 0, SCRIPTINSTANCE_SERVER);
        else if (f->type == SF_ENTHANDLE)
            Member<EntHandle>(base, f->ofs).setEnt(nullptr);
        else if (f->type == SF_SENTIENTHANDLE)
            Member<SentientHandle>(base, f->ofs).setSentient(nullptr);
    }
}

// The table must belong to the record's own type, as its offsets are applied to a bare pointer.
// The same holds for the three functions below.
void Scr_FreeEntityFields(gentity_s* ent)
{
    Scr_FreeFields(gentityFields, ent);
}

void Scr_FreeActorFields(actor_s* actor)
{
    Scr_FreeFields(actorFields, actor);
}

void Scr_FreeSentientFields(sentient_s* sentient)
{
    Scr_FreeFields(sentientFields, sentient);
}

void Scr_FreeVehicleFields(scr_vehicle_s* vehicle)
{
    Scr_FreeFields(vehicleFields, vehicle);
}

// ---- strings and names ----

void WriteCStyleString(const char* psz, int maxlen, SaveGame* save)
{
    const int len = int(std::strlen(psz));
    // maxlen counts the terminator that the reader adds, so 256 allows 255 characters.
    if (len >= maxlen)
        Com_Error(ERR_DROP, "\x15WriteCStyleString: string too long (%i)", len);
    // With a limit of 256 the greatest length is 255 and fits in one byte; a larger limit takes
    // two. Reader and writer must pass the same maxlen, or they disagree on the width of the
    // prefix.
    if (maxlen <= 256)
        G_SaveWriteByte(len, save);
    else
        G_SaveWriteShort(len, save);
    SaveMemory_SaveWrite(psz, len, save, true);
}

// psz must have room for maxlen bytes: the file holds no terminator, and this adds one after the
// characters.
void ReadCStyleString(char* psz, int maxlen, SaveGame* save)
{
    // The cast undoes the sign extension of G_SaveReadShort. A length above 32767 would otherwise
    // be negative and pass the test below.
    const int len = maxlen <= 256 ? G_SaveReadByte(save) : uint16_t(G_SaveReadShort(save));
    // Refused before the characters are read, as they would run past the end of psz.
    if (len >= maxlen)
        G_SaveBad();
    SaveMemory_LoadRead(psz, len, save, true);
    psz[len] = 0;
}

// Saves the weapon's name, so the save does not depend on the order in which weapons are numbered.
// Index 0, no weapon, becomes an empty name, which is a single zero byte.
void WriteWeaponIndex(int index, SaveGame* save)
{
    WriteCStyleString(index ? BG_GetWeaponDef(unsigned(index))->szInternalName : "", 256, save);
}

// Gives the running game's index for the saved name, which may differ from the index at the time
// of saving. An empty name is 0 without a lookup.
int ReadWeaponIndex(SaveGame* save)
{
    char name[256];
    ReadCStyleString(name, sizeof(name), save);
    return name[0] ? int(G_GetWeaponIndexForName(name)) : 0;
}

// Splits an item index into its weapon and its model variant. With 128 weapons to a model, 300 is
// 44 + 2 x 128 and is written as the name of weapon 44 and then the byte 2.
void WriteItemIndex(int iIndex, SaveGame* save)
{
    // No item is the empty name alone, without a model byte. ReadItemIndex returns at the empty
    // name before it would read one, which keeps the two in step.
    if (!iIndex)
    {
        WriteCStyleString("", 256, save);
        return;
    }
    WriteWeaponIndex(iIndex % BG_MAX_WEAPONS, save);
    G_SaveWriteByte(iIndex / BG_MAX_WEAPONS, save);
}

int ReadItemIndex(SaveGame* save)
{
    char name[256];
    ReadCStyleString(name, sizeof(name), save);
    if (!name[0])
        return 0;
    const int model = G_SaveReadByte(save);
    // An item index is weapon + 128 x model: a model past the variants would name no item of the list.
    if (model >= MAX_ITEM_MODELS)
        G_SaveBad();
    const gitem_s* item = G_FindItem(name, model);
    // The item's position in bg_itemlist is its index. A name and model that find no item give 0,
    // the same as no item.
    return item ? int(item - bg_itemlist) : 0;
}
// ---- the save field tables (the order of the rows is the order of the data after a record) ----

const saveField_t gentityFields[] = {
    {int(offsetof(gentity_s, client)), SF_CLIENT},
    {int(offsetof(gentity_s, actor)), SF_ACTOR},
    {int(offsetof(gentity_s, sentient)), SF_SENTIENT},
    {int(offsetof(gentity_s, scr_vehicle)), SF_VEHICLE},
    {int(offsetof(gentity_s, pTurretInfo)), SF_TURRETINFO},
    {int(offsetof(gentity_s, destructible)), SF_DESTRUCTIBLE},
    {int(offsetof(gentity_s, classname)), SF_STRING},
    {int(offsetof(gentity_s, model)), SF_MODELUSHORT},
    {int(offsetof(gentity_s, parent)), SF_ENTHANDLE},
    {int(offsetof(gentity_s, target)), SF_STRING},
    {int(offsetof(gentity_s, targetname)), SF_STRING},
    {int(offsetof(gentity_s, chain)), SF_ENTITY},
    {int(offsetof(gentity_s, activator)), SF_ENTITY},
    {int(offsetof(gentity_s, script_linkName)), SF_STRING},
    {int(offsetof(gentity_s, script_noteworthy)), SF_STRING},
    {int(offsetof(gentity_s, attachModelNames[0])), SF_MODELUSHORT},
    {int(offsetof(gentity_s, attachModelNames[1])), SF_MODELUSHORT},
    {int(offsetof(gentity_s, attachModelNames[2])), SF_MODELUSHORT},
    {int(offsetof(gentity_s, attachModelNames[3])), SF_MODELUSHORT},
    {int(offsetof(gentity_s, attachModelNames[4])), SF_MODELUSHORT},
    {int(offsetof(gentity_s, attachModelNames[5])), SF_MODELUSHORT},
    {int(offsetof(gentity_s, attachModelNames[6])), SF_MODELUSHORT},
    {int(offsetof(gentity_s, attachModelNames[7])), SF_MODELUSHORT},
    {int(offsetof(gentity_s, attachModelNames[8])), SF_MODELUSHORT},
    {int(offsetof(gentity_s, attachModelNames[9])), SF_MODELUSHORT},
    {int(offsetof(gentity_s, attachModelNames[10])), SF_MODELUSHORT},
    {int(offsetof(gentity_s, attachModelNames[11])), SF_MODELUSHORT},
    {int(offsetof(gentity_s, attachModelNames[12])), SF_MODELUSHORT},
    {int(offsetof(gentity_s, attachModelNames[13])), SF_MODELUSHORT},
    {int(offsetof(gentity_s, attachModelNames[14])), SF_MODELUSHORT},
    {int(offsetof(gentity_s, attachModelNames[15])), SF_MODELUSHORT},
    {int(offsetof(gentity_s, attachModelNames[16])), SF_MODELUSHORT},
    {int(offsetof(gentity_s, attachModelNames[17])), SF_MODELUSHORT},
    {int(offsetof(gentity_s, attachModelNames[18])), SF_MODELUSHORT},
    {int(offsetof(gentity_s, attachModelNames[19])), SF_MODELUSHORT},
    {int(offsetof(gentity_s, attachModelNames[20])), SF_MODELUSHORT},
    {int(offsetof(gentity_s, attachModelNames[21])), SF_MODELUSHORT},
    {int(offsetof(gentity_s, attachModelNames[22])), SF_MODELUSHORT},
    {int(offsetof(gentity_s, attachModelNames[23])), SF_MODELUSHORT},
    {int(offsetof(gentity_s, attachModelNames[24])), SF_MODELUSHORT},
    {int(offsetof(gentity_s, attachModelNames[25])), SF_MODELUSHORT},
    {int(offsetof(gentity_s, attachModelNames[26])), SF_MODELUSHORT},
    {int(offsetof(gentity_s, attachModelNames[27])), SF_MODELUSHORT},
    {int(offsetof(gentity_s, attachModelNames[28])), SF_MODELUSHORT},
    {int(offsetof(gentity_s, attachModelNames[29])), SF_MODELUSHORT},
    {int(offsetof(gentity_s, attachModelNames[30])), SF_MODELUSHORT},
    {int(offsetof(gentity_s, attachTagNames[0])), SF_STRING},
    {int(offsetof(gentity_s, attachTagNames[1])), SF_STRING},
    {int(offsetof(gentity_s, attachTagNames[2])), SF_STRING},
    {int(offsetof(gentity_s, attachTagNames[3])), SF_STRING},
    {int(offsetof(gentity_s, attachTagNames[4])), SF_STRING},
    {int(offsetof(gentity_s, attachTagNames[5])), SF_STRING},
    {int(offsetof(gentity_s, attachTagNames[6])), SF_STRING},
    {int(offsetof(gentity_s, attachTagNames[7])), SF_STRING},
    {int(offsetof(gentity_s, attachTagNames[8])), SF_STRING},
    {int(offsetof(gentity_s, attachTagNames[9])), SF_STRING},
    {int(offsetof(gentity_s, attachTagNames[10])), SF_STRING},
    {int(offsetof(gentity_s, attachTagNames[11])), SF_STRING},
    {int(offsetof(gentity_s, attachTagNames[12])), SF_STRING},
    {int(offsetof(gentity_s, attachTagNames[13])), SF_STRING},
    {int(offsetof(gentity_s, attachTagNames[14])), SF_STRING},
    {int(offsetof(gentity_s, attachTagNames[15])), SF_STRING},
    {int(offsetof(gentity_s, attachTagNames[16])), SF_STRING},
    {int(offsetof(gentity_s, attachTagNames[17])), SF_STRING},
    {int(offsetof(gentity_s, attachTagNames[18])), SF_STRING},
    {int(offsetof(gentity_s, attachTagNames[19])), SF_STRING},
    {int(offsetof(gentity_s, attachTagNames[20])), SF_STRING},
    {int(offsetof(gentity_s, attachTagNames[21])), SF_STRING},
    {int(offsetof(gentity_s, attachTagNames[22])), SF_STRING},
    {int(offsetof(gentity_s, attachTagNames[23])), SF_STRING},
    {int(offsetof(gentity_s, attachTagNames[24])), SF_STRING},
    {int(offsetof(gentity_s, attachTagNames[25])), SF_STRING},
    {int(offsetof(gentity_s, attachTagNames[26])), SF_STRING},
    {int(offsetof(gentity_s, attachTagNames[27])), SF_STRING},
    {int(offsetof(gentity_s, attachTagNames[28])), SF_STRING},
    {int(offsetof(gentity_s, attachTagNames[29])), SF_STRING},
    {int(offsetof(gentity_s, attachTagNames[30])), SF_STRING},
    {int(offsetof(gentity_s, r.ownerNum)), SF_ENTHANDLE},
    {int(offsetof(gentity_s, missileTargetEnt)), SF_ENTHANDLE},
    {int(offsetof(gentity_s, pAnimTree)), SF_ANIMTREE},
    {int(offsetof(gentity_s, tagInfo)), SF_TYPE_TAG_INFO},
    {int(offsetof(gentity_s, scripted)), SF_TYPE_SCRIPTED},
    {int(offsetof(gentity_s, tagChildren)), SF_ENTITY},
    {int(offsetof(gentity_s, snd_wait.notifyString)), SF_STRING},
    {int(offsetof(gentity_s, lookAtText0)), SF_STRING},
    {int(offsetof(gentity_s, lookAtText1)), SF_STRING},
    {0, SF_NONE},
};

// The view model is an int member and so takes SF_MODELINT; the short kind would fill only two of
// its bytes on loading.
const saveField_t gclientFields[] = {
    {int(offsetof(gclient_s, pHitHitEnt)), SF_ENTITY},
    {int(offsetof(gclient_s, pLookatEnt)), SF_ENTHANDLE},
    {int(offsetof(gclient_s, useHoldEntity)), SF_ENTHANDLE},
    {int(offsetof(gclient_s, ps.viewmodelIndex)), SF_MODELINT},
    {0, SF_NONE},
};

// The anim-script rows can stand only in this table, since WriteField1 and ReadField cast the
// record to actor_s to find its own script. A row has no repeat count, so array elements such as
// sentientInfo[i].pLastKnownNode are listed one by one. Moving a string row against another
// changes the order of the texts in the file.
const saveField_t actorFields[] = {
    {int(offsetof(actor_s, ent)), SF_ENTITY},
    {int(offsetof(actor_s, sentient)), SF_SENTIENT},
    {int(offsetof(actor_s, AnimScriptHandle)), SF_THREAD},
    {int(offsetof(actor_s, AnimScriptSpecific.name)), SF_STRING},
    {int(offsetof(actor_s, pAnimScriptFunc)), SF_ANIMSCRIPT},
    {int(offsetof(actor_s, pAttackScriptFunc)), SF_ANIMSCRIPT},
    {int(offsetof(actor_s, pPotentialReacquireNode[0])), SF_PATHNODE},
    {int(offsetof(actor_s, pPotentialReacquireNode[1])), SF_PATHNODE},
    {int(offsetof(actor_s, pPotentialReacquireNode[2])), SF_PATHNODE},
    {int(offsetof(actor_s, pPotentialReacquireNode[3])), SF_PATHNODE},
    {int(offsetof(actor_s, pPotentialReacquireNode[4])), SF_PATHNODE},
    {int(offsetof(actor_s, pPotentialReacquireNode[5])), SF_PATHNODE},
    {int(offsetof(actor_s, pPotentialReacquireNode[6])), SF_PATHNODE},
    {int(offsetof(actor_s, pPotentialReacquireNode[7])), SF_PATHNODE},
    {int(offsetof(actor_s, pPotentialReacquireNode[8])), SF_PATHNODE},
    {int(offsetof(actor_s, pPotentialReacquireNode[9])), SF_PATHNODE},
    {int(offsetof(actor_s, sentientInfo[0].pLastKnownNode)), SF_PATHNODE},
    {int(offsetof(actor_s, sentientInfo[1].pLastKnownNode)), SF_PATHNODE},
    {int(offsetof(actor_s, sentientInfo[2].pLastKnownNode)), SF_PATHNODE},
    {int(offsetof(actor_s, sentientInfo[3].pLastKnownNode)), SF_PATHNODE},
    {int(offsetof(actor_s, sentientInfo[4].pLastKnownNode)), SF_PATHNODE},
    {int(offsetof(actor_s, sentientInfo[5].pLastKnownNode)), SF_PATHNODE},
    {int(offsetof(actor_s, sentientInfo[6].pLastKnownNode)), SF_PATHNODE},
    {int(offsetof(actor_s, sentientInfo[7].pLastKnownNode)), SF_PATHNODE},
    {int(offsetof(actor_s, sentientInfo[8].pLastKnownNode)), SF_PATHNODE},
    {int(offsetof(actor_s, sentientInfo[9].pLastKnownNode)), SF_PATHNODE},
    {int(offsetof(actor_s, sentientInfo[10].pLastKnownNode)), SF_PATHNODE},
    {int(offsetof(actor_s, sentientInfo[11].pLastKnownNode)), SF_PATHNODE},
    {int(offsetof(actor_s, sentientInfo[12].pLastKnownNode)), SF_PATHNODE},
    {int(offsetof(actor_s, sentientInfo[13].pLastKnownNode)), SF_PATHNODE},
    {int(offsetof(actor_s, sentientInfo[14].pLastKnownNode)), SF_PATHNODE},
    {int(offsetof(actor_s, sentientInfo[15].pLastKnownNode)), SF_PATHNODE},
    {int(offsetof(actor_s, sentientInfo[16].pLastKnownNode)), SF_PATHNODE},
    {int(offsetof(actor_s, sentientInfo[17].pLastKnownNode)), SF_PATHNODE},
    {int(offsetof(actor_s, sentientInfo[18].pLastKnownNode)), SF_PATHNODE},
    {int(offsetof(actor_s, sentientInfo[19].pLastKnownNode)), SF_PATHNODE},
    {int(offsetof(actor_s, sentientInfo[20].pLastKnownNode)), SF_PATHNODE},
    {int(offsetof(actor_s, sentientInfo[21].pLastKnownNode)), SF_PATHNODE},
    {int(offsetof(actor_s, sentientInfo[22].pLastKnownNode)), SF_PATHNODE},
    {int(offsetof(actor_s, sentientInfo[23].pLastKnownNode)), SF_PATHNODE},
    {int(offsetof(actor_s, sentientInfo[24].pLastKnownNode)), SF_PATHNODE},
    {int(offsetof(actor_s, sentientInfo[25].pLastKnownNode)), SF_PATHNODE},
    {int(offsetof(actor_s, sentientInfo[26].pLastKnownNode)), SF_PATHNODE},
    {int(offsetof(actor_s, sentientInfo[27].pLastKnownNode)), SF_PATHNODE},
    {int(offsetof(actor_s, sentientInfo[28].pLastKnownNode)), SF_PATHNODE},
    {int(offsetof(actor_s, sentientInfo[29].pLastKnownNode)), SF_PATHNODE},
    {int(offsetof(actor_s, sentientInfo[30].pLastKnownNode)), SF_PATHNODE},
    {int(offsetof(actor_s, sentientInfo[31].pLastKnownNode)), SF_PATHNODE},
    {int(offsetof(actor_s, sentientInfo[32].pLastKnownNode)), SF_PATHNODE},
    {int(offsetof(actor_s, Suppressant[0].pSuppressor)), SF_SENTIENT},
    {int(offsetof(actor_s, Suppressant[1].pSuppressor)), SF_SENTIENT},
    {int(offsetof(actor_s, Suppressant[2].pSuppressor)), SF_SENTIENT},
    {int(offsetof(actor_s, Suppressant[3].pSuppressor)), SF_SENTIENT},
    {int(offsetof(actor_s, damageHitLoc)), SF_STRING},
    {int(offsetof(actor_s, damageWeapon)), SF_STRING},
    {int(offsetof(actor_s, damageMod)), SF_STRING},
    {int(offsetof(actor_s, properName)), SF_STRING},
    {int(offsetof(actor_s, weaponName)), SF_STRING},
    {int(offsetof(actor_s, pFavoriteEnemy)), SF_SENTIENTHANDLE},
    {int(offsetof(actor_s, pGrenade)), SF_ENTHANDLE},
    {int(offsetof(actor_s, GrenadeTossMethod)), SF_STRING},
    {int(offsetof(actor_s, pTurret)), SF_ENTITY},
    {int(offsetof(actor_s, scriptState)), SF_STRING},
    {int(offsetof(actor_s, lastScriptState)), SF_STRING},
    {int(offsetof(actor_s, stateChangeReason)), SF_STRING},
    {int(offsetof(actor_s, pCloseEnt)), SF_ENTHANDLE},
    {int(offsetof(actor_s, pPileUpActor)), SF_ACTOR},
    {int(offsetof(actor_s, pPileUpEnt)), SF_ENTITY},
    {int(offsetof(actor_s, anim_pose)), SF_STRING},
    {int(offsetof(actor_s, codeGoal.node)), SF_PATHNODE},
    {int(offsetof(actor_s, codeGoal.volume)), SF_ENTITY},
    {int(offsetof(actor_s, scriptGoalEnt)), SF_ENTHANDLE},
    {int(offsetof(actor_s, scriptGoal.node)), SF_PATHNODE},
    {int(offsetof(actor_s, scriptGoal.volume)), SF_ENTITY},
    {int(offsetof(actor_s, fixedNodeSafeVolume)), SF_ENTHANDLE},
    {int(offsetof(actor_s, pDesiredChainPos)), SF_PATHNODE},
    {int(offsetof(actor_s, faceLikelyEnemyPathNode)), SF_PATHNODE},
    {int(offsetof(actor_s, as.modelindex)), SF_MODELINT},
    {int(offsetof(actor_s, as.attachModelIndex[0])), SF_MODELINT},
    {int(offsetof(actor_s, as.attachModelIndex[1])), SF_MODELINT},
    {int(offsetof(actor_s, as.attachModelIndex[2])), SF_MODELINT},
    {int(offsetof(actor_s, as.attachModelIndex[3])), SF_MODELINT},
    {int(offsetof(actor_s, as.attachModelIndex[4])), SF_MODELINT},
    {int(offsetof(actor_s, as.attachModelIndex[5])), SF_MODELINT},
    {0, SF_NONE},
};

// None of these kinds has data after the record, so here the order of the rows does not affect the
// file. Of these members, Scr_FreeSentientFields lets go of the three entity handles only.
const saveField_t sentientFields[] = {
    {int(offsetof(sentient_s, ent)), SF_ENTITY},
    {int(offsetof(sentient_s, targetEnt)), SF_ENTHANDLE},
    {int(offsetof(sentient_s, scriptTargetEnt)), SF_ENTHANDLE},
    {int(offsetof(sentient_s, pClaimedNode)), SF_PATHNODE},
    {int(offsetof(sentient_s, pPrevClaimedNode)), SF_PATHNODE},
    {int(offsetof(sentient_s, pActualChainPos)), SF_PATHNODE},
    {int(offsetof(sentient_s, pNearestNode)), SF_PATHNODE},
    {int(offsetof(sentient_s, lastAttacker)), SF_ENTITY},
    {int(offsetof(sentient_s, syncedMeleeEnt)), SF_ENTHANDLE},
    {0, SF_NONE},
};

// The vehicle record is not standard-layout only because of the wheel-trace visitor at its end; these
// members lie before it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The strings of the two switch-node copies of the path position, the look-at texts and the look-at
// entity; the gunners' look-at handles are the record's extra references.
const saveField_t vehicleFields[] = {
    {int(offsetof(scr_vehicle_s, pathPos.switchNode[0].name)), SF_STRING},
    {int(offsetof(scr_vehicle_s, pathPos.switchNode[0].target)), SF_STRING},
    {int(offsetof(scr_vehicle_s, pathPos.switchNode[0].script_linkname)), SF_STRING},
    {int(offsetof(scr_vehicle_s, pathPos.switchNode[0].script_noteworthy)), SF_STRING},
    {int(offsetof(scr_vehicle_s, pathPos.switchNode[1].name)), SF_STRING},
    {int(offsetof(scr_vehicle_s, pathPos.switchNode[1].target)), SF_STRING},
    {int(offsetof(scr_vehicle_s, pathPos.switchNode[1].script_linkname)), SF_STRING},
    {int(offsetof(scr_vehicle_s, pathPos.switchNode[1].script_noteworthy)), SF_STRING},
    {int(offsetof(scr_vehicle_s, lookAtText0)), SF_STRING},
    {int(offsetof(scr_vehicle_s, lookAtText1)), SF_STRING},
    {int(offsetof(scr_vehicle_s, lookAtEnt)), SF_ENTHANDLE},
    {0, SF_NONE},
};
#pragma GCC diagnostic pop

// All three are handles, so a load sets them through setEnt and setSentient and does not merely
// store a number.
const saveField_t turretFields[] = {
    {int(offsetof(TurretInfo, target)), SF_ENTHANDLE},
    {int(offsetof(TurretInfo, manualTarget)), SF_ENTHANDLE},
    {int(offsetof(TurretInfo, detachSentient)), SF_SENTIENTHANDLE},
    {0, SF_NONE},
};

// The offset counts from pathnode_dynamic_t, so the base passed with this table must be a node's
// dynamic part and not the whole node.
const saveField_t pathnodeFields[] = {
    {int(offsetof(pathnode_dynamic_t, pOwner)), SF_SENTIENTHANDLE},
    {0, SF_NONE},
};

// The head of a bad place, endtime through depth.
const saveField_t badplaceFields[] = {
    {int(offsetof(badplace_t, name)), SF_STRING},
    {0, SF_NONE},
};

// The closing row is needed even with no references, because the loops over a table stop at it and
// do not test for a null table.
const saveField_t badplaceDefaultParmsFields[] = {
    {0, SF_NONE},
};

// The volume is an entity pointer, saved as an entity number. The offset counts from
// badplace_parms_t and not from the bad place that it belongs to.
const saveField_t badplaceBrushParmsFields[] = {
    {int(offsetof(badplace_parms_t, brush.volume)), SF_ENTITY},
    {0, SF_NONE},
};

// Each name has a row here and a member in threatGroupMembers. The member puts the flag into the
// image, and the row brings the text after it. A group without a name costs a flag of 0 and no
// text.
const saveField_t threatGroupFields[] = {
    {int(offsetof(threat_bias_t, groupName[0])), SF_STRING},
    {int(offsetof(threat_bias_t, groupName[1])), SF_STRING},
    {int(offsetof(threat_bias_t, groupName[2])), SF_STRING},
    {int(offsetof(threat_bias_t, groupName[3])), SF_STRING},
    {int(offsetof(threat_bias_t, groupName[4])), SF_STRING},
    {int(offsetof(threat_bias_t, groupName[5])), SF_STRING},
    {int(offsetof(threat_bias_t, groupName[6])), SF_STRING},
    {int(offsetof(threat_bias_t, groupName[7])), SF_STRING},
    {int(offsetof(threat_bias_t, groupName[8])), SF_STRING},
    {int(offsetof(threat_bias_t, groupName[9])), SF_STRING},
    {int(offsetof(threat_bias_t, groupName[10])), SF_STRING},
    {int(offsetof(threat_bias_t, groupName[11])), SF_STRING},
    {int(offsetof(threat_bias_t, groupName[12])), SF_STRING},
    {int(offsetof(threat_bias_t, groupName[13])), SF_STRING},
    {int(offsetof(threat_bias_t, groupName[14])), SF_STRING},
    {int(offsetof(threat_bias_t, groupName[15])), SF_STRING},
    {0, SF_NONE},
};

// parent and next become pointers by arithmetic on the entity array, so the entities they name
// need not have been read yet. Only name has data after the record.
const saveField_t tagInfoFields[] = {
    {int(offsetof(tagInfo_s, parent)), SF_ENTITY},
    {int(offsetof(tagInfo_s, next)), SF_ENTITY},
    {int(offsetof(tagInfo_s, name)), SF_STRING},
    {0, SF_NONE},
};

// This record holds no references, so nothing follows its image.
const saveField_t animscriptedFields[] = {
    {0, SF_NONE},
};
// ---- stored layouts ----

namespace
{
// Each reference in tagInfoFields appears here with the same kind. One that was missing here would
// read back as number 0, and a name's text would then be left unread in the stream. The two axes
// are twelve floats each, 48 bytes.
const saveMember_t tagInfoMembers[] = {
    SAVE_REF(tagInfo_s, parent, SF_ENTITY), SAVE_REF(tagInfo_s, next, SF_ENTITY),
    SAVE_REF(tagInfo_s, name, SF_STRING),   SAVE_INTS(tagInfo_s, index, 1),
    SAVE_FLOATS(tagInfo_s, axis, 12),       SAVE_FLOATS(tagInfo_s, parentInvAxis, 12),
};

// Integers and floats are swapped to big-endian, while bStarted and mode go over as bytes. Both
// directions use this one list, so a member added here changes the stored record for both.
const saveMember_t animscriptedMembers[] = {
    SAVE_FLOATS(animscripted_s, axis, 12),
    SAVE_FLOATS(animscripted_s, originError, 3),
    SAVE_FLOATS(animscripted_s, anglesError, 3),
    SAVE_INTS(animscripted_s, anim, 1),
    SAVE_INTS(animscripted_s, root, 1),
    SAVE_BYTES(animscripted_s, bStarted),
    SAVE_BYTES(animscripted_s, mode),
    SAVE_INTS(animscripted_s, startTime, 1),
    SAVE_FLOATS(animscripted_s, fHeightOfs, 1),
    SAVE_FLOATS(animscripted_s, fEndPitch, 1),
    SAVE_FLOATS(animscripted_s, fEndRoll, 1),
    SAVE_FLOATS(animscripted_s, fOrientLerp, 1),
};

// A reference entry carries no count, so each name in the array needs an entry of its own.
#define THREAT_GROUP_NAME(i) SAVE_REF(threat_bias_t, groupName[i], SF_STRING)
// The square threatTable is stored as one run of MAX_THREAT_BIAS_GROUPS squared integers in memory
// order, so changing that constant changes what the stored record holds.
const saveMember_t threatGroupMembers[] = {
    THREAT_GROUP_NAME(0),
    THREAT_GROUP_NAME(1),
    THREAT_GROUP_NAME(2),
    THREAT_GROUP_NAME(3),
    THREAT_GROUP_NAME(4),
    THREAT_GROUP_NAME(5),
    THREAT_GROUP_NAME(6),
    THREAT_GROUP_NAME(7),
    THREAT_GROUP_NAME(8),
    THREAT_GROUP_NAME(9),
    THREAT_GROUP_NAME(10),
    THREAT_GROUP_NAME(11),
    THREAT_GROUP_NAME(12),
    THREAT_GROUP_NAME(13),
    THREAT_GROUP_NAME(14),
    THREAT_GROUP_NAME(15),
    SAVE_INTS(threat_bias_t, threatTable, MAX_THREAT_BIAS_GROUPS* MAX_THREAT_BIAS_GROUPS),
    SAVE_INTS(threat_bias_t, threatGroupCount, 1),
};
#undef THREAT_GROUP_NAME

// The two entity members are plain numbers and not pointers, so they are stored as integers and
// need no reference rows.
const saveMember_t triggerInfoMembers[] = {
    SAVE_INTS(trigger_info_t, entnum, 1),
    SAVE_INTS(trigger_info_t, otherEntnum, 1),
    SAVE_INTS(trigger_info_t, useCount, 1),
    SAVE_INTS(trigger_info_t, otherUseCount, 1),
};

// Serves a record without references: G_WriteStruct and G_ReadStruct look at the first row without
// testing for a null table.
const saveField_t noFields[] = {{0, SF_NONE}};
} // namespace

// Used by WriteField2 and ReadField for an entity's tag reference, while the entity's own image is
// still held.
const saveRecordDesc_t tagInfoDesc = SAVE_DESC("tagInfo_s", tagInfo_s, tagInfoMembers, tagInfoFields);
// Used in the same way for an entity's scripted-animation reference. The tag and this record are
// handled one after the other, so they take the same image level in turn.
const saveRecordDesc_t animscriptedDesc =
    SAVE_DESC("animscripted_s", animscripted_s, animscriptedMembers, animscriptedFields);
// The member list fixes where the flags lie in the image, and the field table fixes the order of
// the group names behind it.
const saveRecordDesc_t threatGroupDesc =
    SAVE_DESC("threat_bias_t", threat_bias_t, threatGroupMembers, threatGroupFields);
const saveRecordDesc_t triggerInfoDesc =
    SAVE_DESC("trigger_info_t", trigger_info_t, triggerInfoMembers, noFields);
