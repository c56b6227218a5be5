// Impact sounds and effects of physics contacts, told by the sounds started and the effects played: the
// pair sound table and its fall-backs, the intensity limit and the hardest contact, the silence window of
// both bodies, flesh, the effect chosen by surface priority, the per-pass limits and the range check.
#include "game_physics/phys_impact.h"

#include "support/cg_arrays.h"
#include "support/fastfile_support.h"

#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "client/cl_local.h"
#include "core/call_trace.h"
#include "core/dvar.h"
#include "database/database.h"
#include "database/xasset.h"
#include "effects/fx_types.h"
#include "game_physics/phys_geom.h"
#include "game_physics/phys_object.h"
#include "game_physics/phys_world.h"
#include "physics/phys_broad_phase.h"
#include "physics/physics_system.h"
#include "physics/rbc_contact.h"
#include "physics/rigid_body.h"
#include "script/scr_stringlist.h"
#include "sound/snd_alias.h"
#include "sound/snd_play.h"
#include "sound/snd_sound_file.h"
#include "sound/sound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

namespace
{
// Material surface types the cases use.
constexpr int CONCRETE = 5;
constexpr int FLESH = 7;
constexpr int GLASS = 9;
constexpr int METAL = 13;
constexpr int WATER = 20;
constexpr int WOOD = 21;
constexpr int PLAYER = 29;

constexpr int CG_TIME = 4321;

// One contact record of a constraint: its normal (from body 1 toward body 2) and the two bodies' offsets.
struct Point
{
    math::Dir3 normal;
    math::Dir3 r1;
    math::Dir3 r2;
};

// An effect played: which surface's effect of the impact row, when and where.
struct Played
{
    int surface;
    int time;
    float origin[3];
};

class PhysImpactTest : public DatabaseTest
{
  protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // Each pair looked up and missing leaves its name in the server's string table: a table of its
        // own, whatever the suite's other tests did to the memory tree under it.
        SL_Init(SCRIPTINSTANCE_SERVER);
        cg_mature = Dvar_RegisterBool("cg_mature", true, 0x800, "");
        savedMaxLocalClients_ = cl_maxLocalClients;
        savedActive_ = clientUIActives[0].active;
        // One local client, active, looking from the origin.
        cl_maxLocalClients = 1;
        clientUIActives[0].active = true;
        cgArray = arrays_.cg.get();
        cgArray->time = CG_TIME;
        for (int s = 0; s < FX_IMPACT_SURFACE_COUNT; ++s)
            rows_[PHYS_IMPACT_FX_ROW].nonflesh[s] = &effects_[s];
        impactTable_.table = rows_;
        cgMedia.fx = &impactTable_;
        file_.type = SAT_STREAMED;
        file_.exists = 1;
        file_.u.streamSnd.filename.info.raw.dir = "sound";
        file_.u.streamSnd.filename.info.raw.name = "thud";
        heap_.set(buffer_, sizeof(buffer_));
        preset_.name = "impact";
        preset_.mass = 1.0f;
        preset_.friction = 0.5f;
        preset_.bounce = 0.1f;
    }
    void TearDown() override
    {
        for (user_rigid_body* body : kinematic_)
            phys_sys::destroy(body);
        if (physGlob)
        {
            Dvar_SetBoolByName("phys_impact_fx", true);
            Dvar_SetIntByName("phys_impact_max_sfx_per_frame", 10);
            Dvar_SetIntByName("phys_impact_max_pfx_per_frame", 10);
        }
        Phys_ResetForTest();
        cgMedia = cgMedia_t{};
        clientUIActives[0].active = savedActive_;
        cl_maxLocalClients = savedMaxLocalClients_;
        Com_ResetListCache();
        DatabaseTest::TearDown();
    }

