// What a flying chunk throws off: fire and smoke sprites (client only) and drips (both copies), and their
// ageing.
#include "effects/flame_local.h"

#include <cmath>
#include <cstdint>

namespace
{

// Spawns the fire, smoke and drips of a flying chunk and ages them until they go back to their
// pools. A spawn needs a chunk whose stream has a flame table; it takes a record under the class's
// lock and derives its times, size and motion from the chunk and the table. Fire and drips inherit
// the chunk's progress through life, while smoke starts at zero. Fire and client drips also join
// their render record's list, which their free undoes. Each ageing pass steps the live records,
// frees the expired ones and then, with the lock released, calls Flame_Phys_Update_Items.
float Flame_ChunkLifeFrac(const flameChunk_s* chunk)
{
    const flameAge_t& age = chunk->g.age;
    return (float)((int64_t)age.lastUpdateTime - age.startTime) /
           (float)((int64_t)age.endTime - age.startTime);
}

// A child starts as far into its own life as its chunk is into its.
void Flame_SetChildTimes(flameGeneric_s& item, int curTime, float lifeFrac, float life)
{
    // The start is dated back so that the child is already partway through. At time 10000, with a
    // fraction of 0.5 and a life of 2 s, it starts at 9000 and ends at 11000. The 64-bit sums are
    // clamped so extreme times cannot wrap.
    item.age.startTime = Flame_ClampToInt((int64_t)curTime - Flame_SaturatedInt(1000.0f * lifeFrac * life));
    item.age.endTime = Flame_ClampToInt((int64_t)item.age.startTime + Flame_MsecFromSeconds(life));
    item.age.invTimeScale = Flame_CalcTimeScale(item.age.startTime, item.age.endTime);
    item.age.lastUpdateTime = curTime;
}

// Chunks that hit something freeze the sideways drift of every older chunk's fire and smoke.
void Flame_FreezeIfOlder(flameGeneric_s& item)
{
    // An item whose id equals the mark keeps drifting. The vertical speed is left alone, so frozen
    // items can still rise or fall.
    if ((uint32_t)item.id < flame_freeze_id)
    {
        item.phys.velocity[0] = 0.0f;
        item.phys.velocity[1] = 0.0f;
    }
}

} // namespace

