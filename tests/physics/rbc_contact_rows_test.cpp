// The contact rows: a box on the environment's ground with hand-made contact point infos, set up by the
// contact constraint for one sub-step and run through the prologs and relaxation steps the driver runs.
// Gaps, penetrations, bounces, the Coulomb bound and the friction direction are checked on what the rows
// make of the bodies' velocities.
#include "physics/phys_solver.h"
#include "physics/physics_system.h"
#include "physics/rbc_contact.h"
#include "physics/rigid_body.h"
#include "support/phys_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <new>
#include <vector>

namespace
{
using math::Dir3;

constexpr float kStep = 1.0f / 60.0f;
constexpr int kVisit = 7;
const Dir3 kDown(0.0f, -1.0f, 0.0f); // from the box toward the ground

struct InfoParams
{
    Dir3 normal = kDown;
    float gap = 0.0f; // negative: penetration
    float mu = 0.5f;
    float bounce = 0.0f;
    float max_restitution_vel = 0.0f;
};

// A box of side 10 at the origin over the environment body, one contact constraint between them, and the
// rows' heap over a block of its own, so that the address checker sees a row written past its end.
class ContactRows : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        box_ = world_.box(2.0f, Dir3(10.0f, 10.0f, 10.0f), Dir3(0.0f, 0.0f, 0.0f), Dir3(0.0f, -10.0f, 0.0f));
        ASSERT_NE(box_, nullptr);
        env_ = phys_sys::get_environment_rigid_body();
        rbc_ = phys_sys::create_rbc_contact(box_, env_, 0);
        ASSERT_NE(rbc_, nullptr);
    }
    void TearDown() override
    {
        box_->m_node = nullptr;
        FreeRows();
    }
    void FreeRows()
    {
        if (rows_)
            ::operator delete (rows_, std::align_val_t{16});
        rows_ = nullptr;
    }

    // Points given in the box's axes; each one's ground point lies gap along the normal beyond it.
    contact_point_info* AddInfo(std::initializer_list<Dir3> points, const InfoParams& p = {})
    {
        contact_point_info* cpi = contact_point_info::create_cpi(static_cast<int>(points.size()),
                                                                 contact_point_info::get_cpi_allocater());
        if (!cpi)
            return nullptr;
        cpi->m_normal = p.normal;
        cpi->m_contact_rigid_body_vel = math::Dir3_Zero();
        cpi->m_fric_coef = p.mu;
        cpi->m_bounce_coef = p.bounce;
        cpi->m_max_restitution_vel = p.max_restitution_vel;
        cpi->m_next_link = nullptr;
        cpi->m_rb2_entity = nullptr;
        cpi->m_translation_lambda = 1.0f;
        int i = 0;
        for (const Dir3& r : points)
        {
            cpi->m_list_b1_r_loc[i] = r;
            cpi->m_list_b2_r_loc[i] = toDir3(box_->m_mat.w) + r + p.normal * p.gap;
            pulse_sum_cache_reset(cpi->m_list_pulse_sum_cache_info[i].m_ps_cache_list, 3);
            ++i;
        }
        rbc_->m_list_contact_point_info_buffer_1.push_front(cpi);
        return cpi;
    }

    // The box's node, then the contact's rows over row_bytes of their own.
    void SetUpRows(float delta_t, int row_bytes = 16384)
    {
        psys_.m_list_pulse_sum_node.remove_all();
        psys_.m_list_pulse_sum_contact.remove_all();
        psys_.m_solver_memory_allocater.set(node_block_, sizeof(node_block_));
        pulse_sum_node* node = psys_.create_pulse_sum_node();
        ASSERT_NE(node, nullptr);
        rbint::setup_constraint(box_, node);
        node->t_vel = math::Dir3_Zero();
        node->a_vel = math::Dir3_Zero();
        FreeRows();
        rows_ = static_cast<char*>(::operator new (static_cast<size_t>(row_bytes), std::align_val_t{16}));
        psys_.m_solver_memory_allocater.set(rows_, row_bytes);
        rbc_->setup_constraint(&psys_, delta_t);
    }

    std::vector<pulse_sum_contact::psc_cpi*> Points() const
    {
        std::vector<pulse_sum_contact::psc_cpi*> all;
        for (pulse_sum_contact* e = psys_.m_list_pulse_sum_contact.m_first; e; e = e->m_next_link)
            for (int i = 0; i < e->m_list_cpi_count; ++i)
                all.push_back(&e->m_list_cpi[i]);
        return all;
    }
    template <typename F> void ForEachPoint(F&& f)
    {
        for (pulse_sum_contact* e = psys_.m_list_pulse_sum_contact.m_first; e; e = e->m_next_link)
            for (int i = 0; i < e->m_list_cpi_count; ++i)
                f(e, &e->m_list_cpi[i]);
    }
    void Prolog(float delta_t)
    {
        ForEachPoint([&](pulse_sum_contact* e, pulse_sum_contact::psc_cpi* c)
                     { c->SOLVER_solver_prolog(e, kVisit, delta_t); });
    }
    void Relax(int passes)
    {
        for (int pass = 0; pass < passes; ++pass)
        {
            float error_sq = 0.0f;
            ForEachPoint([&](pulse_sum_contact* e, pulse_sum_contact::psc_cpi* c)
                         { c->SOLVER_apply_relaxation(e, error_sq); });
        }
    }
    // Between the two phases the normal rows take their position correction.
    void StartPositionPhase()
    {
        ForEachPoint([](pulse_sum_contact*, pulse_sum_contact::psc_cpi* c)
                     { c->m_right_side.x += c->m_big_dirt; });
    }
    // The box point's approach speed toward the still ground once the node's changes are added.
    float ApproachSpeed(const pulse_sum_contact::psc_cpi& c, const Dir3& n = kDown) const
    {
        const pulse_sum_node* node = box_->m_node;
        const Dir3 v = (box_->m_t_vel + node->t_vel) + math::Cross(box_->m_a_vel + node->a_vel, c.m_b1_r);
        return math::Dot(v, n);
    }
    void SetVelocity(const Dir3& v)
    {
        box_->m_t_vel = v;
        box_->m_last_t_vel = v;
        box_->m_a_vel = math::Dir3_Zero();
        box_->m_last_a_vel = math::Dir3_Zero();
    }

    PhysTestWorld world_;
    rigid_body* box_ = nullptr;
    rigid_body* env_ = nullptr;
    rigid_body_constraint_contact* rbc_ = nullptr;
    pulse_sum_constraint_solver psys_{};
    alignas(16) unsigned char node_block_[1024];
    char* rows_ = nullptr;
};

