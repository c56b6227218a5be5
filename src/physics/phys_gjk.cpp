// GJK on two convex cores in shape 1's frame: the distance query with Johnson's incremental
// sub-algorithm, the swept query that advances the origin along the relative motion, and the
// penetration search that measures overlapping cores from an origin moved outside them.
#include "physics/phys_gjk.h"

#include "physics/phys_gjk_cache.h"
#include "physics/physics_system.h"

#include <cmath>

namespace
{
// Negative, so that m_lower_dist_sq > 0 can only mean a support plane with the origin strictly
// outside has been found.
constexpr float GJK_START_LOWER_DIST_SQ = -34.0f;
// A placeholder: both loops overwrite it with |v|^2 before they read it.
constexpr float GJK_START_UPPER_DIST_SQ = 34.0f;
// sin^2(0.15 degrees): a new vertex this close to perpendicular to v brings no progress.
constexpr float GJK_NO_PROGRESS_SIN_SQ = 6.85387613e-06f;
// 0.001^2: a repeated vertex, and the smallest squared normal of a usable triangle.
constexpr float GJK_TOLERANCE_SQ = 1.00000011e-06f;
// Compared after the increment, so a cold start (count from 0) runs at most 31 rounds and a warm
// start (count from 1) at most 30. Running out returns GJK_VALID with the simplex reached so far.
constexpr int GJK_MAX_ITER = 30;
// The swept query stops advancing this far before the inflated shapes touch.
constexpr float GJK_CC_MARGIN = 0.051f;
// How far outside the overlapping cores' difference collide() puts the origin, so that gjk() again
// has a distance to measure.
constexpr float EXTRA_SEP = 17.0f;
constexpr int MAX_ITERS = 10;
// 0.034^2: cores closer than this count as penetrating in a full query.
constexpr float GJK_FULL_PEN_THRESH_SQ = 0.00115600007f;
// 0.0001^2: the smallest squared length of a usable direction.
constexpr float GJK_MIN_DIR_SQ = 9.99999905e-09f;

// No progress: the new vertex w = v + e lies within 0.15 degrees of the plane through v normal to v, and
// the distance it would win along v is within the repeated-vertex tolerance. The angle alone is not
// enough: a vertex far out on a large shape (a floor thousands of units wide) makes a tiny angle while
// still bringing the simplex units closer, and stopping there keeps a simplex that is not the nearest
// feature (a box sinking into the floor is then measured as standing clear of it).
bool gjk_no_progress(float ev, float v_sq, float e_sq)
{
    // Squared on both sides to avoid roots and divisions. With |v| = 2 and a gain of 0.0005 along
    // v, ev is 0.001 and ev_sq 1e-6, under the second limit of 4e-6; the first limit also needs
    // |e| of about 0.19 or more.
    const float ev_sq = ev * ev;
    return ev_sq <= GJK_NO_PROGRESS_SIN_SQ * v_sq * e_sq && ev_sq <= GJK_TOLERANCE_SQ * v_sq;
}

int gjk_lowest_free_slot(int w_set)
{
    if (!(w_set & 1))
        return 0;
    if (!(w_set & 2))
        return 1;
    if (!(w_set & 4))
        return 2;
    // Slot 3 needs no test: both loops return as soon as the simplex holds four vertices, so a set
    // passed here has at most three.
    return 3;
}

// p of shape 2's frame in shape 1's.
math::Dir3 gjk_place(const math::Mat43& m, const math::Dir3& p)
{
    return toDir3(toPosition3(p) * m);
}

void gjk_touch(phys_gjk_cache_info* ci)
{
    if (ci)
        ci->set_flag(GJK_CI_FLAG_USED, true);
}

// Used when a query ends without a usable direction; with both flags down the next query starts
// cold.
void gjk_cache_forget(phys_gjk_cache_info* ci)
{
    if (!ci)
        return;
    gjk_touch(ci);
    ci->set_flag(GJK_CI_FLAG_DIR_VALID | GJK_CI_FLAG_SIMPLEX_VALID, false);
}

void gjk_cache_keep_dir(phys_gjk_cache_info* ci, const math::Mat43& cg1_to_world, const math::Dir3& dir_loc)
{
    if (!ci)
        return;
    gjk_touch(ci);
    // Kept in world space, so it still means the same when shape 1 has turned by the next query;
    // collide() turns it back into shape 1's frame.
    ci->m_support_dir = dir_loc * cg1_to_world;
    ci->set_flag(GJK_CI_FLAG_DIR_VALID, true);
    ci->set_flag(GJK_CI_FLAG_SIMPLEX_VALID, false);
}

// A kept direction does two jobs: it starts the search in collide(), and it lets the swept query
// go over to distance mode early.
bool gjk_cache_has_dir(const phys_gjk_cache_info* ci)
{
    return ci && ci->get_flag(GJK_CI_FLAG_DIR_VALID);
}
} // namespace

