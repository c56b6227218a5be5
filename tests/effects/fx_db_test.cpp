// Effect definitions as assets: a written set of definitions (a runner naming another effect, a trail, a
// choice of materials, a sound, impact marks, a light, emission and a name no zone holds) loads back field
// by field and writes again to the same bytes; the records the effects system would trust are refused
// with the effect and the field named.
#include "support/fastfile_support.h"

#include "database/database.h"
#include "database/db_fields.h"
#include "effects/fx_system.h"
#include "effects/fx_test_defs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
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

void PutU32(std::vector<uint8_t>& content, size_t at, uint32_t v)
{
    for (int b = 0; b < 4; ++b)
        content[at + b] = (uint8_t)(v >> (24 - 8 * b));
}

// The content's stored bytes of a record located by a unique 4-byte value at its offset.
size_t Locate(const std::vector<uint8_t>& content, uint32_t value, size_t offset)
{
    const uint8_t be[4] = {(uint8_t)(value >> 24), (uint8_t)(value >> 16), (uint8_t)(value >> 8),
                           (uint8_t)value};
    auto at = std::search(content.begin(), content.end(), be, be + 4);
    EXPECT_NE(at, content.end());
    EXPECT_EQ(std::search(at + 1, content.end(), be, be + 4), content.end()) << "not unique";
    return (size_t)(at - content.begin()) - offset;
}

class FxLoadTest : public DatabaseTest
{
  protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        set_ = std::make_unique<FxZoneSet>();
    }

    void Load(const std::vector<uint8_t>& content) { FF_LoadZoneBytes(FF_WrapFile(content), "z"); }

    static const FxEffectDef* Find(const char* name)
    {
        return DB_FindXAssetHeader(ASSET_TYPE_FX, name, false, 0).fx;
    }

    std::unique_ptr<FxZoneSet> set_;
};

