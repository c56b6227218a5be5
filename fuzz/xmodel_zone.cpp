// A writer-made zone of a model (two bones, box collision surfaces on each) and an animation with root
// motion, its inflated content spoiled by the input (a 16-bit position and a byte to store there, per
// change): the loader and the load checks must refuse or accept without reading outside the records, and
// an accepted model and animation are queried, traced and decoded.
#include "anim/dobj.h"
#include "anim/xanim_delta.h"
#include "anim/xmodel_trace.h"
#include "collision/cm_types.h"
#include "core/com_print.h"
#include "database/db_local.h"
#include "fuzz/fuzz_engine.h"
#include "tools/ff_writer.h"
#include "tools/xanim_encoder.h"
#include "tools/xmodel_builder.h"

#include <cstring>
#include <vector>

namespace
{
// Builds one sound zone in memory, then for each input overwrites bytes in a copy of its inflated
// content and loads the result. BaseAssets owns the records that the model and the animation point
// into, and they are serialised once; later runs start from the saved bytes. The database and the
// server strings are reset before each load, and the assets are used only if the load reports
// success. They are looked up by name, so either one can be missing while the other is still used.
struct BaseAssets
{
    uint16_t names[2] = {0, 1};
    uint8_t parents[1] = {1};
    // 23170 is 0.70710678 * 32767 rounded, so this matches the quarter turn around z in base[1],
    // as trans matches its height of 10.
    int16_t quats[4] = {0, 0, 23170, 23170};
    float trans[3] = {0, 0, 10};
    uint8_t classes[2] = {1, 2};
    DObjAnimMat base[2] = {{{0, 0, 0, 1}, {0, 0, 0}, 2}, {{0, 0, 0.70710678f, 0.70710678f}, {0, 0, 10}, 2}};
    XBoneInfo boneInfo[2] = {{{{-4, -4, 0}, {4, 4, 8}}, {0, 0, 4}, 36},
                             {{{-2, -2, -2}, {2, 2, 2}}, {0, 0, 0}, 9}};
    // The second box is the second bone's own box, -2 to 2, raised by that bone's height of 10,
    // which gives z from 8 to 12.
    XModelCollSurf_s records[2] = {{{-4, -4, 0}, {4, 4, 8}, 0, 1, 0}, {{-2, -2, 8}, {2, 2, 12}, 1, 1, 0}};
    XModel model{};
    XModelBoxSurfaces surfaces;
    XAnimEncoded anim;
    XAnimNotifyInfo notify[1] = {{1, 0.5f}};
    XAnimDeltaPart delta{};
    // 64 bytes of 8-aligned storage for an XAnimPartTrans, with room behind it for the frame
    // numbers that follow its first one.
    uint64_t transMem[8] = {};
    uint16_t transKeys[9] = {0, 0, 0, 10, 0, 10, 20, 0, 20};
};

std::vector<uint8_t> BaseContent(BaseAssets* a)
{
    XModel& m = a->model;
    m.name = "crate";
    m.numBones = 2;
    m.numRootBones = 1;
    m.boneNames = a->names;
    m.parentList = a->parents;
    m.quats = a->quats;
    m.trans = a->trans;
    m.partClassification = a->classes;
    m.baseMat = a->base;
    m.boneInfo = a->boneInfo;
    m.collSurfs = a->records;
    m.numCollSurfs = 2;
    m.contents = 1;
    XModelBuildBoxSurfaces(&m, &a->surfaces);

    XAnimEncBone bone;
    bone.rotKind = XANIM_ROT_QUAT48;
    bone.rotFrames = {0, 5, 10};
    // One key per frame listed above: no turn, about 74 degrees, then 180 degrees around z.
    bone.rotKeys = {{{0, 0, 0, 1}}, {{0, 0, 0.6f, 0.8f}}, {{0, 0, 1, 0}}};
    bone.transKind = XANIM_TRANS_SHORT;
    bone.transFrames = {0, 10};
    bone.transKeys = {{{0, 0, 0}}, {{1, 2, 3}}};
    XAnimEncode({bone}, 10, &a->anim);
    a->anim.names = {0};
    XAnimParts& p = a->anim.parts;
    p.name = "crate_roll";
    // Points into the vector's own storage, so names must not be resized before the zone is
    // written.
    p.names = a->anim.names.data();
    p.bLoop = true;
    p.framerate = 30;
    // 30 frames a second over a length of 10 frames plays the animation 3 times a second.
    p.frequency = 3;
    p.notify = a->notify;
    p.notifyCount = 1;
    // Root motion: three 16-bit keys at frames 0, 5 and 10.
    XAnimPartTrans* t = (XAnimPartTrans*)a->transMem;
    // Three keys are stored as 2, the index of the last one.
    t->size = 2;
    t->u.frames.size[0] = t->u.frames.size[1] = t->u.frames.size[2] = 1;
    t->u.frames.frames._2 = (uint16_t(*)[3])a->transKeys;
    t->u.frames.indices._1[0] = 0;
    ((uint8_t*)&t->u.frames.indices)[1] = 5;
    ((uint8_t*)&t->u.frames.indices)[2] = 10;
    a->delta.trans = t;
    p.bDelta = true;
    p.deltaPart = &a->delta;

    FFZone zone;
    zone.scriptStrings = {"tag_origin", "j_lid"};
    zone.assets = {{ASSET_TYPE_XMODEL, {.model = &m}}, {ASSET_TYPE_XANIMPARTS, {.parts = &p}}};
    return FF_WriteInflated(zone);
}

// The zone's own asset of that name, or null (a spoiled name leaves none).
XAssetHeader ZoneAsset(XAssetType type, const char* name)
{
    XAssetEntry* entry = DB_FindXAssetEntry(type, name);
    // An entry with zone index 0 does not count as the zone's. The empty header then gives the
    // callers a null pointer to test.
    return entry && entry->zoneIndex ? entry->asset.header : XAssetHeader{};
}

void UseAssets()
{
    XModel* m = ZoneAsset(ASSET_TYPE_XMODEL, "crate").model;
    // The input can change the bone count, and the pose array below has only DOBJ_MAX_BONES
    // places.
    if (m && m->numBones && m->numBones <= DOBJ_MAX_BONES)
    {
        // In the unspoiled model the line meets the first box: at x = -4 it is 0.4 of the way
        // along, at y = 0.2 and z = 6.4.
        const float start[3] = {-20, 1, 4}, end[3] = {20, -1, 10};
        trace_t tr{};
        tr.fraction = 1.0f;
        XModelTraceLine(m, &tr, start, end, -1);
        float mins[3], maxs[3];
        XModelGetStaticBounds(m, mins, maxs);
        XModelGetLodForDist(m, 50, nullptr);
        alignas(8) static XModel* models[2];
        models[0] = m;
        reinterpret_cast<uint8_t*>(models + 1)[0] = 255;
        DObj_s obj{};
        obj.models = models;
        obj.numModels = 1;
        obj.numBones = m->numBones;
        static DObjAnimMat pose[DOBJ_MAX_BONES];
        for (int b = 0; b < m->numBones; ++b)
            pose[b] = {{0, 0.6f, 0, 0.8f}, {0, 0, (float)b}, 2};
        obj.skel.mat = pose;
        DObjTrace_s hit{};
        hit.fraction = 1.0f;
        DObjGeomTraceline(&obj, start, end, -1, &hit);
        static const unsigned char priority[XMODEL_PART_CLASS_COUNT] = {0, 2, 3, 1, 2, 3, 1, 2, 3, 1,
                                                                        2, 3, 1, 2, 3, 1, 2, 3, 1};
        hit.fraction = 1.0f;
        DObjTraceline(&obj, start, end, priority, &hit);
        int bits[4] = {};
        DObjCompleteHierarchyBits(&obj, bits);
    }
    XAnimParts* p = ZoneAsset(ASSET_TYPE_XANIMPARTS, "crate_roll").parts;
    if (p)
    {
        // All 256 entries are 0, so a lookup by any byte value stays in the table and names matrix
        // 0.
        static const unsigned char boneIndex[256] = {};
        static DObjAnimMat mats[2];
        // Time 0.37 of 10 frames is 3.7, between the keys at 0 and 5, so the decoder has to
        // interpolate.
        XAnimCalcParts<unsigned char>(p, boneIndex, 0.37f, 1.0f, mats, nullptr);
        float rot[2], pos[4];
        XAnim_CalcDeltaForTime(p, 0.37f, rot, pos);
    }
}
// The base content with the input's changes.
std::vector<uint8_t> SpoilContent(const std::vector<uint8_t>& base, const uint8_t* data, size_t size)
{
    std::vector<uint8_t> content = base;
    // The bytes 1, 2, 255 store 255 at position 258, taken modulo the content's size. One or two
    // bytes left over at the end are ignored, and of two changes to one position the later wins.
    for (size_t i = 0; i + 3 <= size; i += 3)
        content[((size_t)data[i] << 8 | data[i + 1]) % base.size()] = data[i + 2];
    return content;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool inited;
    static BaseAssets assets;
    static std::vector<uint8_t> base;
    if (!inited)
    {
        Fuzz_StartEngineOnce();
        base = BaseContent(&assets);
        inited = true;
    }
    // Without these resets an asset or string of the previous input could answer this run's
    // lookups, and a result would depend on more than its own input.
    DB_ResetDatabaseForTest();
    Fuzz_ResetServerStrings();
    // Caps the memory at 4 MiB, so that a spoiled count cannot ask for an arbitrary amount.
    DB_MemSetLimitForTest(4u << 20);
    // Deflated as the writer deflates a zone of the disc.
    const std::vector<uint8_t> file = FF_WrapFile(SpoilContent(base, data, size));
    if (DB_LoadZoneBytesForTest(file.data(), file.size(), "fuzz", 1))
        UseAssets();
    return 0;
}
