// The ray-cast wheel: its set-up, its ground contact, and the rows it gives the solver each sub-step - a
// hard stop near the end of the suspension's travel, the spring-damper suspension, the tyre's side grip
// and, driving or braking, its forward row - then what the solve leaves for the owner to read.
#include "physics/rbc_wheel.h"

#include "physics/phys_check.h"
#include "physics/phys_rows.h"
#include "physics/phys_solver.h"
#include "physics/rigid_body.h"

#include <cmath>
#include <new>

namespace
{
using math::Cross;
using math::Dir3;
using math::Dot;

// Past the hard limit the position pass pushes back three tenths of the depth per sub-step, never faster
// than this.
constexpr float HARD_LIMIT_MAX_PUSH_OUT = 170.0f;
constexpr float HARD_LIMIT_PUSH_OUT_SHARE = 0.3f;
// A suspension this close to the ground normal's line leaves the axle as it is.
constexpr float AXLE_TILT_MIN_SQ = 0.00001f;
// A drive whose strength is this small (or not positive) gets a fixed soft floor instead.
constexpr float DRIVE_SOFTNESS_MIN = 0.000001f;
constexpr float DRIVE_SOFTNESS_FLOOR = 0.00001f;
// A target speed within this of zero may be pulled toward from either side.
constexpr float DRIVE_MIN_TARGET = 0.0001f;

bool has_node(const rigid_body* rb)
{
    return rb->m_node != nullptr;
}

const Dir3& origin(const math::Mat43& m)
{
    return toDir3(m.w);
}

// The wheel's geometry at one pose of the chassis and the ground body.
struct wheel_frame
{
    Dir3 s;  // suspension direction, toward the ground
    Dir3 r1; // arm from the chassis to the extended wheel's bottom
    Dir3 r2; // arm from the ground body to the hit point
    Dir3 d;  // the extended wheel's bottom less the hit point
};

wheel_frame frame_at(const rigid_body_constraint_wheel& w, const math::Mat43& m1, const math::Mat43& m2)
{
    wheel_frame f;
    f.s = w.m_b1_suspension_dir_loc * m1;
    const Dir3 c = w.m_b1_wheel_center_loc * m1;
    f.r1 = c + f.s * w.m_wheel_radius;
    f.r2 = w.m_b2_hitp_loc * m2;
    f.d = (origin(m1) + f.r1) - (origin(m2) + f.r2);
    return f;
}

// Room for one bare row from the solver's scratch: the chain solves it, no list does.
pulse_sum_normal* carve_bare_row(pulse_sum_constraint_solver* psys)
{
    pulse_sum_normal* row = psys->m_solver_memory_allocater.carve<pulse_sum_normal>(1, "pulse_sum_normal");
    if (!row)
        return nullptr;
    row->m_next_link = nullptr;
    return row;
}

void set_bounds(pulse_sum_normal* row, float lo, float hi)
{
    row->m_pulse_sum_min = lo;
    row->m_pulse_sum_max = hi;
}

// The side row bounded by its ratio of the suspension's impulse, as the solver recomputes it.
void side_rolling_free(pulse_sum_normal* side, pulse_sum_normal* suspension, float side_fric_k)
{
    side->m_flags |= PSN_FLAG_PARENT_BOUNDS;
    side->m_pulse_limit_ratio = side_fric_k;
    side->m_pulse_parent = suspension;
    set_bounds(side, 0.0f, 0.0f);
}

// The axle turned with the suspension onto the ground normal's line, as the wheel would stand on it.
Dir3 tilted_axle(const Dir3& axle, const Dir3& s, const Dir3& n)
{
    const Dir3 down = -n;
    const Dir3 x = Cross(s, down);
    const float sq = math::AbsSquared(x);
    if (sq < AXLE_TILT_MIN_SQ)
        return axle;
    const float sin_t = phys_sqrt(sq);
    const float cos_t = Dot(s, down);
    const float len = phys_sqrt(cos_t * cos_t + sin_t * sin_t);
    math::Mat43 turn;
    make_rotate(turn, x * (1.0f / sin_t), cos_t / len, sin_t / len);
    return axle * turn;
}
} // namespace

