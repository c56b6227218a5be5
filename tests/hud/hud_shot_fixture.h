// Shots on the client: the HUD fixture with the server's bullet settings, a scripted world of walls
// across the x axis, bones that are always found, an impact table and impact sounds told apart by address.
#pragma once

#include "hud_fixture.h"

#include "bgame/bg_dvars.h"
#include "bgame/bg_public.h"
#include "cgame/cg_local.h"
#include "database/xasset.h"
#include "game_script/scr_const.h"
#include "hud/cg_bullets.h"
#include "hud/cg_weapon_fire_services.h"
#include "hud/hud_cgame.h"
#include "server/sv_local.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

// A wall between two x planes: a trace entering it from either side hits the face it meets.
struct TestWall
{
    float x0;
    float x1;
    int surfaceFlags;
    int contents = 1;
    int hitId = ENTITYNUM_WORLD;
};

class ShotTest : public HudTest
{
  protected:
    void SetUp() override
    {
        HudTest::SetUp();
        BG_RegisterDvars();
        sv_clientSideBullets = Dvar_RegisterBool("sv_clientSideBullets", true, 0x8, "");
        penetrationCount = Dvar_RegisterInt("penetrationCount", 2, 0, 5, 0x4, "Maximum number penetrations");
        fxfrustumCutoff = Dvar_RegisterFloat("fxfrustumCutoff", 1000.0f, 0.0f, 5000.0f, 0x4, "");
        s_walls = &walls_;
        s_segments = &segments_;
        pm_traceHook = WallTrace;
        fx_testBoneOrientation = &bone_;
        r_testCullPoints = false;
        std::memcpy(savedDepths_, penetrationDepthTable, sizeof(savedDepths_));
        for (int s = 0; s < NUM_SURFACE_TYPES; ++s)
            penetrationDepthTable[PENETRATE_TYPE_SMALL][s] = 10.0f;
        penetrationDepthTable[PENETRATE_TYPE_SMALL][0] = 0.0f;

        // The rifle: small bullets that pierce a little.
        WeaponDef& rifle = defs_[W_RIFLE];
        rifle.weapType = WEAPTYPE_BULLET;
        rifle.impactType = IMPACT_TYPE_BULLET_SMALL;
        rifle.penetrateType = PENETRATE_TYPE_SMALL;
        rifle.damage = 40;
        for (int s = 0; s < CG_NUM_SURFACE_TYPES; ++s)
        {
            cgMedia.bulletHitSmallSound[s] = Alias(HIT_SOUND);
            cgMedia.bulletExitSmallSound[s] = Alias(EXIT_SOUND);
            cgMedia.bulletHitLargeSound[s] = Alias(LARGE_SOUND);
        }
        for (int kind = 0; kind < FX_IMPACT_KIND_COUNT; ++kind)
        {
            for (int s = 0; s < FX_IMPACT_SURFACE_COUNT; ++s)
                impacts_[kind].nonflesh[s] = Effect(kind);
            for (int f = 0; f < FX_IMPACT_FLESH_COUNT; ++f)
                impacts_[kind].flesh[f] = Effect(20 + f);
        }
        impactTable_.table = impacts_;
        cgMedia.fx = &impactTable_;
        cgMedia.fxNoBloodFleshHit = Effect(30);
        cgMedia.fxNonFatalHero = Effect(31);
        Com_ClearCallTrace();
    }
    void TearDown() override
    {
        std::memcpy(penetrationDepthTable, savedDepths_, sizeof(savedDepths_));
        pm_traceHook = nullptr;
        fx_testBoneOrientation = nullptr;
        r_testCullPoints = false;
        sv_clientSideBullets = nullptr;
        penetrationCount = nullptr;
        fxfrustumCutoff = nullptr;
        cgMedia = cgMedia_t{};
        for (int i = 0; i < CG_MAX_ENTITIES; ++i)
            cg_entitiesArray[0][i] = centity_s{};
        HudTest::TearDown();
    }

