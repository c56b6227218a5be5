// The effect compiler: the source of one effect into its native definition, its element definitions and
// their samples, visuals and trails.
//
// The source format (plain text; '#' starts a comment to the end of the line; words are separated by
// white space, and a brace is a word of its own). A key takes a fixed number of values, which may run
// over several lines; numbers are decimal (a flag word may be hexadecimal, 0x...).
//
//   priority <0-255>                 the effect's priority (0 when not given)
//   loopingLife <ms>                 how long the effect loops (0, the default, for no looping life)
//   flags <word>                     "lighting" (sample the lighting at the spawn) or a number
//   <group> <type> { <key>... }      an element definition: group "looping", "oneshot" or "emission";
//                                    type one of sprite_billboard sprite_oriented tail line trail cloud
//                                    model omni_light spot_light sound decal runner. The definitions are
//                                    stored looping first, then one-shot, then emission, each group in
//                                    source order.
//
// Element keys (a range is its base then its amplitude; an axis triple of ranges is x, y, z each so):
//   flags <name>[|<name>]...         relative_origin frustum_cull runner_rand_rot offset_sphere
//                                    offset_cylinder run_spawn run_effect run_offset collide die_on_touch
//                                    past_fog block_sight velocity_local velocity_world forces physics
//                                    nonuniform_scale impact_fire reflection, or numbers
//   interval <ms>  loops <n|forever> a looping definition's spacing of loops (needed, above 0) and their
//                                    number (forever when not given)
//   count <base> <amplitude>         a one-shot or emission definition's element count (1 0 by default;
//                                    base + amplitude at most 1024, an element pool)
//   spawnRange fadeIn fadeOut offsetRadius offsetHeight rotation gravity reflectionFactor emitDist
//   emitDistVariance <base> <amp>    float ranges
//   delay life <base> <amp>          integer ranges in ms (life 1000 0 when not given)
//   origin angles angularVelocity    triples of float ranges (six numbers)
//   cullRadius wind <value>          the frustum-cull radius, the wind influence
//   atlas <behavior> <index> <fps> <loopCount> <colIndexBits> <rowIndexBits> <entryCount>
//                                    the texture atlas (0 0 0 0 0 0 1, no atlas, when not given)
//   collMins collMaxs <x> <y> <z>    the collision box
//   onImpact onDeath emit <effect>   effects played at an impact, at death and along the path (an emit
//                                    needs a spacing above 0: emitDist plus emitDistVariance, each at its
//                                    smallest, and emitDist's base plus its amplitude)
//   sortOrder lightingFrac itemClip <0-255>
//   visual <name>                    one visual (repeatable): a material for sprites, tails, lines,
//                                    clouds and trails, a model for models, an alias name for sounds, an
//                                    effect for runners; lights take none
//   mark <material> <material>       an impact mark's material pair (repeatable, decals only)
//   vel <12 numbers>                 a velocity sample (repeatable, evenly over the life; over one
//                                    interval an element moves its life in ms times the mean of the
//                                    interval's two samples): the local velocity, then the world
//                                    velocity, each a base triple then an amplitude triple; each sample's
//                                    total delta is the graph's displacement up to it
//   vis <18 numbers>                 a visual-state sample (repeatable): base then amplitude, each the
//                                    colour's four bytes (0-255), rotation delta, rotation total, the two
//                                    sizes and scale
//   trail { <key>... }               a trail's shape (trails only, needed there): scroll <ms>, repeat
//                                    <dist>, split <dist> (needed, above 0), vertex <pos x> <pos y>
//                                    <normal x> <normal y> <texCoord> (repeatable), indices <i>... (the
//                                    numbers up to the next key, each naming a vertex)
// An element without vel or vis samples gets one of zeros; one with velocity_local or velocity_world
// needs two vel samples at least.
#include "tools/fx_compiler.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace
{
struct Token
{
    std::string text;
    int line;
};

// Any other byte, a 0 among them, belongs to a word.
bool FxIsDelimiter(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '#' || c == '{' || c == '}';
}

// Whether a number's conversion took the whole word (a 0 byte inside it ends the C string early).
bool FxWholeWord(const std::string& word, const char* end)
{
    return !word.empty() && end == word.c_str() + word.size();
}

std::vector<Token> FxTokenize(const std::string& text)
{
    std::vector<Token> tokens;
    int line = 1;
    size_t i = 0;
    while (i < text.size())
    {
        const char c = text[i];
        if (c == '\n')
        {
            ++line;
            ++i;
        }
        else if (c == ' ' || c == '\t' || c == '\r')
            ++i;
        else if (c == '#')
        {
            while (i < text.size() && text[i] != '\n')
                ++i;
        }
        else if (c == '{' || c == '}')
        {
            tokens.push_back({std::string(1, c), line});
            ++i;
        }
        else
        {
            const size_t start = i;
            while (i < text.size() && !FxIsDelimiter(text[i]))
                ++i;
            tokens.push_back({text.substr(start, i - start), line});
        }
    }
    return tokens;
}

struct FlagName
{
    const char* name;
    int bits;
};

const FlagName s_elemFlags[] = {
    {"relative_origin", FX_ELEM_SPAWN_RELATIVE_TO_EFFECT},
    {"frustum_cull", FX_ELEM_SPAWN_FRUSTUM_CULL},
    {"runner_rand_rot", FX_ELEM_RUNNER_USES_RAND_ROT},
    {"offset_sphere", FX_ELEM_SPAWN_OFFSET_SPHERE},
    {"offset_cylinder", FX_ELEM_SPAWN_OFFSET_CYLINDER},
    {"run_spawn", FX_ELEM_RUN_RELATIVE_TO_SPAWN},
    {"run_effect", FX_ELEM_RUN_RELATIVE_TO_EFFECT},
    {"run_offset", FX_ELEM_RUN_RELATIVE_TO_OFFSET},
    {"collide", FX_ELEM_USE_COLLISION},
    {"die_on_touch", FX_ELEM_DIE_ON_TOUCH},
    {"past_fog", FX_ELEM_DRAW_PAST_FOG},
    {"block_sight", FX_ELEM_BLOCK_SIGHT},
    {"velocity_local", FX_ELEM_USE_VELOCITY_LOCAL},
    {"velocity_world", FX_ELEM_USE_VELOCITY_WORLD},
    {"forces", FX_ELEM_USE_BASE_VELOCITY},
    {"physics", FX_ELEM_USE_MODEL_PHYSICS},
    {"nonuniform_scale", FX_ELEM_NONUNIFORM_SCALE},
    {"impact_fire", FX_ELEM_IMPACT_FIRE},
    {"reflection", FX_ELEM_DRAW_IN_REFLECTION},
};

// ORDER FxElemType
const char* const s_elemTypeNames[] = {
    "sprite_billboard", "sprite_oriented", "tail",  "line",  "trail", "cloud", "model",
    "omni_light",       "spot_light",      "sound", "decal", "runner"};
static_assert(std::size(s_elemTypeNames) == FX_ELEM_TYPE_COUNT);

enum FxGroup
{
    FX_GROUP_LOOPING,
    FX_GROUP_ONESHOT,
    FX_GROUP_EMISSION,
};

// The stored sizes of the records, for the definition's totalSize.
constexpr int FX_STORED_EFFECT_DEF = 36;
constexpr int FX_STORED_ELEM_DEF = 256;
constexpr int FX_STORED_VEL_SAMPLE = 96;
constexpr int FX_STORED_VIS_SAMPLE = 48;
constexpr int FX_STORED_VISUALS = 4;
constexpr int FX_STORED_MARK_VISUALS = 8;
constexpr int FX_STORED_TRAIL_DEF = 28;
constexpr int FX_STORED_TRAIL_VERTEX = 20;

// The most element definitions one effect holds: an element keeps its definition's index in a byte.
constexpr size_t FX_ELEM_DEFS_MAX = 256;
// A trail keeps its definition's index in a signed byte.
constexpr size_t FX_TRAIL_DEF_INDEX_MAX = 127;
// Samples of a graph: the interval count is a byte.
constexpr size_t FX_SAMPLES_MAX = 256;
// The visual count is a byte.
constexpr size_t FX_VISUALS_MAX = 255;
// An atlas's frames are counted in a signed 16-bit number, so no more index bits than that names.
constexpr int FX_ATLAS_INDEX_BITS_MAX = 15;

// An element definition while its block is read, before it is placed in the effect's array.
struct ElemSource
{
    FxGroup group;
    int line;
    FxElemDef def;
    std::vector<std::string> visuals;
    std::vector<std::pair<std::string, std::string>> marks;
    std::vector<FxElemVelStateSample> vel;
    std::vector<FxElemVisStateSample> vis;
    std::string onImpact, onDeath, emit;
    bool hasTrail = false;
    int trailLine = 0;
    FxTrailDef trail{};
    std::vector<FxTrailVertex> verts;
    std::vector<uint16_t> inds;
    bool hasInterval = false;
    std::vector<int> indexLines; // the line of each index, for the check against the vertices
};

// A sample's total delta is the displacement from the element's birth to it, in the graph's units: the
// sum over the intervals before it of half the sum of each interval's two end velocities (the motion
// integrates the velocity linearly between samples, so the two agree).
void FxElemVelTotalDeltas(std::vector<FxElemVelStateSample>* samples)
{
    FxElemVelStateSample* s = samples->data();
    for (size_t k = 0; k < samples->size(); ++k)
        for (int frame = 0; frame < 2; ++frame)
        {
            FxElemVelStateInFrame& now = frame ? s[k].world : s[k].local;
            for (int i = 0; i < 3; ++i)
            {
                if (k == 0)
                {
                    now.totalDelta.base[i] = 0.0f;
                    now.totalDelta.amplitude[i] = 0.0f;
                    continue;
                }
                const FxElemVelStateInFrame& before = frame ? s[k - 1].world : s[k - 1].local;
                now.totalDelta.base[i] =
                    before.totalDelta.base[i] + 0.5f * (before.velocity.base[i] + now.velocity.base[i]);
                now.totalDelta.amplitude[i] =
                    before.totalDelta.amplitude[i] +
                    0.5f * (before.velocity.amplitude[i] + now.velocity.amplitude[i]);
            }
        }
}

class FxParser
{
  public:
    FxParser(const std::string& fileName, const std::string& text, const FxCompileOptions& options)
        : m_file(fileName), m_tokens(FxTokenize(text)), m_options(options)
    {
    }

    [[noreturn]] void Fail(int line, const std::string& message) const
    {
        throw FxCompileError(m_file, line, message);
    }

    bool AtEnd() const { return m_at >= m_tokens.size(); }
    int Line() const { return AtEnd() ? (m_tokens.empty() ? 1 : m_tokens.back().line) : m_tokens[m_at].line; }

    const Token& Next(const char* what)
    {
        if (AtEnd())
            Fail(Line(), std::string("the source ends where ") + what + " should be");
        return m_tokens[m_at++];
    }

    bool PeekIs(const char* text) const { return !AtEnd() && m_tokens[m_at].text == text; }

    bool PeekIsNumber() const
    {
        if (AtEnd())
            return false;
        const std::string& t = m_tokens[m_at].text;
        char* end = nullptr;
        errno = 0;
        (void)std::strtol(t.c_str(), &end, 10);
        return FxWholeWord(t, end);
    }

    float Float(const char* key)
    {
        const Token& t = Next(key);
        char* end = nullptr;
        const float v = std::strtof(t.text.c_str(), &end);
        if (!FxWholeWord(t.text, end))
            Fail(t.line, "'" + t.text + "' is not a number (" + key + ")");
        if (!std::isfinite(v))
            Fail(t.line, "'" + t.text + "' is not a finite number (" + key + ")");
        return v;
    }

    int Int(const char* key, long long lo = INT_MIN, long long hi = INT_MAX)
    {
        const Token& t = Next(key);
        char* end = nullptr;
        errno = 0;
        const long long v = std::strtoll(t.text.c_str(), &end, 10);
        if (!FxWholeWord(t.text, end) || errno)
            Fail(t.line, "'" + t.text + "' is not an integer (" + key + ")");
        if (v < lo || v > hi)
            Fail(t.line, std::string(key) + " is " + t.text + ", outside " + std::to_string(lo) + " to " +
                             std::to_string(hi));
        return (int)v;
    }

    void FloatRange(FxFloatRange* r, const char* key)
    {
        r->base = Float(key);
        r->amplitude = Float(key);
    }

    void IntRange(FxIntRange* r, const char* key)
    {
        r->base = Int(key);
        r->amplitude = Int(key);
    }

    // A range of element milliseconds: the loader refuses one reaching past 2^28 ms either way.
    void MsecRange(FxIntRange* r, const char* key)
    {
        const int line = Line();
        IntRange(r, key);
        if (std::llabs((long long)r->base) + std::llabs((long long)r->amplitude) > (1LL << 28))
            Fail(line, std::string(key) + " reaches past " + std::to_string(1LL << 28) + " ms");
    }

    const std::string& Word(const char* key) { return Next(key).text; }

    void Parse(const char* effectName, FxCompiled* out);

  private:
    void ParseElem(ElemSource* e);
    void ParseTrail(ElemSource* e);
    int ParseElemFlags(const Token& t);
    void Place(std::vector<ElemSource>& sources, const char* effectName, FxCompiled* out);

    std::string m_file;
    std::vector<Token> m_tokens;
    size_t m_at = 0;
    const FxCompileOptions& m_options;
};

int FxParser::ParseElemFlags(const Token& t)
{
    int flags = 0;
    size_t start = 0;
    while (start <= t.text.size())
    {
        size_t bar = t.text.find('|', start);
        if (bar == std::string::npos)
            bar = t.text.size();
        const std::string word = t.text.substr(start, bar - start);
        start = bar + 1;
        bool known = false;
        for (const FlagName& f : s_elemFlags)
            if (word == f.name)
            {
                flags |= f.bits;
                known = true;
            }
        if (!known)
        {
            char* end = nullptr;
            const long v = std::strtol(word.c_str(), &end, 0);
            if (!FxWholeWord(word, end))
                Fail(t.line, "unknown element flag '" + word + "'");
            flags |= (int)v;
        }
    }
    return flags;
}

void FxParser::ParseTrail(ElemSource* e)
{
    const Token& open = Next("the trail's '{'");
    if (open.text != "{")
        Fail(open.line, "a trail's keys go in braces");
    e->hasTrail = true;
    e->trailLine = open.line;
    e->trail.splitDist = 0;
    for (;;)
    {
        const Token& key = Next("the trail's '}'");
        if (key.text == "}")
            return;
        if (key.text == "scroll")
            e->trail.scrollTimeMsec = Int("scroll");
        else if (key.text == "repeat")
            e->trail.repeatDist = Int("repeat");
        else if (key.text == "split")
        {
            const int line = Line();
            e->trail.splitDist = Int("split");
            if (e->trail.splitDist <= 0)
                Fail(line, "a trail's split distance must be above 0");
        }
        else if (key.text == "vertex")
        {
            FxTrailVertex v;
            v.pos[0] = Float("vertex");
            v.pos[1] = Float("vertex");
            v.normal[0] = Float("vertex");
            v.normal[1] = Float("vertex");
            v.texCoord = Float("vertex");
            e->verts.push_back(v);
        }
        else if (key.text == "indices")
        {
            if (!PeekIsNumber())
                Fail(key.line, "indices takes at least one vertex number");
            while (PeekIsNumber())
            {
                e->indexLines.push_back(Line());
                e->inds.push_back((uint16_t)Int("indices", 0, 65535));
            }
        }
        else
            Fail(key.line, "unknown trail key '" + key.text + "'");
    }
}

void FxParser::ParseElem(ElemSource* e)
{
    FxElemDef& d = e->def;
    for (;;)
    {
        const Token& key = Next("the element's '}'");
        const std::string& k = key.text;
        if (k == "}")
            return;
        if (k == "flags")
            d.flags = ParseElemFlags(Next("flags"));
        else if (k == "interval" || k == "loops")
        {
            if (e->group != FX_GROUP_LOOPING)
                Fail(key.line, k + " is for looping elements (count for the others)");
            if (k == "interval")
            {
                const int line = Line();
                d.spawn.looping.intervalMsec = Int("interval");
                if (d.spawn.looping.intervalMsec <= 0)
                    Fail(line, "a looping element's interval must be above 0 ms");
                e->hasInterval = true;
            }
            else if (PeekIs("forever"))
            {
                Next("loops");
                d.spawn.looping.count = FX_LOOP_FOREVER;
            }
            else
                d.spawn.looping.count = Int("loops", 0, INT_MAX);
        }
        else if (k == "count")
        {
            if (e->group == FX_GROUP_LOOPING)
                Fail(key.line, "count is for one-shot and emission elements (loops for looping ones)");
            d.spawn.oneShot.count.base = Int("count", 0, FX_ELEM_LIMIT);
            d.spawn.oneShot.count.amplitude = Int("count", 0, FX_ELEM_LIMIT);
            // Spawned at once, one after another: no more than an element pool holds.
            if (d.spawn.oneShot.count.base + d.spawn.oneShot.count.amplitude > FX_ELEM_LIMIT)
                Fail(key.line, "count spawns at most " + std::to_string(FX_ELEM_LIMIT) + " elements");
        }
        else if (k == "spawnRange")
            FloatRange(&d.spawnRange, "spawnRange");
        else if (k == "fadeIn")
            FloatRange(&d.fadeInRange, "fadeIn");
        else if (k == "fadeOut")
            FloatRange(&d.fadeOutRange, "fadeOut");
        else if (k == "offsetRadius")
            FloatRange(&d.spawnOffsetRadius, "offsetRadius");
        else if (k == "offsetHeight")
            FloatRange(&d.spawnOffsetHeight, "offsetHeight");
        else if (k == "rotation")
            FloatRange(&d.initialRotation, "rotation");
        else if (k == "gravity")
            FloatRange(&d.gravity, "gravity");
        else if (k == "reflectionFactor")
            FloatRange(&d.reflectionFactor, "reflectionFactor");
        else if (k == "emitDist")
            FloatRange(&d.emitDist, "emitDist");
        else if (k == "emitDistVariance")
            FloatRange(&d.emitDistVariance, "emitDistVariance");
        else if (k == "delay")
            MsecRange(&d.spawnDelayMsec, "delay");
        else if (k == "life")
            MsecRange(&d.lifeSpanMsec, "life");
        else if (k == "origin" || k == "angles" || k == "angularVelocity")
        {
            FxFloatRange* r = k == "origin"   ? d.spawnOrigin
                              : k == "angles" ? d.spawnAngles
                                              : d.angularVelocity;
            for (int i = 0; i < 3; ++i)
                FloatRange(&r[i], k.c_str());
        }
        else if (k == "cullRadius")
            d.spawnFrustumCullRadius = Float("cullRadius");
        else if (k == "wind")
            d.windInfluence = Float("wind");
        else if (k == "atlas")
        {
            d.atlas.behavior = (uint8_t)Int("atlas", 0, 255);
            d.atlas.index = (uint8_t)Int("atlas", 0, 255);
            d.atlas.fps = (uint8_t)Int("atlas", 0, 255);
            d.atlas.loopCount = (uint8_t)Int("atlas", 0, 255);
            d.atlas.colIndexBits = (uint8_t)Int("atlas", 0, 255);
            d.atlas.rowIndexBits = (uint8_t)Int("atlas", 0, 255);
            d.atlas.entryCount = (int16_t)Int("atlas", -32768, 32767);
            const int bits = d.atlas.colIndexBits + d.atlas.rowIndexBits;
            if (bits > FX_ATLAS_INDEX_BITS_MAX)
                Fail(key.line, "an atlas has at most " + std::to_string(FX_ATLAS_INDEX_BITS_MAX) +
                                   " column and row index bits together");
            if (d.atlas.entryCount < 1 || d.atlas.entryCount > (1 << bits))
                Fail(key.line, "an atlas of " + std::to_string(1 << bits) + " frames holds 1 to " +
                                   std::to_string(1 << bits) + " entries");
        }
        else if (k == "collMins" || k == "collMaxs")
        {
            float* v = k == "collMins" ? d.collMins : d.collMaxs;
            for (int i = 0; i < 3; ++i)
                v[i] = Float(k.c_str());
        }
        else if (k == "onImpact" || k == "onDeath" || k == "emit")
        {
            const Token& name = Next(k.c_str());
            if (!(m_options.findEffect && m_options.findEffect(name.text.c_str())))
                Fail(name.line, "no effect '" + name.text + "' (" + k + ")");
            (k == "onImpact" ? e->onImpact : k == "onDeath" ? e->onDeath : e->emit) = name.text;
        }
        else if (k == "sortOrder")
            d.sortOrder = (uint8_t)Int("sortOrder", 0, 255);
        else if (k == "lightingFrac")
            d.lightingFrac = (uint8_t)Int("lightingFrac", 0, 255);
        else if (k == "itemClip")
            d.useItemClip = (uint8_t)Int("itemClip", 0, 255);
        else if (k == "visual")
        {
            const Token& name = Next("visual");
            const int type = d.elemType;
            if (type == FX_ELEM_TYPE_DECAL)
                Fail(name.line, "a decal's visuals are mark pairs");
            if (type == FX_ELEM_TYPE_OMNI_LIGHT || type == FX_ELEM_TYPE_SPOT_LIGHT)
                Fail(name.line, "a light shows no visual");
            if (type == FX_ELEM_TYPE_MODEL &&
                !(m_options.findModel && m_options.findModel(name.text.c_str())))
                Fail(name.line, "no model '" + name.text + "'");
            if (type == FX_ELEM_TYPE_SOUND && m_options.findSound && !m_options.findSound(name.text.c_str()))
                Fail(name.line, "no alias list '" + name.text + "'");
            if (type == FX_ELEM_TYPE_RUNNER &&
                !(m_options.findEffect && m_options.findEffect(name.text.c_str())))
                Fail(name.line, "no effect '" + name.text + "' (visual)");
            if (type <= FX_ELEM_TYPE_CLOUD &&
                !(m_options.findMaterial && m_options.findMaterial(name.text.c_str())))
                Fail(name.line, "no material '" + name.text + "'");
            if (e->visuals.size() == FX_VISUALS_MAX)
                Fail(name.line, "an element has at most " + std::to_string(FX_VISUALS_MAX) + " visuals");
            e->visuals.push_back(name.text);
        }
        else if (k == "mark")
        {
            if (d.elemType != FX_ELEM_TYPE_DECAL)
                Fail(key.line, "marks are a decal's visuals");
            std::pair<std::string, std::string> pair;
            pair.first = Word("mark");
            pair.second = Word("mark");
            for (const std::string* m : {&pair.first, &pair.second})
                if (!(m_options.findMaterial && m_options.findMaterial(m->c_str())))
                    Fail(key.line, "no material '" + *m + "'");
            if (e->marks.size() == FX_VISUALS_MAX)
                Fail(key.line, "an element has at most " + std::to_string(FX_VISUALS_MAX) + " visuals");
            e->marks.push_back(pair);
        }
        else if (k == "vel")
        {
            if (e->vel.size() == FX_SAMPLES_MAX)
                Fail(key.line,
                     "an element has at most " + std::to_string(FX_SAMPLES_MAX) + " velocity samples");
            FxElemVelStateSample s{};
            for (FxElemVelStateInFrame* f : {&s.local, &s.world})
            {
                for (float& v : f->velocity.base)
                    v = Float("vel");
                for (float& v : f->velocity.amplitude)
                    v = Float("vel");
            }
            e->vel.push_back(s);
        }
        else if (k == "vis")
        {
            if (e->vis.size() == FX_SAMPLES_MAX)
                Fail(key.line,
                     "an element has at most " + std::to_string(FX_SAMPLES_MAX) + " visual-state samples");
            FxElemVisStateSample s;
            for (FxElemVisualState* v : {&s.base, &s.amplitude})
            {
                for (uint8_t& c : v->color)
                    c = (uint8_t)Int("vis", 0, 255);
                v->rotationDelta = Float("vis");
                v->rotationTotal = Float("vis");
                v->size[0] = Float("vis");
                v->size[1] = Float("vis");
                v->scale = Float("vis");
            }
            e->vis.push_back(s);
        }
        else if (k == "trail")
        {
            if (d.elemType != FX_ELEM_TYPE_TRAIL)
                Fail(key.line, "only a trail element has a trail");
            if (e->hasTrail)
                Fail(key.line, "an element has one trail");
            ParseTrail(e);
        }
        else
            Fail(key.line, "unknown element key '" + k + "'");
    }
}

void FxParser::Parse(const char* effectName, FxCompiled* out)
{
    FxEffectDef& def = out->effect;
    memset(&def, 0, sizeof(def));
    std::vector<ElemSource> sources;
    while (!AtEnd())
    {
        const Token& key = Next("a key");
        if (key.text == "priority")
            def.efPriority = (uint8_t)Int("priority", 0, 255);
        else if (key.text == "loopingLife")
            def.msecLoopingLife = Int("loopingLife", 0, INT_MAX);
        else if (key.text == "flags")
        {
            const Token& t = Next("flags");
            char* end = nullptr;
            if (t.text == "lighting")
                def.flags |= FX_DEF_SAMPLE_LIGHTING;
            else if (const long v = std::strtol(t.text.c_str(), &end, 0); FxWholeWord(t.text, end))
                def.flags |= (int)v;
            else
                Fail(t.line, "unknown effect flag '" + t.text + "'");
        }
        else if (key.text == "looping" || key.text == "oneshot" || key.text == "emission")
        {
            ElemSource e{};
            e.group = key.text == "looping"   ? FX_GROUP_LOOPING
                      : key.text == "oneshot" ? FX_GROUP_ONESHOT
                                              : FX_GROUP_EMISSION;
            e.line = key.line;
            memset(&e.def, 0, sizeof(e.def));
            const Token& type = Next("an element type");
            int t = 0;
            while (t < FX_ELEM_TYPE_COUNT && type.text != s_elemTypeNames[t])
                ++t;
            if (t == FX_ELEM_TYPE_COUNT)
                Fail(type.line, "unknown element type '" + type.text + "'");
            e.def.elemType = (uint8_t)t;
            if (e.group == FX_GROUP_LOOPING)
                e.def.spawn.looping.count = FX_LOOP_FOREVER;
            else
                e.def.spawn.oneShot.count = {1, 0};
            e.def.lifeSpanMsec = {1000, 0};
            e.def.atlas.entryCount = 1;
            const Token& open = Next("'{'");
            if (open.text != "{")
                Fail(open.line, "an element's keys go in braces");
            ParseElem(&e);
            sources.push_back(std::move(e));
            if (sources.size() > FX_ELEM_DEFS_MAX)
                Fail(key.line, "an effect holds at most " + std::to_string(FX_ELEM_DEFS_MAX) + " elements");
        }
        else
            Fail(key.line, "unknown key '" + key.text + "'");
    }
    Place(sources, effectName, out);
}

// Checks what needs the whole element, then lays the elements out in group order with their records.
void FxParser::Place(std::vector<ElemSource>& sources, const char* effectName, FxCompiled* out)
{
    FxEffectDef& def = out->effect;
    out->strings.emplace_back(effectName);
    def.name = out->strings.back().c_str();
    int totalSize = FX_STORED_EFFECT_DEF + (int)strlen(effectName) + 1;
    auto keep = [&](const std::string& s)
    {
        out->strings.push_back(s);
        totalSize += (int)s.size() + 1;
        return out->strings.back().c_str();
    };
    out->elems.clear();
    out->elems.reserve(sources.size());
    for (int group = FX_GROUP_LOOPING; group <= FX_GROUP_EMISSION; ++group)
        for (ElemSource& e : sources)
        {
            if (e.group != group)
                continue;
            FxElemDef& d = e.def;
            if (group == FX_GROUP_LOOPING && !e.hasInterval)
                Fail(e.line, "a looping element needs an interval above 0 ms");
            if (d.elemType == FX_ELEM_TYPE_TRAIL)
            {
                if (!e.hasTrail)
                    Fail(e.line, "a trail element needs a trail");
                if (e.trail.splitDist <= 0)
                    Fail(e.trailLine, "a trail's split distance must be above 0");
                if (out->elems.size() > FX_TRAIL_DEF_INDEX_MAX)
                    Fail(e.line, "a trail is one of the first " + std::to_string(FX_TRAIL_DEF_INDEX_MAX + 1) +
                                     " elements");
                for (size_t i = 0; i < e.inds.size(); ++i)
                    if (e.inds[i] >= e.verts.size())
                        Fail(e.indexLines[i], "index " + std::to_string(e.inds[i]) + " names no vertex of " +
                                                  std::to_string(e.verts.size()));
            }
            if (!e.emit.empty())
            {
                // The distance to the next emission is at least this; at 0 the emitter would never stop.
                const float least = d.emitDist.base + std::fmin(d.emitDist.amplitude, 0.0f) +
                                    d.emitDistVariance.base + std::fmin(d.emitDistVariance.amplitude, 0.0f);
                if (!(least > 0.0f) || !(d.emitDist.base + d.emitDist.amplitude > 0.0f))
                    Fail(e.line, "an element that emits needs an emission spacing above 0");
            }
            // The velocity graphs are read at two neighbouring samples.
            if ((d.flags & (FX_ELEM_USE_VELOCITY_LOCAL | FX_ELEM_USE_VELOCITY_WORLD)) && e.vel.size() < 2)
                Fail(e.line, "an element with a velocity graph needs at least two velocity samples");
            if (e.vel.empty())
                e.vel.push_back({});
            FxElemVelTotalDeltas(&e.vel);
            if (e.vis.empty())
                e.vis.push_back({});
            out->velSamples.push_back(e.vel);
            d.velSamples = out->velSamples.back().data();
            d.velIntervalCount = (uint8_t)(e.vel.size() - 1);
            out->visSamples.push_back(e.vis);
            d.visSamples = out->visSamples.back().data();
            d.visStateIntervalCount = (uint8_t)(e.vis.size() - 1);
            totalSize += FX_STORED_ELEM_DEF + FX_STORED_VEL_SAMPLE * (int)e.vel.size() +
                         FX_STORED_VIS_SAMPLE * (int)e.vis.size();

            if (d.elemType == FX_ELEM_TYPE_DECAL)
            {
                d.visualCount = (uint8_t)e.marks.size();
                if (!e.marks.empty())
                {
                    std::vector<FxElemMarkVisuals>& marks = out->markArrays.emplace_back();
                    for (const auto& [first, second] : e.marks)
                        marks.push_back({{m_options.findMaterial(first.c_str()),
                                          m_options.findMaterial(second.c_str())}});
                    d.visuals.markArray = marks.data();
                    totalSize += FX_STORED_MARK_VISUALS * (int)marks.size();
                }
            }
            else
            {
                d.visualCount = (uint8_t)e.visuals.size();
                std::vector<FxElemVisuals> visuals;
                for (const std::string& name : e.visuals)
                {
                    FxElemVisuals v;
                    v.anonymous = nullptr;
                    if (d.elemType == FX_ELEM_TYPE_MODEL)
                        v.model = m_options.findModel(name.c_str());
                    else if (d.elemType == FX_ELEM_TYPE_SOUND)
                        v.soundName = keep(name);
                    else if (d.elemType == FX_ELEM_TYPE_RUNNER)
                    {
                        v.effectDef.handle = m_options.findEffect(name.c_str());
                        totalSize += (int)name.size() + 1;
                    }
                    else
                        v.material = m_options.findMaterial(name.c_str());
                    visuals.push_back(v);
                }
                // A light shows itself: it counts as one visual with nothing to name, since drawing skips an
                // element of no visuals.
                if (d.elemType == FX_ELEM_TYPE_OMNI_LIGHT || d.elemType == FX_ELEM_TYPE_SPOT_LIGHT)
                    d.visualCount = 1;
                if (visuals.size() == 1)
                    d.visuals.instance = visuals[0];
                else if (visuals.size() > 1)
                {
                    out->visualArrays.push_back(std::move(visuals));
                    d.visuals.array = out->visualArrays.back().data();
                    totalSize += FX_STORED_VISUALS * (int)out->visualArrays.back().size();
                }
            }
            // An effect is named by its stored name.
            auto effectRef = [&](const std::string& name) -> const FxEffectDef*
            {
                if (name.empty())
                    return nullptr;
                totalSize += (int)name.size() + 1;
                return m_options.findEffect(name.c_str());
            };
            d.effectOnImpact.handle = effectRef(e.onImpact);
            d.effectOnDeath.handle = effectRef(e.onDeath);
            d.effectEmitted.handle = effectRef(e.emit);
            if (e.hasTrail)
            {
                out->trailVerts.push_back(e.verts);
                out->trailInds.push_back(e.inds);
                FxTrailDef& trail = out->trails.emplace_back(e.trail);
                trail.vertCount = (int)e.verts.size();
                trail.verts = e.verts.empty() ? nullptr : out->trailVerts.back().data();
                trail.indCount = (int)e.inds.size();
                trail.inds = e.inds.empty() ? nullptr : out->trailInds.back().data();
                d.trailDef = &trail;
                totalSize +=
                    FX_STORED_TRAIL_DEF + FX_STORED_TRAIL_VERTEX * trail.vertCount + 2 * trail.indCount;
            }
            out->elems.push_back(d);
            if (group == FX_GROUP_LOOPING)
                ++def.elemDefCountLooping;
            else if (group == FX_GROUP_ONESHOT)
                ++def.elemDefCountOneShot;
            else
                ++def.elemDefCountEmission;
        }
    def.elemDefs = out->elems.empty() ? nullptr : out->elems.data();
    def.totalSize = totalSize;
    out->def = &def;
}
} // namespace

FxCompileError::FxCompileError(const std::string& file, int line, const std::string& message)
    : std::runtime_error(file + ":" + std::to_string(line) + ": " + message), m_line(line), m_message(message)
{
}

void FxCompiler_Compile(const std::string& fileName, const std::string& text, const char* effectName,
                        const FxCompileOptions& options, FxCompiled* out)
{
    FxParser parser(fileName, text, options);
    parser.Parse(effectName, out);
}

std::unique_ptr<FxCompiled> FxCompiler_Compile(const std::string& fileName, const std::string& text,
                                               const char* effectName, const FxCompileOptions& options)
{
    auto out = std::make_unique<FxCompiled>();
    FxCompiler_Compile(fileName, text, effectName, options, out.get());
    return out;
}