void phys_gjk_cache_info::get_simplex(math::Dir3* support_a, math::Dir3* support_b, int* count) const
{
    for (int i = 0; i < m_support_count; ++i)
    {
        support_a[i] = m_support_a[i];
        support_b[i] = m_support_b[i];
    }
    *count = m_support_count;
}

// One step of Johnson's recursion; from_set's own cofactors and the dot products of j and k must
// already be filled in. Positive means that adding j brings the hull closer to the origin. With w0
// = (1,0,0) and w1 = (3,0,0), adding slot 1 to {0} gives 1 - 3 = -2 and adding slot 0 to {1} gives
// 9 - 3 = 6, so w0 alone is nearest.
float phys_gjk_info::cofactor(int from_set, int j, int k) const
{
    // Adding slot j to from_set, measured against its member k.
    float sum = 0.0f;
    for (int i = 0; i < 4; ++i)
        if (from_set & (1 << i))
            sum += m_set_list[from_set].m_lamda[i] * (m_dot_ij[i][k] - m_dot_ij[i][j]);
    return sum;
}

// Works from the vertices and not from the cofactors, whose rounding would otherwise end up in v.
// The hull's closest point lies on the simplex itself only for a subset the sub-algorithm
// accepted, and at most three slots are read.
void phys_gjk_info::comp_v(int w_set, math::Dir3* v)
{
    math::Dir3 p[3];
    int n = 0;
    for (int i = 0; i < 4 && n < 3; ++i)
        if (w_set & (1 << i))
            p[n++] = m_w_verts[i];
    if (n == 0)
    {
        *v = math::Dir3_Zero();
        return;
    }
    // A line's closest point; two coincident ends (which only a degenerate simplex brings) give the end.
    auto line = [v](const math::Dir3& p0, const math::Dir3& e)
    {
        const float e_sq = math::AbsSquared(e);
        if (e_sq > 0.0f)
            *v = p0 - (math::Dot(p0, e) / e_sq) * e;
        else
            *v = p0;
    };
    if (n == 1)
        *v = p[0];
    else if (n == 2)
        line(p[0], p[1] - p[0]);
    else
    {
        const math::Dir3 normal = math::Cross(p[1] - p[0], p[2] - p[0]);
        const float normal_sq = math::AbsSquared(normal);
        // normal_sq is the square of twice the triangle's area. Dividing by a tiny one would throw
        // v far off, so a sliver is treated as a line. For a triangle in the plane z = 2 with
        // normal (0,0,1) the other branch gives (0,0,2).
        if (normal_sq > GJK_TOLERANCE_SQ)
            *v = (math::Dot(p[0], normal) / normal_sq) * normal;
        else
        {
            const math::Dir3 s1 = p[2] - p[1];
            const math::Dir3 s2 = p[0] - p[2];
            if (math::AbsSquared(s1) >= math::AbsSquared(s2))
                line(p[1], s1);
            else
                line(p[2], s2);
        }
    }
}

// Packing in place works because count never passes i, so no slot is overwritten before it is
// read: set 13 (slots 0, 2, 3) becomes slots 0, 1, 2. m_w_verts and the dot products are not
// moved; seed_simplex() must rebuild them.
int phys_gjk_info::compress_verts(int w_set)
{
    int count = 0;
    for (int i = 0; i < 4; ++i)
    {
        if (!(w_set & (1 << i)))
            continue;
        m_a_verts[count] = m_a_verts[i];
        m_b_verts[count] = m_b_verts[i];
        m_b_loc_verts[count] = m_b_loc_verts[i];
        ++count;
    }
    return count;
}

