// Line traces against a model's collision surfaces: each collision record's box is tested before the
// triangles of its rigid vertex list. The animated trace moves the segment into the base pose of the
// record's bone, so that the triangles are traced where they were built. Animated objects are traced
// against their bones' hit volumes (by part priority) or against their models' posed surfaces.
#include "anim/xmodel_trace.h"

#include "anim/dobj.h"
#include "collision/collision.h"
#include "render/r_xsurface.h"
#include "script/scr_stringlist.h"

#include <cmath>
#include <cstring>

namespace
{
// A bone matrix as rotation rows (row-vector convention: a point of the bone's frame is
// trans + v.x * axis[0] + v.y * axis[1] + v.z * axis[2]).
struct XModelMat
{
    // The rows are the bone's own x, y and z directions seen from the outer space, all of unit
    // length and at right angles. XModelInvTransform depends on that, since it uses the transpose
    // in place of a true inverse.
    float axis[3][3];
    float trans[3];
};

// Expands the quaternion (x, y, z, w) with transWeight as the factor in each product. The result
// is a pure rotation when that weight is 2 / |q|², so the quaternion itself need not be of unit
// length. For example, q = (0, 0, 1, 1) with weight 1 gives axis[0] = (0, 1, 0) and axis[1] = (-1,
// 0, 0), a quarter turn about z.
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
    // With row vectors the inverse translation is -trans dotted with each axis row. With no
    // rotation, a base at (10, 0, 0) and a pose at (10, 0, 5) give invTrans = (-10, 0, 0) and a
    // final translation of (0, 0, 5), which is just the bone's movement.
    for (int j = 0; j < 3; ++j)
        invTrans[j] = -(b.trans[0] * b.axis[j][0] + b.trans[1] * b.axis[j][1] + b.trans[2] * b.axis[j][2]);
    // b.axis is read with its indices swapped, which is the transpose and so the inverse rotation.
    // The order matters: the base is undone first and the pose applied after it.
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
    // The difference is taken in full before out is written, so in and out may be the same array.
    float d[3] = {in[0] - m.trans[0], in[1] - m.trans[1], in[2] - m.trans[2]};
    for (int i = 0; i < 3; ++i)
        out[i] = d[0] * m.axis[i][0] + d[1] * m.axis[i][1] + d[2] * m.axis[i][2];
}

// The comparison is exact and leaves out transWeight. A pose that differs by rounding, or that
// holds the negated quaternion of the same rotation, counts as different and merely takes the
// longer path through XModelBaseToPose.
bool XModelMatEqual(const DObjAnimMat* a, const DObjAnimMat* b)
{
    return a->quat[0] == b->quat[0] && a->quat[1] == b->quat[1] && a->quat[2] == b->quat[2] &&
           a->quat[3] == b->quat[3] && a->trans[0] == b->trans[0] && a->trans[1] == b->trans[1] &&
           a->trans[2] == b->trans[2];
}

bool XModelBoneHidden(const DObj_s* obj, int bone)
{
    // Part bits run from the top of each word down: bone 0 is 0x80000000 of word 0, and bone 33 is
    // 0x40000000 of word 1. Code that sets or tests part bits must use this same order.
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
    // A true result means the segment misses the box before the current fraction, so the triangles
    // are skipped. Passing the fraction found so far makes the test stricter as nearer hits turn
    // up.
    if (CM_TraceBox(&extents, record.mins, record.maxs, xtrace->fraction))
        return false;
    float delta[3] = {end[0] - start[0], end[1] - start[1], end[2] - start[2]};
    float before = xtrace->fraction;
    XSurfaceTraceLine(surf, list, start, delta, xtrace);
    // Strictly lower: a hit at the same fraction as an earlier record does not replace it, so on a
    // tie the first record in order is kept.
    return xtrace->fraction < before;
}

// Copies the hit into the caller's trace. The normal is passed separately because the animated
// trace must rotate it into the object's space first, while the surface flags and contents come
// from the record and not from the triangle.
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
    // collModelSource serves as the level number here, so callers must turn away a negative one
    // first. The record counter runs on across surfaces: if surface 0 has 2 lists, record 2
    // belongs to list 0 of surface 1.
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

// The incoming trace->fraction is the limit for the search, so a trace already shortened by other
// hits reports only something nearer. Without such a hit the result is -1 and the trace is left as
// it came in.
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