// Returns null on the server, for a chunk without a stream or table, and when the pool is empty;
// callers must allow for all three.
flameFire_t* Flame_Class_Fire_Spawn(bool is_server, flameChunk_s* fromChunk, int curTime, float minLifeFrac)
{
    if (is_server || !fromChunk || !fromChunk->g.stream || !fromChunk->g.stream->flameVars)
        return nullptr;
    // Held until the record is filled and linked, so Flame_Class_Fire_Age cannot meet it half
    // built on the used list.
    CriticalSectionLock lock(CRITSECT_FLAME_FIRE);
    flameFire_t* fire = Flame_Class_Fire_Alloc(is_server);
    if (!fire)
        return nullptr;

    flameStream_s* stream = fromChunk->g.stream;
    const flameTable* table = stream->flameVars;
    const flameGeneric_s& chunk = fromChunk->g;
    flameGeneric_s& g = fire->g;
    g.type = FLAME_TYPE_FIRE;
    g.stream = stream;
    g.id = chunk.id;

    float f = Flame_ChunkLifeFrac(fromChunk);
    // The floor makes the child of a very young chunk start at least this far into its life.
    if (f < minLifeFrac)
        f = minLifeFrac;
    const float life = table->flameVar_fireLife + table->flameVar_fireLifeRand * Flame_Random();
    Flame_SetChildTimes(g, curTime, f, life);

    // For a chunk of size 10, a start scale of 0.5, an end scale of 2, an end add of 4, a life of
    // 2 s and f = 0.5, the fire starts at 5 and aims for 24 over the remaining second, a rate of
    // 19.
    g.size.current = chunk.size.current * table->flameVar_fireStartSizeScale;
    // The base life, not the drawn one, sets the growth.
    g.size.rate = ((chunk.size.current * table->flameVar_fireEndSizeScale + table->flameVar_fireEndSizeAdd) -
                   g.size.current) /
                  (table->flameVar_fireLife * (1.0f - f));
    // The divisor shrinks as f nears 1 and the rate climbs steeply; this bounds it. Negative
    // rates, for fire that shrinks, pass unchanged.
    if (g.size.rate > 70.0f)
        g.size.rate = 70.0f;

    const float speedScale = table->flameVar_fireSpeedScale;
    const float speedRand = table->flameVar_fireSpeedScaleRand;
    // Randomness can only slow the fire for a spread in 0..1: with 0.3 the factor lies between 0.7
    // and 1.
    const float speedFactor = (1.0f - speedRand) + speedRand * Flame_Random();
    for (int i = 0; i < 3; ++i)
    {
        g.phys.origin[i] = chunk.phys.origin[i];
        g.phys.velocity[i] = chunk.phys.velocity[i] * speedScale * speedFactor;
    }

    float h = std::sqrt(g.phys.velocity[0] * g.phys.velocity[0] + g.phys.velocity[1] * g.phys.velocity[1]);
    // Avoids dividing by zero for fire with no horizontal speed. Its forward and side vectors are
    // then zero, so it gets no sideways push.
    if (h == 0.0f)
        h = 1.0f;
    const float forward[2] = {g.phys.velocity[0] / h, g.phys.velocity[1] / h};
    // The heading turned a quarter turn. For a velocity of (30, 40), h is 50 and side is (0.8,
    // -0.6); with sideways 0.5 and a table value of 0.2 the push is 5 along it, or (4, -3).
    const float side[2] = {forward[1], -forward[0]};
    const float sideways = Flame_CRandom();
    for (int i = 0; i < 2; ++i)
        g.phys.velocity[i] += side[i] * sideways * h * table->flameVar_fireVelocityAddSideways;

    g.phys.velocity[2] +=
        table->flameVar_fireVelocityAddZ + table->flameVar_fireVelocityAddZRand * Flame_Random();

    // Uses the plain speed scale, leaving out the random factor and the sideways and upward
    // additions.
    g.phys.invStartSpeed = Flame_CalcInvStartSpeed(chunk.phys.invStartSpeed, speedScale);
    g.phys.gravity = table->flameVar_fireGravity;
    g.phys.rotation = chunk.phys.rotation;
    g.phys.rotVel = Flame_CRandom() * table->flameVar_fireMaxRotVel;

    fire->flameRend = stream->flameRend;
    if (fire->flameRend)
    {
        // The render list's head is typed by class, so it passes through a header pointer and is
        // stored back as the new front. Flame_Class_Fire_Free finds the list again through
        // flameRend, so that field must not change while the fire is listed.
        flameGeneric_s* head = fire->flameRend->fireList ? &fire->flameRend->fireList->g : nullptr;
        Flame_List_Add_Local(&g, &head);
        fire->flameRend->fireList = reinterpret_cast<flameFire_t*>(head);
    }
    return fire;
}

