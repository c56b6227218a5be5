// Builds a fast file from a zone source: one asset a line, "type name [argument]", with '#' comments.
//   rawfile <name> <file>              a raw file with the text of <file> (relative to the source)
//   stringtable <name> <file>          a string table from a comma-separated <file>
//   localize <name> <text...>          a localized entry
//   physpreset <name> <mass> <bounce> <friction> [sndAliasPrefix]
//   mapents <name> <file>              map entities with the text of <file>
//   clipmap <name> walkable [xmodel]   the clip map of the clip-map builder's walkable level, with
//                                      static models of an earlier model of the zone when one is named
//   clipmap <name> movement            the clip map of the walkable movement level
//   clipmap <name> yard                the clip map of the yard level (rooms, a door and a yard)
//                                      with its props, whose models, presets and effects the zone
//                                      builds before it; "inplace" after any layout stores every
//                                      second node's plane, brush's sides, corners and edge byte,
//                                      brush list and partition's borders in place of their references
//                                      into the map's arrays
//   gfxworld <name> <layout> [xmodel] the render world of a level (layouts as the clip map's), its cells
//                                      the yard's rooms and yard, the walkable level's four quarters or
//                                      the movement level's one; the materials of its faces those of the
//                                      zone of their names (none without one), its primary lights those
//                                      of the last world record before it (the sun alone without one);
//                                      the walkable level's takes "grass <xmodel>" for grass models on its
//                                      hill, the yard's "pole <xmodel>" for its flag's pole (the flag
//                                      itself is an entity of the yard's map, which waves);
//                                      the yard's has its sandbags' levels of detail, its light grid and
//                                      the pool as simple water, and takes "stream north" for its north
//                                      room as a stream group of its own, whose geometry goes into the
//                                      file "<map>/<map>_north.sgm" beside the zone (<map> the world's
//                                      name without its folder and extension); the world's model stream
//                                      buffer holds the zone's streamed models
//   comworld <name>                    the level's world record ("com_map") with its primary light 0,
//                                      the empty light; each light line after it adds the next light,
//                                      each watercell line a water cell
//   watercell <x> <y>                  a water cell of the last world record, every sample set; the
//                                      water grid grows to cover it
//   light <spot|omni> <origin> <dir> <color> <radius> [<cosOuter> <cosInner> <exponent>]
//                                      a primary light of the last world record: origin, dir (pointing
//                                      back at the source) and color three numbers each; a spot light's
//                                      cone by the cosines of its outer and inner half angles, and the
//                                      exponent of its falloff
//   xmodel <name> <mins> <maxs> [physpreset] [part <hitloc>] [bone <name> <x> <y> <z>]... [skinned]
//                                      a solid model filling the box from mins to maxs (three numbers
//                                      each) on its root bone "tag_origin", with an earlier physics
//                                      preset; the root's hit location (none by default), and each bone
//                                      named after it a child of the root at that point of the model's
//                                      frame, turned as the model; "parent <bone>" after a bone hangs it
//                                      from an earlier bone of the model instead, and "orient <pitch>
//                                      <yaw> <roll>" turns it to those angles of the model's frame (its
//                                      place and turn stay the model's; the stored pose is the parent's
//                                      frame's). The box is drawn rigid on the root, from a vertex pool and
//                                      a display list, each face with its own normal and a texture
//                                      coordinate repeating every 32 units; a skinned one is a skinned body
//                                      instead, with the same faces and coordinates: its lower corners
//                                      move with the root, its upper ones half with the root and half
//                                      with the bone nearest them. "material <name>" draws every
//                                      surface with an earlier material; "surface <type>" gives its
//                                      collision surface that surface type (0 to 31, 0 when not given);
//                                      "cloth <columns> <rows>" draws
//                                      it as a flag's cloth instead, a grid of vertices over the box's
//                                      x-z face, free to wave from 0 at mins x to 255 at maxs x; "lod
//                                      <distance>" draws it only nearer than that (a static model's cull
//                                      distance); "stream <distance>" streams its finest level: nearer
//                                      than that it is drawn from the geometry of the file
//                                      "<map>/<name>.xgm" beside the zone once that has loaded (<map> the
//                                      zone's world's, "common_mp" without one), and from a resident copy
//                                      of the level until then and farther away; "geom <kind>
//                                      <half lengths>" adds an entry to its physics geometry and
//                                      "collmap <kind> <half lengths>" one to its collision map: box and
//                                      brush take three half lengths along the entry's axes, cylinder and
//                                      capsule their half height (along the first axis) and radius; "at
//                                      <x> <y> <z>" after an entry sets its offset in the model's frame
//                                      and "angles <pitch> <yaw> <roll>" its axes (a box's are not used:
//                                      it stays aligned with the model). A brush is the oriented box with
//                                      its eight corners and six sides (geom brush 8 8 8 angles 0 45 0);
//                                      "constraints <set>" gives it an earlier constraint set, which its
//                                      articulated bodies hang from; "colltree" gives each rigid vertex
//                                      list a box tree over its triangles, "compnames" names the
//                                      components of its vertex pools; "shape <bone> <material|-> <mins>
//                                      <maxs>" draws a further box on that bone (its corners in the
//                                      model's frame, as the bones' origins are), in that material or the
//                                      model's, which the traces do not see (the model's custom collision
//                                      surfaces are its solid's): a vehicle's turret, barrel or wheels
//   xanim <name> <frames> <turns> [loop] [delta <x> <y> <z> | offset <x> <y> <z>]
//                                      a one-bone animation ("tag_origin") turning about z <turns> times
//                                      over <frames> frames at 30 frames a second, with a notetrack
//                                      "halfway" at its middle; with delta, its root moves evenly from
//                                      the origin to (x, y, z); with offset, its root stays at (x, y, z)
//   weapon <name> [<field> <value>]... a weapon definition, every field not named zero: a field is a
//                                      member of the stored weapon record by its name (szAmmoName,
//                                      weapType, iDamage, fMinDamageRange ...); a value with a point or
//                                      an exponent is a float, one without an integer (an array's
//                                      numbers joined by commas, its last one repeated to its end), and
//                                      a text field takes the word as it is, a model field (gunXModel,
//                                      handXModel) the name of a model built before it; "field[i]" sets
//                                      element i of a text or model array alone (szXAnims[1] the idle
//                                      animation by its slot, gunXModel[2]); accuracyGraph0 (AI against AI)
//                                      and accuracyGraph1 (AI against the player) take the graph's knots as
//                                      fraction:value pairs joined by commas (0:1,1:0.2); a sound field
//                                      (fireSound, fireSoundPlayer, projExplosionSound ...) the name of
//                                      an alias list built before it, a material field (hudIcon,
//                                      ammoCounterIcon ...) a material of the zone or, by reference, one
//                                      loaded before it, and an effect field (viewFlashEffect,
//                                      worldShellEjectEffect, projExplosionEffect ...) an effect built
//                                      before it, and a flame table field (flameTableFirstPersonPtr,
//                                      flameTableThirdPersonPtr) a flame table built before it
//   flametable <name> <file>           a flamethrower's tuning table, which weapons built after it name
//                                      in their fields flameTableFirstPersonPtr and
//                                      flameTableThirdPersonPtr (each weapon holds its own copy): <file>
//                                      has a "<key> <value>" a line ('#' comments), every key at most
//                                      once, the table's floats by their member names (flameVar_fireLife
//                                      ...), "name" its name (<name> by default), the materials fire,
//                                      smoke, heat, drips, streamFuel, streamFuel2, streamFlames and
//                                      streamFlames2 and the alias lists flameOffLoopSound,
//                                      flameIgniteSound, flameOnLoopSound and flameCooldownSound by the
//                                      names of ones built before it; a float not named is 0. A number
//                                      that is not finite, or a segment count past 128, is refused as the
//                                      loader would
//   pathdata <name> <file> [inplace]   the level's path-node graph (the single-player world) from the
//                                      path-node entities of the map entity <file>, linked and seen
//                                      through the last clip map of the zone; with "inplace" the tree
//                                      root's children are stored in place of their references
//   gameworldmp <name>                 a multiplayer world record with the path data of the last path
//                                      data before it (none without): it loads, and its registration
//                                      ends the zone's load (this game keeps no such world)
//   impactfx <name> [<kinds> <surface> <effect>]...
//                                      an impact-effect table: each triple gives the impact kinds (a
//                                      number 0 to 15, or a range "0-4") that effect, built before it, on a
//                                      surface type by its name ("default" for type 0; "flesh" the four
//                                      flesh variants); every other kind and surface has none. "" names
//                                      the table of the empty name, the one the client game uses
//   fx <name> <source>                 an effect compiled from a source (its format:
//                                      tools/fx_compiler.cpp); its materials, models, the alias lists it
//                                      plays and the effects it names are the zone's, built before it
//   font <name> <pixelHeight> [techset]
//                                      a monospace font: the letters 32 to 127 and the pad's buttons as
//                                      the letters of their key numbers (tools/ff_font_atlas.h), each
//                                      advancing half the pixel height; without a technique set it has no materials, with
//                                      one its material <name> of that set draws the letters' atlas
//                                      "fonts/glyphs_<pixelHeight>" (white, their shapes in alpha), and
//                                      its glow material <name>_glow the atlas of their glow
//                                      "fonts/glyphs_<pixelHeight>_glow" (the letters grown and
//                                      softened); fonts of one height share the two images
//   image <name> <width> <height> <r> <g> <b> <a> [<pattern>] [streaming]
//                                      an RGBA8 image without mip maps, every texel of that colour, or
//                                      with a pattern of the textures' (or "relief", a normal map of the
//                                      concrete's) its texels in that colour; with "streaming", its full
//                                      resolution is in a high-mip file on the disc
//   texture <name> <side> <concrete|brick|wood|metal|grass|water|sky|camouflage> <r> <g> <b>
//                                      a square RGB565 texture of that pattern and colour, with every
//                                      level down to 1 x 1; of a shape (sprite, flame, smoke, spark,
//                                      beam, or ripple, the water's tiling mask of crests) an RGBA8 one
//                                      whose alpha is the shape
//   techset <name> [<type>:<technique>[:<vertex shader>]]...
//                                      a technique set: each word a technique of that type (0 to 50)
//                                      with one pass of that vertex shader, or no pass without one;
//                                      after a technique, "flags <n>" sets its flags, "pass <vertex
//                                      shader>" adds a further pass, "bits <word0> <word1>" gives its
//                                      last pass's two state-bit words (0 0 by default), and "arg
//                                      <prim|obj|stable> <type> <dest> <index> <firstRow> <rowCount>"
//                                      adds an argument to its last pass's per-primitive, per-object or
//                                      stable list (type 3 a code vertex constant: index the code
//                                      constant, 103 on a code matrix); numbers may be hex (0x...);
//                                      "program <byte>" gives its last pass's vertex shader a program
//                                      of that one byte. A material of the set has a state-bits entry
//                                      for each pass
//   material <name> <techset|-> [<field> <value>]...
//                                      a material of an earlier technique set (- for none) with its own
//                                      tables; fields sortKey, gameFlags, stateFlags, cameraRegion, rows
//                                      and columns (of the sprite atlas, 1 each by default) take numbers,
//                                      colorMap and normalMap an earlier image as the next texture, water
//                                      one as the image of a next texture of the water semantic (a water
//                                      record over a 2 x 2 grid); "const <name> <x> <y> <z> <w>" adds a
//                                      constant of four numbers to its constant table (kept in the order
//                                      of the names' hashes; two names of one hash are refused)
//   materials <list> <techset|-> [<field> <value>]...
//                                      such a material for every name of the <list> file (one a line,
//                                      '#' comments), but the names the zone has built already
//   nandbanner <techset|->             the save banner's pictures (tools/nand_banner_art.h), each an
//                                      image and a material of that set drawing it, both of its name
//   icons <description> <techset>      the icons of a description (its format: tools/icon_art.h), each an
//                                      image in its format and a material of that set drawing it, both
//                                      of the icon's name
//   lightdef <name> <image> [lmapLookupStart]
//                                      a light definition attenuated by an earlier image
//   loadedsound <name> <description>   a loaded sound synthesised from a description (the sample rate,
//                                      the length in ms, then tones, chirps and noise and their shapes:
//                                      see tools/ff_sound_synth.h), ADPCM-encoded
//   streamedsound <dir>/<name> <loose|packed> [primed] <description>
//                                      a stream file synthesised from a description (as a loaded
//                                      sound's), written loose beside the zone as
//                                      "sound/<dir>/<name>.wds" or kept for the next sound pack; a primed
//                                      one's aliases carry the file's start (its header and the first
//                                      8,192 bytes of a mono sound's data, 16,384 of each of a stereo
//                                      sound's channels) as prime data
//   packindex <name>                   the pack file <name> beside the zone, holding the packed stream
//                                      files before it (each found by its name "sound/<dir>/<name>.wds"),
//                                      and its index
//   soundaliases <aliases.csv> <buses.csv>
//                                      the alias lists of a sound table, one list a name, whose rows name
//                                      the loaded or streamed sounds of the zone before them and the buses
//                                      of the buses table (the columns: tools/ff_sound_tables.h)
//   snddriverglobals <name> <buses.csv> <reverbs.csv> <master_effects.csv> <curves.csv> <speaker_maps.csv>
//                                      the sound driver globals from their tables
//   menufile <name> <source>           the menu list <name> of a menu source (its format:
//                                      tools/menu_compiler.cpp) and every menu of it; materials are the
//                                      zone's of their names, or references to a material of that name
//                                      loaded from elsewhere (its default when none is); focus sounds name
//                                      alias lists built before
//   menu <name> <source>               a lone menu: the source holds just the menu <name>
//   physconstraints <name> [<kind> <bone1> <bone2> [<field> <value>...]...]...
//                                      a constraint set of at most 16 constraints, which models ("constraints
//                                      <set>" on a model's line) and destructible pieces built after it name:
//                                      each starts with its kind (point, distance, hinge, actuator, shake,
//                                      launch, rope) and the bones of its two ends ("parent" the body the
//                                      destructible hangs from, "-" none), and takes the fields "offset <x>
//                                      <y> <z>" (its anchor in the model's frame), "timeout <seconds>",
//                                      "health <min> <max>" (the window of piece health it holds in), "damp
//                                      <d>", "power <p>", "spin <s>", "angles <min> <max>" (a hinge's limits,
//                                      degrees) and "scale <x> <y> <z>"; unset numbers are 0
//   destructibledef <name> [base <xmodel>] [clientonly] piece <field>... [piece <field>...]...
//                                      a destructible definition ("" names the one of the empty name, every
//                                      missing definition's default) of up to 32 pieces, each "piece" and
//                                      its fields: "stage <xmodel> <breakHealth>" adds its next damage stage
//                                      (at most five, best first), which the stage fields after it fill:
//                                      "explosive_only" (only explosive damage takes the piece past it),
//                                      "break_fx <effect>" and "break_sound <alias list>" (played as the
//                                      piece leaves it), "notify <word>" (sent with "broken" then), "loop
//                                      <alias>" (looped on the entity while piece 0 shows it) and "spawn
//                                      <xmodel>" (up to three models thrown off as it is left); and the
//                                      piece's own fields: "bone <name>" (the bone of the entity's model it
//                                      hangs on), "health <n>" (100 when not given), "parent <piece>
//                                      <share>", "bullet_scale", "explosive_scale" (1 when not given) and
//                                      "transfer" (the share passed to the entity, 0) one number each,
//                                      "constraints <set>", "damage_sound <alias list>", "burn_fx <effect>",
//                                      "burn_sound <alias list>" and "label <name>". Models, effects, alias
//                                      lists and sets are the zone's, built before it
//   include <file>                     the lines of another source (relative to this one)
// Usage: ff_build <source.zone> <out.ff>
//        ff_build --path-seed <source.zone> <out>
//                                      the inflated content of a zone holding only the source's path
//                                      data (the path data reader's fuzz seeds)
#include "tools/cm_builder.h"
#include "tools/ff_font_atlas.h"
#include "tools/ff_graphics.h"
#include "tools/ff_sound_synth.h"
#include "tools/ff_sound_tables.h"
#include "tools/ff_writer.h"
#include "tools/fx_compiler.h"
#include "tools/geomstream_writer.h"
#include "tools/gfxworld_builder.h"
#include "tools/icon_art.h"
#include "tools/menu_compiler.h"
#include "tools/nand_banner_art.h"
#include "tools/path_builder.h"
#include "tools/phys_geom_builder.h"
#include "tools/sound_files.h"
#include "tools/texture_synth.h"
#include "tools/xanim_encoder.h"
#include "tools/xmodel_builder.h"

