// One sub-step of a partition as a joint's rows see it, set up by hand: a moving body and a fixed one, the
// moving body's node, and the rows' heap over a block of its own of a chosen size, whose end is its
// allocation's end, so that the address checker sees a row written past a block one row short.
#pragma once

#include "physics/phys_solver.h"
#include "physics/rigid_body.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

// A body at pos with the identity's axes; an inverse mass of 0 makes it fixed.
inline void JointTestBody(rigid_body* rb, const math::Dir3& pos, float inv_mass)
{
    std::memset(static_cast<void*>(rb), 0, sizeof(*rb));
    rb->m_mat = PHYS_IDENTITY_MATRIX;
    rb->m_mat.w = toPosition3(pos);
    rb->m_inv_mass = inv_mass;
    rb->m_inv_inertia = inv_mass == 0.0f ? math::Dir3_Zero() : math::Dir3(1.0f, 1.0f, 1.0f);
}

class JointSubStep : public ::testing::Test
{
  protected:
    void TearDown() override { FreeRows(); }
    // The node first, then the rows' heap over row_bytes bytes of their own.
    void StartSubStep(int row_bytes = 4096)
    {
        psys_.m_list_pulse_sum_node.remove_all();
        psys_.m_list_pulse_sum_normal.remove_all();
        psys_.m_list_pulse_sum_point.remove_all();
        psys_.m_list_pulse_sum_angular.remove_all();
        psys_.m_solver_memory_allocater.set(node_block_, sizeof(node_block_));
        pulse_sum_node* node = psys_.create_pulse_sum_node();
        ASSERT_NE(node, nullptr);
        rbint::setup_constraint(&moving_, node);
        FreeRows();
        rows_ = static_cast<char*>(::operator new(static_cast<size_t>(row_bytes), std::align_val_t{16}));
        psys_.m_solver_memory_allocater.set(rows_, row_bytes);
    }
    void FreeRows()
    {
        if (rows_)
            ::operator delete(rows_, std::align_val_t{16});
        rows_ = nullptr;
    }

    // The sub-step's rows of each kind, in the order the set-up built them.
    std::vector<pulse_sum_angular*> AngularRows() const
    {
        std::vector<pulse_sum_angular*> rows;
        for (pulse_sum_angular* r = psys_.m_list_pulse_sum_angular.m_first; r; r = r->m_next_link)
            rows.push_back(r);
        return rows;
    }
    int PointRows() const
    {
        int n = 0;
        for (pulse_sum_point* r = psys_.m_list_pulse_sum_point.m_first; r; r = r->m_next_link)
            ++n;
        return n;
    }

    alignas(16) unsigned char node_block_[1024];
    char* rows_ = nullptr;
    pulse_sum_constraint_solver psys_{};
    rigid_body moving_;
    rigid_body fixed_;
};
