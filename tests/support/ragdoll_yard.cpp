// Ragdolls in the yard, set up as the client game starts them and run in the client frame's order.
#include "support/ragdoll_yard.h"

#include "anim/anim.h"
#include "anim/dobj.h"
#include "anim/xmodel.h"
#include "cgame/cg_local.h"
#include "client/cl_local.h"
#include "client/cl_main.h"
#include "collision/collision.h"
#include "core/cmd.h"
#include "core/com_dobj.h"
#include "core/dvar.h"
#include "core/kx_glue.h"
#include "determinism/det_hash.h"
#include "game_physics/game_physics.h"
#include "game_physics/phys_cg.h"
#include "game_physics/phys_cgame.h"
#include "game_physics/phys_object.h"
#include "game_physics/phys_world.h"
#include "game_physics/ragdoll.h"
#include "physics/rigid_body.h"
#include "script/scr_stringlist.h"
#include "support/cg_arrays.h"
#include "tools/cm_builder.h"

#include <array>
#include <cmath>
#include <cstring>
#include <sstream>

namespace
{
constexpr float H = 0.70710677f; // sin and cos of a quarter of a turn's half

// A bone's x axis along each of the directions a limb takes.
constexpr float X_FORWARD[4] = {0, 0, 0, 1};
constexpr float X_BACK[4] = {0, 0, 1, 0};
constexpr float X_UP[4] = {0, -H, 0, H};
constexpr float X_DOWN[4] = {0, H, 0, H};
// The right side's limbs: the left's frame turned back by the mirror's half turn about z, so that a joint
// limit reads the same on both sides.
constexpr float X_DOWN_MIRRORED[4] = {H, 0, H, 0};

RagdollYardBone Bone(const char* name, int parent, float x, float y, float z, const float* q)
{
    return RagdollYardBone{name, parent, {x, y, z}, {q[0], q[1], q[2], q[3]}};
}

// Each bone's x points along its capsule, towards the bone that ends it; the right side's bones point
// back, as the mirrored half of a skeleton does, and their capsules take the mirror's half turn about z
// into the left side's frames.
const std::vector<RagdollYardBone> kSkeleton = {
    Bone("j_pelvis", -1, 0, 0, 0, X_FORWARD),
    Bone("j_spine4", 0, 0, 0, 18, X_UP),
    Bone("j_neck", 1, 0, 0, 36, X_UP),
    Bone("j_head", 2, 0, 0, 42, X_UP),
    Bone("j_shoulder_le", 1, 0, 9, 32, X_DOWN),
    Bone("j_elbow_le", 4, 0, 10, 18, X_DOWN),
    Bone("j_wrist_le", 5, 0, 10, 5, X_DOWN),
    Bone("j_shoulder_ri", 1, 0, -9, 32, X_DOWN_MIRRORED),
    Bone("j_elbow_ri", 7, 0, -10, 18, X_DOWN_MIRRORED),
    Bone("j_wrist_ri", 8, 0, -10, 5, X_DOWN_MIRRORED),
    Bone("j_hip_le", 0, 0, 5, -3, X_DOWN),
    Bone("j_knee_le", 10, 0, 5, -20, X_DOWN),
    Bone("j_ankle_le", 11, 0, 5, -37, X_FORWARD),
    Bone("j_ball_le", 12, 6, 5, -37, X_FORWARD),
    Bone("j_hip_ri", 0, 0, -5, -3, X_DOWN_MIRRORED),
    Bone("j_knee_ri", 14, 0, -5, -20, X_DOWN_MIRRORED),
    Bone("j_ankle_ri", 15, 0, -5, -37, X_BACK),
    Bone("j_ball_ri", 16, 6, -5, -37, X_BACK),
};

void QuatMul(const float* a, const float* b, float* out)
{
    const float r[4] = {a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1],
                        a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
                        a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3],
                        a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
    std::memcpy(out, r, sizeof(r));
}

