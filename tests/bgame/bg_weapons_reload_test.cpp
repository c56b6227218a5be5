// Reloading move by move: magazines (partial, full, no partial reload), the shell-by-shell reload with
// its start, interrupts and end, and the bolt of a bolt-action rifle.
#include "bg_weapon_fixture.h"

#include "bgame/bg_dvars.h"
#include "bgame/bg_weapons_local.h"
#include "core/dvar_fixture.h"

#include <cstring>
#include <string>

namespace
{
class ReloadTest : public DvarTestOn<WeaponTest>
{
  protected:
    void SetUp() override
    {
        DvarTestOn<WeaponTest>::SetUp();
        BG_RegisterDvars();
        memset(&ps, 0, sizeof(ps));
        PM_ClearMoveRequest(&pm);
        pm.ps = &ps;
        pml = pml_t{};
        pml.msec = 50;
        ps.groundEntityNum = ENTITYNUM_WORLD;
    }

    void Ready(unsigned int w, int clip, int reserve)
    {
        ps.weapons[0] |= 1u << w;
        ps.weapon = w;
        pm.cmd.weapon = (uint8_t)w;
        ps.ammoclip[BG_GetWeaponDef(w)->iClipIndex] = (int16_t)clip;
        ps.ammo[BG_GetWeaponDef(w)->iAmmoIndex] = (int16_t)reserve;
    }

    int Clip() { return ps.ammoclip[BG_GetWeaponDef(ps.weapon)->iClipIndex]; }
    int Reserve() { return ps.ammo[BG_GetWeaponDef(ps.weapon)->iAmmoIndex]; }

    // One move per character: 'r' reload, 'x' attack, '.' nothing.
    std::string Moves(const char* buttons)
    {
        std::string trace;
        for (const char* b = buttons; *b; ++b)
        {
            pm.cmd.buttons = *b == 'x' ? BUTTON_ATTACK : *b == 'r' ? BUTTON_RELOAD : 0;
            trace += TraceWeaponMove(&pm, &pml);
            trace += "\n";
        }
        return trace;
    }

