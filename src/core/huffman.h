// The Huffman codec of compressed network messages.
#pragma once

extern int bloc; // the coder's bit position; thread-local through the switch hook
