// The remote debug console: a host connected over TCP sees the console's text and types commands, and
// may upload files into the flash folder.
#pragma once

#include "host/os/os.h"
#include "host/so/so.h"

#include <cstdint>

constexpr int RCONS_PORT = 12345;
constexpr int RCONS_BUFFER_SIZE = 32768;
constexpr int RCONS_SEND_PENDING = 2048; // bytes that make a batch due
constexpr int RCONS_SEND_CHUNK = 4096;   // bytes per socket write
constexpr int RCONS_READ_SIZE = 255;     // bytes of command text per read
constexpr int RCONS_UPLOAD_CHUNK = 1024;
constexpr int RCONS_UPLOAD_TIMEOUT_MS = 1000;
// The longest one frame's sends may wait on a peer that does not read, and the longest a whole upload may
// hold the main thread; a peer over either budget is dropped.
constexpr int RCONS_SEND_BUDGET_MS = 250;
constexpr int RCONS_UPLOAD_BUDGET_MS = 5000;
// An upload is written here and moved over its target only once every byte has come.
constexpr char RCONS_UPLOAD_TEMP[] = "rcupload.tmp";
// The largest file an upload may bring; the flash holds the game's saves as well.
constexpr int RCONS_UPLOAD_MAX_BYTES = 1 << 20;

struct RConsBuffer_t
{
    char data[RCONS_BUFFER_SIZE + 1];
    int pos;
    bool wrap;
    uint32_t lastClearTime; // low 32 bits of the OS time of the last send
};

struct RemoteConsoleGlobals_t
{
    RConsBuffer_t consoleBuffer;
    int listenSocket;
    int rconsSocket;
    SOSockAddrIn addr;
    bool connectToHost;
    SOSockAddrIn hostAddr;
    int hostSocket;
    bool remoteConsoleConnected;
    uint32_t timeLastPing; // low 32 bits of the OS time of the last accept attempt
};

extern RemoteConsoleGlobals_t g_rcons;
extern bool g_rconsInit;

void RConsInit();
bool RConsPing();
void RConsWriteTextToRemote(const char* text);
void RConsSendText();
void RConsInitSockets();
void ConnectToHost();
void SendBuffer(const void* data, int size);
bool RCons_Upload(const char* text, int length);
const char* SOGetLastErrorString();

#ifdef BRANDVELL_TEST_HOOKS
// Closes the sockets and forgets every state, as before the first RConsInit.
void RCons_ResetForTest();
#endif
