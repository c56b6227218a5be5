// The wheel constraint's collide segment and its ground contact, set each step by the broad phase's wheel
// rays or by the owner's own ground test.
#include "physics/rbc_wheel.h"

void rigid_body_constraint_wheel::get_wheel_collide_segment(const math::Mat43& chassis_mat, math::Dir3* top,
                                                            math::Dir3* bottom) const
{
    const math::Dir3 c = toDir3(toPosition3(m_b1_wheel_center_loc) * chassis_mat);
    const math::Dir3 d = m_b1_suspension_dir_loc * chassis_mat;
    const math::Dir3 reach = d * m_wheel_radius;
    *top = c - reach;
    *bottom = c + reach;
}

void rigid_body_constraint_wheel::set_no_collision()
{
    m_wheel_flags &= ~RBC_WHEEL_GROUNDED;
    b2 = nullptr;
}

void rigid_body_constraint_wheel::set_collision(rigid_body* hit_rb, const math::Dir3& hitp_loc,
                                                const math::Dir3& hitn_loc)
{
    m_wheel_flags |= RBC_WHEEL_GROUNDED;
    b2 = hit_rb;
    m_b2_hitp_loc = hitp_loc;
    m_b2_hitn_loc = hitn_loc;
}
