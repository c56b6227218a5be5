// The menus the server's console commands reach, with the least behaviour until the menus are built: the
// reading-save-device popup shows nothing.
#include "ui/ui.h"

void UI_ShowReadingSaveDevicePopup(int localClientNum) {}

void UI_HideReadingSaveDevicePopup(int localClientNum) {}
