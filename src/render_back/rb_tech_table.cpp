// The technique table and the load-time binding: a technique's name, its separate-alpha tokens taken out,
// is matched against the table's patterns in order, and the first row that matches gives the set-up
// functions the technique keeps for good. The patterns are compiled at start-up into one automaton that
// gives that row in a single pass over the name.
#include "render_back/rb_db.h"

#include "core/q_shared.h"
#include "render_back/rb_tech_light.h"
#include "render_back/rb_tech_model.h"
#include "render_back/rb_tech_unlit.h"
#include "render_back/rb_tech_world.h"
#include "render_back/render_back.h"

#include <cassert>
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

namespace
{
// The table's patterns compiled into one deterministic automaton over the name's characters: a tree of
// nodes, each with its literal edges and an edge for any other character (a '?'). A literal edge's
// subtree also holds every pattern of its node's '?' edge, so each character takes exactly one edge and
// the walk is one pass over the name. A node keeps the first row whose pattern ends there.
constexpr uint8_t NO_ROW = 0xff;
static_assert(TECHNIQUE_TABLE_ROWS < NO_ROW);
// The table's 747 expansions take 8,273 nodes; a table that does not fit is matched by the
// plain scan (RB_CompileTechniquePatterns).
constexpr int PATTERN_NODE_CAPACITY = 1 << 14;
constexpr int PATTERN_MAX_LEN = 255; // the matcher's own bound on a candidate pattern

struct PatternNode
{
    char ch;              // the literal character of the edge into this node
    uint8_t row;          // first row whose pattern ends here, NO_ROW for none
    uint16_t firstChild;  // literal edges, 0 for none (node 0 is the root, no one's child)
    uint16_t nextSibling; // 0 for the last
    uint16_t anyChild;    // the edge of any character no literal edge takes, 0 for none
};
static_assert(PATTERN_NODE_CAPACITY <= 0x10000);

PatternNode s_patternNodes[PATTERN_NODE_CAPACITY];
int s_patternNodeCount;
// Set when the automaton cannot hold the table (out of nodes, or a literal edge needed after a '?' edge).
bool s_patternsUnfit;
// False until the patterns are compiled, or when they are unfit: every row is then scanned.
bool s_patternsCompiled;
// Rows whose pattern the automaton cannot express (a star, a nested or unclosed bracket, a pattern past
// the matcher's length): matched by PatternMatch, in row order with the automaton's answer.
bool s_rowScanned[TECHNIQUE_TABLE_ROWS];
int s_scannedRowCount;

int Pattern_NewNode(char ch, uint8_t row)
{
    if (s_patternNodeCount == PATTERN_NODE_CAPACITY)
    {
        s_patternsUnfit = true;
        return 0;
    }
    PatternNode& node = s_patternNodes[s_patternNodeCount];
    node = {ch, row, 0, 0, 0};
    return s_patternNodeCount++;
}

int Pattern_FindChild(int node, char ch)
{
    for (int child = s_patternNodes[node].firstChild; child; child = s_patternNodes[child].nextSibling)
        if (s_patternNodes[child].ch == ch)
            return child;
    return 0;
}

// Adds one bracket-free pattern (its '?' any character) below node, ending in row.
void Pattern_Insert(int node, const char* text, uint8_t row)
{
    if (s_patternsUnfit)
        return;
    if (!*text)
    {
        if (row < s_patternNodes[node].row)
            s_patternNodes[node].row = row;
        return;
    }
    if (*text == '?')
    {
        if (!s_patternNodes[node].anyChild)
            s_patternNodes[node].anyChild = (uint16_t)Pattern_NewNode(0, NO_ROW);
        if (s_patternsUnfit)
            return;
        Pattern_Insert(s_patternNodes[node].anyChild, text + 1, row);
        // Any character includes each literal edge's.
        for (int child = s_patternNodes[node].firstChild; child; child = s_patternNodes[child].nextSibling)
            Pattern_Insert(child, text + 1, row);
        return;
    }
    int child = Pattern_FindChild(node, *text);
    if (!child)
    {
        // A literal edge made after a '?' edge would have to start with a copy of everything that edge
        // leads to; the table never needs one (its '?' rows come after the rows they overlap), and a
        // table that does is scanned instead.
        if (s_patternNodes[node].anyChild)
        {
            s_patternsUnfit = true;
            return;
        }
        child = Pattern_NewNode(*text, NO_ROW);
        if (!child)
            return;
        s_patternNodes[child].nextSibling = s_patternNodes[node].firstChild;
        s_patternNodes[node].firstChild = (uint16_t)child;
    }
    Pattern_Insert(child, text + 1, row);
}

// Whether the automaton can hold the pattern: brackets closed and not nested, no star, and short enough
// that the matcher tries every alternative.
bool Pattern_IsCompilable(const char* pattern)
{
    if (strlen(pattern) > PATTERN_MAX_LEN)
        return false;
    bool inBracket = false;
    for (const char* p = pattern; *p; ++p)
    {
        if (*p == '*')
            return false;
        if (*p == '[')
        {
            if (inBracket)
                return false;
            inBracket = true;
        }
        else if (*p == ']')
            inBracket = false;
    }
    return !inBracket;
}

// Inserts every choice of the brackets' alternatives in pattern, each prefixed by the out[0..len) made
// so far.
void Pattern_Expand(const char* pattern, char* out, size_t len, uint8_t row)
{
    const char* open = strchr(pattern, '[');
    if (!open)
    {
        size_t tail = strlen(pattern);
        memcpy(out + len, pattern, tail + 1);
        Pattern_Insert(0, out, row);
        return;
    }
    memcpy(out + len, pattern, (size_t)(open - pattern));
    len += (size_t)(open - pattern);
    const char* close = strchr(open, ']');
    for (const char* alt = open + 1;;)
    {
        const char* end = alt;
        while (end < close && *end != '|')
            ++end;
        memcpy(out + len, alt, (size_t)(end - alt));
        Pattern_Expand(close + 1, out, len + (size_t)(end - alt), row);
        if (end == close)
            return;
        alt = end + 1;
    }
}

// The first compiled row that the search name matches, NO_ROW for none.
uint8_t Pattern_CompiledRow(const char* name)
{
    const PatternNode* nodes = s_patternNodes;
    int node = 0;
    for (; *name; ++name)
    {
        char ch = *name;
        int next = nodes[node].firstChild;
        while (next && nodes[next].ch != ch)
            next = nodes[next].nextSibling;
        if (!next)
            next = nodes[node].anyChild;
        if (!next)
            return NO_ROW;
        node = next;
    }
    return nodes[node].row;
}
} // namespace

