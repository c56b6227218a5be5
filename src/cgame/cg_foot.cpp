// Foot placement: a foot bone's world matrix, mirrored for the left foot and turned onto its side.
#include "cgame/cg_foot.h"

#include "cgame/cg_local.h"
#include "cgame/cg_view.h"
#include "core/com_dobj.h"
#include "core/q_angles.h"
#include "game_script/scr_const.h"

// A half turn about row 2, so handedness is kept. Each element depends only on its own
// counterpart, which lets in and out be the same matrix.
void MatrixNegateXY(const float (*in)[3], float (*out)[3])
{
    for (int j = 0; j < 3; ++j)
    {
        out[0][j] = -in[0][j];
        out[1][j] = -in[1][j];
        out[2][j] = in[2][j];
    }
}

void MatrixSwapXYNegateX(const float (*in)[3], float (*out)[3])
{
    // The foot code passes one matrix as both in and out. Without this copy, writing row 0 would
    // destroy the values row 1 needs.
    float swapped[3][3];
    for (int j = 0; j < 3; ++j)
    {
        swapped[0][j] = -in[1][j];
        swapped[1][j] = in[0][j];
        swapped[2][j] = in[2][j];
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i][j] = swapped[i][j];
}

void CG_GetFootPositionAndOrientation(int localClientNum, const centity_s* cent, bool isLeftFoot,
                                      float (*footMatrix)[3], float* footPos)
{
    DObj_s* obj = Com_GetClientDObj(cent->nextState.number, localClientNum);
    if (obj)
    {
        // The tag is placed from the entity's pose.
        AnglesToAxis(cent->pose.angles, footMatrix);
        for (int i = 0; i < 3; ++i)
            footPos[i] = cent->pose.origin[i];
        const unsigned int tag = isLeftFoot ? scr_const.j_ball_le : scr_const.j_ball_ri;
        if (CG_DObjGetWorldTagMatrix(&cent->pose, obj, tag, footMatrix, footPos))
        {
            // For input rows r0, r1, r2 the left foot ends as r1, -r0, r2 and the right as -r1,
            // r0, r2, so row 0 points opposite ways for the two feet.
            if (isLeftFoot)
                MatrixNegateXY(footMatrix, footMatrix);
            MatrixSwapXYNegateX(footMatrix, footMatrix);
            return;
        }
    }
    // Both outputs are written afresh, since the failed attempt above may have left the entity's
    // axis in them.
    static const float upright[3][3] = {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}};
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            footMatrix[i][j] = upright[i][j];
        footPos[i] = cent->pose.origin[i];
    }
}
