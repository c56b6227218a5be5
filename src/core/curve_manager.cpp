// The curve pool.
#include "core/curve_manager.h"

#include "core/com_print.h"
#include "core/dvar.h"
#include "core/kx_glue.h"
#include "game/g_save_memory.h"
#include "game/g_scr_entry.h"
#include "script/scr_vm.h"

// Holds a fixed array of curves and turns an integer id into an operation on one of them.
// GetFreeCurve claims a slot by setting mActive; the node, type, speed and notify calls then fill
// it in, and the two update loops advance the slots whose mActive is set. Init has to run before
// SetScript, because it clears the script handle that SetScript looks up. NotifyLevel is the way
// out to the level script and stays silent while that handle is zero.
cCurve cCurveManager::mCurves[CURVE_POOL_SIZE];
int cCurveManager::levelNotifyFunc;
const dvar_s* cCurveManager::debugCurves;

// Every per-curve operation comes through here: an index outside the pool (-1 from an exhausted pool
// among them) is refused rather than written past.
cCurve& cCurveManager::Curve(int id)
{
    if (id < 0 || id >= CURVE_POOL_SIZE)
        Com_Error(ERR_DROP, "Curve index %i is out of range (0 to %i)", id, CURVE_POOL_SIZE - 1);
    return mCurves[id];
}

void cCurveManager::Init()
{
    debugCurves = Dvar_RegisterBool("debugCurves", false, 0, "Draw active curves.");
    levelNotifyFunc = 0;
    Reset();
}

void cCurveManager::Reset()
{
    for (int i = 0; i < CURVE_POOL_SIZE; ++i)
    {
        mCurves[i].Reset();
        // Written after the reset, so the slot's own number stands whatever the reset does to the
        // fields.
        mCurves[i].mIndex = i;
    }
}

void cCurveManager::SetScript()
{
    levelNotifyFunc =
        Scr_GetFunctionHandle(SCRIPTINSTANCE_SERVER, "maps/_callbackglobal", "Callback_CurveNotify");
}

// Claims the lowest unused slot. mActive is set before the critical section is left, so two
// callers cannot be given the same slot. A caller has to test for -1, since passing it on to
// another call here ends in the drop error of Curve.
int cCurveManager::GetFreeCurve()
{
    // The scan and the claim are one step.
    Sys_EnterCriticalSection(CRITSECT_CURVES);
    int found = -1;
    for (int i = 0; i < CURVE_POOL_SIZE; ++i)
    {
        if (!mCurves[i].mActive)
        {
            mCurves[i].mActive = true;
            found = i;
            break;
        }
    }
    Sys_LeaveCriticalSection(CRITSECT_CURVES);
    return found;
}

void cCurveManager::FreeCurve(int id)
{
    Curve(id).Reset();
}

void cCurveManager::AddNodeToCurve(int id, const float* pos)
{
    Curve(id).AddNode(pos);
}

void cCurveManager::AddNodeToCurve(int id, const float* pos, float time)
{
    Curve(id).AddNode(pos, time);
}

void cCurveManager::SortCurve(int id, const float* point, bool nearestFirst)
{
    Curve(id).Sort(point, nearestFirst);
}

void cCurveManager::BuildCurve(int id)
{
    Curve(id).Build();
}

void cCurveManager::SetCurveRounded(int id)
{
    cCurve& curve = Curve(id);
    // A timed curve keeps its type: its segment values are durations, which the rounded and smooth
    // types would take for lengths.
    if (curve.mCurveType != CURVE_TNS)
        curve.mCurveType = CURVE_RNS;
}

void cCurveManager::SetCurveSmooth(int id)
{
    cCurve& curve = Curve(id);
    if (curve.mCurveType != CURVE_TNS)
        curve.mCurveType = CURVE_SNS;
}

void cCurveManager::SetCurveBSpline(int id)
{
    Curve(id).mCurveType = CURVE_BSPLINE;
}

void cCurveManager::SetCurveSpeed(int id, float speed)
{
    Curve(id).mSpeed = speed;
}

