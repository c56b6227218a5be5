// Loads arbitrary bytes as a run of saved physics objects, each one body state of 104 bytes, the last
// perhaps cut short. Every object made must hold exactly the state its record gave, a record shared by id
// must name the object already made, and once every object is given back no body and no shape may be
// left: a refused or cut record destroys the shape it was given.
#include "core/com_print.h"
#include "core/memfile.h"
#include "fuzz/fuzz_engine.h"
#include "game_physics/phys_geom.h"
#include "game_physics/phys_object.h"
#include "game_physics/phys_world.h"
#include "physics/physics_system.h"
#include "tests/support/save_stream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr size_t MAX_RECORDS = 64;

gjk_base_t* Shape()
{
    const float mins[3] = {-4.0f, -4.0f, -2.0f};
    const float maxs[3] = {4.0f, 4.0f, 6.0f};
    return create_aabb_gjk_geom(mins, maxs, 1, 0, false);
}

uint32_t Word(const uint8_t* p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// The record an object saves again is the one it was made from, but for the time it was taken at.
void CheckSavedAgain(const uint8_t* record, int id)
{
    BodyState state{};
    Phys_GetStateFromBody(Phys_GetUserData(id), &state);
    uint32_t words[PHYS_OBJ_SAVE_BYTES / 4];
    std::memcpy(words, &state, sizeof(words));
    constexpr int TIME_WORD = offsetof(BodyState, timeLastAsleep) / 4;
    for (int i = 0; i < PHYS_OBJ_SAVE_BYTES / 4; ++i)
        if (i != TIME_WORD && words[i] != Word(record + 4 * i))
            __builtin_trap();
    if (Phys_ObjGetTimeBuoyant(id) != -1)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static MemoryFile file;
    static bool started;
    if (!started)
    {
        Fuzz_StartEngineOnce();
        // The physics' start looks up the impact sounds, whose names go to the server's string table,
        // which the engine's start has up by then.
        Fuzz_ResetServerStrings();
        Phys_Init();
        MemFile_AllocSaveBuffer(true);
        MemFile_InitForWriting(&file, false, true, false); // takes the save buffer
        started = true;
    }
    const size_t n = std::min(size, MAX_RECORDS * PHYS_OBJ_SAVE_BYTES + PHYS_OBJ_SAVE_BYTES - 1);
    const int bodies = phys_sys::get_rigid_body_alloc_count();
    const int shapes = aabb_pool.get_count();

    SaveStream_LayOut(&file, data, n);
    MemFile_InitForReading(&file, false, false);
    std::vector<int> made;
    made.reserve(MAX_RECORDS);
    for (size_t at = 0; at < n; at += PHYS_OBJ_SAVE_BYTES)
    {
        int id = -1;
        try
        {
            ComErrorSite site;
            id = Phys_ObjLoad(PHYS_WORLD_EFFECTS, &file, Shape());
        }
        catch (const ComErrorUnwind&)
        {
            com_errorEntered = 0;
        }
        if (id == -1)
        {
            // Only a record cut short is refused by the read.
            if (at + PHYS_OBJ_SAVE_BYTES <= n)
                __builtin_trap();
            break;
        }
        if (at + PHYS_OBJ_SAVE_BYTES > n)
            __builtin_trap(); // made from bytes that were not there
        if (!id)
            continue;
        const bool shared = std::find(made.begin(), made.end(), id) != made.end();
        if (!shared)
            CheckSavedAgain(data + at, id);
        made.push_back(id);
    }
    for (const int id : made)
        Phys_ObjDestroy(PHYS_WORLD_EFFECTS, id);
    if (phys_sys::get_rigid_body_alloc_count() != bodies || aabb_pool.get_count() != shapes)
        __builtin_trap();
    return 0;
}
