// The huge photo-like pictures the memory and open benchmarks read, written
// row by row so that making them needs no picture in memory.
#pragma once

#include <string>
#include <vector>

// Row y of a side x side RGB picture: gradients with a little texture.
void HugeRow(unsigned side, unsigned y, std::vector<unsigned char>& row);

// That picture as an 8-bit RGB PNG at path, compressed fast.
void WriteHugePng(const std::string& path, unsigned side);
