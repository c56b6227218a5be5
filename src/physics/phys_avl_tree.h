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
    // Stores the key in the element and links it in; an equal key goes right. An element met on the way
    // down is already in the tree and is left as it is.
    void add(const Key& key, T* element);
    // Unlinks the element with this key; a key that is not in the tree changes nothing.
    void remove(const Key& key);

    // The path an operation records on its way down: the link it followed and the side it took there.
    struct stack_item
    {
        T** m_node;
        int m_child; // -1 left, +1 right
    };
    // An AVL tree deeper than this holds more than nine million elements. A path that would go deeper is
    // not followed: add leaves the element out and remove finds nothing, rather than write past the path.
    static constexpr int STACK_SIZE = 32;

  private:
    static phys_inplace_avl_tree_node<T>* node(T* e) { return Accessor::get_node(e); }
    static void rotate_left(T** link);
    static void rotate_right(T** link);
    // Walks the path back up from its deepest item; after an add the side taken gained height, after a
    // remove it lost some.
    static void rebalance(stack_item* stack, int count, bool after_add);
};

template <typename Key, typename T, typename Accessor>
T* phys_inplace_avl_tree<Key, T, Accessor>::find(const Key& key) const
{
    T* n = m_tree_root;
    while (n)
    {
        const int c = phys_avl_compare(key, *Accessor::get_key(n));
        if (c == 0)
            return n;
        n = c < 0 ? node(n)->m_left : node(n)->m_right;
    }
    return nullptr;
}

template <typename Key, typename T, typename Accessor>
void phys_inplace_avl_tree<Key, T, Accessor>::rotate_left(T** link)
{
    T* p = *link;
    T* r = node(p)->m_right;
    node(p)->m_right = node(r)->m_left;
    node(r)->m_left = p;
    int& pb = node(p)->m_balance;
    int& rb = node(r)->m_balance;
    pb = pb - ((rb > 0 ? rb : 0) + 1);
    rb = rb - ((-pb > 0 ? -pb : 0) + 1);
    *link = r;
}

template <typename Key, typename T, typename Accessor>
void phys_inplace_avl_tree<Key, T, Accessor>::rotate_right(T** link)
{
    T* p = *link;
    T* l = node(p)->m_left;
    node(p)->m_left = node(l)->m_right;
    node(l)->m_right = p;
    int& pb = node(p)->m_balance;
    int& lb = node(l)->m_balance;
    pb = pb + (-lb > 0 ? -lb : 0) + 1;
    lb = lb + (pb > 0 ? pb : 0) + 1;
    *link = l;
}

template <typename Key, typename T, typename Accessor>
void phys_inplace_avl_tree<Key, T, Accessor>::rebalance(stack_item* stack, int count, bool after_add)
{
    for (int k = count - 1; k >= 0; --k)
    {
        T** link = stack[k].m_node;
        T* p = *link;
        if (after_add)
            node(p)->m_balance += stack[k].m_child;
        else
            node(p)->m_balance -= stack[k].m_child;
        if (node(p)->m_balance == -2)
        {
            if (node(node(p)->m_left)->m_balance == 1)
                rotate_left(&node(p)->m_left);
            rotate_right(link);
        }
        else if (node(p)->m_balance == 2)
        {
            if (node(node(p)->m_right)->m_balance == -1)
                rotate_right(&node(p)->m_right);
            rotate_left(link);
        }
        const int b = node(*link)->m_balance;
        // After an add a balanced subtree kept its height; after a remove a leaning one did.
        if (after_add ? b == 0 : b != 0)
            return;
    }
}

template <typename Key, typename T, typename Accessor>
void phys_inplace_avl_tree<Key, T, Accessor>::add(const Key& key, T* element)
{
    stack_item stack[STACK_SIZE];
    int count = 0;
    T** link = &m_tree_root;
    while (T* n = *link)
    {
        if (n == element || count == STACK_SIZE)
            return;
        const int c = phys_avl_compare(key, *Accessor::get_key(n));
        const int d = c < 0 ? -1 : 1;
        stack[count++] = stack_item{link, d};
        link = d < 0 ? &node(n)->m_left : &node(n)->m_right;
    }
    *link = element;
    node(element)->m_left = nullptr;
    node(element)->m_right = nullptr;
    node(element)->m_balance = 0;
    *Accessor::get_key(element) = key;
    rebalance(stack, count, true);
}

template <typename Key, typename T, typename Accessor>
void phys_inplace_avl_tree<Key, T, Accessor>::remove(const Key& key)
{
    stack_item stack[STACK_SIZE];
    int count = 0;
    T** link = &m_tree_root;
    for (;;)
    {
        T* n = *link;
        if (!n)
            return;
        const int c = phys_avl_compare(key, *Accessor::get_key(n));
        if (c == 0)
            break;
        if (count == STACK_SIZE)
            return;
        const int d = c < 0 ? -1 : 1;
        stack[count++] = stack_item{link, d};
        link = d < 0 ? &node(n)->m_left : &node(n)->m_right;
    }
    T* n = *link;
    if (!node(n)->m_right)
    {
        *link = node(n)->m_left;
        rebalance(stack, count, false);
        return;
    }
    // The successor's path is checked for room before anything is unlinked.
    int depth = count + 1;
    for (T* s = node(n)->m_right; node(s)->m_left; s = node(s)->m_left)
        ++depth;
    if (depth > STACK_SIZE)
        return;
    const int at_n = count;
    stack[count++] = stack_item{link, 1};
    T** slink = &node(n)->m_right;
    while (node(*slink)->m_left)
    {
        stack[count++] = stack_item{slink, -1};
        slink = &node(*slink)->m_left;
    }
    T* s = *slink;
    *slink = node(s)->m_right;
    node(s)->m_left = node(n)->m_left;
    node(s)->m_right = node(n)->m_right;
    node(s)->m_balance = node(n)->m_balance;
    *link = s;
    // S stands where N stood, so the link that led to N's right child is now S's.
    if (count > at_n + 1)
        stack[at_n + 1].m_node = &node(s)->m_right;
    rebalance(stack, count, false);
}
