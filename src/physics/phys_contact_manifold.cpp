// Contact manifolds: each shape's feature recovered from GJK's witness point, its polygon in the contact
// plane, the two polygons' intersection, and the pair's point pairs filed under its contact constraint.
#include "physics/phys_contact_manifold.h"

#include "physics/phys_broad_phase.h"
#include "physics/phys_collision.h"
#include "physics/phys_gjk.h"
#include "physics/physics_system.h"
#include "physics/rbc_contact.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace
{
// A face normal must lie within 70 degrees of the hit normal: cos^2 70.
constexpr float INITIAL_BEST_COS_SQ = 0.11697778f;
// How far (0.034, squared) and at what angle (sin^2 0.15 deg) a vertex may lie outside a candidate face.
constexpr float IS_VALID_DIST_THRESH_SQ = 0.0011560001f;
constexpr float IS_VALID_SIN_THRESH_SQ = 6.853876e-6f;
// The polygon keeps no edge of 0.34 or shorter and no turn of 1 degree or less.
constexpr float MIN_POLY_EDGE_LENGTH_SQ = 0.1156f;
constexpr float MIN_POLY_TURN_SIN_SQ = 0.00030458649f;

// How far each witness point is moved out of its shape along the hit normal. The two skins
// together take 0.68 off the gap, so shapes 0.2 apart have skins overlapping by 0.48.
constexpr float HALF_CONTACT_MIN_SEP_DIST = 0.34f;
// Divides the signed distance between the skins. The sign is negative because an overlap is a
// negative distance: 0 or more clamps to 0, -5.1 gives 0.5, and -10.2 or deeper gives 1.
constexpr float PENETRATION_SCALE_DIVISOR = -10.2000008f;
// Below this |n.x| the X axis helps to build the contact plane, otherwise Y. With a unit normal
// whose x is 0.8 or more, y is at most 0.6, so the chosen axis is not close to parallel with the
// normal.
constexpr float AXIS_CHOICE_LIMIT = 0.8f;
constexpr int MAX_POINTS = 5;
// Starting value of the searches for the smallest depth and the smallest warm-start score. A
// candidate at or above it is not taken.
constexpr float SEARCH_START = 10000000.0f;
// The bodies must close by more than this along the normal in the step for a contact to get a
// translation lambda below 1.
constexpr float MIN_LAMBDA_ACTIVE_DIST = 0.17f;
// A polygon corner found exactly on the other boundary's caliper line is moved this far off it.
constexpr float CALIPER_CORNER_SHIFT = 0.034f;
// Compared with cross and dot products of vectors that are not normalized, so it scales with edge
// lengths and is not an angle.
constexpr float PARALLEL_EPS = 0.0001f;

using mesh_point = contact_manifold_mesh_point;

// Positive when b points to the left of a, that is counterclockwise from it. The hull, the
// calipers and the clipping all rest on this sign and on counterclockwise polygons.
float cross2(const math::Dir3& a, const math::Dir3& b)
{
    return a.v.x * b.v.y - b.v.x * a.v.y;
}
float dot2(const math::Dir3& a, const math::Dir3& b)
{
    return a.v.x * b.v.x + a.v.y * b.v.y;
}
float length_sq2(const math::Dir3& a)
{
    return a.v.x * a.v.x + a.v.y * a.v.y;
}

// Transforms v as a point, translation included. Multiplying a Dir3 by the matrix rotates it
// without the translation, which is why process adds that separately where it needs it.
math::Dir3 place(const math::Dir3& p, const math::Mat43& m)
{
    const math::Position3 q = toPosition3(math::Dir3(p.v.x, p.v.y, p.v.z)) * m;
    return math::Dir3(q.v.x, q.v.y, q.v.z);
}

// Divides by the length with no test for zero, so callers must pass a vector that has one.
math::Dir3 normalized(const math::Dir3& v)
{
    return v * (1.0f / phys_sqrt(math::AbsSquared(v)));
}

math::Dir3 divided(const math::Dir3& v, float s)
{
    return math::Dir3(v.v.x / s, v.v.y / s, v.v.z / s);
}

float clamp01(float t)
{
    return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}

// The heap's cursor rounded up to align, or its end when the rounding passes it: where the next carve of
// that alignment starts, with nothing reserved.
char* heap_cursor(const phys_memory_heap* heap, uintptr_t align)
{
    // Align must be a power of two for the mask to work. A cursor ending in 0x09 with an alignment
    // of 16 goes to 0x18 and is masked down to 0x10.
    const uintptr_t cur = reinterpret_cast<uintptr_t>(heap->m_buffer_cur);
    const uintptr_t end = reinterpret_cast<uintptr_t>(heap->m_buffer_end);
    const uintptr_t start = (cur + (align - 1)) & ~(align - 1);
    // The first test catches an address that wrapped round in the addition, the second a start
    // beyond the buffer. Either way the caller gets the end, where heap_room is 0.
    if (start < cur || start > end)
        return heap->m_buffer_end;
    return heap->m_buffer_cur + (start - cur);
}

// How many records of size bytes fit between at and the heap's end.
std::ptrdiff_t heap_room(const phys_memory_heap* heap, const char* at, size_t size)
{
    // Rounds down: 100 bytes left hold 12 records of 8 bytes. The pointer must not lie past the
    // end, since the difference is taken as unsigned.
    return static_cast<std::ptrdiff_t>(static_cast<size_t>(heap->m_buffer_end - at) / size);
}

// Quicksort with the first element as pivot; equal elements may change their order. With "less
// than", 5 3 8 1 becomes 5 3 1 8 in the scan, and swapping the pivot into place gives 1 3 5 8,
// leaving two elements to its left and one to its right.
template <typename Before> void pointer_qsort(mesh_point** list, int n, Before before)
{
    // The larger side is sorted in the loop, so the depth stays logarithmic; each side is sorted exactly
    // as a recursive call would sort it.
    while (n > 2)
    {
        mesh_point* pivot = list[0];
        int front = 0;
        for (int i = 1; i < n; ++i)
        {
            if (before(list[i], pivot))
            {
                ++front;
                mesh_point* t = list[front];
                list[front] = list[i];
                list[i] = t;
            }
        }
        // Slot front holds the last element that sorts before the pivot, or the pivot itself when
        // there is none, so this swap puts the pivot in its final place and neither side needs to
        // include it.
        list[0] = list[front];
        list[front] = pivot;
        const int left_n = front;
        const int right_n = n - front - 1;
        if (left_n < right_n)
        {
            pointer_qsort(list, left_n, before);
            list += front + 1;
            n = right_n;
        }
        else
        {
            pointer_qsort(list + front + 1, right_n, before);
            n = left_n;
        }
    }
    // Lists of 0 or 1 reach this point untouched, and a pair needs one comparison instead of a
    // partition.
    if (n == 2 && before(list[1], list[0]))
    {
        mesh_point* t = list[0];
        list[0] = list[1];
        list[1] = t;
    }
}
} // namespace

