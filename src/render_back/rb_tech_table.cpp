// The technique table and the load-time binding: a technique's name, its separate-alpha tokens taken out,
// is matched against the table's patterns in order, and the first row that matches gives the set-up
// functions the technique keeps for good.
#include "render_back/rb_db.h"

#include "core/q_shared.h"
#include "render_back/rb_tech_light.h"
#include "render_back/rb_tech_model.h"
#include "render_back/rb_tech_special.h"
#include "render_back/rb_tech_world.h"
#include "render_back/render_back.h"

#include <cstring>

const ObjectSetupFunc missingTechObjSetup = &missingTech::ObjSetup;

// Rows 49 to 58 reuse the lit-model set-ups of the same options, material set-up included: the lit-model
// object set-up programs no stages, so without it such a material would draw with whatever stage program
// the material before it left.
const tech_ent techniques[TECHNIQUE_TABLE_ROWS] = {
    {"lm[|_sm][|_sun|_spot]_[a|r|t|b]0c0_fade_nc_w_sm3_sls", &techLitWorld<1, 0, 1, 0, 1>::ObjSetup, nullptr},
    {"lm[|_sm][|_sun|_spot]_[a|r|t|b]0c0_fade_nc_w_sm3", &techLitWorld<1, 0, 1, 0, 0>::ObjSetup, nullptr},
    {"lm[|_sm][|_sun|_spot]_[a|r|t|b]0c0_nc_w_sm3_sls", &techLitWorld<1, 0, 0, 0, 1>::ObjSetup, nullptr},
    {"lm[|_sm][|_sun|_spot]_[a|r|t|b]0c0_nc_w_sm3", &techLitWorld<1, 0, 0, 0, 0>::ObjSetup, nullptr},
    {"lm[|_sm][|_sun|_spot]_[a|r|t|b]0c0_fade_w_sm3_sls", &techLitWorld<1, 1, 1, 0, 1>::ObjSetup, nullptr},
    {"lm[|_sm][|_sun|_spot]_[a|r|t|b]0c0_fade_w_sm3", &techLitWorld<1, 1, 1, 0, 0>::ObjSetup, nullptr},
    {"lm[|_sm][|_sun|_spot]_[a|r|t|b]0c0_w_sm3_sls", &techLitWorld<1, 1, 0, 0, 1>::ObjSetup, nullptr},
    {"lm[|_sm][|_sun|_spot]_[a|r|t|b]0c0_w_sm3", &techLitWorld<1, 1, 0, 0, 0>::ObjSetup, nullptr},
    {"lm[|_sm][|_sun|_spot]_?0c0?1c1_fade_nc_w_sm3", &techLitWorld<2, 0, 1, 0, 0>::ObjSetup, nullptr},
    {"lm[|_sm][|_sun|_spot]_?0c0?1c1_nc_w_sm3", &techLitWorld<2, 0, 0, 0, 0>::ObjSetup, nullptr},
    {"lm[|_sm][|_sun|_spot]_?0c0?1c1?2c2_fade_nc_w_sm3", &techLitWorld<3, 0, 1, 0, 0>::ObjSetup, nullptr},
    {"lm[|_sm][|_sun|_spot]_?0c0?1c1?2c2_nc_w_sm3", &techLitWorld<3, 0, 0, 0, 0>::ObjSetup, nullptr},
    {"lp[|_skin]_[a|r|t|b]0c0_fade_nc_m_sm3_sls_ambb", &techLitModel<1, 0, 1, 1>::ObjSetup,
     &techLitModel<1, 0, 1, 1>::MatSetup},
    {"lp[|_skin]_[a|r|t|b]0c0_fade_nc_m_sm3_ambb", &techLitModel<1, 0, 1, 0>::ObjSetup,
     &techLitModel<1, 0, 1, 0>::MatSetup},
    {"lp[|_skin]_[a|r|t|b]0c0_nc_m_sm3_sls_ambb", &techLitModel<0, 0, 1, 1>::ObjSetup,
     &techLitModel<0, 0, 1, 1>::MatSetup},
    {"lp[|_skin]_[a|r|t|b]0c0_nc_m_sm3_ambb", &techLitModel<0, 0, 1, 0>::ObjSetup,
     &techLitModel<0, 0, 1, 0>::MatSetup},
    {"lp[|_skin]_[a|r|t|b]0c0_fade_m_sm3_sls_ambb", &techLitModel<1, 1, 1, 1>::ObjSetup,
     &techLitModel<1, 1, 1, 1>::MatSetup},
    {"lp[|_skin]_[a|r|t|b]0c0_fade_m_sm3_ambb", &techLitModel<1, 1, 1, 0>::ObjSetup,
     &techLitModel<1, 1, 1, 0>::MatSetup},
    {"lp[|_skin]_[a|r|t|b]0c0_m_sm3_sls_ambb", &techLitModel<0, 1, 1, 1>::ObjSetup,
     &techLitModel<0, 1, 1, 1>::MatSetup},
    {"lp[|_skin]_[a|r|t|b]0c0_m_sm3_ambb", &techLitModel<0, 1, 1, 0>::ObjSetup,
     &techLitModel<0, 1, 1, 0>::MatSetup},
    {"lp[|_skin]_[a|r|t|b]0c0_fade_nc_m_sm3_sls", &techLitModel<1, 0, 0, 1>::ObjSetup,
     &techLitModel<1, 0, 0, 1>::MatSetup},
    {"lp[|_skin]_[a|r|t|b]0c0_fade_nc_m_sm3", &techLitModel<1, 0, 0, 0>::ObjSetup,
     &techLitModel<1, 0, 0, 0>::MatSetup},
    {"lp[|_skin]_[a|r|t|b]0c0_nc_m_sm3_sls", &techLitModel<0, 0, 0, 1>::ObjSetup,
     &techLitModel<0, 0, 0, 1>::MatSetup},
    {"lp[|_skin]_[a|r|t|b]0c0_nc_m_sm3", &techLitModel<0, 0, 0, 0>::ObjSetup,
     &techLitModel<0, 0, 0, 0>::MatSetup},
    {"lp[|_skin]_[a|r|t|b]0c0_fade_m_sm3_sls", &techLitModel<1, 1, 0, 1>::ObjSetup,
     &techLitModel<1, 1, 0, 1>::MatSetup},
    {"lp[|_skin]_[a|r|t|b]0c0_fade_m_sm3", &techLitModel<1, 1, 0, 0>::ObjSetup,
     &techLitModel<1, 1, 0, 0>::MatSetup},
    {"lp[|_skin]_[a|r|t|b]0c0_m_sm3_sls", &techLitModel<0, 1, 0, 1>::ObjSetup,
     &techLitModel<0, 1, 0, 1>::MatSetup},
    {"lp[|_skin]_[a|r|t|b]0c0_m_sm3", &techLitModel<0, 1, 0, 0>::ObjSetup,
     &techLitModel<0, 1, 0, 0>::MatSetup},
    {"lp_scroll[|_skin]_[a|r|t|b]0c0_fade_nc_m_sm3_sls_ambb", &techLitModelScroll<1, 0, 1, 1>::ObjSetup,
     nullptr},
    {"lp_scroll[|_skin]_[a|r|t|b]0c0_fade_nc_m_sm3_ambb", &techLitModelScroll<1, 0, 1, 0>::ObjSetup, nullptr},
    {"lp_scroll[|_skin]_[a|r|t|b]0c0_nc_m_sm3_sls_ambb", &techLitModelScroll<0, 0, 1, 1>::ObjSetup, nullptr},
    {"lp_scroll[|_skin]_[a|r|t|b]0c0_nc_m_sm3_ambb", &techLitModelScroll<0, 0, 1, 0>::ObjSetup, nullptr},
    {"lp_scroll[|_skin]_[a|r|t|b]0c0_fade_m_sm3_sls_ambb", &techLitModelScroll<1, 1, 1, 1>::ObjSetup,
     nullptr},
    {"lp_scroll[|_skin]_[a|r|t|b]0c0_fade_m_sm3_ambb", &techLitModelScroll<1, 1, 1, 0>::ObjSetup, nullptr},
    {"lp_scroll[|_skin]_[a|r|t|b]0c0_m_sm3_sls_ambb", &techLitModelScroll<0, 1, 1, 1>::ObjSetup, nullptr},
    {"lp_scroll[|_skin]_[a|r|t|b]0c0_m_sm3_ambb", &techLitModelScroll<0, 1, 1, 0>::ObjSetup, nullptr},
    {"lp_scroll[|_skin]_[a|r|t|b]0c0_fade_nc_m_sm3_sls", &techLitModelScroll<1, 0, 0, 1>::ObjSetup, nullptr},
    {"lp_scroll[|_skin]_[a|r|t|b]0c0_fade_nc_m_sm3", &techLitModelScroll<1, 0, 0, 0>::ObjSetup, nullptr},
    {"lp_scroll[|_skin]_[a|r|t|b]0c0_nc_m_sm3_sls", &techLitModelScroll<0, 0, 0, 1>::ObjSetup, nullptr},
    {"lp_scroll[|_skin]_[a|r|t|b]0c0_nc_m_sm3", &techLitModelScroll<0, 0, 0, 0>::ObjSetup, nullptr},
    {"lp_scroll[|_skin]_[a|r|t|b]0c0_fade_m_sm3_sls", &techLitModelScroll<1, 1, 0, 1>::ObjSetup, nullptr},
    {"lp_scroll[|_skin]_[a|r|t|b]0c0_fade_m_sm3", &techLitModelScroll<1, 1, 0, 0>::ObjSetup, nullptr},
    {"lp_scroll[|_skin]_[a|r|t|b]0c0_m_sm3_sls", &techLitModelScroll<0, 1, 0, 1>::ObjSetup, nullptr},
    {"lp_scroll[|_skin]_[a|r|t|b]0c0_m_sm3", &techLitModelScroll<0, 1, 0, 0>::ObjSetup, nullptr},
    {"lp[|_flag]_[a|r|t|b]0c0_nc_m_sm3_ambb", &techLitFlag<0, 1>::ObjSetup, &techLitFlag<0, 1>::MatSetup},
    {"lp[|_flag]_[a|r|t|b]0c0_m_sm3_ambb", &techLitFlag<1, 1>::ObjSetup, &techLitFlag<1, 1>::MatSetup},
    {"lp[|_flag]_[a|r|t|b]0c0_nc_m_sm3", &techLitFlag<0, 0>::ObjSetup, &techLitFlag<0, 0>::MatSetup},
    {"lp[|_flag]_[a|r|t|b]0c0_m_sm3", &techLitFlag<1, 0>::ObjSetup, &techLitFlag<1, 0>::MatSetup},
    {"lprobe_amb_[a|r|t]0c0_fade_nc_m_sm3[|_dfoliage][|_sco]_ambb", &techLitModel<1, 0, 1, 0>::ObjSetup,
     &techLitModel<1, 0, 1, 0>::MatSetup},
    {"lprobe_amb_[a|r|t]0c0_nc_m_sm3[|_dfoliage][|_sco]_ambb", &techLitModel<0, 0, 1, 0>::ObjSetup,
     &techLitModel<0, 0, 1, 0>::MatSetup},
    {"lprobe_amb_[a|r|t]0c0_fade_m_sm3[|_dfoliage][|_sco]_ambb", &techLitModel<1, 1, 1, 0>::ObjSetup,
     &techLitModel<1, 1, 1, 0>::MatSetup},
    {"lprobe_amb_[a|r|t]0c0_m_sm3[|_dfoliage][|_sco]_ambb", &techLitModel<0, 1, 1, 0>::ObjSetup,
     &techLitModel<0, 1, 1, 0>::MatSetup},
    {"lprobe_amb_[a|r|t]0c0_fade_nc_m_sm3[|_dfoliage][|_sco]", &techLitModel<1, 0, 0, 0>::ObjSetup,
     &techLitModel<1, 0, 0, 0>::MatSetup},
    {"lprobe_amb_[a|r|t]0c0_nc_m_sm3[|_dfoliage][|_sco]", &techLitModel<0, 0, 0, 0>::ObjSetup,
     &techLitModel<0, 0, 0, 0>::MatSetup},
    {"lprobe_amb_[a|r|t]0c0_fade_m_sm3[|_dfoliage][|_sco]", &techLitModel<1, 1, 0, 0>::ObjSetup,
     &techLitModel<1, 1, 0, 0>::MatSetup},
    {"lprobe_amb_[a|r|t]0c0_m_sm3[|_dfoliage][|_sco]", &techLitModel<0, 1, 0, 0>::ObjSetup,
     &techLitModel<0, 1, 0, 0>::MatSetup},
    {"[treecanopy_nc|m_treecanopy]_m_fade", &techLitModel<1, 0, 0, 0>::ObjSetup,
     &techLitModel<1, 0, 0, 0>::MatSetup},
    {"[treecanopy_nc|m_treecanopy]_m", &techLitModel<0, 0, 0, 0>::ObjSetup,
     &techLitModel<0, 0, 0, 0>::MatSetup},
    {"distortion_[scale|shade]_zfeather[|_fog][|_sepa]", &techInvisible::ObjSetup, nullptr},
    {"[vertcol_simple|zfeather|effect][|_falloff][|_fog][|_w|_m]", &techVertcol<0, 0>::ObjSetup, nullptr},
    {"[vertcol_simple|zfeather|effect]_add[|_falloff][|_fog]", &techVertcol<1, 0>::ObjSetup, nullptr},
    {"[vertcol_simple|zfeather|effect][|_falloff][|_fog][|_m]_sepa", &techVertcol<0, 1>::ObjSetup, nullptr},
    {"particle_cloud[|_outdoor]_add", &techParticleCloud<1>::ObjSetup, nullptr},
    {"particle_cloud[|_outdoor]", &techParticleCloud<0>::ObjSetup, nullptr},
    {"objective_base[|_nc][|_m|_n]", &techObjective::ObjSetup, nullptr},
    {"sky[|_noncubemap][|_nc][|_m][|_add]_sepa", &techSky<1>::ObjSetup, nullptr},
    {"sky[|_noncubemap][|_nc][|_m][|_add]", &techSky<0>::ObjSetup, nullptr},
    {"water_dynamic_custom_wii[|_nc][|_m|_w]", &techOcean::ObjSetup, nullptr},
    {"water_custom_wii[|_nc][|_m|_w]", &techWater::ObjSetup, nullptr},
    {"vertcol_simple2d_sepa", &tech2d<1>::ObjSetup, nullptr},
    {"vertcol_simple2d", &tech2d<0>::ObjSetup, nullptr},
    {"shadowcookie_caster[|_nc][|_m]", &techModelShadowCaster::ObjSetup, &techModelShadowCaster::MatSetup},
};

