// Pose and skeleton evaluation of a 64-bone model under a four-leaf blend tree, against a plain
// double-precision evaluation of the same tree from the same key frames (lerped keys, weighted blend,
// quaternion products), interleaved in one run. Prints bones per second of each and their ratio.
// Before timing, both evaluate the tree once and every bone's position must agree within
// kPositionTolerance, or the benchmark fails (exit code 1).
#include "anim/anim.h"
#include "anim/dobj.h"
#include "core/threads.h"
#include "host/os/os.h"
#include "platform/sys_main.h"
#include "script/scr_stringlist.h"
#include "tools/xanim_encoder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
// Subject's part mask sets exactly 64 bits, so raising this number also needs more bits set there.
constexpr int kBones = 64;
constexpr int kLeaves = 4;
// One key on each of the frames 0 to 30, both ends included, which makes 30 intervals.
constexpr int kKeys = 31;
constexpr int kFrames = 30;
constexpr int kEvaluations = 2000;
// The subject reads its keys quantized (rotations in 48 bits, translations in shorts over their range)
// and composes in floats down a chain of bones, the peer the exact keys in doubles: the two agree to
// about 0.001 here. The bound is a few times that and far below the unit offsets between bones, so a
// wrong bone, key, weight or parent shows.
constexpr double kPositionTolerance = 0.005;

using D4 = std::array<double, 4>;

// Hamilton product with the components stored x, y, z, w. The order matters: the result applies q
// first and then p, which is why Peer passes the parent on the left.
D4 Mul(const D4& p, const D4& q)
{
    return {p[3] * q[0] + p[0] * q[3] + p[1] * q[2] - p[2] * q[1],
            p[3] * q[1] - p[0] * q[2] + p[1] * q[3] + p[2] * q[0],
            p[3] * q[2] + p[0] * q[1] - p[1] * q[0] + p[2] * q[3],
            p[3] * q[3] - p[0] * q[0] - p[1] * q[1] - p[2] * q[2]};
}

// w is 1 before the division and the other terms are small, so w stays above 0.9 in the unit
// result. Keys of different leaves and times therefore lie in the same half of the sphere, and
// Peer can sum them without flipping signs and without the sum nearing zero.
std::array<float, 4> KeyQuat(int leaf, int bone, int key)
{
    double x = 0.1 * std::sin(0.3 * key + bone), y = 0.1 * leaf, z = 0.05 * std::cos(0.2 * key), w = 1.0;
    double n = std::sqrt(x * x + y * y + z * z + w * w);
    return {(float)(x / n), (float)(y / n), (float)(z / n), (float)(w / n)};
}

// Owns the storage that both evaluations read. Build stores pointers from the model, the object
// and the encoded parts into these members, so a Scene must stay where it is, with its vectors
// unchanged, once it is built.
struct Scene
{
    std::vector<uint16_t> names;
    std::vector<uint8_t> parentList;
    std::vector<int16_t> quats;
    std::vector<float> trans;
    XModel model{};
    // One model pointer, then room for the byte that Build writes directly after it.
    alignas(8) XModel* block[2]{};
    DObj_s obj{};
    DObjAnimMat mats[kBones]{};
    XAnimEncoded enc[kLeaves];
    // The exact keys before encoding, kept because Peer reads them in place of the encoded ones.
    std::vector<XAnimEncBone> bones[kLeaves];
    float weights[kLeaves] = {0.1f, 0.2f, 0.3f, 0.4f};
    // A fraction of the animation's length: 0.37 of 30 frames is frame 11.1, a tenth of the way
    // from key 11 to key 12, so interpolation is exercised.
    float time = 0.37f;
};

void* Alloc(int size)
{
    return std::calloc(1, size);
}

