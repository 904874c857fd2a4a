# Builds the reference with Doxygen and reports what is undocumented.
#   cmake -DDOXYGEN=<doxygen> -DDOXYFILE=<settings> -DOUT=<folder> [-DGATE=<folder|file...>]
#         [-DINPUT=<folder|file...> -DSTRIP=<folder>] -P CheckReference.cmake
# Writes the pages into OUT (html/, xml/, warnings.log). Every warning is counted; those about a
# header under one of the GATE paths (absolute, or relative to the settings' STRIP_FROM_PATH) fail
# the run, and so do, there, an enumerator without a comment (Doxygen does not report those) and
# a header without a file comment (without one Doxygen reports neither its macros nor, unless its
# namespace is documented elsewhere, its functions). INPUT and STRIP replace the settings' input
# and STRIP_FROM_PATH (the check's own test points them at a fixture).
cmake_minimum_required(VERSION 3.25)

if(NOT DOXYGEN)
  message("reference: skipped, doxygen not found (scripts/test installs it; Debian package "
          "doxygen), so undocumented members go unreported")
  return()
endif()

string(REPLACE "|" ";" GATE "${GATE}")
string(REPLACE "|" ";" INPUT "${INPUT}")
file(REMOVE_RECURSE ${OUT}/html ${OUT}/xml)
file(MAKE_DIRECTORY ${OUT})
set(run "@INCLUDE = ${DOXYFILE}\nOUTPUT_DIRECTORY = ${OUT}\nWARN_LOGFILE = ${OUT}/warnings.log\n")
# A check needs the warnings only: no graphs, one thread (doxygen 1.9.4 can hang while its
# worker threads fork dot).
if(GATE)
  string(APPEND run "HAVE_DOT = NO\nNUM_PROC_THREADS = 1\nDOT_NUM_THREADS = 1\n")
endif()
if(INPUT)
  list(JOIN INPUT " " input)
  string(APPEND run "INPUT = ${input}\nSTRIP_FROM_PATH = ${STRIP}\n")
endif()
file(WRITE ${OUT}/Doxyfile.run "${run}")
file(REMOVE ${OUT}/warnings.log)
execute_process(COMMAND ${DOXYGEN} ${OUT}/Doxyfile.run
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "doxygen failed (${rc}):\n${out}")
endif()

# The folder that relative GATE paths (and the XML's file names) start from.
if(INPUT)
  set(strip "${STRIP}")
else()
  file(STRINGS ${DOXYFILE} strip REGEX "^STRIP_FROM_PATH *=")
  string(REGEX REPLACE "^STRIP_FROM_PATH *= *" "" strip "${strip}")
endif()
set(gates)
foreach(g IN LISTS GATE)
  if(NOT IS_ABSOLUTE "${g}")
    set(g "${strip}/${g}")
  endif()
  list(APPEND gates "${g}")
endforeach()

# gated(<file> <var>): whether file lies under one of the gates.
function(gated file var)
  set(${var} FALSE PARENT_SCOPE)
  foreach(g IN LISTS gates)
    string(FIND "${file}" "${g}" at)
    if(at EQUAL 0)
      set(${var} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

# Doxygen's warnings, one entry each (a warning may go on over more lines, indented). Semicolons
# are kept out of CMake's list by a stand-in.
set(failures)
set(other 0)
set(semi "<SEMICOLON>")
if(EXISTS ${OUT}/warnings.log)
  file(READ ${OUT}/warnings.log log)
  string(REPLACE ";" "${semi}" log "${log}")
  string(REGEX REPLACE "\n([^ \n][^\n]*:[0-9]+: )" "\n\n\\1" log "\n${log}")
  string(REPLACE "\n\n" ";" entries "${log}")
  foreach(entry IN LISTS entries)
    string(STRIP "${entry}" entry)
    if(entry STREQUAL "")
      continue()
    endif()
    string(REGEX REPLACE ":[0-9]+: .*" "" file "${entry}")
    gated("${file}" in_gate)
    if(in_gate)
      list(APPEND failures "${entry}")
    else()
      math(EXPR other "${other} + 1")
    endif()
  endforeach()
endif()

# Enumerators without a comment, from the XML: each enumeration's block holds its enumerators and
# then its location.
file(GLOB xmls ${OUT}/xml/*.xml)
foreach(xml IN LISTS xmls)
  file(READ ${xml} text)
  string(REPLACE ";" "${semi}" text "${text}")
  while(TRUE)
    string(FIND "${text}" "<memberdef kind=\"enum\"" at)
    if(at EQUAL -1)
      break()
    endif()
    string(SUBSTRING "${text}" ${at} -1 text)
    string(FIND "${text}" "</memberdef>" end)
    string(SUBSTRING "${text}" 0 ${end} block)
    string(SUBSTRING "${text}" ${end} -1 text)
    if(NOT block MATCHES "<location file=\"([^\"]*)\" line=\"([0-9]+)\"")
      continue()
    endif()
    set(file "${CMAKE_MATCH_1}")
    set(line "${CMAKE_MATCH_2}")
    if(NOT IS_ABSOLUTE "${file}")
      set(file "${strip}/${file}")
    endif()
    gated("${file}" in_gate)
    if(NOT in_gate)
      continue()
    endif()
    string(REGEX MATCH "<name>([^<]*)</name>" enum_name "${block}")
    set(enum_name "${CMAKE_MATCH_1}")
    string(REGEX MATCHALL
      "<enumvalue [^>]*>[ \n]*<name>[^<]*</name>[ \n]*(<initializer>[^<]*</initializer>[ \n]*)?<briefdescription>[ \n]*</briefdescription>[ \n]*<detaileddescription>[ \n]*</detaileddescription>"
      bare "${block}")
    foreach(value IN LISTS bare)
      string(REGEX MATCH "<name>([^<]*)</name>" name "${value}")
      list(APPEND failures
        "${file}:${line}: warning: Enumerator ${CMAKE_MATCH_1} of ${enum_name} is not documented.")
    endforeach()
  endwhile()
endforeach()

# Headers under a gate without a file comment.
set(headers)
foreach(g IN LISTS gates)
  if(IS_DIRECTORY "${g}")
    file(GLOB found "${g}/*.h")
    list(APPEND headers ${found})
  elseif(EXISTS "${g}")
    list(APPEND headers "${g}")
  endif()
endforeach()
foreach(h IN LISTS headers)
  file(STRINGS "${h}" has REGEX "^ *(///|/\\*\\*|\\*) *[@\\\\]file")
  if(NOT has)
    list(APPEND failures "${h}:1: warning: no file comment (/// @file and what the header is for)")
  endif()
endforeach()

list(REMOVE_DUPLICATES failures)
message("reference: ${OUT}/html/index.html (${other} warnings outside the checked headers, in "
        "${OUT}/warnings.log)")
list(LENGTH failures count)
if(count GREATER 0)
  list(JOIN failures "\n" report)
  string(REPLACE "${semi}" ";" report "${report}")
  message("${report}")
  list(JOIN GATE ", " where)
  message(FATAL_ERROR "${count} undocumented or wrongly documented declarations in ${where}: "
                      "give each a /// comment saying what a caller needs")
endif()
