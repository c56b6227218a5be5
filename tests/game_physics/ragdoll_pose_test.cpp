// The ragdolls' quaternion routines against rotation matrices worked out directly (Rodrigues' formula in
// double precision), and the bone controller that writes a simulated body's snapshot into an animated
// object's skeleton.
#include "game_physics/ragdoll_quat.h"

#include "anim/dobj.h"
#include "anim/xmodel.h"
#include "cgame/cg_local.h"
#include "client/cl_local.h"
#include "client/cl_pose.h"
#include "core/q_angles.h"
#include "game_physics/phys_pose.h"
#include "game_physics/ragdoll.h"
#include "game_physics/ragdoll_pose.h"
#include "support/test_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace
{
// Pi as a double, so the reference matrices carry no float error of their own and the tolerances
// measure the float routines under test.
constexpr double kPiD = 3.14159265358979323846;

// A rotation by an angle about an axis (any length, normalised here).
struct Rotation
{
    // Label for failure messages; `reference` ignores it and `fromMatrixTol` alike.
    const char* name;
    // Must not be the zero vector, because `reference` divides by its length. That is why even the
    // identity row names an axis.
    double axis[3];
    double degrees;
    // How far the matrix-to-quaternion conversion may stray: just short of a half turn its first branch
    // still holds (a trace down to -1 + 0.000001), and the float cancellation there costs about 1 %.
    double fromMatrixTol = 2e-6;
};

const Rotation kRotations[] = {
    {"identity", {0, 0, 1}, 0},
    {"30 about z", {0, 0, 1}, 30},
    {"90 about x", {1, 0, 0}, 90},
    {"-75 about (1, 2, -2)", {1, 2, -2}, -75},
    {"135 about (-3, 1, 4)", {-3, 1, 4}, 135},
    {"179.9 about y", {0, 1, 0}, 179.9, 0.01},
    {"half turn about x", {1, 0, 0}, 180},
    {"half turn about y", {0, 1, 0}, 180},
    {"half turn about z", {0, 0, 1}, 180},
    {"half turn about (1, 1, 0)", {1, 1, 0}, 180},
    {"half turn about (1, 2, 3)", {1, 2, 3}, 180},
    {"half turn about (-2, 0, 1)", {-2, 0, 1}, 180},
};

// What a routine should produce for one `Rotation`, in each form the tests compare against. The
// matrix and the quaternion are worked out separately from the axis and angle, so neither check
// leans on the other.
struct Reference
{
    double n[3];    // unit axis
    double theta;   // radians
    double r[3][3]; // column convention: v' = r v
    float q[4];     // (sin(theta/2) n, cos(theta/2))
};

// Builds the expected values without calling any ragdoll routine. A negative angle needs no
// special case: for -75 degrees sin(theta/2) is negative, so the vector part of `q` points against
// `n`.
Reference reference(const Rotation& rot)
{
    Reference ref{};
    const double len =
        std::sqrt(rot.axis[0] * rot.axis[0] + rot.axis[1] * rot.axis[1] + rot.axis[2] * rot.axis[2]);
    for (int i = 0; i < 3; ++i)
        ref.n[i] = rot.axis[i] / len;
    ref.theta = rot.degrees * kPiD / 180.0;
    const double c = std::cos(ref.theta), s = std::sin(ref.theta);
    const double* n = ref.n;
    // Matrix form of the cross product, so that cross * v = n x v. For 90 degrees about z the sum
    // below gives the rows (0, -1, 0), (1, 0, 0), (0, 0, 1), which takes x to y.
    const double cross[3][3] = {{0, -n[2], n[1]}, {n[2], 0, -n[0]}, {-n[1], n[0], 0}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            ref.r[i][j] = (i == j ? c : 0.0) + s * cross[i][j] + (1.0 - c) * n[i] * n[j];
    // A quaternion holds half the angle. The work is done in double and rounded to float once, so
    // `q` is of unit length up to float rounding only.
    const double hs = std::sin(ref.theta / 2);
    for (int i = 0; i < 3; ++i)
        ref.q[i] = static_cast<float>(hs * n[i]);
    ref.q[3] = static_cast<float>(std::cos(ref.theta / 2));
    return ref;
}

// Computes out = a b. `out` must be a different array from both inputs, since its elements are
// stored while the inputs are still being read.
void matmul(const double (*a)[3], const double (*b)[3], double (*out)[3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
}

// The 4x3 matrix of a unit quaternion, rows being the images of the basis vectors, must be the column
// convention matrix transposed.
void expect_mat43_is(const float (*m)[3], const double (*r)[3], double tol, const std::string& what)
{
    // The indices are swapped on purpose: m[i][j] is a row vector matrix and r[j][i] a column
    // vector one. Comparing them unswapped would accept the inverse rotation instead.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(m[i][j], r[j][i], tol) << what << " row " << i << " column " << j;
}

// Turns a quaternion of any length except zero into its matrix through the routine that the first
// test checks by itself. A zero quaternion would make the weight a division by zero.
void mat43_of(const float* q, float (*out)[3])
{
    DObjAnimMat mat{};
    for (int i = 0; i < 4; ++i)
        mat.quat[i] = q[i];
    // The weight 2 / |q|^2 cancels the quaternion's length, so a product that has drifted slightly
    // from unit length still gives a pure rotation.
    mat.transWeight = 2.0f / (q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    Ragdoll_AnimMatToMat43(&mat, out);
}

// Two quaternions stand for the same rotation when they are equal or opposite.
void expect_same_rotation(const float* got, const float* want, double tol, const std::string& what)
{
    // For unit quaternions the dot product is the cosine of half the angle between the two
    // rotations, and its absolute value drops the sign. It falls off with the square of the error:
    // a tolerance of 2e-6 corresponds to about 0.004 radians.
    const double dot = double(got[0]) * want[0] + double(got[1]) * want[1] + double(got[2]) * want[2] +
                       double(got[3]) * want[3];
    EXPECT_NEAR(std::fabs(dot), 1.0, tol) << what;
    // The length needs its own check, as a longer quaternion pointing elsewhere can also have a
    // dot product of 1 with `want`.
    const double norm = std::sqrt(double(got[0]) * got[0] + double(got[1]) * got[1] +
                                  double(got[2]) * got[2] + double(got[3]) * got[3]);
    EXPECT_NEAR(norm, 1.0, tol) << what;
}

TEST(RagdollQuat, BoneMatrixRowsAreTheImagesOfTheBasisVectors)
{
    for (const Rotation& rot : kRotations)
    {
        const Reference ref = reference(rot);
        // A quaternion three times too long with its weight 2 / 9 is the same rotation.
        for (const float scale : {1.0f, 3.0f, 0.25f})
        {
            DObjAnimMat mat{};
            for (int i = 0; i < 4; ++i)
                mat.quat[i] = ref.q[i] * scale;
            // The length is `scale`, so the weight is 2 / scale^2: 2 for 1, 2 / 9 for 3 and 32 for
            // 0.25. All three must give the same matrix.
            mat.transWeight = 2.0f / (scale * scale);
            // These values are exact in float and the translation row is a plain copy, so it is
            // compared with EXPECT_EQ. Neither the rotation nor the weight may affect it.
            mat.trans[0] = 12.5f;
            mat.trans[1] = -3.0f;
            mat.trans[2] = 1e4f;
            float m[4][3];
            Ragdoll_AnimMatToMat43(&mat, m);
            const std::string what = std::string(rot.name) + " scale " + std::to_string(scale);
            expect_mat43_is(m, ref.r, 2e-6, what);
            EXPECT_EQ(m[3][0], 12.5f) << what;
            EXPECT_EQ(m[3][1], -3.0f) << what;
            EXPECT_EQ(m[3][2], 1e4f) << what;
        }
    }
}

TEST(RagdollQuat, ProductTurnsByTheSecondThenTheFirst)
{
    // Every ordered pair is tried, 144 in all, because the product depends on the order of its
    // operands.
    for (const Rotation& ra : kRotations)
        for (const Rotation& rb : kRotations)
        {
            const Reference a = reference(ra), b = reference(rb);
            const std::string what = std::string(ra.name) + " * " + rb.name;
            float q[4];
            Ragdoll_QuatMul(a.q, b.q, q);
            double ab[3][3];
            // In the column convention (a b) v = a (b v), so `b` acts first. The tolerance is
            // double that of a single matrix, for two rounded inputs and a product.
            matmul(a.r, b.r, ab);
            float m[4][3];
            mat43_of(q, m);
            expect_mat43_is(m, ab, 4e-6, what);

            // a b* turns by b backwards, then by a.
            double bt[3][3];
            // The transpose of a rotation matrix is its inverse, which gives the expected value
            // for b* without using a quaternion routine.
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    bt[i][j] = b.r[j][i];
            double abt[3][3];
            matmul(a.r, bt, abt);
            Ragdoll_QuatMulInvSecond(a.q, b.q, q);
            mat43_of(q, m);
            expect_mat43_is(m, abt, 4e-6, what + " inverse second");
        }
}

struct QuatCase
{
    const char* name;
    float a[4];
    float b[4];
    float want[4];
};

TEST(RagdollQuat, ProductsOfExactQuaternions)
{
    // The matrix test cannot see the sign of a product, as q and -q give the same matrix. These
    // rows fix it: two half turns about z give w = -1, not 1. The components are 0, 0.5 and 1 in
    // size, so float arithmetic on them is exact and EXPECT_EQ applies.
    const QuatCase cases[] = {
        {"half turn about z twice", {0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 0, -1}},
        {"x then y is z", {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}},
        {"y then x is -z", {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, -1, 0}},
        {"identity on the left", {0, 0, 0, 1}, {0.5f, -0.5f, 0.5f, 0.5f}, {0.5f, -0.5f, 0.5f, 0.5f}},
        {"identity on the right", {0.5f, -0.5f, 0.5f, 0.5f}, {0, 0, 0, 1}, {0.5f, -0.5f, 0.5f, 0.5f}},
    };
    for (const QuatCase& c : cases)
    {
        float got[4];
        Ragdoll_QuatMul(c.a, c.b, got);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(got[i], c.want[i]) << c.name << " component " << i;
    }
}

TEST(RagdollQuat, InverseUndoesAUnitQuaternion)
{
    for (const Rotation& rot : kRotations)
    {
        const Reference ref = reference(rot);
        float inv[4], conj[4], product[4];
        Ragdoll_QuatInverse(ref.q, inv);
        Ragdoll_QuatConjugate(ref.q, conj);
        // The reference quaternions are of unit length only up to rounding, so exact equality
        // requires that the inverse show no rescaling by the measured length.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(inv[i], conj[i]) << rot.name;
        Ragdoll_QuatMul(ref.q, inv, product);
        EXPECT_NEAR(product[0], 0.0f, 1e-7) << rot.name;
        EXPECT_NEAR(product[1], 0.0f, 1e-7) << rot.name;
        EXPECT_NEAR(product[2], 0.0f, 1e-7) << rot.name;
        // The w component of q times its conjugate is |q|^2, which carries the rounding of
        // `ref.q`; the vector part is made of terms that cancel, hence its tighter tolerance
        // above.
        EXPECT_NEAR(product[3], 1.0f, 1e-6) << rot.name;
    }
}

// The point comes back unturned, scaled by |q|^2: the velocity estimate depends on exactly that.
TEST(RagdollQuat, PointRotateGivesItsPointBack)
{
    const float p[3] = {1.0f, 2.0f, 3.0f};
    for (const Rotation& rot : kRotations)
    {
        const Reference ref = reference(rot);
        float out[3];
        Ragdoll_QuatPointRotate(p, ref.q, out);
        // The allowance of 4e-6 covers |q|^2 missing 1 by float rounding, multiplied by a
        // component as large as 3.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(out[i], p[i], 1e-6f * 4) << rot.name << " component " << i;
    }
    // Lengths other than 1 make the factor visible: length 2 turns (1, 2, 3) into (4, 8, 12),
    // length 0.5 into (0.25, 0.5, 0.75), and the zero quaternion into the origin.
    const struct
    {
        const char* name;
        float q[4];
        float scale;
    } longer[] = {
        {"twice the identity", {0, 0, 0, 2}, 4.0f},
        {"half turn about z, half length", {0, 0, 0.5f, 0}, 0.25f},
        {"zero", {0, 0, 0, 0}, 0.0f},
    };
    for (const auto& c : longer)
    {
        float out[3];
        Ragdoll_QuatPointRotate(p, c.q, out);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(out[i], p[i] * c.scale) << c.name << " component " << i;
    }
}

TEST(RagdollQuat, MatrixToQuaternion)
{
    for (const Rotation& rot : kRotations)
    {
        const Reference ref = reference(rot);
        // The input is in the column convention, `ref.r` as it stands. This is the transpose of
        // what `Ragdoll_AnimMatToMat43` puts out, so feeding one routine's result to the other
        // needs a transpose in between.
        float m[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                m[i][j] = static_cast<float>(ref.r[i][j]);
        float q[4];
        Ragdoll_Mat33ToQuat(m, q);
        expect_same_rotation(q, ref.q, rot.fromMatrixTol, rot.name);
    }
    // The half turns take the branches led by their own axis, and come out exact.
    const struct
    {
        const char* name;
        float diagonal[3];
        float want[4];
    } halfTurns[] = {
        {"about x", {1, -1, -1}, {1, 0, 0, 0}},
        {"about y", {-1, 1, -1}, {0, 1, 0, 0}},
        {"about z", {-1, -1, 1}, {0, 0, 1, 0}},
        {"identity", {1, 1, 1}, {0, 0, 0, 1}},
    };
    // Here the sign counts as well, unlike in `expect_same_rotation`: the leading component has to
    // come out as +1. The identity row has a trace of 3 and covers the first branch.
    for (const auto& c : halfTurns)
    {
        const float m[3][3] = {{c.diagonal[0], 0, 0}, {0, c.diagonal[1], 0}, {0, 0, c.diagonal[2]}};
        float q[4];
        Ragdoll_Mat33ToQuat(m, q);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(q[i], c.want[i]) << c.name << " component " << i;
    }
}

// The axes of an entity's angles, transposed, give the entity's orientation: its bone matrix has those
// axes again as rows.
TEST(RagdollQuat, TransposedAxesOfAnglesGiveTheirOrientation)
{
    const float anglesList[][3] = {
        {0, 0, 0}, {0, 90, 0}, {30, -45, 10}, {-80, 170, -120}, {45, 135, 90}, {0, 180, 0}, {180, 0, 0},
    };
    for (const auto& angles : anglesList)
    {
        float axis[3][3], inv[3][3];
        AnglesToAxis(angles, axis);
        // `AnglesToAxis` stores the axes as rows and the conversion reads them as columns. Without
        // the transpose the quaternion would turn the other way, for instance by -90 degrees for a
        // yaw of 90.
        AxisTranspose(axis, inv);
        float q[4];
        Ragdoll_Mat33ToQuat(inv, q);
        float m[4][3];
        mat43_of(q, m);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(m[i][j], axis[i][j], 2e-6)
                    << "angles " << angles[0] << " " << angles[1] << " " << angles[2] << " row " << i;
    }
}

TEST(RagdollQuat, RotationVectorIsAxisTimesAngle)
{
    for (const Rotation& rot : kRotations)
    {
        const Reference ref = reference(rot);
        float v[3];
        Ragdoll_QuatToAxisAngle(ref.q, v);
        // At -75 degrees both sides agree although the signs are split differently: the routine
        // finds a positive angle about -n, the reference a negative angle about n, and the product
        // is the same vector.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(v[i], ref.n[i] * ref.theta, 2e-5) << rot.name << " component " << i;
    }
    // The last row shows that the sign of w matters: w = -0.7071 gives an angle of 2 acos(w) = 270
    // degrees, 4.712389 radians, about the reversed axis. At w = -1 the angle is a full turn but
    // the vector part is zero, so the result is zero too.
    const struct
    {
        const char* name;
        float q[4];
        float want[3];
    } cases[] = {
        {"identity", {0, 0, 0, 1}, {0, 0, 0}},
        // A normalised identity may come out a little long: the clamped arc cosine keeps it finite.
        {"identity a little long", {0, 0, 0, 1.0000001f}, {0, 0, 0}},
        {"identity negated", {0, 0, 0, -1}, {0, 0, 0}},
        {"below the threshold", {1e-7f, 0, 0, 1}, {0, 0, 0}},
        // Opposite sign: the same rotation the long way round.
        {"90 about z negated", {0, 0, -0.70710677f, -0.70710677f}, {0, 0, -4.712389f}},
    };
    for (const auto& c : cases)
    {
        float v[3];
        Ragdoll_QuatToAxisAngle(c.q, v);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(v[i], c.want[i], 2e-6) << c.name << " component " << i;
    }
}

TEST(RagdollQuat, LerpBlendsComponentsThenNormalises)
{
    const Reference z90 = reference({"90 about z", {0, 0, 1}, 90, 0});
    const Reference z45 = reference({"45 about z", {0, 0, 1}, 45, 0});
    const float identity[4] = {0, 0, 0, 1};
    const float longIdentity[4] = {0, 0, 0, 3};
    const float negIdentity[4] = {0, 0, 0, -1};
    const float longX[4] = {2, 0, 0, 0};
    // Half way between two unit quaternions the blend is the half angle by symmetry. The unequal
    // lengths show the order of steps: (2, 0, 0, 0) and (0, 0, 0, 3) average to (1, 0, 0, 1.5), of
    // length 1.8028, giving 0.5547 and 0.8321. Normalising the inputs first would give 0.7071
    // twice.
    const struct
    {
        const char* name;
        const float* a;
        const float* b;
        float t;
        float want[4];
    } cases[] = {
        {"t 0", z90.q, identity, 0.0f, {z90.q[0], z90.q[1], z90.q[2], z90.q[3]}},
        {"t 1", identity, z90.q, 1.0f, {z90.q[0], z90.q[1], z90.q[2], z90.q[3]}},
        {"half way is the half angle", identity, z90.q, 0.5f, {z45.q[0], z45.q[1], z45.q[2], z45.q[3]}},
        {"inputs need not be unit", longIdentity, longX, 0.5f, {0.5547002f, 0, 0, 0.8320503f}},
        // No sign alignment: a quaternion and its opposite blend through zero, which stays zero.
        {"opposites meet at zero", identity, negIdentity, 0.5f, {0, 0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        float out[4];
        Ragdoll_QuatLerp(c.a, c.b, c.t, out);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(out[i], c.want[i], 1e-6) << c.name << " component " << i;
    }
}

TEST(RagdollQuat, NormalizeInPlace)
{
    // Length 5, so the result is (0, 0.6, 0, 0.8).
    float q[4] = {0, 3, 0, 4};
    Ragdoll_QuatNormalize(q);
    EXPECT_FLOAT_EQ(q[1], 0.6f);
    EXPECT_FLOAT_EQ(q[3], 0.8f);
    // Zero has no direction and must stay zero. A plain division by its length would give NaN,
    // which fails the comparison.
    float zero[4] = {0, 0, 0, 0};
    Ragdoll_QuatNormalize(zero);
    for (const float c : zero)
        EXPECT_EQ(c, 0.0f);
}

// ---- the bone controller and the bone reads -------------------------------------------------------------

constexpr DObjAnimMat kUntouched = {{9, 9, 9, 9}, {9, 9, 9}, 9};

// True when all eight floats still hold the marker value 9. Expected results in the tables must
// therefore differ from the marker; their weights of 2, 0.5 and 8 already do.
bool untouched(const DObjAnimMat& m)
{
    for (int i = 0; i < 4; ++i)
        if (m.quat[i] != kUntouched.quat[i])
            return false;
    for (int i = 0; i < 3; ++i)
        if (m.trans[i] != kUntouched.trans[i])
            return false;
    return m.transWeight == kUntouched.transWeight;
}

// One simulated body in the pool, an animated object with its skeleton bound for the frame, and the client
// game and scene whose view offset the skeleton is relative to.
class RagdollPoseTest : public ::testing::Test
{
  protected:
    static constexpr int kHandle = 5;
    static constexpr int kSkelBones = 10;

    // Order matters: the globals are replaced before `reset`, which reads the client's skeleton
    // stamp, and the pool's body is copied before `reset` clears it.
    void SetUp() override
    {
        savedCg_ = cgArray;
        cgArray = cg_.get();
        savedClients_ = clients;
        clients = client_.get(); // its skeleton stamp
        // `cgArray` and `clients` now point at one element each, so 0 is the one index that stays
        // inside them.
        scene->dpvs.localClientNum = 0;
        body_ = Ragdoll_HandleBody(kHandle);
        savedBody_ = *body_;
        reset();
    }
    // Runs before the fixture's own members are destroyed, so the globals stop pointing at `cg_`
    // and `client_` before those are freed. The pool body outlives the test and gets its former
    // contents back.
    void TearDown() override
    {
        *body_ = savedBody_;
        cgArray = savedCg_;
        clients = savedClients_;
    }

    // Each case of a table starts from here.
    void reset()
    {
        setViewOffset(0, 0, 0);
        *body_ = RagdollBody{};
        body_->references = 1;
        body_->state = BS_RUNNING;
        // Buffer 1 rather than 0, so that code reading a fixed first buffer would miss the entries
        // a test fills in.
        body_->curOrientationBuffer = 1;
        for (DObjAnimMat& m : mats_)
            m = kUntouched;
        // Clearing the object also drops the bone claims kept in it. A claim left from the
        // previous row would make the controller skip that bone.
        obj_ = DObj_s{};
        obj_.numBones = kSkelBones;
        obj_.skel.mat = mats_;
        obj_.skel.timeStamp = CL_GetSkelTimeStamp();
        pose_ = cpose_t{};
        pose_.isRagdoll = true;
        pose_.ragdollHandle = kHandle;
    }

    void setViewOffset(float x, float y, float z)
    {
        cg_->refdef.viewOffset[0] = x;
        cg_->refdef.viewOffset[1] = y;
        cg_->refdef.viewOffset[2] = z;
    }
    // Looks up the current buffer at the time of the call, so entries have to be written after
    // `reset` has chosen the buffer.
    BoneOrientation& entry(int index) { return body_->boneOrientations[body_->curOrientationBuffer][index]; }
    void run()
    {
        // All 128 bits set: every bone is asked for, so a bone left alone was skipped for some
        // other reason.
        int partBits[4] = {-1, -1, -1, -1};
        Ragdoll_DoControllers(&pose_, &obj_, partBits);
    }

    TestScene scene_;
    std::unique_ptr<cg_s> cg_ = std::make_unique<cg_s>();
    cg_s* savedCg_ = nullptr;
    std::unique_ptr<clientActive_t> client_ = std::make_unique<clientActive_t>();
    clientActive_t* savedClients_ = nullptr;
    RagdollBody* body_ = nullptr;
    RagdollBody savedBody_{};
    // Has no initial value; `reset` fills it with the marker before a test looks at it.
    DObjAnimMat mats_[kSkelBones];
    DObj_s obj_{};
    cpose_t pose_{};
};

TEST_F(RagdollPoseTest, WritesOnlyARagdollWhoseBodyIsSimulatedOrIdle)
{
    // Each refused row spoils one condition and leaves the rest valid. With handle 0, for example,
    // the body at `kHandle` is still running and has a bone to write, so the handle alone must
    // stop the write.
    const struct
    {
        const char* name;
        bool isRagdoll;
        int handle;
        RagdollBodyState state;
        bool written;
    } cases[] = {
        {"not marked a ragdoll", false, kHandle, BS_RUNNING, false},
        {"handle 0", true, 0, BS_RUNNING, false},
        {"handle past the pool", true, RAGDOLL_MAX_BODIES + 1, BS_RUNNING, false},
        {"dead", true, kHandle, BS_DEAD, false},
        {"waiting for its object", true, kHandle, BS_DOBJ_WAIT, false},
        {"capturing its velocity", true, kHandle, BS_VELOCITY_CAPTURE, false},
        {"tunnel test", true, kHandle, BS_TUNNEL_TEST, true},
        {"running", true, kHandle, BS_RUNNING, true},
        {"idle", true, kHandle, BS_IDLE, true},
    };
    for (const auto& c : cases)
    {
        reset();
        body_->numBones = 1;
        body_->bones[0].animBones[0] = 2;
        entry(0) = BoneOrientation{{1, 2, 3}, 0, {0, 0, 0, 1}};
        // Set after `reset`, which would otherwise put back the valid pose and state.
        pose_.isRagdoll = c.isRagdoll;
        pose_.ragdollHandle = c.handle;
        body_->state = c.state;
        run();
        EXPECT_EQ(!untouched(mats_[2]), c.written) << c.name;
    }
}

TEST_F(RagdollPoseTest, AnObjectWithoutItsMatrixArrayIsLeftAlone)
{
    body_->numBones = 1;
    body_->bones[0].animBones[0] = 2;
    entry(0) = BoneOrientation{{1, 2, 3}, 0, {0, 0, 0, 1}};
    // The body, entry and pose stay valid, so the null array is the one thing that can stop the
    // write. The call must return without following it.
    obj_.skel.mat = nullptr;
    run();
    EXPECT_TRUE(untouched(mats_[2]));
}

TEST_F(RagdollPoseTest, SnapshotBecomesTheSkeletonBone)
{
    // The weight is 2 / |q|^2: length 1 gives 2, length 2 gives 0.5 and length 0.5 gives 8. The
    // zero quaternion would divide by zero, so it is replaced by the identity. The translation is
    // the world position less the view offset, as in 150 - 100 = 50.
    const struct
    {
        const char* name;
        float viewOffset[3];
        BoneOrientation snapshot;
        DObjAnimMat want;
    } cases[] = {
        {"a unit quaternion",
         {0, 0, 0},
         {{1, 2, 3}, 0, {0, 0, 0.6f, 0.8f}},
         {{0, 0, 0.6f, 0.8f}, {1, 2, 3}, 2}},
        {"the view offset comes off",
         {100, 0, 0},
         {{150, 0, 0}, 0, {0, 0, 0, 1}},
         {{0, 0, 0, 1}, {50, 0, 0}, 2}},
        {"every axis of the view offset",
         {10, -20, 30},
         {{0, 0, 0}, 0, {0, 0, 0, 1}},
         {{0, 0, 0, 1}, {-10, 20, -30}, 2}},
        {"the zero quaternion is the identity",
         {0, 0, 0},
         {{4, 5, 6}, 0, {0, 0, 0, 0}},
         {{0, 0, 0, 1}, {4, 5, 6}, 2}},
        // Not normalised: the weight carries the length.
        {"a long quaternion", {0, 0, 0}, {{0, 0, 0}, 0, {0, 0, 0, 2}}, {{0, 0, 0, 2}, {0, 0, 0}, 0.5f}},
        {"a short quaternion", {0, 0, 0}, {{0, 0, 0}, 0, {0.5f, 0, 0, 0}}, {{0.5f, 0, 0, 0}, {0, 0, 0}, 8}},
    };
    for (const auto& c : cases)
    {
        reset();
        setViewOffset(c.viewOffset[0], c.viewOffset[1], c.viewOffset[2]);
        body_->numBones = 1;
        body_->bones[0].animBones[0] = 3;
        entry(0) = c.snapshot;
        run();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(mats_[3].quat[i], c.want.quat[i]) << c.name << " quat " << i;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(mats_[3].trans[i], c.want.trans[i]) << c.name << " trans " << i;
        EXPECT_EQ(mats_[3].transWeight, c.want.transWeight) << c.name;
    }
}

// Bones take their own entries and the base-lerp bones the entries after the bones, from the current
// buffer; a bone the skeleton lacks and a bone an earlier controller claimed are left as they were.
TEST_F(RagdollPoseTest, EachSkeletonBoneTakesItsOwnSnapshotEntry)
{
    body_->numBones = 4;
    body_->bones[0].animBones[0] = 4;
    // A bone without a skeleton bone still uses up its entry: bone 2 reads entry 2, not entry 1.
    body_->bones[1].animBones[0] = RAGDOLL_NO_ANIM_BONE;
    body_->bones[2].animBones[0] = 0;
    body_->bones[3].animBones[0] = 6;
    // Lerp bone j reads entry numBones + j, so these three use entries 4, 5 and 6.
    body_->numLerpBones = 3;
    body_->lerpBones[0].animBone = 7;
    body_->lerpBones[1].animBone = 9;
    body_->lerpBones[2].animBone = 200; // beyond the skeleton
    // The x coordinate carries the entry's index, so each written bone shows where its data came
    // from. The other buffer gets -1, which matches no expected value.
    for (int e = 0; e < 7; ++e)
    {
        entry(e) = BoneOrientation{{float(e), 0, 0}, 0, {0, 0, 0, 1}};
        body_->boneOrientations[1 - body_->curOrientationBuffer][e] =
            BoneOrientation{{-1, -1, -1}, 0, {0, 0, 0, 1}};
    }
    int earlier[4] = {-1, -1, -1, -1};
    // Claims skeleton bone 6 ahead of the controller. If the claim failed, the check on bone 6
    // below would mean nothing, so the test stops here.
    ASSERT_TRUE(DObjSetSkelRotTransIndex(&obj_, earlier, 6));
    run();

    const struct
    {
        // All ten skeleton bones are listed, so a write to a wrong bone shows up as well as a
        // missing one.
        int skelBone;
        int entry; // -1: untouched
    } want[] = {{0, 2}, {1, -1}, {2, -1}, {3, -1}, {4, 0}, {5, -1}, {6, -1}, {7, 4}, {8, -1}, {9, 5}};
    for (const auto& w : want)
    {
        if (w.entry < 0)
        {
            EXPECT_TRUE(untouched(mats_[w.skelBone])) << "skeleton bone " << w.skelBone;
            continue;
        }
        EXPECT_EQ(mats_[w.skelBone].trans[0], float(w.entry)) << "skeleton bone " << w.skelBone;
        EXPECT_EQ(mats_[w.skelBone].transWeight, 2.0f) << "skeleton bone " << w.skelBone;
    }
}

TEST_F(RagdollPoseTest, WorldBoneReadAddsTheViewOffsetAndKeepsTheQuaternion)
{
    setViewOffset(100, 200, 300);
    obj_.skel.partBits.skel[0] = -1; // every bone computed this frame
    mats_[3] = DObjAnimMat{{0, 0, 0, 3}, {5, 6, 7}, 2.0f / 9};
    // Compares addresses: the caller gets a pointer into the skeleton's own array, not a copy.
    EXPECT_EQ(Ragdoll_GetDObjLocalBoneMatrix(&pose_, &obj_, 3), &mats_[3]);

    float origin[3], quat[4];
    ASSERT_TRUE(Ragdoll_GetDObjWorldBoneOriginQuat(7, &pose_, &obj_, 3, origin, quat));
    EXPECT_EQ(origin[0], 105.0f);
    EXPECT_EQ(origin[1], 206.0f);
    EXPECT_EQ(origin[2], 307.0f);
    EXPECT_EQ(quat[3], 3.0f); // as stored, not normalised

    float untouchedOrigin[3] = {1, 2, 3};
    // `kSkelBones` is one past the last bone. The read must refuse it and leave the caller's
    // origin as it was.
    EXPECT_FALSE(Ragdoll_GetDObjWorldBoneOriginQuat(0, &pose_, &obj_, kSkelBones, untouchedOrigin, quat));
    EXPECT_EQ(untouchedOrigin[0], 1.0f);
    EXPECT_EQ(Ragdoll_GetDObjLocalBoneMatrix(&pose_, &obj_, -1), nullptr);

    // What the controller writes, the read gives back.
    body_->numBones = 1;
    body_->bones[0].animBones[0] = 1;
    // With the offset still at (100, 200, 300), the controller stores (50, -220.5, -299.75) and
    // the read adds the offset again; these sums are exact in float. Had nothing been written, the
    // marker would read back as x = 109.
    entry(0) = BoneOrientation{{150, -20.5f, 0.25f}, 0, {0, 0.6f, 0, 0.8f}};
    run();
    ASSERT_TRUE(Ragdoll_GetDObjWorldBoneOriginQuat(0, &pose_, &obj_, 1, origin, quat));
    EXPECT_EQ(origin[0], 150.0f);
    EXPECT_EQ(origin[1], -20.5f);
    EXPECT_EQ(origin[2], 0.25f);
    EXPECT_EQ(quat[1], 0.6f);
}

// The base pose placed at the entity against the entity's axes applied to the bone's base matrix.
TEST_F(RagdollPoseTest, BasePoseIsPlacedAtTheEntity)
{
    const struct
    {
        const char* name;
        float origin[3];
        float angles[3];
        float baseTrans[3];
        Rotation baseRotation;
    } cases[] = {
        {"yaw 90", {10, 20, 30}, {0, 90, 0}, {10, 0, 0}, {"identity", {0, 0, 1}, 0}},
        {"pitch, yaw and roll", {-5, 0, 2}, {30, -45, 10}, {1, 2, 3}, {"90 about x", {1, 0, 0}, 90}},
        {"turned round", {0, 0, 0}, {0, 180, 0}, {0, 4, -1}, {"135 about (-3, 1, 4)", {-3, 1, 4}, 135}},
        {"steep",
         {100, -100, 50},
         {-80, 170, -120},
         {-7, 0.5f, 12},
         {"-75 about (1, 2, -2)", {1, 2, -2}, -75}},
    };
    // The model and its arrays are locals that `obj_` points to. Calling `reset` inside the loop
    // would clear `obj_.models` and leave no base pose to read.
    XModel model{};
    // Index 2 is the one that gets filled, so no other bone may be asked for here.
    DObjAnimMat baseMat[3];
    XModel* models[2] = {&model, nullptr};
    model.numBones = 3;
    model.baseMat = baseMat;
    obj_.models = models;
    obj_.numModels = 1;
    for (const auto& c : cases)
    {
        const Reference base = reference(c.baseRotation);
        baseMat[2] = DObjAnimMat{{base.q[0], base.q[1], base.q[2], base.q[3]},
                                 {c.baseTrans[0], c.baseTrans[1], c.baseTrans[2]},
                                 2};
        for (int i = 0; i < 3; ++i)
        {
            pose_.origin[i] = c.origin[i];
            pose_.angles[i] = c.angles[i];
        }
        float axis[3][3];
        AnglesToAxis(c.angles, axis);

        float invAxis[3][3];
        // Reads the angles from `pose_`, so it has to follow the loop that sets them.
        Ragdoll_PoseInvAxis(&pose_, invAxis);
        float origin[3], originOnly[3], quat[4];
        ASSERT_TRUE(Ragdoll_GetDObjBaseBoneOriginQuat(&obj_, pose_.origin, invAxis, 2, origin, quat));
        ASSERT_TRUE(Ragdoll_GetDObjBaseBoneOrigin(&obj_, pose_.origin, invAxis, 2, originOnly));

        for (int j = 0; j < 3; ++j)
        {
            // For yaw 90 the entity's first axis is (0, 1, 0), so a base translation of (10, 0, 0)
            // at (10, 20, 30) lands on (10, 30, 30).
            const double want = c.origin[j] + double(c.baseTrans[0]) * axis[0][j] +
                                double(c.baseTrans[1]) * axis[1][j] + double(c.baseTrans[2]) * axis[2][j];
            EXPECT_NEAR(origin[j], want, 2e-5) << c.name << " origin " << j;
            // The variant without a quaternion must agree to the last bit, not just within the
            // tolerance.
            EXPECT_EQ(originOnly[j], origin[j]) << c.name << " origin " << j;
        }
        // Row convention: the bone's matrix, then the entity's axes.
        float m[4][3];
        mat43_of(quat, m);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
            {
                double want = 0;
                for (int k = 0; k < 3; ++k)
                    want += base.r[k][i] * axis[k][j];
                EXPECT_NEAR(m[i][j], want, 4e-6) << c.name << " row " << i << " column " << j;
            }
    }
}
} // namespace
