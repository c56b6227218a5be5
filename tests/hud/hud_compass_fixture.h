// The owner-draw fixture with the compass shown, the player at the world origin looking along +x with map
// north along +x, the objective, checkbox and ping materials registered, and readers of the pictures the
// compass layers leave in the draw log.
#pragma once

#include "hud_ownerdraw_fixture.h"

#include "cgame/cg_players_services.h"
#include "cgame/cg_vehicle_client.h"
#include "hud/cg_compass_actors.h"
#include "hud/cg_compass.h"
#include "hud/hud_cgame.h"
#include "support/cl_gamestate.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// One picture of the draw log: a plain picture, or a rotated one drawn as a quadrilateral.
struct LoggedPic
{
    std::string kind;
    std::vector<float> numbers; // the rectangle and texture corners, or the four corners' x y
    float rgba[4] = {};         // the record's colour bytes
    std::string material;
    float CentreX() const
    {
        return kind == "quad" ? 0.25f * (numbers[0] + numbers[2] + numbers[4] + numbers[6])
                              : numbers[0] + 0.5f * numbers[2];
    }
    float CentreY() const
    {
        return kind == "quad" ? 0.25f * (numbers[1] + numbers[3] + numbers[5] + numbers[7])
                              : numbers[1] + 0.5f * numbers[3];
    }
    // The side of a plain picture, or the distance between the first two corners of a quadrilateral.
    float Width() const
    {
        if (kind != "quad")
            return numbers[2];
        const float dx = numbers[2] - numbers[0];
        const float dy = numbers[3] - numbers[1];
        return std::sqrt(dx * dx + dy * dy);
    }
};

inline std::vector<LoggedPic> PicsOf(const std::vector<std::string>& lines, const std::string& material)
{
    std::vector<LoggedPic> pics;
    for (const std::string& line : lines)
    {
        const size_t space = line.find(' ');
        const size_t rgba = line.find("rgba(");
        const size_t mat = line.find("material=");
        if (space == std::string::npos || rgba == std::string::npos || mat == std::string::npos)
            continue;
        if (line.compare(mat + 9, std::string::npos, material) != 0)
            continue;
        LoggedPic pic;
        pic.kind = line.substr(0, space);
        if (pic.kind.rfind("text", 0) == 0)
            continue;
        pic.material = material;
        const char* at = line.c_str() + space;
        const char* end = line.c_str() + rgba;
        while (at < end)
        {
            char* next;
            const float value = std::strtof(at, &next);
            if (next == at)
                break;
            pic.numbers.push_back(value);
            at = next;
        }
        std::sscanf(line.c_str() + rgba, "rgba(%f %f %f %f)", &pic.rgba[0], &pic.rgba[1], &pic.rgba[2],
                    &pic.rgba[3]);
        pics.push_back(pic);
    }
    return pics;
}

// The texts of the draw log, in order.
inline std::vector<std::string> TextsOf(const std::vector<std::string>& lines)
{
    std::vector<std::string> texts;
    for (const std::string& line : lines)
    {
        if (line.rfind("text \"", 0) != 0)
            continue;
        const size_t close = line.find("\" font=");
        texts.push_back(line.substr(6, close - 6));
    }
    return texts;
}

// The position and alpha of the text line drawn with exactly this text.
struct LoggedText
{
    bool found = false;
    float x = 0.0f;
    float y = 0.0f;
    float rgba[4] = {};
};

inline LoggedText TextLineOf(const std::vector<std::string>& lines, const std::string& text)
{
    LoggedText out;
    const std::string head = "text \"" + text + "\" font=";
    for (const std::string& line : lines)
    {
        if (line.rfind(head, 0) != 0)
            continue;
        const char* at = std::strchr(line.c_str() + head.size(), ' ');
        out.x = std::strtof(at, nullptr);
        at = std::strchr(at + 1, ' ');
        out.y = std::strtof(at, nullptr);
        std::sscanf(line.c_str() + line.find("rgba("), "rgba(%f %f %f %f)", &out.rgba[0], &out.rgba[1],
                    &out.rgba[2], &out.rgba[3]);
        out.found = true;
        return out;
    }
    return out;
}

