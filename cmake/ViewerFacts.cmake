# The files made from the facts tables (viewers.json, NAME/facts.json) are
# committed, in made/ and NAME/made/: scripts/facts makes them (node, with
# the npm package mustache), so a build needs neither and compiles nothing
# for them. Here they are only copied where the build reads them, and the
# header's folder given to what includes it.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/ViewersTable.cmake)

# viewer_facts_copy(FILE...): each FILE, given as "MADE|OUTPUT" with MADE
# named from the repository's top, copied to OUTPUT; again only when MADE
# changes, and an unchanged copy keeps its time.
function(viewer_facts_copy)
  foreach(file IN LISTS ARGN)
    string(REPLACE "|" ";" fields "${file}")
    list(GET fields 0 made)
    list(GET fields 1 output)
    if(NOT EXISTS ${VIEWERS_TABLES_ROOT}/${made})
      message(FATAL_ERROR "${made} is missing: scripts/facts makes it from the tables")
    endif()
    configure_file(${VIEWERS_TABLES_ROOT}/${made} ${output} COPYONLY)
  endforeach()
endfunction()

# The C++ view of the tables (made/viewer_facts_table.h), for the programs'
# usage, the tests and the window harness.
if(NOT TARGET viewer_facts_table)
  add_library(viewer_facts_table INTERFACE)
  target_include_directories(viewer_facts_table INTERFACE ${VIEWERS_TABLES_ROOT}/made)
endif()
