# Sourced by the scripts: installs the Debian packages the project needs and
# builds it with its presets. (Private X servers and the processes on them
# are started and ended by the window harness, harness/.)

# Building and running the programs (scripts/run, scripts/package): compiler,
# CMake, the GL, GLU, freeglut and Xlib headers (the programs set Xlib's
# error handlers), Mesa's drivers.
program_packages=(
    cmake g++ make pkg-config
    libgl-dev libglu1-mesa-dev libglut-dev libx11-dev libgl1-mesa-dri
)

# A picture of a window with no display (scripts/snapshot, and scripts/run
# when there is no DISPLAY): what builds the programs and the window
# harness's viewer_snapshot (the X and XTest headers besides the programs'
# own), Xvfb, and ImageMagick's convert, which encodes the PNG and GIF files.
# No GoogleTest.
snapshot_packages=(
    "${program_packages[@]}"
    libx11-dev libxtst-dev
    xvfb imagemagick
)

# Everything the test suite needs (scripts/test): the pictures' packages,
# GoogleTest, and the checks of the man pages and launchers (man,
# desktop-file-validate).
packages=(
    "${snapshot_packages[@]}"
    libgtest-dev
    man-db groff-base desktop-file-utils
)
# gdb: the check that a private X server ends after a missed SIGTERM holds the
# server at that point with it.
packages+=(gdb)
# EGL's headers: the browser build's matrix stacks are compared with Mesa's
# on a desktop GL context of EGL's, with no X server.
packages+=(libegl-dev)

# The desktops the window tests also run under: a reparenting window manager
# on Xvfb, and Wayland (weston's headless backend) with Xwayland.
packages+=(openbox weston xwayland)
# What a desktop reads of the windows, read as it does by the window tests:
# xprop (WM_CLASS, _NET_WM_PID, _NET_WM_ICON) and wmctrl -lx (the window
# manager's list of windows with their classes).
packages+=(x11-utils wmctrl)

# The Debian package: CPack's dependency scan and stripping (deb_tools), and
# lintian for its check.
deb_tools=(dpkg-dev file binutils)
package_tools=("${deb_tools[@]}" lintian)

# The arm64 cross compiler, an amd64 package like any other.
arm64_program_packages=(g++-aarch64-linux-gnu)
# Debian's arm64 packages the programs are built against, unpacked into a
# sysroot (scripts/cross/arm64-sysroot), never installed: the C and C++
# libraries, GL, GLU, freeglut and Xlib. With their dependencies.
arm64_sysroot_packages=(libc6-dev libstdc++6 libgl-dev libglu1-mesa-dev libglut-dev libx11-dev)

# The Windows cross compiler (MinGW-w64, posix threads flavour).
windows_program_packages=(g++-mingw-w64-x86-64-posix)

# The programs, one a line, as viewers.json lists them.
viewer_programs() {
    grep -o '"programs": *\[[^]]*\]' "$(dirname "${BASH_SOURCE[0]}")/../viewers.json" |
        grep -o '"[^"]*"' | tail -n +2 | tr -d '"'
}
# Whether $1 is one of them.
is_viewer() { viewer_programs | grep -qx -- "$1"; }

# What a picture in docs/images is made with, package and version a line:
# the same bytes come only from the same renderer, encoder and, for a page
# in ENGINE (one of harness/browser/engines.cjs), that engine's browser and
# the fonts (scripts/pictures writes it beside each viewer's pictures, the
# pictures' check compares it).
# usage: pictures_made_with desktop | pictures_made_with web ENGINE
pictures_made_with() {
    local arch browser
    arch=$(dpkg --print-architecture)
    if [ "$1" = desktop ]; then
        dpkg-query -W -f '${Package} ${Version}\n' "libgl1-mesa-dri:$arch" imagemagick
    else
        browser=$(node -p 'require(require("path").resolve(process.argv[1]))[process.argv[2]].package' \
            "$(dirname "${BASH_SOURCE[0]}")/../harness/browser/engines.cjs" "$2") || return 1
        dpkg-query -W -f '${db:Status-Abbrev}${Package} ${Version}\n' "libgl1-mesa-dri:$arch" imagemagick \
            "$browser" 'fonts-*' 2>/dev/null | sed -n 's/^ii *//p'
    fi
}

