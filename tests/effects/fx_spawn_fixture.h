// A started effects system for the spawn and emission suites, and the walks over its ring and lists that
// their checks read.
#pragma once

#include "support/test_support.h"

#include "core/dvar.h"
#include "effects/fx_system.h"

#include <vector>

class FxSpawnFixture : public EngineTest
{
  protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        Dvar_Shutdown();
        Dvar_Init();
        // The client game registers it; the name filters read it.
        Dvar_RegisterBool("wii_disableQuestionableFx", false, 0, "Enable/disable questionable FX.");
        FX_InitSystem(0);
        system_ = FX_GetSystem(0);
    }
    void TearDown() override
    {
        FX_ShutdownSystem(0);
        EngineTest::TearDown();
    }

    // The effects of the ring from the first active position to the first free one, in ring order.
    std::vector<FxEffect*> RingEffects() const
    {
        std::vector<FxEffect*> out;
        for (int pos = system_->firstActiveEffect; pos != system_->firstFreeEffect; ++pos)
            out.push_back(FX_EffectFromHandle(system_, system_->allEffectHandles[pos % FX_EFFECT_LIMIT]));
        return out;
    }
    // One of the effect's element lists, head first.
    std::vector<FxElem*> ListElems(FxEffect* effect, int list) const
    {
        std::vector<FxElem*> out;
        for (uint16_t h = effect->firstElemHandle[list]; h != FX_HANDLE_NONE;)
        {
            FxElem* elem = FX_ElemFromHandle(system_, h);
            out.push_back(elem);
            h = elem->nextElemHandleInEffect;
        }
        return out;
    }
    // The points of a trail, oldest first.
    std::vector<FxTrailElem*> TrailPoints(FxTrail* trail) const
    {
        std::vector<FxTrailElem*> out;
        for (uint16_t h = trail->firstElemHandle; h != FX_HANDLE_NONE;)
        {
            FxTrailElem* point = FX_TrailElemFromHandle(system_, h);
            out.push_back(point);
            h = point->nextTrailElemHandle;
        }
        return out;
    }
    static unsigned int RefCount(const FxEffect* effect) { return effect->status & FX_STATUS_REF_COUNT_MASK; }

    unsigned int SpawnAt(const FxEffectDef* def, int msec, float x = 0.0f,
                         unsigned int markEntnum = FX_MARK_ENT_NONE)
    {
        const float origin[3] = {x, 0.0f, 0.0f};
        return FX_SpawnOrientedEffect(0, def, msec, origin, kAxis, markEntnum);
    }

    static constexpr float kAxis[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    FxSystem* system_ = nullptr;
};
