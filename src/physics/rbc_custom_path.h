// The path follower: b1 led along a path frame carried by a user body.
#pragma once

#include "physics/phys_constraint.h"
#include "physics/phys_math.h"

class user_rigid_body;

struct rigid_body_constraint_custom_path : rigid_body_constraint
{
    math::Mat43 m_path_mat;
    math::Dir3 b1_r_loc;
    user_rigid_body* m_urb;
    pulse_sum_cache m_list_psc[4]; // world x, world y, heading, tilt

    void setup_constraint(pulse_sum_constraint_solver* psys, float delta_t);
};