// Works on either side, each with its own lock and pool. Unlike fire and smoke, drips get no id
// from the chunk, and their ageing has no freeze step.
flameDrips_t* Flame_Class_Drips_Spawn(bool is_server, flameChunk_s* fromChunk, int curTime, float minLifeFrac)
{
    if (!fromChunk || !fromChunk->g.stream || !fromChunk->g.stream->flameVars)
        return nullptr;
    CriticalSectionLock lock(is_server ? CRITSECT_FLAME_DRIPS_SV : CRITSECT_FLAME_DRIPS_CL);
    flameDrips_t* drips = Flame_Class_Drips_Alloc(is_server);
    if (!drips)
        return nullptr;

    flameStream_s* stream = fromChunk->g.stream;
    const flameTable* table = stream->flameVars;
    const flameGeneric_s& chunk = fromChunk->g;
    flameGeneric_s& g = drips->g;
    g.type = FLAME_TYPE_DRIPS;
    g.stream = stream;

    float f = Flame_ChunkLifeFrac(fromChunk);
    if (f < minLifeFrac)
        f = minLifeFrac;
    const float life = table->flameVar_dripsLife + table->flameVar_dripsLifeRand * Flame_Random();
    Flame_SetChildTimes(g, curTime, f, life);

    g.size.current = chunk.size.current * table->flameVar_dripsStartSizeScale;
    // Drips grow at a fixed rate, whatever the chunk's size or the table says.
    g.size.rate = 1.0f;

    const float speedScale = table->flameVar_dripsSpeedScale;
    const float speedRand = table->flameVar_dripsSpeedScaleRand;
    const float speedFactor = (1.0f - speedRand) + speedRand * Flame_Random();
    for (int i = 0; i < 3; ++i)
    {
        g.phys.origin[i] = chunk.phys.origin[i];
        g.phys.velocity[i] = chunk.phys.velocity[i] * speedScale * speedFactor;
    }

    // The kick runs along (y, x), unnormalised: the drips' spray is not the fire's perpendicular one.
    const float kick[2] = {g.phys.velocity[1], g.phys.velocity[0]};
    // One draw serves both axes. For a velocity of (30, 40) the kick is (40, 30); with sideways
    // 0.5 and a table value of 0.2 the result is (34, 43). The kick was copied beforehand, so
    // changing x does not affect y.
    const float sideways = Flame_CRandom();
    for (int i = 0; i < 2; ++i)
        g.phys.velocity[i] += kick[i] * sideways * table->flameVar_dripsVelocityAddSideways;

    g.phys.velocity[2] +=
        table->flameVar_dripsVelocityAddZ + table->flameVar_dripsVelocityAddZRand * Flame_Random();

    g.phys.invStartSpeed = Flame_CalcInvStartSpeed(chunk.phys.invStartSpeed, speedScale);
    g.phys.gravity = table->flameVar_dripsGravity;
    g.phys.rotation = chunk.phys.rotation;
    g.phys.rotVel = Flame_CRandom() * table->flameVar_dripsMaxRotVel;

    // Render lists are the client's, so server drips stay off them and Flame_Class_Drips_Free has
    // nothing to unhook.
    drips->flameRend = is_server ? nullptr : stream->flameRend;
    if (drips->flameRend)
    {
        flameGeneric_s* head = drips->flameRend->dripsList ? &drips->flameRend->dripsList->g : nullptr;
        Flame_List_Add_Local(&g, &head);
        drips->flameRend->dripsList = reinterpret_cast<flameDrips_t*>(head);
    }
    return drips;
}

// Has no server flag to refuse by, unlike the fire spawn, so keeping smoke to the client is up to
// the caller.
flameSmoke_t* Flame_Class_Smoke_Spawn(flameChunk_s* fromChunk, int curTime)
{
    if (!fromChunk || !fromChunk->g.stream || !fromChunk->g.stream->flameVars)
        return nullptr;
    CriticalSectionLock lock(CRITSECT_FLAME_SMOKE);
    flameSmoke_t* smoke = Flame_Class_Smoke_Alloc();
    if (!smoke)
        return nullptr;

    flameStream_s* stream = fromChunk->g.stream;
    const flameTable* table = stream->flameVars;
    const flameGeneric_s& chunk = fromChunk->g;
    flameGeneric_s& g = smoke->g;

    const int duration =
        Flame_MsecFromSeconds(table->flameVar_smokeLife + table->flameVar_smokeLifeRand * Flame_Random());
    g.type = FLAME_TYPE_SMOKE;
    g.stream = stream;
    g.id = chunk.id;

    // Smoke always starts young.
    g.age.startTime = curTime;
    g.age.lastUpdateTime = curTime;
    g.age.endTime = Flame_ClampToInt((int64_t)curTime + duration);
    g.age.invTimeScale = Flame_CalcTimeScale(g.age.startTime, g.age.endTime);

    g.size.current = chunk.size.current + table->flameVar_smokeStartSizeAdd;
    // The chunk's size cancels out, leaving the end add minus the start add over the base life.
    // Adds of 5 and 45 with a life of 4 s give a rate of 10. The drawn life may be longer, in
    // which case smoke can outgrow the end size.
    g.size.rate =
        (chunk.size.current + table->flameVar_smokeEndSizeAdd - g.size.current) / table->flameVar_smokeLife;

    // Two separate draws scatter the smoke over a square around the chunk, not a circle.
    const float offsetX = Flame_CRandom() * table->flameVar_smokeOriginOffset;
    const float offsetY = Flame_CRandom() * table->flameVar_smokeOriginOffset;
    g.phys.origin[0] = chunk.phys.origin[0] + offsetX;
    g.phys.origin[1] = chunk.phys.origin[1] + offsetY;
    // The lift has a fixed part and one that grows with the chunk, so larger chunks place their
    // smoke higher.
    g.phys.origin[2] = chunk.phys.origin[2] + (table->flameVar_smokeOriginOfsZ +
                                               chunk.size.current * table->flameVar_smokeOriginSizeOfsZScale);

    for (int i = 0; i < 3; ++i)
        g.phys.velocity[i] = chunk.phys.velocity[i] * table->flameVar_smokeSpeedScale;
    g.phys.velocity[2] += table->flameVar_smokeVelocityAddZ;

    g.phys.invStartSpeed = Flame_CalcInvStartSpeed(chunk.phys.invStartSpeed, table->flameVar_smokeSpeedScale);
    g.phys.gravity = table->flameVar_smokeGravity;
    // Smoke draws its own starting angle, where fire and drips take over the chunk's.
    g.phys.rotation = table->flameVar_smokeMaxRotation * Flame_CRandom();
    g.phys.rotVel = table->flameVar_smokeMaxRotVel * Flame_CRandom();

    // Copied at spawn, so later changes to these table values do not alter smoke already in the
    // air.
    smoke->smokeFadein = table->flameVar_smokeFadein;
    smoke->smokeFadeout = table->flameVar_smokeFadeout;
    smoke->smokeMaxAlpha = table->flameVar_smokeMaxAlpha;
    smoke->smokeBrightness = table->flameVar_smokeBrightness;
    smoke->material = table->smoke;
    return smoke;
}