TEST_F(FxLoadTest, AWrittenSetLoadsBackFieldByFieldAndWritesAgainToTheSameBytes)
{
    const std::vector<uint8_t> content = set_->Zone();
    Load(content);
    const FxEffectDef* inner = Find("fx/~inner");
    const FxEffectDef* runner = Find("fx/~runner");
    ASSERT_NE(inner, nullptr);
    ASSERT_NE(runner, nullptr);
    ASSERT_NE(inner, set_->inner.Def());

    EXPECT_EQ(inner->flags, FX_DEF_SAMPLE_LIGHTING);
    EXPECT_EQ(inner->totalSize, (int)INNER_MARK);
    EXPECT_EQ(inner->efPriority, 7);
    ASSERT_EQ(inner->elemDefCountOneShot, 1);
    const FxElemDef& s = inner->elemDefs[0];
    const FxElemDef& w = *set_->sprite;
    EXPECT_EQ(s.flags, w.flags);
    EXPECT_EQ(s.spawn.oneShot.count.base, 2);
    EXPECT_EQ(s.spawn.oneShot.count.amplitude, 3);
    EXPECT_EQ(s.spawnRange.amplitude, 500.0f);
    EXPECT_EQ(s.gravity.base, -0.5f);
    EXPECT_EQ(s.spawnOrigin[2].amplitude, 8.0f);
    EXPECT_EQ(s.lifeSpanMsec.base, 1000);
    EXPECT_EQ(memcmp(&s.atlas, &w.atlas, sizeof(s.atlas)), 0);
    EXPECT_EQ(s.atlas.entryCount, 8);
    EXPECT_EQ(s.windInfluence, 0.75f);
    EXPECT_EQ(memcmp(s.velSamples, set_->vel, sizeof(set_->vel)), 0);
    EXPECT_EQ(memcmp(s.visSamples, set_->vis, sizeof(set_->vis)), 0);
    EXPECT_STREQ(s.visuals.instance.material->info.name, "~fx_a");
    EXPECT_EQ(s.collMaxs[1], 3.0f);
    EXPECT_EQ(s.sortOrder, 5);
    EXPECT_EQ(s.lightingFrac, 200);
    EXPECT_EQ(s.useItemClip, 1);

    EXPECT_EQ(runner->msecLoopingLife, 2000);
    EXPECT_EQ(runner->elemDefCountLooping, 2);
    EXPECT_EQ(runner->elemDefCountOneShot, 5);
    EXPECT_EQ(runner->elemDefCountEmission, 1);
    const FxElemDef* e = runner->elemDefs;
    // Effects named by name are the loaded definitions; a name no zone holds is the fallback's copy.
    EXPECT_EQ(e[0].visuals.instance.effectDef.handle, inner);
    EXPECT_EQ(e[0].spawn.looping.intervalMsec, 250);
    EXPECT_EQ(e[0].spawn.looping.count, 4);
    ASSERT_NE(e[1].trailDef, nullptr);
    EXPECT_EQ(e[1].trailDef->splitDist, 16);
    EXPECT_EQ(e[1].trailDef->vertCount, 3);
    EXPECT_EQ(memcmp(e[1].trailDef->verts, set_->verts, sizeof(set_->verts)), 0);
    EXPECT_EQ(memcmp(e[1].trailDef->inds, set_->inds, sizeof(set_->inds)), 0);
    EXPECT_STREQ(e[2].visuals.array[0].material->info.name, "~fx_a");
    EXPECT_STREQ(e[2].visuals.array[1].material->info.name, "~fx_b");
    EXPECT_EQ(e[2].visuals.array[0].material, s.visuals.instance.material);
    EXPECT_EQ(e[2].effectOnDeath.handle, inner);
    ASSERT_NE(e[2].effectOnImpact.handle, nullptr);
    EXPECT_STREQ(e[2].effectOnImpact.handle->name, "fx/~absent");
    EXPECT_TRUE(DB_IsXAssetDefault(ASSET_TYPE_FX, "fx/~absent"));
    EXPECT_EQ(e[2].effectOnImpact.handle->elemDefs, Find("misc/missing_fx")->elemDefs);
    EXPECT_STREQ(e[3].visuals.instance.soundName, "~fx_sound");
    EXPECT_STREQ(e[4].visuals.markArray[0].materials[0]->info.name, "~fx_mark");
    EXPECT_EQ(e[4].visuals.markArray[0].materials[1], s.visuals.instance.material);
    EXPECT_EQ(e[5].visuals.instance.anonymous, nullptr);
    EXPECT_EQ(e[6].effectEmitted.handle, inner);
    EXPECT_EQ(e[6].emitDist.base, 20.0f);
    EXPECT_EQ(e[6].emitDistVariance.amplitude, 2.0f);
    EXPECT_EQ(e[7].elemType, FX_ELEM_TYPE_LINE);
    EXPECT_STREQ(e[7].visuals.instance.material->info.name, "~fx_b");

    FFZone again;
    for (const char* name : {"misc/missing_fx", "fx/~inner", "fx/~runner"})
        again.assets.push_back({ASSET_TYPE_FX, {.fx = const_cast<FxEffectDef*>(Find(name))}});
    EXPECT_EQ(FF_WriteInflated(again), content);
}

struct Refusal
{
    const char* what;
    std::function<void(FxZoneSet*)> spoil; // of the native records before they are written
    // Of the written content, for records the writer cannot make.
    std::function<void(std::vector<uint8_t>&)> patch;
    const char* message; // after "Fastfile for zone 'z' holds effect "
};

