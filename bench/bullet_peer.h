// What the physics benchmarks that run a scene on ours and on Bullet share: the conversion of Bullet's
// copy to metres, a body's pose and a run's outcome, the checked run that counts each step's allocations
// and finds the frame from which every body rests, and the reading of Bullet's bodies.
#pragma once

#include "alloc_count.h"

#include "physics/phys_math.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <vector>

namespace bullet_peer
{
constexpr double METRES_PER_UNIT = 0.0254; // Bullet's copy of every length (a unit is an inch)

inline btScalar M(float units)
{
    return static_cast<btScalar>(units * METRES_PER_UNIT);
}
inline float Units(btScalar metres)
{
    return static_cast<float>(metres / METRES_PER_UNIT);
}

struct Pose
{
    math::Dir3 pos;
    math::Dir3 up; // the body's z axis
};

struct Outcome
{
    std::vector<Pose> poses;
    bool all_asleep = false;
    int rest_frame = -1; // the first frame from which every body slept to the run's end
    long long allocations = 0;
};

inline float Horizontal(const math::Dir3& d)
{
    return std::sqrt(d.v.x * d.v.x + d.v.y * d.v.y);
}

// Runs a side frame by frame, counting the allocations of its steps only.
template <typename Side> Outcome CheckedRun(Side& side, int frames)
{
    Outcome out;
    g_allocations = 0;
    for (int f = 0; f < frames; ++f)
    {
        g_counting = true;
        side.Step();
        g_counting = false;
        const bool asleep = side.AllAsleep();
        if (!asleep)
            out.rest_frame = -1;
        else if (out.rest_frame < 0)
            out.rest_frame = f + 1;
    }
    g_counting = false;
    out.allocations = g_allocations;
    out.all_asleep = side.AllAsleep();
    out.poses = side.Poses();
    return out;
}

// Bullet's bodies at rest: put to sleep, or, with its sleeping off, past its rest time.
inline bool AllAsleep(const std::vector<btRigidBody*>& moving, bool sleeps)
{
    for (const btRigidBody* b : moving)
        if (sleeps ? b->isActive() : !(b->getDeactivationTime() > gDeactivationTime))
            return false;
    return true;
}

inline std::vector<Pose> Poses(const std::vector<btRigidBody*>& moving)
{
    std::vector<Pose> out;
    for (const btRigidBody* b : moving)
    {
        const btTransform& t = b->getWorldTransform();
        const btVector3 z = t.getBasis().getColumn(2);
        out.push_back(Pose{math::Dir3(Units(t.getOrigin().x()), Units(t.getOrigin().y()), Units(t.getOrigin().z())),
                           math::Dir3(static_cast<float>(z.x()), static_cast<float>(z.y()),
                                      static_cast<float>(z.z()))});
    }
    return out;
}
} // namespace bullet_peer
