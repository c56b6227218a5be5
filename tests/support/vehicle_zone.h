// Vehicle models and vehicle files as a zone holds them: each model has a root "tag_origin" and then one
// bone per tag at the model-space point given (no rotation), and each file is the raw file
// "vehicles/<name>". Kept alive for as long as the zone is loaded.
#pragma once

#include "support/fastfile_support.h"
#include "support/xmodel_store.h"

#include "database/database.h"
#include "database/xasset.h"
#include "tools/ff_writer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

using VehicleTagList = std::vector<std::pair<std::string, std::array<float, 3>>>;

class VehicleZone
{
  public:
    // The wheels of a four-wheeled body at (±x, ±y, 0) and a driver's seat above its middle.
    static VehicleTagList FourWheelTags(float x, float y)
    {
        return {{"tag_wheel_front_left", {x, y, 0}},
                {"tag_wheel_front_right", {x, -y, 0}},
                {"tag_wheel_back_left", {-x, y, 0}},
                {"tag_wheel_back_right", {-x, -y, 0}},
                {"tag_player", {0, 0, 40}}};
    }
    // A tank: six wheels, a turret with a barrel and a flash 60 units ahead of it, a body bone.
    static VehicleTagList TankTags()
    {
        VehicleTagList tags = FourWheelTags(100, 60);
        tags.push_back({"tag_wheel_middle_left", {0, 60, 0}});
        tags.push_back({"tag_wheel_middle_right", {0, -60, 0}});
        tags.push_back({"tag_body", {0, 0, 20}});
        tags.push_back({"tag_turret", {0, 0, 60}});
        tags.push_back({"tag_barrel", {20, 0, 70}});
        tags.push_back({"tag_flash", {80, 0, 70}});
        return tags;
    }

    void Model(const char* name, const VehicleTagList& tags)
    {
        std::vector<uint16_t> names = {String("tag_origin")};
        std::vector<uint8_t> parents;
        std::vector<float> trans;
        std::vector<std::array<float, 3>> modelSpace = {{0, 0, 0}};
        float radius = 1.0f;
        for (const auto& [tag, at] : tags)
        {
            // Every bone hangs from the root, so its place in the root's frame is its model-space place.
            parents.push_back(static_cast<uint8_t>(names.size()));
            names.push_back(String(tag.c_str()));
            trans.insert(trans.end(), at.begin(), at.end());
            modelSpace.push_back(at);
            for (float c : at)
                radius = std::max(radius, c < 0 ? -c : c);
        }
        modelNames_.push_back(name);
        models_.Build(modelNames_.back().c_str(), std::move(names), std::move(parents), std::move(trans),
                      modelSpace, radius * 2.0f);
    }

    void File(const char* name, const std::string& text)
    {
        fileNames_.push_back(std::string("vehicles/") + name);
        texts_.push_back(text);
        raws_.push_back(
            {fileNames_.back().c_str(), static_cast<int>(texts_.back().size()), texts_.back().c_str()});
    }

    // The zone as a fast file holds it.
    std::vector<uint8_t> Bytes()
    {
        FFZone zone;
        zone.scriptStrings = strings_;
        models_.ForEach([&](XModel& m) { zone.assets.push_back({ASSET_TYPE_XMODEL, {.model = &m}}); });
        for (RawFile& raw : raws_)
            zone.assets.push_back({ASSET_TYPE_RAWFILE, {.rawfile = &raw}});
        return FF_WriteZone(zone);
    }

    void Load(const char* zoneName) { FF_LoadZoneBytes(Bytes(), zoneName); }

  private:
    uint16_t String(const char* text)
    {
        for (size_t i = 0; i < strings_.size(); ++i)
        {
            if (strings_[i] == text)
                return static_cast<uint16_t>(i);
        }
        strings_.push_back(text);
        return static_cast<uint16_t>(strings_.size() - 1);
    }

    std::vector<std::string> strings_;
    XModelStore models_;
    std::deque<std::string> modelNames_;
    std::deque<std::string> fileNames_;
    std::deque<std::string> texts_;
    std::deque<RawFile> raws_;
};