// v turned by the inverse of the unit quaternion q.
void RotateInverse(const float* q, const float* v, float* out)
{
    const float c[4] = {-q[0], -q[1], -q[2], q[3]};
    const float p[4] = {v[0], v[1], v[2], 0};
    float t[4], r[4];
    QuatMul(c, p, t);
    QuatMul(t, q, r);
    out[0] = r[0];
    out[1] = r[1];
    out[2] = r[2];
}

int16_t Packed(float f)
{
    return static_cast<int16_t>(std::lround(f * 32767.0f));
}

// The soldier's model: the skeleton's bones with their local rotations and translations under their
// parents, and the base pose in model space.
struct SoldierModel
{
    XModel model{};
    std::vector<uint16_t> names;
    std::vector<uint8_t> parents;
    std::vector<int16_t> quats;
    std::vector<float> trans;
    std::vector<uint8_t> classes;
    std::vector<DObjAnimMat> base;
    std::vector<XBoneInfo> info;

    SoldierModel()
    {
        for (size_t i = 0; i < kSkeleton.size(); ++i)
        {
            const RagdollYardBone& b = kSkeleton[i];
            names.push_back(static_cast<uint16_t>(SL_GetString(b.name, 1, SCRIPTINSTANCE_SERVER)));
            base.push_back({{b.quat[0], b.quat[1], b.quat[2], b.quat[3]}, {b.pos[0], b.pos[1], b.pos[2]}, 2});
            if (b.parent < 0)
                continue;
            const RagdollYardBone& p = kSkeleton[static_cast<size_t>(b.parent)];
            parents.push_back(static_cast<uint8_t>(static_cast<int>(i) - b.parent));
            const float conj[4] = {-p.quat[0], -p.quat[1], -p.quat[2], p.quat[3]};
            float local[4];
            QuatMul(conj, b.quat, local);
            for (float c : local)
                quats.push_back(Packed(c));
            const float d[3] = {b.pos[0] - p.pos[0], b.pos[1] - p.pos[1], b.pos[2] - p.pos[2]};
            float t[3];
            RotateInverse(p.quat, d, t);
            trans.insert(trans.end(), {t[0], t[1], t[2]});
        }
        classes.assign(kSkeleton.size(), 0);
        info.assign(kSkeleton.size(), XBoneInfo{});
        model.name = "yard_soldier";
        model.numBones = static_cast<uint8_t>(kSkeleton.size());
        model.numRootBones = 1;
        model.boneNames = names.data();
        model.parentList = parents.data();
        model.quats = quats.data();
        model.trans = trans.data();
        model.partClassification = classes.data();
        model.baseMat = base.data();
        model.boneInfo = info.data();
        model.collModelSource = -1;
        model.radius = 48.0f;
    }
};

// The built clip map's brushes carry no vertices, and the world's collision shapes are made of them;
// every brush of the yard is a box, so its corners are its vertices.
void GiveBrushesCorners(std::vector<std::array<float, 3>>& corners)
{
    corners.assign(static_cast<size_t>(cm.numBrushes) * 8, {});
    for (unsigned int b = 0; b < cm.numBrushes; ++b)
    {
        cbrush_t& br = cm.brushes[b];
        for (int c = 0; c < 8; ++c)
            for (int k = 0; k < 3; ++k)
                corners[static_cast<size_t>(b) * 8 + static_cast<size_t>(c)][static_cast<size_t>(k)] =
                    (c >> k) & 1 ? br.maxs[k] : br.mins[k];
        br.verts = reinterpret_cast<float(*)[3]>(corners[static_cast<size_t>(b) * 8].data());
        br.numverts = 8;
    }
}
} // namespace

struct RagdollYard::Impl
{
    std::unique_ptr<CMB_Map> map;
    std::vector<std::array<float, 3>> corners;
    CgArrays arrays;
    std::unique_ptr<clientActive_t> client = std::make_unique<clientActive_t>();
    clientActive_t* savedClients = nullptr;
    std::unique_ptr<SoldierModel> soldier;
    std::vector<DObjModel_s> lists;
    std::vector<RagdollYardSoldier> soldiers;
    std::vector<int> handles;
    int time = 0;
    DetHash hash;
};