// Needs the support points packed from slot 0, since the masks 3, 5, 6 and 7 below are fixed. The
// last resort (3 or 7) is returned even if it failed the test, so the caller must check
// m_candidate.
int phys_gjk_info::seed_simplex(int vert_count)
{
    // Rebuilt against the current m_gjk_origin, which may have moved since these support points
    // were found.
    for (int i = 0; i < vert_count; ++i)
        m_w_verts[i] = m_a_verts[i] - m_b_verts[i] - m_gjk_origin;
    for (int i = 0; i < vert_count; ++i)
        for (int j = i; j < vert_count; ++j)
            m_dot_ij[i][j] = m_dot_ij[j][i] = math::Dot(m_w_verts[i], m_w_verts[j]);
    for (int i = 0; i < vert_count; ++i)
    {
        m_set_list[1 << i].m_lamda[i] = 1.0f;
        m_set_list[1 << i].m_candidate = 1;
    }
    if (vert_count == 1)
        return 1;
    for (int i = 0; i < vert_count; ++i)
        for (int j = i + 1; j < vert_count; ++j)
        {
            const int x = (1 << i) | (1 << j);
            phys_gjk_set_info& set = m_set_list[x];
            set.m_lamda[i] = cofactor(1 << j, i, j);
            set.m_lamda[j] = cofactor(1 << i, j, i);
            set.m_candidate = set.m_lamda[i] > 0.0f && set.m_lamda[j] > 0.0f;
            // A positive cofactor for i means {j} alone is not nearest. Written as !(x <= 0) so
            // that a NaN also rejects the smaller set; the pair's own test fails on NaN too, and
            // nothing is accepted by accident.
            if (!(set.m_lamda[i] <= 0.0f))
                m_set_list[1 << j].m_candidate = 0;
            if (!(set.m_lamda[j] <= 0.0f))
                m_set_list[1 << i].m_candidate = 0;
        }
    for (int i = 0; i < vert_count; ++i)
        if (m_set_list[1 << i].m_candidate)
            return 1 << i;
    if (vert_count == 2)
        return 3;
    phys_gjk_set_info& tri = m_set_list[7];
    // The triangle's cofactors build on those of the pairs, so the pair loop has to come first.
    // Each one also judges the pair that lacks its slot: a positive m_lamda[0] rejects pair 6,
    // which is slots 1 and 2.
    tri.m_lamda[0] = cofactor(6, 0, 2);
    tri.m_lamda[1] = cofactor(5, 1, 0);
    tri.m_lamda[2] = cofactor(3, 2, 0);
    tri.m_candidate = tri.m_lamda[0] > 0.0f && tri.m_lamda[1] > 0.0f && tri.m_lamda[2] > 0.0f;
    if (!(tri.m_lamda[0] <= 0.0f))
        m_set_list[6].m_candidate = 0;
    if (!(tri.m_lamda[1] <= 0.0f))
        m_set_list[5].m_candidate = 0;
    if (!(tri.m_lamda[2] <= 0.0f))
        m_set_list[3].m_candidate = 0;
    const int pairs[3] = {3, 5, 6};
    for (int pair : pairs)
        if (m_set_list[pair].m_candidate)
            return pair;
    return 7;
}

// w_set must already contain new_index, with its dot products filled in. Only subsets holding the
// new vertex are tried, smallest first, and the first accepted one wins. If none is accepted the
// whole w_set comes back with m_candidate at 0.
int phys_gjk_info::gjk_subalgorithm(int w_set, int new_index)
{
    const int nw = 1 << new_index;
    int others[3];
    int n = 0;
    for (int i = 0; i < 4; ++i)
        if (i != new_index && (w_set & (1 << i)))
            others[n++] = i;

    m_set_list[nw].m_lamda[new_index] = 1.0f;
    m_set_list[nw].m_candidate = 1;
    if (n == 0)
        return w_set;

    for (int l = 0; l < n; ++l)
    {
        const int i = others[l];
        phys_gjk_set_info& set = m_set_list[(1 << i) | nw];
        set.m_lamda[new_index] = cofactor(1 << i, new_index, i);
        set.m_lamda[i] = cofactor(nw, i, new_index);
        set.m_candidate = set.m_lamda[new_index] > 0.0f && set.m_lamda[i] > 0.0f;
        if (!(set.m_lamda[new_index] <= 0.0f))
            m_set_list[1 << i].m_candidate = 0;
        if (!(set.m_lamda[i] <= 0.0f))
            m_set_list[nw].m_candidate = 0;
    }
    if (m_set_list[nw].m_candidate)
        return nw;
    if (n == 1)
        return w_set;

    // Reads the pair cofactors written by the loop above, so the order of the two loops matters.
    for (int la = 0; la < n; ++la)
        for (int lb = la + 1; lb < n; ++lb)
        {
            const int a = others[la];
            const int b = others[lb];
            const int ab = (1 << a) | (1 << b);
            phys_gjk_set_info& set = m_set_list[ab | nw];
            set.m_lamda[new_index] = cofactor(ab, new_index, b);
            set.m_lamda[a] = cofactor((1 << b) | nw, a, new_index);
            set.m_lamda[b] = cofactor((1 << a) | nw, b, new_index);
            set.m_candidate = set.m_lamda[new_index] > 0.0f && set.m_lamda[a] > 0.0f && set.m_lamda[b] > 0.0f;
            if (!(set.m_lamda[new_index] <= 0.0f))
                m_set_list[ab].m_candidate = 0;
            if (!(set.m_lamda[a] <= 0.0f))
                m_set_list[(1 << b) | nw].m_candidate = 0;
            if (!(set.m_lamda[b] <= 0.0f))
                m_set_list[(1 << a) | nw].m_candidate = 0;
        }
    for (int l = 0; l < n; ++l)
        if (m_set_list[(1 << others[l]) | nw].m_candidate)
            return (1 << others[l]) | nw;
    if (n == 2)
        return w_set;

    // The tetrahedron's cofactors are D_j * D, with D = det(w1 - w0, w2 - w0, w3 - w0) and D_j the same
    // determinant with w_j replaced by the origin: the values of the recursion over the stored dot
    // products, but measured from a vertex. In single precision the recursion cancels products of the
    // vertices' squared distances from the origin, which swamps a thin tetrahedron far from it (a box on a
    // floor thousands of units wide): the enclosed origin is then judged outside, past a face inside A - B.
    phys_gjk_set_info& all = m_set_list[15];
    const math::Dir3& w0 = m_w_verts[0];
    const math::Dir3& w1 = m_w_verts[1];
    const math::Dir3 e1 = w1 - w0;
    const math::Dir3 e2 = m_w_verts[2] - w0;
    const math::Dir3 e3 = m_w_verts[3] - w0;
    const math::Dir3 c23 = math::Cross(e2, e3);
    // Multiplying each D_j by det makes the signs independent of the vertices' winding. With w0 =
    // (-1,-1,-1) and edges of 4 along x, y and z, det is 64 and each D_j is 16, so all four
    // products are 1024 and the origin is inside. A flat tetrahedron gives det 0: it is not
    // accepted and rejects none of its faces.
    const float det = math::Dot(e1, c23);
    all.m_lamda[0] = math::Dot(w1, math::Cross(m_w_verts[2] - w1, m_w_verts[3] - w1)) * det;
    all.m_lamda[1] = -math::Dot(w0, c23) * det;
    all.m_lamda[2] = -math::Dot(w0, math::Cross(e3, e1)) * det;
    all.m_lamda[3] = -math::Dot(w0, math::Cross(e1, e2)) * det;
    all.m_candidate =
        all.m_lamda[0] > 0.0f && all.m_lamda[1] > 0.0f && all.m_lamda[2] > 0.0f && all.m_lamda[3] > 0.0f;
    for (int j = 0; j < 4; ++j)
        if (!(all.m_lamda[j] <= 0.0f))
            m_set_list[15 & ~(1 << j)].m_candidate = 0;
    for (int j = 0; j < 4; ++j)
        if (j != new_index && m_set_list[15 & ~(1 << j)].m_candidate)
            return 15 & ~(1 << j);
    // Either the origin is enclosed or nothing was accepted; the caller tells the two apart by
    // m_candidate.
    return w_set;
}

