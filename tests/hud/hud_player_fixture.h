// The HUD fixture with the anti-burn-in dvars the player's drawers read, a few materials, the texts
// read from the 2-D sink's draw log, and an item rectangle.
#pragma once

#include "bgame/bg_public.h"
#include "core/call_trace.h"
#include "core/dvar.h"
#include "hud/cg_player_hud.h"
#include "hud/hud_fixture.h"
#include "render/render.h"
#include "ui/ui_menus.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

class PlayerHudTest : public HudTest
{
  protected:
    void SetUp() override
    {
        HudTest::SetUp();
        Sorted() = {};
        RegisterFadeDvars();
        cg().nextSnap->ps.stats[0] = 100;
        cg().nextSnap->ps.stats[2] = 100;
        white_ = Material_RegisterHandle("white", 3);
    }

    // The anti-burn-in HUD's variables at their defaults.
    static void RegisterFadeDvars()
    {
        Dvar_RegisterFloat("hud_fade_ammodisplay", 8.0f, 0.0f, 30.0f, 0, "");
        Dvar_RegisterFloat("hud_fade_healthbar", 2.0f, 0.0f, 30.0f, 0, "");
        Dvar_RegisterFloat("hud_fade_stance", 1.7f, 0.0f, 30.0f, 0, "");
        Dvar_RegisterFloat("hud_fade_sprint", 1.7f, 0.0f, 30.0f, 0, "");
        Dvar_RegisterFloat("hud_health_startpulse_injured", 1.0f, 0.0f, 1.1f, 0, "");
        Dvar_RegisterFloat("hud_health_startpulse_critical", 0.33f, 0.0f, 1.1f, 0, "");
        Dvar_RegisterFloat("hud_health_pulserate_injured", 1.0f, 0.1f, 3.0f, 0, "");
        Dvar_RegisterFloat("hud_health_pulserate_critical", 0.5f, 0.1f, 3.0f, 0, "");
        Dvar_RegisterInt("hud_deathQuoteFadeTime", 1000, 0, 100000, 0, "");
        Dvar_RegisterFloat("hud_healthOverlay_pulseStart", 0.35f, 0.0f, 1.0f, 0, "");
        Dvar_RegisterFloat("hud_healthOverlay_pulseStop", 0.9f, 0.0f, 1.0f, 0, "");
        Dvar_RegisterFloat("hud_healthOverlay_phaseOne_toAlphaAdd", 0.3f, 0.0f, 1.0f, 0, "");
        Dvar_RegisterInt("hud_healthOverlay_phaseOne_pulseDuration", 150, 0, 1000, 0, "");
        Dvar_RegisterFloat("hud_healthOverlay_phaseTwo_toAlphaMultiplier", 0.7f, 0.0f, 1.0f, 0, "");
        Dvar_RegisterInt("hud_healthOverlay_phaseTwo_pulseDuration", 320, 0, 1000, 0, "");
        Dvar_RegisterFloat("hud_healthOverlay_phaseThree_toAlphaMultiplier", 0.6f, 0.0f, 1.0f, 0, "");
        Dvar_RegisterInt("hud_healthOverlay_phaseThree_pulseDuration", 400, 0, 1000, 0, "");
        Dvar_RegisterFloat("hud_healthOverlay_phaseEnd_fromAlpha", 0.2f, 0.0f, 1.0f, 0, "");
        Dvar_RegisterFloat("hud_healthOverlay_phaseEnd_toAlpha", 0.0f, 0.0f, 1.0f, 0, "");
        Dvar_RegisterInt("hud_healthOverlay_phaseEnd_pulseDuration", 700, 0, 1000, 0, "");
        Dvar_RegisterVec4("cg_sprintMeterFullColor", 0.8f, 0.8f, 0.8f, 0.8f, 0.0f, 1.0f, 0, "");
        Dvar_RegisterVec4("cg_sprintMeterEmptyColor", 0.7f, 0.5f, 0.2f, 0.8f, 0.0f, 1.0f, 0, "");
        Dvar_RegisterVec4("cg_sprintMeterDisabledColor", 0.8f, 0.1f, 0.1f, 0.2f, 0.0f, 1.0f, 0, "");
    }

    static void Set(const char* name, const char* value) { Dvar_SetFromStringByName(name, value); }

    // The texts queued on the 2-D sink since they were last taken, each as "text x y" at the screen
    // position the menus' text drawing placed it (the placement and whole-pixel rounding applied).
    static std::vector<std::string> TakeTexts()
    {
        SortDrawLog();
        return std::exchange(Sorted().texts, {});
    }
    // The other lines of the draw log since they were last taken: the pictures, without the texts, so
    // that the drawers' pictures and texts are checked apart.
    static std::vector<std::string> TakeDrawLog()
    {
        SortDrawLog();
        return std::exchange(Sorted().pictures, {});
    }

    rectDef_s rect_{100.0f, 200.0f, 50.0f, 10.0f, 1, 1};
    Material* white_ = nullptr;

  private:
    struct SortedLog
    {
        std::vector<std::string> texts;
        std::vector<std::string> pictures;
    };
    static SortedLog& Sorted()
    {
        static SortedLog sorted;
        return sorted;
    }
    // Moves the draw log's new lines into the texts and the pictures.
    static void SortDrawLog()
    {
        for (const std::string& line : HudTest::TakeDrawLog())
        {
            if (line.rfind("text \"", 0) != 0)
            {
                Sorted().pictures.push_back(line);
                continue;
            }
            // text "<escaped>" font=<name> x y xScale yScale rotation rgba(...) style=N: keep text x y
            std::string text;
            size_t at = 6;
            for (; at < line.size() && line[at] != '"'; ++at)
            {
                if (line[at] != '\\')
                    text += line[at];
                else if (line[at + 1] == 'x')
                {
                    text += static_cast<char>(std::stoi(line.substr(at + 2, 2), nullptr, 16));
                    at += 3;
                }
                else
                    text += line[++at];
            }
            const size_t x = line.find(' ', line.find(" font=", at) + 1) + 1;
            const size_t y = line.find(' ', x) + 1;
            const size_t end = line.find(' ', y);
            Sorted().texts.push_back(text + ' ' + line.substr(x, y - 1 - x) + ' ' + line.substr(y, end - y));
        }
    }
};