// Both manifolds carve from one heap, so all points of one must be appended before anything else
// is carved; a carve in between would break the array that m_list_mesh_point indexes.
contact_manifold_mesh_point* phys_contact_manifold::append_mesh_point()
{
    // Consecutive carves of one size and alignment are contiguous, so the points form one array from
    // m_list_mesh_point, as the manifold reads them.
    contact_manifold_mesh_point* point = m_allocater->carve<contact_manifold_mesh_point>(1, nullptr);
    // The flag stays set until manifold_start clears it, so process can test it once after a whole
    // stage instead of after each vertex.
    if (!point)
        m_out_of_memory = true;
    return point;
}

// Takes a vertex as a candidate for the feature when its height above the hit plane is within the
// distance tolerance, or its angle to that plane is within the angular one. With 1.7 and sin^2 of
// 10 degrees, a vertex 20 along the plane and 3 above it stays (9 against 12.3), while one 4 above
// it goes (16 against 12.5).
void phys_contact_manifold::add_feature_vertex(const math::Dir3& vertex)
{
    const math::Dir3 d = vertex - m_feature_hitp;
    const float dn = math::Dot(d, m_feature_hitn);
    const float len_sq = math::AbsSquared(d);
    // The height is signed, so a vertex on the far side of the plane passes the first test at any
    // distance. Written as a negation, the test also drops a vertex whose numbers are NaN.
    if (!(dn <= m_feature_distance_eps || dn * dn <= len_sq * m_sin_feautre_angular_eps_sq))
        return;
    contact_manifold_mesh_point* point = append_mesh_point();
    if (!point)
        return;
    // Stored relative to the hit point; comp_feature_normal relies on that for its cross products
    // and makes the point absolute when it is done.
    point->m_p = d;
    // Until the polygon is built m_contact_p is working space: y holds the squared distance to the
    // hit point, x the sort key, which is the squared sine of the angle between the vertex's
    // direction and the hit normal.
    point->m_contact_p.v.y = len_sq;
    if (len_sq > CONTACT_MANIFOLD_CLOSE_DIST_SQ)
        point->m_contact_p.v.x = 1.0f - dn * dn / len_sq;
    else
    {
        // A vertex practically at the hit point has no usable direction. Its key has to sort ahead
        // of every sine, because comp_feature_normal skips the first m_close_mesh_point_count
        // entries as the close ones.
        point->m_contact_p.v.x = CONTACT_MANIFOLD_CLOSE_KEY;
        ++m_close_mesh_point_count;
    }
    ++m_list_mesh_point_count;
}

// Chooses the plane of the feature and reduces the candidates to the vertices on it. Expects at
// least two candidates, relative to the hit point, and the narrower tolerances already set.
// m_feature_normal is left at any length, so its users must divide that length out.
void phys_contact_manifold::comp_feature_normal()
{
    const int n = m_list_mesh_point_count;
    mesh_point** sorted = m_allocater->carve<mesh_point*>(n, nullptr);
    if (!sorted)
    {
        m_out_of_memory = true;
        // With no sorted list the points cannot be reached by the later stages, so the count goes
        // to zero along with the flag.
        m_list_mesh_point_count = 0;
        return;
    }
    for (int i = 0; i < n; ++i)
        sorted[i] = m_list_mesh_point + i;
    m_list_sorted_mesh_point = sorted;
    // From here on the points are reached through the sorted pointers, which later steps reorder
    // and compact without moving the records.
    m_list_mesh_point = nullptr;

    const math::Dir3 hitn = m_feature_hitn;
    if (n == 2)
    {
        // An edge: its plane is the one through the edge nearest the hit normal.
        const math::Dir3 e = sorted[1]->m_p - sorted[0]->m_p;
        const float e_sq = math::AbsSquared(e);
        math::Dir3 nf = hitn;
        if (e_sq > CONTACT_MANIFOLD_CLOSE_DIST_SQ)
        {
            // Takes the part along the edge out of the hit normal. For normal (0,0,1) and edge
            // (3,0,1) the factor is 1/10 and the result (-0.3,0,0.9), perpendicular to the edge.
            // If the edge runs along the normal almost nothing is left, and the hit normal itself
            // is used.
            nf = hitn - e * (math::Dot(hitn, e) / e_sq);
            if (!(math::AbsSquared(nf) > CONTACT_MANIFOLD_CLOSE_DIST_SQ))
                nf = hitn;
        }
        m_feature_normal = nf;
        // Both ends are kept whatever the tolerances, so the edge case returns with the count
        // still 2 and its points absolute, as the face case leaves them.
        sorted[0]->m_p += m_feature_hitp;
        sorted[1]->m_p += m_feature_hitp;
        return;
    }

    feature_qsort(sorted, n);

    // The face through the hit point spanned by two vertices, nearest the hit normal, that leaves no other
    // candidate vertex clearly outside it. Sorted by sine key, a scan stops where no later vertex can lie
    // on a face that close to the hit normal.
    const int close = m_close_mesh_point_count;
    // Stays the answer when no pair of vertices gives an acceptable face: the plane through the
    // hit point at right angles to the hit normal.
    m_feature_normal = hitn;
    float best_cos_sq = INITIAL_BEST_COS_SQ;
    for (int i = close; i < n - 1; ++i)
    {
        // A vertex on a plane tilted by some angle from the hit plane rises at most that angle
        // above it, so its squared sine is at least the plane's squared cosine. With a best of
        // 0.8, a key of 0.5 cannot belong to a better face, nor can the smaller keys after it.
        if (sorted[i]->m_contact_p.v.x < best_cos_sq)
            break;
        for (int j = i + 1; j < n; ++j)
        {
            if (sorted[j]->m_contact_p.v.x < best_cos_sq)
                break;
            // Both vertices are relative to the hit point, so this is the normal of the plane
            // through all three points. It is zero when they lie on one line, and such a pair is
            // passed over.
            math::Dir3 normal = math::Cross(sorted[i]->m_p, sorted[j]->m_p);
            const float nnormal_sq = math::AbsSquared(normal);
            if (!(nnormal_sq > CONTACT_MANIFOLD_CLOSE_DIST_SQ))
                continue;
            const float dotp = math::Dot(hitn, normal);
            const float cos_sq = dotp * dotp / nnormal_sq;
            if (!(cos_sq > best_cos_sq))
                continue;
            // The hit normal points into the shape. With the candidate turned the same way, a
            // negative product with a vertex means that the vertex lies outside the face.
            if (dotp < 0.0f)
                normal = -normal;
            bool valid = true;
            for (int k = close; k < n; ++k)
            {
                // The same bound as in the outer scans, against the candidate's own cosine:
                // vertices from here on are too steep for this plane and are not tested against
                // it.
                if (sorted[k]->m_contact_p.v.x < cos_sq)
                    break;
                if (k == i || k == j)
                    continue;
                const float dp = math::Dot(sorted[k]->m_p, normal);
                if (dp < 0.0f)
                {
                    const float orth_dist_sq = dp * dp / nnormal_sq;
                    // A vertex must exceed both limits to reject the face. At 20 from the hit
                    // point 0.15 degrees allows about 0.052, so a vertex 0.04 outside is accepted;
                    // at 5 the angle allows 0.013, the 0.034 limit governs, and the same 0.04
                    // rejects the face.
                    if (orth_dist_sq > IS_VALID_DIST_THRESH_SQ &&
                        orth_dist_sq > IS_VALID_SIN_THRESH_SQ * sorted[k]->m_contact_p.v.y)
                    {
                        valid = false;
                        break;
                    }
                }
            }
            if (valid)
            {
                // Accepting a face raises the bar for the scans that follow, so they stop earlier.
                // On equal cosines the first face found stays, because the comparison above is
                // strict.
                m_feature_normal = normal;
                best_cos_sq = cos_sq;
            }
        }
    }

    // The vertices on the chosen plane, made absolute and projected onto the plane through the hit point.
    const math::Dir3 nf = m_feature_normal;
    const float nfeature_normal_sq = math::AbsSquared(nf);
    int kept = 0;
    // The squared length divides below; a zero normal keeps no vertex, and process then falls back
    // to a single point.
    if (nfeature_normal_sq > 0.0f)
    {
        const float dist_eps_sq = m_feature_distance_eps * m_feature_distance_eps;
        // Starts at 0, not at the first vertex with a direction, so the close vertices skipped in
        // the search for a face can still become corners.
        for (int i = 0; i < n; ++i)
        {
            mesh_point* p = sorted[i];
            const float dot_p_fn = math::Dot(p->m_p, nf);
            const float orth_dist_sq = dot_p_fn * dot_p_fn / nfeature_normal_sq;
            if (orth_dist_sq <= dist_eps_sq ||
                orth_dist_sq <= m_sin_feautre_angular_eps_sq * p->m_contact_p.v.y)
            {
                p->m_p = (p->m_p + m_feature_hitp) - nf * (dot_p_fn / nfeature_normal_sq);
                // Compacts in place: kept does not exceed i, so no pointer is overwritten before
                // it has been read.
                sorted[kept++] = p;
            }
        }
    }
    m_list_mesh_point_count = kept;
}

