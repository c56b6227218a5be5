// Skeleton models built by hand for tests: bones with their names, parents, local translations (no
// rotation) and model-space positions, kept alive for as long as the store.
#pragma once

#include "anim/xmodel.h"
#include "core/q_angles.h"

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

class XModelStore
{
  public:
    // names are script strings (the zone's); parents and trans have an entry per non-root bone.
    XModel& Build(const char* name, std::vector<uint16_t> names, std::vector<uint8_t> parents,
                  std::vector<float> trans, const std::vector<std::array<float, 3>>& modelSpace, float radius)
    {
        BuiltModel& m = models_.emplace_back();
        const size_t n = names.size();
        m.names = std::move(names);
        m.parents = std::move(parents);
        m.trans = std::move(trans);
        for (size_t i = 0; i < m.parents.size(); ++i)
            m.quats.insert(m.quats.end(), {0, 0, 0, 32767});
        m.classes.assign(n, 0);
        for (const auto& p : modelSpace)
            m.base.push_back({{0, 0, 0, 1}, {p[0], p[1], p[2]}, 2});
        m.info.assign(n, XBoneInfo{});
        m.model.name = name;
        m.model.numBones = static_cast<uint8_t>(n);
        m.model.numRootBones = 1;
        m.model.boneNames = m.names.data();
        m.model.parentList = m.parents.empty() ? nullptr : m.parents.data();
        m.model.quats = m.quats.empty() ? nullptr : m.quats.data();
        m.model.trans = m.trans.empty() ? nullptr : m.trans.data();
        m.model.partClassification = m.classes.data();
        m.model.baseMat = m.base.data();
        m.model.boneInfo = m.info.data();
        m.model.collModelSource = -1;
        m.model.radius = radius;
        return m.model;
    }

    template <typename Fn> void ForEach(Fn fn)
    {
        for (BuiltModel& m : models_)
            fn(m.model);
    }

  private:
    struct BuiltModel
    {
        XModel model{};
        std::vector<uint16_t> names;
        std::vector<uint8_t> parents;
        std::vector<int16_t> quats;
        std::vector<float> trans;
        std::vector<uint8_t> classes;
        std::vector<DObjAnimMat> base;
        std::vector<XBoneInfo> info;
    };

    std::deque<BuiltModel> models_;
};
