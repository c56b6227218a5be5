// What the physics benchmarks that run a scene on ours and on Bullet share: the conversion of Bullet's
// copy to metres, Bullet's solver made to stop by ours' rule, a body's pose and a run's outcome, the checked
// run that counts each step's allocations and finds the frame from which every body rests, and the reading
// of Bullet's bodies.
#pragma once

#include "alloc_count.h"

#include "physics/phys_math.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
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

// Ours' solver runs each partition's velocity pass until no row's velocity changes by more than
// 3.4 units/s in a pass (at most 9 passes: its 8 iterations and the pass that finds them settled) and its
// position pass until none changes by more than 17 units/s (at most 5: 4 and one); a pass measures a row's
// change as the row's own velocity change, units/s along a linear row, rad/s about an angular one. Bullet's
// sequential-impulse solver is made to stop by the same rule: every row solved through a wrapper that takes
// its velocity change (its impulse's change over its effective mass, turned into units/s where the row has
// a linear part), the velocity pass cut off at the same tolerance and count, and the split-impulse
// penetration pass, Bullet's position pass, at the position pass's. Each island is solved by itself
// (m_minimumSolverBatchSize 1), as ours solves each partition, so that one island's settling does not hold
// another's passes on. Neither then does more passes than the other's rule asks of the same scene.
constexpr int OUR_VELOCITY_PASSES = 8 + 1;
constexpr int OUR_POSITION_PASSES = 4 + 1;
constexpr float OUR_VELOCITY_TOLERANCE = 3.4f;  // units/s (rad/s about an angular row)
constexpr float OUR_POSITION_TOLERANCE = 17.0f; // units/s

class OursStoppingSolver : public btSequentialImpulseConstraintSolver
{
  public:
    OursStoppingSolver() { Measure(); }

    // Makes the world solve island by island, its split-impulse pass on.
    static void Configure(btContactSolverInfo* info)
    {
        info->m_splitImpulse = 1;
        info->m_minimumSolverBatchSize = 1;
        info->m_numIterations = OUR_VELOCITY_PASSES;
    }

    // The islands solved (those with rows) and the passes run.
    long long solves = 0, velocity_passes = 0, position_passes = 0;
    void PrintCounts(const char* solver) const
    {
        if (solves)
            std::printf(
                "  %s: %.2f velocity and %.2f position passes an island on average (at most %d and %d)\n",
                solver, static_cast<double>(velocity_passes) / static_cast<double>(solves),
                static_cast<double>(position_passes) / static_cast<double>(solves), OUR_VELOCITY_PASSES,
                OUR_POSITION_PASSES);
    }

  protected:
    // The set-up picks the row functions afresh for every solve; the measuring ones go in after it.
    btScalar solveGroupCacheFriendlySetup(btCollisionObject** bodies, int numBodies,
                                          btPersistentManifold** manifolds, int numManifolds,
                                          btTypedConstraint** constraints, int numConstraints,
                                          const btContactSolverInfo& info, btIDebugDraw* draw) override
    {
        const btScalar out = btSequentialImpulseConstraintSolver::solveGroupCacheFriendlySetup(
            bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, draw);
        Measure();
        return out;
    }

    btScalar solveGroupCacheFriendlyIterations(btCollisionObject** bodies, int numBodies,
                                               btPersistentManifold** manifolds, int numManifolds,
                                               btTypedConstraint** constraints, int numConstraints,
                                               const btContactSolverInfo& info, btIDebugDraw* draw) override
    {
        // An island without rows (a body touching nothing) has nothing to solve.
        if (m_tmpSolverContactConstraintPool.size() + m_tmpSolverNonContactConstraintPool.size() == 0)
            return 0.0f;
        ++solves;
        solveGroupCacheFriendlySplitImpulseIterations(bodies, numBodies, manifolds, numManifolds, constraints,
                                                      numConstraints, info, draw);
        const float tolerance = OUR_VELOCITY_TOLERANCE * OUR_VELOCITY_TOLERANCE;
        for (int pass = 0; pass < OUR_VELOCITY_PASSES; ++pass)
        {
            worst_ = 0.0f;
            solveSingleIteration(pass, bodies, numBodies, manifolds, numManifolds, constraints,
                                 numConstraints, info, draw);
            ++velocity_passes;
            if (worst_ <= tolerance)
                break;
        }
        return 0.0f;
    }

    void solveGroupCacheFriendlySplitImpulseIterations(btCollisionObject**, int, btPersistentManifold**, int,
                                                       btTypedConstraint**, int,
                                                       const btContactSolverInfo& info,
                                                       btIDebugDraw*) override
    {
        if (!info.m_splitImpulse)
            return;
        const float tolerance = OUR_POSITION_TOLERANCE * OUR_POSITION_TOLERANCE;
        const int rows = m_tmpSolverContactConstraintPool.size();
        for (int pass = 0; pass < OUR_POSITION_PASSES; ++pass)
        {
            float worst = 0.0f;
            for (int j = 0; j < rows; ++j)
            {
                const btSolverConstraint& c = m_tmpSolverContactConstraintPool[m_orderTmpConstraintPool[j]];
                const btScalar before = c.m_appliedPushImpulse;
                resolveSplitPenetrationImpulse(m_tmpSolverBodyPool[c.m_solverBodyIdA],
                                               m_tmpSolverBodyPool[c.m_solverBodyIdB], c);
                worst = std::max(worst, Change(c, static_cast<btScalar>(c.m_appliedPushImpulse) - before));
            }
            ++position_passes;
            if (worst <= tolerance)
                break;
        }
    }

  private:
    void Measure()
    {
        if (getActiveConstraintRowSolverGeneric() != MeasuredGeneric)
            generic_ = getActiveConstraintRowSolverGeneric();
        if (getActiveConstraintRowSolverLowerLimit() != MeasuredLowerLimit)
            lower_limit_ = getActiveConstraintRowSolverLowerLimit();
        setConstraintRowSolverGeneric(MeasuredGeneric);
        setConstraintRowSolverLowerLimit(MeasuredLowerLimit);
    }

    // The square of a row's velocity change for an impulse change, in units/s (rad/s for an angular row).
    static float Change(const btSolverConstraint& c, btScalar impulse)
    {
        if (c.m_jacDiagABInv == btScalar(0))
            return 0.0f;
        btScalar v = impulse / c.m_jacDiagABInv;
        if (c.m_contactNormal1.length2() > btScalar(0) || c.m_contactNormal2.length2() > btScalar(0))
            v /= static_cast<btScalar>(METRES_PER_UNIT);
        return static_cast<float>(v * v);
    }
    static btScalar MeasuredGeneric(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c)
    {
        const btScalar before = c.m_appliedImpulse;
        const btScalar out = generic_(a, b, c);
        worst_ = std::max(worst_, Change(c, static_cast<btScalar>(c.m_appliedImpulse) - before));
        return out;
    }
    static btScalar MeasuredLowerLimit(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c)
    {
        const btScalar before = c.m_appliedImpulse;
        const btScalar out = lower_limit_(a, b, c);
        worst_ = std::max(worst_, Change(c, static_cast<btScalar>(c.m_appliedImpulse) - before));
        return out;
    }

    // The row functions are plain function pointers: what they measure goes through these, one world
    // stepping at a time.
    static inline btSingleConstraintRowSolver generic_ = nullptr;
    static inline btSingleConstraintRowSolver lower_limit_ = nullptr;
    static inline float worst_ = 0.0f;
};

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
