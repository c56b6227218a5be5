// Weapons fired by scripts (magic grenades and bullets, spread and tracer shots), weapon items' ammunition,
// turret and friendly-chain methods, and scripted use.
#include "gscr_entity_test_fixture.h"

#include "ai/actor_local.h"
#include "ai/ai_turret.h"
#include "ai/sentient_local.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_items.h"
#include "bgame/bg_weapons_def.h"
#include "game/g_dvars.h"
#include "game/g_main.h"
#include "game/g_missile.h"
#include "game_script/scr_const.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Runs short script bodies that fire weapons or use entities, then reads the outcome from the
// missiles, event entities, item counts and error texts they leave. The fixture swaps seven
// made-up weapons into the shared weapon table before each test and puts the old pointers back
// afterwards. A test compiles its bodies once with Load and runs them by index, so the order of a
// case table is also the order of its script functions. Entities outlive a run, so loops that
// count missiles or events free the earlier ones first. The last test builds its own level, as it
// needs a waiting thread.
enum TestWeapon : unsigned int
{
    // Starts at 1 because index 0 is the "none" row, which the builtins treat as having no weapon.
    FRAG = 1,
    RIFLE,
    PANZER,
    FLAK,
    BINOCULARS,
    MINE,
    // One past the last weapon, so 7 here: it sizes the arrays and is also the first index the
    // weapon table does not hold.
    WEAPON_COUNT
};

// Points the first WEAPON_COUNT slots of bg_weaponDefs at its own defs_. Tests may therefore
// change a definition through defs_ and the game code sees it at once.
class GScrFireTest : public GScrMethodTest
{
  protected:
    void SetUp() override
    {
        GScrMethodTest::SetUp();
        // Registered dvars stay registered from one test to the next, so this runs only when no
        // earlier test did it.
        if (!player_clipSizeMultiplier)
            BG_RegisterDvars();
        // The ammunition test changes this value, and registration is skipped once the dvar
        // exists, so each test sets it back to 1 itself.
        Dvar_SetFloatByName("player_clipSizeMultiplier", 1.0f);
        G_RegisterMissileDvars();
        savedCount_ = bg_lastParsedWeaponIndex;
        // Indexed by TestWeapon: row order must follow the enum. The flak row pairs a projectile
        // type with a rifle class on purpose, to reach the branch that refuses such a projectile.
        const struct
        {
            const char* name;
            weapType_t type;
            weapClass_t weapClass;
        } rows[WEAPON_COUNT] = {
            {"none", WEAPTYPE_BULLET, WEAPCLASS_RIFLE},
            {"frag", WEAPTYPE_GRENADE, WEAPCLASS_GRENADE},
            {"rifle", WEAPTYPE_BULLET, WEAPCLASS_RIFLE},
            {"panzer", WEAPTYPE_PROJECTILE, WEAPCLASS_ROCKETLAUNCHER},
            {"flak", WEAPTYPE_PROJECTILE, WEAPCLASS_RIFLE},
            {"binoculars", WEAPTYPE_BINOCULARS, WEAPCLASS_ITEM},
            {"mine", WEAPTYPE_MINE, WEAPCLASS_GRENADE},
        };
        for (unsigned int w = 0; w < WEAPON_COUNT; ++w)
        {
            defs_[w] = {};
            defs_[w].szInternalName = rows[w].name;
            defs_[w].weapType = rows[w].type;
            defs_[w].weapClass = rows[w].weapClass;
            defs_[w].iProjectileSpeed = 1000;
            defs_[w].projLifetime = 10.0f;
            defs_[w].timedDetonation = 1;
            // The old pointer has to be kept before the next line replaces it, since TearDown
            // restores the table from saved_.
            saved_[w] = bg_weaponDefs[w];
            bg_weaponDefs[w] = &defs_[w];
        }
        // The only weapon with a clip size; the rest stay at zero from the reset above. The
        // ammunition test's caps of 30 and 45 derive from it.
        defs_[RIFLE].iClipSize = 30;
        // Holds the last valid index, not a count, hence 6 for seven rows.
        bg_lastParsedWeaponIndex = WEAPON_COUNT - 1;
    }

