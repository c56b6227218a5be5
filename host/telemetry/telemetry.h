// The telemetry client library: a context, a connection, and messages of named fields with attachments.
#pragma once

#include <cstdint>

// Carries the state of one connection between calls. It should be zeroed before first use, because
// BB_Connect sets connected and error but leaves the two in-progress flags alone.
struct BB_Context
{
    bool connected;
    bool inMessage;
    bool inAttachment;
    char error[128];
    uint32_t attachmentLeft; // bytes the open attachment still expects
};

void BB_SetHostname(BB_Context* context, const char* text);
void BB_SetUsername(BB_Context* context, const char* text);
bool BB_Connect(BB_Context* context, const char* application, const char* buildName, const char* changelist,
                const char* buildMachine);
// Points into the context, so a later failure overwrites the text, and a successful BB_Connect
// empties it.
const char* BB_GetError(BB_Context* context);
void BB_Disconnect(BB_Context* context);
uint64_t BB_GetTimeMS();
void BB_FlushDelayBuffer(BB_Context* context);
// When this returns false, no new message is opened.
bool BB_MessageBegin(BB_Context* context, const char* kind);
void BB_MessageString(BB_Context* context, const char* field, const char* text);
void BB_MessageInt(BB_Context* context, const char* field, int value);
void BB_MessageUint(BB_Context* context, const char* field, unsigned value);
void BB_MessageEnd(BB_Context* context);
bool BB_AttachmentBegin(BB_Context* context, const char* fileName, uint32_t totalBytes);
// May be called several times to deliver the data in pieces.
void BB_AttachmentSend(BB_Context* context, uint32_t length, const void* bytes);
void BB_AttachmentEnd(BB_Context* context);
