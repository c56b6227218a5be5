// A curve record from a save game: decoded, then evaluated, moved and notified from, which must stay
// inside the node and entity arrays whatever the record holds.
#include "core/curve.h"
#include "core/dvar.h"
#include "core/threads.h"
#include "fuzz/fuzz_engine.h"
#include "host/os/os.h"
#include "platform/sys_main.h"
#include "script/scr_array.h"
#include "script/scr_main.h"
#include "script/scr_memorytree.h"
#include "script/scr_vm.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < static_cast<size_t>(CURVE_RECORD_SIZE))
        return 0;
    static bool started;
    if (!started)
    {
        // Notifies go to the server script instance, which has no entity objects: they only pop their
        // arguments.
        Fuzz_StartEngineOnce();
        Dvar_Init();
        MT_Init(SCRIPTINSTANCE_SERVER);
        SL_Init(SCRIPTINSTANCE_SERVER);
        Scr_InitVariables(SCRIPTINSTANCE_SERVER);
        Scr_Init(SCRIPTINSTANCE_SERVER);
        Scr_InitSystem(SCRIPTINSTANCE_SERVER, 0);
        Scr_SetClassMap(SCRIPTINSTANCE_SERVER, 0);
        started = true;
    }
    static cCurve curve;
    if (!curve.ReadRecord(data))
        return 0;
    float out[3];
    curve.GetCurClientPos(out);
    curve.GetCurServerPos(out);
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f})
        curve.GetPosition(t, out);
    curve.GetLength();
    curve.mPaused = false;
    for (int i = 0; i < 4; ++i)
    {
        curve.Update(0.05f);
        curve.ServerUpdate(0.05f);
    }
    curve.Build();
    curve.GetPosition(0.75f, out);
    uint8_t again[CURVE_RECORD_SIZE];
    curve.WriteRecord(again);
    return 0;
}