const Dir3 kUnder(0.0f, -5.0f, 0.0f); // the middle of the box's bottom face

TEST_F(ContactRows, AGapAllowsAnApproachOfTheGapWithinTheSubStep)
{
    struct Case
    {
        float delta_t, gap, approach, expected;
    };
    const Case cases[] = {
        {kStep, 0.5f, 100.0f, 30.0f},          // 0.5 / (1/60)
        {1.0f / 480.0f, 0.5f, 400.0f, 120.0f}, // the sub-step is below 1/240: 0.5 * 240
        {kStep, 0.5f, 10.0f, 10.0f},           // slower than allowed: untouched
        {kStep, 0.0f, 20.0f, 0.0f},            // touching: no approach at all
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message()
                     << "dt " << c.delta_t << " gap " << c.gap << " approach " << c.approach);
        rbc_->m_list_contact_point_info_buffer_1.m_first = nullptr;
        AddInfo({kUnder}, InfoParams{kDown, c.gap});
        SetVelocity(Dir3(0.0f, -c.approach, 0.0f));
        SetUpRows(c.delta_t);
        std::vector<pulse_sum_contact::psc_cpi*> pts = Points();
        ASSERT_EQ(pts.size(), 1u);
        EXPECT_EQ(pts[0]->m_big_dirt, 0.0f);
        Prolog(c.delta_t);
        Relax(4);
        EXPECT_NEAR(ApproachSpeed(*pts[0]), c.expected, 1e-3f);
        // A gap adds nothing in the position phase.
        StartPositionPhase();
        Relax(4);
        EXPECT_NEAR(ApproachSpeed(*pts[0]), c.expected, 1e-3f);
    }
}