void Build(Scene* s)
{
    char name[16];
    for (int b = 0; b < kBones; ++b)
    {
        std::snprintf(name, sizeof(name), "j_%d", b);
        s->names.push_back((uint16_t)SL_GetString(name, 0, SCRIPTINSTANCE_SERVER));
    }
    for (int l = 1; l < kBones; ++l)
    {
        // Stores the distance back to the parent, not its index. The parent is (l - 1) / 2, a
        // binary tree: bone 5 stores 3 and hangs under bone 2. Parents come before their children,
        // so Peer can compose in one forward pass.
        s->parentList.push_back((uint8_t)(l - (l - 1) / 2));
        // Identity rotation in 16-bit fixed point. Peer has no term for the model's own rotations,
        // so these must stay identity for the two to be comparable.
        s->quats.insert(s->quats.end(), {0, 0, 0, 32767});
        s->trans.insert(s->trans.end(), {1.0f, 0.5f, 0.0f});
    }
    s->model = XModel{};
    s->model.name = "bench";
    s->model.numBones = kBones;
    s->model.numRootBones = 1;
    s->model.boneNames = s->names.data();
    s->model.parentList = s->parentList.data();
    s->model.quats = s->quats.data();
    s->model.trans = s->trans.data();
    s->block[0] = &s->model;
    ((unsigned char*)(s->block + 1))[0] = 255;
    s->obj.models = s->block;
    s->obj.numModels = 1;
    s->obj.numBones = kBones;
    s->obj.skel.mat = s->mats;

    XAnim_s* anims = XAnimCreateAnims("bench", 1 + kLeaves, Alloc);
    XAnimBlend(anims, 0, "root", 1, kLeaves, 0);
    for (int leaf = 0; leaf < kLeaves; ++leaf)
    {
        std::vector<uint16_t> frames;
        // The division is exact with these constants, giving frame k for key k. Peer assumes
        // evenly spaced keys; with 21 keys the spacing would be 1.5, key 1 would be cut to frame
        // 1, and the two sides would interpolate differently.
        for (int k = 0; k < kKeys; ++k)
            frames.push_back((uint16_t)(k * kFrames / (kKeys - 1)));
        for (int b = 0; b < kBones; ++b)
        {
            XAnimEncBone bone;
            bone.rotKind = XANIM_ROT_QUAT48;
            bone.rotFrames = frames;
            for (int k = 0; k < kKeys; ++k)
                bone.rotKeys.push_back(KeyQuat(leaf, b, k));
            bone.transKind = XANIM_TRANS_SHORT;
            bone.transFrames = frames;
            for (int k = 0; k < kKeys; ++k)
                bone.transKeys.push_back({(float)(0.1 * k), (float)leaf, 0.0f});
            s->bones[leaf].push_back(bone);
        }
        XAnimEncode(s->bones[leaf], kFrames, &s->enc[leaf]);
        // The names must follow the encoder's bone order, not the model's, so they are gathered
        // through boneOrder. The pointer to them is taken after the last push_back, since growing
        // the vector can move its data.
        s->enc[leaf].names.clear();
        for (int k : s->enc[leaf].boneOrder)
            s->enc[leaf].names.push_back(s->names[k]);
        s->enc[leaf].parts.names = s->enc[leaf].names.data();
        anims->entries[1 + leaf].parts = &s->enc[leaf].parts;
    }
    s->obj.tree = XAnimCreateTree(anims, Alloc);
    for (int leaf = 0; leaf < kLeaves; ++leaf)
    {
        XAnimInfo* info = XAnimAllocInfo(&s->obj, 1 + leaf, 0);
        XAnimInitInfo(info);
        info->state.weight = s->weights[leaf];
        info->state.currentAnimTime = s->time;
    }
    // The loop above asks for the leaves' infos only; the root's is reached through the tree once
    // those exist.
    XAnimInfo* root = GetAnimInfo(s->obj.tree->children);
    root->state.weight = 1.0f;
}

// Evaluates the whole pose into the scene's mats. The part bits are cleared first so that marks
// left by the previous evaluation cannot stand in for work in this one.
void Subject(Scene* s)
{
    // Two full 32-bit words select bones 0 to 63.
    int all[4] = {-1, -1, 0, 0};
    std::fill(s->obj.skel.partBits.anim, s->obj.skel.partBits.anim + 4, 0);
    std::fill(s->obj.skel.partBits.skel, s->obj.skel.partBits.skel + 4, 0);
    DObjCalcSkel(&s->obj, all);
    benchmark::ClobberMemory();
}