// Builds the convex polygon of the feature's vertices in contact-plane coordinates. The vertices
// must already be in shape 1's space, and nothing else may be carved while it runs, since the hull
// lies in memory that is not reserved yet.
void phys_contact_manifold::generate_convex_poly(const math::Mat43& contact_mat)
{
    // The hull is written in place at the cursor and reserved once its size is known.
    m_list_contact_point = reinterpret_cast<mesh_point**>(heap_cursor(m_allocater, alignof(mesh_point*)));
    m_list_contact_point_count = 0;
    for (int i = 0; i < m_list_mesh_point_count; ++i)
    {
        mesh_point* p = m_list_sorted_mesh_point[i];
        // Overwrites the sort key and the squared distance kept here before, so
        // comp_feature_normal must have finished. The plane's origin is shape 1's origin, for both
        // polygons.
        p->m_contact_p.v = {math::Dot(p->m_p, contact_mat.x), math::Dot(p->m_p, contact_mat.y), 0.0f, 0.0f};
    }
    generate_convex_poly_internal();
    if (m_out_of_memory)
        return;
    // The length test in the hull needs three corners to act, so a hull of two can still be
    // shorter than 0.34; it is cut to one point here.
    if (m_list_contact_point_count == 2)
    {
        const math::Dir3 e = m_list_contact_point[1]->m_contact_p - m_list_contact_point[0]->m_contact_p;
        if (length_sq2(e) < MIN_POLY_EDGE_LENGTH_SQ)
            m_list_contact_point_count = 1;
    }
    // Nothing was carved since the cursor was read, so this reservation covers exactly the
    // pointers already written there.
    if (!m_allocater->carve<mesh_point*>(m_list_contact_point_count, nullptr))
        m_out_of_memory = true;
}

// Monotone chain: the points sorted by x, then y, are walked left to right for the lower side and
// back for the upper one, which gives a counterclockwise hull. The leftmost point is corner 0
// because pops runs with at least two corners in the chain.
void phys_contact_manifold::generate_convex_poly_internal()
{
    const int n = m_list_mesh_point_count;
    mesh_point** sorted = m_list_sorted_mesh_point;
    convex_poly_qsort(sorted, n);

    // A chain of at most the room left before the heap's end; a hull that would pass it is refused.
    mesh_point** chain = m_list_contact_point;
    const std::ptrdiff_t room =
        heap_room(m_allocater, reinterpret_cast<const char*>(chain), sizeof(mesh_point*));
    std::ptrdiff_t len = 0;
    // b (the chain's last corner) goes when a, b, p make no strict left turn of more than 1 degree between
    // edges longer than 0.34.
    auto pops = [&](const mesh_point* p)
    {
        const math::Dir3 e0 = chain[len - 1]->m_contact_p - chain[len - 2]->m_contact_p;
        const math::Dir3 e1 = p->m_contact_p - chain[len - 1]->m_contact_p;
        const float cross = cross2(e0, e1);
        const float e0_sq = length_sq2(e0);
        const float e1_sq = length_sq2(e1);
        // The length tests come before the division and keep it from dividing by zero. For corners
        // (0,0), (1,0) and a new point (2,0.01) the squared sine is about 0.0001 and the middle
        // corner goes; with (2,0.1) it is about 0.0099 and the corner stays.
        return cross <= 0.0f || e0_sq <= MIN_POLY_EDGE_LENGTH_SQ || e1_sq <= MIN_POLY_EDGE_LENGTH_SQ ||
               cross * cross / (e0_sq * e1_sq) <= MIN_POLY_TURN_SIN_SQ;
    };
    auto append = [&](mesh_point* p)
    {
        if (len >= room)
        {
            m_out_of_memory = true;
            return false;
        }
        chain[len++] = p;
        return true;
    };
    for (int i = 0; i < n; ++i)
    {
        while (len >= 2 && pops(sorted[i]))
            --len;
        if (!append(sorted[i]))
            return;
    }
    // The upper pass may not pop below this length, which protects the lower side and the
    // rightmost point it ends with.
    const std::ptrdiff_t lower_len = len;
    // Starts at n - 2 because the rightmost point already ends the lower side. Two points give p0,
    // p1, p0, a chain of 3 and a polygon of 2.
    for (int i = n - 2; i >= 0; --i)
    {
        while (len > lower_len && pops(sorted[i]))
            --len;
        if (!append(sorted[i]))
            return;
    }
    // The last corner appended is the first again.
    m_list_contact_point_count = len > 0 ? static_cast<int>(len - 1) : 0;
}