void rigid_body_constraint_wheel::set(const Dir3& b1_wheel_center_loc, const Dir3& b1_suspension_dir_loc,
                                      const Dir3& b1_wheel_axis_loc, float wheel_radius, float fwd_fric_k,
                                      float side_fric_k, float suspension_stiffness_k,
                                      float suspension_damp_k, float hard_limit_dist,
                                      float roll_stability_factor, float pitch_stability_factor)
{
    PHYS_CHECK(std::isfinite(wheel_radius) && wheel_radius > 0.0f, "rigid_body_constraint_wheel::set",
               "the wheel radius is not finite and positive");
    m_b1_wheel_center_loc = b1_wheel_center_loc;
    m_b1_suspension_dir_loc = b1_suspension_dir_loc;
    m_b1_wheel_axis_loc = b1_wheel_axis_loc;
    m_wheel_radius = wheel_radius;
    m_fwd_fric_k = fwd_fric_k;
    m_side_fric_k = side_fric_k;
    m_suspension_stiffness_k = suspension_stiffness_k;
    m_suspension_damp_k = suspension_damp_k;
    m_hard_limit_dist = hard_limit_dist;
    m_roll_stability_factor = roll_stability_factor;
    m_pitch_stability_factor = pitch_stability_factor;
    set_wheel_state_braking(0.0f);
    m_wheel_flags = 0;
    m_turning_radius_ratio_max_speed = 1.0f;
    m_turning_radius_ratio_accel = 1.0f;
    m_wheel_vel = 0.0f;
    m_wheel_fwd = 0.0f;
    m_wheel_pos = 0.0f;
    m_wheel_displaced_center_dist = 0.0f;
}

void rigid_body_constraint_wheel::set_wheel_state_accelerating(float desired_speed_k,
                                                               float acceleration_factor_k)
{
    m_desired_speed_k = desired_speed_k;
    m_acceleration_factor_k = acceleration_factor_k;
    m_wheel_state = RBC_WHEEL_STATE_ACCELERATING;
}

void rigid_body_constraint_wheel::get_wheel_state_accelerating(float& desired_speed_k,
                                                               float& acceleration_factor_k) const
{
    desired_speed_k = m_desired_speed_k;
    acceleration_factor_k = m_acceleration_factor_k;
}

void rigid_body_constraint_wheel::set_wheel_state_braking(float braking_factor_k)
{
    m_braking_factor_k = braking_factor_k;
    m_wheel_state = RBC_WHEEL_STATE_BRAKING;
}

void rigid_body_constraint_wheel::get_wheel_collide_segment(const math::Mat43& chassis_mat, Dir3* top,
                                                            Dir3* bottom) const
{
    const Dir3 c = toDir3(toPosition3(m_b1_wheel_center_loc) * chassis_mat);
    const Dir3 d = m_b1_suspension_dir_loc * chassis_mat;
    const Dir3 reach = d * m_wheel_radius;
    *top = c - reach;
    *bottom = c + reach;
}

void rigid_body_constraint_wheel::set_no_collision()
{
    m_wheel_flags &= ~RBC_WHEEL_GROUNDED;
    b2 = nullptr;
}

void rigid_body_constraint_wheel::set_collision(rigid_body* hit_rb, const Dir3& hitp_loc,
                                                const Dir3& hitn_loc)
{
    m_wheel_flags |= RBC_WHEEL_GROUNDED;
    b2 = hit_rb;
    m_b2_hitp_loc = hitp_loc;
    m_b2_hitn_loc = hitn_loc;
}

void rigid_body_constraint_wheel::do_collision(float)
{
    if (!(m_wheel_flags & RBC_WHEEL_GROUNDED) || b1 == nullptr || b2 == nullptr)
        return;
    const wheel_frame f = frame_at(*this, b1->m_col_mat, b2->m_col_mat);
    if (Dot(f.d, f.s) >= m_hard_limit_dist - RBC_WHEEL_HARD_LIMIT_MARGIN)
        m_wheel_flags |= RBC_WHEEL_NEAR_HARD_LIMIT;
    else
        m_wheel_flags &= ~RBC_WHEEL_NEAR_HARD_LIMIT;
}

