// Attractors and repulsors that level scripts place to bend the paths of unguided rockets in their
// destabilised flight. The slot index is the script's handle, so slots never move.
#include "game/g_missile_steer.h"

#include "bgame/bg_weapons_def.h"
#include "core/memfile.h"
#include "core/q_angles.h"
#include "core/q_shared.h"
#include "game/g_scr_entity.h"
#include "script/scr_error.h"
#include "script/scr_vm.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

// Holds a fixed table of centres that pull or push a missile sideways, and turns the missile's
// velocity by their summed effect. The script builtins fill the lowest free slot and return its
// index, which the delete builtin later takes back. Missile_ApplyAttractorsRepulsors only reads
// the table. An all-zero slot is a free one, so start-up, deletion and the loss of an entity all
// just clear memory. Saving and loading walk the slots in index order, which keeps script handles
// valid across a load.
AttractorRepulsor_t attrGlob[MAX_MISSILE_ATTRACTORS];

namespace
{
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;

float Dot(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

float Length(const float* v)
{
    return std::sqrt(Dot(v, v));
}

// A slot's save record: the two flags, 2 bytes of padding, then the entity number and the five floats,
// each big-endian like every value of a save.
constexpr int ATTRACTOR_RECORD_SIZE = 28;

// Shifts give the same bytes on any host: 1.0f has the bits 0x3F800000 and is stored as 3F 80 00
// 00.
void PutBigEndian(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

uint32_t GetBigEndian(const uint8_t* p)
{
    // Each byte is widened before the shift; a plain uint8_t would become a signed int, which a
    // top byte of 0x80 or more would overflow.
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

uint32_t FloatBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    return bits;
}

float BitsFloat(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

// The four script builtins differ only in kind and in where the centre comes from.
void CreateAttractorRepulsor(bool isAttractor, bool onEntity)
{
    const int index = Missile_GetFreeAttractor();
    if (index == MAX_MISSILE_ATTRACTORS)
    {
        Scr_Error(va("Ran out of attractor/repulsors.  Max allowed: %i", MAX_MISSILE_ATTRACTORS), false);
        return;
    }
    // The slot is built in a local copy and stored only after the arguments pass, so a rejected
    // call leaves the table unchanged.
    AttractorRepulsor_t slot{};
    slot.isAttractor = isAttractor;
    gentity_s* ent = nullptr;
    if (onEntity)
    {
        ent = Scr_GetEntity(0);
        slot.entnum = static_cast<int>(ent - g_entities);
    }
    else
    {
        slot.entnum = ATTRACTOR_ENTNUM_NONE;
        Scr_GetVector(0, slot.origin, SV);
    }
    slot.strength = Scr_GetFloat(1, SV);
    slot.maxDist = Scr_GetFloat(2, SV);
    // maxDist is later a divisor, so zero must not get into the table.
    if (slot.maxDist <= 0.0f)
    {
        Scr_ParamError(2, "maxDist must be greater than zero", SV);
        return;
    }
    if (ent)
        ent->flags |= FL_MISSILE_ATTRACTOR;
    slot.inUse = true;
    attrGlob[index] = slot;
    Scr_AddInt(index, SV);
}
} // namespace

void Missile_InitAttractors()
{
    std::memset(attrGlob, 0, sizeof(attrGlob));
}

// Returns the lowest free index, or MAX_MISSILE_ATTRACTORS when the table is full, which callers
// must check before indexing. With slots 0, 1 and 3 in use it returns 2.
int Missile_GetFreeAttractor()
{
    int index = 0;
    while (index < MAX_MISSILE_ATTRACTORS && attrGlob[index].inUse)
        ++index;
    return index;
}

void Missile_FreeAttractorRefs(gentity_s* ent)
{
    const int number = static_cast<int>(ent - g_entities);
    // The loop runs to the end because several slots can follow the same entity. A slot left
    // behind would follow whatever next takes that entity number.
    for (AttractorRepulsor_t& slot : attrGlob)
    {
        if (slot.inUse && slot.entnum == number)
            std::memset(&slot, 0, sizeof(slot));
    }
}

void Missile_SaveAttractors(MemoryFile* memFile)
{
    for (const AttractorRepulsor_t& slot : attrGlob)
    {
        // This byte tells the loader whether a record follows. A free slot costs 1 byte and a used
        // one 29, so both loops must stay in step.
        const uint8_t used = slot.inUse ? 1 : 0;
        MemFile_WriteData(memFile, 1, &used);
        if (!used)
            continue;
        // Written through a cleared copy so the padding bytes are 0.
        uint8_t record[ATTRACTOR_RECORD_SIZE] = {};
        record[0] = slot.inUse;
        record[1] = slot.isAttractor;
        PutBigEndian(record + 4, static_cast<uint32_t>(slot.entnum));
        for (int i = 0; i < 3; ++i)
            PutBigEndian(record + 8 + 4 * i, FloatBits(slot.origin[i]));
        PutBigEndian(record + 20, FloatBits(slot.strength));
        PutBigEndian(record + 24, FloatBits(slot.maxDist));
        MemFile_WriteData(memFile, sizeof(record), record);
    }
}

void Missile_LoadAttractors(MemoryFile* memFile)
{
    Missile_InitAttractors();
    for (AttractorRepulsor_t& slot : attrGlob)
    {
        uint8_t used = 0;
        MemFile_ReadData(memFile, 1, &used);
        if (used != 1)
            continue;
        uint8_t record[ATTRACTOR_RECORD_SIZE];
        MemFile_ReadData(memFile, sizeof(record), record);
        slot.inUse = record[0] != 0;
        slot.isAttractor = record[1] != 0;
        // The cast through int32_t brings back the sign of a negative entity number.
        slot.entnum = static_cast<int32_t>(GetBigEndian(record + 4));
        for (int i = 0; i < 3; ++i)
            slot.origin[i] = BitsFloat(GetBigEndian(record + 8 + 4 * i));
        slot.strength = BitsFloat(GetBigEndian(record + 20));
        slot.maxDist = BitsFloat(GetBigEndian(record + 24));
    }
}

void Missile_ApplyAttractorsRepulsors(gentity_s* missile)
{
    float* velocity = missile->s.lerp.pos.trDelta;
    const float velocityLength = Length(velocity);
    // Without a direction of travel there is nothing to steer, and the division below would blow
    // up.
    if (velocityLength < 0.00001f)
        return;
    // Fixed for the whole loop, so each slot is judged against the same heading, whatever the
    // slots before it added.
    float forward[3] = {velocity[0] / velocityLength, velocity[1] / velocityLength,
                        velocity[2] / velocityLength};
    const float speed = static_cast<float>(BG_GetWeaponDef(missile->s.weapon)->iProjectileSpeed);

    float force[3] = {0.0f, 0.0f, 0.0f};
    for (const AttractorRepulsor_t& slot : attrGlob)
    {
        if (!slot.inUse)
            continue;
        // An entity number past the table would be a corrupt save; such a slot has no centre.
        if (slot.entnum != ATTRACTOR_ENTNUM_NONE && (slot.entnum < 0 || slot.entnum >= MAX_GENTITIES))
            continue;
        const float* centre =
            slot.entnum == ATTRACTOR_ENTNUM_NONE ? slot.origin : g_entities[slot.entnum].r.currentOrigin;
        float delta[3];
        for (int i = 0; i < 3; ++i)
            delta[i] = centre[i] - missile->s.lerp.pos.trBase[i];
        const float ahead = Dot(delta, forward);
        // Centres behind or level with the missile have no effect. Past this test ahead is
        // positive, so the divisions by it are valid.
        if (!(ahead > 0.0f))
            continue;
        float sideDir[3];
        // Removing the part along the heading leaves the offset at right angles to it, so the
        // force bends the path and doesn't push along it.
        for (int i = 0; i < 3; ++i)
            sideDir[i] = delta[i] - ahead * forward[i];
        float side = Length(sideDir);
        if (side < 0.00001f)
        {
            // An attractor dead ahead needs no turn. A repulsor there still needs a side to push
            // from, so its centre is treated as lying below the path.
            if (slot.isAttractor)
                continue;
            sideDir[0] = 0.0f;
            sideDir[1] = 0.0f;
            sideDir[2] = -1.0f;
        }
        else
        {
            for (float& c : sideDir)
                c /= side;
        }
        // A repulsor above the path would drive the missile down. Treating it as straight below,
        // with side 0, turns that into a push upwards at the full angle factor.
        if (!slot.isAttractor && sideDir[2] > 0.0f)
        {
            sideDir[0] = 0.0f;
            sideDir[1] = 0.0f;
            sideDir[2] = -1.0f;
            side = 0.0f;
        }
        const float dist = Length(delta);
        // Beyond maxDist the falloff factor would go negative and swap pull for push.
        if (dist > slot.maxDist)
            continue;
        // Scales the angle off the heading to 0..1: side equal to ahead gives 0.5. A repulsor's
        // value then runs from -1 dead ahead towards 0 at the side, and the minus sign makes it
        // push away.
        float angle = std::atan(side / ahead) * (2.0f / 3.14159265f);
        if (!slot.isAttractor)
            angle -= 1.0f;
        // With dist 250, maxDist 1000, strength 800 and angle 0.5 this is 0.75 * 800 * 0.5 = 300.
        float magnitude = (1.0f - dist / slot.maxDist) * slot.strength * angle;
        // Caps the pull so one attractor can't swing the missile past its centre. At speed 1000,
        // side 100 and ahead 1000 the cap is 2000; times 0.05 that adds 100 sideways, which aims
        // exactly at the centre.
        if (slot.isAttractor)
            magnitude = std::fmin(magnitude, 20.0f * speed * side / ahead);
        for (int i = 0; i < 3; ++i)
            force[i] += magnitude * sideDir[i];
    }
    // With no net force the velocity keeps its exact length and the angles stay untouched.
    if (force[0] == 0.0f && force[1] == 0.0f && force[2] == 0.0f)
        return;
    for (int i = 0; i < 3; ++i)
        velocity[i] += 0.05f * force[i];
    // The force only changes the heading: the length is set back to the weapon's projectile speed,
    // so attractors can't speed a missile up.
    Vec3NormalizeTo(velocity, forward);
    for (int i = 0; i < 3; ++i)
        velocity[i] = forward[i] * speed;
    // Turns the model to match the new heading.
    vectoangles(forward, missile->s.lerp.apos.trBase);
}

// Script arguments of the four create builtins: 0 is the entity or origin, 1 the strength, 2
// maxDist.
void Scr_MissileCreateAttractorEnt()
{
    CreateAttractorRepulsor(true, true);
}

void Scr_MissileCreateAttractorOrigin()
{
    CreateAttractorRepulsor(true, false);
}

void Scr_MissileCreateRepulsorEnt()
{
    CreateAttractorRepulsor(false, true);
}

void Scr_MissileCreateRepulsorOrigin()
{
    CreateAttractorRepulsor(false, false);
}

void Scr_MissileDeleteAttractor()
{
    // The unsigned cast lets one comparison reject negatives too: -1 becomes 4294967295.
    const unsigned int index = static_cast<unsigned int>(Scr_GetInt(0, SV));
    if (index >= MAX_MISSILE_ATTRACTORS)
    {
        Scr_ParamError(0, "Invalid attractor or repulsor", SV);
        return;
    }
    // Clearing a slot that is already free changes nothing. The index can be handed out again by
    // the next create call.
    std::memset(&attrGlob[index], 0, sizeof(attrGlob[index]));
}
