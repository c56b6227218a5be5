// Restores arbitrary bytes as the effects' stream of the client save, over a system that holds an effect of
// its own. A refused stream must leave that system exactly as it was; an accepted one is collected,
// priority-sorted and saved again, and its physics objects are given back before the next input.
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/memfile.h"
#include "database/database.h"
#include "database/db_local.h"
#include "database/xasset.h"
#include "effects/fx_system.h"
#include "fuzz/fuzz_engine.h"
#include "game_physics/phys_object.h"
#include "tests/support/save_stream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
namespace
{
// The definitions the seeds name: a sprite, a model moved by physics and a trail; and the fallback.
FxElemDef s_elemDefs[3];
// The records handed to the database, which copies a whole pool record from each.
union FxDefRecord
{
    FxEffectDef def;
    uint8_t record[256];
};
FxDefRecord s_source[2];
const FxEffectDef* s_def; // the database's copy

void RegisterDefinitions()
{
    const uint8_t types[] = {FX_ELEM_TYPE_SPRITE_BILLBOARD, FX_ELEM_TYPE_MODEL, FX_ELEM_TYPE_TRAIL};
    for (int i = 0; i < 3; ++i)
    {
        s_elemDefs[i].elemType = types[i];
        s_elemDefs[i].lifeSpanMsec = {1000, 0};
        s_elemDefs[i].spawn.oneShot.count = {1, 0};
    }
    s_elemDefs[1].flags = FX_ELEM_USE_MODEL_PHYSICS;
    static_assert(sizeof(FxDefRecord) >= 2 * 36, "a pool record of the effect type");
    s_source[0].def.name = "fx/save_test";
    s_source[0].def.elemDefCountOneShot = 3;
    s_source[0].def.elemDefs = s_elemDefs;
    s_source[1].def.name = "misc/missing_fx";
    s_def = DB_AddXAsset(ASSET_TYPE_FX, {.fx = &s_source[0].def}).fx;
    DB_AddXAsset(ASSET_TYPE_FX, {.fx = &s_source[1].def});
}

// The system every input is restored over: one live effect with a sprite.
void ResetSystem()
{
    FX_InitSystem(0);
    FxSystem* system = FX_GetSystem(0);
    const uint16_t handle = system->allEffectHandles[0];
    system->firstNewEffect = system->firstFreeEffect = 1;
    FxEffect* effect = FX_EffectFromHandle(system, handle);
    effect->def = s_def;
    effect->status = FX_STATUS_SELF_OWNED | 2;
    effect->owner = handle;
    effect->firstElemHandle[1] = effect->firstElemHandle[2] = FX_HANDLE_NONE;
    effect->firstSortedElemHandle = effect->firstTrailHandle = FX_HANDLE_NONE;
    FxElem* elem = FX_AllocElem(system);
    std::memset(static_cast<void*>(elem), 0, sizeof(*elem));
    elem->nextElemHandleInEffect = elem->prevElemHandleInEffect = FX_HANDLE_NONE;
    effect->firstElemHandle[0] = FX_ElemToHandle(system, elem);
    UniqueHandleAssignHandle(effect, effect);
}

// Gives back the physics objects of the restored effects' models.
void DestroyPhysicsObjects(FxSystem* system)
{
    for (int pos = system->firstActiveEffect; pos < system->firstNewEffect; ++pos)
    {
        FxEffect* effect = FX_EffectFromHandle(system, system->allEffectHandles[pos % FX_EFFECT_LIMIT]);
        for (uint16_t h = effect->firstElemHandle[1]; h != FX_HANDLE_NONE;)
        {
            FxElem* elem = FX_ElemFromHandle(system, h);
            const FxElemDef* elemDef = &effect->def->elemDefs[elem->defIndex];
            if (elemDef->elemType == FX_ELEM_TYPE_MODEL && (elemDef->flags & FX_ELEM_USE_MODEL_PHYSICS) &&
                elem->physObjId)
                Phys_ObjDestroy(PHYS_WORLD_EFFECTS, elem->physObjId);
            h = elem->nextElemHandleInEffect;
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static MemoryFile file;
    static bool started;
    if (!started)
    {
        Fuzz_StartEngineOnce();
        Dvar_Init();
        MemFile_AllocSaveBuffer(true);
        MemFile_InitForWriting(&file, false, true, false); // takes the save buffer
        DB_ResetRegistryForTest();
        RegisterDefinitions();
        started = true;
    }
    ResetSystem();
    static FxSystem before;
    static FxSystemBuffers beforeBuffers;
    before = *FX_GetSystem(0);
    std::memcpy(static_cast<void*>(&beforeBuffers), FX_GetSystemBuffers(0), sizeof(beforeBuffers));

    // Laid out as a save's memory file holds it, every byte in literal runs: coding is the memory file's
    // own work, fuzzed on its own.
    static uint8_t plain[SAVE_BUFFER_SIZE / 2];
    const size_t n = std::min(size, sizeof(plain));
    if (n)
        std::memcpy(plain, data, n);
    SaveStream_LayOut(&file, plain, n);
    MemFile_InitForReading(&file, false, false);
    bool restored = false;
    try
    {
        ComErrorSite site;
        FX_Restore(0, &file, 1000);
        restored = true;
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    FxSystem* system = FX_GetSystem(0);
    if (!restored)
    {
        // A stream cut inside the physics bodies empties the system; any other refusal leaves it alone.
        if (system->firstActiveEffect != system->firstFreeEffect &&
            (std::memcmp(static_cast<const void*>(system), &before, sizeof(before)) != 0 ||
             std::memcmp(FX_GetSystemBuffers(0), &beforeBuffers, sizeof(beforeBuffers)) != 0))
            __builtin_trap();
        return 0;
    }
    if (system->msecNow > 1000)
        __builtin_trap();
    try
    {
        ComErrorSite site;
        DestroyPhysicsObjects(system);
        system->needsGarbageCollection = true;
        FX_RunGarbageCollectionAndPrioritySort(system);
        MemFile_InitForWriting(&file, false, true, false);
        FX_Save(0, &file);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    return 0;
}