    playerState_s ps;
    pmove_t pm;
    pml_t pml;
};

TEST_F(ReloadTest, AMagazineGoesInAtTheAddTime)
{
    WeaponDef& mp = Def("mp40");
    mp.iReloadTime = 200;
    mp.iReloadAddTime = 100;
    mp.iReloadEmptyTime = 300;
    LoadWeapons();
    Register("mp40");
    Ready(1, 12, 8);
    EXPECT_EQ(Moves("r...."), "7 200 100 13' e16 e21 e17\n"
                              "7 150 50 13'\n"
                              "7 100 0 13' e22\n"
                              "7 50 0 13'\n"
                              "0 0 0 0\n");
    EXPECT_EQ(Clip(), 20);
    EXPECT_EQ(Reserve(), 0);
    // A full reload; an empty clip reloads by itself with the empty time and animation.
    ps.ammo[BG_GetWeaponDef(1)->iAmmoIndex] = 90;
    ps.ammoclip[BG_GetWeaponDef(1)->iClipIndex] = 0;
    EXPECT_EQ(Moves("."), "7 300 100 14' e16 e21 e18\n");
    Moves(".....");
    EXPECT_EQ(Clip(), 30);
    EXPECT_EQ(Reserve(), 60);
    // A full clip does not reload.
    EXPECT_EQ(Moves("r"), "0 0 0 0\n");
}

TEST_F(ReloadTest, NoPartialReloadWaitsForRoomForAStep)
{
    WeaponDef& gun = Def("gewehr");
    gun.iClipSize = 10;
    gun.iReloadAmmoAdd = 5;
    gun.bNoPartialReload = 1;
    WeaponDef& whole = Def("whole");
    whole.iClipSize = 10;
    whole.bNoPartialReload = 1;
    LoadWeapons();
    Register("gewehr");
    Register("whole");
    Ready(1, 6, 40);
    EXPECT_FALSE(PM_Weapon_AllowReload(&ps));
    ps.ammoclip[BG_GetWeaponDef(1)->iClipIndex] = 5;
    EXPECT_TRUE(PM_Weapon_AllowReload(&ps));
    Ready(2, 1, 40);
    EXPECT_FALSE(PM_Weapon_AllowReload(&ps));
    ps.ammoclip[BG_GetWeaponDef(2)->iClipIndex] = 0;
    EXPECT_TRUE(PM_Weapon_AllowReload(&ps));
    ps.ammo[BG_GetWeaponDef(2)->iAmmoIndex] = 0;
    EXPECT_FALSE(PM_Weapon_AllowReload(&ps));
}

WeaponDef& Shotgun(WeaponDef& d)
{
    d.iClipSize = 8;
    d.bSegmentedReload = 1;
    d.iReloadAmmoAdd = 1;
    d.iReloadStartTime = 100;
    d.iReloadTime = 100;
    d.iReloadAddTime = 50;
    d.iReloadEndTime = 100;
    return d;
}

TEST_F(ReloadTest, AShotgunLoadsShellByShellThenEnds)
{
    Shotgun(Def("trench"));
    LoadWeapons();
    Register("trench");
    Ready(1, 6, 20);
    EXPECT_EQ(Moves("r......."), "9 100 0 15' e16 e21 e19\n"
                                 "9 50 0 15'\n"
                                 "7 100 50 13 e17\n"
                                 "7 50 0 13 e22\n"
                                 "7 100 50 13' e17\n"
                                 "7 50 0 13' e22\n"
                                 "11 100 0 16 e20\n"
                                 "11 50 0 16\n");
    EXPECT_EQ(Moves("."), "0 0 0 0'\n");
    EXPECT_EQ(Clip(), 8);
    EXPECT_EQ(Reserve(), 18);
}

TEST_F(ReloadTest, FireInterruptsTheShellsAfterTheCurrentOne)
{
    Shotgun(Def("trench")).iReloadStartTime = 200;
    LoadWeapons();
    Register("trench");
    Ready(1, 2, 20);
    // A press within the first 40% of the start does not interrupt it.
    EXPECT_EQ(Moves("rx..."), "9 200 0 15' e16 e21 e19\n"
                              "9 150 0 15'\n"
                              "9 100 0 15'\n"
                              "9 50 0 15'\n"
                              "7 100 50 13 e17\n");
    // A press during a shell: that shell goes in, then the end.
    EXPECT_EQ(Moves("x..."), "8 50 0 13 e22\n"
                             "11 100 0 16' e20\n"
                             "11 50 0 16'\n"
                             "0 0 0 0\n");
    EXPECT_EQ(Clip(), 3);
}

TEST_F(ReloadTest, APressLateInTheStartEndsAfterTheFirstShell)
{
    WeaponDef& d = Shotgun(Def("trench"));
    d.iReloadStartTime = 200;
    LoadWeapons();
    Register("trench");
    Ready(1, 2, 20);
    EXPECT_EQ(Moves("r.x"), "9 200 0 15' e16 e21 e19\n"
                            "9 150 0 15'\n"
                            "10 100 0 15'\n");
    // The start ends interrupted with rounds in the clip: no shell, the end.
    EXPECT_EQ(Moves(".."), "10 50 0 15'\n"
                           "11 100 0 16 e20\n");
    EXPECT_EQ(Clip(), 2);
}

TEST_F(ReloadTest, ABoltActionWorksItsBoltAfterEachShot)
{
    WeaponDef& kar = Def("kar98");
    kar.fireType = WEAPON_FIRETYPE_SINGLESHOT;
    kar.bBoltAction = 1;
    kar.iFireTime = 100;
    kar.iRechamberTime = 200;
    kar.iRechamberBoltTime = 100;
    kar.iReloadTime = 300;
    kar.iReloadAddTime = 250;
    LoadWeapons();
    Register("kar98");
    Ready(1, 5, 10);
    // The shot, one move READY, the rechamber with the brass at the bolt time.
    EXPECT_EQ(Moves("x........"), "5 100 0 2' e28\n"
                                  "5 50 0 2'\n"
                                  "0 0 0 0\n"
                                  "6 200 100 4' e30\n"
                                  "6 150 50 4'\n"
                                  "6 100 0 4' e31\n"
                                  "6 50 0 4'\n"
                                  "0 0 0 4'\n"
                                  "0 0 0 4'\n");
    EXPECT_FALSE(ps.weaponrechamber[0] & 2u);
    // Fired and then reloaded: the brass goes at the bolt time, the rounds later at the add time.
    Moves("x.");
    EXPECT_EQ(Moves("r....."), "7 300 100 13' e16 e21 e17\n"
                               "7 250 50 13'\n"
                               "7 200 150 13' e31\n"
                               "7 150 100 13'\n"
                               "7 100 50 13'\n"
                               "7 50 0 13' e22\n");
    EXPECT_EQ(Moves("."), "0 0 0 0\n");
    EXPECT_EQ(Clip(), 13);
    EXPECT_EQ(Reserve(), 0);
}
} // namespace
