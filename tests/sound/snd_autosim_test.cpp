// Weapon-fire sounds on real channels: which shots play at once and which the automatic-fire simulation
// plays at the weapon's cadence, the fire sound chosen, the muzzle flash, and the simulation's lifetime.
#include "tests/sound/snd_play_fixture.h"

#include "bgame/bg_weapons_def.h"
#include "client/cl_local.h"
#include "core/call_trace.h"
#include "core/com_print.h"
#include "core/common.h"
#include "host/os/os_control.h"
#include "platform/sys_services.h"
#include "sound/snd_autosim.h"
#include "sound/snd_init.h"
#include "sound/snd_update.h"

#include <string>
#include <vector>

namespace
{
using namespace sndtest;

constexpr OSTime TICKS_PER_MS = OS_TICKS_PER_MSEC;
constexpr unsigned int RIFLE = 1, TURRET = 2, PISTOL = 3;
constexpr int SHOOTER = 7;
// Stand-ins for the flash effects, told apart by their address in the effect system's record of calls.
char viewFlashTag, worldFlashTag;
FxEffectDef* const VIEW_FLASH = reinterpret_cast<FxEffectDef*>(&viewFlashTag);
FxEffectDef* const WORLD_FLASH = reinterpret_cast<FxEffectDef*>(&worldFlashTag);

class SndAutoSim : public SndPlayTest
{
  protected:
    WeaponDef weapons[4]{};

    void SetUp() override
    {
        SndPlayTest::SetUp();
        if (HasFatalFailure())
            return;
        OSHostSetVirtualClock(true);
        clientUIActives[0].active = true;
        cgArray = arrays.cg.get();
        Define(RIFLE, WEAPCLASS_RIFLE, WEAPON_FIRETYPE_FULLAUTO, 100);
        Define(TURRET, WEAPCLASS_TURRET, WEAPON_FIRETYPE_FULLAUTO, 100);
        Define(PISTOL, WEAPCLASS_PISTOL, WEAPON_FIRETYPE_SINGLESHOT, 100);
        Snd_AutoSimReset();
        Com_ClearCallTrace();
    }
    void TearDown() override
    {
        for (unsigned int i = 0; i < 4; ++i)
            bg_weaponDefs[i] = nullptr;
        cl_paused = nullptr;
        clientUIActives[0].active = false;
        memset(static_cast<void*>(g_snd_autosims), 0, sizeof(g_snd_autosims));
        OSHostSetVirtualClock(false);
        SndPlayTest::TearDown();
    }

    void Define(unsigned int index, weapClass_t weapClass, weapFireType_t fireType, int fireTime)
    {
        WeaponDef& w = weapons[index];
        w.weapClass = weapClass;
        w.fireType = fireType;
        w.iFireTime = fireTime;
        w.fireSound = Com_FindSoundAlias("shot3d");
        w.fireSoundPlayer = Com_FindSoundAlias("shot");
        w.fireLastSound = Com_FindSoundAlias("hum3d");
        w.fireLastSoundPlayer = Com_FindSoundAlias("blip");
        w.viewFlashEffect = VIEW_FLASH;
        w.worldFlashEffect = WORLD_FLASH;
        bg_weaponDefs[index] = &w;
    }

    static void Fire(unsigned int weapon, int shooter = SHOOTER, bool local = false, bool lastShot = false,
                     float x = 300.0f)
    {
        float origin[3] = {x, 0.0f, 0.0f};
        float direction[3] = {-1.0f, 0.0f, 0.0f};
        Snd_WeaponFireSingle(0, SND_MakeEntHandle(0, shooter, false), weapon, local, local, lastShot, origin,
                             direction, 0);
    }
    static void Advance(int ms) { OSHostAdvanceClock(ms * TICKS_PER_MS); }
    static int UsedSlots()
    {
        int n = 0;
        for (const snd_autosim& sim : g_snd_autosims)
            n += sim.used ? 1 : 0;
        return n;
    }
    // The names of the aliases of every busy channel, in channel order.
    static std::vector<std::string> Sounding()
    {
        std::vector<std::string> names;
        for (int i = 0; i < SND_MAX_CHANNELS; ++i)
            if (SND_IsChannelBusy(i))
                names.emplace_back(g_snd.chaninfo[i].alias0->aliasName);
        return names;
    }
    // The flash effect of every muzzle flash started, "view" or "world".
    static std::vector<std::string> Flashes()
    {
        std::vector<std::string> flashes;
        char view[32], world[32];
        snprintf(view, sizeof(view), " %p ", static_cast<void*>(VIEW_FLASH));
        snprintf(world, sizeof(world), " %p ", static_cast<void*>(WORLD_FLASH));
        for (int i = 0; i < com_callTraceCount; ++i)
        {
            if (std::string(com_callTrace[i]) != "FX_PlayBoltedEffect")
                continue;
            const std::string args = com_callTraceArgs[i];
            flashes.push_back(args.find(view) != std::string::npos    ? "view"
                              : args.find(world) != std::string::npos ? "world"
                                                                      : args);
        }
        return flashes;
    }
};

// Events every 250 ms from 0 to 1,000 ms, sound updates every frameMs: the times at which shots start.
struct CadenceCase
{
    const char* name;
    int fireTime;
    int frameMs;
    int firstShot, step, lastShot;
};

TEST_F(SndAutoSim, AutomaticFireKeepsTheWeaponsCadenceAndOutlivesTheEventsBy300Ms)
{
    const CadenceCase cases[] = {
        // A shot whenever 100 ms have gathered, and three more in the 300 ms after the last event.
        {"every 100 ms", 100, 50, 50, 100, 1250},
        {"fire time 0: every update", 0, 50, 50, 50, 1250},
        // What a frame gathers beyond the fire time is dropped: 75 + 75 fires, the 50 left over is lost.
        {"no more than one shot an update", 100, 75, 75, 150, 1275},
    };
    for (const CadenceCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < SND_MAX_CHANNELS; ++i)
            Stop(i);
        weapons[RIFLE].iFireTime = c.fireTime;
        Snd_AutoSimReset();
        std::vector<int> shots;
        for (int t = 0; t <= 1500; t += 25)
        {
            if (t % 250 == 0 && t <= 1000)
                Fire(RIFLE);
            if (t > 0 && t % c.frameMs == 0)
            {
                const size_t before = Sounding().size();
                Snd_UpdateAutoSim();
                if (Sounding().size() > before)
                    shots.push_back(t);
            }
            Advance(25);
        }
        std::vector<int> expected;
        for (int t = c.firstShot; t <= c.lastShot; t += c.step)
            expected.push_back(t);
        EXPECT_EQ(shots, expected);
        EXPECT_EQ(UsedSlots(), 0);
    }
}