class HudCompassTest : public HudOwnerDrawTest
{
  protected:
    void SetUp() override
    {
        HudOwnerDrawTest::SetUp();
        savedDC_ = cgDC;
        cgDC = &dc_; // the compass notify shows its menu
        CG_ClearCompassPingData();
        cg().compassFadeTime = cg().time; // just shown
        cg().compassNorthYaw = 0.0f;
        cg().compassNorth[0] = 1.0f;
        cg().compassNorth[1] = 0.0f;
        cg().compassYaw = 0.0f;
        cg().compassMapWorldSize[0] = 1000.0f;
        cg().compassMapWorldSize[1] = 1000.0f;
        cg().nextSnap->ps.clientNum = 0;
        cgMedia.objectiveMaterials[0] = Material_RegisterHandle("objective", 7);
        cgMedia.objectiveMaterials[1] = Material_RegisterHandle("objective_ring", 7);
        cgMedia.checkbox_active = Material_RegisterHandle("checkbox_active", 7);
        cgMedia.checkbox_current = Material_RegisterHandle("checkbox_current", 7);
        cgMedia.checkbox_done = Material_RegisterHandle("checkbox_done", 7);
        cgMedia.checkbox_fail = Material_RegisterHandle("checkbox_fail", 7);
        cgMedia.compassping_friendlyfiring = Material_RegisterHandle("compassping_friendlyfiring", 7);
        cgMedia.compassping_enemyfiring = Material_RegisterHandle("compassping_enemyfiring", 7);
        cgMedia.objective_coop = Material_RegisterHandle("objective_coop", 7);
        item_ = Material_RegisterHandle("item_material", 7);
        for (objectiveInfo_t& objective : cg().objectives)
            objective.ringTime = -1;
    }
    void TearDown() override
    {
        CG_ClearCompassPingData();
        cgMedia = {};
        cgDC = savedDC_;
        HudOwnerDrawTest::TearDown();
    }
    void SetConfigString(int index, const char* text)
    {
        TestCl_SetConfigString(client_->gameState, index, text);
    }
    // Objective slot n made current at a world point, without rings.
    objectiveInfo_t& CurrentAt(int n, float x, float y, float z = 0.0f)
    {
        objectiveInfo_t& objective = cg().objectives[n];
        objective.state = OBJST_CURRENT;
        objective.origin[0][0] = x;
        objective.origin[0][1] = y;
        objective.origin[0][2] = z;
        for (int& cent : objective.centNum)
            cent = -1;
        objective.ringTime = -1;
        return objective;
    }
    centity_s& Ent(int number)
    {
        centity_s& cent = cg_entitiesArray[0][number];
        cent.nextState.number = number;
        return cent;
    }
    // An actor entity in actor slot `slot` of a team, refreshed now at (x, y) facing yaw.
    centity_s& SeeActor(int number, int slot, team_t team, float x, float y, float yaw = 0.0f)
    {
        centity_s& cent = Ent(number);
        cent.nextState.eType = ET_ACTOR;
        cent.nextState.lerp.u.actor.index = slot;
        cg().bgs.actorinfo[slot].team = team;
        cent.pose.origin[0] = x;
        cent.pose.origin[1] = y;
        cent.pose.angles[1] = yaw;
        CG_CompassUpdateActorInfo(0, number);
        return cent;
    }
    // A vehicle entity of a compass type, drawn on the compass, refreshed now at (x, y).
    centity_s& SeeVehicle(int number, int compassType, float x, float y)
    {
        centity_s& cent = Ent(number);
        cent.nextState.eType = ET_VEHICLE;
        cent.nextState.un1.vehicleCompassType = static_cast<uint8_t>(compassType);
        cent.nextState.lerp.u.vehicle.drawOnCompass = 1;
        cent.pose.origin[0] = x;
        cent.pose.origin[1] = y;
        CG_CompassUpdateVehicleInfo(0, number);
        return cent;
    }
    // Paints a compass layer in a 100 x 100 item at (200, 200).
    std::vector<std::string> Layer(int id, float* color = nullptr)
    {
        return Draw(id, 200.0f, 200.0f, 100.0f, 100.0f, item_, color);
    }
    Material* item_ = nullptr;
    UiContext dc_ = {};

  private:
    UiContext* savedDC_ = nullptr;
};
