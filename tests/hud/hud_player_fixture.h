// The HUD fixture with the anti-burn-in dvars the player's drawers read, a few materials, a font-less
// text draw read from the call record, and an item rectangle.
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
#include <vector>

class PlayerHudTest : public HudTest
{
  protected:
    void SetUp() override
    {
        HudTest::SetUp();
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

    // The texts drawn since the last call, each as "text x y".
    static std::vector<std::string> TakeTexts()
    {
        std::vector<std::string> texts;
        for (int i = 0; i < com_callTraceCount; ++i)
        {
            if (std::string(com_callTrace[i]) != "UI_DrawText")
                continue;
            // text x y horzAlign vertAlign scale style: keep text x y
            std::string args = com_callTraceArgs[i];
            for (int cut = 0; cut < 4; ++cut)
                args = args.substr(0, args.rfind(' '));
            texts.push_back(args);
        }
        Com_ClearCallTrace();
        return texts;
    }

    rectDef_s rect_{100.0f, 200.0f, 50.0f, 10.0f, 1, 1};
    Material* white_ = nullptr;
};