#include "anim/xanim_parts.h"
#include "bgame/bg_weapons_def.h"
#include "collision/cm_physconstraint.h"
#include "collision/cm_types.h"
#include "collision/collision.h"
#include "core/com_config.h"
#include "core/q_angles.h"
#include "core/surface_types.h"
#include "core/threads.h"
#include "database/database.h"
#include "database/db_fields.h"
#include "effects/fx_flame.h"
#include "game_physics/destructible.h"
#include "host/os/os.h"
#include "render/r_water_sim.h"
#include "sound/snd_data.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "ff_build: cannot read %s\n", path.c_str());
        std::exit(1);
    }
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Everything the native records point to lives here until the zone is written.
std::deque<std::string> g_text;
std::deque<RawFile> g_raw;
std::deque<StringTable> g_tables;
std::deque<std::vector<const char*>> g_cells;
std::deque<MenuCompiled> g_menus;
std::deque<LocalizeEntry> g_loc;
std::deque<PhysPreset> g_presets;
std::deque<MapEnts> g_ents;
std::deque<std::unique_ptr<CMB_Map>> g_clipMaps;
std::deque<std::unique_ptr<GWB_World>> g_gfxWorlds;
std::deque<clipMap_t> g_clipRecords;
std::deque<ComWorld> g_worlds;
// Per world record, its water cells and their samples.
std::deque<std::vector<ComBurnableCell>> g_waterCells;
std::deque<std::array<ComBurnableSample, 32>> g_waterSamples;
// The sub-records of clip maps written in place of their references.
std::deque<CMB_RecordsApart> g_clipApart;
std::deque<GameWorldMp> g_mpWorlds;
std::deque<std::vector<FxImpactEntry>> g_impactEntries;
std::deque<FxImpactTable> g_impactTables;
// The zone's effects, each compiled from its source; a weapon, an impact table or another effect names
// one built before it.
std::deque<FxCompiled> g_effects;

FxEffectDef* FindEffect(const std::string& name)
{
    for (FxCompiled& e : g_effects)
        if (name == e.def->name)
            return e.def;
    return nullptr;
}
std::deque<std::vector<ComPrimaryLight>> g_lights; // per world record, entry 0 the empty light
std::deque<FFMonospaceFont> g_fonts;

// A model and everything it points to.
struct BuiltModel
{
    XModel model{};
    // Bone 0 the root, the others its children.
    std::vector<uint16_t> boneNames;
    std::vector<uint8_t> partClasses;
    std::vector<DObjAnimMat> base;
    std::vector<XBoneInfo> boneInfo;
    std::vector<uint8_t> parents;
    std::vector<int16_t> quats;
    std::vector<float> trans;
    XModelCollSurf_s record{};
    XModelBoxSurfaces surfaces;
    BuiltPhysGeomList physGeoms, collmap;
};

// A bone of a model below its root, placed in the model's frame: a child of the root unless it names an
// earlier bone as its parent, and turned as the model unless it is given angles of its own.
struct BuiltBone
{
    std::string name;
    float origin[3];
    std::string parent; // empty: the root
    bool oriented = false;
    float angles[3] = {0, 0, 0}; // pitch, yaw, roll in the model's frame, degrees
};
std::deque<BuiltModel> g_models;
// The geometry stream files the zone's models and worlds make, written beside the zone: a model's file
// goes into the folder of the zone's world, known only once the world is built.
struct ZoneStreamFile
{
    std::string folder; // empty: the world's
    std::string name;   // with its extension
    std::vector<uint8_t> bytes;
};
std::vector<ZoneStreamFile> g_streamFiles;
std::deque<XAnimEncoded> g_anims;
std::deque<XAnimNotifyInfo> g_notify;

// An even root motion from the origin to a point: two keys, the frame table inline after the track. Or
// a root that stays at the point: one constant key.
struct BuiltDelta
{
    XAnimDeltaPart part{};
    std::vector<uint64_t> trans;
    uint16_t keys[2][3] = {{0, 0, 0}, {1, 1, 1}};

    BuiltDelta(const float* to, int frames, bool constant)
    {
        trans.assign((sizeof(XAnimPartTrans) + 2 * sizeof(uint16_t)) / sizeof(uint64_t) + 1, 0);
        XAnimPartTrans* t = reinterpret_cast<XAnimPartTrans*>(trans.data());
        part.trans = t;
        if (constant)
        {
            for (int c = 0; c < 3; ++c)
                t->u.frame0[c] = to[c];
            return;
        }
        t->size = 1;
        for (int c = 0; c < 3; ++c)
            t->u.frames.size[c] = to[c];
        t->u.frames.frames._2 = keys;
        if (frames < 256)
        {
            t->u.frames.indices._1[0] = 0;
            t->u.frames.indices._1[1] = static_cast<uint8_t>(frames);
        }
        else
        {
            t->u.frames.indices._2[0] = 0;
            t->u.frames.indices._2[1] = static_cast<uint16_t>(frames);
        }
    }
};
std::deque<BuiltDelta> g_deltas;

// The zone's index of a script string, added when it is new.
uint16_t ZoneString(FFZone* zone, const std::string& text)
{
    for (size_t i = 0; i < zone->scriptStrings.size(); ++i)
        if (zone->scriptStrings[i] == text)
            return (uint16_t)i;
    zone->scriptStrings.push_back(text);
    return (uint16_t)(zone->scriptStrings.size() - 1);
}

// Hamilton product p q, as the skeleton composes a bone's rotation under its parent's.
void BoneQuatMultiply(const float* p, const float* q, float* out)
{
    const float r[4] = {p[3] * q[0] + p[0] * q[3] + p[1] * q[2] - p[2] * q[1],
                        p[3] * q[1] - p[0] * q[2] + p[1] * q[3] + p[2] * q[0],
                        p[3] * q[2] + p[0] * q[1] - p[1] * q[0] + p[2] * q[3],
                        p[3] * q[3] - p[0] * q[0] - p[1] * q[1] - p[2] * q[2]};
    memcpy(out, r, sizeof(r));
}

// A bone under a placed parent: its stored rotation and translation in the parent's frame, and its base
// pose in the model's frame as the skeleton computes it from those (the stored rotation in 1/32767 units,
// not renormalised), so that an unanimated bone's pose equals its base pose bit for bit.
void PlaceChildBone(const DObjAnimMat& parent, const BuiltBone& bone, int16_t* local, float* trans,
                    DObjAnimMat* base)
{
    float want[4] = {0, 0, 0, 1};
    if (bone.oriented)
        AnglesToQuat(bone.angles, want);
    float unitParent[4];
    memcpy(unitParent, parent.quat, sizeof(unitParent));
    Vec4Normalize(unitParent);
    const float conj[4] = {-unitParent[0], -unitParent[1], -unitParent[2], unitParent[3]};
    float rel[4];
    BoneQuatMultiply(conj, want, rel);
    Vec4Normalize(rel);
    float stored[4];
    for (int c = 0; c < 4; ++c)
    {
        local[c] = (int16_t)std::lround(rel[c] * 32767.0f);
        stored[c] = (float)local[c] * 3.0518509e-05f;
    }
    // The parent's rotation with its weight is a true rotation, so its transpose takes the offset into
    // the parent's frame.
    float axis[3][3];
    Q_QuatToAxisScaled(parent.quat, parent.transWeight, axis);
    float offset[3];
    for (int k = 0; k < 3; ++k)
        offset[k] = bone.origin[k] - parent.trans[k];
    for (int k = 0; k < 3; ++k)
        trans[k] = offset[0] * axis[k][0] + offset[1] * axis[k][1] + offset[2] * axis[k][2];
    BoneQuatMultiply(parent.quat, stored, base->quat);
    const float* q = base->quat;
    const float len2 = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    base->transWeight = 2.0f / len2;
    const float* p = parent.quat;
    const float s = parent.transWeight;
    const float xx = s * p[0] * p[0], xy = s * p[0] * p[1], xz = s * p[0] * p[2], xw = s * p[0] * p[3];
    const float yy = s * p[1] * p[1], yz = s * p[1] * p[2], yw = s * p[1] * p[3];
    const float zz = s * p[2] * p[2], zw = s * p[2] * p[3];
    const float* v = trans;
    base->trans[0] = parent.trans[0] + v[0] * (1 - (yy + zz)) + v[1] * (xy - zw) + v[2] * (xz + yw);
    base->trans[1] = parent.trans[1] + v[0] * (xy + zw) + v[1] * (1 - (xx + zz)) + v[2] * (yz - xw);
    base->trans[2] = parent.trans[2] + v[0] * (xz - yw) + v[1] * (yz + xw) + v[2] * (1 - (xx + yy));
}

// The skin pools of skinned bodies: the simple float streams.
constexpr uint16_t BODY_SKIN_POOL_TYPE = 2;

// The units one repeat of a box model's texture spans: a crate's side shows most of it once.
constexpr float MODEL_TEXTURE_REPEAT = 32.0f;