    // Undoes the shared state before the base class shuts the level down. The rifle's item type is
    // reset in every test, though only the ammunition test sets it, so a failure halfway through
    // that test leaves nothing behind.
    void TearDown() override
    {
        for (unsigned int w = 0; w < WEAPON_COUNT; ++w)
            bg_weaponDefs[w] = saved_[w];
        bg_lastParsedWeaponIndex = savedCount_;
        bg_itemlist[RIFLE].giType = IT_BAD;
        GScrMethodTest::TearDown();
    }

    // Builds the least an actor needs: entity, actor and sentient, each pointing at the others.
    // Call it once per test, because actor_ owns a single actor and a second call would destroy
    // the one the first entity still points at.
    gentity_s* Actor(int grenadeWeapon)
    {
        gentity_s* ent = Spawn("actor_axis");
        actor_ = std::make_unique<actor_s>();
        actor_->iGrenadeWeaponIndex = grenadeWeapon;
        actor_->ent = ent;
        // A fixed slot in a global array, cleared first so that nothing from an earlier test
        // remains in it.
        sentient_s* sentient = &g_sentients[1];
        *sentient = {};
        sentient->inuse = true;
        sentient->ent = ent;
        sentient->eTeam = TEAM_AXIS;
        actor_->sentient = sentient;
        ent->sentient = sentient;
        ent->actor = actor_.get();
        return ent;
    }

    // Returns a list made at the time of the call, so a caller can free the entities while walking
    // it. The order is by entity slot.
    static std::vector<gentity_s*> Missiles()
    {
        std::vector<gentity_s*> found;
        for (int n = 0; n < MAX_GENTITIES; ++n)
            if (g_entities[n].r.inuse && g_entities[n].s.eType == ET_MISSILE)
                found.push_back(&g_entities[n]);
        return found;
    }

    // The global weapon table points into this array, so the table must be restored before the
    // fixture is destroyed.
    WeaponDef defs_[WEAPON_COUNT];
    WeaponDef* saved_[WEAPON_COUNT] = {};
    unsigned int savedCount_ = 0;
    std::unique_ptr<actor_s> actor_;
};