struct DirectCase
{
    const char* name;
    unsigned int weapon;
    weapFireType_t fireType;
    bool local;
    bool autoSim;
    bool simulated;
    const char* sound;
    const char* flash; // null: none
};

TEST_F(SndAutoSim, OnlyOthersAutomaticWeaponsAndTurretsAreSimulated)
{
    const DirectCase cases[] = {
        {"the local player's automatic rifle", RIFLE, WEAPON_FIRETYPE_FULLAUTO, true, true, false, "shot",
         nullptr},
        {"a turret the local player operates", TURRET, WEAPON_FIRETYPE_FULLAUTO, true, true, true, "shot",
         "view"},
        {"another's automatic rifle", RIFLE, WEAPON_FIRETYPE_FULLAUTO, false, true, true, "shot3d", "world"},
        {"another's single shots", RIFLE, WEAPON_FIRETYPE_SINGLESHOT, false, true, false, "shot3d", "world"},
        {"another's bursts", RIFLE, WEAPON_FIRETYPE_BURSTFIRE3, false, true, false, "shot3d", "world"},
        {"another's automatic rifle, simulation off", RIFLE, WEAPON_FIRETYPE_FULLAUTO, false, false, false,
         "shot3d", "world"},
    };
    for (const DirectCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < SND_MAX_CHANNELS; ++i)
            Stop(i);
        Dvar_SetBoolByName("snd_autoSim", c.autoSim);
        Snd_AutoSimReset();
        Com_ClearCallTrace();
        weapons[c.weapon].fireType = c.fireType;
        Fire(c.weapon, SHOOTER, c.local);
        EXPECT_EQ(UsedSlots(), c.simulated ? 1 : 0);
        EXPECT_EQ(Sounding().size(), c.simulated ? 0u : 1u) << "the event's own sound";
        Advance(50);
        Snd_UpdateAutoSim();
        EXPECT_EQ(Sounding(), std::vector<std::string>{c.sound});
        EXPECT_EQ(Flashes(), c.flash ? std::vector<std::string>{c.flash} : std::vector<std::string>{});
        weapons[c.weapon].fireType = WEAPON_FIRETYPE_FULLAUTO;
    }
    Dvar_SetBoolByName("snd_autoSim", true);
}

TEST_F(SndAutoSim, TheLastShotOfAClipHasItsOwnSoundWhereTheWeaponGivesOne)
{
    const struct
    {
        const char* name;
        bool local, lastShot, hasLastSounds;
        const char* sound;
    } cases[] = {
        {"the player's shot", true, false, true, "shot"},
        {"the player's last shot", true, true, true, "blip"},
        {"the player's last shot without its sound", true, true, false, "shot"},
        {"another's last shot", false, true, true, "hum3d"},
        {"another's last shot without its sound", false, true, false, "shot3d"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < SND_MAX_CHANNELS; ++i)
            Stop(i);
        Define(PISTOL, WEAPCLASS_PISTOL, WEAPON_FIRETYPE_SINGLESHOT, 100);
        if (!c.hasLastSounds)
            weapons[PISTOL].fireLastSound = weapons[PISTOL].fireLastSoundPlayer = nullptr;
        Fire(PISTOL, SHOOTER, c.local, c.lastShot);
        EXPECT_EQ(Sounding(), std::vector<std::string>{c.sound});
    }
}

