// Anim trees in saved games: each live node's entry, notify fields and state, in pre-order from the
// root, ended by 0xFFFF; big-endian throughout.
#pragma once

struct DObj_s;
struct MemoryFile;
struct XAnimState;

void XAnimSaveAnimTree(const DObj_s* obj, MemoryFile* memFile);
void XAnimLoadAnimTree(DObj_s* obj, MemoryFile* memFile);
void XAnimArchiveAnimState(XAnimState* state, MemoryFile* memFile);
