# Sourced by the scripts: installs the Debian packages the project needs and
# builds it with the default preset. (Private X servers and the processes on
# them are started and ended by the window harness, tests/window.)

# Build and run: compiler, CMake, GL, GLU and freeglut headers, GoogleTest,
# X test headers; Mesa's software renderer; the X server the tests run on.
packages=(
    cmake g++ make pkg-config
    libgl-dev libglu1-mesa-dev libglut-dev libgl1-mesa-dri
    libgtest-dev libx11-dev libxtst-dev
    xvfb
)

# The picture without a display (scripts/snapshot, which scripts/run calls
# with no DISPLAY): what builds the programs and the window harness's
# viewer_snapshot (compiler, CMake, GL, GLU, freeglut, X and XTest headers),
# Mesa's software renderer, Xvfb, and ImageMagick's convert, which encodes
# the PNG and GIF files. No GoogleTest.
snapshot_packages=(
    cmake g++ make pkg-config
    libgl-dev libglu1-mesa-dev libglut-dev libgl1-mesa-dri
    libx11-dev libxtst-dev
    xvfb imagemagick
)
# The checks of the pictures, man pages and launchers that the tests run:
# ImageMagick, man and desktop-file-validate.
packages+=(imagemagick man-db groff-base desktop-file-utils)
# gdb: the check that a private X server ends after a missed SIGTERM holds the
# server at that point with it.
packages+=(gdb)

# The desktops the window tests also run under: a reparenting window manager
# on Xvfb, and Wayland (weston's headless backend) with Xwayland.
packages+=(openbox weston xwayland)

# The Debian package: CPack's dependency scan and lintian.
package_tools=(dpkg-dev file binutils lintian)

# Runs a command that changes the machine's packages: as root (through sudo
# when not root), and in turn with the other scripts' such commands, so two
# never meet at dpkg's lock.
in_package_turn() {
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" flock -w 3600 /var/lock/snapshot-viewers-apt.lock "$@"
}

# Installs the named packages that are not installed yet.
ensure_packages() {
    local missing=()
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "installing: ${missing[*]}" >&2
    local apt=(in_package_turn env DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=600)
    "${apt[@]}" update >&2 &&
        "${apt[@]}" install -y --no-install-recommends "${missing[@]}" >&2
}

build_project() {
    cmake --preset default >/dev/null && cmake --build --preset default >/dev/null
}
