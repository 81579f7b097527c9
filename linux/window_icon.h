// The program's own icon, compiled into it from its pictures in
// NAME/icon-N.ppm (linux/window_icon.cmake makes the definition), as the
// window's _NET_WM_ICON carries it.
#pragma once

#include <cstddef>

// For each size, smallest first: width, height, then width × height pixels
// as 0xAARRGGBB, one to an element, as Xlib takes a property of 32-bit items.
extern const unsigned long windowIcon[];
extern const std::size_t windowIconLength;
