// Model surface records and skinning. A surface that hangs whole on one bone is never skinned on the
// processor: the bone's transform becomes its placement and the pipe moves the stored vertices. Every other
// surface of an animated object is skinned by the graphics library, one command per object, with bone
// matrices built only for the bones the drawn surfaces use.
#include "render/r_model_skin.h"

#include "anim/dobj.h"
#include "anim/xmodel.h"
#include "anim/xmodel_trace.h"
#include "cgame/cg_pose.h"
#include "core/com_print.h"
#include "core/q_angles.h"
#include "render/r_backend_data.h"
#include "render/r_model_pose.h"
#include "render/r_scene.h"
#include "render/r_warning.h"
#include "render/r_workers.h"
#include "render/r_xsurface.h"
#include "vrx/vrx_mat43.h"
#include "vrx/vrx_section.h"
#include "vrx/vrx_skin.h"

#include <cstddef>
#include <cstring>

// Two routes write surface records into the frame's buffer. R_SkinXModel gives a single model
// rigid records at the caller's placement. A scene object is bounded first, then claimed by
// R_SkinSceneDObj; R_SkinSceneDObjModels gathers its records in scratch memory, copies them over
// in one piece and queues a command that walks them again to skin the vertices. Records differ in
// size and are told apart by their first word, so writer and walker must step by the same sizes.
// The cull state ends at done plus the number of surfaces.
static_assert(GFX_SURFS_BUFFER_BYTES == (32768 * static_cast<int>(sizeof(GfxModelRigidSurface)) / 68 & ~7),
              "the surface buffer holds as many records as the console's did");
// Records are packed without padding between them, so a size off a multiple of 8 would shift all
// that follow.
static_assert(sizeof(GfxModelSkinnedSurface) % 8 == 0 && sizeof(GfxModelRigidSurface) % 8 == 0);
// R_SkinXModel keeps a record's byte offset divided by 4 in the 16-bit surfId: offset 96 becomes
// 24.
static_assert(GFX_SURFS_BUFFER_BYTES / 4 <= 0xFFFF, "a record's number fits 16 bits");

