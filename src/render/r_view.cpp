// A view's camera matrices and near planes, built from the client game's description of the view.
#include "render/r_view.h"

#include "core/dvar.h"
#include "core/q_math.h"
#include "render/r_dvars.h"

#include <cstring>

// The nearest near plane a view may have: nearer, the depth buffer's precision is gone.
constexpr float R_MIN_NEAR_CLIP = 0.01f;

float R_GetDefaultNearClip()
{
    const float zNear = r_znear->current.value;
    return zNear > R_MIN_NEAR_CLIP ? zNear : R_MIN_NEAR_CLIP;
}

void R_SetupProjection(float tanHalfFovX, float tanHalfFovY, GfxViewParms* viewParms)
{
    InfinitePerspectiveMatrix(viewParms->projectionMatrix.m, tanHalfFovX, tanHalfFovY, viewParms->zNear);
    viewParms->depthHackNearClip = -r_znear_depthhack->current.value;
}

void R_SetupViewProjectionMatrices(GfxViewParms* viewParms)
{
    MatrixMultiply44(viewParms->viewMatrix.m, viewParms->projectionMatrix.m,
                     viewParms->viewProjectionMatrix.m);
    MatrixInverse44(viewParms->viewProjectionMatrix.m, viewParms->inverseViewProjectionMatrix.m);
}

void R_SetViewParmsForScene(const refdef_s* refdef, GfxViewParms* viewParms)
{
    std::memset(viewParms, 0, sizeof(*viewParms));
    viewParms->origin[0] = refdef->vieworg[0];
    viewParms->origin[1] = refdef->vieworg[1];
    viewParms->origin[2] = refdef->vieworg[2];
    viewParms->origin[3] = 1.0f;
    std::memcpy(viewParms->axis, refdef->viewaxis, sizeof(viewParms->axis));
    MatrixForViewer(viewParms->viewMatrix.m, viewParms->origin, viewParms->axis);
    viewParms->zNear = refdef->zNear > 0.0f ? refdef->zNear : R_GetDefaultNearClip();
    R_SetupProjection(refdef->tanHalfFovX, refdef->tanHalfFovY, viewParms);
    R_SetupViewProjectionMatrices(viewParms);
}