void phys_gjk_info::gjk_start(phys_gjk_input* d, const math::Dir3& initial_support_dir, bool reuse)
{
    m_lower_dist_sq = GJK_START_LOWER_DIST_SQ;
    m_upper_dist_sq = GJK_START_UPPER_DIST_SQ;
    int count = 0;
    if (reuse)
        count = compress_verts(m_w_set);
    else if (d->gjk_ci && d->gjk_ci->is_simplex_valid())
    {
        d->gjk_ci->get_simplex(m_a_verts, m_b_loc_verts, &count);
        // The cache holds shape 2's points in its own frame, so they are placed again with this
        // query's relative pose.
        for (int i = 0; i < count; ++i)
            m_b_verts[i] = gjk_place(cg2_to_cg1_xform, m_b_loc_verts[i]);
    }
    if (count > 0)
    {
        const int s = seed_simplex(count);
        m_w_set = s;
        // An old simplex that no longer passes the test is dropped in favour of a cold start.
        if (m_set_list[s].m_candidate)
        {
            comp_v(s, &m_support_dir);
            m_last_w_set = m_w_set;
            // A non-zero count says that v is a real point of the difference, so its length can be
            // tested at once. After a cold start v is only a search direction of arbitrary length,
            // and the loops skip those tests while the count is 0.
            m_gjk_iter = 1;
            return;
        }
    }
    m_support_dir = initial_support_dir;
    m_w_set = 0;
    m_last_w_set = 0;
    m_gjk_iter = 0;
}

math::Dir3 phys_gjk_info::gjk_support_vertex(phys_gjk_input* d, int slot, const math::Dir3& v)
{
    phys_prof_start(phys_proftimer_gjk_support);
    // The point of A - B least far along v takes A's furthest point against v and B's furthest
    // point along v.
    m_a_verts[slot] = d->gjk_cg1->support(-v);
    m_b_loc_verts[slot] = d->gjk_cg2->support(phys_inv_multiply(cg2_to_cg1_xform, v));
    phys_prof_stop(phys_proftimer_gjk_support);
    m_b_verts[slot] = gjk_place(cg2_to_cg1_xform, m_b_loc_verts[slot]);
    return m_a_verts[slot] - m_b_verts[slot] - m_gjk_origin;
}

bool phys_gjk_info::gjk_is_repeated_vertex(const math::Dir3& w) const
{
    // Tests the set before the last reduction, so a vertex that was just discarded counts as well;
    // otherwise the search could keep swapping the same vertices.
    for (int j = 0; j < 4; ++j)
        if ((m_last_w_set & (1 << j)) && math::AbsSquared(w - m_w_verts[j]) < GJK_TOLERANCE_SQ)
            return true;
    return false;
}