namespace
{
constexpr int MAX_OBJECT_BONES = 128;

// Bone b of a 128-bit mask is word b / 32, the top bit shifted right by b mod 32.
bool BitSet(const int* bits, int bone)
{
    return (static_cast<uint32_t>(bits[bone >> 5]) & (0x80000000u >> (bone & 31))) != 0;
}

void SetBit(int* bits, int bone)
{
    bits[bone >> 5] = static_cast<int>(static_cast<uint32_t>(bits[bone >> 5]) | (0x80000000u >> (bone & 31)));
}

bool Share(const int* a, const unsigned int* b)
{
    for (int i = 0; i < 4; ++i)
        if (static_cast<uint32_t>(a[i]) & b[i])
            return true;
    return false;
}

// A model's mask moved to the object's bones: bone i of the model is bone first + i of the object.
void ShiftBits(const int* bits, int first, int* out)
{
    // The output is cleared before the input is read, so the two must not be the same array. With
    // first = 30, model bone 3 becomes object bone 33, which is word 1, bit 0x40000000. Bones that
    // would land at 128 or above are dropped.
    std::memset(out, 0, 4 * sizeof(int));
    for (int i = 0; i + first < MAX_OBJECT_BONES; ++i)
        if (BitSet(bits, i))
            SetBit(out, i + first);
}

// One bone carries the whole undeformed surface: its stored vertices are drawn through a placement.
bool IsRigid(const XSurface* surf)
{
    return !surf->deformed && surf->vertListCount == 1;
}

// The bytes of the record that R_PreSkinXSurface writes for a drawn surface.
int RecordBytes(const XSurface* surf)
{
    // This must choose by the same test as R_PreSkinXSurface, or the room checked in scratch would
    // differ from the bytes written.
    return static_cast<int>(IsRigid(surf) ? sizeof(GfxModelRigidSurface) : sizeof(GfxModelSkinnedSurface));
}

void WriteHidden(unsigned char* at)
{
    std::memset(at, 0, MODEL_SURF_HIDDEN_BYTES);
    // The marker sits in the word where the other records keep skinnedCachedOffset, which is what
    // the walker reads first.
    const int32_t word = MODEL_SURF_HIDDEN;
    std::memcpy(at, &word, sizeof(word));
}

// The records' room in the frame's buffer. The position moves on even when they do not fit, so every later
// request of the frame fails too.
unsigned char* ReserveSurfs(int bytes)
{
    const int start = frontEndDataOut->surfPos;
    frontEndDataOut->surfPos = start + bytes;
    if (start + bytes > GFX_SURFS_BUFFER_BYTES)
    {
        R_WarnOncePerFrame(R_WARN_MODEL_SURF_BUFFER_FULL);
        return nullptr;
    }
    return frontEndDataOut->surfsBuffer + start;
}

// The transpose undoes the rotation only while the rows are unit length and at right angles to
// each other. For a quarter turn about z (x to y, y to -x) with origin (5, 0, 0) the inverse
// origin is (0, 5, 0), which the matrix carries back to zero.
DObjSkelMat InverseSkelMat(const DObjSkelMat& m)
{
    DObjSkelMat inv = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            inv.axis[i][j] = m.axis[j][i];
    for (int j = 0; j < 3; ++j)
        inv.origin[j] =
            -(m.origin[0] * m.axis[j][0] + m.origin[1] * m.axis[j][1] + m.origin[2] * m.axis[j][2]);
    return inv;
}

// The Hamilton product a b of quaternions stored x, y, z, w.
void QuatMultiply(const float* a, const float* b, float* out)
{
    out[0] = a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1];
    out[1] = a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0];
    out[2] = a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3];
    out[3] = a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2];
}

// The skinning matrix of a bone: the base pose undone, then the pose.
void SkinningMatrix(const DObjAnimMat& base, const DObjAnimMat& posed, Mat43* out)
{
    const DObjSkelMat inv = InverseSkelMat(R_SkelMatFromAnimMat(base));
    const DObjSkelMat p = R_SkelMatFromAnimMat(posed);
    DObjSkelMat m;
    // Points are row vectors, so the left matrix acts first. With a bone at x = 10 in the base
    // pose and at 15 in the pose, both unrotated, a vertex at 12 becomes 2 relative to the bone
    // and ends at 17.
    R_MultiplySkelMat(&inv, &p, &m);
    for (int i = 0; i < 3; ++i)
        m.axis[i][3] = 0.0f;
    // The copy below takes the fourth components along, and the product leaves this one at zero,
    // so it is set here.
    m.origin[3] = 1.0f;
    static_assert(sizeof(Mat43) == sizeof(DObjSkelMat));
    std::memcpy(out, &m, sizeof(m));
}
} // namespace

void R_TransformSkelMat(const float* point, const DObjSkelMat* mat, float* out)
{
    for (int j = 0; j < 3; ++j)
        out[j] = point[0] * mat->axis[0][j] + point[1] * mat->axis[1][j] + point[2] * mat->axis[2][j] +
                 mat->origin[j];
}

void R_MultiplySkelMat(const DObjSkelMat* a, const DObjSkelMat* b, DObjSkelMat* out)
{
    // The product is built in a local, so out may be the same matrix as a or b.
    DObjSkelMat r = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.axis[i][j] = a->axis[i][0] * b->axis[0][j] + a->axis[i][1] * b->axis[1][j] +
                           a->axis[i][2] * b->axis[2][j];
    R_TransformSkelMat(a->origin, b, r.origin);
    *out = r;
}