// Two bone numberings meet here. Records, baseMat and boneMatrices use the model's own bone index,
// while the hidden bits use the object's, which is firstBone plus that index. The returned bone is
// the model's own index.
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
            // A bone still at its base pose needs no change of space, so the segment and the
            // normal are used as they are.
            if (XModelMatEqual(pose, base))
            {
                if (!XModelTraceRecord(surf, list, record, start, end, &xtrace))
                    return;
                bone = record.boneIdx;
                XModelTakeHit(trace, xtrace, record, xtrace.normal);
                return;
            }
            // The segment is carried back through the inverse of the bone's movement, which is
            // cheaper than moving every triangle. A rigid transform keeps proportions along a
            // line, so fractions found for different bones can be compared directly and share one
            // xtrace.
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
            // The normal was found in base pose space, so it takes the forward rotation to the
            // pose. The translation is left out because a normal is a direction.
            for (int j = 0; j < 3; ++j)
                normal[j] = n[0] * m.axis[0][j] + n[1] * m.axis[1][j] + n[2] * m.axis[2][j];
            XModelTakeHit(trace, xtrace, record, normal);
        });
    return bone;
}

// Collects the bones whose matrices the animated trace of this model can read, using the same
// contents and hidden tests. Bits are only added, so the caller clears the array before the first
// model. The limit on bone keeps the word index inside the array.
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

// ---- traces against animated objects --------------------------------------------------------------------