void cCurveManager::StartCurve(int id)
{
    Curve(id).mPaused = false;
}

void cCurveManager::StopCurve(int id)
{
    Curve(id).mPaused = true;
}

void cCurveManager::ResetCurve(int id)
{
    Curve(id).ResetCurve();
}

void cCurveManager::SetNotifyEnt(int id, const gentity_s* ent)
{
    cCurve& curve = Curve(id);
    curve.mNotifyEntNum = ent->s.number;
    // An entity and the level exclude each other as receivers of notifies: this setter and
    // SetNotifyLevel each undo the other's choice.
    curve.mNotifyLevel = false;
}

void cCurveManager::SetNotifyLevel(int id)
{
    cCurve& curve = Curve(id);
    curve.mNotifyEntNum = CURVE_NO_ENTITY;
    curve.mNotifyLevel = true;
}

void cCurveManager::SetCameraEnt(int id, const gentity_s* ent)
{
    Curve(id).mCameraEntNum = ent->s.number;
}

void cCurveManager::SetCurveDraw(int id, const float* color)
{
    Curve(id).SetDraw(color);
}

void cCurveManager::ClearCurveDraw(int id)
{
    Curve(id).mDraw = false;
}

void cCurveManager::GetCurClientPos(int id, float* out)
{
    Curve(id).GetCurClientPos(out);
}

void cCurveManager::GetCurServerPos(int id, float* out)
{
    Curve(id).GetCurServerPos(out);
}

void cCurveManager::GetPos(int id, float t, float* out)
{
    Curve(id).GetPos(t, out);
}

float cCurveManager::GetCurveLength(int id)
{
    return Curve(id).GetLength();
}

bool cCurveManager::IsCurveActive(int id)
{
    return Curve(id).mActive;
}

void cCurveManager::SaveCurveInfo(int id, SaveGame* save)
{
    uint8_t record[CURVE_RECORD_SIZE];
    Curve(id).WriteRecord(record);
    SaveMemory_SaveWrite(record, CURVE_RECORD_SIZE, save, true);
}

void cCurveManager::LoadCurveInfo(int id, SaveGame* save)
{
    cCurve& curve = Curve(id);
    // Starts as zeros, so that ReadRecord judges defined bytes even where the read fills none.
    uint8_t record[CURVE_RECORD_SIZE] = {};
    SaveMemory_LoadRead(record, CURVE_RECORD_SIZE, save, true);
    if (!curve.ReadRecord(record))
        Com_Error(ERR_DROP, "Bad record of curve %i in the save game", id);
}

void cCurveManager::ServerUpdate(float dt)
{
    for (cCurve& curve : mCurves)
    {
        if (curve.mActive)
            curve.ServerUpdate(dt);
    }
}

void cCurveManager::Update(float dt)
{
    for (cCurve& curve : mCurves)
    {
        if (curve.mActive)
            curve.Update(dt);
    }
}

void cCurveManager::NotifyLevel(unsigned short notify, int curveID, int nodeIndex)
{
    // Without the level's callback there is nobody to tell.
    if (!levelNotifyFunc)
        return;
    unsigned int paramCount = 2;
    if (nodeIndex != -1)
    {
        // Script arguments are pushed last to first, so the callback receives the notify name, the
        // curve and then the node. For node 4 that makes three arguments; a nodeIndex of -1 means
        // no node, and the callback gets two.
        Scr_AddInt(nodeIndex, SCRIPTINSTANCE_SERVER);
        paramCount = 3;
    }
    Scr_AddInt(curveID, SCRIPTINSTANCE_SERVER);
    Scr_AddConstString(notify, SCRIPTINSTANCE_SERVER);
    const unsigned short thread =
        Scr_ExecEntThread(&g_entities[ENTITYNUM_WORLD], levelNotifyFunc, paramCount);
    // The thread's handle is not needed after the start, so it is given back at once.
    Scr_FreeThread(thread, SCRIPTINSTANCE_SERVER);
}
