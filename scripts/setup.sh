# Sourced by the scripts: installs the Debian packages the project needs,
# builds it with the default preset, and starts and ends the private X servers
# and other processes the scripts run.

# Build and run: compiler, CMake, GL, GLU and freeglut headers, GoogleTest,
# X test headers; Mesa's software renderer; the X server the tests run on.
packages=(
    cmake g++ make pkg-config
    libgl-dev libglu1-mesa-dev libglut-dev libgl1-mesa-dri
    libgtest-dev libx11-dev libxtst-dev
    xvfb xauth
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

# Ends a child of the calling shell and reaps it: SIGTERM, sent again every
# 0.1 s, since an X server takes one that lands just before it goes to sleep
# only when it next wakes, which with no clients left is its screen saver's
# timer, minutes away; SIGKILL, with a warning, if it is still there after 5 s.
end_child() {
    local pid=$1 what=$2
    for _ in $(seq 50); do
        kill "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        echo "${0##*/}: warning: $what was still running 5 s after SIGTERM, so it was killed" >&2
        kill -KILL "$pid" 2>/dev/null || true
    fi
    wait "$pid" 2>/dev/null || true
}

# Starts a private Xvfb with the screen size given (WxHxDEPTH), its output and
# display number kept in DIRECTORY; sets xvfb_pid and exports DISPLAY. Xvfb
# picks a free display number itself and writes it to the descriptor given.
# -noreset: without it the server resets when its last client leaves, and a
# client connecting just as another leaves may be turned away ("failed to
# open display"). Says why, ends the server and returns 1 if it gives no
# display number within 5 s.
start_xvfb() {
    local dir=$1 screen=$2
    exec 3>"$dir/display"
    Xvfb -displayfd 3 -noreset -screen 0 "$screen" -nolisten tcp >"$dir/xvfb.log" 2>&1 &
    xvfb_pid=$!
    exec 3>&-
    for _ in $(seq 100); do
        if [ -s "$dir/display" ]; then
            DISPLAY=:$(head -n1 "$dir/display")
            export DISPLAY
            return 0
        fi
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.05
    done
    echo "${0##*/}: Xvfb gave no display number within 5 s; its output: $(cat "$dir/xvfb.log")" >&2
    end_child "$xvfb_pid" Xvfb
    xvfb_pid=
    return 1
}
