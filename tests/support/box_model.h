// A model as a zone holds a simple one: one bone, one box-shaped collision surface and its box drawn,
// kept alive with the records it points into. Not copied or moved: the model points into it.
#pragma once

#include "anim/xmodel.h"
#include "collision/cm_types.h"
#include "core/q_angles.h"
#include "tools/xmodel_builder.h"

#include <cstdint>

struct OneBoneBoxModel
{
    uint16_t boneName = 0; // the zone's first script string
    uint8_t partClass = 0;
    DObjAnimMat base = {{0, 0, 0, 1}, {0, 0, 0}, 2};
    XBoneInfo boneInfo = {};
    XModelCollSurf_s surf;
    XModelBoxSurfaces surfaces;
    XModel model = {};

    OneBoneBoxModel(const char* name, const XModelCollSurf_s& collSurf, float radius) : surf(collSurf)
    {
        model.name = name;
        model.numBones = 1;
        model.numRootBones = 1;
        model.boneNames = &boneName;
        model.partClassification = &partClass;
        model.baseMat = &base;
        model.boneInfo = &boneInfo;
        model.collSurfs = &surf;
        model.numCollSurfs = 1;
        model.contents = CONTENTS_SOLID;
        for (int k = 0; k < 3; ++k)
        {
            model.mins[k] = surf.mins[k];
            model.maxs[k] = surf.maxs[k];
        }
        model.radius = radius;
        XModelBuildBoxSurfaces(&model, &surfaces);
    }
    OneBoneBoxModel(const OneBoneBoxModel&) = delete;
    OneBoneBoxModel& operator=(const OneBoneBoxModel&) = delete;
};