    // A zone of the sound default and one alias list of each name, loaded in place of whatever was, and
    // the physics started on it, which looks its pair sounds up.
    void Start(const std::vector<std::string>& names)
    {
        // The physics arena is kept from test to test unless the database's reset gives its memory back.
        Phys_ResetForTest();
        DB_ResetZonesForTest();
        DB_ResetRegistryForTest();
        DB_MemResetForTest();
        Phys_ResetForTest();
        Com_ResetListCache();
        std::deque<std::string> storedNames;
        std::deque<snd_alias_t> aliases;
        std::deque<snd_alias_list_t> lists;
        FFZone zone;
        std::vector<std::string> all = {"null"};
        all.insert(all.end(), names.begin(), names.end());
        for (const std::string& name : all)
        {
            const char* stored = storedNames.emplace_back(name).c_str();
            snd_alias_t& alias = aliases.emplace_back();
            alias.aliasName = stored;
            alias.aliasNameHash = static_cast<int>(DB_HashName(stored));
            alias.soundFile = &file_;
            alias.randomizeType = SND_RANDOMIZE_INSTANCE;
            lists.push_back({stored, &alias, 1});
            zone.assets.push_back({ASSET_TYPE_SOUND, {.sound = &lists.back()}});
        }
        FF_LoadZoneBytes(FF_WriteZone(zone), "impacts", 1);
        Phys_Init();
        Com_ClearCallTrace();
    }

    // A box of that surface type, made as the game makes objects; it sounds only once a snapshot pass has
    // found it in range, which `inRange` runs.
    int Object(int surfaceType, const float* pos, bool inRange = true, const float* quat = nullptr)
    {
        static const float identity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        const float mins[3] = {-5.0f, -5.0f, -5.0f};
        const float maxs[3] = {5.0f, 5.0f, 5.0f};
        const float still[3] = {};
        const int h = Phys_ObjCreate(PHYS_WORLD_ENTITIES, pos, quat ? quat : identity, still, &preset_,
                                     create_aabb_gjk_geom(mins, maxs, nextId_++, surfaceType, false), -1);
        EXPECT_NE(h, 0);
        if (inRange)
            Phys_BodyGrabSnapshotFerrox(Record(h), 0.016f);
        return h;
    }
    int Object(int surfaceType, float x = 0.0f, float y = 0.0f, float z = 100.0f)
    {
        const float pos[3] = {x, y, z};
        return Object(surfaceType, pos);
    }
    static PhysObjUserData& Record(int h) { return *Phys_GetUserData(h); }
    static rigid_body* Body(int h) { return Record(h).body; }
    static rigid_body* World() { return phys_sys::get_environment_rigid_body(); }
    // A client entity's moving body: kinematic, without an object record.
    rigid_body* Kinematic()
    {
        user_rigid_body* body = phys_sys::create_user_rigid_body(1);
        EXPECT_NE(body, nullptr);
        body->m_userdata = nullptr;
        body->m_dictator_mat = PHYS_IDENTITY_MATRIX;
        body->set(&body->m_dictator_mat);
        kinematic_.push_back(body);
        return body;
    }
    // An environment entry of that surface type for contacts to touch.
    broad_phase_info* Entry(int surfaceType)
    {
        broad_phase_info& e = entries_.emplace_back();
        e.m_surface_type = surfaceType;
        return &e;
    }

    // Posts this pass's contact records of the pair, in the given order; the constraint is made on first
    // use, so constraints are listed newest first.
    void Contact(rigid_body* b1, rigid_body* b2, const std::vector<Point>& points,
                 broad_phase_info* touched = nullptr)
    {
        rigid_body_constraint_contact* c = phys_sys::create_rbc_contact(b1, b2, 0);
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(c->b1, b1);
        for (auto p = points.rbegin(); p != points.rend(); ++p)
        {
            contact_point_info* cpi = contact_point_info::create_cpi(1, &heap_);
            ASSERT_NE(cpi, nullptr);
            cpi->m_normal = p->normal;
            cpi->m_list_b1_r_loc[0] = p->r1;
            cpi->m_list_b2_r_loc[0] = p->r2;
            cpi->m_rb2_entity = touched;
            c->m_list_contact_point_info_buffer_1.push_front(cpi);
        }
    }
    // Body 1 coming down onto body 2 at that speed, touching at (0, 0, 10) of body 2.
    void Landing(rigid_body* b1, rigid_body* b2, float speed, broad_phase_info* touched = nullptr)
    {
        b1->m_t_vel = math::Dir3(0.0f, 0.0f, -speed);
        Contact(b1, b2, {{math::Dir3(0.0f, 0.0f, -1.0f), math::Dir3(0.0f, 0.0f, -5.0f), math::Dir3(0.0f, 0.0f, 10.0f)}},
                touched);
    }
    // A new pass: the records of every constraint are dropped and the recordings cleared.
    static void NextPass()
    {
        for (rigid_body_constraint_contact* c : g_physics_system->m_list_rbc_contact)
            c->m_list_contact_point_info_buffer_1.m_first = nullptr;
        Com_ClearCallTrace();
    }