bool R_SkinXModel(XModelDrawInfo* modelInfo, const XModel* model, const DObj_s* obj, const GfxPlacement* placement,
                  float scale, unsigned int gfxEntIndex)
{
    // The distance shrinks as the model grows: at scale 2 a distance of 1000 counts as 500, so a
    // larger model keeps its detail further out. The scale must not be zero.
    const float dist = R_GetBaseLodDist(placement->origin) * (1.0f / scale);
    const int rampType = XModelGetLodRampType(model);
    if (rampType < 0 || rampType >= XMODEL_LOD_RAMP_COUNT)
    {
        Com_Printf(CON_CHANNEL_ANIM, "Model %s has invalid lod ramp type.\n", model->name);
        return false;
    }
    const int lod = XModelGetLodForDist(model, R_GetAdjustedLodDist(dist, rampType), nullptr);
    if (lod < 0)
        return false;
    XSurface* surfs;
    const int count = XModelGetSurfaces(model, &surfs, lod);
    unsigned int hidden[4] = {};
    if (obj)
        DObjGetHidePartBits(obj, hidden);

    // The reservation needs the total size, so the records gather here first; running out of
    // scratch then leaves the frame's buffer position untouched. Being static, the array serves
    // one call at a time.
    alignas(16) static unsigned char scratch[MODEL_SURF_SCRATCH_BYTES];
    int used = 0;
    for (int i = 0; i < count; ++i)
    {
        XSurface* surf = &surfs[i];
        // The surface's mask is compared unshifted, so hiding goes by the model's own bone
        // numbers, counted from 0.
        if (obj && Share(surf->partBits, hidden))
        {
            if (used + MODEL_SURF_HIDDEN_BYTES > MODEL_SURF_SCRATCH_BYTES)
                return false;
            WriteHidden(scratch + used);
            used += MODEL_SURF_HIDDEN_BYTES;
            continue;
        }
        if (used + static_cast<int>(sizeof(GfxModelRigidSurface)) > MODEL_SURF_SCRATCH_BYTES)
            return false;
        auto* rigid = reinterpret_cast<GfxModelRigidSurface*>(scratch + used);
        *rigid = {};
        // Surfaces on this route are drawn from their stored vertices however many bones they hang
        // on, so there is no IsRigid test.
        rigid->surf.skinnedCachedOffset = MODEL_SURF_RIGID;
        rigid->surf.xsurf = surf;
        rigid->surf.info.gfxEntIndex = static_cast<uint16_t>(gfxEntIndex);
        rigid->placement.base = *placement;
        rigid->placement.scale = scale;
        used += static_cast<int>(sizeof(GfxModelRigidSurface));
    }
    // A level without surfaces reserves 0 bytes and still succeeds, unless the buffer has already
    // overflowed this frame. On failure modelInfo is left as it was.
    unsigned char* at = ReserveSurfs(used);
    if (!at)
        return false;
    modelInfo->surfId = static_cast<uint16_t>((at - frontEndDataOut->surfsBuffer) / 4);
    std::memcpy(at, scratch, static_cast<size_t>(used));
    modelInfo->lod = static_cast<uint16_t>(lod);
    return true;
}

void R_FlagXModelAsSkinned(GfxSceneEntity* sceneEnt, unsigned int surfaceCount)
{
    // Three surfaces give state 7; zero gives the bare done state, the same as an object with
    // nothing to draw.
    sceneEnt->cull.state = surfaceCount + CULL_STATE_DONE;
}

