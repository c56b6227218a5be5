// The collision shapes' queries: supports, centres, feature points and bounds of each class.
#include "game_physics/phys_geom.h"

#include "physics/phys_contact_manifold.h"

const math::Dir3 g_phys_vec3_box_sgn[8] = {
    Float4{1.0f, 1.0f, 1.0f, 0.0f},   Float4{1.0f, 1.0f, -1.0f, 0.0f},  Float4{1.0f, -1.0f, 1.0f, 0.0f},
    Float4{1.0f, -1.0f, -1.0f, 0.0f}, Float4{-1.0f, 1.0f, 1.0f, 0.0f},  Float4{-1.0f, 1.0f, -1.0f, 0.0f},
    Float4{-1.0f, -1.0f, 1.0f, 0.0f}, Float4{-1.0f, -1.0f, -1.0f, 0.0f},
};
