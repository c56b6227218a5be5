// Body set-up, forces, the velocities between two poses, and the small body operations the step and the
// solver share.
#include "physics/rigid_body.h"

#include "physics/phys_check.h"
#include "physics/phys_rows.h"
#include "physics/physics_system.h"

#include <cmath>

namespace
{
// The longest sub-step a body accepts unless its owner says otherwise: 1/29.5 s.
constexpr float RB_DEFAULT_MAX_DELTA_T = 0.033898305f;
constexpr float RB_DEFAULT_MAX_AVEL = 1000.0f; // radians per second
// The rest test's first measure: far above its threshold, so a fresh body is never taken for resting.
constexpr float RB_DEFAULT_STABLE_TE = 1000.0f;
constexpr float RB_DEFAULT_GRAVITY_Y = -9.8f;
// A user body turns by whatever its dictator asks: the cap is no cap in practice.
constexpr float RB_USER_MAX_PREDICTION_ANGLE = 1000.0f;

// A reciprocal of these must be a usable mass or moment: NaN fails both comparisons.
bool rb_is_finite_positive(float x)
{
    return x > 0.0f && std::isfinite(x);
}

// The fourth lane carries no meaning and reaches no result, so only three are asked of the owner.
bool rb_is_finite(const math::Dir3& d)
{
    return std::isfinite(d.v.x) && std::isfinite(d.v.y) && std::isfinite(d.v.z);
}

bool rb_is_finite_positive(const math::Dir3& d)
{
    return rb_is_finite_positive(d.v.x) && rb_is_finite_positive(d.v.y) && rb_is_finite_positive(d.v.z);
}

bool rb_is_finite(const math::Mat43& m)
{
    return rb_is_finite(m.x) && rb_is_finite(m.y) && rb_is_finite(m.z) && rb_is_finite(toDir3(m.w));
}

bool rb_in_collision_phase()
{
    return g_physics_system && (g_physics_system->m_flags & PHYS_WORLD_FLAG_COLLISION);
}

// The predicted pose shared by both kinds of body: moved along the linear velocity and turned, body
// rotation first, by what the angular velocity makes of delta_t.
void rb_predict_col_mat(rigid_body* rb, float delta_t, float max_angle)
{
    rb->m_col_mat.w = rb->m_mat.w + delta_t * rb->m_t_vel;
    math::Mat43 rot;
    make_rotate(&rot, rb->m_a_vel, delta_t, max_angle);
    rb->m_col_mat.SetM33(toMat33(rb->m_mat) * toMat33(rot));
}
} // namespace

void rigid_body::set_mass(float mass)
{
    PHYS_CHECK(rb_is_finite_positive(mass), "rigid_body::set_mass", "the mass is not finite and positive");
    m_inv_mass = 1.0f / mass;
}

void rigid_body::set_inertia(const math::Dir3& inertia)
{
    PHYS_CHECK(rb_is_finite_positive(inertia), "rigid_body::set_inertia",
               "a moment is not finite and positive");
    m_inv_inertia = math::Inv(inertia);
}

void rigid_body::set(float mass, const math::Dir3& inertia, const math::Mat43& mat, const math::Dir3& t_vel,
                     const math::Dir3& a_vel, int stable_min_contact_count)
{
    PHYS_CHECK(rb_is_finite_positive(mass), "rigid_body::set", "the mass is not finite and positive");
    PHYS_CHECK(rb_is_finite_positive(inertia), "rigid_body::set", "a moment is not finite and positive");
    PHYS_CHECK(rb_is_finite(mat), "rigid_body::set", "the matrix is not finite");
    PHYS_CHECK(rb_is_finite(t_vel) && rb_is_finite(a_vel), "rigid_body::set", "a velocity is not finite");

    set_mass(mass);
    set_inertia(inertia);
    m_mat = mat;
    m_last_position = toDir3(m_mat.w);
    m_moved_vec = math::Dir3_Zero();
    m_smallest_lambda = 0.0f;

    m_t_vel = t_vel;
    m_a_vel = a_vel;
    m_last_t_vel = t_vel;
    m_last_a_vel = a_vel;
    m_stable_min_contact_count = stable_min_contact_count;
    m_force_sum = math::Dir3_Zero();
    m_torque_sum = math::Dir3_Zero();

    m_gravity_acc_vec = math::Dir3(0.0f, RB_DEFAULT_GRAVITY_Y, 0.0f);
    m_flags = 0;
    m_tick = 0;
    m_max_delta_t = RB_DEFAULT_MAX_DELTA_T;
    m_max_avel = RB_DEFAULT_MAX_AVEL;
    m_stable_energy_time = 0.0f;
    m_stable_te = RB_DEFAULT_STABLE_TE;

    // A body made by the owner's collision code joins the sub-step whose contacts are being gathered, so
    // that it is swept and solved with the others.
    if (rb_in_collision_phase())
    {
        rigid_body_predict(this, g_physics_system->m_outside_sub_delta_t);
        m_flags |= RB_FLAG_IN_STEP;
    }
    else
    {
        m_col_mat = mat;
    }
}

