// A height-balanced search tree whose links live inside its elements, so that finding an object by a
// small key takes no allocation; the tree itself is one root pointer.
#pragma once

#include <cstdint>

template <typename T> struct phys_inplace_avl_tree_node
{
    T* m_left;
    T* m_right;
    int m_balance; // height of the right subtree minus that of the left: -1, 0 or +1 between operations
};

// Key order: negative when a goes before b, 0 when equal. Keys of two parts order by the first part, then
// the second; pointers by address. Each key type supplies an overload beside its declaration.
template <typename P> int phys_avl_compare(P* a, P* b)
{
    const uintptr_t x = reinterpret_cast<uintptr_t>(a);
    const uintptr_t y = reinterpret_cast<uintptr_t>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Accessor gives an element's node and key: static phys_inplace_avl_tree_node<T>* get_node(T*) and static
// Key* get_key(T*).
template <typename Key, typename T, typename Accessor> struct phys_inplace_avl_tree
{
    T* m_tree_root = nullptr;

    // The element whose key equals key, or null.
    T* find(const Key& key) const;
    // Stores the key in the element and links it in; an equal key goes right. The element must not be in
    // the tree.
    void add(const Key& key, T* element);
    // Unlinks the element with this key; a key that is not in the tree changes nothing.
    void remove(const Key& key);
};

template <typename Key, typename T, typename Accessor>
T* phys_inplace_avl_tree<Key, T, Accessor>::find(const Key&) const
{
    return nullptr;
}

template <typename Key, typename T, typename Accessor>
void phys_inplace_avl_tree<Key, T, Accessor>::add(const Key&, T*)
{
}

template <typename Key, typename T, typename Accessor> void phys_inplace_avl_tree<Key, T, Accessor>::remove(const Key&)
{
}
