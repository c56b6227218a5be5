#include "support/fastfile_support.h"