void rigid_body_constraint_wheel::setup_constraint(pulse_sum_constraint_solver* psys, float delta_t)
{
    m_wheel_fwd = 0.0f;
    m_ps_suspension = nullptr;
    m_ps_side_fric = nullptr;
    m_ps_fwd_fric = nullptr;
    m_wheel_flags &= ~RBC_WHEEL_SLID;
    if (!(m_wheel_flags & RBC_WHEEL_GROUNDED) || b1 == nullptr || b2 == nullptr)
        return;
    // The rows trade sides themselves when the chassis is fixed; one side must move.
    if (!has_node(b1) && !has_node(b2))
        return;

    const float dt = delta_t;
    const wheel_frame f = frame_at(*this, b1->m_mat, b2->m_mat);
    const Dir3 n = m_b2_hitn_loc * b2->m_mat;
    const Dir3 down = -n;

    if (m_wheel_flags & RBC_WHEEL_NEAR_HARD_LIMIT)
    {
        pulse_sum_normal* stop = psys->create_pulse_sum<pulse_sum_normal>();
        if (stop)
        {
            // Inside the limit it only forbids closing faster than the gap allows; past it the position
            // pass pushes the chassis back out.
            stop->set(b1, f.r1 - f.s * m_hard_limit_dist, b2, f.r2, down, &m_ps_cache_list[0],
                      math::Dir3_Zero());
            set_bounds(stop, -PULSE_SUM_UNBOUNDED, 0.0f);
            stop->m_pulse_limit_ratio = 0.0f;
            stop->m_pulse_parent = nullptr;
            float v = -stop->get_pos() / kx_max(dt, MIN_NERP_DELTA_T);
            if (v < 0.0f)
            {
                v = HARD_LIMIT_PUSH_OUT_SHARE * v;
                if (v < -HARD_LIMIT_MAX_PUSH_OUT)
                    v = -HARD_LIMIT_MAX_PUSH_OUT;
            }
            if (v >= 0.0f)
            {
                stop->m_right_side = v;
                stop->m_big_dirt = 0.0f;
            }
            else
            {
                stop->m_right_side = 0.0f;
                stop->m_big_dirt = v;
            }
            stop->m_cfm = 0.0f;
        }
    }

    // Both anchors moved by the same vector onto the ground plane through the hit point: their difference
    // is still d.
    const Dir3 q = n * Dot(n, f.d);
    const Dir3 r1 = f.r1 - q;
    const Dir3 r2 = f.r2 - q;
    const Dir3 roll_offset = f.s * -m_roll_stability_factor;

    // Without the entry there is no load to bound the tyre's rows by: the wheel gives nothing more.
    pulse_sum_wheel* entry = psys->create_pulse_sum<pulse_sum_wheel>();
    if (!entry)
        return;
    entry->m_side = nullptr;
    entry->m_fwd = nullptr;
    pulse_sum_normal* suspension = &entry->m_suspension;
    m_ps_suspension = suspension;
    suspension->set(b1, r1, b2, r2, down, &m_ps_cache_list[1], roll_offset);
    set_bounds(suspension, -PULSE_SUM_UNBOUNDED, 0.0f);
    suspension->m_pulse_limit_ratio = 0.0f;
    suspension->m_pulse_parent = nullptr;
    float erp = 0.0f;
    float cfm = 0.0f;
    pulse_sum_calc_spring_params(m_suspension_stiffness_k, m_suspension_damp_k, dt, &erp, &cfm);
    suspension->m_cfm = cfm;
    suspension->m_right_side = -(erp / dt) * suspension->get_pos();
    suspension->m_big_dirt = 0.0f;
    suspension->m_denom += cfm;

    const Dir3 axle = tilted_axle(m_b1_wheel_axis_loc * b1->m_mat, f.s, n);
    const Dir3 rolling = Cross(axle, n);
    // The rows measure the chassis against the ground unless the chassis is the fixed side.
    const bool chassis_first = has_node(b1);
    const float along = Dot(suspension->get_relative_velocity(), rolling);
    m_wheel_vel = (chassis_first ? along : -along) / m_wheel_radius;

    pulse_sum_normal* side = carve_bare_row(psys);
    if (!side)
        return;
    entry->m_side = side;
    m_ps_side_fric = side;
    side->set(b1, r1, b2, r2, axle, &m_ps_cache_list[2], roll_offset);
    side->m_right_side = 0.0f;
    side->m_big_dirt = 0.0f;
    side->m_cfm = 0.0f;
    side->m_pulse_parent = nullptr;

    const bool accelerating = m_wheel_state == RBC_WHEEL_STATE_ACCELERATING;
    const bool rolling_free =
        (accelerating && m_acceleration_factor_k < RBC_WHEEL_MIN_DRIVE_FACTOR) ||
        (m_wheel_state == RBC_WHEEL_STATE_BRAKING && m_braking_factor_k < RBC_WHEEL_MIN_DRIVE_FACTOR);
    // A forward row that does not fit leaves the tyre rolling freely: an unbounded side row would grip
    // without the ellipse.
    pulse_sum_normal* fwd = rolling_free ? nullptr : carve_bare_row(psys);
    if (!fwd)
    {
        side_rolling_free(side, suspension, m_side_fric_k);
        return;
    }

    set_bounds(side, -PULSE_SUM_UNBOUNDED, PULSE_SUM_UNBOUNDED);
    entry->m_fwd = fwd;
    m_ps_fwd_fric = fwd;
    fwd->set(b1, r1, b2, r2, rolling, &m_ps_cache_list[3], f.s * -m_pitch_stability_factor);
    fwd->m_pulse_parent = nullptr;
    fwd->m_big_dirt = 0.0f;
    if (accelerating)
    {
        // A soft speed motor toward radius * w along the rolling direction, firmer the stronger the drive,
        // never pushing against the wanted direction.
        const float g = m_turning_radius_ratio_accel * m_acceleration_factor_k;
        const float w = m_turning_radius_ratio_max_speed * m_desired_speed_k;
        float sigma = dt * g / (m_wheel_radius * m_wheel_radius);
        if (sigma <= DRIVE_SOFTNESS_MIN)
            sigma = DRIVE_SOFTNESS_FLOOR;
        fwd->m_right_side = m_wheel_radius * w;
        fwd->m_cfm = 1.0f / sigma;
        fwd->m_denom += 1.0f / sigma;
        if (w > DRIVE_MIN_TARGET)
            set_bounds(fwd, 0.0f, PULSE_SUM_UNBOUNDED);
        else if (w < -DRIVE_MIN_TARGET)
            set_bounds(fwd, -PULSE_SUM_UNBOUNDED, 0.0f);
        else
            set_bounds(fwd, -PULSE_SUM_UNBOUNDED, PULSE_SUM_UNBOUNDED);
    }
    else
    {
        // The brake holds the rolling speed at zero with at most its factor of force.
        fwd->m_right_side = 0.0f;
        fwd->m_cfm = 0.0f;
        set_bounds(fwd, -dt * m_braking_factor_k, dt * m_braking_factor_k);
    }
    side->m_pulse_limit_ratio = m_side_fric_k;
    fwd->m_pulse_limit_ratio = m_fwd_fric_k;
    // The row's own direction is the rolling direction, turned round with the row when the chassis is the
    // fixed side: either way the response to its impulse.
    m_wheel_fwd = Dot(fwd->m_ud, fwd->get_relative_velocity_change_dir());
}