// Sums the closed loop, last corner back to first. A polygon of two corners would count its edge
// twice.
float phys_contact_manifold::compute_convex_poly_perimeter()
{
    float perimeter = 0.0f;
    const int n = m_list_contact_point_count;
    for (int i = 0; i < n; ++i)
    {
        const int next = i + 1 < n ? i + 1 : 0;
        const math::Dir3 e = m_list_contact_point[next]->m_contact_p - m_list_contact_point[i]->m_contact_p;
        perimeter += phys_sqrt(math::AbsSquared(e));
    }
    return perimeter;
}

// Descending keys: close vertices first, then those nearest the hit plane, the order the early
// exits of comp_feature_normal depend on.
void feature_qsort(contact_manifold_mesh_point** list, int n)
{
    pointer_qsort(list, n,
                  [](const mesh_point* a, const mesh_point* b)
                  { return a->m_contact_p.v.x > b->m_contact_p.v.x; });
}

// Equal x must be ordered by y, otherwise the chain could start or turn at the wrong end of a
// vertical edge.
void convex_poly_qsort(contact_manifold_mesh_point** list, int n)
{
    pointer_qsort(list, n,
                  [](const mesh_point* a, const mesh_point* b)
                  {
                      return a->m_contact_p.v.x < b->m_contact_p.v.x ||
                             (a->m_contact_p.v.x == b->m_contact_p.v.x &&
                              a->m_contact_p.v.y < b->m_contact_p.v.y);
                  });
}

namespace
{
// Prepares a manifold for its candidate vertices. The hit point and normal must be in the shape's
// own space, with the normal pointing into the shape.
void manifold_start(phys_contact_manifold* cman, const math::Dir3& hitp, const math::Dir3& hitn,
                    float distance_eps, float sin_eps_sq)
{
    cman->m_feature_normal = hitn;
    cman->m_feature_hitp = hitp;
    cman->m_feature_hitn = hitn;
    cman->m_feature_distance_eps = distance_eps;
    cman->m_sin_feautre_angular_eps_sq = sin_eps_sq;
    cman->m_close_mesh_point_count = 0;
    // Reads the cursor without reserving, so this must run right before the vertices are appended.
    // For the second manifold that means after the first one has all of its own.
    cman->m_list_mesh_point =
        reinterpret_cast<mesh_point*>(heap_cursor(cman->m_allocater, alignof(contact_manifold_mesh_point)));
    cman->m_list_mesh_point_count = 0;
    cman->m_list_sorted_mesh_point = nullptr;
    cman->m_list_contact_point = nullptr;
    cman->m_list_contact_point_count = 0;
    cman->m_out_of_memory = false;
}

// Too few points on either side for a polygon, or two edges that meet in a point.
bool single_point_counts(int c1, int c2)
{
    // Asked again after each stage, since each can lose points. Counts of 2 and 4 go on to the
    // clipping of a segment; 2 and 2, or 1 and 4, end as a single point.
    return c1 < 2 || c2 < 2 || (c1 == 2 && c2 == 2);
}

// Twice the area of the triangle u, c, v in the contact plane.
float area_weight(const mesh_point* u, const mesh_point* c, const mesh_point* v)
{
    return std::fabs(cross2(c->m_contact_p - u->m_contact_p, v->m_contact_p - u->m_contact_p));
}

// Corner positions of one polygon with wrap.
mesh_point** corner_next(const phys_contact_manifold_process::isect_info* g, mesh_point** at)
{
    // m_last_i is the last corner itself, not one past it.
    return at == g->m_last_i ? g->m_cman->m_list_contact_point : at + 1;
}
mesh_point** corner_prev(const phys_contact_manifold_process::isect_info* g, mesh_point** at)
{
    return at == g->m_cman->m_list_contact_point ? g->m_last_i : at - 1;
}

// Needs at least two corners. Both polygons begin at their leftmost corner, so the first edges of
// the two calipers start from comparable directions and can be merged by angle.
void caliper_start(phys_contact_manifold_process::isect_info* g, phys_contact_manifold* cman)
{
    g->m_cman = cman;
    g->m_i = cman->m_list_contact_point;
    g->m_next_i = cman->m_list_contact_point + 1;
    g->m_last_i = cman->m_list_contact_point + (cman->m_list_contact_point_count - 1);
    g->m_edge = (*g->m_next_i)->m_contact_p - (*g->m_i)->m_contact_p;
}

void caliper_advance(phys_contact_manifold_process::isect_info* g)
{
    g->m_i = g->m_next_i;
    g->m_next_i = corner_next(g, g->m_i);
    g->m_edge = (*g->m_next_i)->m_contact_p - (*g->m_i)->m_contact_p;
}
} // namespace

phys_contact_manifold_process::phys_contact_manifold_process()
    : contact_mat(PHYS_IDENTITY_MATRIX), cg1_to_rb2_xform(PHYS_IDENTITY_MATRIX), m_cpi_allocater(nullptr),
      m_cpi(nullptr), m_list_isect_point(nullptr), m_rbc_contact_search_tree_root(nullptr), cman1(), cman2(),
      m_contact_point_count(0)
{
    // The heap lies over this object's own scratch array and both manifolds point at the heap
    // member, so the object has to stay at its address while it is in use.
    m_allocater.set(m_allocater_memory, PHYS_CONTACT_MANIFOLD_SCRATCH_SIZE);
    cman1.m_allocater = &m_allocater;
    cman2.m_allocater = &m_allocater;
}

