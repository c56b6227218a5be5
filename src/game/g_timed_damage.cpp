// Timed radius damage: burning ground and gas hurt what stands in them at their rate until they end.
#include "game/g_timed_damage.h"

#include "game/g_combat.h"
#include "game/g_fire.h"
#include "game/g_frame_services.h"

#include "core/common.h"
#include "core/dvar.h"
#include "core/memfile.h"
#include "core/q_math.h"

#include <cstdint>
#include <cstring>

// Keeps timed damage areas in a fixed array and applies them when G_UpdateTimedDamage is called
// for an entity. TimedRadiusDamage fills the first free slot; nothing clears a slot at its end,
// since it expires by the level time reaching its life. g_timed_radius_damage_count bounds the
// scan: adding an area can raise it, and a scan lowers it past expired slots at the end. Saving
// writes the count and then the slots below it as 32-bit words, which loading reads back in the
// same order.
TIMED_RADIUS_DAMAGE g_timed_radius_damage[MAX_TIMED_RADIUS_DAMAGE];
int g_timed_radius_damage_count;

namespace
{
constexpr int RECORD_WORDS = 9; // pos x, y, z, life, radiusSqr, damage, rate, mod, weapon

// An area with life 5000 still hurts at level time 4999 and is free at 5000.
bool IsFree(const TIMED_RADIUS_DAMAGE& slot)
{
    return level.time >= slot.life;
}

// Copies the bit pattern, so a float comes back from a save exactly as it was, with no rounding.
uint32_t FloatBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

float BitsFloat(uint32_t u)
{
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// The highest byte goes first whatever the machine's own order; ReadU32 puts the bytes together
// the same way.
void WriteU32(MemoryFile* memFile, uint32_t value)
{
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
        static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
    MemFile_WriteData(memFile, 4, bytes);
}

uint32_t ReadU32(MemoryFile* memFile)
{
    unsigned char bytes[4];
    MemFile_ReadData(memFile, 4, bytes);
    return (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
           (static_cast<uint32_t>(bytes[2]) << 8) | bytes[3];
}
} // namespace

void G_ClearTimedRadiusDamage()
{
    g_timed_radius_damage_count = 0;
}

// Does nothing while no server is running. With all 512 slots live the new area is dropped without
// a message.
void TimedRadiusDamage(const float* origin, float radius, int damage, float rate, float duration, int mod,
                       int weapon)
{
    if (!com_sv_running || !com_sv_running->current.enabled)
        return;
    for (int i = 0; i < MAX_TIMED_RADIUS_DAMAGE; ++i)
    {
        TIMED_RADIUS_DAMAGE& slot = g_timed_radius_damage[i];
        if (!IsFree(slot))
            continue;
        // Seconds become milliseconds: 2.5 at level time 10000 ends the area at 12500.
        slot.life = Q_ClampedSum(level.time, Q_ClampedInt(1000.0f * duration));
        slot.pos[0] = origin[0];
        slot.pos[1] = origin[1];
        slot.pos[2] = origin[2];
        // Squared once here, so the distance test for each entity needs no root.
        slot.radiusSqr = radius * radius;
        slot.damage = damage;
        slot.rate = Q_ClampedInt(1000.0f * rate);
        slot.mod = mod;
        slot.weapon = weapon;
        // A slot refilled inside the scanned range leaves the count alone; only one beyond it
        // extends the range.
        if (i + 1 > g_timed_radius_damage_count)
            g_timed_radius_damage_count = i + 1;
        return;
    }
}

void G_UpdateTimedDamage(gentity_s* ent)
{
    // The wait belongs to the entity, not to an area, and is tested only here. Overlapping areas
    // therefore all hit in the same call, and the last one's rate sets the wait: rates 500 and
    // 1000, in that slot order, at time 2000 give 3000.
    if (level.time < ent->last_timed_radius_damage)
        return;
    static const float zero[3] = {0.0f, 0.0f, 0.0f};
    int liveCount = 0;
    for (int i = 0; i < g_timed_radius_damage_count; ++i)
    {
        const TIMED_RADIUS_DAMAGE& slot = g_timed_radius_damage[i];
        if (IsFree(slot))
            continue;
        // Noted before the distance test, because the range depends on which areas are live, not
        // on whether this entity stands in them.
        liveCount = i + 1;
        float d2 = 0.0f;
        for (int k = 0; k < 3; ++k)
        {
            const float d = ent->r.currentOrigin[k] - slot.pos[k];
            d2 += d * d;
        }
        if (d2 > slot.radiusSqr)
            continue;
        ent->last_timed_radius_damage = Q_ClampedSum(level.time, slot.rate);
        G_Damage(ent, nullptr, nullptr, zero, zero, slot.damage, DFLAGS_RADIUS, slot.mod, -1, HITLOC_NONE, 0,
                 0);
    }
    // With slots 0 and 3 live and a count of 6, the count becomes 4; the expired slots 1 and 2
    // stay in range.
    if (liveCount < g_timed_radius_damage_count)
        g_timed_radius_damage_count = liveCount;
}

void G_SaveTimedDamage(MemoryFile* memFile)
{
    WriteU32(memFile, static_cast<uint32_t>(g_timed_radius_damage_count));
    // Expired slots inside the range are written too, so each area returns to its own slot. The
    // word order here must match the indices in G_LoadTimedDamage.
    for (int i = 0; i < g_timed_radius_damage_count; ++i)
    {
        const TIMED_RADIUS_DAMAGE& slot = g_timed_radius_damage[i];
        const uint32_t words[RECORD_WORDS] = {FloatBits(slot.pos[0]),
                                              FloatBits(slot.pos[1]),
                                              FloatBits(slot.pos[2]),
                                              static_cast<uint32_t>(slot.life),
                                              FloatBits(slot.radiusSqr),
                                              static_cast<uint32_t>(slot.damage),
                                              static_cast<uint32_t>(slot.rate),
                                              static_cast<uint32_t>(slot.mod),
                                              static_cast<uint32_t>(slot.weapon)};
        for (uint32_t w : words)
            WriteU32(memFile, w);
    }
}

void G_LoadTimedDamage(MemoryFile* memFile)
{
    // Slots beyond the saved count must read as free, which a life of 0 ensures.
    std::memset(g_timed_radius_damage, 0, sizeof(g_timed_radius_damage));
    g_timed_radius_damage_count = 0;
    const uint32_t count = ReadU32(memFile);
    // The count is unsigned here, so a negative one in the save turns into a huge number and fails
    // the same test.
    if (count > MAX_TIMED_RADIUS_DAMAGE)
        Com_Error(ERR_DROP, "Load Game timed radius damage count %u is corrupt", count);
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t w[RECORD_WORDS];
        for (uint32_t& word : w)
            word = ReadU32(memFile);
        TIMED_RADIUS_DAMAGE& slot = g_timed_radius_damage[i];
        slot.pos[0] = BitsFloat(w[0]);
        slot.pos[1] = BitsFloat(w[1]);
        slot.pos[2] = BitsFloat(w[2]);
        // An absolute level time, so an area has its remaining time only if the level time is
        // restored as well.
        slot.life = static_cast<int>(w[3]);
        slot.radiusSqr = BitsFloat(w[4]);
        slot.damage = static_cast<int>(w[5]);
        slot.rate = static_cast<int>(w[6]);
        slot.mod = static_cast<int>(w[7]);
        slot.weapon = static_cast<int>(w[8]);
    }
    g_timed_radius_damage_count = static_cast<int>(count);
}

void G_ArchiveTimedDamage(MemoryFile* memFile)
{
    if (MemFile_IsWriting(memFile))
        G_SaveTimedDamage(memFile);
    else
        G_LoadTimedDamage(memFile);
}