bool PatternMatch(const char* name, const char* pattern)
{
    for (;;)
    {
        char p = *pattern;
        if (!p)
            return !*name;
        if (p == '*')
        {
            // No backtracking: the star stops at the first character equal to the pattern's next one.
            ++pattern;
            while (*name && *name != *pattern)
                ++name;
            continue;
        }
        if (p == '[')
        {
            const char* close = strchr(pattern, ']');
            if (!close)
                return false;
            const char* rest = close + 1;
            const char* alt = pattern + 1;
            for (;;)
            {
                const char* end = alt;
                while (end < close && *end != '|')
                    ++end;
                char candidate[256];
                size_t altLen = (size_t)(end - alt);
                size_t restLen = strlen(rest);
                if (altLen + restLen < sizeof(candidate))
                {
                    memcpy(candidate, alt, altLen);
                    memcpy(candidate + altLen, rest, restLen + 1);
                    if (PatternMatch(name, candidate))
                        return true;
                }
                if (end == close)
                    return false;
                alt = end + 1;
            }
        }
        if (!*name)
            return false;
        if (p != '?' && p != *name)
            return false;
        ++name;
        ++pattern;
    }
}

const char* FixupSepa(MaterialTechnique* technique)
{
    char* text = va("%s", technique->name ? technique->name : "");
    for (int n = 0; n < 4; ++n)
    {
        char token[6] = {'s', 'e', 'p', 'a', (char)('0' + n), 0};
        char* at = strstr(text, token);
        if (!at)
            continue;
        *at = 0;
        text = va("%s%s", text, at + 5);
        technique->flags |= (uint16_t)(MTL_TECHFLAG_SEPA0 << n);
    }
    return text;
}

void Load_MatSetupMaterialTechniqueWii(MaterialSetupFunc* pMatFunc, MaterialTechnique* technique)
{
    const char* searchName = FixupSepa(technique);
    *pMatFunc = nullptr;
    for (const tech_ent& row : techniques)
    {
        if (PatternMatch(searchName, row.name))
        {
            *pMatFunc = row.matSetup;
            return;
        }
    }
}

void Load_ObjSetupMaterialTechniqueWii(ObjectSetupFunc* pObjFunc, MaterialTechnique* technique)
{
    const char* searchName = FixupSepa(technique);
    *pObjFunc = missingTechObjSetup;
    for (const tech_ent& row : techniques)
    {
        if (PatternMatch(searchName, row.name))
        {
            *pObjFunc = row.objSetup;
            return;
        }
    }
}

// The table is constant data: nothing to set up at start-up.
void InitWiiTechniques() {}