// Writes the part of a record that depends on its kind and returns its size. It clears the whole
// record first, so the caller has to fill in xsurf and info afterwards.
unsigned int R_PreSkinXSurface(const DObj_s* obj, XSurface* surf, const GfxModelSurfaceInfo* surfaceInfo,
                               unsigned int* numSkinnedVerts, unsigned char* surfPos)
{
    if (IsRigid(surf))
    {
        auto* rigid = reinterpret_cast<GfxModelRigidSurface*>(surfPos);
        *rigid = {};
        rigid->surf.skinnedCachedOffset = MODEL_SURF_RIGID;
        rigid->placement.scale = 1.0f;
        // The offset advances by 64 per bone, so 192 is the model's bone 3. The base pose is
        // indexed by that number, the object's skeleton by boneIndex added to it: with boneIndex
        // 20, entries 3 and 23.
        const int k = surf->vertList[0].boneOffset / 64;
        const DObjAnimMat& base = surfaceInfo->baseMat[k];
        const DObjAnimMat& posed = DObjGetRotTransArray(obj)[surfaceInfo->boneIndex + k];
        const DObjSkelMat inv = InverseSkelMat(R_SkelMatFromAnimMat(base));
        const DObjSkelMat p = R_SkelMatFromAnimMat(posed);
        float* origin = rigid->placement.base.origin;
        // inv.origin is the model's origin as the base bone sees it; moving it by the posed bone
        // gives the place where the model now stands.
        R_TransformSkelMat(inv.origin, &p, origin);
        // A placement includes the view offset, while SkinningMatrix leaves it out.
        for (int i = 0; i < 3; ++i)
            origin[i] += scene->def.viewOffset[i];
        // Negating the vector part reverses a unit quaternion, so the product undoes the base
        // rotation and then applies the posed one. Normalizing afterwards removes any length the
        // stored quaternions bring in.
        const float conj[4] = {-base.quat[0], -base.quat[1], -base.quat[2], base.quat[3]};
        float* quat = rigid->placement.base.quat;
        QuatMultiply(posed.quat, conj, quat);
        Vec4Normalize(quat);
        return sizeof(GfxModelRigidSurface);
    }
    auto* skinned = reinterpret_cast<GfxModelSkinnedSurface*>(surfPos);
    *skinned = {};
    // Offsets run on through the whole object: surfaces of 100 and 50 vertices get 0 and 100, and
    // the count ends at 150.
    skinned->skinnedCachedOffset = static_cast<int32_t>(*numSkinnedVerts);
    *numSkinnedVerts += surf->vertCount;
    return sizeof(GfxModelSkinnedSurface);
}

