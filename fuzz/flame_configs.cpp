// The weapon state both flame copies take every frame, read from the input for up to a hundred frames:
// firing or not, firing while idle, the muzzle's origin and angles, the carrier's origin, the strength,
// damage and damage times (any float, NaN and infinities among them), the time step and the carrier of
// the client's source (more carriers than sources), with valid tables. Every frame runs both sides'
// source updates, ageing, damage and the client's drawing; none may crash, trap or read outside its
// pools, whatever the numbers.
#include "effects/fx_flame.h"
#include "fuzz/fuzz_flame_frame.h"
#include "fuzz/fuzz_reader.h"
#include "support/server_support.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr int MAX_FRAMES = 100;
constexpr int CLIENT_CARRIERS = FLAME_SOURCE_COUNT + 4;

struct Tables
{
    Material materials[4]{};
    flameTable tables[2]{};

    Tables()
    {
        const char* names[4] = {"flame_fire", "flame_smoke", "flame_drips", "flame_beam"};
        Material* m[4];
        for (int i = 0; i < 4; ++i)
        {
            materials[i].info.name = names[i];
            materials[i].info.textureAtlasRowCount = 1;
            materials[i].info.textureAtlasColumnCount = 4;
            m[i] = &materials[i];
        }
        Fuzz_FillFlameTable(&tables[0], "flamer_view", m);
        Fuzz_FillFlameTable(&tables[1], "flamer_world", m);
        tables[1].flameVar_streamFuelNumSegments = (float)FLAME_MAX_SEGMENTS;
        tables[1].flameVar_streamFlameNumSegments = (float)FLAME_MAX_SEGMENTS;
    }
};

// Mostly a number a level could hand over (a quarter-unit grid up to 8,192), now and then any bits.
float ReadFloat(FuzzReader& in)
{
    if (in.U8() < 224)
        return (float)(int16_t)in.U16() * 0.25f;
    const uint32_t bits = in.U32();
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

void ReadVec3(FuzzReader& in, float* v)
{
    for (int k = 0; k < 3; ++k)
        v[k] = ReadFloat(in);
}

void ReadConfig(FuzzReader& in, uint8_t flags, flameTable* table, flameWeaponConfig_t* config)
{
    *config = {};
    config->bIsFiring = flags & 1;
    config->bFireWhileIdle = flags & 2;
    ReadVec3(in, config->origin);
    ReadVec3(in, config->angle);
    ReadVec3(in, config->entityOrigin);
    config->strength = ReadFloat(in);
    config->thickness = ReadFloat(in);
    config->burnRate = ReadFloat(in);
    config->fTable = table;
    config->damage = (int)in.U32();
    config->damageDuration = ReadFloat(in);
    config->damageInterval = ReadFloat(in);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Tables tables;
    Fuzz_StartFlamesOnce();
    ServerConfigstringsInUse configstrings;
    Fuzz_ResetFlames();
    FuzzReader in{data, size};
    int time = 0;
    for (int frame = 0; frame < MAX_FRAMES && in.left; ++frame)
    {
        // Bits 0 and 1 the server's firing and firing while idle, 2 and 3 the client's; 4 and 5 leave a
        // side's source alone this frame; 6 swaps the two views' tables.
        const uint8_t flags = in.U8();
        time += in.U8();
        const int carrier = in.U8() % CLIENT_CARRIERS;
        flameTable* view = &tables.tables[(flags >> 6) & 1];
        flameTable* world = &tables.tables[((flags >> 6) & 1) ^ 1];
        flameWeaponConfig_t server, client;
        ReadConfig(in, flags, world, &server);
        ReadConfig(in, flags >> 2, view, &client);
        Fuzz_RunFlameFrame(time, flags & 0x10 ? nullptr : &server, flags & 0x20 ? nullptr : &client, carrier);
    }
    return 0;
}
