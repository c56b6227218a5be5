// Line traces against a model's collision surfaces: each collision record's box is tested before the
// triangles of its rigid vertex list. The animated trace moves the segment into the base pose of the
// record's bone, so that the triangles are traced where they were built.
#include "anim/xmodel_trace.h"

#include "anim/dobj.h"
#include "collision/collision.h"
#include "render/r_xsurface.h"

namespace
{
// A bone matrix as rotation rows (row-vector convention: a point of the bone's frame is
// trans + v.x * axis[0] + v.y * axis[1] + v.z * axis[2]).
struct XModelMat
{
    float axis[3][3];
    float trans[3];
};

void XModelMatFromAnimMat(const DObjAnimMat* m, XModelMat* out)
{
    const float* q = m->quat;
    float s = m->transWeight;
    float xs = s * q[0], ys = s * q[1], zs = s * q[2];
    out->axis[0][0] = 1.0f - (ys * q[1] + zs * q[2]);
    out->axis[0][1] = xs * q[1] + zs * q[3];
    out->axis[0][2] = xs * q[2] - ys * q[3];
    out->axis[1][0] = xs * q[1] - zs * q[3];
    out->axis[1][1] = 1.0f - (xs * q[0] + zs * q[2]);
    out->axis[1][2] = ys * q[2] + xs * q[3];
    out->axis[2][0] = xs * q[2] + ys * q[3];
    out->axis[2][1] = ys * q[2] - xs * q[3];
    out->axis[2][2] = 1.0f - (xs * q[0] + ys * q[1]);
    for (int k = 0; k < 3; ++k)
        out->trans[k] = m->trans[k];
}

// inverse(base) x pose: takes a point of the model at its base pose to where the pose puts it.
void XModelBaseToPose(const DObjAnimMat* base, const DObjAnimMat* pose, XModelMat* out)
{
    XModelMat b, p;
    XModelMatFromAnimMat(base, &b);
    XModelMatFromAnimMat(pose, &p);
    // inverse(base): rotation transposed, translation -trans x transposed rotation.
    float invTrans[3];
    for (int j = 0; j < 3; ++j)
        invTrans[j] = -(b.trans[0] * b.axis[j][0] + b.trans[1] * b.axis[j][1] + b.trans[2] * b.axis[j][2]);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out->axis[i][j] =
                b.axis[0][i] * p.axis[0][j] + b.axis[1][i] * p.axis[1][j] + b.axis[2][i] * p.axis[2][j];
    for (int j = 0; j < 3; ++j)
        out->trans[j] =
            invTrans[0] * p.axis[0][j] + invTrans[1] * p.axis[1][j] + invTrans[2] * p.axis[2][j] + p.trans[j];
}

// The point through the inverse of m: subtract the translation, multiply by the transposed rotation.
void XModelInvTransform(const XModelMat& m, const float* in, float* out)
{
    float d[3] = {in[0] - m.trans[0], in[1] - m.trans[1], in[2] - m.trans[2]};
    for (int i = 0; i < 3; ++i)
        out[i] = d[0] * m.axis[i][0] + d[1] * m.axis[i][1] + d[2] * m.axis[i][2];
}

bool XModelMatEqual(const DObjAnimMat* a, const DObjAnimMat* b)
{
    return a->quat[0] == b->quat[0] && a->quat[1] == b->quat[1] && a->quat[2] == b->quat[2] &&
           a->quat[3] == b->quat[3] && a->trans[0] == b->trans[0] && a->trans[1] == b->trans[1] &&
           a->trans[2] == b->trans[2];
}

bool XModelBoneHidden(const DObj_s* obj, int bone)
{
    return (obj->hidePartBits[bone >> 5] & (0x80000000u >> (bone & 31))) != 0;
}

// Traces one record's vertex list with the segment in the list's own space; true when it lowered the
// fraction.
bool XModelTraceRecord(const XSurface* surf, int list, const XModelCollSurf_s& record, const float* start,
                       const float* end, xtrace_t* xtrace)
{
    TraceExtents extents;
    extents.start = hybrid_vector(start);
    extents.end = hybrid_vector(end);
    CM_CalcTraceExtents(&extents);
    if (CM_TraceBox(&extents, record.mins, record.maxs, xtrace->fraction))
        return false;
    float delta[3] = {end[0] - start[0], end[1] - start[1], end[2] - start[2]};
    float before = xtrace->fraction;
    XSurfaceTraceLine(surf, list, start, delta, xtrace);
    return xtrace->fraction < before;
}

void XModelTakeHit(trace_t* trace, const xtrace_t& xtrace, const XModelCollSurf_s& record,
                   const float* normal)
{
    trace->fraction = xtrace.fraction;
    trace->normal = hybrid_vector(normal);
    trace->startsolid = false;
    trace->allsolid = false;
    trace->surfaceFlags = record.surfFlags;
    trace->contents = record.contents;
}

// Walks the collision records in step with the vertex lists of the collision surfaces, calling
// visit(surface, list, record) for each; the load check makes the records cover the lists.
template <typename Visit> void XModelForEachCollRecord(const XModel* model, Visit visit)
{
    XSurface* surfs;
    int count = XModelGetSurfaces(model, &surfs, model->collModelSource);
    int record = 0;
    for (int i = 0; i < count; ++i)
        for (int j = 0; j < XSurfaceGetVertListCount(&surfs[i]); ++j, ++record)
        {
            if (record >= model->numCollSurfs)
                return;
            visit(&surfs[i], j, model->collSurfs[record]);
        }
}
} // namespace

