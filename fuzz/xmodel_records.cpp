// Arbitrary bytes as the counts and arrays of a model: the load check must turn away every model whose
// counts or indices do not fit, and whatever it lets through must be queried and traced (statically, posed
// and by the hit boxes of an animated object) inside its arrays.
#include "anim/dobj.h"
#include "anim/xmodel_trace.h"
#include "collision/cm_types.h"
#include "core/com_print.h"
#include "core/q_shared.h"
#include "core/threads.h"
#include "host/os/os.h"
#include "render/r_xsurface.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// Turns the input bytes into a model field by field, hands it to XModelCheck, and ends the run if
// the check raises an error. A model that passes is asked for its bounds and levels of detail,
// traced as it stands, then wrapped in a one-model object and traced in a pose. Its arrays live in
// one static FuzzModel that the next input refills. A single reader feeds the whole build, so the
// order of the reads decides which byte reaches which field.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
struct FuzzReader
{
    const uint8_t* data;
    size_t size;
    size_t at;
    // Past the end it returns 0 and still advances, so a short input gives a complete model with
    // zeros in its remaining fields.
    uint8_t U8() { return at < size ? data[at++] : (++at, 0); }
    // A small coordinate from one byte.
    float Coord() { return (float)((int)U8() - 128) * 0.25f; }
};

// Each array in its own exactly sized heap block, so that a read past a count is caught.
template <typename T> T* Fit(std::vector<T>& v, size_t n)
{
    // The vectors outlive a run, so without the shrink a block left large by an earlier input
    // would hide an overread in a smaller model.
    v.assign(n, T{});
    v.shrink_to_fit();
    return n ? v.data() : nullptr;
}

constexpr int MAX_SURFS = 6;

struct FuzzModel
{
    XModel model;
    std::vector<uint16_t> names;
    std::vector<uint8_t> parents, classes;
    std::vector<int16_t> quats;
    std::vector<float> trans;
    std::vector<DObjAnimMat> base;
    std::vector<XBoneInfo> boneInfo;
    std::vector<XModelCollSurf_s> collSurfs;
    std::vector<XSurface> surfs;
    std::vector<Material*> materials;
    std::vector<uint16_t> tris[MAX_SURFS];
    std::vector<XRigidVertList> lists[MAX_SURFS];
    std::vector<ColVert> verts[MAX_SURFS];
};
FuzzModel s_m;

