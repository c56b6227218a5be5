// The macros that declare stored layouts: one row per member of the record, in offset order.
#pragma once

#include "game/g_save_fields.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

// The values a stored enumeration may hold, both included. Every enumeration a record stores names its
// range (SAVE_ENUM_RANGE) in the file of the record's layout, so a value outside it is refused as a bad save
// where it is read, before the game can use it.
template <typename E> struct SaveEnumRange
{
    static_assert(sizeof(E) == 0, "an enumeration stored in a save needs its range: SAVE_ENUM_RANGE");
};
#define SAVE_ENUM_RANGE(E, lowest, highest)                                                                  \
    template <> struct SaveEnumRange<E>                                                                      \
    {                                                                                                        \
        static constexpr int low = int(lowest);                                                              \
        static constexpr int high = int(highest);                                                            \
    }

template <typename M> using SaveElement = std::remove_cv_t<std::remove_all_extents_t<M>>;

template <typename E> constexpr saveMember_t SaveEnumMember(int ofs, uint16_t width, uint16_t count)
{
    constexpr int low = SaveEnumRange<E>::low;
    constexpr int high = SaveEnumRange<E>::high;
    return {ofs, width, count, SM_ENUM, SF_NONE, nullptr, low, high};
}

// An integer member, or an enumeration with its range.
template <typename M> constexpr saveMember_t SaveIntMember(int ofs, uint16_t width, uint16_t count)
{
    if constexpr (std::is_enum_v<SaveElement<M>>)
        return SaveEnumMember<SaveElement<M>>(ofs, width, count);
    else
        return {ofs, width, count, SM_INT, SF_NONE, nullptr, 0, 0};
}

// Bytes; a bool member holds only 0 or 1, a one-byte enumeration only its range.
template <typename M> constexpr saveMember_t SaveBytesMember(int ofs)
{
    constexpr auto count = uint16_t(sizeof(M));
    if constexpr (std::is_same_v<SaveElement<M>, bool>)
        return {ofs, 1, count, SM_BOOL, SF_NONE, nullptr, 0, 0};
    else if constexpr (std::is_enum_v<SaveElement<M>>)
    {
        static_assert(sizeof(SaveElement<M>) == 1, "an enumeration wider than a byte is stored as integers");
        return SaveEnumMember<SaveElement<M>>(ofs, 1, count);
    }
    else
        return {ofs, 1, count, SM_BYTES, SF_NONE, nullptr, 0, 0};
}

// A record's size, checked against the save's record images.
template <size_t N> constexpr int SaveRecordBytes()
{
    static_assert(N <= size_t(SAVE_RECORD_MAX_BYTES), "a record larger than the save's record images");
    return int(N);
}

#define SAVE_MEMBER(T, m, kind, width, count)                                                                \
    {                                                                                                        \
        int(offsetof(T, m)), width, count, kind, SF_NONE, nullptr, 0, 0                                      \
    }
#define SAVE_INTS(T, m, count)                                                                               \
    SaveIntMember<decltype(((T*)nullptr)->m)>(int(offsetof(T, m)),                                           \
                                              uint16_t(sizeof(((T*)nullptr)->m) / (count)), count)
#define SAVE_FLOATS(T, m, count) SAVE_MEMBER(T, m, SM_FLOAT, 4, count)
#define SAVE_BYTES(T, m) SaveBytesMember<decltype(((T*)nullptr)->m)>(int(offsetof(T, m)))
#define SAVE_REF(T, m, type)                                                                                 \
    {                                                                                                        \
        int(offsetof(T, m)), uint16_t(sizeof(((T*)nullptr)->m)), 1, SM_FIELD, type, nullptr, 0, 0            \
    }
#define SAVE_DESC(name, T, members, fields)                                                                  \
    {                                                                                                        \
        name, SaveRecordBytes<sizeof(T)>(), members, int(sizeof(members) / sizeof(members[0])), fields,      \
            nullptr, nullptr                                                                                 \
    }
#define SAVE_RECORDS(T, m, desc, count)                                                                      \
    {                                                                                                        \
        int(offsetof(T, m)), uint16_t(sizeof(((T*)nullptr)->m) / (count)), count, SM_RECORD, SF_NONE, &desc, \
            0, 0                                                                                             \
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
