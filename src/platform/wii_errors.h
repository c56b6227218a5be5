// System error screens, reset and the home-button menu.
#pragma once

void WiiHandleErrors();
void HBM_Suspend();
void HBM_Resume();
void WiiLoadPersistentState();
