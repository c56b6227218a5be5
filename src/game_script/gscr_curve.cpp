// Spline-curve builtins. Each reads its parameters and calls one operation of the curve pool; a curve
// index that names no slot of the pool is the script's parameter error rather than the end of the level.
#include "game_script/gscr_curve.h"

#include "core/curve_manager.h"
#include "game/g_scr_entity.h"
#include "script/scr_error.h"
#include "script/scr_vm.h"

#include <cstdio>

namespace
{
// Lets level scripts create, shape, run and read curves by index. A script takes a slot with
// GScr_GetCurve and passes its index back as parameter 0 of the other builtins, which check it
// through CurveParam before calling the pool. No state is kept here; positions and settings live
// in cCurveManager, and results go back as script return values.
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;

int CurveParam()
{
    const int id = Scr_GetInt(0, SV);
    if (id < 0 || id >= CURVE_POOL_SIZE)
    {
        char text[64];
        std::snprintf(text, sizeof(text), "curve index %i is out of range (0 to %i)", id,
                      CURVE_POOL_SIZE - 1);
        Scr_ParamError(0, text, SV);
    }
    return id;
}
} // namespace

void GScr_GetCurve()
{
    Scr_AddInt(cCurveManager::GetFreeCurve(), SV);
}

void GScr_FreeCurve()
{
    cCurveManager::FreeCurve(CurveParam());
}

void GScr_AddNodeToCurve()
{
    const int id = CurveParam();
    float pos[3];
    Scr_GetVector(1, pos, SV);
    // Parameter 2 exists only when more than two were passed, so the count is tested before it is
    // read.
    if (Scr_GetNumParam(SV) > 2)
        cCurveManager::AddNodeToCurve(id, pos, Scr_GetFloat(2, SV));
    else
        cCurveManager::AddNodeToCurve(id, pos);
}

void GScr_BuildCurve()
{
    cCurveManager::BuildCurve(CurveParam());
}

void GScr_SetCurveRounded()
{
    cCurveManager::SetCurveRounded(CurveParam());
}

void GScr_SetCurveSmooth()
{
    cCurveManager::SetCurveSmooth(CurveParam());
}

void GScr_SetCurveBSpline()
{
    cCurveManager::SetCurveBSpline(CurveParam());
}

void GScr_DrawCurve()
{
    const int id = CurveParam();
    if (Scr_GetNumParam(SV) < 2)
    {
        cCurveManager::SetCurveDraw(id, nullptr);
        return;
    }
    // An integer is an on/off switch, where 1 draws with no colour given and 0 stops drawing; it
    // has to be told apart before the value is read as a vector.
    if (Scr_GetType(1, SV) == VAR_INT)
    {
        if (Scr_GetInt(1, SV))
            cCurveManager::SetCurveDraw(id, nullptr);
        else
            cCurveManager::ClearCurveDraw(id);
        return;
    }
    float color[4];
    Scr_GetVector(1, color, SV);
    // The script vector fills three of the four components: (1, 0, 0) becomes (1, 0, 0, 1).
    color[3] = 1.0f;
    cCurveManager::SetCurveDraw(id, color);
}

void GScr_StartCurve()
{
    cCurveManager::StartCurve(CurveParam());
}

void GScr_StopCurve()
{
    cCurveManager::StopCurve(CurveParam());
}

void GScr_ResetCurve()
{
    cCurveManager::ResetCurve(CurveParam());
}

void GScr_SetCurveSpeed()
{
    const int id = CurveParam();
    cCurveManager::SetCurveSpeed(id, Scr_GetFloat(1, SV));
}

void GScr_SetCurveNotifyEnt()
{
    const int id = CurveParam();
    // An entity is stored as the notify target and a struct selects the level; a value of another
    // kind leaves the curve's setting unchanged.
    const unsigned int kind = Scr_GetPointerType(1, SV);
    if (kind == VAR_ENTITY)
        cCurveManager::SetNotifyEnt(id, Scr_GetEntity(1));
    else if (kind == VAR_STRUCT)
        cCurveManager::SetNotifyLevel(id);
}

void GScr_SetCurveCameraEnt()
{
    const int id = CurveParam();
    cCurveManager::SetCameraEnt(id, Scr_GetEntity(1));
}

void GScr_GetCurveCurPos()
{
    float pos[3];
    cCurveManager::GetCurClientPos(CurveParam(), pos);
    Scr_AddVector(pos, SV);
}

void GScr_GetCurveServerPos()
{
    float pos[3];
    cCurveManager::GetCurServerPos(CurveParam(), pos);
    Scr_AddVector(pos, SV);
}
