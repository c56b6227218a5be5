// The macros that declare stored layouts: one row per member of the record, in offset order.
#pragma once

#include "game/g_save_fields.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

// Bytes of a bool member hold only 0 or 1.
template <typename M> constexpr saveMemberKind_t SaveBytesKind()
{
    return std::is_same_v<std::remove_cv_t<std::remove_all_extents_t<M>>, bool> ? SM_BOOL : SM_BYTES;
}

// A record's size, checked against the save's record images.
template <size_t N> constexpr int SaveRecordBytes()
{
    static_assert(N <= size_t(SAVE_RECORD_MAX_BYTES), "a record larger than the save's record images");
    return int(N);
}

#define SAVE_MEMBER(T, m, kind, width, count)                                                                \
    {                                                                                                        \
        int(offsetof(T, m)), width, count, kind, SF_NONE, nullptr                                            \
    }
#define SAVE_INTS(T, m, count) SAVE_MEMBER(T, m, SM_INT, uint16_t(sizeof(((T*)nullptr)->m) / (count)), count)
#define SAVE_FLOATS(T, m, count) SAVE_MEMBER(T, m, SM_FLOAT, 4, count)
#define SAVE_BYTES(T, m)                                                                                     \
    SAVE_MEMBER(T, m, SaveBytesKind<decltype(((T*)nullptr)->m)>(), 1, uint16_t(sizeof(((T*)nullptr)->m)))
#define SAVE_REF(T, m, type)                                                                                 \
    {                                                                                                        \
        int(offsetof(T, m)), uint16_t(sizeof(((T*)nullptr)->m)), 1, SM_FIELD, type, nullptr                  \
    }
#define SAVE_DESC(name, T, members, fields)                                                                  \
    {                                                                                                        \
        name, SaveRecordBytes<sizeof(T)>(), members, int(sizeof(members) / sizeof(members[0])), fields,      \
            nullptr, nullptr                                                                                 \
    }
#define SAVE_RECORDS(T, m, desc, count)                                                                      \
    {                                                                                                        \
        int(offsetof(T, m)), uint16_t(sizeof(((T*)nullptr)->m) / (count)), count, SM_RECORD, SF_NONE, &desc  \
    }
// A record whose stored layout holds references beyond its save field table.
#define SAVE_DESC_EXTRA(name, T, members, fields, extras)                                                    \
    {                                                                                                        \
        name, SaveRecordBytes<sizeof(T)>(), members, int(sizeof(members) / sizeof(members[0])), fields,      \
            extras, nullptr                                                                                  \
    }
// The leading size bytes of a record.
#define SAVE_DESC_PART(name, size, members, fields, extras)                                                  \
    {                                                                                                        \
        name, SaveRecordBytes<size>(), members, int(sizeof(members) / sizeof(members[0])), fields, extras,   \
            nullptr                                                                                          \
    }
// A record whose plain members are checked before its references are made.
#define SAVE_DESC_CHECKED(name, T, members, fields, extras, check)                                           \
    {                                                                                                        \
        name, SaveRecordBytes<sizeof(T)>(), members, int(sizeof(members) / sizeof(members[0])), fields,      \
            extras, check                                                                                    \
    }