// The model is made from the bytes.
void Build(FuzzReader& r)
{
    XModel& m = s_m.model;
    // The model is static, so fields not set below would otherwise keep the previous input's
    // values.
    m = XModel{};
    m.name = "fuzz";
    m.numBones = r.U8();
    m.numRootBones = r.U8();
    // The modulus gives 0 to 6, which keeps the loop over surfaces inside the arrays of MAX_SURFS
    // vectors.
    m.numsurfs = r.U8() % (MAX_SURFS + 1);
    m.numLods = r.U8() % 6;
    m.collModelSource = (int8_t)r.U8();
    m.flags = r.U8();
    m.streamInfo.numStreamedLods = (int8_t)r.U8();
    m.numCustomCollSurfs = r.U8() % 8;
    m.customCollSurfIndex = r.U8() % 8;
    m.numCollSurfs = r.U8() % 40;
    m.contents = r.U8();
    for (XModelLodInfo& lod : m.lodInfo)
    {
        // Count and start are drawn apart: 7 surfaces from index 7 is a range no model here can
        // hold, since it has at most 6.
        lod.numsurfs = r.U8() % 8;
        lod.surfIndex = r.U8() % 8;
        lod.dist = (float)r.U8() * 4.0f;
        lod.partBits[0] = (int)(0x80000000u >> (r.U8() & 31));
    }
    // With 5 bones and 2 roots this is 3; with 2 bones and 5 roots it is 0, not a negative number
    // that Fit would take as a huge size.
    int bones = m.numBones, nonRoot = bones > m.numRootBones ? bones - m.numRootBones : 0;
    m.boneNames = Fit(s_m.names, bones);
    for (int b = 0; b < bones; ++b)
        s_m.names[b] = (uint16_t)(b + 1);
    m.parentList = Fit(s_m.parents, nonRoot);
    for (uint8_t& p : s_m.parents)
        p = r.U8();
    m.quats = Fit(s_m.quats, 4 * nonRoot);
    for (int k = 0; k < nonRoot; ++k)
        s_m.quats[4 * k + 3] = 32767;
    m.trans = Fit(s_m.trans, 3 * nonRoot);
    m.partClassification = Fit(s_m.classes, bones);
    for (uint8_t& c : s_m.classes)
        c = r.U8() % 24;
    m.baseMat = Fit(s_m.base, bones);
    m.boneInfo = Fit(s_m.boneInfo, bones);
    for (int b = 0; b < bones; ++b)
    {
        s_m.base[b] = {{0, 0, 0, 1}, {0, 0, (float)b}, 2};
        s_m.boneInfo[b] = {{{-4, -4, -4}, {4, 4, 4}}, {0, 0, 0}, (float)(r.U8() % 40)};
    }
    m.collSurfs = Fit(s_m.collSurfs, (size_t)m.numCollSurfs);
    for (XModelCollSurf_s& c : s_m.collSurfs)
    {
        // The coordinates run from -32 to 31.75, and the box extends 4 to each side, so its mins
        // stay below its maxs. The signed cast below lets a bone index be negative.
        float x = r.Coord(), y = r.Coord(), z = r.Coord();
        c = {{x - 4, y - 4, z - 4}, {x + 4, y + 4, z + 4}, (int)(int8_t)r.U8(), (int)r.U8(), 0};
    }
    m.surfs = Fit(s_m.surfs, m.numsurfs);
    m.materialHandles = Fit(s_m.materials, m.numsurfs);
    for (int i = 0; i < m.numsurfs; ++i)
    {
        XSurface& surf = s_m.surfs[i];
        surf.deformed = r.U8() & 1;
        surf.vertCount = r.U8() % 24;
        surf.triCount = r.U8() % 16;
        surf.vertListCount = r.U8() % 4;
        surf.triIndices = Fit(s_m.tris[i], 3u * surf.triCount);
        // Indices reach 25 while a surface has at most 23 vertices, so both fitting and unfitting
        // triangles occur.
        for (uint16_t& t : s_m.tris[i])
            t = r.U8() % 26;
        surf.vertList = Fit(s_m.lists[i], surf.vertListCount);
        for (XRigidVertList& list : s_m.lists[i])
            list = {(uint16_t)(64 * (r.U8() % 4)), 0, (uint16_t)(r.U8() % 18), (uint16_t)(r.U8() % 18),
                    nullptr};
        surf.colVerts = Fit(s_m.verts[i], surf.vertCount);
        for (ColVert& v : s_m.verts[i])
            v = {{r.Coord(), r.Coord(), r.Coord()}, 0};
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started;
    if (!started)
    {
        OSInit();
        Sys_InitMainThread();
        started = true;
    }
    FuzzReader r = {data, size, 0};
    Build(r);
    XModel* model = &s_m.model;
    try
    {
        ComErrorSite site;
        XModelCheck(model);
    }
    catch (const ComErrorUnwind&)
    {
        // The process goes on to the next input, which must not start with the error still marked
        // as entered.
        com_errorEntered = 0;
        return 0;
    }
    float mins[3], maxs[3];
    const float axis[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
    XModelGetStaticBounds(model, mins, maxs);
    XModelGetStaticBounds(model, axis, mins, maxs);
    for (float dist : {0.0f, 100.0f, 2000.0f})
        XModelGetLodForDist(model, dist, nullptr);
    // The line spans x from -40 to 40, wider than the collision boxes, which reach at most 36 from
    // the origin.
    const float start[3] = {-40, 1, 2}, end[3] = {40, -1, 3};
    trace_t tr{};
    tr.fraction = 1.0f;
    XModelTraceLine(model, &tr, start, end, -1);

    // An object of the one model, posed off its base pose, traced by its surfaces and its hit boxes.
    if (model->numBones > DOBJ_MAX_BONES || !model->numBones)
        return 0;
    alignas(8) static XModel* models[2];
    models[0] = model;
    reinterpret_cast<uint8_t*>(models + 1)[0] = 255;
    DObj_s obj{};
    obj.models = models;
    obj.numModels = 1;
    obj.numBones = model->numBones;
    obj.hidePartBits[0] = 0x40000000;
    static DObjAnimMat pose[DOBJ_MAX_BONES];
    // The bone count check above keeps this loop inside the static pose array. The quaternion has
    // unit length, 0.36 + 0.64 = 1, and turns about 74 degrees around z.
    for (int b = 0; b < model->numBones; ++b)
        pose[b] = {{0, 0, 0.6f, 0.8f}, {1, 2, (float)b}, 2};
    obj.skel.mat = pose;
    // Each trace starts again from 1, the full length of the line; a fraction left by the one
    // before would carry its hit over.
    tr.fraction = 1.0f;
    XModelTraceLineAnimated(&obj, 0, 0, &tr, pose, start, end, -1);
    int bits[4];
    XModelTraceLineAnimatedPartBits(&obj, 0, 0, -1, bits);
    DObjGeomTracelinePartBits(&obj, -1, bits);
    DObjTracelinePartBits(&obj, bits);
    DObjTrace_s hit{};
    hit.fraction = 1.0f;
    DObjGeomTraceline(&obj, start, end, -1, &hit);
    static const unsigned char priority[XMODEL_PART_CLASS_COUNT] = {0, 1, 2, 3, 1, 2, 3, 1, 2, 3,
                                                                    1, 2, 3, 1, 2, 3, 1, 2, 3};
    hit.fraction = 1.0f;
    DObjTraceline(&obj, start, end, priority, &hit);
    // One entry per model: level 0, or -1 if the model has no levels at all.
    const char lods[1] = {(char)(model->numLods ? 0 : -1)};
    DObjGetSurfaces(&obj, bits, lods);
    DObjHasSkin(&obj);
    for (int b = 0; b < model->numBones; ++b)
    {
        unsigned char children[4];
        DObjGetParentBone(&obj, (unsigned char)b);
        DObjGetChildBones(&obj, (unsigned char)b, children, 4);
    }
    return 0;
}
