// Saved physics objects: one body state each, 104 bytes, every field four bytes high byte first at its
// stored offset, with no header of its own; the owner of the objects knows how many it wrote.
#include "game_physics/phys_object.h"

#include "core/com_print.h"
#include "core/memfile.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace
{
// One stored field: count words at the member's place and at the stored offset.
struct BodyStateField
{
    size_t member;
    int stored;
    int count;
};

constexpr BodyStateField BODY_STATE_FIELDS[] = {
    {offsetof(BodyState, position), 0, 3},        {offsetof(BodyState, rotation), 12, 9},
    {offsetof(BodyState, velocity), 48, 3},       {offsetof(BodyState, angVelocity), 60, 3},
    {offsetof(BodyState, mass), 72, 1},           {offsetof(BodyState, friction), 76, 1},
    {offsetof(BodyState, bounce), 80, 1},         {offsetof(BodyState, timeLastAsleep), 84, 1},
    {offsetof(BodyState, sndClass), 88, 1},       {offsetof(BodyState, id), 92, 1},
    {offsetof(BodyState, buoyancy), 96, 1},       {offsetof(BodyState, underwater), 100, 1},
};

constexpr bool FieldsCoverTheRecord()
{
    int next = 0;
    for (const BodyStateField& field : BODY_STATE_FIELDS)
    {
        if (field.stored != next)
            return false;
        next += 4 * field.count;
    }
    return next == PHYS_OBJ_SAVE_BYTES;
}
static_assert(FieldsCoverTheRecord(), "the stored fields follow each other and fill the record");
static_assert(sizeof(float) == 4 && sizeof(int) == 4, "every field is one 32-bit word");

void StoreWords(const BodyState& state, uint8_t* bytes)
{
    const auto* from = reinterpret_cast<const unsigned char*>(&state);
    for (const BodyStateField& field : BODY_STATE_FIELDS)
        for (int i = 0; i < field.count; ++i)
        {
            uint32_t word;
            std::memcpy(&word, from + field.member + 4 * i, 4);
            uint8_t* to = bytes + field.stored + 4 * i;
            to[0] = static_cast<uint8_t>(word >> 24);
            to[1] = static_cast<uint8_t>(word >> 16);
            to[2] = static_cast<uint8_t>(word >> 8);
            to[3] = static_cast<uint8_t>(word);
        }
}

void LoadWords(const uint8_t* bytes, BodyState* state)
{
    auto* to = reinterpret_cast<unsigned char*>(state);
    for (const BodyStateField& field : BODY_STATE_FIELDS)
        for (int i = 0; i < field.count; ++i)
        {
            const uint8_t* from = bytes + field.stored + 4 * i;
            const uint32_t word = (uint32_t{from[0]} << 24) | (uint32_t{from[1]} << 16) |
                                  (uint32_t{from[2]} << 8) | uint32_t{from[3]};
            std::memcpy(to + field.member + 4 * i, &word, 4);
        }
}

// A saved state the library could not take: it stops the program on a pose or velocity that is not
// finite, and on a mass whose moments overflow. Real saves lie far inside these bounds: positions in the
// world, axes of a rotation, speeds and masses of props. A mass not above 0 is creation's own refusal.
constexpr float SAVED_COORD_LIMIT = 1.0e7f;
constexpr float SAVED_AXIS_LIMIT = 1.01f;
constexpr float SAVED_MASS_LIMIT = 1.0e9f;

bool WithinLimit(const float* values, int count, float limit)
{
    for (int i = 0; i < count; ++i)
        if (!(std::fabs(values[i]) <= limit))
            return false;
    return true;
}

bool StateIsUsable(const BodyState& state)
{
    return WithinLimit(state.position, 3, SAVED_COORD_LIMIT) &&
           WithinLimit(&state.rotation[0][0], 9, SAVED_AXIS_LIMIT) &&
           WithinLimit(state.velocity, 3, SAVED_COORD_LIMIT) &&
           WithinLimit(state.angVelocity, 3, SAVED_COORD_LIMIT) && !(state.mass > SAVED_MASS_LIMIT);
}

// The shape given to a load belongs to the object it makes: until creation takes it, it is destroyed on
// every way out, a read error's unwinding included.
struct ShapeHold
{
    gjk_base_t* geom;
    ~ShapeHold()
    {
        if (geom)
            destroy_gjk_geom(geom);
    }
    gjk_base_t* Release()
    {
        gjk_base_t* given = geom;
        geom = nullptr;
        return given;
    }
};
} // namespace

void Phys_ObjSave(int id, MemoryFile* memFile)
{
    BodyState state{};
    Phys_GetStateFromBody(Phys_GetUserData(id), &state);
    uint8_t bytes[PHYS_OBJ_SAVE_BYTES];
    StoreWords(state, bytes);
    MemFile_WriteData(memFile, PHYS_OBJ_SAVE_BYTES, bytes);
}

int Phys_ObjLoad(int worldIndex, MemoryFile* memFile, gjk_base_t* geom)
{
    ShapeHold shape{geom};
    // A file that has already overflowed reads nothing, and one that overflows inside the record leaves
    // part of it unread: neither makes an object from bytes that were not read.
    if (memFile->memoryOverflow)
        return 0;
    uint8_t bytes[PHYS_OBJ_SAVE_BYTES] = {};
    MemFile_ReadData(memFile, PHYS_OBJ_SAVE_BYTES, bytes);
    if (memFile->memoryOverflow)
        return 0;
    return Phys_ObjLoadFromBytes(worldIndex, bytes, shape.Release());
}

int Phys_ObjLoadFromBytes(int worldIndex, const uint8_t* bytes, gjk_base_t* geom)
{
    ShapeHold shape{geom};
    BodyState state;
    LoadWords(bytes, &state);
    if (!StateIsUsable(state))
    {
        Com_PrintWarning(20, "Physics object refused: its saved state is out of range\n");
        return 0;
    }
    return Phys_CreateBodyFromState(static_cast<PhysWorld>(worldIndex), &state, shape.Release());
}

void Phys_ArchiveState(MemoryFile* /*memFile*/) {}