// The clip count is capped at clip size times multiplier, but never below 1: 30 * 1.5 gives 45,
// while 30 * 0.001 gives 0.03 and ends as 1. The stock count of 50 is stored uncapped. The
// optional third argument picks the slot and defaults to 0.
TEST_F(GScrFireTest, ItemAmmoIsCappedAtTheClipAndStoredInItsSlot)
{
    struct Case
    {
        const char* call;
        float multiplier;
        std::string error;
        // A value of -7 means the slot must be left as it was; no script here passes that number,
        // so a stray write shows.
        int clip0, stock0, clip1, stock1;
    };
    const Case cases[] = {
        {"self itemweaponsetammo(200, 50);", 1.0f, "", 30, 50, -7, -7},
        {"self itemweaponsetammo(12, 0, 0);", 1.0f, "", 12, 0, -7, -7},
        {"self itemweaponsetammo(200, 50);", 1.5f, "", 45, 50, -7, -7},
        {"self itemweaponsetammo(200, 50);", 0.001f, "", 1, 50, -7, -7},
        {"self itemweaponsetammo(5, 6, 1);", 1.0f, "", -7, -7, 5, 6},
        {"self itemweaponsetammo(-1, 5);", 1.0f, "Ammo count must not be negative", -7, -7, -7, -7},
        {"self itemweaponsetammo(1, -5);", 1.0f, "Ammo count must not be negative", -7, -7, -7, -7},
        {"self itemweaponsetammo(5, 5, 2);", 1.0f, "Value out of range.  Allowed values", -7, -7, -7, -7},
        {"self itemweaponsetammo(5, 5, -1);", 1.0f, "Value out of range.  Allowed values", -7, -7, -7, -7},
    };
    std::vector<std::string> bodies;
    for (const Case& c : cases)
        bodies.push_back(c.call);
    Load(bodies);
    gentity_s* item = Spawn("weapon_rifle");
    item->s.eType = ET_ITEM;
    item->s.index.item = RIFLE;
    // The item list and the weapon table are indexed alike, so the rifle's item entry has the
    // rifle's weapon number.
    bg_itemlist[RIFLE].giType = IT_WEAPON;
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.call);
        Dvar_SetFloatByName("player_clipSizeMultiplier", c.multiplier);
        // Both slots are refilled for each case. Slot 0 holds 2 + 128 = 130 and must still be
        // taken for the rifle, with its cap of 30; slot 1 holds the plain index 2.
        item->item[0] = {-7, -7, RIFLE + 128};
        item->item[1] = {-7, -7, RIFLE};
        Run(i, item);
        EXPECT_EQ(RuntimeErrors(), c.error.empty() ? std::vector<std::string>{} : std::vector{c.error});
        EXPECT_EQ(item->item[0].clipAmmoCount, c.clip0);
        EXPECT_EQ(item->item[0].ammoCount, c.stock0);
        EXPECT_EQ(item->item[1].clipAmmoCount, c.clip1);
        EXPECT_EQ(item->item[1].ammoCount, c.stock1);
    }
    // The error list compared above holds the text only up to the colon, so the allowed range is
    // looked up in the console history. Run empties that history, so this sees the last case and
    // must come before the next Run.
    EXPECT_NE(PrintHistory().find("Value out of range.  Allowed values: 0 to 1"), std::string::npos);
    // A slot without a weapon, or with one the weapon table does not hold, keeps its counts.
    for (int index : {0, 128, static_cast<int>(WEAPON_COUNT), 127})
    {
        // Body 0 would store 30 in a rifle's slot, so a count still at -7 shows the slot was
        // passed over. 128 is index 0 with 128 added, and 7 is the first index past the table.
        item->item[0] = {-7, -7, index};
        Run(0, item);
        EXPECT_EQ(item->item[0].clipAmmoCount, -7) << index;
    }
}

TEST_F(GScrFireTest, ItemAmmoRefusesWhatIsNotAWeaponItem)
{
    Load({"self itemweaponsetammo(1, 1);"});
    gentity_s* model = Spawn("script_model");
    Run(0, model);
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{"Entity is not an item."});
    // The same entity now passes the first check, so the next error can only come from its item
    // number.
    model->s.eType = ET_ITEM;
    model->s.index.item = BINOCULARS;
    Run(0, model);
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{"Item entity is not a weapon."});
}

// The time is given in seconds and kept in milliseconds: 2.5 becomes a think time 2500 after
// level.time, and leaving it out gives 5000. The first three bodies take the weapon from the
// actor, the last two name it.
TEST_F(GScrFireTest, MagicGrenadesFlyWithTheirFuse)
{
    Load({"self magicgrenade((0, 0, 50), (100, 0, 0), 2.5);", "self magicgrenade((0, 0, 50), (100, 0, 0));",
          "self magicgrenademanual((0, 0, 50), (10, 20, 30), 0.25);",
          "self magicgrenadetype(\"frag\", (0, 0, 50), (10, 0, 0), 1);",
          "self magicgrenadetype(\"frag\", (0, 0, 50), (10, 0, 0));"});
    gentity_s* actor = Actor(FRAG);
    struct Case
    {
        size_t run;
        int fuse;
        bool owned;
    };
    for (const Case& c : {Case{0, 2500, false}, Case{1, 5000, false}, Case{2, 250, true}, Case{3, 1000, true},
                          Case{4, 5000, true}})
    {
        SCOPED_TRACE(c.run);
        // Grenades of the previous case are still in flight; without this the count of one below
        // would fail from the second case on.
        for (gentity_s* old : Missiles())
            G_FreeEntity(old);
        Run(c.run, actor);
        EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{});
        const std::vector<gentity_s*> grenades = Missiles();
        ASSERT_EQ(grenades.size(), 1u);
        EXPECT_EQ(grenades[0]->nextthink, level.time + c.fuse);
        EXPECT_EQ(grenades[0]->s.weapon, FRAG);
        // A magic grenade belongs to nobody.
        EXPECT_EQ(grenades[0]->parent.isDefined(), c.owned);
        EXPECT_EQ(grenades[0]->r.ownerNum.isDefined(), c.owned);
    }
}

