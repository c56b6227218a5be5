// Entity and sentient handles: small references that the registry zeroes when their target is freed,
// with the registration records and per-target lists the registry keeps.
#pragma once

#include <cstdint>

// Registration records in the registry; record 0 is never handed out, so 0 stands for none and at most
// 4,095 handles are registered at once.
constexpr int ENT_HANDLE_COUNT = 4096;

// A reference to an entity. A registered handle must stay where it was registered: a bitwise copy is
// not registered and is not cleared when the entity goes away.
struct EntHandle
{
    uint16_t number;    // entity number + 1; 0 = no entity
    uint16_t infoIndex; // this handle's registration record; 0 = none
};

// A reference to a sentient, registered like an entity handle.
struct SentientHandle
{
    uint16_t number; // sentient number + 1; 0 = none
    uint16_t infoIndex;
};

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
