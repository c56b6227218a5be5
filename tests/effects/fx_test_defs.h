// Effect definitions built in memory for the effects suites: one definition and its element definitions,
// each element zero apart from what the test sets (a life of one second, no visuals, sort order 0).
#pragma once

#include "effects/fx_types.h"

#include <cstring>
#include <deque>
#include <string>
#include <vector>

class TestEffectDef
{
public:
    explicit TestEffectDef(std::string name = "test/effect") : name_(std::move(name))
    {
        memset(&def_, 0, sizeof(def_));
    }
    TestEffectDef(const TestEffectDef&) = delete;
    TestEffectDef& operator=(const TestEffectDef&) = delete;

    // Adds an element definition to the looping, one-shot or emission group; the groups keep their order
    // whatever the order of the calls.
    FxElemDef& AddLooping(int elemType, int intervalMsec = 100, int count = FX_LOOP_FOREVER)
    {
        FxElemDef& e = Add(looping_, elemType);
        e.spawn.looping.intervalMsec = intervalMsec;
        e.spawn.looping.count = count;
        return e;
    }
    FxElemDef& AddOneShot(int elemType, int countBase = 1, int countAmplitude = 0)
    {
        FxElemDef& e = Add(oneShot_, elemType);
        e.spawn.oneShot.count = {countBase, countAmplitude};
        return e;
    }
    FxElemDef& AddEmission(int elemType, int countBase = 1)
    {
        FxElemDef& e = Add(emission_, elemType);
        e.spawn.oneShot.count = {countBase, 0};
        return e;
    }

    TestEffectDef& Priority(uint8_t priority)
    {
        def_.efPriority = priority;
        return *this;
    }
    TestEffectDef& LoopingLife(int msec)
    {
        def_.msecLoopingLife = msec;
        return *this;
    }
    TestEffectDef& Flags(int flags)
    {
        def_.flags = flags;
        return *this;
    }

    // The definition, its element array laid out as the loader lays it out.
    FxEffectDef* Def()
    {
        elems_.clear();
        elems_.insert(elems_.end(), looping_.begin(), looping_.end());
        elems_.insert(elems_.end(), oneShot_.begin(), oneShot_.end());
        elems_.insert(elems_.end(), emission_.begin(), emission_.end());
        def_.name = name_.c_str();
        def_.elemDefCountLooping = (int)looping_.size();
        def_.elemDefCountOneShot = (int)oneShot_.size();
        def_.elemDefCountEmission = (int)emission_.size();
        def_.elemDefs = elems_.empty() ? nullptr : elems_.data();
        return &def_;
    }

private:
    static FxElemDef& Add(std::deque<FxElemDef>& group, int elemType)
    {
        FxElemDef& e = group.emplace_back();
        memset(&e, 0, sizeof(e));
        e.elemType = (uint8_t)elemType;
        e.lifeSpanMsec = {1000, 0};
        return e;
    }

    std::string name_;
    FxEffectDef def_;
    std::deque<FxElemDef> looping_, oneShot_, emission_;
    std::vector<FxElemDef> elems_;
};
