// Copying anim trees of one animation set: exact clones, and the client's tree following the server's.
#pragma once

struct DObj_s;
struct XAnimInfo;
struct XAnimTree_s;

void XAnimCloneAnimInfo(const XAnimInfo* from, XAnimInfo* to);
void XAnimCloneAnimTree(const XAnimTree_s* from, XAnimTree_s* to);
unsigned int XAnimCloneAnimTree_r(const XAnimTree_s* from, XAnimTree_s* to, unsigned int fromInfoIndex,
                                  unsigned int toParentIndex);
void XAnimTransfer(const XAnimTree_s* from, XAnimTree_s* to);
unsigned int XAnimTransfer_r(const XAnimTree_s* from, XAnimTree_s* to, unsigned int fromInfoIndex,
                             unsigned int toInfoIndex, unsigned int toParentIndex);
void DObjTransfer(const XAnimTree_s* from, DObj_s* toObj, float dtime);

// The tree's live nodes as indented lines (weights in colour, rate, positions, notify names).
void DObjDisplayAnim(const DObj_s* obj, const char* header);
void DObjDisplayAnimToBuffer(const DObj_s* obj, const char* header, char* buffer, int bufferSize);
void XAnimDisplay(const XAnimTree_s* tree, unsigned int infoIndex, int depth, char* buffer, int bufferSize,
                  int* bufferPos);