int phys_gjk_info::gjk_add_vertex(int slot, const math::Dir3& w)
{
    m_w_verts[slot] = w;
    m_w_set |= 1 << slot;
    for (int j = 0; j < 4; ++j)
        if (m_w_set & (1 << j))
            m_dot_ij[slot][j] = m_dot_ij[j][slot] = math::Dot(m_w_verts[j], w);
    // Saved before the reduction: the loops go back to this set without the new slot when the new
    // vertex leads nowhere.
    m_last_w_set = m_w_set;
    m_w_set = gjk_subalgorithm(m_w_set, slot);
    return m_w_set;
}

gjk_retval_e phys_gjk_info::gjk(phys_gjk_input* d, const math::Dir3& initial_support_dir, bool reuse)
{
    gjk_start(d, initial_support_dir, reuse);
    const float sep_sq = m_gjk_sep_thresh * m_gjk_sep_thresh;
    // Allows a relative error of 0.001 in distance: with |v| = 10 and a plane at 9.995, 100 *
    // 0.998 = 99.8 is below 99.9 and the search ends.
    const float conv = (1.0f - CONV_THRESH) * (1.0f - CONV_THRESH);
    for (;;)
    {
        const math::Dir3 v = m_support_dir;
        m_upper_dist_sq = math::AbsSquared(v);
        if (m_gjk_iter != 0 && m_upper_dist_sq < m_gjk_pen_thresh_sq)
            return GJK_PENETRATING;
        const int slot = gjk_lowest_free_slot(m_w_set);
        const math::Dir3 w = gjk_support_vertex(d, slot, v);

        const float vw = math::Dot(v, w);
        // All of A - B lies beyond the plane through w normal to v, so the plane's distance is a
        // lower bound. For v = (0,0,2) and w = (1,0,1.5), vw is 3 and lb is 9 / 4 = 2.25, which is
        // 1.5 squared.
        if (vw > 0.0f && m_upper_dist_sq > 0.0f)
        {
            const float lb = vw * vw / m_upper_dist_sq;
            if (lb > m_lower_dist_sq)
            {
                m_lower_dist_sq = lb;
                if ((m_flags & GJK_FLAG_SEPARATION_EXIT) && lb > sep_sq)
                    return GJK_SEPARATED;
            }
        }
        if (m_gjk_iter != 0 && m_lower_dist_sq > 0.0f)
        {
            if (m_upper_dist_sq * conv < m_lower_dist_sq)
                return GJK_VALID;
            const math::Dir3 e = w - v;
            const float ev = math::Dot(e, v);
            if (gjk_no_progress(ev, m_upper_dist_sq, math::AbsSquared(e)))
                return GJK_VALID;
        }
        // The new support points went into a free slot, so m_w_set and its points are still intact
        // on this exit.
        if (gjk_is_repeated_vertex(w))
            return GJK_VALID;

        const int s = gjk_add_vertex(slot, w);
        if (!m_set_list[s].m_candidate)
        {
            // Back to the simplex before this vertex. Its cofactors are still good, since the
            // sub-algorithm writes only those of subsets holding the new slot.
            m_w_set = m_last_w_set & ~(1 << slot);
            return GJK_VALID;
        }
        if (s == 15)
        {
            // A plane has already shown the origin to be outside, so a tetrahedron that seems to
            // enclose it is a rounding effect and the previous simplex stands.
            if (m_lower_dist_sq > 0.0f)
            {
                m_w_set = m_last_w_set & ~(1 << slot);
                return GJK_VALID;
            }
            return GJK_PENETRATING;
        }
        comp_v(s, &m_support_dir);
        if (++m_gjk_iter > GJK_MAX_ITER)
            return GJK_VALID;
    }
}

