# Warnings on for our own targets, and the camera arithmetic rounded exactly
# where the code says: no contraction of a*b+c into a fused multiply-add, and
# no SLP vectorising (g++ 12 at -O2 drops the float rounding of a cos and sin
# pair it vectorises; clang takes the same flag as its -fno-slp-vectorize).
add_library(project_options INTERFACE)
target_compile_options(project_options INTERFACE
  -Wall -Wextra -Wpedantic -Wconversion -Wshadow
  -ffp-contract=off -fno-tree-slp-vectorize)

# Reproducible binaries: the source tree is named "." and the build tree
# "build" in the debug information and in expanded file names, so neither
# where the tree was cloned nor where it was built reaches the objects, their
# GNU build IDs or the packages. The debug information stays whole; gdb run
# from the source tree's top finds the sources (see docs/reproducible.md).
# The build tree's map comes last, since it wins where it lies inside the
# source tree.
cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH viewers_source_root)
target_compile_options(project_options INTERFACE
  -ffile-prefix-map=${viewers_source_root}=.
  -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)