void rigid_body::add_force(const math::Dir3& force, const math::Dir3& point, float scale)
{
    m_force_sum += force;
    const math::Dir3 torque = math::Cross(point - toDir3(m_mat.w), force) * scale;
    m_torque_sum.v.x += torque.v.x;
    m_torque_sum.v.y += torque.v.y;
    m_torque_sum.v.z += torque.v.z;
}

void rigid_body::swap_last_position()
{
    const math::Dir3 current = toDir3(m_mat.w);
    m_mat.w = m_last_position;
    m_last_position = current;
}

void rigid_body::update_last_position()
{
    m_last_position += m_smallest_lambda * m_moved_vec;
}

void user_rigid_body::set(const math::Mat43* mat)
{
    m_mat = *mat;
    m_last_position = toDir3(m_mat.w);
    m_moved_vec = math::Dir3_Zero();
    m_smallest_lambda = 0.0f;
    m_inv_mass = 0.0f;
    m_inv_inertia = math::Dir3_Zero();
    m_t_vel = math::Dir3_Zero();
    m_a_vel = math::Dir3_Zero();
    m_last_t_vel = math::Dir3_Zero();
    m_last_a_vel = math::Dir3_Zero();
    m_gravity_acc_vec = math::Dir3_Zero();

    // The owner's matrix itself, so that moving it moves the body; the library only reads through it.
    m_dictator = mat;
    m_node = nullptr;
    m_max_delta_t = RB_DEFAULT_MAX_DELTA_T;
    m_flags = RB_FLAG_USER;

    if (rb_in_collision_phase())
    {
        user_rigid_body_predict(this, g_physics_system->m_outside_sub_delta_t);
        m_flags |= RB_FLAG_IN_STEP;
    }
    else
    {
        m_col_mat = *mat;
    }
}

void user_rigid_body::setPosition(const math::Mat43* mat)
{
    m_dictator_mat = *mat;
    m_dictator = &m_dictator_mat;
}

void environment_rigid_body::set()
{
    m_flags = RB_FLAG_ENVIRONMENT;
    m_inv_mass = 0.0f;
    m_inv_inertia = math::Dir3_Zero();
    m_mat = PHYS_IDENTITY_MATRIX;
    m_col_mat = PHYS_IDENTITY_MATRIX;
    m_last_position = toDir3(m_mat.w);
    m_moved_vec = math::Dir3_Zero();
    m_t_vel = math::Dir3_Zero();
    m_a_vel = math::Dir3_Zero();
    m_last_t_vel = math::Dir3_Zero();
    m_last_a_vel = math::Dir3_Zero();
    m_gravity_acc_vec = math::Dir3_Zero();
    m_smallest_lambda = 0.0f;
    m_node = nullptr;
    m_max_delta_t = RB_DEFAULT_MAX_DELTA_T;
}

void nuge::calc_box_inertia(const math::Dir3& d, math::Dir3* moments, float* volume)
{
    *volume = d.v.z * (d.v.x * d.v.y);
    const float k = d.v.z * ((0.083333336f * d.v.x) * d.v.y);
    const float x2 = d.v.x * d.v.x;
    const float y2 = d.v.y * d.v.y;
    const float z2 = d.v.z * d.v.z;
    *moments = math::Dir3(k * y2 + k * z2, k * x2 + k * z2, k * x2 + k * y2);
}

namespace
{
// asin of |x| <= 1 from two odd polynomials, the second about 1 through the half-angle identity; the error
// stays below what the angular velocities need.
float nuge_asin(float x)
{
    const float ax = std::fabs(x);
    float r;
    if (ax < 0.5f)
    {
        const float x2 = ax * ax;
        const float x3 = x2 * ax;
        const float x5 = x3 * x2;
        const float x7 = x5 * x2;
        r = ((0.0539812408f * x7 + 0.075f * x5) + 0.166666701f * x3) + ax;
    }
    else
    {
        const float y = phys_sqrt(std::fabs(0.5f * (1.0f - ax)));
        const float y2 = y * y;
        const float y3 = y2 * y;
        const float y5 = y3 * y2;
        const float y7 = y5 * y2;
        r = ((((-0.107962497f * y7 + -0.150000006f * y5) + -0.333333313f * y3) + -2.0f * y) + 1.57079601f);
    }
    return x < 0.0f ? -r : r;
}
} // namespace

