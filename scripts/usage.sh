# Sourced by the scripts: --help, which prints the script's head comment, and
# the one way a script refuses an argument: a line naming it, status 2.

# The script as its messages name it (scripts/NAME), unless set before.
script_name=${script_name:-${0##*/}}

# The head comment, from its second line to the first line that is not a
# comment, without the "# ".
script_help() {
    sed -n '2,/^[^#]/{/^#/!q;s/^# \{0,1\}//p}' "$0"
}

# help_asked "$@": --help or -h as the first argument prints the help and
# ends the script with status 0.
help_asked() {
    case "${1:-}" in
        -h|--help) script_help; exit 0 ;;
    esac
}

# refuse MESSAGE...: the message, which names the argument, and where the
# usage is, on stderr; status 2.
refuse() {
    echo "$script_name: $*" >&2
    echo "$script_name: see 'scripts/$script_name --help'" >&2
    exit 2
}

# unknown_argument ARGUMENT: refuses an option or a word the script does not take.
unknown_argument() {
    case "$1" in
        -?*) refuse "unknown option '$1'" ;;
        *) refuse "unexpected argument '$1'" ;;
    esac
}

# viewer_argument NAME: refuses NAME unless it is one of the programs
# viewers.json lists (viewer_programs, from setup.sh).
viewer_argument() {
    local known
    known=$(viewer_programs | sed ':a;N;$!ba;s/\n/, /g')
    case "$1" in
        "") refuse "which viewer: one of $known" ;;
        -?*) refuse "unknown option '$1' (the viewer, one of $known, comes first)" ;;
    esac
    is_viewer "$1" || refuse "no viewer '$1': one of $known"
}
