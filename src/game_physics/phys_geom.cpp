// The collision shapes' queries: supports, centres, feature points and bounds of each class.
#include "game_physics/phys_geom.h"

#include "physics/phys_contact_manifold.h"

#include <cmath>

const math::Dir3 g_phys_vec3_box_sgn[8] = {
    Float4{1.0f, 1.0f, 1.0f, 0.0f},   Float4{1.0f, 1.0f, -1.0f, 0.0f},   Float4{1.0f, -1.0f, 1.0f, 0.0f},
    Float4{1.0f, -1.0f, -1.0f, 0.0f}, Float4{-1.0f, 1.0f, 1.0f, 0.0f},   Float4{-1.0f, 1.0f, -1.0f, 0.0f},
    Float4{-1.0f, -1.0f, 1.0f, 0.0f}, Float4{-1.0f, -1.0f, -1.0f, 0.0f},
};

namespace
{
// The cap rim's (cosine, sine) pairs: the cap feature is the square they inscribe in the rim.
constexpr float CYLINDER_RIM[4][2] = {{1.0f, 0.0f}, {0.0f, 1.0f}, {-1.0f, 0.0f}, {0.0f, -1.0f}};

// A radial part this short means the direction runs along the axis: the cap's centre answers.
constexpr float CYLINDER_AXIAL_SUPPORT_LEN = 0.001f;
// An axial part of the contact normal below this (cos 45 degrees) takes the side line, else a cap.
constexpr float CYLINDER_SIDE_FEATURE_COS = 0.7071f;
// Above this the normal is too near the axis to aim the cap square: it takes the frame's axes instead.
constexpr float CYLINDER_CAP_AXIS_COS = 0.99f;

// The length of a vector of squared length x as x * rsqrt(x), the estimate refined by one Newton step
// in plain float arithmetic so that every machine gets the same bits; 0 gives 0.
float phys_geom_length(float x)
{
    if (x == 0.0f)
        return 0.0f;
    float r = 1.0f / std::sqrt(x);
    r = r * (3.0f - x * r * r) * 0.5f;
    return x * r;
}

math::Dir3 vec3(const float* p)
{
    return math::Dir3(p[0], p[1], p[2]);
}

// The point p of a frame, mapped through the frame's matrix.
math::Dir3 place(const math::Mat43& xf, const math::Dir3& p)
{
    const math::Position3 q = toPosition3(p) * xf;
    return math::Dir3(q.v.x, q.v.y, q.v.z);
}

void grow(math::Dir3* mn, math::Dir3* mx, const math::Dir3& p)
{
    for (unsigned long i = 0; i < 3; ++i)
    {
        if (p[i] < (*mn)[i])
            (*mn)[i] = p[i];
        if (p[i] > (*mx)[i])
            (*mx)[i] = p[i];
    }
}

// The feature-point test every class's get_feature applies to its candidates: a point on or near the
// contact plane (within the distance tolerance, or within the angular one as seen from the hit point)
// is appended relative to the hit point, with its sine key and squared length. The manifold's append is
// checked, so a full heap drops the point instead of writing past it.
void add_feature_point(phys_contact_manifold* m, const math::Dir3& p)
{
    const math::Dir3 v = p - m->m_feature_hitp;
    const float dist = math::Dot(v, m->m_feature_hitn);
    const float len2 = math::AbsSquared(v);
    if (!(dist <= m->m_feature_distance_eps || dist * dist <= len2 * m->m_sin_feautre_angular_eps_sq))
        return;
    contact_manifold_mesh_point* point = m->append_mesh_point();
    if (!point)
        return;
    ++m->m_list_mesh_point_count;
    point->m_p = v;
    point->m_contact_p.v.y = len2;
    if (len2 > CONTACT_MANIFOLD_CLOSE_DIST_SQ)
        point->m_contact_p.v.x = 1.0f - dist * dist / len2;
    else
    {
        // The point coincides with the hit point.
        point->m_contact_p.v.x = CONTACT_MANIFOLD_CLOSE_KEY;
        ++m->m_close_mesh_point_count;
    }
}

math::Dir3 box_corner(const gjk_aabb_t& box, int k)
{
    const math::Dir3& sgn = g_phys_vec3_box_sgn[k];
    return box.m_center_local +
           math::Dir3(box.m_dims.v.x * sgn.v.x, box.m_dims.v.y * sgn.v.y, box.m_dims.v.z * sgn.v.z);
}

void box_world_bounds(const gjk_aabb_t& box, const math::Mat43& xf, math::Dir3* mn, math::Dir3* mx)
{
    *mn = place(xf, box_corner(box, 0));
    *mx = *mn;
    for (int k = 1; k < 8; ++k)
        grow(mn, mx, place(xf, box_corner(box, k)));
}

// Vertex i of a vertex list, a brush's or a partition's through its indices.
struct vertex_list
{
    const float (*verts)[3];
    const uint16_t* inds; // null: the vertices themselves
    int count;

