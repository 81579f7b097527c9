# Warnings on for our own targets, and the camera arithmetic rounded exactly
# where the code says: no contraction of a*b+c into a fused multiply-add, and
# no SLP vectorising (g++ 12 at -O2 drops the float rounding of a cos and sin
# pair it vectorises; clang takes the same flag as its -fno-slp-vectorize).
add_library(project_options INTERFACE)
target_compile_options(project_options INTERFACE
  -Wall -Wextra -Wpedantic -Wconversion -Wshadow
  -ffp-contract=off -fno-tree-slp-vectorize)
