// The client scripts' hold on client entities: the numbers a script passes in, checked before they
// index anything, and the client-only slots scripts reserve and release.
#pragma once

struct centity_s;
struct fake_centity_s;

// Argument `index` as a local client number; one that names no local client is a parameter error.
int CScr_ReadLocalClientParam(unsigned int index);
// Argument `index` as a client-only slot (0..1023); any other number is a parameter error.
int CScr_ReadFakeSlotParam(unsigned int index);
// Argument `index` as an entity number (0..2047); any other number is a parameter error.
int CScr_ReadEntityNumParam(unsigned int index);
// The client-only entity of a local client's slot, both checked.
fake_centity_s* CScr_ReadFakeEntityParams(unsigned int clientIndex, unsigned int slotIndex,
                                          int* localClientNum, int* slot);

// Reserves the lowest free slot, cleared, and raises the slot count; -1 when every slot is in use.
int CScr_GetFakeEntity(int localClientNum);
// Frees the slot's entity and lowers the count past the free slots at its top.
void CScr_FreeFakeEntity(int localClientNum, int slot);
