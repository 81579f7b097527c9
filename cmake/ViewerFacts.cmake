# viewer_facts (facts/), the program that makes every file made from the
# tables, and viewer_facts_make, which runs it when a table or template changes.
# A cross build (arm64, Windows, the browser) builds it for this machine apart.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/ViewersTable.cmake)

if(CMAKE_CROSSCOMPILING)
  include(ExternalProject)
  set(viewer_facts_dir ${CMAKE_BINARY_DIR}/viewer_facts_host)
  # No toolchain file is passed on: this machine's own compiler builds it.
  ExternalProject_Add(viewer_facts_host
    SOURCE_DIR ${VIEWERS_TABLES_ROOT}/facts
    BINARY_DIR ${viewer_facts_dir}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${viewer_facts_dir}/viewer_facts)
  set(VIEWER_FACTS_COMMAND ${viewer_facts_dir}/viewer_facts)
  set(viewer_facts_depends viewer_facts_host ${VIEWER_FACTS_COMMAND})
else()
  add_subdirectory(${VIEWERS_TABLES_ROOT}/facts ${CMAKE_BINARY_DIR}/viewer_facts)
  set(VIEWER_FACTS_COMMAND viewer_facts)
  set(viewer_facts_depends viewer_facts)
endif()

set(VIEWERS_TABLES ${VIEWERS_TABLE})
foreach(program IN LISTS VIEWERS_PROGRAMS)
  list(APPEND VIEWERS_TABLES ${VIEWERS_TABLES_ROOT}/${program}/facts.json)
endforeach()

# viewer_facts_make(TARGET FILE... [TABLE VIEWERS_JSON TABLES FACTS_JSON...]):
# makes each FILE, given as "TEMPLATE|OUTPUT" or "TEMPLATE|OUTPUT|PROGRAM"
# (the template written once for that program), in one run of viewer_facts;
# TARGET, built by default, stands for them all. Templates are named from the
# repository's top. TABLE and TABLES give other tables than the project's
# (the generator's tests' hostile ones).
function(viewer_facts_make target)
  cmake_parse_arguments(arg "" "TABLE" "TABLES" ${ARGN})
  if(NOT arg_TABLE)
    set(arg_TABLE ${VIEWERS_TABLE})
    set(arg_TABLES ${VIEWERS_TABLES})
  endif()
  set(arguments)
  set(outputs)
  set(templates)
  foreach(file IN LISTS arg_UNPARSED_ARGUMENTS)
    string(REPLACE "|" ";" fields "${file}")
    list(LENGTH fields n)
    list(GET fields 0 template)
    list(GET fields 1 output)
    if(n EQUAL 3)
      list(GET fields 2 program)
      list(APPEND arguments --for ${program})
    endif()
    list(APPEND arguments ${VIEWERS_TABLES_ROOT}/${template} ${output})
    list(APPEND outputs ${output})
    list(APPEND templates ${VIEWERS_TABLES_ROOT}/${template})
  endforeach()
  add_custom_command(OUTPUT ${outputs}
    COMMAND ${VIEWER_FACTS_COMMAND} ${arg_TABLE} ${arguments}
    DEPENDS ${viewer_facts_depends} ${arg_TABLES} ${templates}
    COMMENT "Making the files of the facts tables (viewer_facts)"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${outputs})
endfunction()