// Clips the segment a to b against each edge of the polygon, narrowing the range of t that is
// inside. The ends of what remains replace the polygon's first two corners; if nothing remains the
// count stays 0, as the caller set it.
void phys_contact_manifold_process::intersect_poly_segment(phys_contact_manifold* cman, const math::Dir3& a,
                                                           const math::Dir3& b)
{
    const math::Dir3 dir = b - a;
    float t_enter = 0.0f;
    float t_exit = 1.0f;
    mesh_point** corners = cman->m_list_contact_point;
    const int n = cman->m_list_contact_point_count;
    const mesh_point* prev = corners[n - 1];
    for (int i = 0; i < n; prev = corners[i], ++i)
    {
        const mesh_point* cur = corners[i];
        const math::Dir3 e = prev->m_contact_p - cur->m_contact_p;
        const math::Dir3 normal(-e.v.y, e.v.x, 0.0f); // out of the polygon
        // Negative when a lies outside this edge's line. The normal is not unit length, but its
        // length cancels in the division below.
        const float numer = dot2(prev->m_contact_p - a, normal);
        const float denom = dot2(dir, normal);
        if (-PARALLEL_EPS < denom && denom < PARALLEL_EPS)
        {
            // The segment runs along the edge: outside it there is no intersection, inside it this
            // edge sets no limit.
            if (numer < 0.0f)
                return;
            continue;
        }
        const float t = numer / denom;
        // Moving against the outward normal enters the half plane, moving with it leaves. From
        // (0,0) to (8,0), an edge at x = 4 facing +x has a ratio of 4 / 8 and sets the exit to
        // 0.5.
        if (denom < 0.0f)
        {
            if (t > t_enter)
                t_enter = t;
        }
        else if (t < t_exit)
            t_exit = t;
        if (t_enter > t_exit)
            return;
    }
    m_list_isect_point = corners;
    m_contact_point_count = 2;
    // a and b belong to the other manifold's points, so writing this polygon's corners does not
    // change them between the two lines.
    corners[0]->m_contact_p = a + dir * t_enter;
    corners[1]->m_contact_p = a + dir * t_exit;
}

// Finds where the two outlines cross below a bridge. The left polygon is walked forward and the
// right one backward until each next corner lies inside the other's current edge; the two current
// edges then hold the crossing. False when either walk comes back to its start, which means no
// crossing was found.
bool phys_contact_manifold_process::find_bottom(bridge* b, isect_info* left, isect_info* right)
{
    mesh_point** const left_start = b->m_left_i;
    mesh_point** const right_start = b->m_right_i;
    mesh_point** li = left_start;
    mesh_point** ri = right_start;
    for (;;)
    {
        const math::Dir3 nl = (*corner_next(left, li))->m_contact_p;
        const math::Dir3 left_edge = nl - (*li)->m_contact_p;
        bool moved = false;
        // Negative means the right polygon's next corner is still outside the left polygon's edge,
        // so the walk goes on.
        while (cross2(left_edge, (*corner_prev(right, ri))->m_contact_p - nl) < 0.0f)
        {
            ri = corner_prev(right, ri);
            moved = true;
            if (ri == right_start)
                return false;
        }
        const math::Dir3 rp = (*corner_prev(right, ri))->m_contact_p;
        const math::Dir3 right_edge = rp - (*ri)->m_contact_p;
        while (cross2(right_edge, (*corner_next(left, li))->m_contact_p - rp) > 0.0f)
        {
            li = corner_next(left, li);
            moved = true;
            if (li == left_start)
                return false;
        }
        // A step on one side changes the edge the other side was tested against, so both are
        // tested again until neither moves.
        if (moved)
        {
            b->m_left_i = li;
            b->m_right_i = ri;
            continue;
        }
        const float det = cross2(left_edge, right_edge);
        // Nearly parallel edges have no stable crossing point, so the right corner stands in for
        // it.
        if (det <= PARALLEL_EPS)
            b->m_intersection_p = (*ri)->m_contact_p;
        else
        {
            // t counts from the far end of the left edge, 0 there and -1 at the near end. For a
            // left edge (0,0) to (4,0) and a right edge (3,-2) to (3,2), det is 16, t is -4 / 16,
            // and the point is (3,0).
            const float t = cross2(rp - nl, right_edge) / det;
            b->m_intersection_p = nl + left_edge * t;
        }
        return true;
    }
}

