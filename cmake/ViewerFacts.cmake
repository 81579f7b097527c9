# Each viewer's facts table (NAME/facts.json: window, colours, keys and their
# words) read at configure time, and what is made from it: the key tables of
# the web pages, the manual pages and the Windows README, the keys file the
# checks compare with, and the header the C++ tests read.
include_guard(GLOBAL)

set(VIEWER_FACTS_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. CACHE INTERNAL "")

# Sets NAME_facts (the JSON text) in the caller's scope, and names the table
# for a new configure when it changes.
function(viewer_facts_load program)
  set(file ${VIEWER_FACTS_ROOT}/${program}/facts.json)
  get_property(named DIRECTORY PROPERTY CMAKE_CONFIGURE_DEPENDS)
  if(NOT file IN_LIST named)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  endif()
  file(READ ${file} json)
  string(JSON name ERROR_VARIABLE error GET "${json}" program)
  if(error OR NOT name STREQUAL program)
    message(FATAL_ERROR "${file}: \"program\" is not ${program} (${error})")
  endif()
  set(${program}_facts "${json}" PARENT_SCOPE)
endfunction()

# Scalar facts into PREFIX_title, _width, _height, _background (its words),
# _background_rgb (three numbers, 0 to 1), _case (either or lower), _case_words,
# _stop_keys.
function(viewer_facts_scalars program prefix)
  viewer_facts_load(${program})
  set(json "${${program}_facts}")
  string(JSON title GET "${json}" title)
  string(JSON width GET "${json}" window width)
  string(JSON height GET "${json}" window height)
  string(JSON background GET "${json}" background words)
  string(JSON case GET "${json}" keys case)
  string(JSON case_words GET "${json}" keys caseWords)
  # Typed from the start, these hold the orbit still: the table's own, or
  # its first stop key.
  string(JSON stop_keys ERROR_VARIABLE absent GET "${json}" start stopKeys)
  if(absent)
    set(stop_keys "")
    string(JSON n LENGTH "${json}" keys table)
    math(EXPR last "${n} - 1")
    foreach(i RANGE ${last})
      string(JSON does GET "${json}" keys table ${i} does)
      if(does STREQUAL "stop" AND stop_keys STREQUAL "")
        string(JSON stop_keys GET "${json}" keys table ${i} key)
      endif()
    endforeach()
  endif()
  foreach(v title width height background case case_words stop_keys)
    set(${prefix}_${v} "${${v}}" PARENT_SCOPE)
  endforeach()
  set(rgb "")
  foreach(i 0 1 2)
    string(JSON c GET "${json}" background rgb ${i})
    list(APPEND rgb ${c})
  endforeach()
  set(${prefix}_background_rgb "${rgb}" PARENT_SCOPE)
endfunction()

# A number of the table as a C++ literal of the given suffix (f or none).
function(viewer_facts_literal value suffix out)
  if(NOT value MATCHES "[.eE]")
    set(value "${value}.0")
  endif()
  set(${out} "${value}${suffix}" PARENT_SCOPE)
endfunction()

# The key table's rows as users read them: consecutive keys with the same
# words share a row. Sets OUT to a list of row indices and OUT_keys_I,
# OUT_words_I for each.
function(viewer_facts_rows program out)
  viewer_facts_load(${program})
  set(json "${${program}_facts}")
  string(JSON n LENGTH "${json}" keys table)
  math(EXPR last "${n} - 1")
  set(rows "")
  set(row -1)
  set(previous "")
  foreach(i RANGE ${last})
    string(JSON key GET "${json}" keys table ${i} key)
    string(JSON words GET "${json}" keys table ${i} words)
    if(NOT words STREQUAL previous OR row EQUAL -1)
      math(EXPR row "${row} + 1")
      list(APPEND rows ${row})
      set(keys_${row} "")
      set(words_${row} "${words}")
    endif()
    list(APPEND keys_${row} ${key})
    set(previous "${words}")
  endforeach()
  foreach(r IN LISTS rows)
    set(${out}_keys_${r} "${keys_${r}}" PARENT_SCOPE)
    set(${out}_words_${r} "${words_${r}}" PARENT_SCOPE)
  endforeach()
  set(${out} "${rows}" PARENT_SCOPE)
endfunction()

