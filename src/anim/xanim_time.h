// The per-frame advance of anim trees: weights towards their goals, positions by rate and frequency,
// loops and ends, sync groups, freeing faded nodes, and notetracks to the server's scripts and to the
// client's list.
#pragma once

#include "anim/dobj.h"

struct XAnimNotify_s
{
    const char* name;
    unsigned int type;
    float timeFrac;
};

constexpr int XANIM_NOTIFY_LIST_SIZE = 512;
constexpr int XANIM_NOTIFY_SERVER = 1;
constexpr int XANIM_NOTIFY_CLIENT = 2;

void DObjUpdateClientInfo(DObj_s* obj, float dtime, int notifyFlags);
void DObjInitServerTime(DObj_s* obj, float dtime);
int DObjGetClientNotifyList(XAnimNotify_s** notifyList);
void XAnimUpdateOldTime(DObj_s* obj, unsigned int infoIndex, XAnimState* syncState, float dtime,
                        bool hasWeight, bool* childHasTimeForParent);
void XAnimUpdateTimeAndNotetrack(DObj_s* obj, unsigned int infoIndex, float dtime, int notifyFlags);
float XAnimGetAverageRateFrequency(const XAnimTree_s* tree, unsigned int infoIndex);
void XAnimCheckFreeInfo(XAnimTree_s* tree, unsigned int infoIndex, int hasWeight);
int XAnimGetNextNotifyIndex(const XAnimParts* parts, float time);
const XAnimParts* XAnimGetParts(const XAnimTree_s* tree, const XAnimInfo* info);
void XAnimAddClientNotify(unsigned int notetrackName, float frac, unsigned int notifyType);
// Advances a server object's tree by a frame, or only up to just past the earliest notetrack of the frame
// (then answering 1: the caller runs the woken scripts and calls again for the rest).
int DObjUpdateServerInfo(DObj_s* obj, float dtime, int notify);
// The earliest fraction of the frame at which a notetrack (or an animation's end) is passed; 1.0: none.
float XAnimFindServerNoteTrack(const DObj_s* obj, unsigned int infoIndex, float dtime);
float XAnimFindServerNoteTrackLeafNode(const DObj_s* obj, XAnimInfo* info, float dtime);
float XAnimFindServerNoteTrackSyncSubTree(const DObj_s* obj, XAnimInfo* info, float d);
float XAnimGetServerNotifyFracSyncTotal(const DObj_s* obj, XAnimInfo* info, const XAnimState* syncState,
                                        const XAnimState* nextSyncState, float d);
float XAnimGetNextServerNotifyFrac(const DObj_s* obj, XAnimInfo* info, const XAnimState* syncState,
                                   const XAnimState* nextSyncState, float d);
float XAnimGetNotifyFracLeaf(const XAnimState* state, const XAnimState* nextState, float notifyTime, float d);
void XAnimUpdateServerNotifyIndex(XAnimInfo* info, const XAnimParts* parts);
// "end" is made on first use. A start of the animation system forgets it (a test's string table may be
// new); its shutdown gives its reference back.
void XAnimResetEndNotetrackName();
void XAnimReleaseEndNotetrackName();