void Flame_Class_Fire_Age(bool is_server, int time)
{
    if (is_server)
        return;
    {
        CriticalSectionLock lock(CRITSECT_FLAME_FIRE);
        flameGeneric_s* next;
        for (flameGeneric_s* item = g_flameFire.usedList; item; item = next)
        {
            // Read before anything can free the item: the free moves it to the free list, and its
            // next link would then lead the walk into unused records.
            next = item->listGlobal.next;
            if (item->age.lastUpdateTime < item->age.endTime)
            {
                Flame_FreezeIfOlder(*item);
                Flame_Phys_Update_Item_Fire(item, time);
            }
            // A second test, not an else, so fire that expires in this step is freed in the same
            // pass. Fire that was already over when spawned is freed without being stepped.
            if (item->age.lastUpdateTime >= item->age.endTime)
                Flame_Class_Fire_Free(false, reinterpret_cast<flameFire_t*>(item));
        }
    }
    Flame_Phys_Update_Items(false);
}

void Flame_Class_Smoke_Age(bool is_server, int time)
{
    if (is_server)
        return;
    {
        CriticalSectionLock lock(CRITSECT_FLAME_SMOKE);
        flameGeneric_s* next;
        for (flameGeneric_s* item = g_flameSmoke.usedList; item; item = next)
        {
            next = item->listGlobal.next;
            // With an end time of 5000, a step that lands on 5016 is set back to 5000. This test
            // then fails on the next pass and the smoke is freed.
            if (item->age.lastUpdateTime < item->age.endTime)
            {
                Flame_FreezeIfOlder(*item);
                // Freezing comes first, so the step already moves the smoke without its sideways
                // drift.
                Flame_Phys_Update_Item_Smoke(item, time);
                // Held at the end for one drawing at full age; the next ageing frees it.
                if (item->age.lastUpdateTime > item->age.endTime)
                    item->age.lastUpdateTime = item->age.endTime;
            }
            else
            {
                Flame_Class_Smoke_Free(reinterpret_cast<flameSmoke_t*>(item));
            }
        }
    }
    Flame_Phys_Update_Items(false);
}

void Flame_Class_Drips_Age(bool is_server, int time)
{
    // Both sides share this code; the flag picks the pool, the lock and the queue, which must
    // belong together.
    flameSide_t& side = Flame_Side(is_server);
    {
        CriticalSectionLock lock(is_server ? CRITSECT_FLAME_DRIPS_SV : CRITSECT_FLAME_DRIPS_CL);
        flameGeneric_s* next;
        for (flameGeneric_s* item = side.drips.usedList; item; item = next)
        {
            next = item->listGlobal.next;
            if (item->age.lastUpdateTime < item->age.endTime)
                Flame_Phys_Update_Item_Drip(item, time, side.queue);
            // Expired drips go in the same pass, as with fire, and are not held for a last drawing
            // as smoke is.
            if (item->age.lastUpdateTime >= item->age.endTime)
                Flame_Class_Drips_Free(is_server, reinterpret_cast<flameDrips_t*>(item));
        }
    }
    Flame_Phys_Update_Items(is_server);
}