// Moving shape 1 by lambda * r is the same as moving the origin by -lambda * r, so the shapes'
// support points never need to be moved. Advancing stops in distance mode, which then works like
// gjk() at the lambda reached.
gjk_retval_e phys_gjk_info::gjk_ray_cast(phys_gjk_input* d, const math::Dir3& initial_support_dir, bool reuse)
{
    gjk_start(d, initial_support_dir, reuse);
    m_continuous_collision_lambda = 0.0f;
    m_flags &= ~(GJK_FLAG_SEPARATION_EXIT | GJK_FLAG_CC_DISTANCE_MODE | GJK_FLAG_CC_PLANE_SEEN);
    if (gjk_cache_has_dir(d->gjk_ci))
        m_flags |= GJK_FLAG_CC_NEAR_SWITCH;
    else
        m_flags &= ~GJK_FLAG_CC_NEAR_SWITCH;
    m_cc_reset_iter = 0;

    const math::Dir3& r = m_cg1_relative_translation_loc;
    const float sep_sq = m_gjk_sep_thresh * m_gjk_sep_thresh;
    const float conv = (1.0f - CONV_THRESH) * (1.0f - CONV_THRESH);
    for (;;)
    {
        const math::Dir3 v = m_support_dir;
        m_upper_dist_sq = math::AbsSquared(v);
        if (m_gjk_iter != 0)
        {
            // Already within the separation threshold: stop advancing and measure the distance
            // from here.
            if ((m_flags & GJK_FLAG_CC_NEAR_SWITCH) && m_upper_dist_sq < sep_sq)
                m_flags |= GJK_FLAG_SEPARATION_EXIT | GJK_FLAG_CC_DISTANCE_MODE;
            if (m_upper_dist_sq < m_gjk_pen_thresh_sq)
                return GJK_PENETRATING;
        }
        const int slot = gjk_lowest_free_slot(m_w_set);
        math::Dir3 w = gjk_support_vertex(d, slot, v);

        const float vw = math::Dot(v, w);
        if (vw > 0.0f && m_upper_dist_sq > 0.0f)
        {
            m_flags |= GJK_FLAG_CC_PLANE_SEEN;
            const float lb = vw * vw / m_upper_dist_sq;
            if (lb > m_lower_dist_sq)
            {
                m_lower_dist_sq = lb;
                if ((m_flags & GJK_FLAG_SEPARATION_EXIT) && lb > sep_sq)
                    return GJK_SEPARATED;
            }
        }
        if (m_gjk_iter != 0 && (m_flags & GJK_FLAG_CC_DISTANCE_MODE) && m_lower_dist_sq > 0.0f)
        {
            if (m_upper_dist_sq * conv < m_lower_dist_sq)
                return GJK_VALID;
            const math::Dir3 e = w - v;
            const float ev = math::Dot(e, v);
            if (gjk_no_progress(ev, m_upper_dist_sq, math::AbsSquared(e)))
                return GJK_VALID;
        }
        if (!(m_flags & GJK_FLAG_CC_DISTANCE_MODE))
        {
            const float nv = m_upper_dist_sq > 0.0f ? phys_sqrt(m_upper_dist_sq) : 0.0f;
            // Pushes the plane towards the origin by both radii and the margin, so the advance
            // stops short of the inflated surfaces touching.
            const float margin = m_geom_radii_sum + GJK_CC_MARGIN;
            // With v of zero length the plane is not pushed back (the margin over nv is not defined).
            const float pv = nv > 0.0f ? math::Dot(w - (margin / nv) * v, v) : vw;
            const float rv = math::Dot(r, v);
            // The motion does not approach this plane and the origin is clear of it, so the rest
            // of the sweep cannot close the gap. Either the bound already proves separation or the
            // distance is measured at the current lambda.
            if (rv >= 0.0f && pv > 0.0f)
            {
                if (m_lower_dist_sq > sep_sq)
                    return GJK_SEPARATED;
                m_flags |= GJK_FLAG_SEPARATION_EXIT | GJK_FLAG_CC_DISTANCE_MODE;
            }
            else if (rv < 0.0f && pv >= 0.0f)
            {
                const float ov = math::Dot(m_gjk_origin, v);
                // Adding ov takes out the current origin, so lambda counts from the start of the
                // interval. With v = (1,0,0), a - b at x = 5, a margin of 1 and r = (-8,0,0), the
                // first advance gives 4 / 8 = 0.5 and the origin moves to x = 4, one margin from
                // the plane. As pv is not negative, lambda never goes back.
                float lambda = (pv + ov) / -rv;
                if (lambda > 1.0f)
                {
                    // The plane is not reached within the interval. e / nv is the clearance left
                    // at its end, margin already taken off; if that does not prove separation, the
                    // distance is measured at the end pose.
                    const float e = pv + rv + ov;
                    if (e > m_gjk_sep_thresh * nv)
                        return GJK_SEPARATED;
                    lambda = 1.0f;
                    m_flags |= GJK_FLAG_SEPARATION_EXIT | GJK_FLAG_CC_DISTANCE_MODE;
                }
                m_continuous_collision_lambda = lambda;
                m_gjk_origin = -lambda * r;
                // Bounds and simplex belong to the old origin and must go. The support points just
                // found stay valid, so w is recomputed from them and starts the new simplex.
                m_lower_dist_sq = GJK_START_LOWER_DIST_SQ;
                m_upper_dist_sq = GJK_START_UPPER_DIST_SQ;
                m_w_set = 0;
                m_last_w_set = 0;
                w = m_a_verts[slot] - m_b_verts[slot] - m_gjk_origin;
                if (++m_cc_reset_iter > 1)
                    m_flags |= GJK_FLAG_CC_NEAR_SWITCH;
            }
        }
        if (gjk_is_repeated_vertex(w))
            return GJK_VALID;

        const int s = gjk_add_vertex(slot, w);
        if (!m_set_list[s].m_candidate)
        {
            m_w_set = m_last_w_set & ~(1 << slot);
            return GJK_VALID;
        }
        if (s == 15)
        {
            // An advance resets the lower bound, so the flag is what remembers that a plane once
            // had the origin outside.
            if (m_lower_dist_sq > 0.0f || (m_flags & GJK_FLAG_CC_PLANE_SEEN))
            {
                m_w_set = m_last_w_set & ~(1 << slot);
                return GJK_VALID;
            }
            return GJK_PENETRATING;
        }
        comp_v(s, &m_support_dir);
        if (++m_gjk_iter > GJK_MAX_ITER)
            return GJK_VALID;
    }
}