    enum SoundId
    {
        HIT_SOUND = 1,
        EXIT_SOUND = 2,
        LARGE_SOUND = 3,
    };
    static snd_alias_list_t* Alias(int n) { return reinterpret_cast<snd_alias_list_t*>(&s_storage[n]); }
    static FxEffectDef* Effect(int n) { return reinterpret_cast<FxEffectDef*>(&s_storage[64 + n]); }
    // The impact sounds played, in order, as their ids.
    static std::vector<int> ImpactSounds()
    {
        std::vector<int> sounds;
        for (int i = 0; i < com_callTraceCount; ++i)
        {
            if (std::string(com_callTrace[i]) != "CG_PlaySoundAlias")
                continue;
            void* alias = nullptr;
            int lc;
            int ent;
            std::sscanf(com_callTraceArgs[i], "%d %d %p", &lc, &ent, &alias);
            sounds.push_back(static_cast<int>(static_cast<char*>(alias) - s_storage));
        }
        return sounds;
    }
    // The arguments of each recorded call of the name.
    static std::vector<std::string> Args(const char* name)
    {
        std::vector<std::string> args;
        for (int i = 0; i < com_callTraceCount; ++i)
            if (std::string(com_callTrace[i]) == name)
                args.emplace_back(com_callTraceArgs[i]);
        return args;
    }
    // A bullet of the rifle from the origin along +x, fired by entity 20 (not the viewed player).
    BulletFireParams Bullet(float reach = 1000.0f) const
    {
        BulletFireParams bp{};
        bp.weaponEntIndex = ENTITYNUM_WORLD;
        bp.ignoreEntIndex = 20;
        bp.damageMultiplier = 1.0f;
        bp.dir[0] = 1.0f;
        bp.end[0] = reach;
        return bp;
    }
    centity_s* Shooter(int number = 20, int eType = ET_ACTOR)
    {
        centity_s* cent = &cg_entitiesArray[0][number];
        cent->nextState.number = number;
        cent->nextState.eType = eType;
        cent->pose.eType = static_cast<uint8_t>(eType);
        return cent;
    }

    static void WallTrace(trace_t* results, const float* start, const float*, const float*, const float* end,
                          int, int, const col_prim_t*, int)
    {
        s_segments->push_back({start[0], start[1], start[2], end[0], end[1], end[2]});
        *results = trace_t{};
        results->fraction = 1.0f;
        const float dx = end[0] - start[0];
        if (dx == 0.0f)
            return;
        for (const TestWall& wall : *s_walls)
        {
            const float face = dx > 0.0f ? wall.x0 : wall.x1;
            const bool crosses =
                dx > 0.0f ? start[0] < face && face <= end[0] : start[0] > face && face >= end[0];
            if (!crosses)
                continue;
            const float fraction = (face - start[0]) / dx;
            if (fraction >= results->fraction)
                continue;
            results->fraction = fraction;
            results->normal[0] = dx > 0.0f ? -1.0f : 1.0f;
            results->normal[1] = results->normal[2] = 0.0f;
            results->surfaceFlags = wall.surfaceFlags;
            results->contents = wall.contents;
            results->hitType = TRACE_HITTYPE_ENTITY;
            results->hitId = static_cast<uint16_t>(wall.hitId);
        }
    }

    std::vector<TestWall> walls_;
    std::vector<std::vector<float>> segments_;
    orientation_t bone_{{0.0f, 0.0f, 0.0f}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    FxImpactEntry impacts_[FX_IMPACT_KIND_COUNT]{};
    FxImpactTable impactTable_{};

  private:
    static inline char s_storage[128];
    static inline std::vector<TestWall>* s_walls;
    static inline std::vector<std::vector<float>>* s_segments;
    float savedDepths_[PENETRATE_TYPE_COUNT][NUM_SURFACE_TYPES];
};