    // The aliases started, in order.
    static std::vector<std::string> Sounds()
    {
        std::vector<std::string> names;
        for (const std::string& args : TracedCallArgs("SND_PlaySoundAlias"))
            names.push_back(args.substr(0, args.find(' ')));
        return names;
    }
    std::vector<Played> Effects() const
    {
        std::vector<Played> played;
        for (const std::string& args : TracedCallArgs("FX_PlayOrientedEffect"))
        {
            void* def = nullptr;
            Played p{};
            std::sscanf(args.c_str(), "%p %d %g %g %g", &def, &p.time, &p.origin[0], &p.origin[1], &p.origin[2]);
            p.surface = static_cast<int>(static_cast<const FxEffectDef*>(def) - effects_);
            played.push_back(p);
        }
        return played;
    }
    std::vector<int> EffectSurfaces() const
    {
        std::vector<int> surfaces;
        for (const Played& p : Effects())
            surfaces.push_back(p.surface);
        return surfaces;
    }

    CgArrays arrays_;
    FxEffectDef effects_[FX_IMPACT_SURFACE_COUNT] = {};
    FxImpactEntry rows_[FX_IMPACT_KIND_COUNT] = {};
    FxImpactTable impactTable_{};
    SoundFile file_ = {};
    PhysPreset preset_{};
    std::deque<broad_phase_info> entries_;
    std::vector<user_rigid_body*> kinematic_;
    alignas(16) char buffer_[16384];
    phys_memory_heap heap_;
    unsigned int nextId_ = 1;
    int savedMaxLocalClients_ = 0;
    bool savedActive_ = false;
};

TEST_F(PhysImpactTest, PairSoundsAreLookedUpInEitherOrderAndShareOneSlot)
{
    Start({"impact_default", "impact_metal_wood", "impact_glass_hard", "impact_hard_hard", "impact_soft_flesh",
           "impact_flesh_soft"});
    struct Case
    {
        Phys_SurfaceType a;
        Phys_SurfaceType b;
        const char* alias;
    };
    const Case cases[] = {
        {EFFECT_SURF_TYPE_METAL, EFFECT_SURF_TYPE_WOOD, "impact_metal_wood"},
        {EFFECT_SURF_TYPE_WOOD, EFFECT_SURF_TYPE_METAL, "impact_metal_wood"},
        {EFFECT_SURF_TYPE_HARD, EFFECT_SURF_TYPE_GLASS, "impact_glass_hard"}, // only the swapped name exists
        {EFFECT_SURF_TYPE_GLASS, EFFECT_SURF_TYPE_HARD, "impact_glass_hard"},
        {EFFECT_SURF_TYPE_HARD, EFFECT_SURF_TYPE_HARD, "impact_hard_hard"},
        {EFFECT_SURF_TYPE_FLESH, EFFECT_SURF_TYPE_SOFT, "impact_soft_flesh"}, // both exist: table order wins
        {EFFECT_SURF_TYPE_SOFT, EFFECT_SURF_TYPE_WATER, "impact_default"},
    };
    for (const Case& c : cases)
    {
        const snd_alias_list_t* alias = Phys_GetSoundAliasForImpact(c.a, c.b);
        ASSERT_NE(alias, nullptr) << c.alias;
        EXPECT_STREQ(alias->aliasName, c.alias) << c.a << " " << c.b;
    }

    // Every unordered pair has a slot of its own, the same for both orders.
    std::vector<int> owner(PHYS_IMPACT_SOUND_PAIRS, -1);
    for (int a = 0; a < EFFECT_SURF_TYPE_COUNT; ++a)
    {
        for (int b = 0; b < EFFECT_SURF_TYPE_COUNT; ++b)
        {
            const int i = Phys_GetSoundAliasIndex(static_cast<Phys_SurfaceType>(a), static_cast<Phys_SurfaceType>(b));
            ASSERT_GE(i, 0);
            ASSERT_LT(i, PHYS_IMPACT_SOUND_PAIRS);
            const int pair = a < b ? a * EFFECT_SURF_TYPE_COUNT + b : b * EFFECT_SURF_TYPE_COUNT + a;
            if (owner[static_cast<size_t>(i)] < 0)
                owner[static_cast<size_t>(i)] = pair;
            EXPECT_EQ(owner[static_cast<size_t>(i)], pair) << a << " " << b;
        }
    }
}