TEST_F(ContactRows, APenetrationIsPushedOutInThePositionPhaseOnlyAtMost170)
{
    struct Case
    {
        float delta_t, depth, separation;
    };
    const Case cases[] = {
        {kStep, 0.1f, 1.8f},         // 0.3 * 0.1 * 60
        {1.0f / 480.0f, 0.1f, 7.2f}, // 0.3 * 0.1 * 240
        {kStep, 20.0f, 170.0f},      // 360 capped
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "dt " << c.delta_t << " depth " << c.depth);
        rbc_->m_list_contact_point_info_buffer_1.m_first = nullptr;
        AddInfo({kUnder}, InfoParams{kDown, -c.depth});
        SetVelocity(math::Dir3_Zero());
        SetUpRows(c.delta_t);
        std::vector<pulse_sum_contact::psc_cpi*> pts = Points();
        ASSERT_EQ(pts.size(), 1u);
        EXPECT_EQ(pts[0]->m_right_side.x, 0.0f);
        Prolog(c.delta_t);
        Relax(4);
        EXPECT_NEAR(ApproachSpeed(*pts[0]), 0.0f, 1e-4f); // the velocity phase only stops the approach
        StartPositionPhase();
        Relax(4);
        EXPECT_NEAR(ApproachSpeed(*pts[0]), -c.separation, 1e-3f * c.separation);
    }
}

TEST_F(ContactRows, ABounceNeedsItsThresholdsAndReplacesOnlyASlowerCorrection)
{
    // Gravity 10: impacts not above 3 units/s do not bounce.
    struct Case
    {
        const char* name;
        float gap, approach, last_approach, bounce, cap;
        float right_side, big_dirt; // as set, before the prolog
    };
    const Case cases[] = {
        {"touching", 0.0f, 40.0f, 40.0f, 0.5f, 100.0f, -20.0f, 0.0f},
        {"capped", 0.0f, 40.0f, 40.0f, 0.5f, 8.0f, -8.0f, 0.0f},
        {"the faster of now and the sub-step's start", 0.0f, 10.0f, 40.0f, 0.5f, 100.0f, -20.0f, 0.0f},
        {"no coefficient", 0.0f, 40.0f, 40.0f, 1e-5f, 100.0f, 0.0f, 0.0f},
        {"no cap", 0.0f, 40.0f, 40.0f, 0.5f, 1e-5f, 0.0f, 0.0f},
        {"too slow for gravity", 0.0f, 3.0f, 3.0f, 0.5f, 100.0f, 0.0f, 0.0f},
        {"receding", 0.0f, -40.0f, -40.0f, 0.5f, 100.0f, 0.0f, 0.0f},
        {"a gap never bounces", 0.5f, 40.0f, 40.0f, 0.5f, 100.0f, 30.0f, 0.0f},
        {"faster than the correction", -0.05f, 40.0f, 40.0f, 0.5f, 100.0f, -20.0f, 0.0f},
        {"slower than the correction", -2.0f, 20.0f, 20.0f, 0.5f, 100.0f, 0.0f, -36.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        rbc_->m_list_contact_point_info_buffer_1.m_first = nullptr;
        AddInfo({kUnder}, InfoParams{kDown, c.gap, 0.5f, c.bounce, c.cap});
        SetVelocity(Dir3(0.0f, -c.approach, 0.0f));
        box_->m_last_t_vel = Dir3(0.0f, -c.last_approach, 0.0f);
        SetUpRows(kStep);
        std::vector<pulse_sum_contact::psc_cpi*> pts = Points();
        ASSERT_EQ(pts.size(), 1u);
        EXPECT_NEAR(pts[0]->m_right_side.x, c.right_side, 1e-4f);
        EXPECT_NEAR(pts[0]->m_big_dirt, c.big_dirt, 1e-4f);
    }

    // What the solve makes of a bounce: the point leaves at the bounce speed.
    rbc_->m_list_contact_point_info_buffer_1.m_first = nullptr;
    AddInfo({kUnder}, InfoParams{kDown, 0.0f, 0.5f, 0.5f, 100.0f});
    SetVelocity(Dir3(0.0f, -40.0f, 0.0f));
    SetUpRows(kStep);
    Prolog(kStep);
    Relax(4);
    EXPECT_NEAR(ApproachSpeed(*Points()[0]), -20.0f, 1e-3f);
}

TEST_F(ContactRows, FrictionStaysWithinMuTimesTheNormalImpulseAfterEveryStep)
{
    const Dir3 corners[] = {Dir3(-5.0f, -5.0f, -5.0f), Dir3(5.0f, -5.0f, -5.0f), Dir3(5.0f, -5.0f, 5.0f),
                            Dir3(-5.0f, -5.0f, 5.0f)};
    for (float mu : {0.0f, 0.5f, 1.2f})
    {
        SCOPED_TRACE(::testing::Message() << "mu " << mu);
        rbc_->m_list_contact_point_info_buffer_1.m_first = nullptr;
        contact_point_info* cpi =
            AddInfo({corners[0], corners[1], corners[2], corners[3]}, InfoParams{kDown, -0.2f, mu});
        ASSERT_NE(cpi, nullptr);
        // Warm starts far outside the bound, one of them pulling.
        const float warm[4][2] = {{-300.0f, 5000.0f}, {-10.0f, -5000.0f}, {40.0f, 300.0f}, {-1.0f, 0.0f}};
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 2; ++k)
            {
                cpi->m_list_pulse_sum_cache_info[i].m_ps_cache_list[k].m_visit_key = kVisit;
                cpi->m_list_pulse_sum_cache_info[i].m_ps_cache_list[k].m_pulse_sum = warm[i][k];
            }
        SetVelocity(Dir3(60.0f, -25.0f, 10.0f));
        box_->m_a_vel = Dir3(0.3f, 1.0f, -0.2f);
        SetUpRows(kStep);

        auto within = [&](const char* when)
        {
            for (pulse_sum_contact::psc_cpi* c : Points())
            {
                EXPECT_LE(c->m_pulse_sum.x, 0.0f) << when;
                EXPECT_LE(std::fabs(c->m_pulse_sum.y), -mu * c->m_pulse_sum.x) << when;
            }
        };
        Prolog(kStep);
        within("prolog");
        for (int pass = 0; pass < 6; ++pass)
        {
            float error_sq = 0.0f;
            ForEachPoint(
                [&](pulse_sum_contact* e, pulse_sum_contact::psc_cpi* c)
                {
                    c->SOLVER_apply_relaxation(e, error_sq);
                    within("relaxation");
                });
        }
        StartPositionPhase();
        Relax(3);
        within("position phase");
    }
}

