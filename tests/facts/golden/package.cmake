# The package's facts for CPack, made by scripts/facts from viewers.json and
# each NAME/facts.json (template packaging/package.cmake.in).
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "a \"quoted\" summary; with \$HOME, `ticks` and a back\\slash")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Zoë O'Brien <zoe@localhost>")
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "hostile" " shows " ".a dot first, 'quotes', \"doubles\", a \\ and <tags> & more, café ±2 -3" "\n"
  "on " "night-blue \\fB" ".\n"
  "In each the camera orbits the scene without pause, and keys change\n"
  "its speed and the axis it turns about.")