// Each call must give exactly one error and leave no missile. Index 99 lies outside the weapon
// table and is reported like 0, an actor without grenades.
TEST_F(GScrFireTest, MagicGrenadeErrorsNameTheirUsage)
{
    struct Case
    {
        const char* call;
        bool actor;
        int grenade;
        std::string error;
    };
    const Case cases[] = {
        {"self magicgrenade((0, 0, 0), (1, 0, 0));", false, FRAG, "MagicGrenade only supports actors.\n"},
        {"self magicgrenade((0, 0, 0));", true, FRAG,
         "<actor> MagicGrenade <origin> <target position> [time to blow (seconds)].\n"},
        // A toss must be found before the weapon is asked for.
        {"self magicgrenade((0, 0, 50), (100, 0, 0));", true, 0,
         "Actor [actor_axis] doesn't have a grenade weapon set."},
        {"self magicgrenade((0, 0, 50), (100, 0, 0));", true, 99,
         "Actor [actor_axis] doesn't have a grenade weapon set."},
        {"self magicgrenademanual((0, 0, 0), (1, 0, 0));", false, FRAG,
         "MagicGrenadeManual only supports actors.\n"},
        {"self magicgrenademanual((0, 0, 0), (1, 0, 0), 1, 2);", true, FRAG,
         "<actor> MagicGrenadeManual <origin> <velocity> [time To Blow (seconds)].\n"},
        {"self magicgrenademanual((0, 0, 0), (1, 0, 0));", true, 0,
         "Actor [actor_axis] doesn't have a grenade weapon set."},
        {"self magicgrenadetype(\"frag\", (0, 0, 0));", false, FRAG,
         "<ent> MagicGrenadeManual <weaponname> <origin> <velocity> [time To Blow (seconds)].\n"},
        {"self magicgrenadetype(\"rifle\", (0, 0, 0), (1, 0, 0));", false, FRAG,
         "MagicGrenadeManual invalid weapon type specified.\n"},
        {"self magicgrenadetype(\"nosuch\", (0, 0, 0), (1, 0, 0));", false, FRAG,
         "MagicGrenadeManual invalid weapon type specified.\n"},
    };
    std::vector<std::string> bodies;
    for (const Case& c : cases)
        bodies.push_back(c.call);
    Load(bodies);
    gentity_s* actor = Actor(FRAG);
    gentity_s* model = Spawn("script_model");
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.call);
        actor_->iGrenadeWeaponIndex = c.grenade;
        // The magicgrenadetype rows run on the plain model and still get as far as the argument
        // and weapon checks, so that method does not ask for an actor.
        Run(i, c.actor ? actor : model);
        EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{c.error});
        EXPECT_EQ(Missiles().size(), 0u);
    }
}