TEST_F(PhysImpactTest, AMissingPairFallsBackToTheDefaultThenToTheBodyFallAndElseIsSilent)
{
    struct Case
    {
        std::vector<std::string> loaded;
        const char* alias; // of every pair; null: silent
    };
    const Case cases[] = {
        {{"impact_default", "bodyfall_asphalt_large"}, "impact_default"},
        {{"bodyfall_asphalt_large"}, "bodyfall_asphalt_large"},
        {{}, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.alias ? c.alias : "none");
        Start(c.loaded);
        const snd_alias_list_t* alias = Phys_GetSoundAliasForImpact(EFFECT_SURF_TYPE_WOOD, EFFECT_SURF_TYPE_HARD);
        EXPECT_STREQ(alias ? alias->aliasName : nullptr, c.alias);

        // A silent pair still shows its effect: wood's, of priority 5000 against concrete's 9000.
        const int h = Object(WOOD);
        Landing(Body(h), World(), 100.0f, Entry(CONCRETE));
        Phys_EffectsProcess();
        EXPECT_EQ(Sounds(), c.alias ? std::vector<std::string>{c.alias} : std::vector<std::string>{});
        EXPECT_EQ(EffectSurfaces(), std::vector<int>{WOOD});
        entries_.clear();
    }
}

TEST_F(PhysImpactTest, OnlyAContactAboveTheIntensityLimitPlaysAndRestartsTheWindow)
{
    Start({"impact_wood_hard"});
    struct Case
    {
        float speed;
        bool plays;
    };
    const Case cases[] = {
        {50.0f, false},
        {std::nextafter(50.0f, 100.0f), true},
        {400.0f, true},
        {0.0f, false},
        {-400.0f, false}, // moving apart
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.speed);
        NextPass();
        const int h = Object(WOOD);
        const float before = Record(h).m_time_since_last_event;
        Landing(Body(h), World(), c.speed, Entry(CONCRETE));
        Phys_EffectsProcess();
        EXPECT_EQ(Sounds().size(), c.plays ? 1u : 0u);
        EXPECT_EQ(Effects().size(), c.plays ? 1u : 0u);
        EXPECT_EQ(Record(h).m_time_since_last_event, c.plays ? 0.0f : before);
    }
}

