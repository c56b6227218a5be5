// The locked cache: the host has none; only the switch is kept.
#include "host/lc/lc.h"

static bool g_lcEnabled;

void LCEnable()
{
    g_lcEnabled = true;
}
void LCDisable()
{
    g_lcEnabled = false;
}
bool LCIsEnabled()
{
    return g_lcEnabled;
}