void nuge::calc_velocities(const math::Mat43& mat0, const math::Mat43& mat1, float delta_t, math::Dir3* t_vel,
                           math::Dir3* a_vel)
{
    const float oo_delta_t = 1.0f / delta_t;

    // The rotation that, applied after mat0's, gives mat1's: transpose(R0) * R1.
    const math::Dir3* r0[3] = {&mat0.x, &mat0.y, &mat0.z};
    const math::Dir3* r1[3] = {&mat1.x, &mat1.y, &mat1.z};
    float m[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = ((*r0[0])[i] * (*r1[0])[j] + (*r0[1])[i] * (*r1[1])[j]) + (*r0[2])[i] * (*r1[2])[j];

    // To a quaternion, from the largest of the four candidates so that the root stays well away from 0.
    const float trace = m[2][2] + (m[0][0] + m[1][1]);
    math::Quaternion q;
    if (!(trace < -0.333332986f))
    {
        const float t = trace + 1.0f;
        q = math::Quaternion(m[2][1] - m[1][2], m[0][2] - m[2][0], m[1][0] - m[0][1], t) *
            (0.5f * math::RSqrt(t));
    }
    else if (m[0][0] < m[1][1] && m[2][2] < m[1][1])
    {
        const float t = ((m[1][1] - m[0][0]) - m[2][2]) + 1.0f;
        q = math::Quaternion(m[0][1] + m[1][0], t, m[2][1] + m[1][2], m[0][2] - m[2][0]) *
            (0.5f * math::RSqrt(t));
    }
    else if (m[0][0] >= m[1][1] && m[2][2] < m[0][0])
    {
        const float t = ((m[0][0] - m[1][1]) - m[2][2]) + 1.0f;
        q = math::Quaternion(t, m[1][0] + m[0][1], m[2][0] + m[0][2], m[2][1] - m[1][2]) *
            (0.5f * math::RSqrt(t));
    }
    else
    {
        const float t = ((m[2][2] - m[0][0]) - m[1][1]) + 1.0f;
        q = math::Quaternion(m[0][2] + m[2][0], m[2][1] + m[1][2], t, m[1][0] - m[0][1]) *
            (0.5f * math::RSqrt(t));
    }

    const float angle = 2.0f * (1.57079637f - nuge_asin(q.v.w));
    const math::Dir3 qvec(q.v.x, q.v.y, q.v.z);
    const float nqvec = phys_sqrt((q.v.x * q.v.x + q.v.y * q.v.y) + q.v.z * q.v.z);
    // The vector part points against the turn in this convention, hence the minus.
    if (nqvec > 0.0001f)
        *a_vel = qvec * (angle * (-oo_delta_t / nqvec));
    else
        *a_vel = math::Dir3_Zero();

    *t_vel = (mat1.w - mat0.w) * oo_delta_t;
}

void rbint::setup_constraint(rigid_body* rb, pulse_sum_node* node)
{
    // A node the scratch could not hold leaves the body fixed for the sub-step: no row reaches it.
    if (!node)
    {
        rb->m_node = nullptr;
        return;
    }
    const math::Dir3& ax = rb->m_mat.x;
    const math::Dir3& ay = rb->m_mat.y;
    const math::Dir3& az = rb->m_mat.z;
    const float ix = rb->m_inv_inertia.v.x;
    const float iy = rb->m_inv_inertia.v.y;
    const float iz = rb->m_inv_inertia.v.z;
    float* rows[3] = {&node->m_world_inv_inertia.x.x, &node->m_world_inv_inertia.y.x,
                      &node->m_world_inv_inertia.z.x};
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            rows[i][j] = (ix * (ax[i] * ax[j]) + iy * (ay[i] * ay[j])) + iz * (az[i] * az[j]);
        rows[i][3] = 0.0f;
    }
    node->m_rb = rb;
    node->m_inv_mass = rb->m_inv_mass;
    rb->m_node = node;
}

math::Dir3 rbint::inv_L(const rigid_body* rb, const math::Dir3& L, float dt)
{
    return dt * phys_multiply33(rb->m_node->m_world_inv_inertia, L);
}

void rbint::substep(user_rigid_body* urb, float dt)
{
    urb->m_mat.w += dt * urb->m_t_vel;
    const math::Dir3& w = urb->m_a_vel;
    const float s = phys_sqrt(math::AbsSquared(w));
    if (s < 0.00001f)
        return; // the identity turn: only the translation moves
    const math::Dir3 axis(w.v.x / s, w.v.y / s, w.v.z / s);
    float angle = s * dt;
    if (angle > RB_USER_MAX_PREDICTION_ANGLE)
        angle = RB_USER_MAX_PREDICTION_ANGLE;
    math::Mat43 inc;
    make_rotate(inc, axis, cosf(angle), sinf(angle));
    urb->m_mat.SetM33(toMat33(urb->m_mat) * toMat33(inc));
}

void rigid_body_predict(rigid_body* rb, float delta_t)
{
    rb_predict_col_mat(rb, delta_t, PHYS_MAX_PREDICTION_ANGLE);
    rb->m_moved_vec = toDir3(rb->m_col_mat.w) - rb->m_last_position;
    rb->m_smallest_lambda = 1.0f;
    rb->swap_last_position();
}

void user_rigid_body_predict(user_rigid_body* urb, float delta_t)
{
    rb_predict_col_mat(urb, delta_t, RB_USER_MAX_PREDICTION_ANGLE);
    urb->m_moved_vec = toDir3(urb->m_col_mat.w) - toDir3(urb->m_mat.w);
    urb->m_smallest_lambda = 0.0f;
}
