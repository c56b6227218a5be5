// System error screens, reset and the home-button menu, with the least behaviour until they are built:
// the host reports no system error, and the home-button menu never opens.
#include "platform/wii_errors.h"

void WiiHandleErrors() {}

void HBM_Suspend() {}

void HBM_Resume() {}

void WiiLoadPersistentState() {}
