// The handle registry: the registration records, their free list, and one ring of registrations per
// entity and per sentient, so that freeing a target zeroes every handle that designates it.
#include "game/g_handle.h"

#include "ai/sentient_local.h"
#include "game/g_local.h"

#include "core/com_print.h"

#include <cassert>
#include <cstring>

EntHandleInfo g_entHandleInfoArray[ENT_HANDLE_COUNT];
uint16_t g_entHandleInfoHead;
EntHandleList g_entitiesHandleList[MAX_GENTITIES];
EntHandleList g_sentientsHandleList[MAX_SENTIENTS];

namespace
{
// Both handle kinds are a number and a record index; the rings hold either kind.
struct RegisteredHandle
{
    uint16_t number;
    uint16_t infoIndex;
};
static_assert(sizeof(RegisteredHandle) == sizeof(EntHandle) &&
              sizeof(RegisteredHandle) == sizeof(SentientHandle));

RegisteredHandle* Handle_Registered(void* handle)
{
    return static_cast<RegisteredHandle*>(handle);
}

// Whether the handle at this address holds the record it names: a copy, or a handle whose memory was
// cleared (a freed record zeroed whole) and reused, does not.
bool Handle_IsRegisteredAt(const void* handle, unsigned int infoIndex)
{
    return infoIndex && infoIndex < ENT_HANDLE_COUNT && g_entHandleInfoArray[infoIndex].handle == handle;
}

// The entity's slot, from its place in the entity array: a save restores handles entity by entity, and a
// handle of an early entity may designate a slot whose record (its number among it) is read later.
int EntHandle_EntityNum(const gentity_s* ent)
{
    const auto num = static_cast<int>(ent - g_entities);
    assert(num >= 0 && num < MAX_GENTITIES);
    return num;
}

int SentientHandle_SentientNum(const sentient_s* sentient)
{
    const auto num = static_cast<int>(sentient - g_sentients);
    assert(num >= 0 && num < MAX_SENTIENTS);
    return num;
}

// setEnt and setSentient over their kind's lists: targetNum is the new target's slot, -1 for none.
void Handle_Set(void* handle, uint16_t* number, uint16_t* infoIndex, EntHandleList* lists, int targetNum)
{
    if (*number && !Handle_IsRegisteredAt(handle, *infoIndex))
    {
        // Not registered here: nothing of the registry belongs to this copy.
        *number = 0;
        *infoIndex = 0;
    }
    if (*number)
    {
        if (*number == targetNum + 1)
            return;
        RemoveEntHandleInfo(&lists[*number - 1], *infoIndex);
        *number = 0;
        *infoIndex = 0;
    }
    if (targetNum < 0)
        return;
    *infoIndex = static_cast<uint16_t>(AddEntHandleInfo(&lists[targetNum], handle));
    *number = static_cast<uint16_t>(targetNum + 1);
}
} // namespace

void EntHandle::Init()
{
    for (int i = 1; i < ENT_HANDLE_COUNT; ++i)
    {
        g_entHandleInfoArray[i].handle = nullptr;
        g_entHandleInfoArray[i].next = static_cast<uint16_t>(i + 1 < ENT_HANDLE_COUNT ? i + 1 : 0);
        g_entHandleInfoArray[i].prev = 0;
    }
    g_entHandleInfoArray[0] = {};
    g_entHandleInfoHead = 1;
    std::memset(g_entitiesHandleList, 0, sizeof(g_entitiesHandleList));
}

void EntHandle::Shutdown() {}

void EntHandle::setEnt(gentity_s* target)
{
    Handle_Set(this, &number, &infoIndex, g_entitiesHandleList, target ? EntHandle_EntityNum(target) : -1);
}

gentity_s* EntHandle::ent() const
{
    return number ? &g_entities[number - 1] : nullptr;
}

void SentientHandle::Init()
{
    std::memset(g_sentientsHandleList, 0, sizeof(g_sentientsHandleList));
}

void SentientHandle::setSentient(sentient_s* target)
{
    Handle_Set(this, &number, &infoIndex, g_sentientsHandleList,
               target ? SentientHandle_SentientNum(target) : -1);
}

sentient_s* SentientHandle::sentient() const
{
    return number ? &g_sentients[number - 1] : nullptr;
}

unsigned int AddEntHandleInfo(EntHandleList* list, void* handle)
{
    const unsigned int r = g_entHandleInfoHead;
    if (!r)
        Com_Error(ERR_DROP, "ENT_HANDLE_COUNT exceeded - increase size");
    EntHandleInfo& info = g_entHandleInfoArray[r];
    g_entHandleInfoHead = info.next;
    info.handle = handle;
    if (!list->infoIndex)
    {
        info.next = static_cast<uint16_t>(r);
        info.prev = static_cast<uint16_t>(r);
        list->infoIndex = static_cast<uint16_t>(r);
        return r;
    }
    // Right after the first record, so the list keeps its head.
    EntHandleInfo& first = g_entHandleInfoArray[list->infoIndex];
    info.next = first.next;
    info.prev = list->infoIndex;
    g_entHandleInfoArray[first.next].prev = static_cast<uint16_t>(r);
    first.next = static_cast<uint16_t>(r);
    return r;
}

void RemoveEntHandleInfo(EntHandleList* list, unsigned int infoIndex)
{
    if (!infoIndex)
        return;
    EntHandleInfo& info = g_entHandleInfoArray[infoIndex];
    if (list->infoIndex == infoIndex)
        list->infoIndex = info.next != infoIndex ? info.next : 0;
    g_entHandleInfoArray[info.next].prev = info.prev;
    g_entHandleInfoArray[info.prev].next = info.next;
    info.handle = nullptr;
    info.next = g_entHandleInfoHead;
    g_entHandleInfoHead = static_cast<uint16_t>(infoIndex);
}

void EntHandleDissociateInternal(EntHandleList* list)
{
    const unsigned int first = list->infoIndex;
    if (!first)
        return;
    list->infoIndex = 0;
    unsigned int r = first;
    do
    {
        EntHandleInfo& info = g_entHandleInfoArray[r];
        // A handle whose memory was cleared, and maybe registered again since, holds another record
        // or none: it no longer designates this target.
        RegisteredHandle* handle = Handle_Registered(info.handle);
        if (handle->infoIndex == r)
            *handle = {};
        info.handle = nullptr;
        r = info.next;
    } while (r != first);
    g_entHandleInfoArray[g_entHandleInfoArray[first].prev].next = g_entHandleInfoHead;
    g_entHandleInfoHead = static_cast<uint16_t>(first);
}

void EntHandleDissociate(gentity_s* ent)
{
    EntHandleDissociateInternal(&g_entitiesHandleList[EntHandle_EntityNum(ent)]);
}

void SentientHandleDissociate(sentient_s* sentient)
{
    EntHandleDissociateInternal(&g_sentientsHandleList[SentientHandle_SentientNum(sentient)]);
}