# The web page's key table: a button per key, named by its key and described
# by the row's words, which are said once, in their cell.
function(viewer_facts_keys_html program out)
  viewer_facts_scalars(${program} f)
  viewer_facts_rows(${program} row)
  if(f_case STREQUAL either)
    set(caption "in ${f_case_words}")
  else()
    set(caption "${f_case_words}")
  endif()
  # The part after the colon tells how to use the keys; a page that cannot
  # run hides it (keys-how).
  string(CONCAT html "<table class=\"keys\">\n<caption id=\"keys-caption\">Keys, ${caption}<span id=\"keys-how\">: "
         "type them with the picture in focus (click it or Tab to it), or press their buttons</span></caption>\n")
  foreach(r IN LISTS row)
    string(REPLACE ";" "" id "${row_keys_${r}}")
    set(buttons "")
    foreach(k IN LISTS row_keys_${r})
      if(buttons)
        string(APPEND buttons " ")
      endif()
      string(APPEND buttons "<button type=\"button\" id=\"key-${k}\" data-key=\"${k}\" aria-describedby=\"does-${id}\"><kbd>${k}</kbd></button>")
    endforeach()
    set(words "${row_words_${r}}")
    string(REPLACE "&" "&amp;" words "${words}")
    string(REPLACE "<" "&lt;" words "${words}")
    string(APPEND html "<tr><th>${buttons}</th><td id=\"does-${id}\">${words}</td></tr>\n")
  endforeach()
  string(APPEND html "</table>\n")
  set(${out} "${html}" PARENT_SCOPE)
endfunction()

# The Windows README's block: the program and its case, then a line a row,
# the keys in a column of nine.
function(viewer_facts_keys_text program out)
  viewer_facts_scalars(${program} f)
  viewer_facts_rows(${program} row)
  set(text "${program} (${f_case_words}):\n")
  foreach(r IN LISTS row)
    string(REPLACE ";" " " keys "${row_keys_${r}}")
    string(LENGTH "${keys}" n)
    set(pad " ")
    if(n LESS 8)
      math(EXPR width "9 - ${n}")
      string(SUBSTRING "         " 0 ${width} pad)
    endif()
    string(APPEND text "  ${keys}${pad}${row_words_${r}}\n")
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The manual page's KEYS section after its heading: the table's own lines for
# the manual, an entry a key.
function(viewer_facts_keys_roff program out)
  viewer_facts_load(${program})
  set(json "${${program}_facts}")
  set(roff "")
  string(JSON n LENGTH "${json}" keys manualIntro)
  math(EXPR last "${n} - 1")
  foreach(i RANGE ${last})
    string(JSON line GET "${json}" keys manualIntro ${i})
    string(APPEND roff "${line}\n")
  endforeach()
  string(APPEND roff "There is no key to quit: close the window, or interrupt the program\n"
                     "(Ctrl-C in the terminal it was started from).\n")
  string(JSON n LENGTH "${json}" keys table)
  math(EXPR last "${n} - 1")
  foreach(i RANGE ${last})
    string(JSON key GET "${json}" keys table ${i} key)
    string(APPEND roff ".TP\n.B ${key}\n")
    string(JSON lines LENGTH "${json}" keys table ${i} manual)
    math(EXPR lastline "${lines} - 1")
    foreach(l RANGE ${lastline})
      string(JSON line GET "${json}" keys table ${i} manual ${l})
      string(APPEND roff "${line}\n")
    endforeach()
  endforeach()
  set(${out} "${roff}" PARENT_SCOPE)
endfunction()

