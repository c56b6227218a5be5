// Owned by its helper; filled in by this issue.
#include <gtest/gtest.h>