TEST_F(ContactRows, FrictionDirectionFollowsTheSlideThenThePushThenAFixedPerpendicular)
{
    struct Case
    {
        const char* name;
        Dir3 normal, point, velocity, expected;
    };
    const Case cases[] = {
        {"sliding", kDown, kUnder, Dir3(3.0f, -1.0f, 4.0f), Dir3(0.6f, 0.0f, 0.8f)},
        // At rest, off the middle: a push along the normal turns the box and slides the point inward.
        {"the push's slide", kDown, Dir3(3.0f, -5.0f, 0.0f), math::Dir3_Zero(), Dir3(-1.0f, 0.0f, 0.0f)},
        {"n x X", kDown, kUnder, math::Dir3_Zero(), Dir3(0.0f, 0.0f, 1.0f)},
        {"n x Y when n is X", Dir3(1.0f, 0.0f, 0.0f), Dir3(5.0f, 0.0f, 0.0f), math::Dir3_Zero(),
         Dir3(0.0f, 0.0f, 1.0f)},
        {"a slide below 1e-4 is rest", kDown, kUnder, Dir3(5e-5f, 0.0f, 0.0f), Dir3(0.0f, 0.0f, 1.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        rbc_->m_list_contact_point_info_buffer_1.m_first = nullptr;
        AddInfo({c.point}, InfoParams{c.normal});
        SetVelocity(c.velocity);
        SetUpRows(kStep);
        std::vector<pulse_sum_contact::psc_cpi*> pts = Points();
        ASSERT_EQ(pts.size(), 1u);
        const Dir3 f = pts[0]->m_ud_f1;
        EXPECT_NEAR(f.v.x, c.expected.v.x, 1e-6f);
        EXPECT_NEAR(f.v.y, c.expected.v.y, 1e-6f);
        EXPECT_NEAR(f.v.z, c.expected.v.z, 1e-6f);
    }
}

// The slide's length is the one-step root of its squared length, one unit in the last place below 7 for a
// slide of 7: the friction direction is the slide over that length.
TEST_F(ContactRows, TheFrictionDirectionIsTheSlideOverItsOneStepLength)
{
    AddInfo({kUnder}, InfoParams{kDown});
    SetVelocity(Dir3(7.0f, -1.0f, 0.0f));
    SetUpRows(kStep);
    std::vector<pulse_sum_contact::psc_cpi*> pts = Points();
    ASSERT_EQ(pts.size(), 1u);
    ASSERT_NE(phys_sqrt(49.0f), 7.0f);
    EXPECT_EQ(pts[0]->m_ud_f1.v.x, 7.0f / phys_sqrt(49.0f));
}

TEST_F(ContactRows, APullingNormalImpulseIsCutToZero)
{
    struct Case
    {
        const char* name;
        float warm_normal; // per unit time, for this visit
        float approach;
    };
    const Case cases[] = {
        {"a pulling warm start", 600.0f, 0.0f},
        {"a receding box", 0.0f, -30.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        rbc_->m_list_contact_point_info_buffer_1.m_first = nullptr;
        contact_point_info* cpi = AddInfo({kUnder}, InfoParams{kDown, 0.0f, 0.5f});
        pulse_sum_cache* cache = cpi->m_list_pulse_sum_cache_info[0].m_ps_cache_list;
        cache[0] = {kVisit, c.warm_normal};
        cache[1] = {kVisit, 100.0f};
        SetVelocity(Dir3(0.0f, -c.approach, 0.0f));
        SetUpRows(kStep);
        pulse_sum_contact::psc_cpi* p = Points()[0];
        Prolog(kStep);
        Relax(3);
        EXPECT_EQ(p->m_pulse_sum.x, 0.0f);
        EXPECT_EQ(p->m_pulse_sum.y, 0.0f);
        EXPECT_NEAR(ApproachSpeed(*p), c.approach, 1e-4f); // nothing pulls the box back
    }
}

TEST_F(ContactRows, AResolvedSubStepKeepsTheBoxsWeightForTheNextVisit)
{
    // Resting on one point under its middle: the sub-step's gravity is taken out entirely by the normal
    // impulse, which the store keeps per unit time (-m g) under the next visit's key.
    contact_point_info* cpi = AddInfo({kUnder});
    SetVelocity(math::Dir3_Zero());
    SetUpRows(kStep);
    psys_.m_si = solver_info{kVisit, kVisit + 1, 8, 4, PSC_MAX_VEL_ERROR_SQ, PSC_MAX_VEL_POS_ERROR_SQ, kStep};
    psys_.solve_constraints();
    const pulse_sum_cache* cache = cpi->m_list_pulse_sum_cache_info[0].m_ps_cache_list;
    EXPECT_EQ(cache[0].m_visit_key, kVisit + 1);
    EXPECT_NEAR(cache[0].m_pulse_sum, -2.0f * 10.0f, 1e-3f);
    EXPECT_EQ(cache[1].m_visit_key, kVisit + 1);
    EXPECT_EQ(cache[1].m_pulse_sum, 0.0f);
    EXPECT_NEAR(box_->m_t_vel.v.y, 0.0f, 1e-5f);
}

TEST_F(ContactRows, NearlyFullMemoryGivesRowsToTheInfosThatFit)
{
    // Newest first: four points, one point, four points. Room for the one-point entry only.
    AddInfo({kUnder, kUnder, kUnder, kUnder});
    contact_point_info* small = AddInfo({kUnder});
    AddInfo({kUnder, kUnder, kUnder, kUnder});
    const int room = static_cast<int>(sizeof(pulse_sum_contact) + 2 * sizeof(pulse_sum_contact::psc_cpi));
    SetUpRows(kStep, room);
    pulse_sum_contact* e = psys_.m_list_pulse_sum_contact.m_first;
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->m_next_link, nullptr);
    EXPECT_EQ(e->m_list_cpi_count, 1);
    EXPECT_EQ(e->m_list_cpi[0].m_pulse_sum_cache, small->m_list_pulse_sum_cache_info[0].m_ps_cache_list);
    EXPECT_EQ(psys_.m_list_pulse_sum_contact.m_last, e);

    // With room for all, all three in list order.
    SetUpRows(kStep);
    int counts[3] = {};
    int n = 0;
    for (pulse_sum_contact* x = psys_.m_list_pulse_sum_contact.m_first; x; x = x->m_next_link)
        if (n < 3)
            counts[n++] = x->m_list_cpi_count;
    EXPECT_EQ(n, 3);
    EXPECT_EQ(counts[0], 4);
    EXPECT_EQ(counts[1], 1);
    EXPECT_EQ(counts[2], 4);
}
} // namespace