// Intersects the two polygons in the contact plane and leaves the region's corners, or a count of
// 0 when there is none. Segments are clipped directly. Otherwise calipers turn round both
// polygons, noting a bridge where the outermost polygon changes; the crossings under the bridges
// then join stretches of both outlines into the region.
void phys_contact_manifold_process::intersect_poly_poly()
{
    m_list_isect_point = nullptr;
    m_contact_point_count = 0;
    if (cman1.m_list_contact_point_count == 2)
    {
        intersect_poly_segment(&cman2, cman1.m_list_contact_point[0]->m_contact_p,
                               cman1.m_list_contact_point[1]->m_contact_p);
        return;
    }
    if (cman2.m_list_contact_point_count == 2)
    {
        intersect_poly_segment(&cman1, cman2.m_list_contact_point[0]->m_contact_p,
                               cman2.m_list_contact_point[1]->m_contact_p);
        return;
    }

    isect_info gb_cman1;
    isect_info gb_cman2;
    caliper_start(&gb_cman1, &cman1);
    caliper_start(&gb_cman2, &cman2);
    // left_gb is meant to be the polygon reaching farther out in the current direction, right_gb
    // the other. The first guess may be wrong and is corrected without a bridge when ctr is 0.
    isect_info* left_gb = &gb_cman1;
    isect_info* right_gb = &gb_cman2;

    // Bridges are written at the cursor and reserved once the walk is done; a walk that would write past
    // the scratch finds no region.
    bridge* list_bridge = reinterpret_cast<bridge*>(heap_cursor(&m_allocater, alignof(bridge)));
    const std::ptrdiff_t bridge_room =
        heap_room(&m_allocater, reinterpret_cast<const char*>(list_bridge), sizeof(bridge));
    std::ptrdiff_t list_bridge_count = 0;
    const int max_ctr = cman1.m_list_contact_point_count + cman2.m_list_contact_point_count;
    for (int ctr = 0; ctr <= max_ctr; ++ctr)
    {
        if (list_bridge_count >= bridge_room)
            return;
        bridge* b_cur = list_bridge + list_bridge_count;
        // Taken before either caliper advances, so the bridge joins the corners that were current
        // before the change. The record is kept when list_bridge_count grows, otherwise the next
        // turn overwrites it.
        b_cur->m_left_i = left_gb->m_i;
        b_cur->m_right_i = right_gb->m_i;
        math::Dir3 caliper_dir;
        // Advances the caliper whose edge comes first in counterclockwise order, so the edges of
        // both polygons are visited in one merged sweep.
        if (cross2(left_gb->m_edge, right_gb->m_edge) >= 0.0f)
        {
            caliper_dir = left_gb->m_edge;
            caliper_advance(left_gb);
        }
        else
        {
            caliper_dir = right_gb->m_edge;
            caliper_advance(right_gb);
        }
        mesh_point* right_corner = *right_gb->m_i;
        const math::Dir3 vdisplace = right_corner->m_contact_p - (*left_gb->m_i)->m_contact_p;
        const float nvdisplace = cross2(caliper_dir, vdisplace);
        // Positive puts the right polygon's corner on the inner side of the caliper line, so the
        // left one is still outermost. Negative means the right one reaches farther and the roles
        // change.
        if (nvdisplace > 0.0f)
            continue;
        if (nvdisplace == 0.0f)
        {
            // On the caliper's line: moved off it to the left, in the plane and in three dimensions alike.
            const float scale = CALIPER_CORNER_SHIFT / phys_sqrt(length_sq2(caliper_dir));
            // For a caliper direction of (2,0) the scale is 0.017 and the offset (0, 0.034), a
            // step towards the inner side. The corner then counts as inside and no bridge is made.
            const float ox = -caliper_dir.v.y * scale;
            const float oy = caliper_dir.v.x * scale;
            right_corner->m_contact_p.v.x += ox;
            right_corner->m_contact_p.v.y += oy;
            right_corner->m_p += contact_mat.x * ox + contact_mat.y * oy;
            continue;
        }
        if (ctr > 0)
        {
            if (!find_bottom(b_cur, left_gb, right_gb))
                return;
            ++list_bridge_count;
        }
        isect_info* t = left_gb;
        left_gb = right_gb;
        right_gb = t;
    }

    // Going once round, the outermost polygon must change an even number of times. An odd count
    // cannot be joined into a closed region, so the polygon with the shorter outline is used.
    if (list_bridge_count % 2 == 1)
    {
        phys_contact_manifold* smaller =
            cman1.compute_convex_poly_perimeter() <= cman2.compute_convex_poly_perimeter() ? &cman1 : &cman2;
        m_list_isect_point = smaller->m_list_contact_point;
        m_contact_point_count = smaller->m_list_contact_point_count;
        return;
    }
    // The outermost polygon did not change, so the other one is taken as the whole region.
    if (list_bridge_count == 0)
    {
        m_list_isect_point = right_gb->m_cman->m_list_contact_point;
        m_contact_point_count = right_gb->m_cman->m_list_contact_point_count;
        return;
    }

    const int bridge_count = static_cast<int>(list_bridge_count);
    // Reserves the bridges before the region's pointers are written at the cursor, which would
    // otherwise land on top of them.
    if (!m_allocater.carve<bridge>(bridge_count, nullptr))
        return;
    mesh_point** region = reinterpret_cast<mesh_point**>(heap_cursor(&m_allocater, alignof(mesh_point*)));
    const std::ptrdiff_t region_room =
        heap_room(&m_allocater, reinterpret_cast<const char*>(region), sizeof(mesh_point*));
    std::ptrdiff_t count = 0;
    for (int i = 0; i < bridge_count; ++i)
    {
        const bridge& bi = list_bridge[i];
        // The roles swap at each bridge, so the polygon that is left here is right at the next
        // one, and its stretch ends before that bridge's right corner. The even count also brings
        // left_gb back to what it was at the first bridge.
        mesh_point** const stop = list_bridge[(i + 1) % bridge_count].m_right_i;
        if (count >= region_room)
            return;
        mesh_point* corner = *bi.m_left_i;
        // The left corner of a bridge lies outside the region, so its record is reused for the
        // crossing. All crossings are computed by now, so changing the polygon here does not
        // affect them.
        corner->m_contact_p = bi.m_intersection_p;
        region[count++] = corner;
        // A walk that misses the next bridge within one turn of the polygon finds no region.
        mesh_point** at = corner_next(left_gb, bi.m_left_i);
        for (int steps = 0; at != stop; at = corner_next(left_gb, at), ++steps)
        {
            if (steps >= left_gb->m_cman->m_list_contact_point_count || count >= region_room)
                return;
            region[count++] = *at;
        }
        isect_info* t = left_gb;
        left_gb = right_gb;
        right_gb = t;
    }
    if (!m_allocater.carve<mesh_point*>(static_cast<int>(count), nullptr))
        return;
    m_list_isect_point = region;
    m_contact_point_count = static_cast<int>(count);
}

