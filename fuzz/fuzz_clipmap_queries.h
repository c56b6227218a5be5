// What the clip-map targets do with a map its checks accepted: the queries of the traces, sight, contents
// and leaves, the geometry visitors over its brushes and partitions, and the props' set-up's reads. Each
// must stay inside the map's arrays.
#pragma once

#include "collision/cm_physconstraint.h"
#include "collision/collision.h"
#include "effects/fx_dynent.h"

#include <cstddef>
#include <cstdint>

constexpr int CM_FUZZ_TREE_STACK = 256;

// What the props' set-up reads of an accepted map: every placed prop's assets and pieces, every spare
// slot's type, the brush props' models, and each constraint's prop ends by their absolute ids.
inline volatile uintptr_t s_readPointer;
inline volatile float s_readFloat;
inline volatile int s_readInt;

inline void FuzzWalkProps()
{
    const unsigned firstBrush = cm.originalDynEntCount + DYNENT_SPARE_MODELS;
    if (cm.dynEntDefList[DYNENT_DRAW_MODEL])
        for (unsigned id = 0; id < firstBrush; ++id)
        {
            const DynEntityDef& def = cm.dynEntDefList[DYNENT_DRAW_MODEL][id];
            s_readInt = DynEnt_GetEntityProps(def.type)->usePhysics;
            if (id >= cm.originalDynEntCount)
                continue;
            s_readPointer = (uintptr_t)def.xModel->name;
            s_readFloat = def.physPreset->mass;
            s_readFloat = cm.dynEntPoseList[DYNENT_DRAW_MODEL][id].radius;
            s_readInt = cm.dynEntClientList[DYNENT_DRAW_MODEL][id].flags;
            s_readInt = cm.dynEntServerList[DYNENT_DRAW_MODEL][id].flags;
            s_readInt = cm.dynEntCollList[DYNENT_COLL_CLIENT_MODEL][id].sector;
            s_readInt = cm.dynEntCollList[DYNENT_COLL_SERVER_MODEL][id].sector;
            for (int k = 0; k < 4; ++k)
                if (def.physConstraints[k] != DYNENT_NO_CONSTRAINT)
                    s_readInt = (int)cm.constraints[def.physConstraints[k]].type;
            if (def.destroyPieces)
                for (int p = 0; p < def.destroyPieces->numpieces; ++p)
                    s_readPointer = (uintptr_t)def.destroyPieces->pieces[p].model->name;
        }
    for (unsigned id = 0; id < cm.dynEntCount[DYNENT_COLL_CLIENT_BRUSH]; ++id)
    {
        const DynEntityDef& def = cm.dynEntDefList[DYNENT_DRAW_BRUSH][id];
        s_readFloat = cm.cmodels[def.brushModel].radius;
        s_readFloat = cm.cmodels[def.physicsBrushModel].radius;
        s_readFloat = def.physPreset->mass;
        s_readFloat = cm.dynEntPoseList[DYNENT_DRAW_BRUSH][id].radius;
        s_readInt = cm.dynEntClientList[DYNENT_DRAW_BRUSH][id].flags;
        s_readInt = cm.dynEntServerList[DYNENT_DRAW_BRUSH][id].flags;
        s_readInt = cm.dynEntCollList[DYNENT_COLL_CLIENT_BRUSH][id].sector;
        s_readInt = cm.dynEntCollList[DYNENT_COLL_SERVER_BRUSH][id].sector;
    }
    for (int c = 0; c < cm.num_constraints; ++c)
    {
        const PhysConstraint& constraint = cm.constraints[c];
        const int ends[2][2] = {{constraint.attach_point_type1, constraint.target_index1},
                                {constraint.attach_point_type2, constraint.target_index2}};
        for (const auto& end : ends)
            if (end[0] == ATTACH_POINT_DYNENT)
            {
                // The validator let it through: it must name a prop the lookups find.
                const uint16_t absId = (uint16_t)end[1];
                if (!DynEnt_Valid(absId))
                    __builtin_trap();
                s_readFloat = DynEnt_GetEntityDef(absId)->physPreset->mass;
            }
    }
}

