// Shots on the client: the HUD fixture with the server's bullet settings, a scripted world of walls
// across the x axis, bones placed where the test says on objects that carry the shot's tags, an impact
// table, impact sounds told apart by their alias names, and the local-entity pool the tracers fly in.
#pragma once

#include "hud_fixture.h"

#include "anim/anim.h"
#include "anim/dobj.h"
#include "cgame/cg_localents.h"
#include "client/cl_local.h"
#include "client/cl_main.h"
#include "core/com_dobj.h"
#include "core/q_angles.h"
#include "script/scr_memorytree.h"
#include "script/scr_stringlist.h"
#include "support/static_pools.h"

#include "bgame/bg_dvars.h"
#include "bgame/bg_public.h"
#include "cgame/cg_local.h"
#include "database/xasset.h"
#include "game_script/scr_const.h"
#include "hud/cg_bullets.h"
#include "hud/cg_weapon_fire_services.h"
#include "hud/hud_cgame.h"
#include "render/r_dpvs.h"
#include "server/sv_local.h"
#include "sound/snd_play.h"
#include "sound/sound.h"
#include "support/dobj_systems.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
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
        savedConst_ = StartDObjSystems();
        for (auto [field, name] : {std::pair{&scr_const.tag_flash, "tag_flash"},
                                   {&scr_const.tag_brass, "tag_brass"},
                                   {&scr_const.tag_knife_fx, "tag_knife_fx"}})
            *field = static_cast<uint16_t>(SL_GetString(name, 0, SCRIPTINSTANCE_SERVER));
        CG_InitLocalEntities(0);
        // One local client, as in a level played alone: every sound started is heard, repeats included.
        savedActive_ = clientUIActives[0].active;
        clientUIActives[0].active = true;
        for (int n = 0; n < SOUND_COUNT; ++n)
        {
            std::snprintf(s_soundNames[n], sizeof(s_soundNames[n]), "snd_%d", n);
            s_sounds[n] = snd_alias_t{};
            s_sounds[n].aliasName = s_soundNames[n];
            s_soundLists[n] = snd_alias_list_t{};
            s_soundLists[n].aliasName = s_soundNames[n];
            s_soundLists[n].head = &s_sounds[n];
            s_soundLists[n].count = 1;
        }
        sv_clientSideBullets = Dvar_RegisterBool("sv_clientSideBullets", true, 0x8, "");
        penetrationCount = Dvar_RegisterInt("penetrationCount", 2, 0, 5, 0x4, "Maximum number penetrations");
        fxfrustumCutoff = Dvar_RegisterFloat("fxfrustumCutoff", 1000.0f, 0.0f, 5000.0f, 0x4, "");
        s_walls = &walls_;
        s_segments = &segments_;
        pm_traceHook = WallTrace;
        CL_ResetSkeletonCache(0);
        // Local client 0's camera has no planes: no point is culled.
        dpvsGlob.views[0][0].frustumPlaneCount = 0;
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
        dpvsGlob.views[0][0].frustumPlaneCount = 0;
        sv_clientSideBullets = nullptr;
        penetrationCount = nullptr;
        fxfrustumCutoff = nullptr;
        cgMedia = cgMedia_t{};
        for (int i = 0; i < CG_MAX_ENTITIES; ++i)
            cg_entitiesArray[0][i] = centity_s{};
        clientUIActives[0].active = savedActive_;
        scr_const = savedConst_;
        Com_InitDObj(); // forget the objects this test made, so no later test frees them
        DObjShutdown();
        HudTest::TearDown();
    }

    enum SoundId
    {
        HIT_SOUND = 1,
        EXIT_SOUND = 2,
        LARGE_SOUND = 3,
        SOUND_COUNT = 16,
    };
    // Sound n is the alias list "snd_<n>" of one alias of that name.
    static snd_alias_list_t* Alias(int n) { return &s_soundLists[n]; }
    static FxEffectDef* Effect(int n) { return reinterpret_cast<FxEffectDef*>(&s_storage[64 + n]); }
    // The impact sounds started on the sound system, in order, as their ids.
    static std::vector<int> ImpactSounds()
    {
        std::vector<int> sounds;
        for (int i = 0; i < com_callTraceCount; ++i)
        {
            if (std::string(com_callTrace[i]) != "SND_PlaySoundAlias")
                continue;
            int n = -1;
            std::sscanf(com_callTraceArgs[i], "snd_%d", &n);
            sounds.push_back(n);
        }
        return sounds;
    }
    // The tracers flying in the local-entity pool, oldest first, as start and end points.
    static std::vector<std::vector<float>> Tracers()
    {
        std::vector<std::vector<float>> tracers;
        for (localEntity_s* le = cg_activeLocalEntities[0].prev; le != &cg_activeLocalEntities[0];
             le = le->prev)
        {
            if (le->leType != LE_MOVING_TRACER)
                continue;
            const float* from = le->pos.trBase;
            const float* velocity = le->pos.trDelta;
            const float speed =
                sqrtf(velocity[0] * velocity[0] + velocity[1] * velocity[1] + velocity[2] * velocity[2]);
            std::vector<float> t(from, from + 3);
            for (int i = 0; i < 3; ++i)
                t.push_back(from[i] + (speed != 0.0f ? velocity[i] / speed : 0.0f) * le->tracerClipDist);
            tracers.push_back(t);
        }
        return tracers;
    }
    // Gives the animated object of the handle one bone for each of the tags a shot looks up, all at the
    // object's origin, so that they lie where the entity (or for a view model's handle, the view model)
    // stands; an entity's object is in the snapshot.
    void Armed(int handle)
    {
        if (handle < CG_VIEWMODEL_HANDLE_BASE)
            cg_entitiesArray[0][handle].nextValid = 1;
        CL_ResetSkeletonCache(0);
        ArmedModel& m = armed_.emplace_back();
        m.names[0] = scr_const.tag_flash;
        m.names[1] = scr_const.tag_brass;
        m.names[2] = scr_const.tag_knife_fx;
        for (DObjAnimMat& base : m.base)
            base = DObjAnimMat{{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, 2};
        m.model.name = "armed";
        m.model.numBones = 3;
        m.model.numRootBones = 3;
        m.model.boneNames = m.names;
        m.model.baseMat = m.base;
        m.model.partClassification = m.classes;
        m.model.boneInfo = m.info;
        m.model.collModelSource = -1;
        m.list = {&m.model, 0, false};
        ASSERT_NE(Com_ClientDObjCreate(&m.list, 1, nullptr, handle, 0), nullptr);
    }
    // Puts the armed object of the handle where `bone_` says; its skeleton is computed afresh.
    void PlaceArmed(int handle)
    {
        cpose_t* pose =
            handle < CG_VIEWMODEL_HANDLE_BASE ? &cg_entitiesArray[0][handle].pose : &cg().viewModelPose;
        for (int i = 0; i < 3; ++i)
            pose->origin[i] = bone_.origin[i];
        AxisToAngles(bone_.axis, pose->angles);
        CL_ResetSkeletonCache(0);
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
    struct ArmedModel
    {
        XModel model{};
        uint16_t names[3] = {};
        DObjAnimMat base[3]{};
        uint8_t classes[3] = {};
        XBoneInfo info[3]{};
        DObjModel_s list{};
    };
    std::deque<ArmedModel> armed_;
    scr_const_t savedConst_{};
    bool savedActive_ = false;
    static inline char s_storage[128];
    static inline char s_soundNames[SOUND_COUNT][8];
    static inline snd_alias_t s_sounds[SOUND_COUNT];
    static inline snd_alias_list_t s_soundLists[SOUND_COUNT];
    static inline std::vector<TestWall>* s_walls;
    static inline std::vector<std::vector<float>>* s_segments;
    float savedDepths_[PENETRATE_TYPE_COUNT][NUM_SURFACE_TYPES];
};
