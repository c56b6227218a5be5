#include "physics/phys_contact_manifold.h"

contact_manifold_mesh_point* phys_contact_manifold::append_mesh_point()
{
    // Consecutive carves of one size and alignment are contiguous, so the points form one array from
    // m_list_mesh_point, as the manifold reads them.
    char* mem = m_allocater->allocate(static_cast<int>(sizeof(contact_manifold_mesh_point)),
                                      alignof(contact_manifold_mesh_point), nullptr);
    if (!mem)
    {
        m_out_of_memory = true;
        return nullptr;
    }
    return reinterpret_cast<contact_manifold_mesh_point*>(mem);
}

void phys_contact_manifold::add_feature_vertex(const math::Dir3& vertex)
{
    const math::Dir3 d = vertex - m_feature_hitp;
    const float dn = math::Dot(d, m_feature_hitn);
    const float len_sq = math::AbsSquared(d);
    if (!(dn <= m_feature_distance_eps || dn * dn <= len_sq * m_sin_feautre_angular_eps_sq))
        return;
    contact_manifold_mesh_point* point = append_mesh_point();
    if (!point)
        return;
    point->m_p = d;
    point->m_contact_p.v.y = len_sq;
    if (len_sq > CONTACT_MANIFOLD_CLOSE_DIST_SQ)
        point->m_contact_p.v.x = 1.0f - dn * dn / len_sq;
    else
    {
        point->m_contact_p.v.x = CONTACT_MANIFOLD_CLOSE_KEY;
        ++m_close_mesh_point_count;
    }
    ++m_list_mesh_point_count;
}

void phys_contact_manifold::comp_feature_normal() {}
void phys_contact_manifold::generate_convex_poly(const math::Mat43&) {}
void phys_contact_manifold::generate_convex_poly_internal() {}
float phys_contact_manifold::compute_convex_poly_perimeter() { return 0.0f; }
void feature_qsort(contact_manifold_mesh_point**, int) {}
void convex_poly_qsort(contact_manifold_mesh_point**, int) {}

phys_contact_manifold_process::phys_contact_manifold_process() {}
void phys_contact_manifold_process::process(phys_collision_pair*, phys_gjk_info*) {}
void phys_contact_manifold_process::intersect_poly_poly() {}
void phys_contact_manifold_process::intersect_poly_segment(phys_contact_manifold*, const math::Dir3&, const math::Dir3&)
{
}
bool phys_contact_manifold_process::find_bottom(bridge*, isect_info*, isect_info*) { return false; }
