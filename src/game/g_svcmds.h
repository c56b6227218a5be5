// The operator's server console commands that the game answers: the entity list, the address filter
// list (published in g_banIPs; no connection is checked against it) and the dedicated server's chat.
#pragma once

#include <cstdint>

// Four bytes of an IPv4 address in written order; a mask byte is 255 where the filter's number was not 0.
struct ipFilter_s
{
    uint32_t mask;
    uint32_t compare; // 0xFFFFFFFF: a free entry
};

constexpr int MAX_IPFILTERS = 1024;
constexpr uint32_t IPFILTER_FREE = 0xFFFFFFFF;

extern ipFilter_s ipFilters[MAX_IPFILTERS];
extern int numIPFilters; // entries ever used; free ones inside are taken first

bool StringToFilter(const char* s, ipFilter_s* f);
void AddIP(const char* s);
void UpdateIPBans();
void Svcmd_AddIP_f();
void Svcmd_RemoveIP_f();
void Svcmd_EntityList_f();
