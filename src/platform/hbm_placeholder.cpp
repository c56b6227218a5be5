// The system error screens and the home-button menu, with the least behaviour until they are built:
// no system error is ever pending and the menu never opens, so only the suspension count is kept.
#include "platform/hbm.h"

#include "platform/sys_services.h"

static int hbmSuspended;

void WiiHandleErrors()
{
}

void HBM_Suspend()
{
    ++hbmSuspended;
}

void HBM_Resume()
{
    if (--hbmSuspended < 0)
        Sys_Error("HomeButtonMenu::suspended < 0");
}