// The same tree in doubles: lerped keys of each leaf, the weighted sum scaled by the total weight,
// then every bone composed under its parent.
void Peer(const Scene* s, double* out)
{
    double frameFrac = s->time * kFrames;
    // The clamp keeps key + 1 inside the array: at time 1.0 the key would be 30, and becomes 29
    // with a fraction of 1.
    int key = std::min((int)(frameFrac * (kKeys - 1) / kFrames), kKeys - 2);
    double frac = (frameFrac - key * kFrames / (kKeys - 1.0)) / (kFrames / (kKeys - 1.0));
    D4 q[kBones];
    double t[kBones][3];
    for (int b = 0; b < kBones; ++b)
    {
        D4 sum = {};
        double tsum[3] = {}, wsum = 0;
        for (int leaf = 0; leaf < kLeaves; ++leaf)
        {
            const XAnimEncBone& bone = s->bones[leaf][b];
            double w = s->weights[leaf];
            for (int c = 0; c < 4; ++c)
                sum[c] +=
                    w * (bone.rotKeys[key][c] + (bone.rotKeys[key + 1][c] - bone.rotKeys[key][c]) * frac);
            for (int c = 0; c < 3; ++c)
                tsum[c] += w * (bone.transKeys[key][c] +
                                (bone.transKeys[key + 1][c] - bone.transKeys[key][c]) * frac);
            wsum += w;
        }
        // The blended quaternion is not brought back to unit length; the division by n below makes
        // up for that.
        for (int c = 0; c < 4; ++c)
            q[b][c] = sum[c] / wsum;
        for (int c = 0; c < 3; ++c)
            t[b][c] = tsum[c] / wsum;
        if (b == 0)
            continue;
        int parent = b - s->parentList[b - 1];
        // For any bone but the root the blend gives about (1.11, 2.0, 0), and the model's offset
        // makes it (2.11, 2.5, 0) before the parent's rotation.
        for (int c = 0; c < 3; ++c)
            t[b][c] += s->trans[3 * (b - 1) + c];
        const D4& p = q[parent];
        // p * v * conjugate(p) scales v by p's squared length as well as rotating it, so the
        // result is divided by that.
        double n = p[0] * p[0] + p[1] * p[1] + p[2] * p[2] + p[3] * p[3];
        D4 r = Mul(Mul(p, {t[b][0], t[b][1], t[b][2], 0}), {-p[0], -p[1], -p[2], p[3]});
        for (int c = 0; c < 3; ++c)
            t[b][c] = t[parent][c] + r[c] / n;
        // From here q[b] holds the rotation composed from the root down, which this bone's
        // children read as their parent's.
        q[b] = Mul(p, q[b]);
    }
    for (int b = 0; b < kBones; ++b)
        for (int c = 0; c < 3; ++c)
            out[3 * b + c] = t[b][c];
}

template <typename F> double Seconds(F&& f)
{
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kEvaluations; ++i)
        f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
} // namespace

int main()
{
    OSInit();
    Sys_RunStaticInitialisers();
    Sys_InitMainThread();
    SL_Init(SCRIPTINSTANCE_SERVER);
    XAnimInit();
    static Scene scene;
    Build(&scene);

    double ref[kBones * 3];
    Peer(&scene, ref);
    Subject(&scene);
    double maxError = 0;
    for (int b = 0; b < kBones; ++b)
        for (int c = 0; c < 3; ++c)
            maxError = std::max(maxError, std::fabs(scene.mats[b].trans[c] - ref[3 * b + c]));

    if (!(maxError <= kPositionTolerance))
    {
        std::printf("the pose differs from the double reference by %.3g (tolerance %.3g): no ratio is "
                    "printed\n",
                    maxError, kPositionTolerance);
        return 1;
    }
    std::printf("every bone's position agrees with the double reference within %.3g (max error %.3g)\n",
                kPositionTolerance, maxError);
    std::vector<double> ratios, subjectRates;
    for (int rep = 0; rep < 7; ++rep)
    {
        // Each side goes first on every other repetition, so neither always runs on a warmer cache.
        auto runSubject = [&] { return Seconds([&] { Subject(&scene); }); };
        auto runPeer = [&]
        {
            return Seconds(
                [&]
                {
                    // The results of the timed runs are not read again, so the barrier keeps the
                    // compiler from dropping the work. Subject has its own.
                    Peer(&scene, ref);
                    benchmark::ClobberMemory();
                });
        };
        double subject, peer;
        if (rep % 2)
        {
            peer = runPeer();
            subject = runSubject();
        }
        else
        {
            subject = runSubject();
            peer = runPeer();
        }
        // Time over time for the same amount of work: above 1 the subject is faster.
        ratios.push_back(peer / subject);
        subjectRates.push_back(kBones * kEvaluations / subject);
        std::printf("rep %d: subject %.3g bones/s, reference %.3g bones/s, ratio %.2f\n", rep,
                    kBones * kEvaluations / subject, kBones * kEvaluations / peer, peer / subject);
    }
    // Seven repetitions leave a true middle element, index 3, as the median. The two lists are
    // sorted apart, so their medians may come from different repetitions.
    std::sort(ratios.begin(), ratios.end());
    std::sort(subjectRates.begin(), subjectRates.end());
    double median = subjectRates[subjectRates.size() / 2];
    // 32 objects are 2048 bones; at 10 million bones a second they take 0.205 ms, or 1.23 % of the
    // frame. The figure is printed against its goal and does not affect the exit code.
    double frameShare = 32.0 * kBones / median / 0.0167 * 100.0;
    std::printf("speed-up over the double reference: min %.2f median %.2f max %.2f\n", ratios.front(),
                ratios[ratios.size() / 2], ratios.back());
    std::printf(
        "32 objects of %d bones: %.2f %% of a 16.7 ms frame (goal: under 5 %%); max position error %.3g\n",
        kBones, frameShare, maxError);
    return 0;
}
