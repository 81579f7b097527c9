# The project's table (viewers.json): the version, the package's name and the
# programs, which CMake needs before anything is made from the tables.
# Sets VIEWERS_VERSION, VIEWERS_PACKAGE and VIEWERS_PROGRAMS.
include_guard(GLOBAL)

cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH VIEWERS_TABLES_ROOT)
set(VIEWERS_TABLE ${VIEWERS_TABLES_ROOT}/viewers.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VIEWERS_TABLE})
file(READ ${VIEWERS_TABLE} viewers_table_text)
string(JSON VIEWERS_VERSION GET "${viewers_table_text}" version)
string(JSON VIEWERS_PACKAGE GET "${viewers_table_text}" package)
string(JSON viewers_count LENGTH "${viewers_table_text}" programs)
set(VIEWERS_PROGRAMS)
math(EXPR viewers_last "${viewers_count} - 1")
foreach(i RANGE ${viewers_last})
  string(JSON name GET "${viewers_table_text}" programs ${i})
  list(APPEND VIEWERS_PROGRAMS ${name})
endforeach()