TEST_F(FxLoadTest, DefinitionsTheEffectsWouldTrustAreRefusedNamingEffectAndField)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Refusal refusals[] = {
        {"element type 12", [](FxZoneSet* s) { s->sprite->elemType = 12; }, nullptr,
         "'fx/~inner' with bad elemDefs[0].elemType."},
        {"a choice of two materials without its array",
         [](FxZoneSet* s) { s->chooses->visuals.array = nullptr; }, nullptr,
         "'fx/~runner' with bad elemDefs[2].visualCount."},
        {"a choice of two materials with none second", [](FxZoneSet* s) { s->choice[1].material = nullptr; },
         nullptr, "'fx/~runner' with bad elemDefs[2].visuals[1]."},
        {"a runner of no effect", [](FxZoneSet* s) { s->runs->visuals.instance.effectDef.handle = nullptr; },
         nullptr, "'fx/~runner' with bad elemDefs[0].visualCount."},
        {"impact marks without their array", [](FxZoneSet* s) { s->decal->visuals.markArray = nullptr; },
         nullptr, "'fx/~runner' with bad elemDefs[4].visualCount."},
        {"a velocity graph of no interval", [](FxZoneSet* s) { s->sprite->velIntervalCount = 0; }, nullptr,
         "'fx/~inner' with bad elemDefs[0].velIntervalCount."},
        {"a velocity graph without samples", [](FxZoneSet* s) { s->sprite->velSamples = nullptr; }, nullptr,
         "'fx/~inner' with bad elemDefs[0].velSamples."},
        {"a light without its visual states", [](FxZoneSet* s) { s->light->visSamples = nullptr; }, nullptr,
         "'fx/~runner' with bad elemDefs[5].visSamples."},
        {"an atlas of 65,536 columns", [](FxZoneSet* s) { s->sprite->atlas.colIndexBits = 16; }, nullptr,
         "'fx/~inner' with bad elemDefs[0].atlas.colIndexBits."},
        {"an atlas of 256 by 256",
         [](FxZoneSet* s) { s->sprite->atlas.colIndexBits = s->sprite->atlas.rowIndexBits = 8; }, nullptr,
         "'fx/~inner' with bad elemDefs[0].atlas.rowIndexBits."},
        {"a trail without its definition", [](FxZoneSet* s) { s->trails->trailDef = nullptr; }, nullptr,
         "'fx/~runner' with bad elemDefs[1].trailDef."},
        {"a trail split every 0 units", [](FxZoneSet* s) { s->trail.splitDist = 0; }, nullptr,
         "'fx/~runner' with bad elemDefs[1].trailDef.splitDist."},
        {"a trail index past its vertices", [](FxZoneSet* s) { s->inds[2] = 3; }, nullptr,
         "'fx/~runner' with bad elemDefs[1].trailDef.inds[2]."},
        {"trail indices counted without their array", [](FxZoneSet* s) { s->trail.inds = nullptr; }, nullptr,
         "'fx/~runner' with bad elemDefs[1].trailDef.inds."},
        // The count is refused before it sizes the vertices (the code says they follow).
        {"a trail of -1 vertices", nullptr,
         [](std::vector<uint8_t>& c) { PutU32(c, Locate(c, TRAIL_MARK, 0) + 12, 0xFFFFFFFF); },
         "'fx/~runner' with bad elemDefs[1].trailDef.vertCount."},
        {"a trail of -2 indices", nullptr,
         [](std::vector<uint8_t>& c) { PutU32(c, Locate(c, TRAIL_MARK, 0) + 20, 0xFFFFFFFE); },
         "'fx/~runner' with bad elemDefs[1].trailDef.indCount."},
        {"a gravity of NaN", [nan](FxZoneSet* s) { s->sprite->gravity.amplitude = nan; }, nullptr,
         "'fx/~inner' with bad elemDefs[0].gravity."},
        {"an infinite emission box", [inf](FxZoneSet* s) { s->emission->collMins[0] = -inf; }, nullptr,
         "'fx/~runner' with bad elemDefs[7].collMins."},
        {"an infinite velocity sample",
         [inf](FxZoneSet* s) { s->vel[1].world.totalDelta.amplitude[2] = inf; }, nullptr,
         "'fx/~inner' with bad elemDefs[0].velSamples[1]."},
        {"a visual state of NaN size", [nan](FxZoneSet* s) { s->vis[0].amplitude.size[1] = nan; }, nullptr,
         "'fx/~inner' with bad elemDefs[0].visSamples[0]."},
        {"a trail vertex of NaN", [nan](FxZoneSet* s) { s->verts[2].texCoord = nan; }, nullptr,
         "'fx/~runner' with bad elemDefs[1].trailDef.verts[2]."},
        {"effects emitted 0 units apart",
         [](FxZoneSet* s) {
             s->emitter->emitDist = {0.0f, 0.0f};
         },
         nullptr, "'fx/~runner' with bad elemDefs[6].emitDist."},
        {"effects emitted at a negative spacing",
         [](FxZoneSet* s) {
             s->emitter->emitDist = {-5.0f, 2.0f};
         },
         nullptr, "'fx/~runner' with bad elemDefs[6].emitDist."},
        {"a loop every 0 ms", [](FxZoneSet* s) { s->runs->spawn.looping.intervalMsec = 0; }, nullptr,
         "'fx/~runner' with bad elemDefs[0].spawn.looping.intervalMsec."},
        {"a loop every -10 ms", [](FxZoneSet* s) { s->trails->spawn.looping.intervalMsec = -10; }, nullptr,
         "'fx/~runner' with bad elemDefs[1].spawn.looping.intervalMsec."},
        {"elements counted without their array", nullptr,
         [](std::vector<uint8_t>& c) { PutU32(c, Locate(c, INNER_MARK, 8) + 32, 0); },
         "'fx/~inner' with bad elemDefs."},
        {"-1 one-shot elements", nullptr,
         [](std::vector<uint8_t>& c) { PutU32(c, Locate(c, RUNNER_MARK, 8) + 20, 0xFFFFFFFF); },
         "'fx/~runner' with bad elemDefCountOneShot."},
        {"-3 emission elements", nullptr,
         [](std::vector<uint8_t>& c) { PutU32(c, Locate(c, RUNNER_MARK, 8) + 24, 0xFFFFFFFD); },
         "'fx/~runner' with bad elemDefCountEmission."},
        {"-1 looping elements and no array", nullptr,
         [](std::vector<uint8_t>& c)
         {
             size_t def = Locate(c, INNER_MARK, 8);
             PutU32(c, def + 16, 0xFFFFFFFF);
             PutU32(c, def + 32, 0);
         },
         "'fx/~inner' with bad elemDefCountLooping."},
        {"257 elements", nullptr,
         [](std::vector<uint8_t>& c) { PutU32(c, Locate(c, RUNNER_MARK, 8) + 16, 251); },
         "'fx/~runner' with bad elemDefs."},
        {"a trail past the 128 a trail's index can name",
         [](FxZoneSet* s)
         {
             for (int i = 0; i < 126; ++i)
                 s->runner.AddLooping(FX_ELEM_TYPE_SOUND);
             FxElemDef& last = s->runner.AddLooping(FX_ELEM_TYPE_TRAIL);
             last.visSamples = s->vis;
             last.trailDef = &s->trail;
         },
         nullptr, "'fx/~runner' with bad elemDefs[128].elemType."},
    };
    for (const Refusal& r : refusals)
    {
        SCOPED_TRACE(r.what);
        TearDown();
        SetUp();
        if (r.spoil)
            r.spoil(set_.get());
        std::vector<uint8_t> content = set_->Zone();
        if (r.patch)
            r.patch(content);
        CaughtComError caught = CatchComError([&] { Load(content); });
        EXPECT_TRUE(caught.raised);
        EXPECT_EQ(caught.code, ERR_DROP);
        EXPECT_EQ(caught.message, std::string("Fastfile for zone 'z' holds effect ") + r.message);
    }
}
} // namespace