RagdollYard::RagdollYard(const std::vector<std::string>& configLines,
                         const std::vector<RagdollYardSoldier>& soldiers)
    : impl_(std::make_unique<Impl>())
{
    Impl& y = *impl_;
    y.soldiers = soldiers;
    if (!Dvar_FindVar("dedicated"))
        Dvar_RegisterInt("dedicated", 0, 0, 2, DVAR_ROM, "");
    if (!Dvar_FindVar("cl_paused"))
        Dvar_RegisterInt("cl_paused", 0, 0, 2, 0, "");
    SL_Init(SCRIPTINSTANCE_SERVER);
    XAnimInit();
    DObjInit();
    Com_InitDObj();

    y.map = CMB_Build(CMB_YardLevelDescription());
    CMB_Install(y.map.get());
    CM_ValidateMap();
    CM_InitAllThreadData();
    cm.isInUse = 1;
    GiveBrushesCorners(y.corners);

    cgArray = y.arrays.cg.get();
    y.savedClients = clients;
    clients = y.client.get();
    CL_ResetSkeletonCache(0);

    Sys_SetupKXCallbacks(0, 0);
    Phys_ResetForTest();
    Phys_Init();
    Phys_LevelLoaded(0);

    Ragdoll_RegisterDvars();
    // The command list outlives a level, as it does in the game.
    if (!Cmd_FindCommand("ragdoll_clear"))
        Ragdoll_RegisterCommands();
    std::memset(ragdollDefs, 0, sizeof(ragdollDefs));
    ragdollInited = false;
    Ragdoll_Init();
    // Every soldier runs at once: the game's limit would send the sixteenth straight to rest.
    Dvar_SetIntByName("ragdoll_max_simulating", RAGDOLL_MAX_BODIES);
    for (const std::string& line : configLines)
        Cmd_ExecuteSingleCommand(0, 0, line.c_str());

    y.soldier = std::make_unique<SoldierModel>();
    y.lists.resize(soldiers.size());
    for (size_t i = 0; i < soldiers.size(); ++i)
    {
        const int entnum = Entity(static_cast<int>(i));
        centity_s& cent = cg_entitiesArray[0][entnum];
        cent.nextState.number = entnum;
        cent.nextState.eType = ET_GENERAL;
        cent.pose.eType = ET_GENERAL;
        cent.pose.localClientNum = 0;
        for (int k = 0; k < 3; ++k)
        {
            cent.pose.origin[k] = soldiers[i].origin[k];
            cent.pose.angles[k] = soldiers[i].angles[k];
        }
        y.lists[i] = DObjModel_s{&y.soldier->model, 0, false};
        Com_ClientDObjCreate(&y.lists[i], 1, nullptr, entnum, 0);
    }
}

RagdollYard::~RagdollYard()
{
    Impl& y = *impl_;
    for (int handle : y.handles)
        if (handle)
            Ragdoll_Remove(handle);
    Ragdoll_Shutdown();
    Phys_ResetForTest();
    Com_InitDObj();
    DObjShutdown();
    SL_Shutdown(SCRIPTINSTANCE_SERVER);
    CM_Shutdown();
    clients = y.savedClients;
    cgArray = nullptr;
}

bool RagdollYard::StartRagdolls()
{
    Impl& y = *impl_;
    bool all = true;
    for (size_t i = 0; i < y.soldiers.size(); ++i)
    {
        centity_s& cent = cg_entitiesArray[0][Entity(static_cast<int>(i))];
        // As the client game starts a corpse's ragdoll.
        const int handle = Ragdoll_CreateRagdollForDObj(0, 0, Entity(static_cast<int>(i)), false, true);
        cent.pose.ragdollHandle = handle;
        cent.pose.isRagdoll = true;
        y.handles.push_back(handle);
        all = all && handle != 0;
    }
    return all;
}

void RagdollYard::Frame()
{
    Step();
    Update();
}

void RagdollYard::Step()
{
    Impl& y = *impl_;
    CL_ResetSkeletonCache(0);
    y.time += FRAME_MSEC;
    cgArray->time = y.time;
    Phys_RunToTime(y.time);
}