// The weapon's type decides first: bullets leave no missile, projectiles leave one, grenades and
// mines are refused. The class matters for projectiles, where the panzer's launcher class works
// and the flak's rifle class does not.
TEST_F(GScrFireTest, MagicBulletsFireByWeaponTypeAndShowTheFlash)
{
    struct Case
    {
        const char* call;
        std::string error;
        size_t missiles;
    };
    const Case cases[] = {
        {"magicbullet(\"panzer\", (0, 0, 50), (100, 0, 50));", "", 1},
        {"magicbullet(\"rifle\", (0, 0, 50), (100, 0, 50), self);", "", 0},
        {"magicbullet(\"rifle\", (0, 0, 50));", "MagicBullet weaponName sourceLoc destLoc.\n", 0},
        {"magicbullet(\"nosuch\", (0, 0, 50), (1, 0, 0));",
         "MagicBullet called with unknown weapon name nosuch\n", 0},
        {"magicbullet(\"frag\", (0, 0, 50), (1, 0, 0));",
         "MagicBullet() does not work with grenade-type weapons.\n", 0},
        {"magicbullet(\"mine\", (0, 0, 50), (1, 0, 0));",
         "MagicBullet() does not work with grenade-type weapons.\n", 0},
        {"magicbullet(\"flak\", (0, 0, 50), (1, 0, 0));", "MagicBullet(): Unhandled projectile weapClass.\n",
         0},
        {"magicbullet(\"binoculars\", (0, 0, 50), (1, 0, 0));",
         "MagicBullet(): Unhandled weapType \"binoculars\".\n", 0},
    };
    std::vector<std::string> bodies;
    for (const Case& c : cases)
        bodies.push_back(c.call);
    Load(bodies);
    gentity_s* shooter = Spawn("script_model");
    // The panzer call names no attacker, so the world entity becomes the missile's parent and has
    // to be initialised before the first run.
    G_InitGentity(&g_entities[ENTITYNUM_WORLD]);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.call);
        for (gentity_s* old : Missiles())
            G_FreeEntity(old);
        for (gentity_s* old : Events(EV_FIRE_WEAPON))
            G_FreeEntity(old);
        Run(i, shooter);
        // The error list holds text up to the first ": ", so "MagicBullet(): Unhandled projectile
        // weapClass." is listed as "MagicBullet()". Where there is no such mark, find returns npos
        // and substr keeps the whole text.
        const std::string shown = c.error.substr(0, c.error.find(": "));
        EXPECT_EQ(RuntimeErrors(), c.error.empty() ? std::vector<std::string>{} : std::vector{shown});
        // Checks the full text that the cut above loses. An empty error is found in any history,
        // so this line proves nothing for the calls that succeed.
        EXPECT_NE(PrintHistory().find(c.error), std::string::npos);
        const std::vector<gentity_s*> missiles = Missiles();
        ASSERT_EQ(missiles.size(), c.missiles);
        if (!missiles.empty())
        {
            EXPECT_EQ(missiles[0]->parent.ent(), &g_entities[ENTITYNUM_WORLD]);
        }
        const std::vector<gentity_s*> flashes = Events(EV_FIRE_WEAPON);
        ASSERT_EQ(flashes.size(), c.error.empty() ? 1u : 0u);
        if (!flashes.empty())
        {
            EXPECT_EQ(flashes[0]->r.currentOrigin[2], 50.0f);
            EXPECT_EQ(flashes[0]->s.eventParm, 0);
            // Only the first two rows get this far, as refused calls show no flash: row 0 fires
            // the panzer, row 1 the rifle.
            EXPECT_EQ(flashes[0]->s.weapon, i == 0 ? PANZER : RIFLE);
        }
    }
}

// With a spread of 0 the end point lies straight along the aim, 8192 units from the start, however
// near the target is: aiming at 100 gives 8192. When start and target coincide there is no
// direction, and the start comes back.
TEST_F(GScrFireTest, SpreadAndTracerShots)
{
    Load({"record(bulletspread((0, 0, 0), (100, 0, 0), 0));",
          "record(bulletspread((0, 0, 0), (0, 0, 0), 0));", "bullettracer((1, 2, 3), (4, 5, 6));",
          "bullettracer((1, 2, 3), (4, 5, 6), 1);"});
    Run(0, &g_entities[0]);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"(8192, 0, 0)"});
    Run(1, &g_entities[0]);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"(0, 0, 0)"});
    for (size_t run : {2u, 3u})
    {
        Run(run, &g_entities[0]);
        const std::vector<gentity_s*> tracers = Events(EV_BULLET_TRACER);
        ASSERT_EQ(tracers.size(), 1u);
        EXPECT_EQ(tracers[0]->r.currentOrigin[1], 2.0f);
        EXPECT_EQ(tracers[0]->s.lerp.u.bulletTracer.end[2], 6.0f);
        EXPECT_EQ(tracers[0]->s.eventParm, run == 3 ? 1 : 0);
        // Both tracer bodies leave the same event, so the first must go before the second is
        // counted.
        G_FreeEntity(tracers[0]);
    }
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{});
}