# A short line on what the script is doing, on stderr.
say() { echo "${0##*/}: $*" >&2; }
# A step of a long run, with the seconds since the script started.
step() { echo "== [${SECONDS} s] $*" >&2; }

# Runs a command that changes the machine's packages: as root (through sudo
# when not root), and in turn with the other scripts' such commands, so two
# never meet at dpkg's lock.
in_package_turn() {
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" flock -w 3600 /var/lock/snapshot-viewers-apt.lock "$@"
}

# This file, for the commands that run its functions in a shell of their own.
setup_sh=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/setup.sh

# Installs the named packages that are not installed yet and never changes one
# the machine has: apt first simulates the install, and when that would
# upgrade, downgrade or remove an installed package, nothing is installed and
# each such package is named with its versions (status 1). Says how far it
# has come in short lines; apt's own output goes to a log in /tmp, whose end
# is shown when it fails.
ensure_packages() {
    local missing=()
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    say "installing ${missing[*]} (and what they need)"
    # The simulation and the install in one turn, so no other script's
    # install comes between them.
    in_package_turn bash -c '. "$1"; shift; install_unchanging "$@"' "$0" "$setup_sh" "${missing[@]}"
}

# The changes an apt-get simulation (on stdin) would make to installed
# packages, a line each: "PACKAGE OLD -> NEW" or "PACKAGE OLD -> removed".
# An "Inst" line with the installed version in brackets is an upgrade or a
# downgrade; "Remv" and "Purg" are removals.
changes_to_installed() {
    sed -n -e 's/^Inst \([^ ]*\) \[\([^]]*\)\] (\([^ ]*\) .*/\1 \2 -> \3/p' \
        -e 's/^\(Remv\|Purg\) \([^ ]*\) \[\([^]]*\)\].*/\2 \3 -> removed/p' \
        -e 's/^\(Remv\|Purg\) \([^ ]*\)$/\2 (installed) -> removed/p'
}

# Every installed package and its version, a line each (PACKAGE:ARCH VERSION).
installed_versions() {
    dpkg-query -W -f '${db:Status-Status} ${Package}:${Architecture} ${Version}\n' |
        awk '$1 != "not-installed" && $1 != "config-files" { print $2, $3 }' | LC_ALL=C sort
}

# The lines of two installed_versions lists (files) that differ: "PACKAGE
# BEFORE -> AFTER", "absent" for a package only one of them has.
version_changes() {
    LC_ALL=C join -a 1 -a 2 -e absent -o 0,1.2,2.2 "$1" "$2" | awk '$2 != $3 { print $1, $2, "->", $3 }'
}