void BuildBoxModel(BuiltModel* b, FFZone* zone, const char* name, const float* mins, const float* maxs,
                   PhysPreset* preset, const std::vector<BuiltBone>& bones, uint8_t rootPart, bool skinned,
                   const std::vector<XModelDrawnBox>& drawn)
{
    XModel& m = b->model;
    m.name = name;
    m.numBones = (uint8_t)(1 + bones.size());
    m.numRootBones = 1;
    b->boneNames.push_back(ZoneString(zone, "tag_origin"));
    b->base.push_back({{0, 0, 0, 1}, {0, 0, 0}, 2});
    for (size_t i = 0; i < bones.size(); ++i)
    {
        b->boneNames.push_back(ZoneString(zone, bones[i].name));
        if (bones[i].parent.empty() && !bones[i].oriented)
        {
            b->base.push_back(
                {{0, 0, 0, 1}, {bones[i].origin[0], bones[i].origin[1], bones[i].origin[2]}, 2});
            b->parents.push_back((uint8_t)(i + 1));
            b->quats.insert(b->quats.end(), {0, 0, 0, 32767});
            b->trans.insert(b->trans.end(), bones[i].origin, bones[i].origin + 3);
            continue;
        }
        int parent = 0;
        for (size_t k = 0; k < i && !bones[i].parent.empty(); ++k)
            if (bones[k].name == bones[i].parent)
                parent = (int)k + 1;
        int16_t local[4];
        float trans[3];
        DObjAnimMat base;
        PlaceChildBone(b->base[(size_t)parent], bones[i], local, trans, &base);
        b->base.push_back(base);
        b->parents.push_back((uint8_t)(i + 1 - (size_t)parent));
        b->quats.insert(b->quats.end(), local, local + 4);
        b->trans.insert(b->trans.end(), trans, trans + 3);
    }
    b->partClasses.assign(m.numBones, 0);
    b->partClasses[0] = rootPart;
    b->boneInfo.assign(m.numBones, XBoneInfo{});
    m.boneNames = b->boneNames.data();
    m.partClassification = b->partClasses.data();
    m.baseMat = b->base.data();
    if (!bones.empty())
    {
        m.parentList = b->parents.data();
        m.quats = b->quats.data();
        m.trans = b->trans.data();
    }
    float radiusSq = 0, halfSq = 0;
    for (int k = 0; k < 3; ++k)
    {
        b->boneInfo[0].bounds[0][k] = mins[k];
        b->boneInfo[0].bounds[1][k] = maxs[k];
        b->record.mins[k] = m.mins[k] = mins[k];
        b->record.maxs[k] = m.maxs[k] = maxs[k];
        float far = std::max(std::fabs(mins[k]), std::fabs(maxs[k]));
        radiusSq += far * far;
        float half = 0.5f * (maxs[k] - mins[k]);
        b->boneInfo[0].offset[k] = 0.5f * (mins[k] + maxs[k]);
        halfSq += half * half;
    }
    b->boneInfo[0].radiusSquared = halfSq;
    m.boneInfo = b->boneInfo.data();
    m.radius = std::sqrt(radiusSq);
    b->record.contents = CONTENTS_SOLID;
    m.collSurfs = &b->record;
    m.numCollSurfs = 1;
    m.contents = CONTENTS_SOLID;
    m.physPreset = preset;
    XModelBuildBoxSurfaces(&m, &b->surfaces);
    XModelAddDrawnBoxes(&m, &b->surfaces, drawn);
    if (skinned)
        XModelBuildSkinnedBoxGeometry(&m, &b->surfaces, BODY_SKIN_POOL_TYPE, MODEL_TEXTURE_REPEAT);
    else
        XModelBuildTexturedBoxGeometry(&m, &b->surfaces, MODEL_TEXTURE_REPEAT);
}

const char* Keep(const std::string& s)
{
    g_text.push_back(s);
    return g_text.back().c_str();
}

std::deque<PB_Graph> g_graphs;
std::deque<SynthLoadedSound> g_loadedSounds;
// A streamed sound the aliases may name: its sound file points at its own dir, name and prime data.
struct BuiltStreamedSound
{
    std::string name; // "<dir>/<name>", as the alias table names it
    std::string dir, file;
    std::vector<uint8_t> prime;
    PrimedSound primed{};
    SoundFile sound{};
};
std::deque<BuiltStreamedSound> g_streamedSounds;
// The stream files waiting for the next pack: their names in the pack and their bytes.
std::vector<std::pair<std::string, std::vector<uint8_t>>> g_packedFiles;
std::deque<PackIndex> g_packIndexes;
std::deque<std::vector<PackIndexEntry>> g_packEntries;
// The pack's data blocks, as a disc's sectors; the data starts at the file's first byte.
constexpr uint32_t PACK_ALIGNMENT = 2048;
constexpr uint32_t PACK_MAGIC = 0x57504B31; // "WPK1"
// The prime data of a stream file's start: the header and as much data as a primed start plays from it.
constexpr uint32_t PRIME_MONO_BYTES = 8192;
constexpr uint32_t PRIME_STEREO_BYTES = 2 * 16384;
std::deque<FFSoundAliases> g_soundAliases;
std::deque<WeaponDef> g_weapons;
// The zone's flame tables by the names weapons give them; a weapon's record takes a copy of its own.
struct BuiltFlameTable
{
    std::string key;
    flameTable table{};
};
std::deque<BuiltFlameTable> g_flameTables;
std::deque<std::vector<float>> g_knots; // two floats a knot

// The field of the stored weapon record of that name, or null.
const DBField* WeaponField(const std::string& name)
{
    for (int i = 0; i < db_type_WeaponDef.fieldCount; ++i)
        if (name == db_type_WeaponDef.fields[i].name)
            return &db_type_WeaponDef.fields[i];
    return nullptr;
}

// Fills an impact table's entries: each kind of "<first>[-<last>]" (0 to 15) gets the effect on the named
// surface type ("default" for type 0); "flesh" fills the four flesh variants. False with the reason when
// it cannot.
bool SetImpactEffects(std::vector<FxImpactEntry>* entries, const std::string& kinds,
                      const std::string& surface, const std::string& effectName, std::string* error)
{
    int first = 0, last = 0;
    char* end = nullptr;
    first = last = (int)std::strtol(kinds.c_str(), &end, 10);
    if (*end == '-')
        last = (int)std::strtol(end + 1, &end, 10);
    if (kinds.empty() || *end || first < 0 || last < first || last >= FX_IMPACT_KIND_COUNT)
    {
        *error = "'" + kinds + "' is not a kind or a range of kinds of 0 to " +
                 std::to_string(FX_IMPACT_KIND_COUNT - 1);
        return false;
    }
    FxEffectDef* effect = FindEffect(effectName);
    if (!effect)
    {
        *error = "no effect '" + effectName + "' built before the impact table";
        return false;
    }
    int surfType = surface == "default" ? 0 : -1;
    for (int i = 0; surfType < 0 && i < INFO_PARM_COUNT && infoParms[i].name; ++i)
        if (surface == infoParms[i].name && infoParms[i].surfaceFlags >> SURF_TYPE_SHIFT)
            surfType = infoParms[i].surfaceFlags >> SURF_TYPE_SHIFT;
    if (surface != "flesh" && (surfType < 0 || surfType >= FX_IMPACT_SURFACE_COUNT))
    {
        *error = "no surface type '" + surface + "'";
        return false;
    }
    for (int kind = first; kind <= last; ++kind)
    {
        FxImpactEntry& entry = (*entries)[(size_t)kind];
        if (surface == "flesh")
            for (FxEffectDef*& variant : entry.flesh)
                variant = effect;
        else
            entry.nonflesh[surfType] = effect;
    }
    return true;
}

// Sets one field of a weapon definition from its text; false with the reason when it cannot.
bool SetWeaponField(WeaponDef* def, const std::string& key, const std::string& value, std::string* error)
{
    if (key == "accuracyGraph0" || key == "accuracyGraph1")
    {
        const int type = key.back() - '0';
        g_knots.emplace_back();
        std::istringstream pairs(value);
        std::string pair;
        while (std::getline(pairs, pair, ','))
        {
            float fraction = 0.0f, knot = 0.0f;
            if (std::sscanf(pair.c_str(), "%f:%f", &fraction, &knot) != 2)
            {
                *error = "a knot is fraction:value, not '" + pair + "'";
                return false;
            }
            g_knots.back().push_back(fraction);
            g_knots.back().push_back(knot);
        }
        def->accuracyGraphKnots[type] = reinterpret_cast<float(*)[2]>(g_knots.back().data());
        def->accuracyGraphKnotCount[type] = (int)(g_knots.back().size() / 2);
        def->originalAccuracyGraphKnots[type] = def->accuracyGraphKnots[type];
        def->originalAccuracyGraphKnotCount[type] = def->accuracyGraphKnotCount[type];
        return true;
    }
    // "name[i]" sets element i of an array field alone: a view-model animation by its slot (szXAnims[1]
    // the idle), an alternate gun model.
    std::string member = key;
    int index = -1;
    if (const size_t open = key.find('['); open != std::string::npos && key.back() == ']')
    {
        member = key.substr(0, open);
        const std::string digits = key.substr(open + 1, key.size() - open - 2);
        char* end = nullptr;
        index = (int)std::strtol(digits.c_str(), &end, 10);
        if (digits.empty() || *end || index < 0)
        {
            *error = "'" + digits + "' is not an element number (field " + member + ")";
            return false;
        }
    }
    const DBField* f = WeaponField(member);
    if (f && index >= f->count)
    {
        *error = "field " + member + " has " + std::to_string(f->count) + " elements";
        return false;
    }
    const size_t pointerAt = f ? f->nativeOffset + sizeof(void*) * (size_t)(index < 0 ? 0 : index) : 0;
    // A model field names a model built earlier in the zone; its first element takes it unless one is
    // named.
    if (f && f->kind == DBF_ASSET && f->assetType == ASSET_TYPE_XMODEL)
    {
        for (BuiltModel& built : g_models)
            if (value == built.model.name)
            {
                XModel* model = &built.model;
                std::memcpy(reinterpret_cast<unsigned char*>(def) + pointerAt, &model, sizeof(model));
                return true;
            }
        *error = "no model '" + value + "' built before the weapon";
        return false;
    }
    // An effect field names an effect built earlier in the zone.
    if (f && f->kind == DBF_ASSET && f->assetType == ASSET_TYPE_FX)
    {
        if (FxEffectDef* effect = FindEffect(value))
        {
            std::memcpy(reinterpret_cast<unsigned char*>(def) + pointerAt, &effect, sizeof(effect));
            return true;
        }
        *error = "no effect '" + value + "' built before the weapon";
        return false;
    }
    // A material field (hudIcon, ammoCounterIcon ...) names a material of the zone, or one loaded from
    // elsewhere, which it refers to by name (a name led by ','), as a menu does.
    if (f && f->kind == DBF_ASSET && f->assetType == ASSET_TYPE_MATERIAL)
    {
        Material* material = FFGraphics_FindMaterial(value);
        if (!material)
            material = FFGraphics_FindMaterial("," + value);
        if (!material)
            material = FFGraphics_NewMaterial("," + value, nullptr);
        std::memcpy(reinterpret_cast<unsigned char*>(def) + pointerAt, &material, sizeof(material));
        return true;
    }
    // A flame table field names a table built earlier in the zone.
    if (f && f->kind == DBF_PTR && f->type == &db_type_flameTable && index < 0)
    {
        for (BuiltFlameTable& built : g_flameTables)
            if (value == built.key)
            {
                flameTable* table = &built.table;
                std::memcpy(reinterpret_cast<unsigned char*>(def) + pointerAt, &table, sizeof(table));
                return true;
            }
        *error = "no flame table '" + value + "' built before the weapon";
        return false;
    }
    // A sound field names an alias list built earlier in the zone, which it refers to.
    if (f && f->kind == DBF_ASSET && f->assetType == ASSET_TYPE_SOUND)
    {
        for (FFSoundAliases& table : g_soundAliases)
            for (snd_alias_list_t& list : table.lists)
                if (value == list.aliasName)
                {
                    snd_alias_list_t* p = &list;
                    std::memcpy(reinterpret_cast<unsigned char*>(def) + pointerAt, &p, sizeof(p));
                    return true;
                }
        *error = "no alias list '" + value + "' built before the weapon";
        return false;
    }
    if (f && f->kind == DBF_STRING && (f->count == 1 || index >= 0))
    {
        const char* text = Keep(value);
        std::memcpy(reinterpret_cast<unsigned char*>(def) + pointerAt, &text, sizeof(text));
        return true;
    }
    if (!f || f->kind != DBF_INT32 || index >= 0)
    {
        *error = "no number or text field '" + key + "' in a weapon";
        return false;
    }
    unsigned char* at = reinterpret_cast<unsigned char*>(def) + f->nativeOffset;
    // An array takes its numbers joined by commas; its elements past the last number repeat it.
    std::istringstream numbers(value);
    std::string number;
    int element = 0;
    unsigned char last[4] = {};
    while (element < f->count && std::getline(numbers, number, ','))
    {
        char* end = nullptr;
        if (number.find_first_of(".eE") != std::string::npos)
        {
            const float x = std::strtof(number.c_str(), &end);
            std::memcpy(last, &x, sizeof(x));
        }
        else
        {
            const int x = (int)std::strtol(number.c_str(), &end, 10);
            std::memcpy(last, &x, sizeof(x));
        }
        if (number.empty() || *end)
        {
            *error = "'" + number + "' is not a number (field " + key + ")";
            return false;
        }
        std::memcpy(at + 4 * element++, last, 4);
    }
    if (element == 0 || (element == f->count && numbers.peek() != EOF))
    {
        *error = "field " + key + " takes 1 to " + std::to_string(f->count) + " numbers";
        return false;
    }
    for (; element < f->count; ++element)
        std::memcpy(at + 4 * element, last, 4);
    return true;
}