# A change a key makes to one field of the camera, as C++: {kind, value}, the
# kind 's' for set, 't' for times, 'a' for add, 0 for none.
function(viewer_facts_change json index field out)
  string(JSON change ERROR_VARIABLE missing GET "${json}" keys table ${index} ${field})
  if(missing)
    set(${out} "{0, 0.0}" PARENT_SCOPE)
    return()
  endif()
  foreach(kind set times add)
    string(JSON value ERROR_VARIABLE absent GET "${change}" ${kind})
    if(NOT absent)
      string(SUBSTRING ${kind} 0 1 letter)
      viewer_facts_literal(${value} "" value)
      set(${out} "{'${letter}', ${value}}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "${program}/facts.json: key ${index}'s ${field} neither sets, times nor adds")
endfunction()

# The header the C++ tests and the window harness read: each viewer's table
# as constexpr data (namespace facts).
function(viewer_facts_header out)
  set(h "// Made at configure time from each viewer's facts.json; edit those, not this.\n")
  string(APPEND h "#pragma once\n\n#include <cstddef>\n#include <span>\n\nnamespace facts {\n\n")
  string(APPEND h [[
struct Colour {
    const char *words;
    float rgb[3];
    long windowPixels;    // least seen at every angle in the window tests; -1 if not counted
    long snapshotPixels;  // least in scripts/snapshot's picture; -1 if not counted
};

struct Change {
    char kind;  // 's' sets, 't' multiplies, 'a' adds; 0 leaves the field
    double value;
};

struct Key {
    char key;
    const char *words;
    const char *does;  // "stop", "restart", "step", "eye" or "axis"
    Change step;
    Change radius;
    char axis;  // 'x', 'y' or 'z' for an axis key, else 0
};

struct Viewer {
    const char *program;
    const char *file;  // where these facts are written
    const char *title;
    int width, height;
    const char *backgroundWords;
    float background[3];
    std::span<const Colour> colours;
    bool eitherCase;  // upper-case letters act as lower-case ones
    std::span<const Key> keys;
    char startAxis;
    const char *stopKeys;  // typed from the start, they hold the orbit still
};

]])
  foreach(program IN LISTS ARGN)
    viewer_facts_load(${program})
    set(json "${${program}_facts}")
    viewer_facts_scalars(${program} f)
    string(JSON n LENGTH "${json}" colours)
    math(EXPR last "${n} - 1")
    set(colours "")
    foreach(i RANGE ${last})
      string(JSON words GET "${json}" colours ${i} words)
      set(rgb "")
      foreach(c 0 1 2)
        string(JSON v GET "${json}" colours ${i} rgb ${c})
        viewer_facts_literal(${v} f v)
        list(APPEND rgb ${v})
      endforeach()
      string(REPLACE ";" ", " rgb "${rgb}")
      foreach(count windowPixels snapshotPixels)
        string(JSON ${count} ERROR_VARIABLE absent GET "${json}" colours ${i} ${count})
        if(absent)
          set(${count} -1)
        endif()
      endforeach()
      string(APPEND colours "    {\"${words}\", {${rgb}}, ${windowPixels}, ${snapshotPixels}},\n")
    endforeach()
    string(JSON n LENGTH "${json}" keys table)
    math(EXPR last "${n} - 1")
    set(keys "")
    foreach(i RANGE ${last})
      string(JSON key GET "${json}" keys table ${i} key)
      string(JSON words GET "${json}" keys table ${i} words)
      string(JSON does GET "${json}" keys table ${i} does)
      string(JSON axis ERROR_VARIABLE absent GET "${json}" keys table ${i} axis)
      if(absent)
        set(axis "0")
      else()
        set(axis "'${axis}'")
      endif()
      viewer_facts_change("${json}" ${i} step step)
      viewer_facts_change("${json}" ${i} radius radius)
      string(APPEND keys "    {'${key}', \"${words}\", \"${does}\", ${step}, ${radius}, ${axis}},\n")
    endforeach()
    set(stop_keys "${f_stop_keys}")
    string(JSON start_axis GET "${json}" start axis)
    set(background "")
    foreach(v IN LISTS f_background_rgb)
      viewer_facts_literal(${v} f v)
      list(APPEND background ${v})
    endforeach()
    string(REPLACE ";" ", " background "${background}")
    if(f_case STREQUAL either)
      set(either true)
    else()
      set(either false)
    endif()
    string(APPEND h "inline constexpr Colour ${program}Colours[] = {\n${colours}};\n")
    string(APPEND h "inline constexpr Key ${program}Keys[] = {\n${keys}};\n")
    string(APPEND h "inline constexpr Viewer ${program}{\n"
      "    \"${program}\", \"${program}/facts.json\", \"${f_title}\", ${f_width}, ${f_height},\n"
      "    \"${f_background}\", {${background}}, ${program}Colours, ${either}, ${program}Keys,\n"
      "    '${start_axis}', \"${stop_keys}\",\n};\n\n")
  endforeach()
  string(APPEND h "}  // namespace facts\n")
  file(CONFIGURE OUTPUT ${out} CONTENT "${h}" @ONLY)
endfunction()

# The keys file check-keys compares every place with: "PROGRAM<TAB>KEY<TAB>
# WORDS" a key, "PROGRAM<TAB>@case<TAB>CASE WORDS" and "PROGRAM<TAB>@file<TAB>
# TABLE" for each program.
function(viewer_facts_keys_tsv out)
  set(tsv "")
  foreach(program IN LISTS ARGN)
    viewer_facts_scalars(${program} f)
    string(APPEND tsv "${program}\t@case\t${f_case_words}\n${program}\t@file\t${program}/facts.json\n")
    viewer_facts_load(${program})
    set(json "${${program}_facts}")
    string(JSON n LENGTH "${json}" keys table)
    math(EXPR last "${n} - 1")
    foreach(i RANGE ${last})
      string(JSON key GET "${json}" keys table ${i} key)
      string(JSON words GET "${json}" keys table ${i} words)
      # A row for several keys says "that axis" for each key's own.
      string(REPLACE "that axis" "the ${key} axis" words "${words}")
      string(APPEND tsv "${program}\t${key}\t${words}\n")
    endforeach()
  endforeach()
  file(CONFIGURE OUTPUT ${out} CONTENT "${tsv}" @ONLY)
endfunction()

# configure_file for a text made from the tables: @P_WIDTH@, @P_HEIGHT@,
# @P_TITLE@, @P_BACKGROUND@ and @P_KEYS@ (in the form KEYS names: html, text
# or roff) for each program P in upper case; with PROGRAM, also @WIDTH@,
# @HEIGHT@, @TITLE@, @BACKGROUND@ and @KEYS@ for that one. Other arguments
# go to configure_file.
function(viewer_facts_configure input output)
  cmake_parse_arguments(arg "" "PROGRAM;KEYS" "" ${ARGN})
  foreach(program blockscene beamscene)
    viewer_facts_scalars(${program} f)
    string(TOUPPER ${program} P)
    set(${P}_WIDTH ${f_width})
    set(${P}_HEIGHT ${f_height})
    set(${P}_TITLE "${f_title}")
    set(${P}_BACKGROUND "${f_background}")
    cmake_language(CALL viewer_facts_keys_${arg_KEYS} ${program} keys)
    set(${P}_KEYS "${keys}")
    if(program STREQUAL arg_PROGRAM)
      foreach(v WIDTH HEIGHT TITLE BACKGROUND KEYS)
        set(${v} "${${P}_${v}}")
      endforeach()
    endif()
  endforeach()
  configure_file(${input} ${output} @ONLY ${arg_UNPARSED_ARGUMENTS})
endfunction()

# Everything made from the tables for the programs' own build, under DIR:
# keys.tsv, man/NAME.1, windows/README.txt, web/NAME-keys.html (the last two
# for the keys check; the Windows build and the site make their own) and
# NAME.snapshot.sh (the snapshot check's facts).
function(viewer_facts_made dir)
  set(root ${VIEWER_FACTS_ROOT})
  viewer_facts_keys_tsv(${dir}/keys.tsv blockscene beamscene)
  foreach(program blockscene beamscene)
    viewer_facts_configure(${root}/man/${program}.1.in ${dir}/man/${program}.1
      PROGRAM ${program} KEYS roff)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${root}/man/${program}.1.in)
    viewer_facts_keys_html(${program} html)
    file(CONFIGURE OUTPUT ${dir}/web/${program}-keys.html CONTENT "${html}" @ONLY)
    # For the snapshot check, in shell: colours as glColor3f triples.
    viewer_facts_scalars(${program} f)
    viewer_facts_load(${program})
    set(json "${${program}_facts}")
    string(REPLACE ";" " " background "${f_background_rgb}")
    set(colours "")
    string(JSON n LENGTH "${json}" colours)
    math(EXPR last "${n} - 1")
    foreach(i RANGE ${last})
      string(JSON least ERROR_VARIABLE absent GET "${json}" colours ${i} snapshotPixels)
      if(absent)
        continue()
      endif()
      string(JSON words GET "${json}" colours ${i} words)
      set(rgb "")
      foreach(c 0 1 2)
        string(JSON v GET "${json}" colours ${i} rgb ${c})
        list(APPEND rgb ${v})
      endforeach()
      string(REPLACE ";" " " rgb "${rgb}")
      string(APPEND colours " \"${rgb}:${words}:${least}\"")
    endforeach()
    file(CONFIGURE OUTPUT ${dir}/${program}.snapshot.sh CONTENT
"# ${program}'s facts for the snapshot check, made from ${program}/facts.json.
facts_file=${program}/facts.json
size=${f_width}x${f_height}
background_rgb=\"${background}\"
stop_key=${f_stop_keys}
colours=(${colours})
" @ONLY)
  endforeach()
  viewer_facts_configure(${root}/windows/README.txt.in ${dir}/windows/README.txt KEYS text)
endfunction()

# One line on the keys for the site's index: each row's keys and words, then
# the case rule.
function(viewer_facts_keys_line program out)
  viewer_facts_scalars(${program} f)
  viewer_facts_rows(${program} row)
  set(parts "")
  foreach(r IN LISTS row)
    set(keys "${row_keys_${r}}")
    list(LENGTH keys n)
    if(n GREATER 1)
      list(POP_BACK keys last)
      string(REPLACE ";" ", " keys "${keys}")
      set(keys "${keys} and ${last}")
    endif()
    list(APPEND parts "${keys}: ${row_words_${r}}")
  endforeach()
  string(REPLACE ";" "; " line "${parts}")
  set(${out} "${line} (${f_case_words})." PARENT_SCOPE)
endfunction()