// Returns the number of records, hidden ones included. A return of 0 on lack of room makes the
// object draw nothing this frame, never a part of its surfaces.
unsigned int R_SkinSceneDObjModels(GfxSceneEntity* sceneEnt, const DObj_s* obj, DObjAnimMat* boneMatrix)
{
    const int modelCount = DObjGetNumModels(obj);
    if (!modelCount)
        return 0;
    unsigned int hidden[4] = {};
    DObjGetHidePartBits(obj, hidden);
    int usedBones[4] = {};
    unsigned int total = 0;
    unsigned int skinnedVerts = 0;
    alignas(16) static unsigned char scratch[MODEL_SURF_SCRATCH_BYTES];
    int used = 0;
    int first = 0;
    for (int m = 0; m < modelCount; ++m)
    {
        const XModel* model = DObjGetModel(obj, m);
        const int boneCount = XModelNumBones(model);
        const int lod = sceneEnt->cull.lods[m];
        if (lod < 0)
        {
            // A model that is not drawn still owns its bones in the object's skeleton, so the
            // models after it must start beyond them.
            first += boneCount;
            continue;
        }
        GfxModelSurfaceInfo info = {};
        info.baseMat = XModelGetBasePose(model);
        info.boneIndex = static_cast<uint8_t>(first);
        info.boneCount = static_cast<uint8_t>(boneCount);
        info.gfxEntIndex = sceneEnt->gfxEntIndex;
        XSurface* surfs;
        const int count = XModelGetSurfaces(model, &surfs, lod);
        total += static_cast<unsigned int>(count);
        for (int i = 0; i < count; ++i)
        {
            XSurface* surf = &surfs[i];
            int shifted[4];
            ShiftBits(surf->partBits, first, shifted);
            if (Share(shifted, hidden))
            {
                if (used + MODEL_SURF_HIDDEN_BYTES > MODEL_SURF_SCRATCH_BYTES)
                    return 0;
                WriteHidden(scratch + used);
                used += MODEL_SURF_HIDDEN_BYTES;
                continue;
            }
            if (used + RecordBytes(surf) > MODEL_SURF_SCRATCH_BYTES)
                return 0;
            // Hidden surfaces never get here, so bones used by them alone get no skinning matrix.
            for (int w = 0; w < 4; ++w)
                usedBones[w] |= shifted[w];
            // A rigid record begins with the same fields as a skinned one, so this view serves
            // both kinds.
            auto* record = reinterpret_cast<GfxModelSkinnedSurface*>(scratch + used);
            used += static_cast<int>(R_PreSkinXSurface(obj, surf, &info, &skinnedVerts, scratch + used));
            record->xsurf = surf;
            record->info = info;
        }
        first += boneCount;
    }
    unsigned char* at = ReserveSurfs(used);
    if (!at)
        return 0;
    sceneEnt->cull.skinnedSurfs = at;
    // The records must be in the buffer before the command is added, because the command reads
    // them there.
    std::memcpy(at, scratch, static_cast<size_t>(used));
    // An object whose surfaces are all rigid or hidden needs no command.
    if (skinnedVerts > 0)
    {
        SkinXModelCmd cmd = {};
        cmd.modelSurfs = at;
        cmd.mat = boneMatrix;
        std::memcpy(cmd.surfacePartBits, usedBones, sizeof(usedBones));
        // Hidden records count too, since the walker steps over them one by one.
        cmd.surfCount = static_cast<uint16_t>(total);
        R_AddWorkerCmd(WRKCMD_SKIN_XMODEL, &cmd);
    }
    return total;
}

GfxSceneEntity* R_SkinSceneDObj(GfxSceneEntity* sceneEnt, GfxSceneEntity* localSceneEnt, const DObj_s* obj,
                                DObjAnimMat* boneMatrix, int wait)
{
    // Worker commands run on the calling thread, so a claim never interleaves with another.
    volatile uint32_t* state = &sceneEnt->cull.state;
    if (localSceneEnt->cull.state >= CULL_STATE_DONE)
        return localSceneEnt;
    if (*state == CULL_STATE_BOUNDED)
    {
        *state = CULL_STATE_SKINNING;
        // The argument is worked out first, so the state leaves skinning only once the records are
        // in place.
        R_FlagXModelAsSkinned(localSceneEnt, R_SkinSceneDObjModels(localSceneEnt, obj, boneMatrix));
    }
    else if (wait)
    {
        while (*state == CULL_STATE_SKINNING)
        {
        }
    }
    return localSceneEnt;
}

bool R_SkinAndBoundSceneEnt(GfxSceneEntity* sceneEnt)
{
    GfxSceneEntity* localSceneEnt = nullptr;
    const DObj_s* obj = nullptr;
    // With waiting on, an object bounded earlier still yields its skeleton here, and
    // R_SkinSceneDObj then skins it if that has not happened yet.
    DObjAnimMat* bones = R_UpdateSceneEntBounds(sceneEnt, &localSceneEnt, &obj, 1);
    cpose_t* pose = const_cast<cpose_t*>(sceneEnt->info.pose);
    if (bones)
    {
        CG_CullIn(pose);
        R_SkinSceneDObj(sceneEnt, localSceneEnt, obj, bones, 0);
        // True means that the object has bones; when the surface buffer was full it may still have
        // no records.
        return true;
    }
    // A null localSceneEnt means the object was already finished with nothing to draw, and the
    // pose is then not reported again.
    if (localSceneEnt)
        CG_UsedDObjCalcPose(pose);
    return false;
}