TEST_F(GScrFireTest, TurretAndChainMethodsCheckTheirObject)
{
    Load({"record(self isfiringturret());", "self setfriendlychain();", "self setfriendlychain(1, 2);"});
    gentity_s* model = Spawn("script_model");
    Run(0, model);
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{"entity type 'script_model' is not a turret"});
    TurretInfo info{};
    // This pointer alone makes the model count as a turret; its type and class name stay the same.
    // The zeroed info reads as not firing.
    model->pTurretInfo = &info;
    Run(0, model);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"0"});
    Run(1, model);
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{"Entity must be a player"});
    Run(2, &g_entities[0]);
    EXPECT_EQ(
        RuntimeErrors(),
        std::vector<std::string>{"sentient SetFriendlyChain <node>, where <none> is on a friendly chain.\n"});
    // The info lives on this function's stack, so the entity must let go of it before TearDown
    // handles the entities.
    model->pTurretInfo = nullptr;
}

TEST_F(GScrFireTest, UseByNotifiesTriggerUnlessThePlayerLeavesWhatItUses)
{
    // The user comes with the notify: the waiting thread records who it was.
    const std::string watch =
        "watch()\n{\n    self endon(\"reset\");\n    self waittill(\"trigger\", who);\n    "
        "record(who.classname);\n}\n";
    // The watcher must be waiting before useby is called, or the notify would pass unseen. f1
    // first sends "reset" to end a watcher left over from a case without a notify; otherwise two
    // threads would record the next one.
    const std::vector<int> handles =
        LoadLevel(watch + "f0()\n{\n    self thread watch();\n"
                          "    self useby(getent(\"user\", \"targetname\"));\n}\n"
                          "f1()\n{\n    self notify(\"reset\");\n    self thread watch();\n"
                          "    self useby(getent(\"player\", \"classname\"));\n}\n",
                  {"f0", "f1"});
    gentity_s* target = Spawn("trigger_hurt", "target");
    Spawn("script_origin", "user");
    gentity_s* player = &g_entities[0];
    target->handler = EH_TRIGGER_HURT_OFF;
    Scr_TestLog().clear();
    RunOn(target, handles[0]);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"script_origin"}) << PrintHistory();
    // The handler's use ran, as a scripted use.
    EXPECT_EQ(target->handler, EH_TRIGGER_HURT_ON);
    EXPECT_FALSE(target->scriptUse);

    // A use by an active player with the view locked to this very entity means leaving it: no
    // notify, and active becomes 2 with either flag bit set or 0 with none. An inactive player, or
    // one locked to nothing, uses it normally.
    struct Case
    {
        uint8_t active;
        int eFlags;
        int locked;
        uint8_t activeAfter;
        bool notified;
    };
    for (const Case& c : {Case{1, 0x100, target->s.number, 2, false},
                          Case{1, 0x200, target->s.number, 2, false}, Case{1, 0, target->s.number, 0, false},
                          Case{0, 0x100, target->s.number, 0, true}, Case{1, 0x100, ENTITYNUM_NONE, 1, true}})
    {
        SCOPED_TRACE(c.eFlags);
        player->active = c.active;
        client_.ps.eFlags = c.eFlags;
        client_.ps.viewlocked_entNum = c.locked;
        // A notified use switches the handler on, so it is switched off again before each case to
        // make the check below meaningful.
        target->handler = EH_TRIGGER_HURT_OFF;
        Scr_TestLog().clear();
        RunOn(target, handles[1]);
        EXPECT_EQ(player->active, c.activeAfter);
        EXPECT_EQ(Scr_TestLog(),
                  c.notified ? std::vector<std::string>{"player"} : std::vector<std::string>{});
        EXPECT_EQ(target->handler, c.notified ? EH_TRIGGER_HURT_ON : EH_TRIGGER_HURT_OFF);
    }
}
} // namespace