gjk_retval_e phys_gjk_info::collide(phys_gjk_input* d)
{
    phys_gjk_cache_info* ci = d->gjk_ci;
    m_gjk_origin = math::Dir3_Zero();
    m_flags |= GJK_FLAG_SEPARATION_EXIT;

    math::Dir3 s0;
    const bool cached_dir = gjk_cache_has_dir(ci);
    if (cached_dir)
        s0 = phys_inv_multiply(*d->cg1_to_world_xform, ci->m_support_dir);
    else
    {
        // Points from shape 2 towards shape 1, as v does; coincident centres give no direction,
        // hence the fixed axis.
        s0 = d->gjk_cg1->get_center() - gjk_place(cg2_to_cg1_xform, d->gjk_cg2->get_center());
        if (math::AbsSquared(s0) < GJK_MIN_DIR_SQ)
            s0 = math::UnitDirX();
    }

    gjk_retval_e r = (m_flags & GJK_FLAG_CONTINUOUS) ? gjk_ray_cast(d, s0, false) : gjk(d, s0, false);
    if (r != GJK_PENETRATING)
        return r;
    if (m_flags & GJK_FLAG_INTERSECTION_ONLY)
        return GJK_PENETRATING;

    // Depth is measured at the start pose: the sweep's lambda is dropped here and its origin is
    // replaced below.
    m_continuous_collision_lambda = 0.0f;
    math::Dir3 s = cached_dir ? s0 : gjk_sep_dir::comp_sep_dir(d, this);
    if (math::AbsSquared(s) < GJK_MIN_DIR_SQ)
    {
        if (math::AbsSquared(s0) < GJK_MIN_DIR_SQ)
            return GJK_INVALID;
        s = s0;
    }
    // With the origin moved EXTRA_SEP away, the early exit would report overlapping cores as
    // separated.
    m_flags &= ~GJK_FLAG_SEPARATION_EXIT;
    const float sep_conv = (1.0f - SEP_CONV_THRESH) * (1.0f - SEP_CONV_THRESH);
    for (int k = 1;; ++k)
    {
        const float s_sq = math::AbsSquared(s);
        // A later pass can end on a vector too short to aim the next one.
        if (!(s_sq >= GJK_MIN_DIR_SQ))
            return GJK_INVALID;
        phys_prof_start(phys_proftimer_gjk_support);
        const math::Dir3 b_loc = d->gjk_cg2->support(phys_inv_multiply(cg2_to_cg1_xform, s));
        const math::Dir3 a = d->gjk_cg1->support(-s);
        phys_prof_stop(phys_proftimer_gjk_support);
        const math::Dir3 w = a - gjk_place(cg2_to_cg1_xform, b_loc);
        // Puts the origin EXTRA_SEP outside the support plane, against s. For s = (0,0,2) and w .
        // s = -6 the plane is at z = -3 and the origin goes to (-1.5 - 8.5) * 2 = -20.
        m_gjk_origin = (math::Dot(w, s) / s_sq - EXTRA_SEP / phys_sqrt(s_sq)) * s;

        r = gjk(d, s, k > 1);
        // On the first pass a cached simplex can be what misled the search, so it is dropped and
        // the pass repeated cold.
        if (r == GJK_PENETRATING && k == 1 && ci && ci->is_simplex_valid())
        {
            ci->set_flag(GJK_CI_FLAG_SIMPLEX_VALID, false);
            r = gjk(d, s, false);
        }
        if (r == GJK_PENETRATING)
            return GJK_INVALID;
        comp_v(m_w_set, &s);
        // The plane is EXTRA_SEP away, so the nearest point cannot be closer. A bound that hardly
        // exceeds it means s is already the normal; otherwise the vector just found aims the next
        // pass.
        if (m_lower_dist_sq * sep_conv < EXTRA_SEP * EXTRA_SEP || k >= MAX_ITERS)
            return GJK_PENETRATING;
    }
}