    math::Dir3 operator[](int i) const { return vec3(inds ? verts[inds[i]] : verts[i]); }
};

// The lowest index wins a tie. No vertices answer the frame's origin.
math::Dir3 list_support(const vertex_list& list, const math::Dir3& d)
{
    if (list.count < 1)
        return math::Dir3_Zero();
    math::Dir3 best = list[0];
    float best_dot = math::Dot(best, d);
    for (int i = 1; i < list.count; ++i)
    {
        const math::Dir3 v = list[i];
        const float dot = math::Dot(v, d);
        if (dot > best_dot)
        {
            best = v;
            best_dot = dot;
        }
    }
    return best;
}

void list_feature(const vertex_list& list, phys_contact_manifold* m)
{
    for (int i = 0; i < list.count; ++i)
        add_feature_point(m, list[i]);
}

// False, and the outputs untouched, when the list is empty.
bool list_bounds(const vertex_list& list, const math::Mat43* xf, math::Dir3* mn, math::Dir3* mx)
{
    if (list.count < 1)
        return false;
    *mn = xf ? place(*xf, list[0]) : list[0];
    *mx = *mn;
    for (int i = 1; i < list.count; ++i)
        grow(mn, mx, xf ? place(*xf, list[i]) : list[i]);
    return true;
}

vertex_list brush_vertices(const gjk_brush_t& b)
{
    return vertex_list{b.verts, nullptr, b.nverts};
}

vertex_list partition_vertices(const gjk_partition_t& p)
{
    return vertex_list{p.verts, p.inds, p.ninds};
}

// The union of the spheres' bounds, their centres mapped through xf when given; false, and the outputs
// untouched, when no sphere is in use.
bool double_sphere_bounds(const gjk_double_sphere_t& s, const math::Mat43* xf, math::Dir3* mn, math::Dir3* mx)
{
    for (int i = 0; i < s.m_count && i < 2; ++i)
    {
        const math::Dir3 c = xf ? place(*xf, s.m_list_center[i]) : s.m_list_center[i];
        const float r = s.m_geom_radius + s.m_list_radius[i];
        const math::Dir3 rr(r, r, r);
        if (i == 0)
        {
            *mn = c - rr;
            *mx = c + rr;
        }
        else
        {
            grow(mn, mx, c - rr);
            grow(mn, mx, c + rr);
        }
    }
    return s.m_count >= 1;
}

math::Dir3 axis_point(int direction, float value)
{
    math::Dir3 p = math::Dir3_Zero();
    p[static_cast<unsigned long>(direction)] = value;
    return p;
}

// The bounds of the capsule over the axis end points (in the shape frame, then through xf when given).
void cylinder_bounds(const gjk_cylinder_t& c, const math::Mat43* xf, math::Dir3* mn, math::Dir3* mx)
{
    math::Dir3 e0 = place(c.xform, axis_point(c.direction, c.halfHeight));
    math::Dir3 e1 = place(c.xform, axis_point(c.direction, -c.halfHeight));
    if (xf)
    {
        e0 = place(*xf, e0);
        e1 = place(*xf, e1);
    }
    const math::Dir3 r(c.radius, c.radius, c.radius);
    *mn = phys_min(e0, e1) - r;
    *mx = phys_max(e0, e1) + r;
}

// A direction expressed in the frame of xf's (orthonormal) rows.
math::Dir3 to_frame(const math::Mat43& xf, const math::Dir3& d)
{
    return math::Dir3(math::Dot(d, xf.x), math::Dot(d, xf.y), math::Dot(d, xf.z));
}
} // namespace

// Box.

math::Dir3 gjk_aabb_t::support(const math::Dir3& d) const
{
    return m_center_local + math::Dir3(d.v.x < 0.0f ? -m_dims.v.x : m_dims.v.x,
                                       d.v.y < 0.0f ? -m_dims.v.y : m_dims.v.y,
                                       d.v.z < 0.0f ? -m_dims.v.z : m_dims.v.z);
}

math::Dir3 gjk_aabb_t::get_center() const
{
    return m_center_local;
}

void gjk_aabb_t::get_feature(phys_contact_manifold* m) const
{
    for (int k = 0; k < 8; ++k)
        add_feature_point(m, box_corner(*this, k));
}

void gjk_aabb_t::calc_aabb(const math::Mat43& xf, math::Dir3* mn, math::Dir3* mx) const
{
    box_world_bounds(*this, xf, mn, mx);
    m_aabb_mn = *mn;
    m_aabb_mx = *mx;
}