void rigid_body_constraint_wheel::epilog_vel_constraint(float delta_t)
{
    const float prev = m_wheel_displaced_center_dist;
    float v = 0.0f;
    if ((m_wheel_flags & RBC_WHEEL_GROUNDED) && b1 != nullptr && b2 != nullptr)
    {
        const wheel_frame f = frame_at(*this, b1->m_mat, b2->m_mat);
        v = Dot(f.d, f.s);
        if (v > m_hard_limit_dist)
            v = m_hard_limit_dist;
    }
    if (prev > v)
    {
        const float floor = prev - RBC_WHEEL_DISPLACEMENT_DROP_RATE * delta_t;
        if (v <= floor)
            v = floor;
    }
    m_wheel_displaced_center_dist = v;

    m_wheel_normal_force = m_ps_suspension ? m_ps_cache_list[1].m_pulse_sum : 0.0f;

    if (m_ps_side_fric)
    {
        if (m_ps_fwd_fric)
        {
            if (m_ps_fwd_fric->m_flags & PSN_FLAG_FRICTION_LIMIT)
                m_wheel_flags |= RBC_WHEEL_SLID;
            // Held back by the ellipse, a driven wheel spins faster than it rolls and a braked one slower.
            const float lambda = m_ps_fwd_fric->get_unclamped_pulse_sum();
            m_wheel_vel += m_wheel_fwd * lambda / m_wheel_radius;
        }
        else if (m_ps_side_fric->m_flags & PSN_FLAG_BOUNDED)
        {
            m_wheel_flags |= RBC_WHEEL_SLID;
        }
    }

    if (std::fabs(m_wheel_vel) > RBC_WHEEL_MIN_TURNING_SPIN)
        m_wheel_pos += delta_t * m_wheel_vel;
}
