# The package's facts for CPack, made by scripts/facts from viewers.json and
# each NAME/facts.json (template packaging/package.cmake.in).
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "orbiting-camera viewers of small OpenGL scenes")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "snapshot-viewers developers <snapshot-viewers@home.arpa>")
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "blockscene" " shows " "two cubes with a teapot, rings, a drum, a post and a dish" "\n"
  "on " "white" ";\n"
  "beamscene" " shows " "slanted beams, hanging figures and pedestals" "\n"
  "on " "black" ".\n"
  "In each the camera orbits the scene without pause, and keys change\n"
  "its speed and the axis it turns about.")
