// The Huffman codec, with the least behaviour until it is built: only its bit position exists, so
// that start-up can make it thread-local.
#include "core/huffman.h"

int bloc;
