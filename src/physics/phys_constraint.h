// What every constraint kind shares: its two bodies, its link in its partition's list of the kind, the
// hooks a kind without its own inherits, and the warm-start record of a solver row.
#pragma once

class rigid_body;
struct pulse_sum_constraint_solver;

// A row's impulse per unit time as it stood after the velocity iterations, valid for one visit value.
struct pulse_sum_cache
{
    int m_visit_key; // -1: never visited
    float m_pulse_sum;
};

// The visit key of a cache that was never written: a solver visit never takes this value.
constexpr int PULSE_SUM_CACHE_FRESH = -1;

inline void pulse_sum_cache_reset(pulse_sum_cache* caches, int count)
{
    for (int i = 0; i < count; ++i)
        caches[i].m_visit_key = PULSE_SUM_CACHE_FRESH;
}

// Kinds are plain records called by name; a kind without a hook of its own inherits these, which do
// nothing.
struct rigid_body_constraint
{
    rigid_body* b1;
    rigid_body* b2;
    rigid_body_constraint* m_next; // the next of its kind in its partition, rebuilt every step

    void outer_prolog_update(float) {}
    void outer_epilog_update(float) {}
    void do_collision(float) {}
    void setup_constraint(pulse_sum_constraint_solver*, float) {}
    void inner_update(float) {}
    void epilog_vel_constraint(float) {}
};

namespace rbcint
{
inline void set(rigid_body_constraint* rbc, rigid_body* b1, rigid_body* b2)
{
    rbc->b1 = b1;
    rbc->b2 = b2;
}
template <typename T> T* get_next(const T* rbc) { return static_cast<T*>(rbc->m_next); }
} // namespace rbcint
