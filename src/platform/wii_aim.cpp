// Pointer aiming and the queries about the pointer controls.
#include "platform/wii_aim.h"

#include "core/dvar.h"
#include "platform/gpad.h"

#include <cstring>

namespace
{
// The bravo and delta button layouts force gestures and separate use from reload.
bool LayoutIsBravoOrDelta()
{
    if (!gpad_buttonsConfig)
        return false;
    const char* name = gpad_buttonsConfig->current.string;
    return strstr(name, "bravo") || strstr(name, "delta");
}
} // namespace

bool Wii_NotUsingUseReload()
{
    return LayoutIsBravoOrDelta();
}

bool Wii_ForcedToUseGestures()
{
    return LayoutIsBravoOrDelta();
}

bool Wii_UsingTwistPlus()
{
    return !LayoutIsBravoOrDelta();
}

bool Wii_ReloadOnNunchuk()
{
    const dvar_s* reverse = Dvar_FindVar("wii_reverseGestures");
    return !(reverse && reverse->current.enabled);
}