void gjk_aabb_t::comp_aabb(const math::Mat43& xf)
{
    box_world_bounds(*this, xf, &m_aabb_mn, &m_aabb_mx);
}

void gjk_aabb_t::comp_aabb_loc()
{
    m_aabb_mn_loc = m_center_local - m_dims;
    m_aabb_mx_loc = m_center_local + m_dims;
}

// Brush. An empty vertex list is not valid data; it answers as the frame's origin instead of reading
// past its array.

math::Dir3 gjk_brush_t::support(const math::Dir3& d) const
{
    return list_support(brush_vertices(*this), d);
}

math::Dir3 gjk_brush_t::get_center() const
{
    return math::Dir3_Zero();
}

void gjk_brush_t::get_feature(phys_contact_manifold* m) const
{
    list_feature(brush_vertices(*this), m);
}

void gjk_brush_t::calc_aabb(const math::Mat43& xf, math::Dir3* mn, math::Dir3* mx) const
{
    if (!list_bounds(brush_vertices(*this), &xf, mn, mx))
        *mn = *mx = place(xf, math::Dir3_Zero());
    m_aabb_mn = *mn;
    m_aabb_mx = *mx;
}

void gjk_brush_t::comp_aabb(const math::Mat43& xf)
{
    if (!list_bounds(brush_vertices(*this), &xf, &m_aabb_mn, &m_aabb_mx))
        m_aabb_mn = m_aabb_mx = place(xf, math::Dir3_Zero());
}

void gjk_brush_t::comp_aabb_loc()
{
    if (!list_bounds(brush_vertices(*this), nullptr, &m_aabb_mn_loc, &m_aabb_mx_loc))
        m_aabb_mn_loc = m_aabb_mx_loc = math::Dir3_Zero();
}

// Terrain partition: a brush whose vertices come through an index list. Without indices the stored
// bounds stay as they were.

math::Dir3 gjk_partition_t::support(const math::Dir3& d) const
{
    return list_support(partition_vertices(*this), d);
}

math::Dir3 gjk_partition_t::get_center() const
{
    return math::Dir3_Zero();
}

void gjk_partition_t::get_feature(phys_contact_manifold* m) const
{
    list_feature(partition_vertices(*this), m);
}

void gjk_partition_t::calc_aabb(const math::Mat43& xf, math::Dir3* mn, math::Dir3* mx) const
{
    if (list_bounds(partition_vertices(*this), &xf, mn, mx))
    {
        m_aabb_mn = *mn;
        m_aabb_mx = *mx;
    }
    else
    {
        *mn = m_aabb_mn;
        *mx = m_aabb_mx;
    }
}

void gjk_partition_t::comp_aabb(const math::Mat43& xf)
{
    list_bounds(partition_vertices(*this), &xf, &m_aabb_mn, &m_aabb_mx);
}

void gjk_partition_t::comp_aabb_loc()
{
    list_bounds(partition_vertices(*this), nullptr, &m_aabb_mn_loc, &m_aabb_mx_loc);
}

// Double sphere: the support leaves out the radius, which the library adds as the margin.

math::Dir3 gjk_double_sphere_t::support(const math::Dir3& d) const
{
    if (m_count < 2)
        return m_list_center[0];
    return math::Dot(m_list_center[1], d) > math::Dot(m_list_center[0], d) ? m_list_center[1]
                                                                           : m_list_center[0];
}

math::Dir3 gjk_double_sphere_t::get_center() const
{
    return m_center;
}

void gjk_double_sphere_t::get_feature(phys_contact_manifold* m) const
{
    for (int i = 0; i < m_count && i < 2; ++i)
        add_feature_point(m, m_list_center[i] - (m_geom_radius + m_list_radius[i]) * m->m_feature_hitn);
}

void gjk_double_sphere_t::calc_aabb(const math::Mat43& xf, math::Dir3* mn, math::Dir3* mx) const
{
    if (double_sphere_bounds(*this, &xf, mn, mx))
    {
        m_aabb_mn = *mn;
        m_aabb_mx = *mx;
    }
    else
    {
        *mn = m_aabb_mn;
        *mx = m_aabb_mx;
    }
}

void gjk_double_sphere_t::comp_aabb(const math::Mat43& xf)
{
    double_sphere_bounds(*this, &xf, &m_aabb_mn, &m_aabb_mx);
}

void gjk_double_sphere_t::comp_aabb_loc()
{
    double_sphere_bounds(*this, nullptr, &m_aabb_mn_loc, &m_aabb_mx_loc);
}

// Cylinder.

