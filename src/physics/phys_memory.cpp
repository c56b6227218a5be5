// The requirement list, the bump heap and the manager's sizing.
#include "physics/phys_memory.h"

bool phys_memory_pool_info_list::add(int, int, int, bool) { return false; }
char* phys_memory_heap::allocate(int, int, const char*) { return nullptr; }
void phys_memory_heap::set(void*, int) {}
bool phys_memory_manager_new::calc_size(const phys_memory_pool_info_list&) { return false; }
void phys_memory_manager_new::set_buffer(void*, int) {}