int XModelTraceLine(const XModel* model, trace_t* trace, const float* start, const float* end,
                    int contentmask)
{
    if (model->collModelSource < 0)
        return -1;
    xtrace_t xtrace = {{0, 0, 0}, trace->fraction};
    int bone = -1;
    XModelForEachCollRecord(model,
                            [&](const XSurface* surf, int list, const XModelCollSurf_s& record)
                            {
                                if (!(record.contents & contentmask) ||
                                    !XModelTraceRecord(surf, list, record, start, end, &xtrace))
                                    return;
                                bone = record.boneIdx;
                                XModelTakeHit(trace, xtrace, record, xtrace.normal);
                            });
    return bone;
}

int XModelTraceLineAnimated(const DObj_s* obj, int modelIndex, int firstBone, trace_t* trace,
                            const DObjAnimMat* boneMatrices, const float* start, const float* end,
                            int contentmask)
{
    const XModel* model = obj->models[modelIndex];
    if (model->collModelSource < 0)
        return -1;
    xtrace_t xtrace = {{0, 0, 0}, trace->fraction};
    int bone = -1;
    XModelForEachCollRecord(
        model,
        [&](const XSurface* surf, int list, const XModelCollSurf_s& record)
        {
            if (XModelBoneHidden(obj, firstBone + record.boneIdx) || !(record.contents & contentmask))
                return;
            const DObjAnimMat* pose = &boneMatrices[record.boneIdx];
            const DObjAnimMat* base = &model->baseMat[record.boneIdx];
            if (XModelMatEqual(pose, base))
            {
                if (!XModelTraceRecord(surf, list, record, start, end, &xtrace))
                    return;
                bone = record.boneIdx;
                XModelTakeHit(trace, xtrace, record, xtrace.normal);
                return;
            }
            XModelMat m;
            XModelBaseToPose(base, pose, &m);
            float localStart[3], localEnd[3];
            XModelInvTransform(m, start, localStart);
            XModelInvTransform(m, end, localEnd);
            if (!XModelTraceRecord(surf, list, record, localStart, localEnd, &xtrace))
                return;
            bone = record.boneIdx;
            const float* n = xtrace.normal;
            float normal[3];
            for (int j = 0; j < 3; ++j)
                normal[j] = n[0] * m.axis[0][j] + n[1] * m.axis[1][j] + n[2] * m.axis[2][j];
            XModelTakeHit(trace, xtrace, record, normal);
        });
    return bone;
}

void XModelTraceLineAnimatedPartBits(const DObj_s* obj, int modelIndex, int firstBone, int contentmask,
                                     int* partBits)
{
    const XModel* model = obj->models[modelIndex];
    for (int i = 0; i < model->numCollSurfs; ++i)
    {
        const XModelCollSurf_s& record = model->collSurfs[i];
        int bone = firstBone + record.boneIdx;
        if ((record.contents & contentmask) && bone < DOBJ_MAX_BONES && !XModelBoneHidden(obj, bone))
            partBits[bone >> 5] |= (int)(0x80000000u >> (bone & 31));
    }
}