int phys_gjk_info::phys_collide_do_gjk_collide(phys_gjk_input* d, float sep_thresh,
                                               bool intersection_test_only, bool continuous_collision)
{
    m_flags = 0;
    const math::Mat43& m1 = *d->cg1_to_world_xform;
    const math::Mat43& m2 = *d->cg2_to_world_xform;
    cg2_to_cg1_xform.x = phys_inv_multiply(m1, m2.x);
    cg2_to_cg1_xform.y = phys_inv_multiply(m1, m2.y);
    cg2_to_cg1_xform.z = phys_inv_multiply(m1, m2.z);
    cg2_to_cg1_xform.w = toPosition3(phys_full_inv_multiply(m1, toDir3(m2.w)));
    if (continuous_collision)
    {
        // Only the relative motion matters, so shape 2 is treated as fixed.
        m_cg1_relative_translation_loc = phys_inv_multiply(m1, d->m_cg1_translation - d->m_cg2_translation);
        m_flags |= GJK_FLAG_CONTINUOUS;
    }
    const float radius1 = d->gjk_cg1->get_geom_radius();
    const float radius2 = d->gjk_cg2->get_geom_radius();
    m_geom_radii_sum = radius1 + radius2;
    // The search sees only the cores, so the radii join the threshold: 0.1 with radii 0.5 and 0.25
    // gives 0.85.
    m_gjk_sep_thresh = sep_thresh + m_geom_radii_sum;
    if (intersection_test_only)
    {
        // A yes-or-no query needs no depth, so a core distance below the separation threshold
        // counts as touching and ends the search.
        m_gjk_pen_thresh_sq = m_gjk_sep_thresh * m_gjk_sep_thresh;
        m_flags |= GJK_FLAG_INTERSECTION_ONLY;
    }
    else
        m_gjk_pen_thresh_sq = GJK_FULL_PEN_THRESH_SQ;

    const gjk_retval_e r = collide(d);
    phys_gjk_cache_info* ci = d->gjk_ci;
    if (r == GJK_INVALID)
    {
        gjk_cache_forget(ci);
        return 0;
    }
    if (r == GJK_SEPARATED)
    {
        gjk_cache_keep_dir(ci, m1, m_support_dir);
        return 0;
    }
    if (intersection_test_only)
    {
        if (m_w_set == 15)
            gjk_cache_forget(ci);
        else if (r == GJK_VALID)
        {
            comp_v(m_w_set, &m_support_dir);
            gjk_cache_keep_dir(ci, m1, m_support_dir);
        }
        else if (ci)
        {
            // The search stopped early without a settled direction, so one kept from before stays
            // and only the simplex is dropped.
            gjk_touch(ci);
            ci->set_flag(GJK_CI_FLAG_SIMPLEX_VALID, false);
        }
        return 1;
    }

    if (m_w_set == 15 || m_w_set == 0)
    {
        gjk_cache_forget(ci);
        return 0;
    }
    // The cofactors are unnormalised weights of the closest point: 6 and 2 mean 0.75 and 0.25. The
    // same weights on each shape's support points give the two closest points, at the start pose
    // even after a sweep, because the moved origin enters only n.
    const phys_gjk_set_info& set = m_set_list[m_w_set];
    float lamda_sum = 0.0f;
    math::Dir3 p1 = math::Dir3_Zero();
    math::Dir3 p2 = math::Dir3_Zero();
    for (int i = 0; i < 4; ++i)
        if (m_w_set & (1 << i))
        {
            lamda_sum += set.m_lamda[i];
            p1 += set.m_lamda[i] * m_a_verts[i];
            p2 += set.m_lamda[i] * m_b_verts[i];
        }
    math::Dir3 n;
    comp_v(m_w_set, &n);
    const float n_sq = math::AbsSquared(n);
    // A simplex without weight or a closest point on the origin gives neither points nor a normal.
    if (!(lamda_sum > 0.0f) || !(n_sq > 0.0f))
    {
        gjk_cache_forget(ci);
        return 0;
    }
    const float inv_sum = 1.0f / lamda_sum;
    cg1_cinfo_loc.m_p1 = p1 * inv_sum;
    cg1_cinfo_loc.m_p2 = p2 * inv_sum;
    const float n_len = phys_sqrt(n_sq);
    n.v.x /= n_len;
    n.v.y /= n_len;
    n.v.z /= n_len;
    cg1_cinfo_loc.m_n = n;
    // n points from shape 2 to shape 1, so each point moves from its core to its inflated surface:
    // a core gap of 1 with radii 0.3 and 0.2 becomes 0.5.
    cg1_cinfo_loc.m_p1 -= radius1 * n;
    cg1_cinfo_loc.m_p2 += radius2 * n;

    if (ci)
    {
        gjk_touch(ci);
        ci->m_support_dir = n * m1;
        ci->set_flag(GJK_CI_FLAG_DIR_VALID | GJK_CI_FLAG_SIMPLEX_VALID, true);
        // Refilled from 0 with at most three points, since a full set has already returned;
        // gjk_start() reads them back as slots 0 onwards.
        ci->m_support_count = 0;
        for (int i = 0; i < 4; ++i)
            if (m_w_set & (1 << i))
            {
                ci->m_support_a[ci->m_support_count] = m_a_verts[i];
                ci->m_support_b[ci->m_support_count] = m_b_loc_verts[i];
                ++ci->m_support_count;
            }
    }
    return 1;
}