// A list of every brush and of the partition nodes the world's leaves reach, as the geometry visitors
// would gather them (nodes no leaf reaches are not checked by the load, and no visitor finds them).
inline int FuzzPrimitives(col_prim_t* prims, int max)
{
    int n = 0;
    for (unsigned i = 0; i < cm.numBrushes && n < max; ++i, ++n)
    {
        prims[n].type = 1;
        prims[n].brush = &cm.brushes[i];
    }
    const CollisionAabbTree* stack[CM_FUZZ_TREE_STACK];
    for (unsigned l = 0; l < cm.numLeafs && n < max; ++l)
        for (unsigned r = 0; r < cm.leafs[l].collAabbCount && n < max; ++r)
        {
            int depth = 0;
            stack[depth++] = &cm.aabbTrees[cm.leafs[l].firstCollAabbIndex + r];
            while (depth && n < max)
            {
                const CollisionAabbTree* node = stack[--depth];
                if (!node->childCount)
                {
                    prims[n].type = 0;
                    prims[n++].tree = node;
                    continue;
                }
                for (int c = 0; c < node->childCount && depth < CM_FUZZ_TREE_STACK; ++c)
                    stack[depth++] = &cm.aabbTrees[node->u.firstChildIndex + c];
            }
        }
    return n;
}

// Every input runs the world trace and one group of the other queries, chosen by its size, so that each
// run stays short while the corpus reaches them all.
inline void FuzzQueries(const uint8_t* data, size_t size)
{
    float p[3] = {0, 0, 0};
    for (size_t i = 0; i < 3 && i < size; ++i)
        p[i] = (float)(int8_t)data[i] * 4.0f;
    float q[3] = {-p[1], p[2], -p[0] + 100.0f};
    float half[3] = {15, 15, 30};
    float mins[3] = {-15, -15, -30};
    trace_t tr;
    CM_BoxTrace(&tr, p, q, mins, half, 0, -1);
    switch (size % 4)
    {
    case 0:
    {
        CM_BoxTrace(&tr, p, p, mins, half, 0, -1);
        CM_BoxTrace(&tr, p, q, mins, half, 1 + (unsigned)(size & 4 ? 1 : 0), -1);
        CM_ModelSurfaceFlags(1 + (unsigned)(size & 4 ? 1 : 0));
        break;
    }
    case 1:
    {
        if (size & 4)
            CM_BoxSightTrace(0, p, q, mins, half, 0, -1);
        else
            CM_SightTracePoint((int)size % 64, p, q, -1);
        CM_PointContents(p, (unsigned)(size % 3));
        uint16_t list[64];
        int last;
        CM_BoxLeafnums(mins, half, list, 64, &last);
        break;
    }
    case 2:
    {
        int sphereList[64];
        leaves_t leaves = {0, 64, sphereList};
        CM_SphereTrace(p, q, 20.0f, 0, &leaves);
        float endpos[3];
        float down[3] = {p[0], p[1], p[2] - 500.0f};
        CM_TracePointDown(p, down, -1, -1, endpos, nullptr);
        CM_TestPointInBrushModel(p, 1 + (int)(size & 4 ? 1 : 0), q);
        break;
    }
    default:
    {
        col_prim_t prims[256];
        int nprims = FuzzPrimitives(prims, 256);
        int hint;
        trace_point_vs_env(&tr, p, q, prims, nprims, hint);
        float pushed[3];
        collide_sphere(p, 20.0f, pushed, prims, nprims);
        collide_segment(p, q, prims, nprims);
        CM_BoxTrace(&tr, p, q, mins, half, 0, -1, prims, nprims);
        break;
    }
    }
}
