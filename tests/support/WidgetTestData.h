#pragma once
// Resources the program's widgets read, written the way the resource file holds them: icon images
// (772-byte header, then 32 x 32 pixels), symbol images of both sets, and the hot text's hint.
#include <cstdint>
#include <string>

/// An icon resource: a header of 772 bytes of 0xEE, then 32 x 32 pixels, pixel i = first + i (mod 256).
std::string IconResourceBytes(std::uint8_t first = 0);
/// Registers every symbol image of a set: the bytes "set<N>:<resource id>" (missing: the slots left out).
void RegisterSymbolImages(int set, int skipSlot = -1);
/// Forgets the resources registered above by putting empty texts in their place.
void ForgetSymbolImages();