math::Dir3 gjk_cylinder_t::support(const math::Dir3& d) const
{
    const unsigned long axis = static_cast<unsigned long>(direction);
    const math::Dir3 v = to_frame(xform, d);
    math::Dir3 radial = v;
    radial[axis] = 0.0f;
    const float len = phys_geom_length(math::AbsSquared(radial));
    const float s = len > CYLINDER_AXIAL_SUPPORT_LEN ? radius / len : 0.0f;
    math::Dir3 res = s * v;
    // An exactly radial direction takes the lower cap.
    res[axis] = v[axis] > 0.0f ? halfHeight : -halfHeight;
    return place(xform, res);
}

math::Dir3 gjk_cylinder_t::get_center() const
{
    return math::Dir3(xform.w.v.x, xform.w.v.y, xform.w.v.z);
}

void gjk_cylinder_t::get_feature(phys_contact_manifold* m) const
{
    const unsigned long axis_index = static_cast<unsigned long>(direction);
    const math::Dir3 n = to_frame(xform, m->m_feature_hitn);
    const float a = n[axis_index];
    math::Dir3 nr = n;
    nr[axis_index] = 0.0f;
    const float nr_len = phys_geom_length(math::AbsSquared(nr));
    // A normal with no radial part has no side to face; only the cap branch can meet it.
    const math::Dir3 nr_unit =
        nr_len > 0.0f ? math::Dir3(nr.v.x / nr_len, nr.v.y / nr_len, nr.v.z / nr_len) : math::Dir3_Zero();
    if (std::fabs(a) < CYLINDER_SIDE_FEATURE_COS)
    {
        // The rim line facing the contact.
        math::Dir3 s = -radius * nr_unit;
        s[axis_index] = halfHeight;
        add_feature_point(m, place(xform, s));
        s[axis_index] = -halfHeight;
        add_feature_point(m, place(xform, s));
        return;
    }
    // The cap facing the contact, as a square inscribed in its rim.
    const math::Dir3 p0 = axis_point(direction, a > 0.0f ? -halfHeight : halfHeight);
    const math::Dir3 axis = axis_point(direction, 1.0f);
    math::Dir3 u;
    math::Dir3 w;
    if (std::fabs(a) < CYLINDER_CAP_AXIS_COS)
    {
        u = nr_unit;
        w = math::Cross(u, axis);
    }
    else
    {
        u = math::Dir3(axis.v.z, axis.v.x, axis.v.y);
        w = math::Dir3(axis.v.y, axis.v.z, axis.v.x);
    }
    for (const auto& rim : CYLINDER_RIM)
        add_feature_point(m, place(xform, p0 + radius * (u * rim[0] + w * rim[1])));
}

void gjk_cylinder_t::calc_aabb(const math::Mat43& xf, math::Dir3* mn, math::Dir3* mx) const
{
    cylinder_bounds(*this, &xf, mn, mx);
    m_aabb_mn = *mn;
    m_aabb_mx = *mx;
}

void gjk_cylinder_t::comp_aabb(const math::Mat43& xf)
{
    cylinder_bounds(*this, &xf, &m_aabb_mn, &m_aabb_mx);
}

void gjk_cylinder_t::comp_aabb_loc()
{
    cylinder_bounds(*this, nullptr, &m_aabb_mn_loc, &m_aabb_mx_loc);
}

// Shape list: the library is given each member on its own, so the passed-on queries answer only callers
// holding the list.

math::Dir3 gjk_geom_list_t::support(const math::Dir3& d) const
{
    return m_first_geom->support(d);
}

math::Dir3 gjk_geom_list_t::get_center() const
{
    return m_first_geom->get_center();
}

void gjk_geom_list_t::get_feature(phys_contact_manifold* m) const
{
    m_first_geom->get_feature(m);
}

void gjk_geom_list_t::comp_aabb(const math::Mat43& xf)
{
    for (gjk_base_t* g = m_first_geom; g; g = g->m_next_geom)
    {
        g->comp_aabb(xf);
        if (g == m_first_geom)
        {
            m_aabb_mn = g->m_aabb_mn;
            m_aabb_mx = g->m_aabb_mx;
        }
        else
        {
            m_aabb_mn = phys_min(m_aabb_mn, g->m_aabb_mn);
            m_aabb_mx = phys_max(m_aabb_mx, g->m_aabb_mx);
        }
    }
}

// The members' local bounds are the ones they last computed.
void gjk_geom_list_t::comp_aabb_loc()
{
    for (gjk_base_t* g = m_first_geom; g; g = g->m_next_geom)
    {
        if (g == m_first_geom)
        {
            m_aabb_mn_loc = g->m_aabb_mn_loc;
            m_aabb_mx_loc = g->m_aabb_mx_loc;
        }
        else
        {
            m_aabb_mn_loc = phys_min(m_aabb_mn_loc, g->m_aabb_mn_loc);
            m_aabb_mx_loc = phys_max(m_aabb_mx_loc, g->m_aabb_mx_loc);
        }
    }
}
