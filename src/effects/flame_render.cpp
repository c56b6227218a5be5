// The client flames made visible: each stream's fuel and flame beams, the fire and drips sprite batches
// of every render record, the smoke sprites, the streams' lights and the flamethrower's view-model kick.
#include "effects/flame_local.h"

#include "bgame/bg_weapons_def.h"
#include "cgame/cg_local.h"
#include "cgame/cg_rumble.h"
#include "cgame/cg_services.h"
#include "core/call_trace.h"
#include "core/curve_manager.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_shared.h"
#include "effects/fx_beam.h"
#include "effects/fx_cgame.h"
#include "effects/fx_system.h"
#include "hud/cg_weapons_services.h"
#include "render/r_codemesh.h"
#include "render/r_quadstamp.h"
#include "render/r_scene.h"

#include <cmath>

namespace
{
// A batch goes to the code mesh as soon as it holds this many quads, so longer lists are split:
// 1200 items leave as 512, 512 and 176.
constexpr int MAX_QUADS = 512;
constexpr int FLAME_BEAM_MAX_NODES = 100; // the curve's own limit, the muzzle included
constexpr int FLAME_BEAM_FLAGS = 14;
// Squared distances from the muzzle inside which a chunk is not a beam node (unless it is the last):
// the first-person muzzle sits close to the eye, a third-person one farther from its chunks.
constexpr float NEAR_LIMIT_FIRST_PERSON = 144.0f;
// This is the square of 120 units and the first-person limit is the square of 12. Both are
// compared with Flame_DistanceSq, which takes no root.
constexpr float NEAR_LIMIT_OTHER = 14400.0f;

DvarKeptLookup s_flameRender{"flame_render"};
DvarKeptLookup s_kickOffset{"flame_kick_offset"};
DvarKeptLookup s_kickSpeed{"flame_kick_speed"};
DvarKeptLookup s_kickRecoverSpeed{"flame_kick_recover_speed"};

// Keeps the low eight bits and does not clamp: 255 stays 255, but 300 comes out as 44. Callers
// have to bring a value in the range 0 to 255, which for the 255-scaled inputs here means a
// fraction from 0 to 1.
unsigned char Flame_LowByte(float value)
{
    return (unsigned char)(Flame_SaturatedInt(value) & 0xFF);
}

// The result stays squared, so whatever it is compared with must be squared too: points 3 and 4
// units apart on two axes give 25.
float Flame_DistanceSq(const float* a, const float* b)
{
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    const float dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

// Age is measured to the item's last update, not to the current time, so the fraction stands still
// while an item is not updated. A start of 1000, an end of 3000 and a last update at 1500 give
// 0.25. Nothing clamps the result if an update falls past the end.
float Flame_LifeFrac(const flameGeneric_s* item)
{
    const int span = item->age.endTime - item->age.startTime;
    // An item without a life stays at its first frame.
    if (span <= 0)
        return 0.0f;
    return (float)(item->age.lastUpdateTime - item->age.startTime) / (float)span;
}

// The drawing follows the view of the first local client whatever client asks.
cg_s* Flame_DrawingView()
{
    // Null before the client array exists, so callers test the result before reading view angles
    // from it.
    return cgArray ? &cgArray[0] : nullptr;
}

// Places the source's lastUsedTime within a repeating loop and returns that place as a fraction
// from 0 up to, but not including, 1. With a loop of 0.5 seconds and a lastUsedTime of 1250, the
// phase is 250 of 500, which gives 0.5.
float Flame_AnimFrac(const flameSource_t* source, float loopTimeSeconds)
{
    int loop = Flame_MsecFromSeconds(loopTimeSeconds);
    // A zero or negative loop time in the table would otherwise make the modulo and the division
    // below divide by zero.
    if (loop < 1)
        loop = 1;
    // The remainder takes the sign of the time in C++, so a negative time needs the loop added
    // back: -30 in a loop of 100 becomes 70.
    int phase = source->lastUsedTime % loop;
    if (phase < 0)
        phase += loop;
    return (float)phase / (float)loop;
}

// Items of a local list from the head, at most `limit`; a single one is no batch.
template <typename T>
void Flame_Render_Local_List(T* head, int limit, Material* material, flameGeneric_s** gathered)
{
    int count = 0;
    // The caller's array has room for exactly `limit` pointers, and the count test comes before
    // the write, so items past the limit are left undrawn rather than written beyond the array.
    for (flameGeneric_s* item = head ? &head->g : nullptr; item && count < limit; item = item->listLocal.next)
        gathered[count++] = item;
    if (count < 2)
        return;
    cg_s* cgameGlob = Flame_DrawingView();
    if (!cgameGlob)
        return;
    Flame_Render_Sprites(cgameGlob, material, gathered, count);
}
} // namespace

// Turns each listed item into one quad of the same material and sends the quads between a single
// begin and end of the code mesh. All quads share one set of view axes and differ in position,
// rotation, radius and life fraction. A count of zero sends no quads.
void Flame_Render_Sprites(cg_s* cgameGlob, Material* material, flameGeneric_s** list, int count)
{
    float viewAxis[3][3];
    AnglesToAxis(cgameGlob->refdefViewAngles, viewAxis);
    R_BeginCodeMeshVerts();
    renderQuad_t quads[MAX_QUADS];
    int quadCount = 0;
    // Lists are newest first; the oldest is drawn first.
    for (int i = count - 1; i >= 0; --i)
    {
        const flameGeneric_s* item = list[i];
        renderQuad_t& quad = quads[quadCount++];
        quad.pos[0] = item->phys.origin[0];
        quad.pos[1] = item->phys.origin[1];
        quad.pos[2] = item->phys.origin[2];
        quad.pos[3] = 0.0f;
        quad.rotation = item->phys.rotation;
        quad.radius = item->size.current;
        quad.lifeFrac = Flame_LifeFrac(item);
        // Flushing right at the limit keeps the next write inside the array. A list of exactly 512
        // items is sent here and leaves quadCount at zero, so the call after the loop is skipped.
        if (quadCount == MAX_QUADS)
        {
            R_GenerateQuadStampCodeMeshVertsArray(material, quads, quadCount, viewAxis);
            quadCount = 0;
        }
    }
    if (quadCount > 0)
        R_GenerateQuadStampCodeMeshVertsArray(material, quads, quadCount, viewAxis);
    R_EndCodeMeshVerts();
}

// Draws a single item with its own begin and end, unlike the batch version, and with its own
// colour: the same brightness in red, green and blue, and alpha in the fourth byte.
void Flame_Render_Sprite(cg_s* cgameGlob, Material* material, flameGeneric_s* item, float alpha, float frame,
                         unsigned char brightness)
{
    const unsigned char color[4] = {brightness, brightness, brightness, Flame_LowByte(255.0f * alpha)};
    // Pitch and yaw come from the view, while the item's own rotation takes the place of the
    // view's roll, so the sprite spins in the plane of the screen.
    const float angles[3] = {cgameGlob->refdefViewAngles[0], cgameGlob->refdefViewAngles[1],
                             item->phys.rotation};
    // A negative frame asks for the item's life fraction; zero and above are passed on as given.
    if (frame < 0.0f)
        frame = Flame_LifeFrac(item);
    R_BeginCodeMeshVerts();
    R_GenerateQuadStampCodeMeshVerts(material, angles, item->phys.origin, item->size.current, color, frame);
    R_EndCodeMeshVerts();
}

void Flame_Class_Fire_Render_Local_List(int localClientNum, flameFire_t* head)
{
    (void)localClientNum;
    // The lock covers both the walk of the list and the drawing, because the gathered array holds
    // pointers to the live items, not copies.
    const CriticalSectionLock lock(CRITSECT_FLAME_FIRE);
    if (!head)
        return;
    // The size here and the limit handed to Flame_Render_Local_List must stay equal, since that
    // function has no other knowledge of the array's length.
    flameGeneric_s* gathered[FLAME_FIRE_COUNT];
    // A record's items all share its table name, so the head's stream gives the table.
    const flameStream_s* stream = head->g.stream;
    Material* material = stream && stream->flameVars ? stream->flameVars->fire : nullptr;
    if (!material)
        return;
    Flame_Render_Local_List(head, FLAME_FIRE_COUNT, material, gathered);
}

// Works as the fire version does, but with the drips' own lock, pool size and table material. The
// head may be null, and a head without a stream, table or material draws nothing.
void Flame_Class_Drips_Render_Local_List(int localClientNum, flameDrips_t* head)
{
    (void)localClientNum;
    const CriticalSectionLock lock(CRITSECT_FLAME_DRIPS_CL);
    if (!head)
        return;
    flameGeneric_s* gathered[FLAME_DRIPS_COUNT];
    const flameStream_s* stream = head->g.stream;
    Material* material = stream && stream->flameVars ? stream->flameVars->drips : nullptr;
    if (!material)
        return;
    Flame_Render_Local_List(head, FLAME_DRIPS_COUNT, material, gathered);
}

void Flame_Class_Smoke_Render_Item(int localClientNum, flameSmoke_t* smoke)
{
    (void)localClientNum;
    cg_s* cgameGlob = Flame_DrawingView();
    if (!cgameGlob || !smoke->material)
        return;
    const flameAge_t& age = smoke->g.age;
    const float t = (float)(age.lastUpdateTime - age.startTime);
    const float span = (float)(age.endTime - age.startTime);
    const float now = (float)age.lastUpdateTime;
    const float start = (float)age.startTime;
    float alpha = 1.0f;
    // Comparing times rather than fractions keeps the divisions inside the branches: with a
    // smokeFadein of zero this test fails from the start time on, so the division by it is not
    // reached.
    if (now < start + smoke->smokeFadein * span)
        alpha = t / span / smoke->smokeFadein;
    else if (now > start + smoke->smokeFadeout * span)
        alpha = 1.0f - (t / span - smoke->smokeFadeout) / (1.0f - smoke->smokeFadeout);
    alpha *= smoke->smokeMaxAlpha;
    const unsigned char brightness = Flame_LowByte(255.0f * smoke->smokeBrightness);
    Flame_Render_Sprite(cgameGlob, smoke->material, &smoke->g, alpha, -1.0f, brightness);
}

// The list can be entered only at its head, so the function first runs to the tail and then draws
// backwards through the prev links. Both link directions therefore have to be kept right by
// whoever edits the list. An empty list leaves the tail null and draws nothing.
void Flame_Class_Smoke_Render_All(int localClientNum)
{
    const CriticalSectionLock lock(CRITSECT_FLAME_SMOKE);
    flameGeneric_s* tail = g_flameSmoke.usedList;
    while (tail && tail->listGlobal.next)
        tail = tail->listGlobal.next;
    // The cast to flameSmoke_t holds only while the generic part is the first member of that type.
    for (flameGeneric_s* item = tail; item; item = item->listGlobal.prev)
        Flame_Class_Smoke_Render_Item(localClientNum, reinterpret_cast<flameSmoke_t*>(item));
}

// Builds one beam for a stream, either fuel or flame as isFire says. A curve is laid from the
// muzzle through the stream's chunks, sampled into `verts`, and handed over as an FxBeam. The fuel
// points written here are also what Flame_Class_Source_Sound reads to place the firing loop.
void Flame_Class_Stream_Render_Item(int localClientNum, flameStream_s* stream, Material* material,
                                    Material* material2, float (*verts)[3], bool isFire)
{
    if (!material || !material2 || !stream->flameVars)
        return;
    flameSource_t* source = Flame_Source_Get(stream->entityNum);
    // Only the live burst is a beam; orphaned streams show their fire, drips and smoke alone.
    if (!source || !source->inUse || source->currentStream != stream || !stream->chunkList)
        return;
    const flameTable& table = *stream->flameVars;
    const float numSegments = isFire ? table.flameVar_streamFlameNumSegments : table.flameVar_streamFuelNumSegments;
    int n = Flame_SaturatedInt(numSegments);
    if (n < 0)
        n = 0;
    // The sampling loop writes one point per segment number into `verts`, so the count is held to
    // the length of that array whatever the table asks for.
    if (n > FLAME_STREAM_POINTS)
        n = FLAME_STREAM_POINTS;
    const float length = isFire ? table.flameVar_streamFlameLength : table.flameVar_streamFuelLength;

    FxBeam beam = {};
    beam.beginRadius = isFire ? table.flameVar_streamFlameSizeStart : table.flameVar_streamFuelSizeStart;
    beam.endRadius = isFire ? table.flameVar_streamFlameSizeEnd : table.flameVar_streamFuelSizeEnd;

    // The entity that belongs to the local client is drawn from the view-model's handle and bone,
    // any other from its world model's. CG_Flame_Update_Source stores both pairs on the source.
    const bool firstPerson = source->entityNum == CG_GetClientNumForLocalClient(localClientNum);
    const int handle = firstPerson ? source->firstDobjHandle : source->thirdDobjHandle;
    const int bone = firstPerson ? source->firstBoneIndex : source->thirdBoneIndex;
    orientation_t orient;
    if (FX_GetBoneOrientation(localClientNum, handle, bone, &orient))
    {
        // Both ends start at the muzzle, so a beam for which no chunk qualifies has no length.
        for (int k = 0; k < 3; ++k)
            beam.begin[k] = beam.end[k] = orient.origin[k];
    }

    // Curves come from a shared pool. Any return added below this point has to give the curve back
    // with FreeCurve first.
    const int curve = cCurveManager::GetFreeCurve();
    // Without a curve there is no path for the beam; it waits for the next frame.
    if (curve < 0)
        return;
    cCurveManager::AddNodeToCurve(curve, beam.begin);
    // The table's length is squared to match the squared distances: a length of 500 gives a limit
    // of 250000.
    const float lengthLimit = (float)Flame_SaturatedInt(length * length);
    const float nearLimit = handle >= 1 ? NEAR_LIMIT_FIRST_PERSON : NEAR_LIMIT_OTHER;
    const float* lastNode = beam.begin;
    int nodes = 1;
    for (flameGeneric_s* chunk = &stream->chunkList->g; chunk && nodes < FLAME_BEAM_MAX_NODES;
         chunk = chunk->listLocal.next)
    {
        const float* origin = chunk->phys.origin;
        // The comparison is with the last accepted node, not the previous chunk, so a run of
        // chunks bunched within one unit adds a single node instead of several almost on top of
        // each other.
        if (Flame_DistanceSq(origin, lastNode) <= 1.0f)
            continue;
        const float fromMuzzle = Flame_DistanceSq(origin, beam.begin);
        const bool oldest = !chunk->listLocal.next;
        // The oldest chunk is excused from the near limit only, not from the length. With a near
        // limit of 144 and a length of 500, a chunk 5 units out becomes a node only if it is the
        // oldest, and one 600 units out is refused even then.
        if (fromMuzzle < lengthLimit && (fromMuzzle > nearLimit || oldest))
        {
            cCurveManager::AddNodeToCurve(curve, origin);
            for (int k = 0; k < 3; ++k)
                beam.end[k] = origin[k];
            lastNode = origin;
            ++nodes;
        }
    }
    // The steps depend on each other: all nodes are in, the curve type is set, the nodes are
    // sorted, the curve is built, and only then are positions read from it.
    cCurveManager::SetCurveBSpline(curve);
    cCurveManager::SortCurve(curve, beam.begin, true);
    cCurveManager::BuildCurve(curve);
    // Samples are spaced by 1/n starting at the muzzle end: with n at 4 the curve is read at 0,
    // 0.25, 0.5 and 0.75.
    for (int i = 0; i < n; ++i)
        cCurveManager::GetPos(curve, (float)i / (float)n, verts[i]);

    beam.beginColor.packed = 0xFFFFFFFFu;
    beam.endColor.packed = 0xFFFFFFFFu;
    beam.material = material;
    beam.material2 = material2;
    // The beam points at the stream's own array, not at a local one, so the points remain after
    // this function returns.
    beam.segmentVerts = verts;
    // A row of points has one segment fewer than it has points: 10 points make 9 segments.
    beam.segmentCount = n - 1;
    beam.perpSegmentCount = 1;
    beam.wiggleDist = 0.0f;
    beam.flags = FLAME_BEAM_FLAGS;
    beam.animFrac = Flame_AnimFrac(source, isFire ? table.flameVar_streamFlameAnimLoopTime
                                                  : table.flameVar_streamFuelAnimLoopTime);
    FX_Beam_Add(&beam);
    // The curve can be returned now because the beam carries the sampled points and no reference
    // to the curve.
    cCurveManager::FreeCurve(curve);
}

// Each stream with a table can yield two beams, fuel first and flame second, each with its own
// materials and point array. A table turns either one off with a length of 0.1 or less.
void Flame_Class_Stream_Render_All(int localClientNum)
{
    const CriticalSectionLock lock(CRITSECT_FLAME_STREAM_CL);
    for (flameGeneric_s* item = g_flameClient.streams.usedList; item; item = item->listGlobal.next)
    {
        flameStream_s* stream = reinterpret_cast<flameStream_s*>(item);
        const flameTable* table = stream->flameVars;
        if (!table)
            continue;
        if (table->flameVar_streamFuelLength > 0.1f)
            Flame_Class_Stream_Render_Item(localClientNum, stream, table->streamFuel, table->streamFuel2,
                                           stream->fuelVerts, false);
        if (table->flameVar_streamFlameLength > 0.1f)
            Flame_Class_Stream_Render_Item(localClientNum, stream, table->streamFlame, table->streamFlame2,
                                           stream->flameVerts, true);
    }
}

// Puts one light at the average position of the stream's chunks rather than one light per chunk.
// The table is read without a test, so the caller must have checked flameVars, as CG_Flame_Render
// does.
void Flame_Class_Stream_Light_Chunks(flameStream_s* stream)
{
    float sum[3] = {0.0f, 0.0f, 0.0f};
    int count = 0;
    for (flameGeneric_s* chunk = stream->chunkList ? &stream->chunkList->g : nullptr; chunk;
         chunk = chunk->listLocal.next)
    {
        for (int k = 0; k < 3; ++k)
            sum[k] += chunk->phys.origin[k];
        ++count;
    }
    // Without chunks there is no position to light, and the mean below would divide by zero.
    if (!count)
        return;
    float mean[3];
    for (int k = 0; k < 3; ++k)
        mean[k] = sum[k] / (float)count;
    // A stream just lit (or nearly out) glows faintly.
    const float fade = count <= 2 ? 0.2f : 1.0f;
    // Radius and each colour channel draw their own random number on every call, so the light
    // flickers in size and tint independently. The fade scales the colours but leaves the radius
    // alone.
    const flameTable& table = *stream->flameVars;
    const float radius =
        table.flameVar_streamPrimaryLightRadius + Flame_CRandom() * table.flameVar_streamPrimaryLightRadiusFlutter;
    const float red =
        fade * (table.flameVar_streamPrimaryLightR + Flame_CRandom() * table.flameVar_streamPrimaryLightFlutterR);
    const float green =
        fade * (table.flameVar_streamPrimaryLightG + Flame_CRandom() * table.flameVar_streamPrimaryLightFlutterG);
    const float blue =
        fade * (table.flameVar_streamPrimaryLightB + Flame_CRandom() * table.flameVar_streamPrimaryLightFlutterB);
    R_AddOmniLightToScene(mean, radius, red, green, blue, false);
}

// Adds the lights only; the sprites and beams go through Flame_Generate_Verts. The flame_render
// dvar is not consulted here, so turning it off does not remove the lights.
void CG_Flame_Render(int localClientNum)
{
    COM_TRACE_CALL();
    (void)localClientNum;
    const CriticalSectionLock lock(CRITSECT_FLAME_STREAM_CL);
    for (flameGeneric_s* item = g_flameClient.streams.usedList; item; item = item->listGlobal.next)
    {
        flameStream_s* stream = reinterpret_cast<flameStream_s*>(item);
        if (stream->flameVars && stream->flameVars->flameVar_streamFlameLength > 0.1f)
            Flame_Class_Stream_Light_Chunks(stream);
    }
}

// Smoke is submitted first, then the beams, then the fire and drips of each render record. Each
// step takes its own lock, and none is held across the whole function.
void Flame_Generate_Verts(int localClientNum)
{
    COM_TRACE_CALL();
    if (!Dvar_BoolValue(Dvar_FindVarKept(&s_flameRender)))
        return;
    Flame_Class_Smoke_Render_All(localClientNum);
    Flame_Class_Stream_Render_All(localClientNum);
    // The count is capped so that the index below stays within FLAME_RENDER_MAX records.
    const int records = numFlameVars < FLAME_RENDER_MAX ? numFlameVars : FLAME_RENDER_MAX;
    for (int i = 0; i < records; ++i)
    {
        Flame_Class_Fire_Render_Local_List(localClientNum, flameVarList[i].fireList);
        Flame_Class_Drips_Render_Local_List(localClientNum, flameVarList[i].dripsList);
    }
}

// While the entity fires, the kick grows toward the offset dvar; otherwise it runs back to zero.
// The current kick is then added to the view-model's position, so the recovery is seen even after
// the trigger is let go.
void CG_Flame_Update_ViewModel(int localClientNum, centity_s* cent)
{
    COM_TRACE_CALL();
    if (!cgArray)
        return;
    cg_s* cgameGlob = &cgArray[localClientNum];
    const dvar_s* offsetVar = Dvar_FindVarKept(&s_kickOffset);
    const dvar_s* speedVar = Dvar_FindVarKept(&s_kickSpeed);
    const dvar_s* recoverVar = Dvar_FindVarKept(&s_kickRecoverSpeed);
    if (!offsetVar || !speedVar || !recoverVar)
        return;
    const float* offset = offsetVar->current.vector;
    const float dt = (float)cgameGlob->frametime;
    float* kick = cgameGlob->flamethrowerKickOffset;
    if (cent->nextState.lerp.eFlags & EF_FIRING)
    {
        const WeaponDef* def = BG_GetWeaponDef((unsigned int)cent->nextState.weapon);
        // The second test passes over an empty rumble name. The request is repeated on every call
        // while the firing flag is set.
        if (def && def->fireRumble && def->fireRumble[0])
            CG_PlayRumbleOnClient(localClientNum, def->fireRumble);
        const float speed = speedVar->current.value;
        for (int i = 0; i < 3; ++i)
        {
            // The frame time is in milliseconds, hence the division. With a frame of 50, a speed
            // of 4 and an offset of -2 the step is -0.4, so the full kick takes about five frames.
            // Magnitudes are compared because an offset may be negative.
            kick[i] += dt * speed * offset[i] / 1000.0f;
            if (std::fabs(kick[i]) > std::fabs(offset[i]))
                kick[i] = offset[i];
        }
    }
    else
    {
        const float speed = recoverVar->current.value;
        for (int i = 0; i < 3; ++i)
        {
            // With an offset of 2 and a step of 0.4, a kick of 0.3 first becomes -0.1. The next
            // step would make it -0.5, which is larger in magnitude, so it settles at zero.
            const float next = kick[i] - dt * speed * offset[i] / 1000.0f;
            // A step that would grow the kick again overshot the rest position.
            kick[i] = std::fabs(next) > std::fabs(kick[i]) ? 0.0f : next;
        }
    }
    float(*axis)[3] = cgameGlob->viewModelAxis;
    // Rows 0 to 2 are the model's axes and row 3 is its position, so the kick moves the model
    // along its own directions. It is added to what is already there: the matrix has to be set
    // afresh before each call, or the offsets would pile up.
    for (int k = 0; k < 3; ++k)
        axis[3][k] += kick[0] * axis[0][k] + kick[1] * axis[1][k] + kick[2] * axis[2][k];
}
