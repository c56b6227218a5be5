// The server loop's entry points that the engine core reaches: start, the lock-stepped frame, the
// loopback packets and the message buffer.
#pragma once

#include "server/net_chan.h"

struct msg_t
{
    int overflowed;
    int readOnly;
    unsigned char* data;
    unsigned char* splitData;
    int maxsize;
    int cursize;
    int splitSize;
    int readcount;
    int bit;
    int lastEntityRef;
};

// Config strings 0 to 3055: kept from a map spawn on (until then an entry reads empty and ignores a
// set); a change is told to the clients in the game.
constexpr int MAX_CONFIGSTRINGS = 3056;
void SV_GetConfigstring(int index, char* buffer, int bufferSize);
void SV_SetConfigstring(int index, const char* val);

void SV_Init();
// Takes the snapshot message buffer from physical memory; once, among the static initialisers.
void SV_SnapshotStaticInit();
void SV_InitServerThread();
int SV_Frame(int msec);
void SV_WaitServer();
void SV_AllowPackets(bool allow);
void SV_WaitSaveGame();
void SV_EndSaveGame();
// Whether the chosen profile's folder holds the console's save; false before a profile is chosen.
bool SV_ConsoleSaveExists(int controllerIndex);
void SV_Shutdown(const char* finalmsg);
void SV_ShutdownGameProgs();
void SV_PacketEvent(netadr_t from, msg_t* msg);
void MSG_Init(msg_t* buf, unsigned char* data, int length);
void Netchan_Init(int port);
void NET_Init();
int NET_GetLoopPacket(netsrc_t sock, netadr_t* net_from, msg_t* net_message);
int NET_GetDeferredClientPacket(netadr_t* net_from, msg_t* net_message);

#ifdef BRANDVELL_TEST_HOOKS
extern int sv_lastFrameMsec;              // the milliseconds the last server frame was given
extern char sv_lastShutdownMessage[1024]; // the final message of the last shut-down
#endif

// Config-string key/value pairs of every dvar whose flags share a bit with the mask, in name order.
void SV_SetConfig(int start, int max, int bit);
// Stores a key's value in a range of config-string slots: the keys in the first max slots, their values
// in the max slots after them.
void SV_SetConfigValueForKey(int start, int max, const char* key, const char* value);
#ifdef BRANDVELL_TEST_HOOKS
// Sees each pair SV_SetConfigValueForKey is given, before it is stored.
extern void (*sv_configValueForKeyHook)(int start, int max, const char* key, const char* value);
#endif