// Makes the map the one the collision model traces against, with this thread's trace records.
void InstallForTraces(CMB_Map* map)
{
    static bool threads;
    if (!threads)
    {
        OSInit();
        Sys_InitMainThread();
        threads = true;
    }
    CMB_Install(map);
    static TraceThreadInfo info;
    static cbrush_t boxBrush;
    static cmodel_t boxModel;
    static PhysGeomList* geoms;
    static std::vector<int> partitionMarks;
    boxBrush = *cm.box_brush;
    boxModel = cm.box_model;
    info = TraceThreadInfo{};
    info.box_brush = &boxBrush;
    info.box_model = &boxModel;
    info.geoms = &geoms;
    partitionMarks.assign((size_t)cm.partitionCount + 1, 0);
    info.checkcount.partitions = partitionMarks.data();
    Sys_SetValue(THREAD_VALUE_TRACE, &info);
}

// An actor's box, raised over steps, sweeps from node to node; eyes see each other past nothing solid.
bool WalkClear(const float* from, const float* to)
{
    const float mins[3] = {-15, -15, 18};
    const float maxs[3] = {15, 15, 72};
    return !CM_BoxSightTrace(0, from, to, mins, maxs, 0, 0x820011);
}

bool SightClear(const float* from, const float* to)
{
    const float zero[3] = {0, 0, 0};
    return !CM_BoxSightTrace(0, from, to, zero, zero, 0, 0x820011);
}

// One line of a zone source, with the file it came from ("include <file>" lines are replaced by the
// lines of that file, relative to the including one).
struct SourceLine
{
    std::string file;
    int number;
    std::string text;
};

bool ReadSource(const std::string& path, std::vector<SourceLine>* lines, int depth)
{
    std::ifstream in(path);
    if (!in || depth > 8)
    {
        std::fprintf(stderr, "ff_build: cannot read %s\n", path.c_str());
        return false;
    }
    std::string dir = path.substr(0, path.find_last_of('/') + 1);
    int number = 0;
    for (std::string text; std::getline(in, text);)
    {
        ++number;
        std::istringstream words(text);
        std::string first, file;
        if (words >> first && first == "include")
        {
            if (!(words >> file) || !ReadSource(dir + file, lines, depth + 1))
                return false;
            continue;
        }
        lines->push_back({path, number, text});
    }
    return true;
}

// ---- graphics assets (the images, technique sets and materials: tools/ff_graphics.h) --------------------

std::deque<GfxLightDef> g_lightDefs;
std::deque<std::unique_ptr<SndDriverGlobals>> g_sndDriverGlobals;

snd_alias_list_t* FindAliasList(const std::string& name)
{
    for (FFSoundAliases& table : g_soundAliases)
        for (snd_alias_list_t& list : table.lists)
            if (name == list.aliasName)
                return &list;
    return nullptr;
}

// Fills a flame table from the text of its file; false with the line and the reason when it cannot. The
// keys are the stored record's field names, but the two flame beam materials' are "streamFlames" and
// "streamFlames2".
bool ParseFlameTable(const std::string& text, flameTable* table, int* errorLine, std::string* error)
{
    std::istringstream lines(text);
    std::string line;
    std::vector<std::string> seen;
    for (*errorLine = 1; std::getline(lines, line); ++*errorLine)
    {
        std::istringstream words(line);
        std::string key, value, extra;
        if (!(words >> key) || key[0] == '#')
            continue;
        if (!(words >> value) || (words >> extra && extra[0] != '#'))
        {
            *error = "a flame table line is <key> <value>";
            return false;
        }
        if (std::find(seen.begin(), seen.end(), key) != seen.end())
        {
            *error = "flame table key '" + key + "' is given twice";
            return false;
        }
        seen.push_back(key);
        std::string member = key;
        if (key == "streamFlames" || key == "streamFlames2")
            member.erase(std::strlen("streamFlame"), 1);
        else if (key == "streamFlame" || key == "streamFlame2")
            member.clear();
        const DBField* f = nullptr;
        for (int i = 0; i < db_type_flameTable.fieldCount; ++i)
            if (member == db_type_flameTable.fields[i].name)
                f = &db_type_flameTable.fields[i];
        if (!f)
        {
            *error = "no flame table key '" + key + "'";
            return false;
        }
        unsigned char* at = reinterpret_cast<unsigned char*>(table) + f->nativeOffset;
        if (f->kind == DBF_STRING)
        {
            const char* name = Keep(value);
            std::memcpy(at, &name, sizeof(name));
        }
        else if (f->kind == DBF_ASSET && f->assetType == ASSET_TYPE_MATERIAL)
        {
            Material* material = FFGraphics_FindMaterial(value);
            if (!material)
            {
                *error = "no material '" + value + "' built before the flame table";
                return false;
            }
            std::memcpy(at, &material, sizeof(material));
        }
        else if (f->kind == DBF_ASSET)
        {
            snd_alias_list_t* list = FindAliasList(value);
            if (!list)
            {
                *error = "no alias list '" + value + "' built before the flame table";
                return false;
            }
            std::memcpy(at, &list, sizeof(list));
        }
        else
        {
            char* end = nullptr;
            const float x = std::strtof(value.c_str(), &end);
            if (*end || !std::isfinite(x))
            {
                *error = "'" + value + "' is not a finite number (key " + key + ")";
                return false;
            }
            const bool segments = f->nativeOffset == offsetof(flameTable, flameVar_streamFuelNumSegments) ||
                                  f->nativeOffset == offsetof(flameTable, flameVar_streamFlameNumSegments);
            if (segments && x > (float)FLAME_MAX_SEGMENTS)
            {
                *error = key + " is past " + std::to_string(FLAME_MAX_SEGMENTS);
                return false;
            }
            std::memcpy(at, &x, sizeof(x));
        }
    }
    return true;
}

} // namespace

