// Console variable registry.
#pragma once

#include <cstdint>

union DvarValue
{
    bool enabled;
    int integer;
    unsigned int unsignedInt;
    float value;
    float vector[4];
    const char* string;
    unsigned char color[4];
};

union DvarLimits
{
    struct
    {
        int stringCount;
        const char** strings;
    } enumeration;
    struct
    {
        int min;
        int max;
    } integer;
    struct
    {
        float min;
        float max;
    } value;
    struct
    {
        float min;
        float max;
    } vector;
};

struct dvar_s
{
    const char* name;
    const char* description;
    uint16_t flags;
    uint8_t type;
    bool modified;
    DvarValue current;
    DvarValue latched;
    DvarValue reset;
    DvarLimits domain;
    dvar_s* hashNext;
};
typedef dvar_s dvar_t;

const dvar_s* Dvar_FindVar(const char* dvarName);
bool Dvar_GetBool(const char* dvarName);
int Dvar_GetInt(const char* dvarName);
const dvar_s* Dvar_RegisterString(const char* dvarName, const char* value, uint16_t flags, const char* description);
void Dvar_SetString(const dvar_s* dvar, const char* value);
void Dvar_SetIntByName(const char* dvarName, int value);
void Dvar_SetInAutoExec(bool inAutoExec);
void Dvar_Shutdown();
