// A stream's emission of chunks along the muzzle's path, the chunks' ageing and children, and the merging
// of chunks that would end up on top of each other.
#include "effects/flame_local.h"

#include "core/q_angles.h"

#include <cmath>
#include <cstdint>

namespace
{

// The factor is 1/360, so this takes off the nearest whole number of turns and leaves a delta of
// at most half a turn either way. A yaw going from 5 to 355 gives 350, floor(0.972 + 0.5) is 1,
// and the result is -10. Without it the chunks between two frames would sweep the long way round.
float Flame_WrapAngleDelta(float d)
{
    return d - 360.0f * std::floor(d * 0.0027777778f + 0.5f);
}

// Left squared so the merge can compare it with a squared limit and spare a square root.
float Flame_DistanceSquared(const float* a, const float* b)
{
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    const float dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

// Where the chunk would be at its end of life if it kept its velocity; the remaining time is taken in
// milliseconds, not seconds, as the merge has always measured it.
void Flame_ProjectedEnd(const flameChunk_s* chunk, float* out)
{
    // One operand is widened first so the subtraction cannot overflow an int. Because milliseconds
    // multiply the velocity, small differences count heavily: with 500 ms left, velocities 0.1
    // apart on an axis put the ends 50 units apart.
    const float remaining = (float)((int64_t)chunk->g.age.endTime - chunk->g.age.lastUpdateTime);
    for (int i = 0; i < 3; ++i)
        out[i] = chunk->g.phys.origin[i] + remaining * chunk->g.phys.velocity[i];
}

// The local links join generic items, so the cast holds only while g is the first member of
// flameChunk_s. A null link stays null and marks the end of the list.
flameChunk_s* Flame_NextLocalChunk(const flameChunk_s* chunk)
{
    return reinterpret_cast<flameChunk_s*>(chunk->g.listLocal.next);
}

} // namespace

// Emits the chunks due since the source's last emission, placed along the path from the source's
// stored position and angles to those in config. The source is the memory between calls: what is
// written to it at the end is where the next call starts.
void Flame_Class_Stream_Fire_Chunks(flameSource_t* source, flameWeaponConfig_t* config, int time,
                                    flameRender_s* rend)
{
    const bool is_server = source->is_server_alloc;
    // Flame_Class_Chunk_Spawn takes the chunk lock while this stream lock is held. Code that needs
    // both must take them in the same order, stream first, or two threads can block each other.
    CriticalSectionLock lock(is_server ? CRITSECT_FLAME_STREAM_SV : CRITSECT_FLAME_STREAM_CL);
    flameSide_t& side = Flame_Side(is_server);

    // A change of firing state starts a new stream; the previous one keeps its chunks and is freed
    // by Flame_Class_Stream_Age once they are gone. source->bIsFiring is only read here. If the
    // allocation fails, currentStream is left null, so the next call tries again.
    if (config->bIsFiring != source->bIsFiring || !source->currentStream)
    {
        source->currentStream = Flame_Class_Stream_Alloc(is_server);
        if (!source->currentStream)
            return;
    }
    flameStream_s* stream = source->currentStream;
    // The stream points at itself so that code reading item->stream works on a stream item as well
    // as on a chunk. The settings below are copied on each call, and chunks read flameVars through
    // their stream, so a changed table also reaches chunks already in flight.
    stream->g.stream = stream;
    stream->g.type = FLAME_TYPE_STREAM;
    stream->entityNum = source->entityNum;
    stream->flameVars = config->fTable;
    stream->flameRend = is_server ? nullptr : rend;
    stream->damage = config->damage;
    stream->damageDuration = config->damageDuration;
    stream->damageInterval = config->damageInterval;

    const flameTable* table = config->fTable;
    // A muzzle speed of 0 (or any table that makes the spacing non-finite) still emits one chunk a ms.
    const float stepMsec = 1000.0f * table->flameVar_streamChunkStartSize *
                           table->flameVar_streamChunkDistScalar / table->flameVar_streamChunkSpeed;
    int stepTime = std::isfinite(stepMsec) ? Flame_SaturatedInt(stepMsec) : 1;
    // The emission loop advances by stepTime, so a step of zero or less would never reach its end.
    if (stepTime <= 0)
        stepTime = 1;
    const int chunkLife = Flame_MsecFromSeconds(table->flameVar_streamChunkDuration);

    float originDelta[3] = {0.0f, 0.0f, 0.0f};
    float angleDelta[3] = {0.0f, 0.0f, 0.0f};
    int64_t lastTime;
    int64_t firstStep;
    bool spawnSmoke;
    // A stream with live chunks carries on from the last emission; the chunk at lastUsedTime
    // already exists, so the first new one is due a step later.
    if (stream->chunkList)
    {
        for (int i = 0; i < 3; ++i)
        {
            originDelta[i] = config->origin[i] - source->origin[i];
            angleDelta[i] = Flame_WrapAngleDelta(config->angle[i] - source->angle[i]);
        }
        lastTime = source->lastUsedTime;
        firstStep = lastTime + stepTime;
        // Smoke is allowed only while the entity's origin is exactly the one stored at the last
        // emission, that is, while the shooter stands still.
        spawnSmoke = config->entityOrigin[0] == source->entityOrigin[0] &&
                     config->entityOrigin[1] == source->entityOrigin[1] &&
                     config->entityOrigin[2] == source->entityOrigin[2];
    }
    else
    {
        // With no chunks to join up with, a single chunk is emitted at the current time. totalTime
        // is then 0, but the loop divides by it only for steps before time, and there are none.
        lastTime = firstStep = time;
        spawnSmoke = false;
    }

    float velocityAdd[3] = {0.0f, 0.0f, 0.0f};
    const float totalTime = (float)(time - lastTime);
    const int smokeChunkInterval = Flame_MsecFromSeconds(table->flameVar_streamSmokeChunkInterval);
    const int dripChunkInterval = Flame_MsecFromSeconds(table->flameVar_streamDripsChunkInterval);

    flameChunkSpawnVars_t vars = {};
    bool lastSpawned = false;
    float lastOrigin[3] = {};
    float lastAngle[3] = {};
    int64_t t = firstStep;
    // Steps too old for the frame's window are skipped in one jump; they still count for the last time.
    if (t <= time && (int64_t)time - t >= FLAME_MAX_FRAME_CHUNKS_TIME)
    {
        // Rounds the lag up to whole steps so t stays on the step grid and lands inside the
        // window. With a window of 100 ms, a step of 30 and t 250 ms behind, behind is 151, the
        // jump is 180, and t ends 70 ms behind.
        const int64_t behind = (int64_t)time - t - (FLAME_MAX_FRAME_CHUNKS_TIME - 1);
        t += (behind + stepTime - 1) / stepTime * stepTime;
    }
    for (; t <= time; t += stepTime)
    {
        vars.time = (int)t;
        vars.duration = chunkLife;
        if (t < time)
        {
            // Share of the path covered at step t. With lastTime 1000, time 1020 and t 1005 it is
            // 1 - 15/20 = 0.25, a quarter of the way from the stored pose to the current one.
            const float frac = 1.0f - (float)(time - t) / totalTime;
            for (int i = 0; i < 3; ++i)
            {
                vars.origin[i] = source->origin[i] + frac * originDelta[i];
                vars.angle[i] = source->angle[i] + frac * angleDelta[i];
            }
        }
        else
        {
            for (int i = 0; i < 3; ++i)
            {
                vars.origin[i] = config->origin[i];
                vars.angle[i] = config->angle[i];
            }
        }
        vars.speed = table->flameVar_streamChunkSpeed;
        vars.decel = table->flameVar_streamChunkDecel;
        vars.gravityStart = table->flameVar_streamChunkGravityStart;
        vars.gravityEnd = table->flameVar_streamChunkGravityEnd;
        // One k drives both sizes below, so a chunk that starts smaller than the table's size also
        // ends smaller. With k at 1 and a size rand of 0.5, the size is halved.
        const float k = 0.5f + 0.5f * Flame_SwayRand(table->flameVar_streamSizeRandSinWave,
                                                     table->flameVar_streamSizeRandCosWave, (int)t);
        vars.sizeStart =
            table->flameVar_streamChunkStartSize * (1.0f - k * table->flameVar_streamChunkStartSizeRand);
        vars.sizeEnd =
            table->flameVar_streamChunkEndSize * (1.0f - k * table->flameVar_streamChunkEndSizeRand);
        vars.sizeMax = table->flameVar_streamChunkMaxSize;
        // Growth per millisecond, since chunkLife is in milliseconds.
        vars.sizeRate = (vars.sizeEnd - vars.sizeStart) / (float)chunkLife;
        vars.spawnFireIntervalStart = table->flameVar_streamChunkSpawnFireIntervalStart;
        vars.spawnFireIntervalEnd = table->flameVar_streamChunkSpawnFireIntervalEnd;

        flameChunk_s* chunk =
            Flame_Class_Chunk_Spawn(is_server, &vars, &stream->chunkList, velocityAdd, config->fTable);
        // Holds the outcome of the latest step only; the write-back to the source after the loop
        // depends on it. A failed step still moves t on.
        lastSpawned = chunk != nullptr;
        if (!chunk)
            continue;
        for (int i = 0; i < 3; ++i)
        {
            lastOrigin[i] = vars.origin[i];
            lastAngle[i] = vars.angle[i];
        }

        // Flame_Class_Chunk_Spawn does not set the stream, and Flame_Class_Chunk_Age frees a chunk
        // that has none.
        chunk->g.stream = stream;
        // The stored value is the age in milliseconds at which the chunk gives off its one puff of
        // smoke; 0 means none. The test is strict: with an interval of 200 and the last smoke
        // chunk at 1000, a step at 1200 is too early and 1201 qualifies.
        if (spawnSmoke && t - stream->lastSmokeChunkTime > smokeChunkInterval)
        {
            chunk->spawnSmokeInterval =
                Flame_MsecFromSeconds(table->flameVar_streamSmokeChunkMinFrac +
                                      table->flameVar_streamSmokeChunkRandFrac * Flame_Random());
            stream->lastSmokeChunkTime = (int)t;
        }
        if (t - stream->lastDripChunkTime > dripChunkInterval)
        {
            chunk->spawnDripsInterval =
                Flame_MsecFromSeconds(table->flameVar_streamDripsChunkMinFrac +
                                      table->flameVar_streamDripsChunkRandFrac * Flame_Random());
            stream->lastDripChunkTime = (int)t;
        }
        // Gets the frame's time, not the step's t, so chunks from different steps are all updated
        // to the same moment.
        Flame_Phys_Update_Item_Stream(&chunk->g, time, side.queue);
    }
    // Undoes the loop's last increment to give the last step's time. With a step of 8 from 1000 to
    // 1020, steps fall at 1008 and 1016, t stops at 1024 and this gives 1016. The 4 ms left over
    // carry into the next call, which starts at 1024.
    lastTime = t - stepTime;

    Flame_Phys_Update_Items(is_server);

    // Position, angles and time must move on together, as the next call interpolates between them.
    // If the final step got no chunk, they all keep their earlier values.
    if (lastSpawned)
    {
        for (int i = 0; i < 3; ++i)
        {
            source->origin[i] = lastOrigin[i];
            source->angle[i] = lastAngle[i];
            source->entityOrigin[i] = config->entityOrigin[i];
        }
        source->lastUsedTime = (int)lastTime;
    }
}

void Flame_Class_Stream_Age(bool is_server, int time)
{
    (void)time;
    CriticalSectionLock lock(is_server ? CRITSECT_FLAME_STREAM_SV : CRITSECT_FLAME_STREAM_CL);
    flameSide_t& side = Flame_Side(is_server);
    flameGeneric_s* next;
    for (flameGeneric_s* item = side.streams.usedList; item; item = next)
    {
        // Read before the body runs, since freeing the item gives up its links.
        next = item->listGlobal.next;
        flameStream_s* stream = reinterpret_cast<flameStream_s*>(item);
        Flame_Cull_Stream_Chunks(is_server, stream);
        // Chunks hold a pointer to their stream and read its table through it, so a stream may go
        // only when its list is empty.
        if (!stream->chunkList)
            Flame_Class_Stream_Free(is_server, stream);
    }
}

// Takes a chunk from the side's pool and fills it from vars, returning null if there is none to be
// had. chunkList may be null for a chunk that joins no list.
flameChunk_s* Flame_Class_Chunk_Spawn(bool is_server, flameChunkSpawnVars_t* vars, flameChunk_s** chunkList,
                                      float* velocityAdd, flameTable* table)
{
    CriticalSectionLock lock(is_server ? CRITSECT_FLAME_CHUNK_SV : CRITSECT_FLAME_CHUNK_CL);
    flameChunk_s* chunk = Flame_Class_Chunk_Alloc(is_server);
    if (!chunk)
        return nullptr;

    flameGeneric_s& g = chunk->g;
    g.type = FLAME_TYPE_CHUNK;
    // Keeps the low 28 bits, so ids start again from 0 after 268435456 spawns and are not unique
    // for ever.
    g.id = flame_spawn_id & 0x0FFFFFFFu;
    ++flame_spawn_id;
    g.delete_chunk = 0;

    g.age.startTime = vars->time;
    // The sum is made in 64 bits and clamped, so a very long duration saturates instead of
    // wrapping to an end before the start.
    g.age.endTime = Flame_ClampToInt((int64_t)vars->time + vars->duration);
    g.age.invTimeScale = Flame_CalcTimeScale(g.age.startTime, g.age.endTime);
    g.age.lastUpdateTime = vars->time;

    g.size.current = vars->sizeStart;
    g.size.rate = vars->sizeRate;

    float forward[3];
    AngleVectors(vars->angle, forward, nullptr, nullptr);
    for (int i = 0; i < 3; ++i)
    {
        g.phys.origin[i] = vars->origin[i];
        g.phys.velocity[i] = forward[i] * vars->speed + velocityAdd[i];
    }
    g.phys.invStartSpeed = Flame_CalcInvStartSpeed(1.0f, vars->speed);
    g.phys.gravity = vars->gravityStart;
    g.phys.rotation = Flame_CRandom() * table->flameVar_streamChunkRotationRange;
    g.phys.rotVel = 0.0f;

    chunk->spawnFireInterval = Flame_MsecFromSeconds(table->flameVar_streamChunkSpawnFireIntervalStart);
    const int randomPart = (int)((float)chunk->spawnFireInterval * Flame_Random());
    // Back-dating by a random part of the interval keeps chunks from lighting fires in step. With
    // time 1000, interval 100, random part 40 and minimum life 50 this is 1010, so the first fire
    // is due at 1110.
    chunk->lastSpawnFire =
        Flame_ClampToInt((int64_t)vars->time - randomPart +
                        Flame_MsecFromSeconds(table->flameVar_streamChunkSpawnFireMinLifeFrac));
    chunk->spawnDripsInterval = 0;
    chunk->spawnSmokeInterval = 0;

    if (chunkList)
    {
        // The list helper works on generic items and may change the head, so the head goes in as a
        // generic pointer and is written back afterwards.
        flameGeneric_s* head = *chunkList ? &(*chunkList)->g : nullptr;
        Flame_List_Add_Local(&g, &head);
        *chunkList = reinterpret_cast<flameChunk_s*>(head);
    }
    return chunk;
}

void Flame_Class_Chunk_Age(bool is_server, int time)
{
    CriticalSectionLock lock(is_server ? CRITSECT_FLAME_CHUNK_SV : CRITSECT_FLAME_CHUNK_CL);
    flameSide_t& side = Flame_Side(is_server);
    flameGeneric_s* next;
    for (flameGeneric_s* item = side.chunks.usedList; item; item = next)
    {
        next = item->listGlobal.next;
        flameChunk_s* chunk = reinterpret_cast<flameChunk_s*>(item);
        // A chunk outside a tuned stream cannot be moved; it goes like a spent one.
        if (!item->stream || !item->stream->flameVars)
        {
            Flame_Class_Chunk_Free(is_server, chunk);
            continue;
        }
        const flameTable* table = item->stream->flameVars;

        int s = time;
        // A fire due before this frame's time gets a first pass at that moment, so it starts where
        // the chunk was then. With the last fire at 1000, an interval of 30 and time 1050, the
        // passes run at 1030 and 1050.
        const int64_t fireDue = (int64_t)chunk->lastSpawnFire + chunk->spawnFireInterval;
        if (item->age.lastUpdateTime < item->age.endTime && chunk->spawnFireInterval && time > fireDue)
            s = (int)fireDue;

        // Used as an age in milliseconds converted from seconds, not as a fraction of life. Chunks
        // are freed at this age whatever their endTime.
        const int ageLimit = Flame_MsecFromSeconds(table->flameVar_streamChunkSpawnFireMaxLifeFrac);
        if (item->delete_chunk || (int64_t)item->age.lastUpdateTime - item->age.startTime >= ageLimit)
        {
            Flame_Class_Chunk_Free(is_server, chunk);
            continue;
        }

        // Runs once, or twice when a fire was due. The age is tested again on each pass because
        // the first one may have carried the chunk past the limit.
        for (;;)
        {
            if ((int64_t)item->age.lastUpdateTime - item->age.startTime < ageLimit)
            {
                if (s != time)
                {
                    // The sub-step only places the due fire; the full step integrates from it again.
                    const flamePhysics_t saved = item->phys;
                    Flame_Phys_Update_Item_Chunk(item, s, side.queue);
                    Flame_Phys_Spawn_Items(is_server, s, chunk);
                    item->phys = saved;
                }
                else
                {
                    Flame_Phys_Update_Item_Chunk(item, s, side.queue);
                    Flame_Phys_Spawn_Items(is_server, s, chunk);
                }
            }
            if (s == time)
                break;
            s = time;
        }
    }
    Flame_Phys_Update_Items(is_server);
}

// Starts whatever the chunk owes at curTime: at most one fire per call, and its drips and smoke
// once in its life.
void Flame_Phys_Spawn_Items(bool is_server, int curTime, flameChunk_s* chunk)
{
    flameGeneric_s& g = chunk->g;
    if (!g.stream || !g.stream->flameVars)
        return;
    const flameTable* table = g.stream->flameVars;
    const int64_t age = (int64_t)g.age.lastUpdateTime - g.age.startTime;
    const float lifeFrac = (float)age / (float)((int64_t)g.age.endTime - g.age.startTime);

    if (chunk->spawnFireInterval &&
        (int64_t)curTime >= (int64_t)chunk->lastSpawnFire + chunk->spawnFireInterval)
    {
        const int lo = Flame_MsecFromSeconds(table->flameVar_streamChunkFireMinLifeFracStart);
        const int hi = Flame_MsecFromSeconds(table->flameVar_streamChunkFireMinLifeFracEnd);
        // Full value up to lo, then a straight fall to 0 at hi. With a table value of 0.4, lo 100
        // and hi 300, an age of 200 gives 0.4 * (1 - 100/200) = 0.2.
        float minLifeFrac;
        if (age < lo)
            minLifeFrac = table->flameVar_streamChunkFireMinLifeFrac;
        else if (age > hi)
            minLifeFrac = 0.0f;
        else
            minLifeFrac = table->flameVar_streamChunkFireMinLifeFrac *
                          (1.0f - (float)(age - lo) / (float)((int64_t)hi - lo));
        Flame_Class_Fire_Spawn(is_server, chunk, curTime, minLifeFrac);

        // Moves on by the old interval, not to curTime, so a late frame does not push later fires
        // back. It must come before the new interval is drawn.
        chunk->lastSpawnFire = Flame_ClampToInt((int64_t)chunk->lastSpawnFire + chunk->spawnFireInterval);
        const float start = table->flameVar_streamChunkSpawnFireIntervalStart;
        const float end = table->flameVar_streamChunkSpawnFireIntervalEnd;
        // Random share of an interval that shifts from start to end over the chunk's life. With
        // 0.1 and 0.3 s, half the life gone and a draw of 0.5, it is 100 ms. A result of 0 ends
        // this chunk's fires, as 0 means none.
        chunk->spawnFireInterval =
            Flame_SaturatedInt(1000.0f * Flame_Random() * (start + lifeFrac * (end - start)));
    }
    if (chunk->spawnDripsInterval && age > chunk->spawnDripsInterval)
    {
        Flame_Class_Drips_Spawn(is_server, chunk, curTime, 0.0f);
        chunk->spawnDripsInterval = 0;
    }
    // Smoke is spawned on the client side only.
    if (!is_server && chunk->spawnSmokeInterval && age > chunk->spawnSmokeInterval)
    {
        Flame_Class_Smoke_Spawn(chunk, curTime);
        chunk->spawnSmokeInterval = 0;
    }
}

// Walks neighbouring pairs of the stream's list and merges two chunks that are close now and would
// also end close together. Needs the stream's table; without it nothing is merged.
void Flame_Cull_Stream_Chunks(bool is_server, flameStream_s* stream)
{
    const flameTable* table = stream->flameVars;
    if (!table)
        return;
    const float minLife = 1000.0f * table->flameVar_streamChunkCullMinLife;
    const float maxLife = 1000.0f * table->flameVar_streamChunkCullMaxLife;

    flameChunk_s* c = stream->chunkList;
    while (c)
    {
        flameChunk_s* n = Flame_NextLocalChunk(c);
        if (!n)
            break;
        const float age = (float)((int64_t)c->g.age.lastUpdateTime - c->g.age.startTime);
        // Only the first chunk of the pair is tested for age; the second may lie outside the range
        // and still be merged.
        if (age < minLife || age > maxLife)
        {
            c = n;
            continue;
        }
        const float cullDist = c->g.size.current * table->flameVar_streamChunkCullDistSizeFrac;
        const float cullDistSq = cullDist * cullDist;
        float endC[3];
        float endN[3];
        Flame_ProjectedEnd(c, endC);
        Flame_ProjectedEnd(n, endN);
        if (Flame_DistanceSquared(endC, endN) < cullDistSq &&
            Flame_DistanceSquared(c->g.phys.origin, n->g.phys.origin) < cullDistSq)
        {
            // The larger chunk survives, and on equal sizes the first. Its next link is read again
            // after the free because n has left the list; c stays in place, so one chunk can
            // absorb several in a row.
            if (!(c->g.size.current < n->g.size.current))
            {
                Flame_Cull_Stream_Chunk(is_server, n, c);
                c = Flame_NextLocalChunk(c);
            }
            else
            {
                Flame_Cull_Stream_Chunk(is_server, c, n);
                c = n;
            }
        }
        else
        {
            c = n;
        }
    }
}

// The victim's pending smoke and drips pass to the keeper if it has none of its own, and must be
// copied before the free. The delays then count against the keeper's age.
void Flame_Cull_Stream_Chunk(bool is_server, flameChunk_s* victim, flameChunk_s* keeper)
{
    if (!keeper->spawnSmokeInterval)
        keeper->spawnSmokeInterval = victim->spawnSmokeInterval;
    if (!keeper->spawnDripsInterval)
        keeper->spawnDripsInterval = victim->spawnDripsInterval;
    Flame_Class_Chunk_Free(is_server, victim);
}