void RB_CompileTechniquePatterns()
{
    s_patternsCompiled = false;
    s_patternNodeCount = 0;
    s_patternsUnfit = false;
    s_scannedRowCount = 0;
    Pattern_NewNode(0, NO_ROW);
    char expansion[PATTERN_MAX_LEN + 1];
    for (int row = 0; row < TECHNIQUE_TABLE_ROWS; ++row)
    {
        s_rowScanned[row] = !Pattern_IsCompilable(techniques[row].name);
        if (s_rowScanned[row])
            ++s_scannedRowCount;
        else
            Pattern_Expand(techniques[row].name, expansion, 0, (uint8_t)row);
    }
    // Every pattern of the table compiles, into far fewer nodes than the capacity.
    assert(!s_scannedRowCount && !s_patternsUnfit);
    s_patternsCompiled = !s_patternsUnfit;
}

int RB_FindTechniqueRow(const char* searchName)
{
    int found = TECHNIQUE_TABLE_ROWS;
    if (s_patternsCompiled)
    {
        uint8_t row = Pattern_CompiledRow(searchName);
        if (row != NO_ROW)
            found = row;
    }
    // Rows the automaton does not hold, and every row when there is none.
    if (!s_patternsCompiled || s_scannedRowCount)
    {
        for (int row = 0; row < found; ++row)
        {
            if ((!s_patternsCompiled || s_rowScanned[row]) && PatternMatch(searchName, techniques[row].name))
                return row;
        }
    }
    return found < TECHNIQUE_TABLE_ROWS ? found : -1;
}