namespace
{
// Bones whose hit sphere is smaller than this (squared radius) are never traced.
constexpr float s_cutOffSq = 4.0f;
// Left in localBoneIndex when nothing is hit. Both object traces store it before they start, so it
// is also what a caller finds after an early return.
constexpr int DOBJ_TRACE_NO_BONE = 254;

// Shared by DObjTracelinePartBits and DObjTraceline, so the bones asked for and the bones traced
// stay the same set. The ignoreCollision bits count up from the lowest bit, the opposite of part
// bits. The cutoff is a squared radius: a sphere of radius 2 gives 4 and is still traced.
bool DObjBoneIsTraced(const DObj_s* obj, int modelIndex, const XModel* model, int local, int bone)
{
    if ((obj->ignoreCollision >> modelIndex) & 1)
        return false;
    float r2 = model->boneInfo[local].radiusSquared;
    return r2 != 0.0f && r2 >= s_cutOffSq && !XModelBoneHidden(obj, bone);
}

// Whether model m and every model after it ignore collision.
bool DObjRestIgnoresCollision(const DObj_s* obj, int m)
{
    // Builds one bit for each model from m on: with 5 models and m = 3 the mask is 3, tested
    // against bits 3 and 4. The 64-bit type keeps the shift defined even for 32 models.
    uint64_t rest = ((uint64_t)1 << (obj->numModels - m)) - 1;
    return ((uint64_t)(obj->ignoreCollision >> m) & rest) == rest;
}

float Dot3(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
} // namespace

void LocalInvMatrixTransformVectorQuatTrans(const float* point, const DObjAnimMat* mat, float* out)
{
    XModelMat m;
    XModelMatFromAnimMat(mat, &m);
    XModelInvTransform(m, point, out);
}

void DObjTracelinePartBits(const DObj_s* obj, int* partBits)
{
    std::memset(partBits, 0, 4 * sizeof(int));
    int bone = 0;
    for (int m = 0; m < obj->numModels; ++m)
    {
        const XModel* model = obj->models[m];
        // The object's bone number advances for untraced bones too, because it numbers all bones
        // of all models in one run.
        for (int l = 0; l < model->numBones; ++l, ++bone)
            if (DObjBoneIsTraced(obj, m, model, l, bone))
                partBits[bone >> 5] |= (int)(0x80000000u >> (bone & 31));
    }
    DObjCompleteHierarchyBits(obj, partBits);
}

// Finds the best bone by priority first and by distance second. Each bone gets a hit class, a
// cheap sphere test and then a box test in its own frame. Only the final winner's normal is worked
// out, after the loops. start and end are in the object's space, like the skeleton matrices.
void DObjTraceline(const DObj_s* obj, const float* start, const float* end, const unsigned char* priorityMap,
                   DObjTrace_s* trace)
{
    trace->surfaceflags = 0;
    trace->modelIndex = 0;
    trace->partName = 0;
    trace->partGroup = 0;
    trace->localBoneIndex = DOBJ_TRACE_NO_BONE;
    trace->normal[0] = trace->normal[1] = trace->normal[2] = 0.0f;
    const float delta[3] = {end[0] - start[0], end[1] - start[1], end[2] - start[2]};
    const float lenSq = Dot3(delta, delta);
    const DObjAnimMat* mats = obj->skel.mat;
    // A segment of no length would divide by zero below. Both early exits leave the caller's
    // fraction unchanged and report no bone.
    if (lenSq == 0.0f || !mats)
        return;
    // Kept because a bone of higher priority may win with a hit farther away than the current
    // best, and so must be measured against the caller's limit instead of the shortened one.
    const float entryFraction = trace->fraction;
    // The string is read as bytes: from offset 16 come pairs of a bone and the bone it stands for,
    // both stored plus one, so a zero byte matches no bone. The pointer moves on only at a match,
    // so the pairs must be in rising bone order.
    const uint8_t* record = (const uint8_t*)SL_ConvertToString(obj->duplicateParts, SCRIPTINSTANCE_SERVER);
    const uint8_t* pair = record ? record + 16 : nullptr;
    // One byte per model sits directly behind the model pointers, giving the object bone that the
    // model's root bones hang from.
    const uint8_t* parents = (const uint8_t*)(obj->models + obj->numModels);
    uint8_t classes[DOBJ_MAX_BONES];
    // Starting at 2 means that priorities 0 and 1 can never produce a hit.
    int best = 2;
    const DObjAnimMat* hitMat = nullptr;
    int hitAxis = 0;
    float hitSign = 0.0f;
    int bone = 0;
    for (int m = 0; m < obj->numModels; ++m)
    {
        // Stops only when no later model can be hit. A single ignored model must still be walked,
        // since later models need its bone count and may take hit classes from its bones.
        if (DObjRestIgnoresCollision(obj, m))
            break;
        const XModel* model = obj->models[m];
        for (int l = 0; l < model->numBones; ++l, ++bone)
        {
            // The bone's class; priority 1 takes the class of the bone it hangs from or stands for.
            int cls = model->partClassification[l];
            int prio = priorityMap[cls];
            if (pair && pair[0] == bone + 1)
            {
                if (prio == 1)
                    cls = classes[pair[1] - 1];
                pair += 2;
            }
            else if (prio == 1)
            {
                // Root bones look to the bone the model is attached to, or fall back to class 0.
                // Other bones step back by their stored distance: bone 12 with a distance of 2
                // reads classes[10]. Parents must come before children for that entry to be
                // filled.
                if (l < model->numRootBones)
                    cls = parents[m] != DOBJ_NO_PARENT ? classes[parents[m]] : 0;
                else
                    cls = classes[bone - model->parentList[l - model->numRootBones]];
            }
            // The class may have changed, so the priority is read again. The class is stored
            // before any skip so that children can inherit it from a bone that is itself not
            // traced.
            prio = priorityMap[cls];
            classes[bone] = (uint8_t)cls;
            if (!DObjBoneIsTraced(obj, m, model, l, bone) || prio < best)
                continue;

            // The hit sphere first.
            const XBoneInfo& info = model->boneInfo[l];
            const DObjAnimMat* mat = &mats[bone];
            XModelMat axes;
            XModelMatFromAnimMat(mat, &axes);
            float u[3], p[3];
            // u runs from the sphere's centre to the segment's start, with the centre's offset
            // turned from the bone's frame into the object's. t is then the fraction of the point
            // nearest the centre, and tc holds it to the segment's ends.
            for (int k = 0; k < 3; ++k)
                u[k] = start[k] - (mat->trans[k] + info.offset[0] * axes.axis[0][k] +
                                   info.offset[1] * axes.axis[1][k] + info.offset[2] * axes.axis[2][k]);
            float t = -Dot3(u, delta) / lenSq;
            float tc = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
            for (int k = 0; k < 3; ++k)
                p[k] = u[k] + tc * delta[k];
            float inside = info.radiusSquared - Dot3(p, p);
            if (inside <= 0.0f)
                continue;
            // When t lies within the segment, this is the fraction where it enters the sphere.
            // With length 100, inside = 25 and t = 0.5, it is 0.5 - 0.05 = 0.45, so an
            // equal-priority hit at 0.4 already beats this bone.
            if (prio == best && t - std::sqrt(inside / lenSq) >= trace->fraction)
                continue;

            // Then the box in the bone's frame.
            float s[3], e[3];
            XModelInvTransform(axes, start, s);
            XModelInvTransform(axes, end, e);
            float enter = 0.0f;
            float exit = prio == best ? trace->fraction : entryFraction;
            bool startOutside = false, endOutside = false, skip = false;
            int faceAxis = 0;
            float faceSign = 0.0f;
            // Clips the segment against the six face planes, mins first and then maxs. d0 and d1
            // are the distances of the ends outside the face. For x bounds -2 to 2 and a segment
            // from -6 to 6, face 0 gives 4 and -8, so enter = 4/12; face 3 gives -8 and 4, so exit
            // = 8/12.
            for (int face = 0; face < 6 && !skip; ++face)
            {
                int i = face % 3;
                float sign = face < 3 ? -1.0f : 1.0f;
                float bound = info.bounds[face < 3 ? 0 : 1][i];
                float d0 = sign * (s[i] - bound), d1 = sign * (e[i] - bound);
                if (d0 > 0.0f)
                {
                    if (d1 > 0.0f)
                    {
                        // Both ends lie beyond the same face, so no part of the segment can touch
                        // the box.
                        skip = true;
                        break;
                    }
                    startOutside = true;
                    // Compares fractions without dividing; d0 - d1 is positive here. The last face
                    // to raise enter is the one the segment comes in through, and it supplies the
                    // normal.
                    if (d0 > enter * (d0 - d1))
                    {
                        enter = d0 / (d0 - d1);
                        faceAxis = i;
                        faceSign = sign;
                        if (enter >= exit)
                            skip = true;
                    }
                }
                else if (d1 > 0.0f)
                {
                    endOutside = true;
                    // Here d0 - d1 is negative, which turns the comparison round: the test holds
                    // when this crossing comes before the current exit.
                    if (d0 > exit * (d0 - d1))
                    {
                        exit = d0 / (d0 - d1);
                        if (enter >= exit)
                            skip = true;
                    }
                }
            }
            if (skip)
                continue;
            if (!startOutside)
            {
                // Inside the box: a hit only when the segment stays inside and heads for the centre line.
                if (endOutside || delta[0] * start[0] + delta[1] * start[1] >= 0.0f)
                    continue;
                // This hit ends the whole trace at fraction 0, without looking at later bones of
                // higher priority. The normal points level from the object's z axis to the start:
                // a start of (3, 4, 50) gives (0.6, 0.8, 0).
                trace->fraction = 0.0f;
                trace->modelIndex = (uint16_t)m;
                trace->partName = model->boneNames[l];
                trace->partGroup = (uint16_t)cls;
                trace->localBoneIndex = l;
                float len = std::sqrt(start[0] * start[0] + start[1] * start[1]);
                trace->normal[0] = len > 0.0f ? start[0] / len : 0.0f;
                trace->normal[1] = len > 0.0f ? start[1] / len : 0.0f;
                trace->normal[2] = 0.0f;
                return;
            }
            if (prio == best && enter >= trace->fraction)
                continue;
            // From here on bones of lower priority are passed over. The fraction can grow at this
            // step: a priority 3 hit at 0.8 replaces a priority 2 hit at 0.5.
            best = prio;
            trace->fraction = enter;
            trace->modelIndex = (uint16_t)m;
            trace->partName = model->boneNames[l];
            trace->partGroup = (uint16_t)cls;
            trace->localBoneIndex = l;
            hitMat = mat;
            hitAxis = faceAxis;
            hitSign = faceSign;
        }
    }
    // The normal is the struck face's axis row, turned outward by the sign: a hit on the low x
    // face gives -axis[0]. With no hit it keeps the zeros set at the start.
    if (hitMat)
    {
        XModelMat axes;
        XModelMatFromAnimMat(hitMat, &axes);
        for (int k = 0; k < 3; ++k)
            trace->normal[k] = hitSign * axes.axis[hitAxis][k];
    }
}

void DObjGeomTracelinePartBits(const DObj_s* obj, int contentmask, int* partBits)
{
    std::memset(partBits, 0, 4 * sizeof(int));
    int first = 0;
    for (int m = 0; m < obj->numModels; ++m)
    {
        XModelTraceLineAnimatedPartBits(obj, m, first, contentmask, partBits);
        // Added for every model, hit or not, so that first stays the object's number for the next
        // model's first bone.
        first += obj->models[m]->numBones;
    }
    DObjCompleteHierarchyBits(obj, partBits);
}

void DObjGeomTraceline(const DObj_s* obj, const float* start, const float* end, int contentmask,
                       DObjTrace_s* trace)
{
    trace->modelIndex = 0;
    trace->partName = 0;
    trace->partGroup = 0;
    trace->localBoneIndex = DOBJ_TRACE_NO_BONE;
    // Zeroed, so a miss gives back a zero normal and zero surface flags along with the caller's
    // own fraction.
    trace_t result{};
    result.fraction = trace->fraction;
    const DObjAnimMat* mats = obj->skel.mat;
    if (mats)
    {
        int first = 0;
        for (int m = 0; m < obj->numModels; ++m)
        {
            const XModel* model = obj->models[m];
            // The same result goes through every model, so a later model reports a bone only for a
            // hit nearer than all before it, and the part fields written below always belong to
            // the nearest one.
            int l = XModelTraceLineAnimated(obj, m, first, &result, mats + first, start, end, contentmask);
            if (l >= 0)
            {
                trace->modelIndex = (uint16_t)m;
                trace->partName = model->boneNames[l];
                trace->localBoneIndex = l;
            }
            first += model->numBones;
        }
    }
    trace->fraction = result.fraction;
    trace->surfaceflags = result.surfaceFlags;
    for (int k = 0; k < 3; ++k)
        trace->normal[k] = result.normal[k];
}
