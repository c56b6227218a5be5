// What the node table and the node script functions share: the node keys with their script field
// numbers.
#pragma once

#include "game/g_spawn.h" // fieldtype_t

// A node key: its name (also the script field's), the member it fills and how the value is read.
struct vehicle_node_field_t
{
    const char* name;
    int ofs;
    fieldtype_t type;
};

// In key order: a key's index is its script field number.
constexpr int VN_FIELD_COUNT = 8;
extern const vehicle_node_field_t vn_fields[VN_FIELD_COUNT];