TEST_F(PhysImpactTest, TheHardestContactOfAConstraintPlaysAtItsPointOnTheSecondBody)
{
    Start({"impact_wood_metal"});
    const math::Dir3 down(0.0f, 0.0f, -1.0f);
    const math::Dir3 zero(0.0f, 0.0f, 0.0f);
    struct Case
    {
        const char* name;
        math::Dir3 velocity;
        math::Dir3 spin1;
        math::Dir3 spin2;
        std::vector<Point> points;
        bool plays;
        float at[3]; // the played point
    };
    const Case cases[] = {
        {"the faster closing record",
         math::Dir3(0.0f, 0.0f, -80.0f),
         zero,
         zero,
         {{math::Dir3(0.0f, 0.6f, -0.8f), zero, math::Dir3(1.0f, 0.0f, 0.0f)},
          {down, zero, math::Dir3(0.0f, 2.0f, 0.0f)}},
         true,
         {98.0f, 0.0f, 0.0f}},
        {"the first of equals",
         math::Dir3(0.0f, 0.0f, -80.0f),
         zero,
         zero,
         {{down, zero, math::Dir3(1.0f, 0.0f, 0.0f)}, {down, zero, math::Dir3(0.0f, 2.0f, 0.0f)}},
         true,
         {100.0f, 1.0f, 0.0f}},
        // A spinning body's point moves as w x r with r its offset turned into the world, as the solver
        // moves it: body 1's offset (10, 0, 0) is the world's (0, 10, 0), and at 10 about z it moves at
        // (-100, 0, 0).
        {"body 1's spin closing at its offset turned into the world",
         zero,
         math::Dir3(0.0f, 0.0f, 10.0f),
         zero,
         {{math::Dir3(-1.0f, 0.0f, 0.0f), math::Dir3(10.0f, 0.0f, 0.0f), math::Dir3(0.0f, 0.0f, 3.0f)}},
         true,
         {100.0f, 0.0f, 3.0f}},
        {"body 1's spin opening",
         zero,
         math::Dir3(0.0f, 0.0f, 10.0f),
         zero,
         {{math::Dir3(1.0f, 0.0f, 0.0f), math::Dir3(10.0f, 0.0f, 0.0f), math::Dir3(0.0f, 0.0f, 3.0f)}},
         false,
         {}},
        // Across the point's motion nothing closes, however fast it spins.
        {"body 1's spin sliding past",
         zero,
         math::Dir3(0.0f, 0.0f, 10.0f),
         zero,
         {{math::Dir3(0.0f, -1.0f, 0.0f), math::Dir3(10.0f, 0.0f, 0.0f), math::Dir3(0.0f, 0.0f, 3.0f)}},
         false,
         {}},
        // Body 2's offset (10, 0, 0) is the world's (0, 10, 0) too: spinning at 10 about z it recedes from
        // body 1 along -x, which closes along +x.
        {"body 2's spin closing",
         zero,
         zero,
         math::Dir3(0.0f, 0.0f, 10.0f),
         {{math::Dir3(1.0f, 0.0f, 0.0f), zero, math::Dir3(10.0f, 0.0f, 0.0f)}},
         true,
         {100.0f, 10.0f, 0.0f}},
    };
    // Both bodies are turned a quarter about z: their x axes are the world's y. Body 2 stands at
    // (100, 0, 0).
    const float turned[4] = {0.0f, 0.0f, std::sqrt(0.5f), std::sqrt(0.5f)};
    const float at[3] = {100.0f, 0.0f, 0.0f};
    const float above[3] = {0.0f, 0.0f, 100.0f};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NextPass();
        const int h1 = Object(WOOD, above, true, turned);
        const int h2 = Object(METAL, at, true, turned);
        Body(h1)->m_t_vel = c.velocity;
        Body(h1)->m_a_vel = c.spin1;
        Body(h2)->m_a_vel = c.spin2;
        Contact(Body(h1), Body(h2), c.points);
        Phys_EffectsProcess();
        EXPECT_EQ(Sounds(), c.plays ? std::vector<std::string>{"impact_wood_metal"} : std::vector<std::string>{});
        const std::vector<Played> played = Effects();
        ASSERT_EQ(played.size(), c.plays ? 1u : 0u);
        if (!c.plays)
            continue;
        // Of wood (5000) and metal (7000) the wood shows, at the client game's time.
        EXPECT_EQ(played[0].surface, WOOD);
        EXPECT_EQ(played[0].time, CG_TIME);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(played[0].origin[i], c.at[i], 1e-3f) << i;
    }
}

TEST_F(PhysImpactTest, AnImpactSilencesBothBodiesForTheWindowOfSimulatedTime)
{
    Start({"impact_metal_wood", "impact_wood_hard", "impact_metal_hard"});
    const int a = Object(WOOD);
    const int b = Object(METAL, 0.0f, 0.0f, 80.0f);
    Landing(Body(a), Body(b), 100.0f);
    Phys_EffectsProcess();
    EXPECT_EQ(Sounds(), std::vector<std::string>{"impact_metal_wood"});
    EXPECT_EQ(Record(a).m_time_since_last_event, 0.0f);
    EXPECT_EQ(Record(b).m_time_since_last_event, 0.0f);

    // Each body as the first of a new hit on the world, as the snapshot passes advance their windows.
    struct Step
    {
        float dt;
        bool plays;
    };
    // Three passes of 0.1 s reach the window exactly; it ends when they pass it.
    ASSERT_EQ(0.1f + 0.1f + 0.1f, 0.3f);
    const Step steps[] = {{0.0f, false}, {0.1f, false}, {0.1f, false}, {0.1f, false}, {0.001f, true}};
    float elapsed = 0.0f;
    for (const Step& s : steps)
    {
        if (s.dt > 0.0f)
        {
            Phys_BodyGrabSnapshotFerrox(Record(a), s.dt);
            Phys_BodyGrabSnapshotFerrox(Record(b), s.dt);
            elapsed += s.dt;
        }
        SCOPED_TRACE(elapsed);
        ASSERT_EQ(Record(a).m_time_since_last_event, elapsed);
        NextPass();
        Landing(Body(a), World(), 100.0f, Entry(CONCRETE));
        Landing(Body(b), World(), 100.0f, Entry(CONCRETE));
        Phys_EffectsProcess();
        const std::vector<std::string> both = {"impact_metal_hard", "impact_wood_hard"};
        EXPECT_EQ(Sounds(), s.plays ? both : std::vector<std::string>{});
    }
}