void RagdollYard::Update()
{
    Ragdoll_Update(FRAME_MSEC);
}

void RagdollYard::HashSnapshots()
{
    Impl& y = *impl_;
    for (int handle : y.handles)
    {
        if (!handle)
            continue;
        RagdollBody* body = Ragdoll_HandleBody(handle);
        const BoneOrientation* snap = Ragdoll_BodyBoneOrientations(body);
        for (int e = 0; e < RAGDOLL_MAX_ORIENTATIONS; ++e)
        {
            y.hash.Floats(snap[e].origin, 3);
            y.hash.Floats(snap[e].orientation, 4);
        }
    }
}

void RagdollYard::HashFinalStates()
{
    Impl& y = *impl_;
    for (int handle : y.handles)
    {
        if (!handle)
            continue;
        RagdollBody* body = Ragdoll_HandleBody(handle);
        y.hash.Int(body->state);
        y.hash.Int(body->stateMsec);
        y.hash.Int(body->stateFrames);
        y.hash.Int(body->stableTime);
        y.hash.Int(body->curOrientationBuffer);
        y.hash.Int(body->flags);
        y.hash.Floats(body->poseOffset, 3);
        for (const auto& buffer : body->boneOrientations)
            for (const BoneOrientation& o : buffer)
            {
                y.hash.Floats(o.origin, 3);
                y.hash.Floats(o.orientation, 4);
            }
        for (int b = 0; b < body->numBones; ++b)
        {
            if (!body->bones[b].rigidBody)
                continue;
            const rigid_body* rb = Phys_GetUserData(body->bones[b].rigidBody)->body;
            if (!rb)
                continue;
            y.hash.Floats(&rb->m_mat.x.v.x, 3);
            y.hash.Floats(&rb->m_mat.y.v.x, 3);
            y.hash.Floats(&rb->m_mat.z.v.x, 3);
            y.hash.Floats(&rb->m_mat.w.v.x, 3);
            y.hash.Floats(&rb->m_t_vel.v.x, 3);
            y.hash.Floats(&rb->m_a_vel.v.x, 3);
            y.hash.Int(static_cast<int32_t>(rb->m_flags));
        }
    }
}

uint64_t RagdollYard::Hash() const
{
    return impl_->hash.Value();
}

int RagdollYard::SoldierCount() const
{
    return static_cast<int>(impl_->soldiers.size());
}

int RagdollYard::Handle(int soldier) const
{
    return impl_->handles.at(static_cast<size_t>(soldier));
}

int RagdollYard::TimeMsec() const
{
    return impl_->time;
}

std::vector<RagdollYardSoldier> RagdollYard::OnTheStairs()
{
    // The stairs climb along +x from x 500 in steps 16 deep and 16 high over y 600 to 728, onto a platform
    // 96 high from x 596. Columns near the front edges of the first, third and fifth steps and of the
    // platform, rows 32 apart across the stairs. Each leans back (pitched up) by its own few degrees, which
    // swings its feet forward but short of the next riser, and turns a little.
    struct Column
    {
        float x, ground;
    };
    const Column columns[] = {{502, 16}, {534, 48}, {566, 80}, {600, 96}};
    const float rows[] = {616, 648, 680, 712};
    std::vector<RagdollYardSoldier> out;
    int n = 0;
    for (const Column& c : columns)
        for (float y : rows)
        {
            RagdollYardSoldier s{};
            s.origin[0] = c.x;
            s.origin[1] = y;
            s.origin[2] = c.ground + PELVIS_HEIGHT;
            s.angles[0] = -(8.0f + static_cast<float>(n % 4) * 2.0f);
            s.angles[1] = static_cast<float>(n % 5) * 4.0f - 8.0f;
            s.angles[2] = static_cast<float>(n % 3) * 3.0f - 3.0f;
            out.push_back(s);
            ++n;
        }
    return out;
}

std::vector<std::string> RagdollYard::ConfigLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line.rfind("//", 0) != 0)
            lines.push_back(line);
    return lines;
}

const std::vector<RagdollYardBone>& RagdollYard_Skeleton()
{
    return kSkeleton;
}