namespace
{
// The first "sepa" in text[0..len) followed by a digit from lo to hi, null for none. Each position is
// one four-byte load and compare, independent of the others' and almost never equal.
const char* Sepa_FindToken(const char* text, size_t len, char lo, char hi)
{
    uint32_t sepa;
    memcpy(&sepa, "sepa", 4);
    for (size_t i = 0; i + 5 <= len; ++i)
    {
        uint32_t at;
        memcpy(&at, text + i, 4);
        if (at == sepa && text[i + 4] >= lo && text[i + 4] <= hi)
            return text + i;
    }
    return nullptr;
}

// FixupSepa, giving the length of the text it returns as well.
const char* Sepa_Fixup(MaterialTechnique* technique, size_t* textLen)
{
    const char* name = technique->name ? technique->name : "";
    size_t len = strnlen(name, VA_BUFFER_SIZE);
    if (len == VA_BUFFER_SIZE)
    {
        // Too long for the text buffers: va raises its own overrun error.
        const char* copy = va("%s", name);
        *textLen = strlen(copy);
        return copy;
    }
    // Cutting one token out can join the next one's letters, so each token is looked for in the text
    // the ones before it left; a name without any token (most) is returned as copied. The name is
    // searched before it is copied: the copy's wide stores would hold up the search's loads.
    bool tokens = Sepa_FindToken(name, len, '0', '3');
    char* text = va_NextBuffer();
    memcpy(text, name, len + 1);
    if (tokens)
    {
        for (int n = 0; n < 4; ++n)
        {
            char* at = (char*)Sepa_FindToken(text, len, (char)('0' + n), (char)('0' + n));
            if (!at)
                continue;
            memmove(at, at + 5, len - (size_t)(at - text) - 5 + 1);
            len -= 5;
            technique->flags |= (uint16_t)(MTL_TECHFLAG_SEPA0 << n);
        }
    }
    *textLen = len;
    return text;
}

// The search name the material hook last matched, and its row: the loader calls the object hook right
// after it with the same technique, and the same text is not matched twice. Keyed by the text alone, so
// that a hook gets its own name's row whatever ran before it. The hooks never wait, so on the one
// simulated processor no other thread runs inside one of them.
char s_matchedSearchName[VA_BUFFER_SIZE];
size_t s_matchedSearchLen;
int s_matchedRow = -1;
bool s_matchedValid;
} // namespace

const char* FixupSepa(MaterialTechnique* technique)
{
    size_t len;
    return Sepa_Fixup(technique, &len);
}

void Load_MatSetupMaterialTechniqueWii(MaterialSetupFunc* pMatFunc, MaterialTechnique* technique)
{
    size_t len;
    const char* searchName = Sepa_Fixup(technique, &len);
    int row = RB_FindTechniqueRow(searchName);
    memcpy(s_matchedSearchName, searchName, len + 1);
    s_matchedSearchLen = len;
    s_matchedRow = row;
    s_matchedValid = true;
    *pMatFunc = row < 0 ? nullptr : techniques[row].matSetup;
}

void Load_ObjSetupMaterialTechniqueWii(ObjectSetupFunc* pObjFunc, MaterialTechnique* technique)
{
    size_t len;
    const char* searchName = Sepa_Fixup(technique, &len);
    bool matched =
        s_matchedValid && len == s_matchedSearchLen && !memcmp(searchName, s_matchedSearchName, len);
    int row = matched ? s_matchedRow : RB_FindTechniqueRow(searchName);
    *pObjFunc = row < 0 ? missingTechObjSetup : techniques[row].objSetup;
}

// The table is constant data, compiled by RB_CompileTechniquePatterns before the module entry runs.
void InitWiiTechniques() {}