void R_SkinSceneEnt(GfxSceneEntity* sceneEnt)
{
    // This entry does no bounding: it takes the skeleton the object already has, and an object
    // still in the new state is not skinned.
    DObjAnimMat* bones = DObjGetRotTransArray(sceneEnt->obj);
    if (!bones)
        return;
    CG_CullIn(const_cast<cpose_t*>(sceneEnt->info.pose));
    R_SkinSceneDObj(sceneEnt, sceneEnt, sceneEnt->obj, bones, 1);
}

void R_SkinGfxEntityCmd(void* data)
{
    GfxSceneEntity* sceneEnt = *static_cast<GfxSceneEntity**>(data);
    GfxSceneEntity* localSceneEnt = nullptr;
    const DObj_s* obj = nullptr;
    // Without waiting, an object that any earlier request has claimed gives null, and the command
    // does nothing.
    if (DObjAnimMat* bones = R_UpdateSceneEntBounds(sceneEnt, &localSceneEnt, &obj, 0))
        R_SkinSceneDObj(sceneEnt, localSceneEnt, obj, bones, 0);
}

void R_SkinXModelCmd(void* data)
{
    const auto* cmd = static_cast<const SkinXModelCmd*>(data);
    // Indexed by the object's bone; built for the bones the drawn surfaces use, once per model.
    alignas(16) static Mat43 bones[MAX_OBJECT_BONES];
    int prepared = -1;
    unsigned char* p = static_cast<unsigned char*>(cmd->modelSurfs);
    for (int s = 0; s < cmd->surfCount; ++s)
    {
        int32_t word;
        std::memcpy(&word, p, sizeof(word));
        // A hidden record has no surface and no info, so it must be passed over before either is
        // read.
        if (word == MODEL_SURF_HIDDEN)
        {
            p += MODEL_SURF_HIDDEN_BYTES;
            continue;
        }
        auto* record = reinterpret_cast<GfxModelSkinnedSurface*>(p);
        const GfxModelSurfaceInfo& info = record->info;
        const int end = info.boneIndex + info.boneCount;
        if (info.boneIndex != prepared)
        {
            prepared = info.boneIndex;
            // Entries outside the mask keep what an earlier command left in the static array, so
            // surfacePartBits must cover the bones of all surfaces skinned below.
            for (int b = info.boneIndex; b < end && b < MAX_OBJECT_BONES; ++b)
                if (BitSet(cmd->surfacePartBits, b))
                    SkinningMatrix(info.baseMat[b - info.boneIndex], cmd->mat[b], &bones[b]);
        }
        if (word == MODEL_SURF_RIGID)
        {
            p += sizeof(GfxModelRigidSurface);
            continue;
        }
        // The step comes before the checks, so a surface that is passed over leaves the walk
        // aligned and its skinnedVert null.
        p += sizeof(GfxModelSkinnedSurface);
        const GfxWiiSurface& wii = record->xsurf->wiiSurf;
        // A model whose bones run past the object's matrices cannot be skinned within them; the kernels
        // get the bones left from the model's first one, so that their bound check holds.
        if (!wii.numPools || !wii.pools || !wii.vtxDef || end > MAX_OBJECT_BONES)
            continue;
        vrxVtxInfo vtxInfo = {static_cast<uint16_t>(wii.numPools), wii.pools};
        vrxMeshSection section = {};
        section.VtxDef = wii.vtxDef;
        section.VtxInfo = &vtxInfo;
        // For a model that starts at object bone 20 the library gets 108 matrices, with the
        // model's bone 0 first.
        vrxSkinSection(&section, MAX_OBJECT_BONES - info.boneIndex, &bones[info.boneIndex]);
        vrxComponent* components = wii.vtxDef->Components;
        record->skinnedVert = components[0].Base;
        // The vertex definition belongs to the model's surface, which other objects may share, so
        // the result moves to this object's record and the bases are cleared for the next use.
        components[0].Base = nullptr;
        components[1].Base = nullptr;
    }
}
