// Entity and sentient handles: small references that the registry zeroes when their target is freed,
// with the registration records and per-target lists the registry keeps.
#pragma once

#include <cstdint>

struct gentity_s;
struct sentient_s;

// Registration records in the registry; record 0 is never handed out, so 0 stands for none and at most
// 4,095 handles are registered at once.
constexpr int ENT_HANDLE_COUNT = 4096;
static_assert(ENT_HANDLE_COUNT <= 65536, "record indexes are 16 bits");

// A reference to an entity. A registered handle must stay where it was registered: a bitwise copy is
// not registered and is not cleared when the entity goes away. A handle whose record does not lead back
// to its own address (a copy, or one whose memory was cleared without detaching it) counts as empty
// when it is set again, and is not touched when its old target is freed.
struct EntHandle
{
    uint16_t number;    // entity number + 1; 0 = no entity
    uint16_t infoIndex; // this handle's registration record; 0 = none

    // Every record free and every entity's list empty; at each level start, before anything spawns.
    static void Init();
    static void Shutdown();
    // Points the handle at the entity, or at nothing for null.
    void setEnt(gentity_s* ent);
    bool isDefined() const { return number != 0; }
    // The designated entity; null when the handle is empty.
    gentity_s* ent() const;
};

// A reference to a sentient, registered like an entity handle.
struct SentientHandle
{
    uint16_t number; // sentient number + 1; 0 = none
    uint16_t infoIndex;

    // Every sentient's list empty; at each level start, after EntHandle::Init.
    static void Init();
    void setSentient(sentient_s* sentient);
    bool isDefined() const { return number != 0; }
    // The designated sentient; null when the handle is empty.
    sentient_s* sentient() const;
};

static_assert(sizeof(EntHandle) == 4 && sizeof(SentientHandle) == 4, "records hold handles in 4 bytes");

// One registration: the registered EntHandle or SentientHandle and its neighbours in the target's ring
// (record indexes). Free records form a singly linked list through next, ended by 0.
struct EntHandleInfo
{
    void* handle;
    uint16_t next;
    uint16_t prev;
};

// The head of one target's circular, doubly linked ring of registrations; 0 = empty.
struct EntHandleList
{
    uint16_t infoIndex;
};

extern EntHandleInfo g_entHandleInfoArray[ENT_HANDLE_COUNT];
extern uint16_t g_entHandleInfoHead;          // first free record; 0 = none free
extern EntHandleList g_entitiesHandleList[];  // one per entity slot
extern EntHandleList g_sentientsHandleList[]; // one per sentient slot

// Zeroes every handle that designates the entity (the sentient); called when it is freed.
void EntHandleDissociate(gentity_s* ent);
void SentientHandleDissociate(sentient_s* sentient);

// Takes a free record for the handle and puts it into the list's ring; ERR_DROP when none is free.
unsigned int AddEntHandleInfo(EntHandleList* list, void* handle);
// Takes the record out of the list's ring and frees it; 0 does nothing.
void RemoveEntHandleInfo(EntHandleList* list, unsigned int infoIndex);
// Zeroes every handle of the list's ring and frees the ring's records; the list becomes empty.
void EntHandleDissociateInternal(EntHandleList* list);