TEST_F(PhysImpactTest, FleshOnObjectsAndMovingEntitiesIsSilentButRestartsItsWindow)
{
    Start({"impact_hard_flesh", "impact_wood_flesh"});
    enum Other
    {
        OBJECT,
        MOVING_ENTITY,
        WORLD
    };
    struct Case
    {
        const char* name;
        int first;
        Other other;
        const char* sound; // null: neither sound nor effect
        bool secondRestarts;
    };
    const Case cases[] = {
        {"flesh on an object", FLESH, OBJECT, nullptr, false},
        {"flesh on a moving entity", FLESH, MOVING_ENTITY, nullptr, false},
        {"flesh on the world", FLESH, WORLD, "impact_hard_flesh", false},
        {"wood on a flesh object", WOOD, OBJECT, "impact_wood_flesh", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NextPass();
        const int h = Object(c.first);
        const int other = Object(c.first == FLESH ? WOOD : FLESH, 0.0f, 0.0f, 80.0f);
        const float otherBefore = Record(other).m_time_since_last_event;
        rigid_body* b2 = c.other == OBJECT ? Body(other) : c.other == MOVING_ENTITY ? Kinematic() : World();
        Landing(Body(h), b2, 100.0f, Entry(CONCRETE));
        Phys_EffectsProcess();
        EXPECT_EQ(Sounds(), c.sound ? std::vector<std::string>{c.sound} : std::vector<std::string>{});
        EXPECT_EQ(Effects().size(), c.sound ? 1u : 0u);
        EXPECT_EQ(Record(h).m_time_since_last_event, 0.0f);
        EXPECT_EQ(Record(other).m_time_since_last_event, c.secondRestarts ? 0.0f : otherBefore);
    }
}

TEST_F(PhysImpactTest, TheEffectIsTheSurfaceOfLowerPriorityValueAndTheFirstBodysOnATie)
{
    Start({});
    struct Case
    {
        const char* name;
        int first;
        int second;
        bool secondIsObject;
        int shown;
    };
    const Case cases[] = {
        {"wood on water", WOOD, WATER, false, WATER},
        {"water on wood", WATER, WOOD, true, WATER},
        {"glass on concrete", GLASS, CONCRETE, false, CONCRETE},
        {"concrete on glass", CONCRETE, GLASS, true, CONCRETE},
        {"flesh on a player's surface", FLESH, PLAYER, false, FLESH},
        {"a player's surface on flesh", PLAYER, FLESH, true, PLAYER},
        {"wood on an unknown surface", WOOD, 31, false, WOOD}, // counts as the default material (10000)
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NextPass();
        const int h = Object(c.first);
        rigid_body* b2 = c.secondIsObject ? Body(Object(c.second, 0.0f, 0.0f, 80.0f)) : World();
        Landing(Body(h), b2, 100.0f, Entry(c.second));
        Phys_EffectsProcess();
        EXPECT_EQ(EffectSurfaces(), std::vector<int>{c.shown});
    }
}

TEST_F(PhysImpactTest, SoundsAndEffectsStopAtTheirOwnLimitsPerPass)
{
    Start({"impact_wood_hard", "impact_wood_metal", "impact_wood_glass", "impact_wood_water"});
    struct Case
    {
        int maxSounds;
        int maxEffects;
        std::vector<std::string> sounds;
        std::vector<int> effects;
    };
    // Five hits on the world, listed newest first; wood on wood has no sound.
    const int surfaces[] = {CONCRETE, METAL, WOOD, GLASS, WATER};
    const Case cases[] = {
        {2, 10, {"impact_wood_water", "impact_wood_glass"}, {WATER, WOOD, WOOD, WOOD, WOOD}},
        {3, 10, {"impact_wood_water", "impact_wood_glass", "impact_wood_metal"}, {WATER, WOOD, WOOD, WOOD, WOOD}},
        {10, 2, {"impact_wood_water", "impact_wood_glass", "impact_wood_metal", "impact_wood_hard"}, {WATER, WOOD}},
        {0, 0, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.maxSounds);
        Dvar_SetIntByName("phys_impact_max_sfx_per_frame", c.maxSounds);
        Dvar_SetIntByName("phys_impact_max_pfx_per_frame", c.maxEffects);
        NextPass();
        std::vector<int> objects;
        for (int i = 0; i < 5; ++i)
        {
            objects.push_back(Object(WOOD, 20.0f * static_cast<float>(i)));
            Landing(Body(objects.back()), World(), 100.0f, Entry(surfaces[i]));
        }
        Phys_EffectsProcess();
        EXPECT_EQ(Sounds(), c.sounds);
        EXPECT_EQ(EffectSurfaces(), c.effects);
        // Every hit restarts its window, played or not.
        for (int h : objects)
            EXPECT_EQ(Record(h).m_time_since_last_event, 0.0f);
        for (int h : objects)
            Phys_ObjDestroy(PHYS_WORLD_ENTITIES, h);
    }
}

TEST_F(PhysImpactTest, TheRangeCheckRunsEveryPeriodAndNeedsAnActiveClientWithinTheCutoff)
{
    Start({});
    struct Case
    {
        const char* name;
        int localClients;
        bool active;
        float distance;
        float sinceCheck;
        bool inRange;
    };
    const Case cases[] = {
        {"near", 1, true, 100.0f, 5.01f, true},
        {"at the cutoff", 1, true, 3000.0f, 5.01f, false},
        {"just inside the cutoff", 1, true, 2999.0f, 5.01f, true},
        {"no active client", 1, false, 100.0f, 5.01f, false},
        {"no local clients", 0, true, 100.0f, 5.01f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        cl_maxLocalClients = c.localClients;
        clientUIActives[0].active = c.active;
        const float pos[3] = {0.0f, c.distance, 0.0f};
        PhysObjUserData& r = Record(Object(WOOD, pos, false));
        r.m_flags = c.inRange ? 0 : PHYS_OBJ_FLAG_IMPACT_IN_RANGE;
        r.m_time_since_last_reeval = c.sinceCheck;
        Phys_ReEvalPriority(r);
        EXPECT_EQ((r.m_flags & PHYS_OBJ_FLAG_IMPACT_IN_RANGE) != 0, c.inRange);
        EXPECT_EQ(r.m_time_since_last_reeval, 0.0f);

        // Within the period nothing is looked at again.
        r.m_flags ^= PHYS_OBJ_FLAG_IMPACT_IN_RANGE;
        r.m_time_since_last_reeval = 5.0f;
        Phys_ReEvalPriority(r);
        EXPECT_NE((r.m_flags & PHYS_OBJ_FLAG_IMPACT_IN_RANGE) != 0, c.inRange);
        EXPECT_EQ(r.m_time_since_last_reeval, 5.0f);
    }
}

TEST_F(PhysImpactTest, ANewObjectIsSilentUntilASnapshotPassFindsItInRange)
{
    Start({"impact_wood_hard"});
    const float pos[3] = {0.0f, 0.0f, 100.0f};
    const int h = Object(WOOD, pos, false);
    Landing(Body(h), World(), 400.0f, Entry(CONCRETE));
    Phys_EffectsProcess();
    EXPECT_TRUE(Sounds().empty());
    EXPECT_TRUE(Effects().empty());

    Phys_BodyGrabSnapshotFerrox(Record(h), 0.016f);
    NextPass();
    Landing(Body(h), World(), 400.0f, Entry(CONCRETE));
    Phys_EffectsProcess();
    EXPECT_EQ(Sounds(), std::vector<std::string>{"impact_wood_hard"});
    EXPECT_EQ(EffectSurfaces(), std::vector<int>{WOOD});
}

TEST_F(PhysImpactTest, WithoutAnActiveClientOrWithImpactsOffNothingPlays)
{
    Start({"impact_wood_hard"});
    clientUIActives[0].active = false;
    const int away = Object(WOOD);
    Landing(Body(away), World(), 400.0f, Entry(CONCRETE));
    Phys_EffectsProcess();
    EXPECT_TRUE(Sounds().empty());
    EXPECT_TRUE(Effects().empty());

    clientUIActives[0].active = true;
    Dvar_SetBoolByName("phys_impact_fx", false);
    NextPass();
    const int h = Object(WOOD, 50.0f);
    const float before = Record(h).m_time_since_last_event;
    Landing(Body(h), World(), 400.0f, Entry(CONCRETE));
    Phys_EffectsProcess();
    EXPECT_TRUE(Sounds().empty());
    EXPECT_TRUE(Effects().empty());
    EXPECT_EQ(Record(h).m_time_since_last_event, before);
}
} // namespace
