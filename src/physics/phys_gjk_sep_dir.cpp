// The first guess of the least-deep direction of two overlapping cores: a coarse polytope of their
// Minkowski difference, sampled along an icosahedron's twelve vertex directions, and the inward normal of
// the face the origin is least deep behind.
#include "physics/phys_gjk.h"

#include "physics/physics_system.h"

// Opposite pairs: 0-3, 1-8, 2-7, 4-6, 5-9, 10-11; neighbours have dot product 1/sqrt(5).
constinit const math::Dir3 gjk_sep_dir::m_list_support_dir[12] = {
    math::Dir3(Float4{-0.515304029f, 0.445122987f, -0.732343972f, 0.0f}),
    math::Dir3(Float4{-0.222600996f, 0.275979012f, 0.93503201f, 0.0f}),
    math::Dir3(Float4{0.497602999f, 0.665552974f, -0.556263983f, 0.0f}),
    math::Dir3(Float4{0.515302002f, -0.445124f, 0.732343972f, 0.0f}),
    math::Dir3(Float4{-0.960413992f, 0.204353005f, 0.189327002f, 0.0f}),
    math::Dir3(Float4{-0.678502023f, -0.561016023f, -0.474231005f, 0.0f}),
    math::Dir3(Float4{0.960413992f, -0.204353005f, -0.189327002f, 0.0f}),
    math::Dir3(Float4{-0.497604012f, -0.665552974f, 0.556263983f, 0.0f}),
    math::Dir3(Float4{0.222600996f, -0.275976986f, -0.93503201f, 0.0f}),
    math::Dir3(Float4{0.67850399f, 0.56101501f, 0.474231005f, 0.0f}),
    math::Dir3(Float4{-0.233539999f, 0.962414026f, 0.138628006f, 0.0f}),
    math::Dir3(Float4{0.233539999f, -0.962414026f, -0.138628006f, 0.0f}),
};

// The icosahedron's faces as direction indices; each face's normal is oriented by the search itself.
constinit const int gjk_sep_dir::m_list_triangle[20][3] = {
    {10, 1, 4}, {8, 11, 6}, {0, 10, 4}, {2, 8, 6},  {0, 2, 10}, {2, 0, 8},  {9, 1, 10},
    {9, 2, 6},  {2, 9, 10}, {1, 7, 4},  {5, 11, 8}, {0, 5, 8},  {5, 7, 11}, {5, 0, 4},
    {7, 5, 4},  {7, 3, 11}, {11, 3, 6}, {3, 9, 6},  {9, 3, 1},  {3, 7, 1},
};

namespace
{
constexpr float SEP_DIR_MEAN_SCALE = 0.0833333358f; // 1/12
// 0.0001^2: the smallest squared normal of a usable face.
constexpr float SEP_DIR_MIN_NORMAL_SQ = 9.99999905e-09f;
} // namespace

math::Dir3 gjk_sep_dir::comp_sep_dir(phys_gjk_input* m_pcd, phys_gjk_info* m_gjk_info)
{
    const math::Mat43& xform = m_gjk_info->cg2_to_cg1_xform;
    math::Dir3 p[12];
    math::Dir3 mean_a = math::Dir3_Zero();
    math::Dir3 mean_b = math::Dir3_Zero();
    math::Dir3 mean = math::Dir3_Zero();
    for (int i = 0; i < 12; ++i)
    {
        const math::Dir3& dir = m_list_support_dir[i];
        phys_prof_start(phys_proftimer_gjk_support);
        const math::Dir3 a = m_pcd->gjk_cg1->support(dir);
        const math::Dir3 b_loc = m_pcd->gjk_cg2->support(phys_inv_multiply(xform, -dir));
        phys_prof_stop(phys_proftimer_gjk_support);
        const math::Dir3 b = toDir3(toPosition3(b_loc) * xform);
        p[i] = a - b;
        mean_a += a;
        mean_b += b;
        mean += p[i];
    }
    mean_a *= SEP_DIR_MEAN_SCALE;
    mean_b *= SEP_DIR_MEAN_SCALE;
    mean *= SEP_DIR_MEAN_SCALE;

    int best = -1;
    float best_dist_sq = 0.0f;
    math::Dir3 best_n = math::Dir3_Zero(); // read only once a face is found
    for (int f = 0; f < 20; ++f)
    {
        const math::Dir3& p0 = p[m_list_triangle[f][0]];
        const math::Dir3& p1 = p[m_list_triangle[f][1]];
        const math::Dir3& p2 = p[m_list_triangle[f][2]];
        math::Dir3 n = math::Cross(p1 - p0, p2 - p0);
        if (math::Dot(p0 - mean, n) < 0.0f)
            n = -n;
        const float n_sq = math::AbsSquared(n);
        if (!(n_sq >= SEP_DIR_MIN_NORMAL_SQ))
            continue;
        const float dotp = math::Dot(-p0, n);
        float dist_sq = dotp * dotp / n_sq;
        if (dotp < 0.0f)
            dist_sq = -dist_sq;
        if (best < 0 || dist_sq > best_dist_sq)
        {
            best = f;
            best_dist_sq = dist_sq;
            best_n = n;
        }
    }
    if (best >= 0)
        return -best_n;
    return mean_a - mean_b;
}
