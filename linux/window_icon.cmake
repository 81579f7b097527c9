# Writes OUT, a C++ source defining windowIcon (linux/window_icon.h): the
# pictures ICONS (binary PPM files, as scripts/pictures makes them) one after
# the other as _NET_WM_ICON takes them, each its width, its height and its
# pixels row by row from the top, as opaque 0xAARRGGBB.
# usage: cmake -DICONS=a.ppm;b.ppm -DOUT=file.cpp -P linux/window_icon.cmake
set(values)
set(count 0)
foreach(icon IN LISTS ICONS)
  file(READ "${icon}" hex HEX)
  # "P6", the width, the height and 255, each after one whitespace byte
  # (digits are 0x30 to 0x39), as ImageMagick writes them.
  if(NOT hex MATCHES "^5036(0a|20)((3[0-9])+)(0a|20)((3[0-9])+)(0a|20)323535(0a|20)")
    message(FATAL_ERROR "${icon} is no binary PPM of 8-bit samples")
  endif()
  # Kept before the next regular expression overwrites the matches.
  set(width "${CMAKE_MATCH_2}")
  set(height "${CMAKE_MATCH_5}")
  string(LENGTH "${CMAKE_MATCH_0}" header)
  string(REGEX REPLACE "3([0-9])" "\\1" width "${width}")
  string(REGEX REPLACE "3([0-9])" "\\1" height "${height}")
  string(SUBSTRING "${hex}" ${header} -1 pixels)
  string(LENGTH "${pixels}" length)
  math(EXPR expected "${width} * ${height} * 6")
  if(NOT length EQUAL expected)
    message(FATAL_ERROR "${icon}: ${width} x ${height} pixels need ${expected} hex digits, it has ${length}")
  endif()
  string(REGEX REPLACE "([0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f])" "0xff\\1," pixels "${pixels}")
  string(APPEND values "    // ${icon}\n    ${width}, ${height},\n    ${pixels}\n")
  math(EXPR count "${count} + 2 + ${width} * ${height}")
endforeach()
file(WRITE "${OUT}.part" "// The window's icon, made by linux/window_icon.cmake from the pictures named below.
#include \"linux/window_icon.h\"

const unsigned long windowIcon[] = {
${values}};
const std::size_t windowIconLength = ${count};
")
file(RENAME "${OUT}.part" "${OUT}")
