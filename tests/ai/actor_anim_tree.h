// An actor's animated object over a real animation tree, for the tests that read back the goal weights the
// AI code sets: a one-bone body model loaded from its own zone, an animation set of blend nodes and
// one-frame leaves, the actor slot's tree and the entity's animated object built over it.
#pragma once

#include "ai/actor_local.h"
#include "anim/anim.h"
#include "anim/dobj.h"
#include "anim/xanim.h"
#include "core/com_dobj.h"
#include "game/g_dobj.h"
#include "game/g_local.h"
#include "game/g_model.h"
#include "game_script/scr_data.h"
#include "support/fastfile_support.h"
#include "support/xmodel_store.h"
#include "tools/ff_writer.h"

#include <cstdlib>
#include <deque>
#include <initializer_list>
#include <vector>

class ActorAnimTree
{
  public:
    // A blend entry and the run of entries that are its children.
    struct Blend
    {
        unsigned int index;
        const char* name;
        unsigned int firstChild;
        unsigned int count;
    };

    ActorAnimTree() = default;
    ActorAnimTree(const ActorAnimTree&) = delete;
    ActorAnimTree& operator=(const ActorAnimTree&) = delete;
    ~ActorAnimTree() { Release(); }

    // The actor gets an animation set of size entries: the blends as given, every other entry a leaf.
    void Give(actor_s* actor, unsigned int size, std::initializer_list<Blend> blends)
    {
        XAnimInit();
        DObjInit();
        Com_InitDObj();
        FFZone zone;
        zone.scriptStrings = {"tag_origin"};
        models_.Build("anim_body", {0}, {}, {}, {{0, 0, 0}}, 20);
        models_.ForEach([&](XModel& m) { zone.assets.push_back({ASSET_TYPE_XMODEL, {.model = &m}}); });
        FF_LoadZoneBytes(FF_WriteZone(zone), "anim_body");

        XAnim_s* anims = XAnimCreateAnims("actor_anims", static_cast<int>(size), Alloc);
        std::vector<bool> blend(size, false);
        for (const Blend& b : blends)
        {
            XAnimBlend(anims, b.index, b.name, b.firstChild, b.count, 0);
            blend[b.index] = true;
        }
        for (unsigned int i = 0; i < size; ++i)
        {
            if (blend[i])
                continue;
            XAnimParts& parts = parts_.emplace_back();
            parts.name = "actor_leaf";
            parts.numframes = 1;
            parts.framerate = 30.0f;
            parts.frequency = 1.0f;
            anims->entries[i].parts = &parts;
        }
        actor_ = actor;
        tree_ = XAnimCreateTree(anims, Alloc);
        g_scr_data.actorXAnimTrees[actor - g_actors] = tree_;
        gentity_s* ent = actor->ent;
        ent->pAnimTree = tree_;
        ent->s.eType = ET_ACTOR;
        level.actors = g_actors;
        level.initializing = 1;
        G_SetModel(ent, "anim_body");
        level.initializing = 0;
        G_DObjUpdate(ent);
    }

    // Frees the animated object and the tree; the fixture's tear-down calls it before the level goes.
    void Release()
    {
        if (tree_)
        {
            Com_SafeServerDObjFree(actor_->ent->s.number);
            actor_->ent->pAnimTree = nullptr;
            XAnimClearTree(tree_);
            g_scr_data.actorXAnimTrees[actor_ - g_actors] = nullptr;
            tree_ = nullptr;
        }
        for (void* p : blocks_)
            std::free(p);
        blocks_.clear();
        parts_.clear();
    }

    // Whether the animation has a node in the tree (a weight was ever given to it or below it).
    bool HasNode(unsigned int anim) const { return XAnimGetInfoIndex(tree_, anim) != 0; }
    // The goal weight of the animation's node; 0 without a node.
    float GoalWeight(unsigned int anim) const { return HasNode(anim) ? State(anim).goalWeight : 0.0f; }
    float GoalTime(unsigned int anim) const { return HasNode(anim) ? State(anim).goalTime : 0.0f; }

  private:
    const XAnimState& State(unsigned int anim) const
    {
        return GetAnimInfo(static_cast<int>(XAnimGetInfoIndex(tree_, anim)))->state;
    }

    static void* Alloc(int size)
    {
        blocks_.push_back(std::calloc(1, static_cast<size_t>(size)));
        return blocks_.back();
    }

    XModelStore models_;
    std::deque<XAnimParts> parts_;
    actor_s* actor_ = nullptr;
    XAnimTree_s* tree_ = nullptr;
    static inline std::vector<void*> blocks_;
};
