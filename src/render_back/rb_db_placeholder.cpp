// The renderer back end's entry points that the asset database reaches. The technique binding (table,
// matcher, separate-alpha tokens) is whole; the set-up functions of the families not built yet are
// placeholders: each distinct family instance is a distinct function that sets nothing up and lets the
// surfaces be drawn.
#include "render_back/rb_db.h"

#include "render_back/rb_tech_light.h"
#include "render_back/rb_tech_special.h"

#include "core/q_shared.h"

#include <cstring>

namespace
{
// One placeholder per distinct set-up, named by the first table row that binds it.
template <int Row> bool RB_ObjSetupPlaceholder(const GfxCmdBufContext&, const GfxMatrix*, int)
{
    return true;
}

template <int Row> bool RB_MatSetupPlaceholder(const GfxCmdBufContext&)
{
    return true;
}

// The number selects the template instance, and equal numbers give the same function address. It
// counts table rows from 1, whereas array indices start at 0: OBJ(1) stands in techniques[0].
#define OBJ(row) &RB_ObjSetupPlaceholder<row>
#define MAT(row) &RB_MatSetupPlaceholder<row>
} // namespace

const ObjectSetupFunc missingTechObjSetup = &missingTech::ObjSetup;

// Rows 49 to 58 reuse the lit-model object set-ups of the same options and, like the rest of their
// rows, bind no material set-up.
const tech_ent techniques[TECHNIQUE_TABLE_ROWS] = {
    {"lm[|_sm][|_sun|_spot]_[a|r|t|b]0c0_fade_nc_w_sm3_sls", OBJ(1), nullptr},
    {"lm[|_sm][|_sun|_spot]_[a|r|t|b]0c0_fade_nc_w_sm3", OBJ(2), nullptr},
    {"lm[|_sm][|_sun|_spot]_[a|r|t|b]0c0_nc_w_sm3_sls", OBJ(3), nullptr},
    {"lm[|_sm][|_sun|_spot]_[a|r|t|b]0c0_nc_w_sm3", OBJ(4), nullptr},
    {"lm[|_sm][|_sun|_spot]_[a|r|t|b]0c0_fade_w_sm3_sls", OBJ(5), nullptr},
    {"lm[|_sm][|_sun|_spot]_[a|r|t|b]0c0_fade_w_sm3", OBJ(6), nullptr},
    {"lm[|_sm][|_sun|_spot]_[a|r|t|b]0c0_w_sm3_sls", OBJ(7), nullptr},
    {"lm[|_sm][|_sun|_spot]_[a|r|t|b]0c0_w_sm3", OBJ(8), nullptr},
    {"lm[|_sm][|_sun|_spot]_?0c0?1c1_fade_nc_w_sm3", OBJ(9), nullptr},
    {"lm[|_sm][|_sun|_spot]_?0c0?1c1_nc_w_sm3", OBJ(10), nullptr},
    {"lm[|_sm][|_sun|_spot]_?0c0?1c1?2c2_fade_nc_w_sm3", OBJ(11), nullptr},
    {"lm[|_sm][|_sun|_spot]_?0c0?1c1?2c2_nc_w_sm3", OBJ(12), nullptr},
    {"lp[|_skin]_[a|r|t|b]0c0_fade_nc_m_sm3_sls_ambb", OBJ(13), MAT(13)},
    {"lp[|_skin]_[a|r|t|b]0c0_fade_nc_m_sm3_ambb", OBJ(14), MAT(14)},
    {"lp[|_skin]_[a|r|t|b]0c0_nc_m_sm3_sls_ambb", OBJ(15), MAT(15)},
    {"lp[|_skin]_[a|r|t|b]0c0_nc_m_sm3_ambb", OBJ(16), MAT(16)},
    {"lp[|_skin]_[a|r|t|b]0c0_fade_m_sm3_sls_ambb", OBJ(17), MAT(17)},
    {"lp[|_skin]_[a|r|t|b]0c0_fade_m_sm3_ambb", OBJ(18), MAT(18)},
    {"lp[|_skin]_[a|r|t|b]0c0_m_sm3_sls_ambb", OBJ(19), MAT(19)},
    {"lp[|_skin]_[a|r|t|b]0c0_m_sm3_ambb", OBJ(20), MAT(20)},
    {"lp[|_skin]_[a|r|t|b]0c0_fade_nc_m_sm3_sls", OBJ(21), MAT(21)},
    {"lp[|_skin]_[a|r|t|b]0c0_fade_nc_m_sm3", OBJ(22), MAT(22)},
    {"lp[|_skin]_[a|r|t|b]0c0_nc_m_sm3_sls", OBJ(23), MAT(23)},
    {"lp[|_skin]_[a|r|t|b]0c0_nc_m_sm3", OBJ(24), MAT(24)},
    {"lp[|_skin]_[a|r|t|b]0c0_fade_m_sm3_sls", OBJ(25), MAT(25)},
    {"lp[|_skin]_[a|r|t|b]0c0_fade_m_sm3", OBJ(26), MAT(26)},
    {"lp[|_skin]_[a|r|t|b]0c0_m_sm3_sls", OBJ(27), MAT(27)},
    {"lp[|_skin]_[a|r|t|b]0c0_m_sm3", OBJ(28), MAT(28)},
    {"lp_scroll[|_skin]_[a|r|t|b]0c0_fade_nc_m_sm3_sls_ambb", OBJ(29), nullptr},
    {"lp_scroll[|_skin]_[a|r|t|b]0c0_fade_nc_m_sm3_ambb", OBJ(30), nullptr},
    {"lp_scroll[|_skin]_[a|r|t|b]0c0_nc_m_sm3_sls_ambb", OBJ(31), nullptr},
    {"lp_scroll[|_skin]_[a|r|t|b]0c0_nc_m_sm3_ambb", OBJ(32), nullptr},
    {"lp_scroll[|_skin]_[a|r|t|b]0c0_fade_m_sm3_sls_ambb", OBJ(33), nullptr},
    {"lp_scroll[|_skin]_[a|r|t|b]0c0_fade_m_sm3_ambb", OBJ(34), nullptr},
    {"lp_scroll[|_skin]_[a|r|t|b]0c0_m_sm3_sls_ambb", OBJ(35), nullptr},
    {"lp_scroll[|_skin]_[a|r|t|b]0c0_m_sm3_ambb", OBJ(36), nullptr},
    {"lp_scroll[|_skin]_[a|r|t|b]0c0_fade_nc_m_sm3_sls", OBJ(37), nullptr},
    {"lp_scroll[|_skin]_[a|r|t|b]0c0_fade_nc_m_sm3", OBJ(38), nullptr},
    {"lp_scroll[|_skin]_[a|r|t|b]0c0_nc_m_sm3_sls", OBJ(39), nullptr},
    {"lp_scroll[|_skin]_[a|r|t|b]0c0_nc_m_sm3", OBJ(40), nullptr},
    {"lp_scroll[|_skin]_[a|r|t|b]0c0_fade_m_sm3_sls", OBJ(41), nullptr},
    {"lp_scroll[|_skin]_[a|r|t|b]0c0_fade_m_sm3", OBJ(42), nullptr},
    {"lp_scroll[|_skin]_[a|r|t|b]0c0_m_sm3_sls", OBJ(43), nullptr},
    {"lp_scroll[|_skin]_[a|r|t|b]0c0_m_sm3", OBJ(44), nullptr},
    {"lp[|_flag]_[a|r|t|b]0c0_nc_m_sm3_ambb", OBJ(45), MAT(45)},
    {"lp[|_flag]_[a|r|t|b]0c0_m_sm3_ambb", OBJ(46), MAT(46)},
    {"lp[|_flag]_[a|r|t|b]0c0_nc_m_sm3", OBJ(47), MAT(47)},
    {"lp[|_flag]_[a|r|t|b]0c0_m_sm3", OBJ(48), MAT(48)},
    {"lprobe_amb_[a|r|t]0c0_fade_nc_m_sm3[|_dfoliage][|_sco]_ambb", OBJ(14), nullptr},
    {"lprobe_amb_[a|r|t]0c0_nc_m_sm3[|_dfoliage][|_sco]_ambb", OBJ(16), nullptr},
    {"lprobe_amb_[a|r|t]0c0_fade_m_sm3[|_dfoliage][|_sco]_ambb", OBJ(18), nullptr},
    {"lprobe_amb_[a|r|t]0c0_m_sm3[|_dfoliage][|_sco]_ambb", OBJ(20), nullptr},
    {"lprobe_amb_[a|r|t]0c0_fade_nc_m_sm3[|_dfoliage][|_sco]", OBJ(22), nullptr},
    {"lprobe_amb_[a|r|t]0c0_nc_m_sm3[|_dfoliage][|_sco]", OBJ(24), nullptr},
    {"lprobe_amb_[a|r|t]0c0_fade_m_sm3[|_dfoliage][|_sco]", OBJ(26), nullptr},
    {"lprobe_amb_[a|r|t]0c0_m_sm3[|_dfoliage][|_sco]", OBJ(28), nullptr},
    {"[treecanopy_nc|m_treecanopy]_m_fade", OBJ(22), nullptr},
    {"[treecanopy_nc|m_treecanopy]_m", OBJ(24), nullptr},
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

// Compares the whole name, not a part of it: both strings must end together. `?` takes any one
// character, `*` a run of characters, and `[a|b]` one of the listed alternatives; everything else,
// including case, must be equal.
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
            // With "a*bc" and "abbc" the star stops at the first b, the next b then meets c, and
            // the match fails. A star at the pattern's end takes the rest of the name, as no
            // character before the terminator equals it.
            while (*name && *name != *pattern)
                ++name;
            continue;
        }
        if (p == '[')
        {
            // The group ends at the first closing bracket, so groups can follow one another but
            // cannot be nested.
            const char* close = strchr(pattern, ']');
            if (!close)
                return false;
            const char* rest = close + 1;
            const char* alt = pattern + 1;
            for (;;)
            {
                // An empty alternative, as in "[|_nc]", leaves end equal to alt and a length of 0,
                // which is how a group becomes optional.
                const char* end = alt;
                while (end < close && *end != '|')
                    ++end;
                char candidate[256];
                size_t altLen = (size_t)(end - alt);
                size_t restLen = strlen(rest);
                // Strictly less than the buffer size leaves room for the terminator, which the
                // second copy brings along with its restLen + 1 bytes. An alternative that would
                // not fit is passed over as if it did not match.
                if (altLen + restLen < sizeof(candidate))
                {
                    memcpy(candidate, alt, altLen);
                    memcpy(candidate + altLen, rest, restLen + 1);
                    // The alternative is judged together with all that follows it, so a later
                    // mismatch leads back to the next alternative. For "sky_add" and
                    // "sky[|_noncubemap][|_nc][|_m][|_add]", the first three groups settle on
                    // their empty choice; in the last, the empty choice fails against "_add" and
                    // the second one matches.
                    if (PatternMatch(name, candidate))
                        return true;
                }
                // An alternative that ends at the bracket was the last. The recursion has already
                // covered the rest of the pattern, so there is nothing left to try.
                if (end == close)
                    return false;
                alt = end + 1;
            }
        }
        // This has to come before the `?` test below: otherwise `?` would accept the terminator
        // and the name pointer would run past the end.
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
    // The work is done on a writable copy because tokens are cut out in place; the technique's own
    // name stays whole. A null name becomes empty text, which no row matches, since every pattern
    // requires some literal characters.
    char* text = va("%s", technique->name ? technique->name : "");
    for (int n = 0; n < 4; ++n)
    {
        char token[6] = {'s', 'e', 'p', 'a', (char)('0' + n), 0};
        // One search per digit, so only the first occurrence of each token is removed.
        char* at = strstr(text, token);
        if (!at)
            continue;
        *at = 0;
        // Joins the text before the token to the text five characters on: "ab_sepa1cd" becomes
        // "ab_cd". Underscores around the token are kept, and the patterns see them.
        text = va("%s%s", text, at + 5);
        // The four layer flags must be consecutive bits, since "sepa2" sets the first flag shifted
        // left by 2. Flags are only added, so it does no harm that both load hooks run this on the
        // same technique, in either order.
        technique->flags |= (uint16_t)(MTL_TECHFLAG_SEPA0 << n);
    }
    return text;
}

void Load_MatSetupMaterialTechniqueWii(MaterialSetupFunc* pMatFunc, MaterialTechnique* technique)
{
    const char* searchName = FixupSepa(technique);
    *pMatFunc = nullptr;
    // Order decides where patterns overlap: "lp_a0c0_nc_m_sm3_ambb" fits both the "[|_skin]" row
    // and the later "[|_flag]" row and is bound by the former, leaving the latter only the names
    // that contain "_flag".
    for (const tech_ent& row : techniques)
    {
        if (PatternMatch(searchName, row.name))
        {
            *pMatFunc = row.matSetup;
            // The first match ends the search even if its material set-up is null; a later row
            // that also matches is not consulted.
            return;
        }
    }
}

// Makes the same search as the material hook, so both functions come from one row. The difference
// is the fallback, stored before the search: an unmatched name still gets a callable object
// set-up, while its material set-up stays null.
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
