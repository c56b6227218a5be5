// A set of effect definitions as a zone holds them, for the loader's suite and the effect-zone fuzz
// target: the disc's fallback, an inner effect (a sprite with samples, an atlas and a velocity graph) and
// a runner effect (a runner of the inner one, a trail, a choice of two materials dying into the inner one
// and hitting a name no zone holds, a sound, impact marks, a light, a sprite emitting the inner one and an
// emission line), with everything they point to.
#pragma once

#include "database/xasset.h"
#include "effects/fx_test_defs.h"
#include "tools/ff_writer.h"

#include <cstdint>
#include <vector>

constexpr uint32_t INNER_MARK = 0x0F0E0001;  // the inner effect's totalSize
constexpr uint32_t RUNNER_MARK = 0x0F0E0002; // the runner effect's totalSize
constexpr uint32_t TRAIL_MARK = 0x00051C07;  // the trail's scrollTimeMsec

// Three effects, the first the disc's fallback; everything the effects' elements point to.
struct FxZoneSet
{
    Material materials[3]{};
    FxElemVelStateSample vel[2]{};
    FxElemVisStateSample vis[2]{};
    FxTrailVertex verts[3]{};
    uint16_t inds[3] = {0, 2, 1};
    FxTrailDef trail{};
    FxElemVisuals choice[2]{};
    FxElemMarkVisuals marks[1]{};
    TestEffectDef missing{"misc/missing_fx"};
    TestEffectDef inner{"fx/~inner"};
    TestEffectDef runner{"fx/~runner"};
    TestEffectDef absent{"fx/~absent"}; // named by the runner, in no zone
    FxElemDef* sprite;                  // inner's one-shot sprite: samples, atlas, velocity graph
    FxElemDef* runs;                    // runner's looping runner of inner
    FxElemDef* trails;                  // runner's looping trail
    FxElemDef* chooses;                 // runner's one-shot sprite of two materials, dying into inner
    FxElemDef* sound;                   // runner's one-shot sound
    FxElemDef* decal;                   // runner's one-shot impact mark
    FxElemDef* light;                   // runner's one-shot omni light
    FxElemDef* emitter;                 // runner's one-shot sprite emitting inner
    FxElemDef* emission;                // runner's emission sprite

    FxZoneSet()
    {
        const char* names[3] = {"~fx_a", "~fx_b", "~fx_mark"};
        for (int i = 0; i < 3; ++i)
        {
            materials[i].info.name = names[i];
            materials[i].info.textureAtlasRowCount = 1;
            materials[i].info.textureAtlasColumnCount = 1;
        }
        float* v = (float*)vel;
        for (int i = 0; i < 48; ++i)
            v[i] = 0.25f * (float)i - 3.0f;
        for (int i = 0; i < 2; ++i)
        {
            vis[i].base = {{255, 128, (uint8_t)(64 * i), 200}, 0.5f, 1.5f, {8.0f + (float)i, 4.0f}, 1.0f};
            vis[i].amplitude = {{10, 20, 30, 40}, 0.125f, 0.0f, {2.0f, 2.0f}, 0.25f};
        }
        for (int i = 0; i < 3; ++i)
            verts[i] = {{(float)i, -1.0f}, {0.0f, 1.0f}, 0.5f * (float)i};
        trail = {(int)TRAIL_MARK, 64, 16, 3, verts, 3, inds};
        choice[0].material = &materials[0];
        choice[1].material = &materials[1];
        marks[0].materials[0] = &materials[2];
        marks[0].materials[1] = &materials[0];

        sprite = &inner.AddOneShot(FX_ELEM_TYPE_SPRITE_BILLBOARD, 2, 3);
        sprite->flags = FX_ELEM_USE_VELOCITY_LOCAL | FX_ELEM_RUN_RELATIVE_TO_SPAWN;
        sprite->spawnRange = {10.0f, 500.0f};
        sprite->gravity = {-0.5f, 0.25f};
        sprite->spawnOrigin[2] = {4.0f, 8.0f};
        sprite->atlas = {8, 1, 30, 2, 2, 1, 8};
        sprite->windInfluence = 0.75f;
        sprite->velIntervalCount = 1;
        sprite->velSamples = vel;
        sprite->visStateIntervalCount = 1;
        sprite->visSamples = vis;
        sprite->visualCount = 1;
        sprite->visuals.instance.material = &materials[0];
        sprite->collMaxs[1] = 3.0f;
        sprite->sortOrder = 5;
        sprite->lightingFrac = 200;
        sprite->useItemClip = 1;
        inner.Flags(FX_DEF_SAMPLE_LIGHTING).Priority(7);

        runs = &runner.AddLooping(FX_ELEM_TYPE_RUNNER, 250, 4);
        runs->flags = FX_ELEM_RUNNER_USES_RAND_ROT;
        runs->visualCount = 1;
        runs->visuals.instance.effectDef.handle = inner.Def();
        trails = &runner.AddLooping(FX_ELEM_TYPE_TRAIL, 50);
        trails->visStateIntervalCount = 0;
        trails->visSamples = vis;
        trails->visualCount = 1;
        trails->visuals.instance.material = &materials[1];
        trails->trailDef = &trail;
        chooses = &runner.AddOneShot(FX_ELEM_TYPE_SPRITE_ORIENTED);
        chooses->visSamples = vis;
        chooses->visualCount = 2;
        chooses->visuals.array = choice;
        chooses->effectOnDeath.handle = inner.Def();
        chooses->effectOnImpact.handle = absent.Def();
        sound = &runner.AddOneShot(FX_ELEM_TYPE_SOUND);
        sound->visualCount = 1;
        sound->visuals.instance.soundName = "~fx_sound";
        decal = &runner.AddOneShot(FX_ELEM_TYPE_DECAL);
        decal->visualCount = 1;
        decal->visuals.markArray = marks;
        light = &runner.AddOneShot(FX_ELEM_TYPE_OMNI_LIGHT);
        light->visSamples = vis;
        light->visualCount = 1;
        emitter = &runner.AddOneShot(FX_ELEM_TYPE_SPRITE_BILLBOARD);
        emitter->visSamples = vis;
        emitter->effectEmitted.handle = inner.Def();
        emitter->emitDist = {20.0f, 5.0f};
        emitter->emitDistVariance = {1.0f, 2.0f};
        emission = &runner.AddEmission(FX_ELEM_TYPE_LINE, 2);
        emission->visSamples = vis;
        emission->visualCount = 1;
        emission->visuals.instance.material = &materials[1];
        runner.LoopingLife(2000).Priority(3);
    }

    std::vector<uint8_t> Zone()
    {
        FxEffectDef* defs[3] = {missing.Def(), inner.Def(), runner.Def()};
        defs[1]->totalSize = (int)INNER_MARK;
        defs[2]->totalSize = (int)RUNNER_MARK;
        FFZone zone;
        for (FxEffectDef* def : defs)
            zone.assets.push_back({ASSET_TYPE_FX, {.fx = def}});
        return FF_WriteInflated(zone);
    }
};
