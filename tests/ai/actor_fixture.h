// Actors on the spawn fixture's level: a floor box from z -16 to 0 with the door and lift, the game's
// dvars, the script instance, and helpers that spawn actors, give them a model and load level scripts.
#pragma once

#include "tests/game/g_spawn_fixture.h"

#include "ai/actor.h"
#include "ai/actor_local.h"
#include "ai/ai_actor.h"
#include "ai/ai_level.h"
#include "ai/ai_sentient.h"
#include "ai/ai_spawn.h"
#include "ai/ai_state.h"
#include "ai/sentient_local.h"
#include "core/hunk.h"
#include "game/g_dobj.h"
#include "game/g_hitloc.h"
#include "game/g_model.h"
#include "game/g_scr_entry.h"
#include "game_script/game_script.h"
#include "game_script/scr_const.h"
#include "game_script/scr_data.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"
#include "support/test_support.h"

#include <algorithm>
#include <string>
#include <vector>

class ActorTest : public SpawnTest
{
  protected:
    void SetUp() override
    {
        SpawnTest::SetUp();
        GScr_LoadConsts();
        level.loading = LOADING_DONE;
        level.currentEntityThink = -1;
        level.time = 1000;
        G_InitActors();
        for (corpseInfo_t& corpse : g_scr_data.actorCorpseInfo)
            corpse.entnum = -1;
        g_animScriptTable[AI_SPECIES_HUMAN] = &g_scr_data.anim;
        g_animScriptTable[AI_SPECIES_DOG] = &g_scr_data.dogAnim;
        // Hits count in full wherever they land.
        for (float& multiplier : g_fHitLocDamageMult)
            multiplier = 1.0f;
    }

    void TearDown() override
    {
        for (int i = 1; i < level.num_entities; ++i)
            if (g_entities[i].r.inuse && g_entities[i].actor)
                G_FreeEntity(&g_entities[i]);
        g_animScriptTable[AI_SPECIES_HUMAN] = nullptr;
        g_animScriptTable[AI_SPECIES_DOG] = nullptr;
        scr_const = {};
        SpawnTest::TearDown();
    }

    // An entity of the class at the origin run through the actor spawn; null when no actor was made.
    gentity_s* SpawnActorAt(float x, float y, float z, int spawnflags = 0,
                            const char* classname = "actor_soldier")
    {
        gentity_s* ent = G_Spawn();
        G_SetConstString(&ent->classname, classname);
        ent->spawnflags = spawnflags;
        const float origin[3] = {x, y, z};
        G_SetOrigin(ent, origin);
        const int number = ent->s.number;
        if (!SP_actor(ent))
        {
            EXPECT_FALSE(g_entities[number].r.inuse);
            return nullptr;
        }
        return ent;
    }

    // Moves an actor without the drop to the floor.
    static void Place(gentity_s* ent, float x, float y, float z)
    {
        const float origin[3] = {x, y, z};
        G_SetOrigin(ent, origin);
        SV_LinkEntity(ent);
    }

    // Gives the entity a model, and with it the animated object the think requires.
    static void GiveModel(gentity_s* ent)
    {
        G_SetModel(ent, "props/crate");
        G_DObjUpdate(ent);
    }

    // Loads the script files and returns the handles of the named functions.
    std::vector<int> LoadScripts(const ScrFiles& files,
                                 const std::vector<std::pair<std::string, std::string>>& names)
    {
        AddFiles(files);
        std::vector<std::string> tops;
        for (const auto& f : files)
            tops.push_back(f.first.substr(0, f.first.size() - 4));
        return LoadWithFields(tops, names, "");
    }

    static int LogCount(const std::string& line)
    {
        return static_cast<int>(std::count(Scr_TestLog().begin(), Scr_TestLog().end(), line));
    }

    static unsigned short String(const char* text)
    {
        return static_cast<unsigned short>(SL_GetString(text, 0, SV));
    }
};