// Turns one touching pair into a contact record filed under the two bodies' constraint. gjk_info
// must hold the result for this same pair. Each stage that runs short of points or scratch falls
// back to one point pair at the witness points, so a pair is lost only when a contact record or
// constraint cannot be created.
void phys_contact_manifold_process::process(phys_collision_pair* pcp, phys_gjk_info* gjk_info)
{
    // Frees everything of the previous pair at once. The manifolds still hold pointers into it
    // until manifold_start sets them again.
    m_allocater.reset();
    m_cpi = nullptr;
    m_list_isect_point = nullptr;
    m_contact_point_count = 0;
    broad_phase_info* const bpi1 = pcp->m_bpi1;
    broad_phase_info* const bpi2 = pcp->m_bpi2;
    const math::Mat43& cg1_to_world = *bpi1->m_cg_to_world_xform;
    const math::Mat43& rb2_to_world = *bpi2->m_rb_to_world_xform;
    const math::Mat43& cg1_to_rb1 = *bpi1->m_cg_to_rb_xform;

    // From shape 1's space to body 2's, by way of the world. The axes are brought back to unit
    // length, so scale or rounding in them does not stretch the contact points.
    cg1_to_rb2_xform.x = normalized(phys_inv_multiply(rb2_to_world, cg1_to_world.x));
    cg1_to_rb2_xform.y = normalized(phys_inv_multiply(rb2_to_world, cg1_to_world.y));
    cg1_to_rb2_xform.z = normalized(phys_inv_multiply(rb2_to_world, cg1_to_world.z));
    cg1_to_rb2_xform.w = toPosition3(phys_full_inv_multiply(rb2_to_world, toDir3(cg1_to_world.w)));

    const math::Dir3 n = gjk_info->cg1_cinfo_loc.m_n;
    const math::Dir3 p1 = gjk_info->cg1_cinfo_loc.m_p1;
    const math::Dir3 p2 = gjk_info->cg1_cinfo_loc.m_p2;

    // Contact points sit on skins outside both shapes; the deeper the skins overlap, the wider the
    // tolerances, so that deep contacts still find their faces.
    const math::Dir3 contact_displacement = HALF_CONTACT_MIN_SEP_DIST * n;
    const math::Dir3 p1_displaced = p1 - contact_displacement;
    const math::Dir3 p2_displaced = p2 + contact_displacement;
    // Positive when the skins are apart, since n points from shape 2 towards shape 1. Surfaces 0.2
    // apart give 0.2 - 0.68 = -0.48 and a penetration_t of about 0.047.
    const float dist_p1_p2_n = math::Dot(p1_displaced - p2_displaced, n);
    const float penetration_t = clamp01(dist_p1_p2_n / PENETRATION_SCALE_DIVISOR);
    // From shallow to deep the gathering tolerances go from 1.7 to 6.8 in distance and from 10 to
    // 45 degrees in angle. The later fit to the chosen plane is narrower: 1.7 to 3.4, and 0.15 to
    // 5 degrees.
    const float add_point_eps = 1.7f + 5.1000004f * penetration_t;
    const float sin_feature_ang_eps_sq = 0.0301536899f + 0.469846308f * penetration_t;
    const float leps = 1.7f + 1.7f * penetration_t;
    const float aeps = 6.85387613e-6f + 0.00758926943f * penetration_t;

    const math::Mat43& cg2_to_cg1 = gjk_info->cg2_to_cg1_xform;
    const math::Dir3 o(cg2_to_cg1.w.v.x, cg2_to_cg1.w.v.y, cg2_to_cg1.w.v.z);

    manifold_start(&cman1, p1, n, add_point_eps, sin_feature_ang_eps_sq);
    bpi1->m_gjk_geom->get_feature(&cman1);
    // Shape 2 gathers its vertices in its own space, so the point and the normal are taken there,
    // with the normal reversed to point into shape 2.
    manifold_start(&cman2, phys_full_inv_multiply(cg2_to_cg1, p2), phys_inv_multiply(cg2_to_cg1, -n),
                   add_point_eps, sin_feature_ang_eps_sq);
    bpi2->m_gjk_geom->get_feature(&cman2);

    // The relative motion up to the time of contact. Shape 2's vertices are shifted back by it so
    // that the polygons overlap as they do at that time, and it is added again when body 2's
    // points are placed.
    const math::Dir3 cg1_relative_translation_loc =
        gjk_info->m_continuous_collision_lambda * gjk_info->m_cg1_relative_translation_loc;

    // Any carve of the scratch that did not fit leaves the pair its single point pair.
    bool single_point = cman1.m_out_of_memory || cman2.m_out_of_memory ||
                        single_point_counts(cman1.m_list_mesh_point_count, cman2.m_list_mesh_point_count);
    if (!single_point)
    {
        // The vertices were gathered with the wide tolerances; these decide which of them count as
        // lying on the chosen plane.
        cman1.m_feature_distance_eps = leps;
        cman1.m_sin_feautre_angular_eps_sq = aeps;
        cman2.m_feature_distance_eps = leps;
        cman2.m_sin_feautre_angular_eps_sq = aeps;
        cman1.comp_feature_normal();
        cman2.comp_feature_normal();
        single_point = cman1.m_out_of_memory || cman2.m_out_of_memory ||
                       single_point_counts(cman1.m_list_mesh_point_count, cman2.m_list_mesh_point_count);
    }
    if (!single_point)
    {
        const math::Dir3 e = std::fabs(n.v.x) < AXIS_CHOICE_LIMIT ? math::UnitDirX() : math::UnitDirY();
        // Takes the part along n out of the helper axis. What is left is at least 0.6 long for a
        // unit n, so normalizing it is well defined, and the cross product then completes a
        // right-handed frame with n as z.
        const math::Dir3 axis_y = normalized(e - n * math::Dot(e, n));
        contact_mat.x = math::Cross(axis_y, n);
        contact_mat.y = axis_y;
        contact_mat.z = n;
        contact_mat.w = math::Position3(0.0f, 0.0f, 0.0f);
        cman1.generate_convex_poly(contact_mat);
        for (int i = 0; i < cman2.m_list_mesh_point_count; ++i)
        {
            mesh_point* p = cman2.m_list_sorted_mesh_point[i];
            // Rotation and translation are applied apart because a Dir3 is multiplied without
            // translation. This must come before generate_convex_poly, which projects m_p onto
            // axes given in shape 1's space.
            p->m_p = (p->m_p * cg2_to_cg1 + o) - cg1_relative_translation_loc;
        }
        cman2.m_feature_normal = cman2.m_feature_normal * cg2_to_cg1;
        cman2.generate_convex_poly(contact_mat);
        single_point =
            cman1.m_out_of_memory || cman2.m_out_of_memory ||
            single_point_counts(cman1.m_list_contact_point_count, cman2.m_list_contact_point_count);
    }
    if (!single_point)
    {
        intersect_poly_poly();
        single_point = m_contact_point_count == 0;
    }

    if (!single_point)
    {
        const math::Dir3 fn1 = cman1.m_feature_normal;
        const math::Dir3 fn2 = cman2.m_feature_normal;
        // Dividing by these cancels the length of the feature normals. d1 is positive and d2
        // negative, since each feature normal leans towards its own shape's inner side.
        const float d1 = math::Dot(n, fn1);
        const float d2 = math::Dot(n, fn2);
        const float c1 = math::Dot(p1_displaced, fn1);
        const float c2 = math::Dot(p2_displaced, fn2);
        if (m_contact_point_count > MAX_POINTS)
        {
            // Keep the deepest corner and the corners that carry the most area. The gap between the two
            // skin planes along n grows with q . w2 over the contact plane.
            const math::Dir3 w = divided(fn2, d2) - divided(fn1, d1);
            const math::Dir3 w2(math::Dot(w, contact_mat.x), math::Dot(w, contact_mat.y), 0.0f);
            mesh_point** list = m_list_isect_point;
            int count = m_contact_point_count;
            int deepest = 0;
            float best = SEARCH_START;
            for (int s = 0; s < count; ++s)
            {
                const int k = s == 0 ? count - 1 : s - 1;
                mesh_point* u = list[k == 0 ? count - 1 : k - 1];
                mesh_point* v = list[k + 1 < count ? k + 1 : 0];
                // After the polygons are built the corners are read through m_contact_p, so m_p.x
                // is free to carry the corner's area weight.
                list[k]->m_p.v.x = area_weight(u, list[k], v);
                const float depth = dot2(list[k]->m_contact_p, w2);
                if (depth < best)
                {
                    best = depth;
                    deepest = k;
                }
            }
            while (count > MAX_POINTS)
            {
                int drop = -1;
                // Drops the corner whose triangle with its neighbours is smallest, the one that
                // changes the region least, and leaves the deepest one alone whatever its weight.
                for (int k = 0; k < count; ++k)
                    if (k != deepest && (drop < 0 || list[k]->m_p.v.x < list[drop]->m_p.v.x))
                        drop = k;
                const int pred = drop == 0 ? count - 1 : drop - 1;
                const int succ = drop + 1 < count ? drop + 1 : 0;
                const int pred_pred = pred == 0 ? count - 1 : pred - 1;
                const int succ_succ = succ + 1 < count ? succ + 1 : 0;
                // The neighbours' triangles change with the drop. Removing corner 2 of 6 weighs
                // corner 1 again with 0 and 3, and corner 3 with 1 and 4. This is done before the
                // list closes up, while the indices still hold.
                list[pred]->m_p.v.x = area_weight(list[pred_pred], list[pred], list[succ]);
                list[succ]->m_p.v.x = area_weight(list[pred], list[succ], list[succ_succ]);
                for (int k = drop; k + 1 < count; ++k)
                    list[k] = list[k + 1];
                --count;
                // Corners after the dropped one moved down by one, and the index of the deepest
                // must follow.
                if (deepest > drop)
                    --deepest;
            }
            m_contact_point_count = MAX_POINTS;
        }
        m_cpi = contact_point_info::create_cpi(m_contact_point_count, m_cpi_allocater);
        // Without a record the pair adds no contact this step; its constraint has not been touched
        // yet.
        if (!m_cpi)
            return;
        for (int i = 0; i < m_contact_point_count; ++i)
        {
            const math::Dir3& q = m_list_isect_point[i]->m_contact_p;
            const math::Dir3 a = contact_mat.x * q.v.x + contact_mat.y * q.v.y;
            // Slides the corner along n onto shape 1's skin plane. With fn1 twice n and the skin
            // at height 3, c1 is 6 and d1 is 2, so a corner at height 0 moves by 3.
            const math::Dir3 ip_3d_ = a + n * ((c1 - math::Dot(a, fn1)) / d1);
            m_cpi->m_list_b1_r_loc[i] = place(ip_3d_, cg1_to_rb1);
            // Puts back the motion that was taken off shape 2's vertices, so the point lands on
            // its skin plane where the shape is now.
            const math::Dir3 a2 = a + cg1_relative_translation_loc;
            const math::Dir3 ip_3d_2 = a2 + n * ((c2 - math::Dot(a2, fn2)) / d2);
            m_cpi->m_list_b2_r_loc[i] = place(ip_3d_2, cg1_to_rb2_xform);
        }
    }
    else
    {
        m_cpi = contact_point_info::create_cpi(1, m_cpi_allocater);
        if (!m_cpi)
            return;
        m_cpi->m_list_b1_r_loc[0] = place(p1_displaced, cg1_to_rb1);
        m_cpi->m_list_b2_r_loc[0] = place(p2_displaced, cg1_to_rb2_xform);
        m_contact_point_count = 1;
    }

    // With a callback none of the defaults below are written, so it has to fill these fields
    // itself; m_flags is read further down for the solver priority.
    if (g_phys_cpi_params_callback)
        g_phys_cpi_params_callback(m_cpi, pcp);
    else
    {
        m_cpi->m_fric_coef = 0.0f;
        m_cpi->m_bounce_coef = 0.0f;
        m_cpi->m_max_restitution_vel = 0.0f;
        m_cpi->m_flags = 0;
        m_cpi->m_rb2_entity = pcp->m_bpi2;
    }

    // Stored in world space and reversed, so it points from body 1 towards body 2.
    m_cpi->m_normal = (-n) * cg1_to_world;
    const float translation_along_normal = math::Dot(gjk_info->m_cg1_relative_translation_loc, n);
    // The fraction of the step's motion after which the skins meet. Skins 0.3 apart that close by
    // 0.6 give 0.5; skins that already overlap clamp to 0. Bodies that separate or barely move
    // along n get 1.
    if (translation_along_normal < -MIN_LAMBDA_ACTIVE_DIST)
        m_cpi->m_translation_lambda = clamp01(-dist_p1_p2_n / translation_along_normal);
    else
        m_cpi->m_translation_lambda = 1.0f;

    rigid_body_constraint_contact* rbc = phys_sys::create_rbc_contact(bpi1->m_rb, bpi2->m_rb, 0);
    // The record is not filed under any constraint in this case.
    if (!rbc)
        return;
    rbc->m_solver_priority = static_cast<unsigned int>(m_cpi->m_flags & CONTACT_PRIORITY_MASK);
    if (rbc->b1 != bpi1->m_rb)
    {
        // The constraint was made for the pair the other way round: its b1 and b2 keep their roles.
        m_cpi->m_normal = -m_cpi->m_normal;
        // Swapping the pointers exchanges the two bodies' point lists without copying. It must
        // come before the warm start, which compares each list with the constraint's earlier
        // records in b1 and b2 order.
        math::Dir3* t = m_cpi->m_list_b1_r_loc;
        m_cpi->m_list_b1_r_loc = m_cpi->m_list_b2_r_loc;
        m_cpi->m_list_b2_r_loc = t;
    }

    // Warm start: each new point pair takes the caches of the nearest previous one of this constraint.
    for (int i = 0; i < m_cpi->m_point_pair_count; ++i)
    {
        const pulse_sum_cache_info* found = nullptr;
        float best = SEARCH_START;
        for (const contact_point_info* old : rbc->m_list_contact_point_info_buffer_2)
        {
            const float normal_sq = math::AbsSquared(m_cpi->m_normal - old->m_normal);
            for (int j = 0; j < old->m_point_pair_count; ++j)
            {
                // The squared change of the normal plus the squared shift of the point on each
                // body. With the same normal and shifts of 0.1 and 0.2 the score is 0.05. Two new
                // points may pick the same earlier one.
                const float score =
                    (normal_sq + math::AbsSquared(old->m_list_b1_r_loc[j] - m_cpi->m_list_b1_r_loc[i])) +
                    math::AbsSquared(old->m_list_b2_r_loc[j] - m_cpi->m_list_b2_r_loc[i]);
                if (score < best)
                {
                    best = score;
                    found = &old->m_list_pulse_sum_cache_info[j];
                }
            }
        }
        if (found)
            m_cpi->m_list_pulse_sum_cache_info[i] = *found;
        else
            for (pulse_sum_cache& c : m_cpi->m_list_pulse_sum_cache_info[i].m_ps_cache_list)
                c.m_visit_key = PULSE_SUM_CACHE_FRESH;
    }
    // Filed last, once the record is complete and in the constraint's body order. It goes into the
    // other buffer than the one searched above, so the pairs filed this step do not warm start
    // each other.
    rbc->m_list_contact_point_info_buffer_1.push_front(m_cpi);
}