namespace
{
// A map's name without its folder and extension: "maps/sample_yard.d3dbsp" is "sample_yard".
std::string MapBaseName(const std::string& mapName)
{
    std::string base = mapName.substr(mapName.find_last_of('/') + 1);
    return base.substr(0, base.find_last_of('.'));
}

// The folder of the zone's streamed models' files: its world's, "common_mp" without one.
std::string g_streamFolder = "common_mp";

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out))
    {
        std::fprintf(stderr, "ff_build: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

XModel* FindModel(const std::string& name)
{
    for (BuiltModel& b : g_models)
        if (name == b.model.name)
            return &b.model;
    return nullptr;
}

std::deque<PhysConstraints> g_constraintSets;
std::deque<std::vector<DestructiblePiece>> g_destructiblePieces;
std::deque<DestructibleDef> g_destructibleDefs;

PhysConstraints* FindConstraintSet(const std::string& name)
{
    for (PhysConstraints& set : g_constraintSets)
        if (name == set.name)
            return &set;
    return nullptr;
}

// The constraint kinds by the words a zone source gives them.
struct ConstraintKindName
{
    const char* word;
    ConstraintType type;
};
const ConstraintKindName kConstraintKinds[] = {
    {"point", CONSTRAINT_POINT},       {"distance", CONSTRAINT_DISTANCE}, {"hinge", CONSTRAINT_HINGE},
    {"actuator", CONSTRAINT_ACTUATOR}, {"shake", CONSTRAINT_FAKE_SHAKE},  {"launch", CONSTRAINT_LAUNCH},
    {"rope", CONSTRAINT_ROPE},
};

// Fills a constraint set from the words after its name; false with the reason when it cannot.
bool ParseConstraintSet(std::istream& words, PhysConstraints* set, std::string* error)
{
    PhysConstraint* c = nullptr;
    std::string word;
    auto numbers = [&](float* out, int n)
    {
        for (int i = 0; i < n; ++i)
            if (!(words >> out[i]) || !std::isfinite(out[i]))
                return false;
        return true;
    };
    auto bone = [&](const std::string& name) { return name == "-" ? nullptr : Keep(name); };
    while (words >> word)
    {
        const ConstraintKindName* kind = nullptr;
        for (const ConstraintKindName& k : kConstraintKinds)
            if (word == k.word)
                kind = &k;
        if (kind)
        {
            std::string bone1, bone2;
            if (set->count == PHYS_CONSTRAINTS_MAX || !(words >> bone1 >> bone2))
            {
                *error = "a constraint set holds at most 16 constraints, each a kind and two bones";
                return false;
            }
            c = &set->data[set->count++];
            c->type = kind->type;
            c->attach_point_type1 = c->attach_point_type2 = ATTACH_POINT_BONE;
            c->target_bone1 = bone(bone1);
            c->target_bone2 = bone(bone2);
            continue;
        }
        bool read = c != nullptr;
        if (read && word == "offset")
            read = numbers(c->offset, 3);
        else if (read && word == "scale")
            read = numbers(c->scale, 3);
        else if (read && word == "damp")
            read = numbers(&c->damp, 1);
        else if (read && word == "power")
            read = numbers(&c->power, 1);
        else if (read && word == "spin")
            read = numbers(&c->spin_scale, 1);
        else if (read && word == "angles")
            read = numbers(&c->minAngle, 1) && numbers(&c->maxAngle, 1);
        else if (read && word == "timeout")
            read = (words >> c->timeout) && c->timeout >= 0;
        else if (read && word == "health")
            read = (bool)(words >> c->min_health >> c->max_health);
        else
            read = false;
        if (!read)
        {
            *error = "'" + word + "' is not a constraint kind, or a field of a constraint with its value";
            return false;
        }
    }
    return true;
}

// Fills a destructible definition and its pieces from the words after its name; false with the reason
// when it cannot.
bool ParseDestructibleDef(std::istream& words, FFZone* zone, DestructibleDef* def,
                          std::vector<DestructiblePiece>* pieces, std::string* error)
{
    DestructiblePiece* piece = nullptr;
    DestructibleModel* stage = nullptr;
    int stages = 0;
    std::string word, value;
    auto fail = [&](const std::string& reason)
    {
        *error = reason;
        return false;
    };
    auto number = [&](float* out) { return (words >> *out) && std::isfinite(*out); };
    auto asset = [&](auto find, auto** out, const char* what)
    {
        if (!(words >> value) || !(*out = find(value)))
            return fail(std::string("no ") + what + " '" + value + "' before the definition");
        return true;
    };
    pieces->reserve(DESTRUCTIBLE_MAX_PIECES);
    while (words >> word)
    {
        bool done = true;
        if (!piece && word == "base")
            done = asset(FindModel, &def->baseModel, "model");
        else if (!piece && word == "clientonly")
            def->clientOnly = 1;
        else if (word == "piece")
        {
            if (pieces->size() == DESTRUCTIBLE_MAX_PIECES)
                return fail("a definition holds at most 32 pieces");
            pieces->push_back(DestructiblePiece{});
            piece = &pieces->back();
            piece->health = 100;
            piece->bulletDamageScale = piece->explosiveDamageScale = 1.0f;
            stage = nullptr;
            stages = 0;
        }
        else if (!piece)
            return fail("'" + word + "' before the first piece");
        else if (word == "stage")
        {
            if (stages == DESTRUCTIBLE_MAX_STAGES)
                return fail("a piece has at most five stages");
            stage = &piece->dmodels[stages++];
            if (!asset(FindModel, &stage->model, "model") || !number(&stage->breakHealth))
                return fail(error->empty() ? "a stage is a model and its break health" : *error);
        }
        else if (stage && word == "explosive_only")
            stage->flags |= DESTRUCTIBLE_STAGE_EXPLOSIVE_ONLY;
        else if (stage && word == "break_fx")
        {
            FxEffectDef* effect = nullptr;
            done = asset(FindEffect, &effect, "effect");
            stage->breakEffect = effect;
        }
        else if (stage && word == "break_sound")
            done = asset(FindAliasList, &stage->breakSound, "alias list");
        else if (stage && word == "notify")
            done = (words >> value) && (stage->breakNotify = Keep(value));
        else if (stage && word == "loop")
            done = (words >> value) && (stage->loopSound = Keep(value));
        else if (stage && word == "spawn")
        {
            int at = 0;
            while (at < DESTRUCTIBLE_SPAWN_MODELS && stage->spawnModel[at])
                ++at;
            if (at == DESTRUCTIBLE_SPAWN_MODELS)
                return fail("a stage throws off at most three models");
            done = asset(FindModel, &stage->spawnModel[at], "model");
        }
        else if (word == "bone")
        {
            done = (bool)(words >> value);
            piece->attachBone = Keep(value);
            piece->attachBoneHash = ZoneString(zone, value);
        }
        else if (word == "health")
            done = (words >> piece->health) && piece->health >= 0 && piece->health <= INT16_MAX;
        else if (word == "parent")
        {
            int parent = -1;
            done = (words >> parent) && parent >= 0 && parent < (int)pieces->size() - 1 &&
                   number(&piece->parentDamagePercent);
            piece->parentPiece = (uint8_t)parent;
        }
        else if (word == "bullet_scale")
            done = number(&piece->bulletDamageScale);
        else if (word == "explosive_scale")
            done = number(&piece->explosiveDamageScale);
        else if (word == "transfer")
            done = number(&piece->entityDamageTransfer);
        else if (word == "constraints")
            done = asset(FindConstraintSet, &piece->physConstraints, "constraint set");
        else if (word == "damage_sound")
            done = asset(FindAliasList, &piece->damageSound, "alias list");
        else if (word == "burn_sound")
            done = asset(FindAliasList, &piece->burnSound, "alias list");
        else if (word == "burn_fx")
        {
            FxEffectDef* effect = nullptr;
            done = asset(FindEffect, &effect, "effect");
            piece->burnEffect = effect;
        }
        else if (word == "label")
        {
            done = (bool)(words >> value);
            piece->enableLabel = ZoneString(zone, value);
        }
        else
            return fail("'" + word + "' is not a field of a piece or of its stage");
        if (!done)
            return fail(error->empty() ? "'" + word + "' needs its value" : *error);
    }
    def->numPieces = (int)pieces->size();
    def->pieces = pieces->data();
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    const bool pathSeed = argc == 4 && std::string(argv[1]) == "--path-seed";
    if (pathSeed)
    {
        ++argv;
        --argc;
    }
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: ff_build [--path-seed] <source.zone> <out>\n");
        return 2;
    }
    std::string source = argv[1];
    std::string base = source.substr(0, source.find_last_of('/') + 1);
    std::vector<SourceLine> lines;
    if (!ReadSource(source, &lines, 0))
        return 1;
    FFZone zone;
    // With path data, index 0 is no string: path nodes without a name have none; and so are the bones
    // and labels of destructible pieces and the names of constraints that have none.
    for (const SourceLine& l : lines)
    {
        std::istringstream first(l.text);
        std::string word;
        if (first >> word && (word == "pathdata" || word == "destructibledef" || word == "physconstraints"))
            zone.firstStringNull = true;
    }
    if (zone.firstStringNull)
        zone.scriptStrings.push_back("");
    for (const SourceLine& l : lines)
    {
        const std::string& line = l.text;
        const int lineNumber = l.number;
        source = l.file;
        std::istringstream words(line);
        std::string type, name;
        if (!(words >> type) || type[0] == '#')
            continue;
        if (!(words >> name))
        {
            std::fprintf(stderr, "%s:%d: an asset needs a name\n", source.c_str(), lineNumber);
            return 1;
        }
        if (type == "rawfile" || type == "mapents")
        {
            std::string file;
            words >> file;
            const char* text = Keep(ReadText(base + file));
            int len = (int)g_text.back().size();
            if (type == "rawfile")
            {
                g_raw.push_back({Keep(name), len, text});
                zone.assets.push_back({ASSET_TYPE_RAWFILE, {.rawfile = &g_raw.back()}});
            }
            else
            {
                g_ents.push_back({Keep(name), (char*)text, len + 1});
                zone.assets.push_back({ASSET_TYPE_MAP_ENTS, {.mapEnts = &g_ents.back()}});
            }
        }
        else if (type == "stringtable")
        {
            std::string file;
            words >> file;
            std::istringstream rows(ReadText(base + file));
            std::vector<const char*> cells;
            int rowCount = 0, columnCount = 0;
            std::string row;
            while (std::getline(rows, row))
            {
                if (!row.empty() && row.back() == '\r')
                    row.pop_back();
                if (row.empty())
                    continue;
                std::istringstream cols(row);
                std::string cell;
                int n = 0;
                while (std::getline(cols, cell, ','))
                {
                    cells.push_back(Keep(cell));
                    ++n;
                }
                if (rowCount && n != columnCount)
                {
                    std::fprintf(stderr, "%s: row %d has %d columns, not %d\n", file.c_str(), rowCount + 1, n,
                                 columnCount);
                    return 1;
                }
                columnCount = n;
                ++rowCount;
            }
            g_cells.push_back(std::move(cells));
            g_tables.push_back({Keep(name), columnCount, rowCount, g_cells.back().data()});
            zone.assets.push_back({ASSET_TYPE_STRINGTABLE, {.stringTable = &g_tables.back()}});
        }
        else if (type == "localize")
        {
            std::string text;
            std::getline(words >> std::ws, text);
            g_loc.push_back({Keep(text), Keep(name)});
            zone.assets.push_back({ASSET_TYPE_LOCALIZE_ENTRY, {.localize = &g_loc.back()}});
        }
        else if (type == "physpreset")
        {
            // physpreset NAME MASS BOUNCE FRICTION [SOUND_PREFIX [float]]: "float" for what floats in water.
            float mass = 1, bounce = 0, friction = 1;
            std::string prefix, floats;
            words >> mass >> bounce >> friction >> prefix >> floats;
            g_presets.push_back({Keep(name), 0, mass, bounce, friction, 1, 1,
                                 prefix.empty() ? nullptr : Keep(prefix), 0, 0, floats == "float" ? 1 : 0,
                                 1});
            zone.assets.push_back({ASSET_TYPE_PHYSPRESET, {.physPreset = &g_presets.back()}});
        }
        else if (type == "clipmap" || type == "gfxworld")
        {
            std::string layout;
            words >> layout;
            std::vector<std::string> rest;
            for (std::string word; words >> word;)
                rest.push_back(word);
            bool known = true;
            auto model = [&](const std::string& modelName) -> XModel*
            {
                for (BuiltModel& b : g_models)
                    if (modelName == b.model.name)
                        return &b.model;
                std::fprintf(stderr, "%s:%d: no model '%s' before the %s\n", source.c_str(), lineNumber,
                             modelName.c_str(), type == "clipmap" ? "clip map" : "world");
                known = false;
                return nullptr;
            };
            // The walkable level's static model first; then a world's features: "grass <model>" on the
            // walkable level's hill, "pole <model>" in the yard.
            XModel* placed = nullptr;
            XModel *grass = nullptr, *pole = nullptr;
            bool streamNorth = false;
            bool inPlace = false;
            size_t at = 0;
            if (layout == "walkable" && at < rest.size() && rest[at] != "grass" && rest[at] != "inplace")
                placed = model(rest[at++]);
            while (known && at < rest.size())
            {
                const std::string& feature = rest[at++];
                if (type == "gfxworld" && layout == "walkable" && feature == "grass" && at < rest.size())
                    grass = model(rest[at++]);
                else if (type == "gfxworld" && layout == "yard" && feature == "pole" && at < rest.size())
                    pole = model(rest[at++]);
                else if (type == "gfxworld" && layout == "yard" && feature == "stream" && at < rest.size() &&
                         rest[at] == "north")
                    streamNorth = (++at, true);
                else if (type == "clipmap" && feature == "inplace")
                    inPlace = true;
                else
                {
                    std::fprintf(stderr, "%s:%d: a %s of the %s layout takes no '%s'\n", source.c_str(),
                                 lineNumber, type == "clipmap" ? "clip map" : "world", layout.c_str(),
                                 feature.c_str());
                    return 1;
                }
            }
            if (!known)
                return 1;
            CMB_Description d;
            GWB_Layout cells;
            if (layout == "walkable")
            {
                d = CMB_WalkableLevelDescription(placed);
                cells = GWB_QuartersLayout(d);
            }
            else if (layout == "movement")
            {
                d = CMB_MovementDescription();
                cells = GWB_SingleCellLayout(d);
            }
            else if (layout == "yard")
            {
                d = CMB_YardLevelDescription();
                cells = GWB_YardLayout(d);
            }
            else
            {
                std::fprintf(stderr, "%s:%d: unknown %s layout '%s'\n", source.c_str(), lineNumber,
                             type == "clipmap" ? "clip-map" : "world", layout.c_str());
                return 1;
            }
            if (type == "gfxworld")
            {
                d.name = name;
                GWB_Options options;
                options.findMaterial = [](const char* material) { return FFGraphics_FindMaterial(material); };
                // The sun is light 0 of the level's world record; without one, the sun alone.
                options.primaryLightCount = g_worlds.empty() ? 1 : g_worlds.back().primaryLightCount;
                if (layout == "yard")
                    GWB_AddYardFeatures(&options, nullptr, pole);
                if (grass)
                    GWB_AddHillGrass(d, grass, &options);
                if (streamNorth)
                    GWB_AddYardStreamGroup(&options, MapBaseName(name));
                // The world files the props of its clip map, built before it in the zone.
                for (const clipMap_t& clip : g_clipRecords)
                    if (name == clip.name && clip.dynEntDefList[DYNENT_DRAW_MODEL])
                    {
                        options.dynEntCounts[DYNENT_DRAW_MODEL] =
                            clip.originalDynEntCount + DYNENT_SPARE_MODELS;
                        options.dynEntCounts[DYNENT_DRAW_BRUSH] = clip.dynEntCount[DYNENT_COLL_CLIENT_BRUSH];
                    }
                // Room for every streamed model of the zone at once.
                for (const BuiltModel& b : g_models)
                    if (b.model.flags & XMODEL_FLAG_STREAMED)
                        options.xmodelStreamBufSize += int((b.model.streamInfo.geomFileSize + 31) / 32 * 32);
                try
                {
                    g_gfxWorlds.push_back(GWB_Build(d, cells, options));
                }
                catch (const std::exception& e)
                {
                    std::fprintf(stderr, "%s:%d: %s\n", source.c_str(), lineNumber, e.what());
                    return 1;
                }
                const GWB_World& built = *g_gfxWorlds.back();
                // The baked lightmaps are the zone's images, before the world that names them.
                for (GfxImage* lightmap : built.lightmaps)
                    zone.assets.push_back({ASSET_TYPE_IMAGE, {.image = lightmap}});
                for (size_t g = 0; g < built.geomStreamFiles.size(); ++g)
                    g_streamFiles.push_back(
                        {MapBaseName(name), built.geomStreamNames[g] + ".sgm", built.geomStreamFiles[g]});
                g_streamFolder = MapBaseName(name);
                zone.assets.push_back({ASSET_TYPE_GFXWORLD, {.gfxWorld = &g_gfxWorlds.back()->world}});
                continue;
            }
            d.name = name;
            if (layout == "yard")
                CMB_AddYardProps(&d);
            g_clipMaps.push_back(CMB_Build(d));
            CMB_PropAssets assets;
            assets.model = [](const std::string& modelName) -> XModel*
            {
                for (BuiltModel& b : g_models)
                    if (modelName == b.model.name)
                        return &b.model;
                return nullptr;
            };
            assets.preset = [](const std::string& presetName) -> PhysPreset*
            {
                for (PhysPreset& p : g_presets)
                    if (presetName == p.name)
                        return &p;
                return nullptr;
            };
            assets.effect = [](const std::string& effectName) -> const FxEffectDef*
            { return FindEffect(effectName); };
            const std::string missing = CMB_GivePropAssets(g_clipMaps.back().get(), assets);
            if (!missing.empty())
            {
                std::fprintf(stderr, "%s:%d: %s before the clip map\n", source.c_str(), lineNumber,
                             missing.c_str());
                return 1;
            }
            // Installing turns the map's indices into the pointers the writer follows.
            CMB_Install(g_clipMaps.back().get());
            g_clipRecords.push_back(cm);
            g_clipRecords.back().isInUse = 0;
            cm = clipMap_t();
            if (inPlace)
                CMB_MoveRecordsApart(&g_clipRecords.back(), &g_clipApart.emplace_back());
            zone.assets.push_back({ASSET_TYPE_CLIPMAP_PVS, {.clipMap = &g_clipRecords.back()}});
        }
        else if (type == "comworld")
        {
            g_lights.emplace_back(1, ComPrimaryLight{});
            g_waterCells.emplace_back();
            g_worlds.push_back({});
            ComWorld& world = g_worlds.back();
            world.name = Keep(name);
            world.primaryLightCount = 1;
            world.primaryLights = g_lights.back().data();
            zone.assets.push_back({ASSET_TYPE_COMWORLD, {.comWorld = &world}});
        }
        else if (type == "watercell")
        {
            // watercell <x> <y>: a water cell of the last world record, every sample set; the water
            // grid grows to cover it.
            int x = 0, y = 0;
            std::istringstream first(name);
            if (g_worlds.empty() || !(first >> x) || !(words >> y))
            {
                std::fprintf(stderr, "%s:%d: a water cell after a world record: its x and y\n",
                             source.c_str(), lineNumber);
                return 1;
            }
            g_waterSamples.emplace_back();
            for (ComBurnableSample& sample : g_waterSamples.back())
                sample.state = 0xFF;
            std::vector<ComBurnableCell>& cells = g_waterCells.back();
            cells.push_back({x, y, g_waterSamples.back().data()});
            ComWorld& world = g_worlds.back();
            ComWaterHeader& h = world.waterHeader;
            if (cells.size() == 1)
                h = {x, y, x + 1, y + 1};
            h = {std::min(h.minx, x), std::min(h.miny, y), std::max(h.maxx, x + 1), std::max(h.maxy, y + 1)};
            world.numWaterCells = (unsigned int)cells.size();
            world.waterCells = cells.data();
        }
        else if (type == "light")
        {
            // GfxLightType
            const unsigned char lightType = name == "spot" ? 2 : name == "omni" ? 3 : 0;
            ComPrimaryLight light{};
            light.type = lightType;
            light.cosHalfFovOuter = -1.0f;
            light.cosHalfFovInner = -1.0f;
            float* triples[3] = {light.origin, light.dir, light.color};
            bool read = lightType != 0 && !g_worlds.empty();
            for (float* v : triples)
                read = read && (words >> v[0] >> v[1] >> v[2]);
            read = read && (words >> light.radius);
            int exponent = 0;
            if (read && lightType == 2)
                read = (words >> light.cosHalfFovOuter >> light.cosHalfFovInner >> exponent) &&
                       exponent >= 0 && exponent <= 255;
            if (!read)
            {
                std::fprintf(
                    stderr,
                    "%s:%d: a light after a world record: spot or omni, origin, dir, color, radius, and "
                    "for a spot its two cone cosines and exponent\n",
                    source.c_str(), lineNumber);
                return 1;
            }
            light.exponent = (unsigned char)exponent;
            light.cosHalfFovExpanded = light.cosHalfFovOuter;
            g_lights.back().push_back(light);
            g_worlds.back().primaryLights = g_lights.back().data();
            g_worlds.back().primaryLightCount = (unsigned int)g_lights.back().size();
        }
        else if (type == "xmodel")
        {
            float mins[3], maxs[3];
            if (!(words >> mins[0] >> mins[1] >> mins[2] >> maxs[0] >> maxs[1] >> maxs[2]))
            {
                std::fprintf(stderr, "%s:%d: a model needs its box\n", source.c_str(), lineNumber);
                return 1;
            }
            std::string word;
            PhysPreset* preset = nullptr;
            std::vector<BuiltBone> bones;
            int rootPart = 0;
            bool skinned = false;
            Material* material = nullptr;
            int cloth[2] = {0, 0};
            int surfaceType = 0;
            float lodDist = 0.0f;
            float streamDist = 0.0f;
            std::vector<PhysGeomEntry> geomEntries[2]; // physGeoms, collmap
            PhysConstraints* constraints = nullptr;
            PhysGeomEntry* lastGeom = nullptr;
            bool collisionTrees = false, componentNames = false;
            // The drawn boxes, each with the name of its bone until the bones are all read.
            std::vector<std::pair<std::string, XModelDrawnBox>> shapes;
            while (words >> word)
            {
                if (word == "colltree" || word == "compnames")
                {
                    (word == "colltree" ? collisionTrees : componentNames) = true;
                    continue;
                }
                if (word == "geom" || word == "collmap")
                {
                    std::vector<PhysGeomEntry>& list = geomEntries[word == "collmap"];
                    std::string kind;
                    PhysGeomEntry entry;
                    words >> kind;
                    entry.type = PhysGeomTypeByName(kind.c_str());
                    const bool round =
                        entry.type == PHYS_GEOM_BUILT_CYLINDER || entry.type == PHYS_GEOM_BUILT_CAPSULE;
                    bool read = entry.type && words >> entry.halfLengths[0] >> entry.halfLengths[1];
                    if (read && !round)
                        read = (bool)(words >> entry.halfLengths[2]);
                    if (!read || !(entry.halfLengths[0] > 0.0f && entry.halfLengths[1] > 0.0f &&
                                   (round || entry.halfLengths[2] > 0.0f)))
                    {
                        std::fprintf(stderr,
                                     "%s:%d: a geometry entry needs box, brush, cylinder or capsule and its "
                                     "half lengths (three, or half height and radius), above 0\n",
                                     source.c_str(), lineNumber);
                        return 1;
                    }
                    list.push_back(entry);
                    lastGeom = &list.back();
                    continue;
                }
                if (word == "at" || word == "angles")
                {
                    float v[3];
                    if (!lastGeom || !(words >> v[0] >> v[1] >> v[2]))
                    {
                        std::fprintf(stderr,
                                     "%s:%d: '%s' needs a geometry entry before it and three numbers\n",
                                     source.c_str(), lineNumber, word.c_str());
                        return 1;
                    }
                    memcpy(word == "at" ? lastGeom->offset : lastGeom->angles, v, sizeof(v));
                    continue;
                }
                if (word == "stream")
                {
                    if (!(words >> streamDist) || !(streamDist > 0.0f))
                    {
                        std::fprintf(stderr, "%s:%d: a streamed level needs its distance, above 0\n",
                                     source.c_str(), lineNumber);
                        return 1;
                    }
                    continue;
                }
                if (word == "constraints")
                {
                    std::string setName;
                    words >> setName;
                    constraints = FindConstraintSet(setName);
                    if (!constraints)
                    {
                        std::fprintf(stderr, "%s:%d: no constraint set '%s' before the model\n",
                                     source.c_str(), lineNumber, setName.c_str());
                        return 1;
                    }
                    continue;
                }
                if (word == "skinned")
                {
                    skinned = true;
                    continue;
                }
                if (word == "shape")
                {
                    std::string boneName, materialName;
                    XModelDrawnBox box{};
                    if (!(words >> boneName >> materialName >> box.mins[0] >> box.mins[1] >> box.mins[2] >>
                          box.maxs[0] >> box.maxs[1] >> box.maxs[2]))
                    {
                        std::fprintf(stderr, "%s:%d: a shape is 'shape <bone> <material|-> <mins> <maxs>'\n",
                                     source.c_str(), lineNumber);
                        return 1;
                    }
                    if (materialName != "-" && !(box.material = FFGraphics_FindMaterial(materialName)))
                    {
                        std::fprintf(stderr, "%s:%d: no material '%s' before the model\n", source.c_str(),
                                     lineNumber, materialName.c_str());
                        return 1;
                    }
                    shapes.emplace_back(boneName, box);
                    continue;
                }
                if (word == "material")
                {
                    std::string materialName;
                    words >> materialName;
                    material = FFGraphics_FindMaterial(materialName);
                    if (!material)
                    {
                        std::fprintf(stderr, "%s:%d: no material '%s' before the model\n", source.c_str(),
                                     lineNumber, materialName.c_str());
                        return 1;
                    }
                    continue;
                }
                if (word == "surface")
                {
                    if (!(words >> surfaceType) || surfaceType < 0 || surfaceType > 31)
                    {
                        std::fprintf(stderr, "%s:%d: a surface is a surface type, 0 to 31\n", source.c_str(),
                                     lineNumber);
                        return 1;
                    }
                    continue;
                }
                if (word == "cloth")
                {
                    if (!(words >> cloth[0] >> cloth[1]) || cloth[0] < 2 || cloth[1] < 2)
                    {
                        std::fprintf(stderr, "%s:%d: a cloth needs its columns and rows, two or more each\n",
                                     source.c_str(), lineNumber);
                        return 1;
                    }
                    continue;
                }
                if (word == "lod")
                {
                    if (!(words >> lodDist) || !(lodDist > 0.0f))
                    {
                        std::fprintf(stderr, "%s:%d: a level of detail needs its distance, above 0\n",
                                     source.c_str(), lineNumber);
                        return 1;
                    }
                    continue;
                }
                if (word == "part")
                {
                    if (!(words >> rootPart) || rootPart < 0 || rootPart > 255)
                    {
                        std::fprintf(stderr, "%s:%d: a part needs its hit-location number\n", source.c_str(),
                                     lineNumber);
                        return 1;
                    }
                    continue;
                }
                if (word == "bone")
                {
                    BuiltBone bone;
                    if (!(words >> bone.name >> bone.origin[0] >> bone.origin[1] >> bone.origin[2]) ||
                        bones.size() >= 127)
                    {
                        std::fprintf(stderr, "%s:%d: a bone needs its name and origin\n", source.c_str(),
                                     lineNumber);
                        return 1;
                    }
                    bones.push_back(bone);
                    continue;
                }
                if (word == "parent")
                {
                    std::string parent;
                    bool known = !bones.empty() && (bool)(words >> parent);
                    if (known && parent != "tag_origin")
                    {
                        known = false;
                        for (size_t k = 0; k + 1 < bones.size(); ++k)
                            known = known || bones[k].name == parent;
                    }
                    if (!known)
                    {
                        std::fprintf(stderr,
                                     "%s:%d: a bone's parent is the root or an earlier bone of the model\n",
                                     source.c_str(), lineNumber);
                        return 1;
                    }
                    bones.back().parent = parent == "tag_origin" ? std::string() : parent;
                    continue;
                }
                if (word == "orient")
                {
                    BuiltBone* bone = bones.empty() ? nullptr : &bones.back();
                    if (!bone || !(words >> bone->angles[0] >> bone->angles[1] >> bone->angles[2]))
                    {
                        std::fprintf(stderr, "%s:%d: 'orient' needs a bone before it and three angles\n",
                                     source.c_str(), lineNumber);
                        return 1;
                    }
                    bone->oriented = true;
                    continue;
                }
                for (PhysPreset& p : g_presets)
                    if (word == p.name)
                        preset = &p;
                if (!preset)
                {
                    std::fprintf(stderr, "%s:%d: no physics preset '%s' before the model\n", source.c_str(),
                                 lineNumber, word.c_str());
                    return 1;
                }
            }
            if (cloth[0] && skinned)
            {
                std::fprintf(stderr, "%s:%d: a cloth is not skinned\n", source.c_str(), lineNumber);
                return 1;
            }
            std::vector<XModelDrawnBox> drawn;
            for (auto& [boneName, box] : shapes)
            {
                box.bone = -1;
                for (size_t k = 0; k < bones.size(); ++k)
                    if (bones[k].name == boneName)
                        box.bone = int(k + 1);
                if (boneName == "tag_origin")
                    box.bone = 0;
                if (box.bone < 0 || skinned || cloth[0] || streamDist > 0.0f)
                {
                    std::fprintf(stderr, "%s:%d: a shape hangs on a bone of a rigid model that neither streams nor "
                                         "is a cloth\n",
                                 source.c_str(), lineNumber);
                    return 1;
                }
                drawn.push_back(box);
            }
            g_models.emplace_back();
            BuiltModel& built = g_models.back();
            BuildBoxModel(&built, &zone, Keep(name), mins, maxs, preset, bones, (uint8_t)rootPart, skinned, drawn);
            built.record.surfFlags = surfaceType << 20;
            built.model.physConstraints = constraints;
            if (!geomEntries[0].empty())
            {
                BuildPhysGeomList(&built.physGeoms, geomEntries[0]);
                built.model.physGeoms = &built.physGeoms.list;
            }
            if (!geomEntries[1].empty())
            {
                BuildPhysGeomList(&built.collmap, geomEntries[1]);
                built.model.collmap = &built.collmap.list;
            }
            if (cloth[0])
            {
                try
                {
                    XBuildClothGeometry(mins, maxs, cloth[0], cloth[1], &built.surfaces.geometry[0],
                                        &built.surfaces.surfs[0].wiiSurf);
                }
                catch (const std::exception& e)
                {
                    std::fprintf(stderr, "%s:%d: %s\n", source.c_str(), lineNumber, e.what());
                    return 1;
                }
            }
            if (collisionTrees)
                XModelAddCollisionTrees(&built.surfaces);
            if (componentNames)
                XModelNameComponents(&built.surfaces);
            // A shape without a material of its own takes the model's.
            for (Material*& surfaceMaterial : built.surfaces.materials)
                if (!surfaceMaterial)
                    surfaceMaterial = material;
            if (lodDist > 0.0f)
                built.model.lodInfo[0].dist = lodDist;
            if (streamDist > 0.0f)
            {
                // Entry k of the file is surface k of the streamed level, written before the level's
                // surfaces give their geometry up.
                std::vector<GeomStreamWriterSurface> streamed;
                for (uint32_t k = 0; k < built.model.numsurfs; ++k)
                    streamed.push_back({k, &built.surfaces.surfs[k].wiiSurf});
                try
                {
                    g_streamFiles.push_back({"", name + ".xgm", GeomStream_WriteGroupFile(streamed)});
                    XModelStreamFinestLod(&built.model, &built.surfaces, streamDist);
                }
                catch (const std::exception& e)
                {
                    std::fprintf(stderr, "%s:%d: %s\n", source.c_str(), lineNumber, e.what());
                    return 1;
                }
                built.model.streamInfo.geomFileSize = uint32_t(g_streamFiles.back().bytes.size());
            }
            zone.assets.push_back({ASSET_TYPE_XMODEL, {.model = &built.model}});
        }
        else if (type == "xanim")
        {
            int frames = 0;
            float turns = 0;
            if (!(words >> frames >> turns) || frames < 1 || frames > 65535)
            {
                std::fprintf(stderr, "%s:%d: an animation needs its frames and turns\n", source.c_str(),
                             lineNumber);
                return 1;
            }
            float delta[3] = {0, 0, 0};
            bool looped = false, hasDelta = false, constantDelta = false;
            for (std::string word; words >> word;)
            {
                if (word == "loop")
                    looped = true;
                else if ((word == "delta" || word == "offset") && !hasDelta &&
                         (words >> delta[0] >> delta[1] >> delta[2]))
                {
                    hasDelta = true;
                    constantDelta = word == "offset";
                }
                else
                {
                    std::fprintf(stderr,
                                 "%s:%d: an animation takes 'loop' and one of 'delta <x> <y> <z>' and "
                                 "'offset <x> <y> <z>'\n",
                                 source.c_str(), lineNumber);
                    return 1;
                }
            }
            // Eight keys a turn, so that the keys lerp close to the circle.
            int keys = std::max(2, std::min(frames + 1, (int)std::ceil(std::fabs(turns) * 8) + 1));
            XAnimEncBone bone;
            bone.rotKind = XANIM_ROT_QUAT48;
            for (int k = 0; k < keys; ++k)
            {
                bone.rotFrames.push_back((uint16_t)(k == keys - 1 ? frames : (long)k * frames / (keys - 1)));
                // Float forms: the C library's double forms give different bits on different
                // processors, and the disc must come out the same wherever it is built.
                const float half = (float)(3.14159265358979 * turns * bone.rotFrames.back() / frames);
                bone.rotKeys.push_back({0, 0, sinf(half), cosf(half)});
            }
            g_anims.emplace_back();
            XAnimEncoded* enc = &g_anims.back();
            XAnimEncode({bone}, (uint16_t)frames, enc);
            enc->names = {ZoneString(&zone, "tag_origin")};
            XAnimParts& parts = enc->parts;
            parts.name = Keep(name);
            parts.names = enc->names.data();
            parts.bLoop = looped;
            parts.framerate = 30.0f;
            parts.frequency = 30.0f / (float)frames;
            g_notify.push_back({ZoneString(&zone, "halfway"), 0.5f});
            parts.notify = &g_notify.back();
            parts.notifyCount = 1;
            if (hasDelta)
            {
                g_deltas.emplace_back(delta, frames, constantDelta);
                parts.bDelta = true;
                parts.deltaPart = &g_deltas.back().part;
            }
            zone.assets.push_back({ASSET_TYPE_XANIMPARTS, {.parts = &parts}});
        }
        else if (type == "weapon")
        {
            g_weapons.emplace_back();
            WeaponDef* def = &g_weapons.back();
            def->szInternalName = Keep(name);
            std::string key, value, error;
            while (words >> key)
            {
                if (!(words >> value) || !SetWeaponField(def, key, value, &error))
                {
                    std::fprintf(stderr, "%s:%d: %s\n", source.c_str(), lineNumber,
                                 error.empty() ? ("field " + key + " needs a value").c_str() : error.c_str());
                    return 1;
                }
            }
            zone.assets.push_back({ASSET_TYPE_WEAPON, {.weapon = def}});
        }
        else if (type == "flametable")
        {
            std::string file;
            if (!(words >> file))
            {
                std::fprintf(stderr, "%s:%d: a flame table takes its file\n", source.c_str(), lineNumber);
                return 1;
            }
            for (const BuiltFlameTable& built : g_flameTables)
                if (built.key == name)
                {
                    std::fprintf(stderr, "%s:%d: flame table '%s' is built twice\n", source.c_str(),
                                 lineNumber, name.c_str());
                    return 1;
                }
            g_flameTables.push_back({name, {}});
            flameTable* table = &g_flameTables.back().table;
            table->name = Keep(name);
            int fileLine = 0;
            std::string error;
            if (!ParseFlameTable(ReadText(base + file), table, &fileLine, &error))
            {
                std::fprintf(stderr, "%s:%d: %s\n", (base + file).c_str(), fileLine, error.c_str());
                return 1;
            }
        }
        else if (type == "loadedsound")
        {
            std::vector<std::string> description;
            for (std::string w; words >> w;)
                description.push_back(w);
            SynthDescription parsed;
            std::string error;
            if (!Synth_Parse(description, &parsed, &error))
            {
                std::fprintf(stderr, "%s:%d: %s\n", source.c_str(), lineNumber, error.c_str());
                return 1;
            }
            g_loadedSounds.emplace_back();
            Synth_BuildLoadedSound(name, parsed, &g_loadedSounds.back());
            zone.assets.push_back({ASSET_TYPE_LOADED_SOUND, {.loadSnd = &g_loadedSounds.back().record}});
        }
        else if (type == "streamedsound")
        {
            std::string where, word;
            words >> where;
            bool primed = false;
            std::vector<std::string> description;
            while (words >> word)
            {
                if (description.empty() && word == "primed" && !primed)
                    primed = true;
                else
                    description.push_back(word);
            }
            const size_t slash = name.find('/');
            SynthDescription parsed;
            std::string error;
            if (slash == std::string::npos || slash == 0 || slash + 1 == name.size() ||
                name.find('/', slash + 1) != std::string::npos || name.find("..") != std::string::npos)
                error = "a streamed sound is named <dir>/<name>";
            else if (where != "loose" && where != "packed")
                error = "a streamed sound is loose or packed";
            else
                Synth_Parse(description, &parsed, &error);
            if (!error.empty())
            {
                std::fprintf(stderr, "%s:%d: %s\n", source.c_str(), lineNumber, error.c_str());
                return 1;
            }
            std::vector<uint8_t> bytes = Synth_StreamFileBytes(parsed);
            g_streamedSounds.emplace_back();
            BuiltStreamedSound& built = g_streamedSounds.back();
            built.name = name;
            built.dir = name.substr(0, slash);
            built.file = name.substr(slash + 1);
            built.sound.type = primed ? SAT_PRIMED : SAT_STREAMED;
            built.sound.exists = 1;
            built.sound.u.streamSnd.filename.fileIndex = 0;
            built.sound.u.streamSnd.filename.info.raw.dir = built.dir.c_str();
            built.sound.u.streamSnd.filename.info.raw.name = built.file.c_str();
            built.sound.u.streamSnd.primeSnd = nullptr;
            if (primed)
            {
                const size_t want =
                    SOUND_HEADER_BYTES + (parsed.channels == 2 ? PRIME_STEREO_BYTES : PRIME_MONO_BYTES);
                built.prime.assign(bytes.begin(), bytes.begin() + (long)std::min(want, bytes.size()));
                built.primed.buffer = built.prime.data();
                built.primed.size = (uint32_t)built.prime.size();
                built.sound.u.streamSnd.primeSnd = &built.primed;
            }
            if (where == "loose")
                g_streamFiles.push_back({"sound/" + built.dir, built.file + ".wds", std::move(bytes)});
            else
                g_packedFiles.push_back({"sound/" + name + ".wds", std::move(bytes)});
        }
        else if (type == "packindex")
        {
            if (g_packedFiles.empty())
            {
                std::fprintf(stderr, "%s:%d: a pack needs packed stream files before it\n", source.c_str(),
                             lineNumber);
                return 1;
            }
            std::vector<uint8_t> pack;
            std::vector<PackIndexEntry> entries;
            for (const auto& [path, bytes] : g_packedFiles)
            {
                const uint32_t hash = DB_HashName(path.c_str());
                for (const PackIndexEntry& e : entries)
                    if (e.hash == hash)
                    {
                        std::fprintf(stderr, "%s:%d: %s shares its hash with another packed file\n",
                                     source.c_str(), lineNumber, path.c_str());
                        return 1;
                    }
                entries.push_back({hash, (uint32_t)(pack.size() / PACK_ALIGNMENT), (uint32_t)bytes.size()});
                pack.insert(pack.end(), bytes.begin(), bytes.end());
                pack.resize((pack.size() + PACK_ALIGNMENT - 1) / PACK_ALIGNMENT * PACK_ALIGNMENT, 0);
            }
            g_packedFiles.clear();
            std::sort(entries.begin(), entries.end(),
                      [](const PackIndexEntry& a, const PackIndexEntry& b) { return a.hash < b.hash; });
            g_packEntries.push_back(std::move(entries));
            g_packIndexes.push_back({});
            PackIndex& index = g_packIndexes.back();
            index.name = Keep(name);
            index.header = {PACK_MAGIC, 0, (uint32_t)g_packEntries.back().size(), PACK_ALIGNMENT, 0};
            index.entries = g_packEntries.back().data();
            g_streamFiles.push_back({".", name, std::move(pack)});
            zone.assets.push_back({ASSET_TYPE_PACK_INDEX, {.packIndex = &index}});
        }
        else if (type == "pathdata")
        {
            std::string file, option;
            words >> file >> option;
            if (!option.empty() && option != "inplace")
            {
                std::fprintf(stderr, "%s:%d: path data takes no '%s'\n", source.c_str(), lineNumber,
                             option.c_str());
                return 1;
            }
            std::vector<PB_Node> nodes;
            std::string error;
            if (!PB_NodesFromEntities(ReadText(base + file), &nodes, &error))
            {
                std::fprintf(stderr, "%s:%d: %s: %s\n", source.c_str(), lineNumber, file.c_str(),
                             error.c_str());
                return 1;
            }
            if (g_clipMaps.empty())
            {
                std::fprintf(stderr, "%s:%d: path data needs a clip map before it\n", source.c_str(),
                             lineNumber);
                return 1;
            }
            if (nodes.size() > (size_t)PATH_MAX_NODES)
            {
                std::fprintf(stderr, "%s:%d: more than %d path nodes\n", source.c_str(), lineNumber,
                             PATH_MAX_NODES);
                return 1;
            }
            InstallForTraces(g_clipMaps.back().get());
            g_graphs.emplace_back();
            PB_Build(
                Keep(name), nodes, WalkClear, SightClear,
                [&](const std::string& text) { return text.empty() ? (uint16_t)0 : ZoneString(&zone, text); },
                &g_graphs.back());
            cm = clipMap_t();
            if (option == "inplace")
                PB_StoreRootChildrenInPlace(&g_graphs.back());
            zone.assets.push_back({ASSET_TYPE_GAMEWORLD_SP, {.gameWorldSp = &g_graphs.back().world}});
        }
        else if (type == "gameworldmp")
        {
            // The multiplayer world record, with the path data of the zone's last path data (none
            // without): it loads, and its registration ends the load.
            g_mpWorlds.push_back({Keep(name), g_graphs.empty() ? PathData{} : g_graphs.back().world.path});
            zone.assets.push_back({ASSET_TYPE_GAMEWORLD_MP, {.gameWorldMp = &g_mpWorlds.back()}});
        }
        else if (type == "font")
        {
            int pixelHeight = 0;
            if (!(words >> pixelHeight) || pixelHeight <= 0 || pixelHeight > 127)
            {
                std::fprintf(stderr, "%s:%d: font '%s' needs a pixel height of 1 to 127\n", source.c_str(),
                             lineNumber, name.c_str());
                return 1;
            }
            g_fonts.emplace_back();
            FFMonospaceFont& font = g_fonts.back();
            FF_MakeMonospaceFont(&font, name.c_str(), pixelHeight);
            std::string techsetName;
            if (words >> techsetName)
            {
                MaterialTechniqueSet* techset = FFGraphics_FindTechset(techsetName);
                if (!techset)
                {
                    std::fprintf(stderr, "%s:%d: no technique set '%s' before the font\n", source.c_str(),
                                 lineNumber, techsetName.c_str());
                    return 1;
                }
                std::string extra;
                if (words >> extra)
                {
                    std::fprintf(stderr, "%s:%d: a font takes no '%s'\n", source.c_str(), lineNumber,
                                 extra.c_str());
                    return 1;
                }
                // The letters and their glow, each a material drawing an atlas image, listed before the
                // font so that its record names them. Fonts of one height share their atlases.
                Material* materials[2];
                const FFFontAtlasKind kinds[2] = {FF_FONT_ATLAS_LETTERS, FF_FONT_ATLAS_GLOW};
                for (int k = 0; k < 2; ++k)
                {
                    const std::string suffix = k ? "_glow" : "";
                    const std::string imageName = "fonts/glyphs_" + std::to_string(pixelHeight) + suffix;
                    const std::string materialName = name + suffix;
                    if (FFGraphics_FindMaterial(materialName))
                    {
                        std::fprintf(stderr, "%s:%d: the zone has a material '%s' already\n", source.c_str(),
                                     lineNumber, materialName.c_str());
                        return 1;
                    }
                    GfxImage* image = FFGraphics_FindImage(imageName);
                    if (!image)
                    {
                        FFFontAtlas atlas;
                        FF_MakeFontAtlas(&atlas, pixelHeight, kinds[k]);
                        image = FFGraphics_BuildImageOf(imageName, atlas.width, atlas.height, GX_TF_IA8,
                                                        std::move(atlas.texels));
                        zone.assets.push_back({ASSET_TYPE_IMAGE, {.image = image}});
                    }
                    materials[k] = FFGraphics_NewMaterial(materialName, techset);
                    FFGraphics_AddMaterialTexture(materials[k], "colorMap", image);
                    zone.assets.push_back({ASSET_TYPE_MATERIAL, {.material = materials[k]}});
                }
                font.font.material = materials[0];
                font.font.glowMaterial = materials[1];
            }
            zone.assets.push_back({ASSET_TYPE_FONT, {.font = &font.font}});
        }
        else if (type == "impactfx")
        {
            g_impactEntries.emplace_back(FX_IMPACT_KIND_COUNT);
            std::vector<FxImpactEntry>& entries = g_impactEntries.back();
            std::string kinds, surface, effectName, error;
            while (words >> kinds)
            {
                if (!(words >> surface >> effectName) ||
                    !SetImpactEffects(&entries, kinds, surface, effectName, &error))
                {
                    std::fprintf(stderr, "%s:%d: %s\n", source.c_str(), lineNumber,
                                 error.empty() ? "an impact effect is <kinds> <surface> <effect>"
                                               : error.c_str());
                    return 1;
                }
            }
            g_impactTables.push_back({Keep(name == "\"\"" ? "" : name), entries.data()});
            zone.assets.push_back({ASSET_TYPE_IMPACT_FX, {.impactFx = &g_impactTables.back()}});
        }
        else if (type == "fx")
        {
            std::string file;
            words >> file;
            if (file.empty())
            {
                std::fprintf(stderr, "%s:%d: fx takes an effect source\n", source.c_str(), lineNumber);
                return 1;
            }
            if (FindEffect(name))
            {
                std::fprintf(stderr, "%s:%d: effect '%s' is built twice\n", source.c_str(), lineNumber,
                             name.c_str());
                return 1;
            }
            FxCompileOptions options;
            // Materials and models are the zone's own, so that a zone of effects loads by itself; an
            // effect that another names is built before it, so that it has loaded when the reference is
            // resolved.
            options.findMaterial = [](const char* materialName)
            { return FFGraphics_FindMaterial(materialName); };
            options.findModel = [](const char* modelName) -> XModel*
            {
                for (BuiltModel& built : g_models)
                    if (!strcmp(modelName, built.model.name))
                        return &built.model;
                return nullptr;
            };
            options.findSound = [](const char* soundName)
            {
                for (FFSoundAliases& table : g_soundAliases)
                    for (snd_alias_list_t& list : table.lists)
                        if (!strcmp(soundName, list.aliasName))
                            return true;
                return false;
            };
            options.findEffect = [](const char* effectName) -> const FxEffectDef*
            { return FindEffect(effectName); };
            FxCompiled& compiled = g_effects.emplace_back();
            try
            {
                FxCompiler_Compile(base + file, ReadText(base + file), name.c_str(), options, &compiled);
            }
            catch (const FxCompileError& e)
            {
                std::fprintf(stderr, "%s\n", e.what());
                return 1;
            }
            zone.assets.push_back({ASSET_TYPE_FX, {.fx = compiled.def}});
        }
        else if (FFGraphics_ReadsLine(type))
        {
            std::string error;
            if (!FFGraphics_ReadLine(
                    type, name, words, [&](const std::string& file) { return ReadText(base + file); }, &zone,
                    &error))
            {
                std::fprintf(stderr, "%s:%d: %s\n", source.c_str(), lineNumber, error.c_str());
                return 1;
            }
        }
        else if (type == "nandbanner")
        {
            MaterialTechniqueSet* techset = name == "-" ? nullptr : FFGraphics_FindTechset(name);
            if (!techset && name != "-")
            {
                std::fprintf(stderr, "%s:%d: no technique set '%s' before the banner\n", source.c_str(),
                             lineNumber, name.c_str());
                return 1;
            }
            for (const NandBannerPicture& picture : nandBannerPictures)
            {
                GfxImage* image = FFGraphics_BuildImageOf(picture.name, picture.width, picture.height,
                                                          GX_TF_RGB5A3, NandBanner_PictureTexels(picture));
                zone.assets.push_back({ASSET_TYPE_IMAGE, {.image = image}});
                Material* m = FFGraphics_NewMaterial(picture.name, techset);
                FFGraphics_AddMaterialTexture(m, "colorMap", image);
                zone.assets.push_back({ASSET_TYPE_MATERIAL, {.material = m}});
            }
        }
        else if (type == "icons")
        {
            // icons <description> <techset>: each icon drawn, an image and a material of that set, both of
            // its name.
            std::string techsetName;
            words >> techsetName;
            MaterialTechniqueSet* techset = FFGraphics_FindTechset(techsetName);
            if (!techset)
            {
                std::fprintf(stderr, "%s:%d: no technique set '%s' before the icons\n", source.c_str(),
                             lineNumber, techsetName.c_str());
                return 1;
            }
            std::vector<IconArt> icons;
            try
            {
                icons = IconArt_Parse(name, ReadText(base + name));
            }
            catch (const IconArtError& e)
            {
                std::fprintf(stderr, "%s\n", e.what());
                return 1;
            }
            for (const IconArt& icon : icons)
            {
                if (FFGraphics_FindImage(icon.name) || FFGraphics_FindMaterial(icon.name))
                {
                    std::fprintf(stderr, "%s:%d: icon %s is a name the zone has built already\n",
                                 source.c_str(), lineNumber, icon.name.c_str());
                    return 1;
                }
                GfxImage* image = FFGraphics_BuildImageOf(
                    icon.name, uint16_t(icon.picture.width), uint16_t(icon.picture.height),
                    GXTexFmt(icon.format), GxTexels_Level(icon.picture, icon.format));
                zone.assets.push_back({ASSET_TYPE_IMAGE, {.image = image}});
                Material* m = FFGraphics_NewMaterial(icon.name, techset);
                FFGraphics_AddMaterialTexture(m, "colorMap", image);
                zone.assets.push_back({ASSET_TYPE_MATERIAL, {.material = m}});
            }
        }
        else if (type == "lightdef")
        {
            std::string imageName;
            int lookupStart = 0;
            words >> imageName >> lookupStart;
            GfxImage* image = FFGraphics_FindImage(imageName);
            if (!image)
            {
                std::fprintf(stderr, "%s:%d: a light definition needs an image before it\n", source.c_str(),
                             lineNumber);
                return 1;
            }
            g_lightDefs.push_back({Keep(name), {image, 0}, lookupStart});
            zone.assets.push_back({ASSET_TYPE_LIGHT_DEF, {.lightDef = &g_lightDefs.back()}});
        }
        else if (type == "soundaliases")
        {
            std::string busesFile;
            words >> busesFile;
            auto findSound = [&](const std::string& soundName) -> LoadedSound*
            {
                for (const FFAsset& a : zone.assets)
                    if (a.type == ASSET_TYPE_LOADED_SOUND &&
                        soundName == DB_GetXAssetHeaderName(a.type, a.header))
                        return a.header.loadSnd;
                return nullptr;
            };
            auto findStream = [&](const std::string& soundName) -> const SoundFile*
            {
                for (const BuiltStreamedSound& s : g_streamedSounds)
                    if (s.name == soundName)
                        return &s.sound;
                return nullptr;
            };
            g_soundAliases.emplace_back();
            std::string error;
            if (busesFile.empty() ||
                !FF_ReadSoundAliases({name, ReadText(base + name)}, {busesFile, ReadText(base + busesFile)},
                                     findSound, &g_soundAliases.back(), &error, findStream))
            {
                std::fprintf(stderr, "%s:%d: %s\n", source.c_str(), lineNumber,
                             busesFile.empty() ? "soundaliases takes an alias table and a buses table"
                                               : error.c_str());
                return 1;
            }
            for (snd_alias_list_t& list : g_soundAliases.back().lists)
                zone.assets.push_back({ASSET_TYPE_SOUND, {.sound = &list}});
        }
        else if (type == "menufile" || type == "menu")
        {
            std::string file;
            words >> file;
            if (file.empty())
            {
                std::fprintf(stderr, "%s:%d: %s takes a menu source\n", source.c_str(), lineNumber,
                             type.c_str());
                return 1;
            }
            MenuCompileOptions options;
            // A material the zone has not built is written as a reference by name (a name led by ','),
            // which loads as the material of that name already loaded, or its default.
            options.findMaterial = [](const char* materialName)
            {
                if (Material* m = FFGraphics_FindMaterial(materialName))
                    return m;
                const std::string reference = std::string(",") + materialName;
                Material* m = FFGraphics_FindMaterial(reference);
                return m ? m : FFGraphics_NewMaterial(reference, nullptr);
            };
            options.findSound = [](const char* soundName) -> snd_alias_list_t*
            {
                for (FFSoundAliases& table : g_soundAliases)
                    for (snd_alias_list_t& list : table.lists)
                        if (!strcmp(soundName, list.aliasName))
                            return &list;
                return nullptr;
            };
            g_menus.emplace_back();
            MenuCompiled& compiled = g_menus.back();
            try
            {
                MenuCompiler_Compile(base + file, ReadText(base + file),
                                     type == "menufile" ? name.c_str() : nullptr, options, &compiled);
            }
            catch (const MenuCompileError& e)
            {
                std::fprintf(stderr, "%s\n", e.what());
                return 1;
            }
            if (type == "menufile")
            {
                zone.assets.push_back({ASSET_TYPE_MENULIST, {.menuList = compiled.list}});
                for (menuDef_t* menu : compiled.menus)
                    zone.assets.push_back({ASSET_TYPE_MENU, {.menu = menu}});
            }
            else
            {
                menuDef_t* menu = compiled.FindMenu(name.c_str());
                if (!menu || compiled.menus.size() != 1)
                {
                    std::fprintf(stderr, "%s:%d: the source of menu '%s' holds just that menu\n",
                                 source.c_str(), lineNumber, name.c_str());
                    return 1;
                }
                zone.assets.push_back({ASSET_TYPE_MENU, {.menu = menu}});
            }
        }
        else if (type == "snddriverglobals")
        {
            std::string files[5];
            for (std::string& file : files)
                words >> file;
            if (files[4].empty())
            {
                std::fprintf(
                    stderr,
                    "%s:%d: snddriverglobals takes the buses, reverb patches, master effects, curves "
                    "and speaker maps tables\n",
                    source.c_str(), lineNumber);
                return 1;
            }
            FFSoundTable tables[5];
            for (int i = 0; i < 5; ++i)
                tables[i] = {files[i], ReadText(base + files[i])};
            g_sndDriverGlobals.push_back(std::make_unique<SndDriverGlobals>());
            SndDriverGlobals* globals = g_sndDriverGlobals.back().get();
            globals->name = Keep(name);
            std::string error;
            if (!FF_ReadSoundDriverGlobals({tables[0], tables[1], tables[2], tables[3], tables[4]}, globals,
                                           &error))
            {
                std::fprintf(stderr, "%s:%d: %s\n", source.c_str(), lineNumber, error.c_str());
                return 1;
            }
            zone.assets.push_back({ASSET_TYPE_SNDDRIVER_GLOBALS, {.sndDriverGlobals = globals}});
        }
        else if (type == "physconstraints")
        {
            if (FindConstraintSet(name))
            {
                std::fprintf(stderr, "%s:%d: a second constraint set '%s'\n", source.c_str(), lineNumber,
                             name.c_str());
                return 1;
            }
            g_constraintSets.push_back(PhysConstraints{Keep(name), 0, {}});
            std::string error;
            if (!ParseConstraintSet(words, &g_constraintSets.back(), &error))
            {
                std::fprintf(stderr, "%s:%d: %s\n", source.c_str(), lineNumber, error.c_str());
                return 1;
            }
            zone.assets.push_back(
                {ASSET_TYPE_PHYSCONSTRAINTS, {.physConstraints = &g_constraintSets.back()}});
        }
        else if (type == "destructibledef")
        {
            g_destructiblePieces.emplace_back();
            g_destructibleDefs.push_back(
                DestructibleDef{Keep(name == "\"\"" ? "" : name), nullptr, 0, nullptr, 0});
            std::string error;
            if (!ParseDestructibleDef(words, &zone, &g_destructibleDefs.back(), &g_destructiblePieces.back(),
                                      &error))
            {
                std::fprintf(stderr, "%s:%d: %s\n", source.c_str(), lineNumber, error.c_str());
                return 1;
            }
            zone.assets.push_back(
                {ASSET_TYPE_DESTRUCTIBLEDEF, {.destructibleDef = &g_destructibleDefs.back()}});
        }
        else
        {
            std::fprintf(stderr, "%s:%d: unknown asset type '%s'\n", source.c_str(), lineNumber,
                         type.c_str());
            return 1;
        }
    }
    if (pathSeed)
    {
        FFZone paths;
        paths.scriptStrings = zone.scriptStrings;
        paths.firstStringNull = true;
        for (const FFAsset& a : zone.assets)
            if (a.type == ASSET_TYPE_GAMEWORLD_SP)
                paths.assets.push_back(a);
        zone = paths;
    }
    // The render worlds' cells and trees are written in their stored form for the write alone.
    std::deque<DBGfxWorldStoredForm> storedWorlds;
    for (const FFAsset& a : zone.assets)
        if (a.type == ASSET_TYPE_GFXWORLD)
            storedWorlds.emplace_back(a.header.gfxWorld);
    std::vector<uint8_t> bytes = pathSeed ? FF_WriteInflated(zone) : FF_WriteZone(zone);
    if (!WriteFile(argv[2], bytes))
        return 1;
    if (pathSeed)
        return 0;
    const std::string outPath = argv[2];
    const std::string outFolder = outPath.substr(0, outPath.find_last_of('/') + 1);
    for (const ZoneStreamFile& file : g_streamFiles)
    {
        const std::string folder = outFolder + (file.folder.empty() ? g_streamFolder : file.folder);
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (!WriteFile(folder + "/" + file.name, file.bytes))
            return 1;
    }
    return 0;
}