TEST_F(SndAutoSim, ASimulatedShotPlaysAtTheShootersLatestPlace)
{
    Fire(RIFLE, SHOOTER, false, false, 300.0f);
    Fire(RIFLE, SHOOTER, false, false, 400.0f);
    EXPECT_EQ(UsedSlots(), 1) << "a later event of the same shooter and weapon keeps its simulation";
    Advance(50);
    Snd_UpdateAutoSim();
    int channel = -1;
    for (int i = SND_FIRST_3D_CHANNEL; i < SND_FIRST_STREAM_CHANNEL; ++i)
        if (SND_IsChannelBusy(i))
            channel = i;
    ASSERT_NE(channel, -1);
    EXPECT_EQ(g_snd.chaninfo[channel].position[0], 400.0f);
    EXPECT_EQ(g_snd.chaninfo[channel].sndEnt.field, SND_MakeEntHandle(0, SHOOTER, false).field);
}

TEST_F(SndAutoSim, AWeaponSwitchOpensASecondSimulationAndTheFirstEnds300MsLater)
{
    // The rifle's last event comes at 300 ms; the update of that frame ages it by the whole frame, so the
    // update at 600 ms finds it 350 ms old.
    for (int t = 0; t <= 800; t += 50)
    {
        if (t % 100 == 0)
            Fire(t < 400 ? RIFLE : TURRET);
        Snd_UpdateAutoSim();
        EXPECT_EQ(UsedSlots(), t >= 400 && t < 600 ? 2 : 1) << t;
        Advance(50);
    }
}

TEST_F(SndAutoSim, StoppingAShootersSoundsEndsItsSimulationsOnly)
{
    Fire(RIFLE, SHOOTER);
    Fire(TURRET, SHOOTER);
    Fire(RIFLE, SHOOTER + 1);
    Snd_KillAutoSimEnt(SND_MakeEntHandle(0, SHOOTER, false));
    ASSERT_EQ(UsedSlots(), 1);
    Advance(50);
    Snd_UpdateAutoSim();
    ASSERT_EQ(Sounding().size(), 1u);
    EXPECT_EQ(g_snd.chaninfo[SND_FIRST_3D_CHANNEL].sndEnt.field,
              SND_MakeEntHandle(0, SHOOTER + 1, false).field);
    SND_StopSoundsOnEnt(SND_MakeEntHandle(0, SHOOTER + 1, false));
    EXPECT_EQ(UsedSlots(), 0) << "stopping an entity's sounds ends its simulations";
}

TEST_F(SndAutoSim, APauseNeitherAgesNorFiresTheSimulations)
{
    cl_paused = Dvar_RegisterInt("cl_paused", 0, 0, 2, 0, "");
    Fire(RIFLE);
    Advance(50);
    Snd_UpdateAutoSim();
    ASSERT_EQ(Sounding().size(), 1u);
    Dvar_SetInt(cl_paused, 1);
    for (int s = 0; s < 60; ++s)
    {
        Advance(1000);
        Snd_UpdateAutoSim();
    }
    EXPECT_EQ(UsedSlots(), 1);
    EXPECT_EQ(Sounding().size(), 1u) << "no shot while paused";
    Dvar_SetInt(cl_paused, 0);
    Advance(50);
    Snd_UpdateAutoSim();
    EXPECT_EQ(Sounding().size(), 1u) << "the fire time resumes where it was";
    Advance(50);
    Snd_UpdateAutoSim();
    EXPECT_EQ(Sounding().size(), 2u);
    EXPECT_EQ(UsedSlots(), 1);
}

TEST_F(SndAutoSim, The65thShooterPlaysItsShotAtOnceWithAWarning)
{
    for (int shooter = 1; shooter <= SND_MAX_AUTOSIMS; ++shooter)
        Fire(RIFLE, shooter);
    ASSERT_EQ(UsedSlots(), SND_MAX_AUTOSIMS);
    EXPECT_TRUE(Sounding().empty());
    const int start = com_consoleBufferCurLine;
    Fire(RIFLE, SND_MAX_AUTOSIMS + 1);
    EXPECT_EQ(Sounding(), std::vector<std::string>{"shot3d"});
    std::string printed;
    for (int line = start; line != com_consoleBufferCurLine; line = (line + 1) % CONSOLE_BUFFER_LINES)
        printed += com_consoleBuffer[line];
    EXPECT_EQ(printed, "WARNING: ran out of automatic sims???\n");
}

TEST_F(SndAutoSim, ResetRegistersTheSettingOnceAndEmptiesTheSlots)
{
    Fire(RIFLE);
    Dvar_SetBoolByName("snd_autoSim", false);
    Snd_AutoSimReset();
    EXPECT_EQ(UsedSlots(), 0);
    const dvar_s* dvar = Dvar_FindVar("snd_autoSim");
    ASSERT_NE(dvar, nullptr);
    EXPECT_FALSE(Dvar_BoolValue(dvar)) << "an existing setting is kept";
    EXPECT_EQ(dvar->flags & DVAR_CHEAT, DVAR_CHEAT);
    EXPECT_EQ(snd_autosim_time, Sys_Milliseconds());
}
} // namespace