# ensure_packages' work, as root with the package lock held: reads the
# package lists, simulates the install of the named (missing) packages,
# refuses if that changes an installed package, installs, and checks that it
# changed none.
install_unchanging() {
    local log status=0
    log=$(mktemp /tmp/snapshot-viewers-apt.XXXXXX)
    local apt=(env DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=600)
    # --no-upgrade: a named package that is somehow installed stays as it is.
    local install=(install --no-install-recommends --no-upgrade --no-remove)
    say "reading the package lists"
    "${apt[@]}" update >"$log" 2>&1 || status=$?
    local changes=""
    if [ "$status" -eq 0 ]; then
        say "simulating the install"
        local plan
        plan=$("${apt[@]}" -s "${install[@]}" "$@" 2>&1) || status=$?
        printf '%s\n' "$plan" >>"$log"
        changes=$(changes_to_installed <<<"$plan")
    fi
    if [ "$status" -eq 0 ] && [ -n "$changes" ]; then
        say "not installing $*: apt would change packages this machine has:"
        sed 's/^/    /' <<<"$changes" >&2
        say "no package was changed; install these by hand at the machine's versions, or upgrade the machine first (apt's plan is in $log)"
        return 1
    fi
    local before after
    before=$(mktemp) after=$(mktemp)
    installed_versions >"$before"
    if [ "$status" -eq 0 ]; then
        # apt's output to the log, and a line on stderr for each tenth of the
        # packages fetched and each tenth set up.
        "${apt[@]}" "${install[@]}" -y "$@" 2>&1 |
            awk -v me="${0##*/}" -v logfile="$log" '
                { print >>logfile; fflush(logfile) }
                / upgraded, .* newly installed, / { total = $1 + $3 }
                function show(what, n) {
                    if (n > total) return
                    step = int(n * 10 / total) * 10
                    if (what != last || step > shown) {
                        printf "%s: %s: %d of %d packages\n", me, what, n, total; fflush()
                        last = what; shown = step
                    }
                }
                /^Get:[0-9]+ / { show("downloading", ++got) }
                /^Setting up / { show("setting up", ++set) }
                /^E: / { print >"/dev/stderr" }' >&2 || status=$?
    fi
    installed_versions >"$after"
    changes=$(version_changes "$before" "$after" | grep -v ' absent -> ' || true)
    rm -f "$before" "$after"
    if [ -n "$changes" ]; then
        say "installing $* changed packages this machine had, against its simulation:"
        sed 's/^/    /' <<<"$changes" >&2
        status=1
    fi
    if [ "$status" -ne 0 ]; then
        tail -n 30 "$log" >&2
        say "installing $* failed; apt's whole output is in $log"
        return "$status"
    fi
    rm -f "$log"
    say "installed"
}

# Reads a CMake build's output and says on stderr, in a line each, which
# file it compiles and which program it links, with its percentage.
show_build_steps() {
    # A source outside the tree's folder (the browser build's, in web/) has
    # its whole path in the object's name: it is shown from the project's top.
    awk -v me="${0##*/}" -v top="${PWD#/}/" '
        match($0, /^\[ *[0-9]+%\] Building [A-Z]+ object /) {
            file = substr($0, RLENGTH + 1)
            sub(/^CMakeFiles\/[^\/]*\.dir\//, "", file)
            sub(/\/CMakeFiles\/[^\/]*\.dir\//, "/", file); sub(/\.o(bj)?$/, "", file)
            if (i = index(file, top)) file = substr(file, i + length(top))
            printf "%s: %s compiling %s\n", me, substr($0, 1, 6), file; fflush()
        }
        match($0, /^\[ *[0-9]+%\] Linking [A-Z]+ executable /) {
            printf "%s: %s linking %s\n", me, substr($0, 1, 6), substr($0, RLENGTH + 1); fflush()
        }' >&2
}

# Configures and builds one CMake preset, saying so with a line for each
# file compiled and program linked; the whole output is kept in the build
# tree's build.log and shown when the build fails.
build_preset() {
    local preset=$1 dir=$2
    mkdir -p "$dir"
    local log=$dir/build.log
    say "building with the CMake preset $preset in ${dir#"$PWD"/}/"
    if ! cmake --preset "$preset" >"$log" 2>&1; then
        tail -n 30 "$log" >&2
        say "configuring $preset failed; its whole output is in $log"
        return 1
    fi
    local status=0
    cmake --build --preset "$preset" 2>&1 | tee -a "$log" | show_build_steps || status=$?
    if [ "$status" -ne 0 ]; then
        tail -n 30 "$log" >&2
        say "building $preset failed; its whole output is in $log"
        return 1
    fi
}

# The test suite's tree (build/) and the programs' own (build-programs/).
build_project() { build_preset default "$PWD/build"; }
build_programs() { build_preset programs "$PWD/build-programs"; }

# The date packages are stamped with: SOURCE_DATE_EPOCH if set, else the last
# commit's, so two builds of one commit agree. Exports it.
export_source_date() {
    if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
        SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null) || {
            say "no git history here to date the build by; set SOURCE_DATE_EPOCH"
            return 1
        }
    fi
    export SOURCE_DATE_EPOCH
}
