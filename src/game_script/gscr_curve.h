// The level scripts' spline-curve builtins: thin wrappers over the engine core's curve pool.
#pragma once

void GScr_GetCurve();
void GScr_FreeCurve();
void GScr_AddNodeToCurve();
void GScr_BuildCurve();
void GScr_SetCurveRounded();
void GScr_SetCurveSmooth();
void GScr_SetCurveBSpline();
void GScr_DrawCurve();
void GScr_StartCurve();
void GScr_StopCurve();
void GScr_ResetCurve();
void GScr_SetCurveSpeed();
void GScr_SetCurveNotifyEnt();
void GScr_SetCurveCameraEnt();
void GScr_GetCurveCurPos();
void GScr_GetCurveServerPos();
