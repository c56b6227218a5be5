// A level with models that have tags: "rig" (tag_origin, tag_arm 10 units forward of it, tag_hand 5
// further), "stub" (tag_origin only) and small one-bone models to attach, loaded from a zone of their
// own; entities are spawned by hand.
#pragma once

#include "tests/game/g_spawn_fixture.h"

#include "anim/anim.h"
#include "anim/dobj.h"
#include "core/com_dobj.h"
#include "database/database.h"
#include "game/g_dobj.h"
#include "game/g_link.h"
#include "game/g_model.h"
#include "script/scr_stringlist.h"
#include "server/sv_local.h"
#include "support/xmodel_store.h"
#include "tools/xanim_encoder.h"

#include <array>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

class GeomTest : public SpawnTest
{
  protected:
    void SetUp() override
    {
        SpawnTest::SetUp();
        XAnimInit();
        DObjInit();
        Com_InitDObj();
        FFZone zone;
        zone.scriptStrings = {"tag_origin", "tag_arm", "tag_hand"};
        // rig: the arm hangs from the origin, the hand from the arm.
        models_.Build("rig", {0, 1, 2}, {1, 1}, {10, 0, 0, 5, 0, 0}, {{0, 0, 0}, {10, 0, 0}, {15, 0, 0}}, 20);
        models_.Build("stub", {0}, {}, {}, {{0, 0, 0}}, 20);
        for (const char* name : {"helmet", "gun", "pack", "flag", "scope"})
            models_.Build(name, {0}, {}, {}, {{0, 0, 0}}, 20);
        models_.ForEach([&](XModel& m) { zone.assets.push_back({ASSET_TYPE_XMODEL, {.model = &m}}); });
        FF_LoadZoneBytes(FF_WriteZone(zone), "geom");
        level.initializing = 1;
        level.time = 1000;
        SV_ResetSkeletonCache();
    }

    void TearDown() override
    {
        for (int i = 0; i < MAX_GENTITIES; ++i)
            Com_SafeServerDObjFree(i);
        if (tree_)
            XAnimClearTree(tree_);
        for (gentity_s& e : g_entities)
            e.pAnimTree = nullptr;
        for (void* p : blocks_)
            std::free(p);
        blocks_.clear();
        DObjShutdown();
        SpawnTest::TearDown();
    }

    static unsigned int Str(const char* text) { return SL_GetString(text, 0, SV); }

    // A new entity of the type at the pose, with the model (none for null) and its animated object.
    gentity_s* Ent(int eType, const char* model, std::array<float, 3> origin = {0, 0, 0},
                   std::array<float, 3> angles = {0, 0, 0})
    {
        gentity_s* e = G_Spawn();
        e->s.eType = eType;
        const float o[3] = {origin[0], origin[1], origin[2]};
        const float a[3] = {angles[0], angles[1], angles[2]};
        G_SetOrigin(e, o);
        G_SetAngle(e, a);
        if (model)
            G_SetModel(e, model);
        G_DObjUpdate(e);
        return e;
    }

    // An animation tree of one leaf that turns the rig's tag_arm from yaw 0 through 45 to 90 over two
    // frames; a server frame (0.066 s) plays half of it.
    XAnimTree_s* ArmSwingTree()
    {
        std::vector<XAnimEncBone> bones(1);
        bones[0].name = "tag_arm";
        bones[0].rotKind = XANIM_ROT_QUAT48;
        bones[0].rotFrames = {0, 1, 2};
        const float s = 0.38268343f, c = 0.92387953f; // sin, cos of 22.5 degrees
        bones[0].rotKeys = {{{0, 0, 0, 1}}, {{0, 0, s, c}}, {{0, 0, 0.70710678f, 0.70710678f}}};
        XAnimEncode(bones, 2, &enc_);
        enc_.names = {static_cast<uint16_t>(Str("tag_arm"))};
        enc_.parts.names = enc_.names.data();
        enc_.parts.name = "arm_swing";
        enc_.parts.framerate = 2.0f / 0.132f;
        enc_.parts.frequency = 0.5f / 0.066f;
        XAnim_s* anims = XAnimCreateAnims("geom", 2, Alloc);
        anims->entries[1].parts = &enc_.parts;
        XAnimBlend(anims, 0, "root", 1, 1, 0);
        tree_ = XAnimCreateTree(anims, Alloc);
        return tree_;
    }

  private:
    static void* Alloc(int size)
    {
        blocks_.push_back(std::calloc(1, size));
        return blocks_.back();
    }

    XModelStore models_;
    XAnimEncoded enc_;
    XAnimTree_s* tree_ = nullptr;
    static inline std::vector<void*> blocks_;
};
