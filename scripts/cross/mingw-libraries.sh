# Sourced by scripts/cross/windows and scripts/package: builds the libraries
# the Windows programs link that Debian has no MinGW build of, into a tree's
# own prefixes, with the toolchain file of the Windows presets.

# Builds and installs one CMake project for Windows into OUT/NAME (its
# build in OUT/NAME-build, its log beside it); shows the log's end and
# stops the script when it fails.
# usage: cross_library OUT NAME SOURCE [CMAKE ARGUMENT...]
cross_library() {
    local out=$1 name=$2 source=$3
    shift 3
    local log=$out/$name-build.log
    local toolchain=$root/cmake/toolchains/x86_64-w64-mingw32.cmake
    mkdir -p "$out"
    if ! { cmake -S "$source" -B "$out/$name-build" --toolchain "$toolchain" \
            -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$out/$name" "$@" &&
        cmake --build "$out/$name-build" -j 6 &&
        cmake --install "$out/$name-build"; } >"$log" 2>&1; then
        tail -n 40 "$log" >&2
        echo "building $name for Windows failed; the whole log is $log" >&2
        exit 1
    fi
}

# One static freeglut in OUT/freeglut, built from Debian's source package
# (fetched into OUT/sources) with its licence kept beside it, once.
# usage: windows_freeglut OUT
windows_freeglut() {
    local out=$1 source
    source=$("$root/scripts/fetch-sources" "$out/sources" freeglut)
    if [ ! -f "$out/freeglut/lib/libglut.a" ]; then
        cross_library "$out" freeglut "$source" \
            -DFREEGLUT_BUILD_SHARED_LIBS=OFF -DFREEGLUT_BUILD_STATIC_LIBS=ON -DFREEGLUT_BUILD_DEMOS=OFF \
            -DFREEGLUT_REPLACE_GLUT=ON
    fi
    install -D -m 644 "$source/COPYING" "$out/freeglut/share/doc/freeglut/COPYING"
}
