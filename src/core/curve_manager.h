// The pool of 32 spline curves, addressed by index: handed out and returned, advanced once per server
// frame and once per client frame, and copied into and out of save games.
#pragma once

#include "core/curve.h"

struct dvar_s;
struct gentity_s;
struct SaveGame;

constexpr int CURVE_POOL_SIZE = 32;

class cCurveManager
{
  public:
    cCurveManager() = delete;

    static void Init();
    static void Reset();
    static void SetScript();
    static int GetFreeCurve(); // -1 when all are in use
    static void FreeCurve(int id);
    static void AddNodeToCurve(int id, const float* pos);
    static void AddNodeToCurve(int id, const float* pos, float time);
    static void SortCurve(int id, const float* point, bool nearestFirst);
    static void BuildCurve(int id);
    static void SetCurveRounded(int id);
    static void SetCurveSmooth(int id);
    static void SetCurveBSpline(int id);
    static void SetCurveSpeed(int id, float speed);
    static void StartCurve(int id);
    static void StopCurve(int id);
    static void ResetCurve(int id);
    static void SetNotifyEnt(int id, const gentity_s* ent);
    static void SetNotifyLevel(int id);
    static void SetCameraEnt(int id, const gentity_s* ent);
    static void SetCurveDraw(int id, const float* color);
    static void ClearCurveDraw(int id);
    static void GetCurClientPos(int id, float* out);
    static void GetCurServerPos(int id, float* out);
    static void GetPos(int id, float t, float* out);
    static float GetCurveLength(int id);
    static bool IsCurveActive(int id);
    // The slot's whole record (CURVE_RECORD_SIZE bytes) to or from the save's server body; a record
    // that does not fit the pool's arrays is a drop error.
    static void SaveCurveInfo(int id, SaveGame* save);
    static void LoadCurveInfo(int id, SaveGame* save);
    static void ServerUpdate(float dt);
    static void Update(float dt);
    static void NotifyLevel(unsigned short notify, int curveID, int nodeIndex);

    static cCurve mCurves[CURVE_POOL_SIZE];
    static int levelNotifyFunc;
    static const dvar_s* debugCurves; // registered for the console; curves are never drawn

  private:
    static cCurve& Curve(int id);
};
