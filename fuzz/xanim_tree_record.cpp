// Arbitrary bytes as the anim-tree records of a saved game, loaded into an object's empty tree: any
// entry, notetrack source, name or count must end in a clear error or a consistent tree, never a read or
// write outside the set, the pool or the file.
#include "anim/anim.h"
#include "anim/dobj.h"
#include "anim/xanim_save.h"
#include "anim/xanim_time.h"
#include "core/com_print.h"
#include "core/memfile.h"
#include "core/threads.h"
#include "fuzz/fuzz_engine.h"
#include "host/os/os.h"
#include "platform/sys_main.h"
#include "script/scr_stringlist.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
void* FuzzAlloc(int size)
{
    return std::calloc(1, size);
}

struct Scene
{
    uint16_t bone;
    XAnimNotifyInfo notify[3]{};
    XAnimParts parts{};
    XModel model{};
    alignas(8) XModel* models[2]{};
    DObj_s obj{};
};

Scene* TheScene()
{
    static Scene* fixture;
    if (fixture)
        return fixture;
    Fuzz_StartEngineOnce();
    SL_Init(SCRIPTINSTANCE_SERVER);
    XAnimInit();
    MemFile_AllocSaveBuffer(true);
    fixture = new Scene;
    fixture->bone = (uint16_t)SL_GetString("j_hip", 0, SCRIPTINSTANCE_SERVER);
    fixture->parts.name = "run";
    fixture->parts.names = &fixture->bone;
    fixture->parts.boneCount[XANIM_BONE_TOTAL] = 1;
    // Notetracks, so that a record's notetrack index has something to name.
    const float times[3] = {0.25f, 0.5f, 0.75f};
    for (int i = 0; i < 3; ++i)
        fixture->notify[i] = {fixture->bone, times[i]};
    fixture->parts.notify = fixture->notify;
    fixture->parts.notifyCount = 3;
    fixture->model = XModel{};
    fixture->model.name = "dog";
    fixture->model.numBones = 1;
    fixture->model.numRootBones = 1;
    fixture->model.boneNames = &fixture->bone;
    fixture->models[0] = &fixture->model;
    fixture->obj.models = fixture->models;
    fixture->obj.numModels = 1;
    fixture->obj.numBones = 1;
    // 0: blend of 1 (leaf), 2 (blend of 4, 5), 3 (leaf); entry 6 is a leaf the set never made.
    XAnim_s* anims = XAnimCreateAnims("fuzz", 7, FuzzAlloc);
    for (unsigned i : {1u, 3u, 4u, 5u})
        anims->entries[i].parts = &fixture->parts;
    XAnimBlend(anims, 0, "root", 1, 3, 0);
    XAnimBlend(anims, 2, "inner", 4, 2, XANIM_FLAG_LOOPSYNC);
    fixture->obj.tree = XAnimCreateTree(anims, FuzzAlloc);
    return fixture;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Scene* fixture = TheScene();
    // The input is the records' byte stream as the game writes it into a save; the save file's own
    // coding has its own target.
    static MemoryFile file;
    file.filename = "fuzz";
    try
    {
        ComErrorSite site;
        MemFile_InitForWriting(&file, false, true, false);
        if (size)
            MemFile_WriteData(&file, (int)size, data);
        MemFile_StartSegment(&file, -1);
        MemFile_InitForReading(&file, false, false);
        XAnimLoadAnimTree(&fixture->obj, &file);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    // What loaded must be a tree the queries can walk.
    for (unsigned i = 0; i < 7; ++i)
    {
        const unsigned int infoIndex = XAnimGetInfoIndex(fixture->obj.tree, i);
        if (!infoIndex)
            continue;
        // A notetrack index the time pass would read must name one of the node's notetracks.
        const XAnimInfo* info = GetAnimInfo((int)infoIndex);
        const XAnimParts* parts = XAnimGetParts(fixture->obj.tree, info);
        if (parts && parts->notifyCount &&
            (info->notifyIndex < -1 || info->notifyIndex >= parts->notifyCount))
            __builtin_trap();
    }
    XAnimClearTree(fixture->obj.tree);
    return 0;
}
