// What the screen update and the client's small commands call of the client loop, the packet writer,
// the key bindings and the drawing services.
#pragma once

// Every local client is disconnected: not the main thread, full-screen menus, client 0 inactive, or its
// state below CA_CONNECTING.
bool CL_AllLocalClientsDisconnected();
// Sends this frame's packet to the server when one is due.
void CL_SendCmd(int localClientNum);
void CL_ResetClientPortMap();
// Deactivating a connecting or connected client disconnects it first.
void CL_SetLocalClientActive(int localClientNum, bool active);
// Queues a viewport of the whole display.
void CL_SetFullScreenViewport();
// Clears the key-catcher bits outside the mask.
void Key_RemoveCatcher(int localClientNum, int andMask);
// The display name of a key (translated for the player when translate is set), written into buf.
const char* Key_KeynumToString(int keynum, int translate, char* buf, int bufSize);
bool Wii_IsHomeButtonPressed();
