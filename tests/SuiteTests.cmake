# Run after a test program is built (cmake -P): lists its GoogleTest cases and writes the CTest file
# that registers them, one CTest test per suite (`Suite`, filter `Suite.*`). Every test process of the
# sanitizer build pays about half a second of start-up (the core library's instrumented data mapped and
# relocated), more than most cases take, so a suite shares one process. A suite whose cases the
# schedule gives more than SPLIT_SECONDS in all keeps one CTest test per case (`Suite.Case`), so no
# CTest test grows past a minute and the slow ones still start first.
#   -D EXE=... -D CTEST_FILE=... -D WORKDIR=... -D ENVIRONMENT=... -D TIMEOUT=... -D SCHEDULE=...
#   -D SPLIT_SECONDS=...
cmake_minimum_required(VERSION 3.20)

execute_process(COMMAND "${EXE}" --gtest_list_tests WORKING_DIRECTORY "${WORKDIR}" TIMEOUT 60
  OUTPUT_VARIABLE listing RESULT_VARIABLE listed ERROR_VARIABLE errors)
if(NOT listed EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${listed}): ${errors}")
endif()

# Costs by CTest name from the schedule (lines "name runs seconds" up to "---").
set(costs "")
if(EXISTS "${SCHEDULE}")
  file(STRINGS "${SCHEDULE}" rows)
  foreach(row IN LISTS rows)
    if(row STREQUAL "---")
      break()
    endif()
    # Whole seconds, rounded up (CMake's arithmetic has no fractions).
    if(row MATCHES "^(.*) [0-9]+ ([0-9]+)(\\.[0-9]*)?$")
      string(MAKE_C_IDENTIFIER "${CMAKE_MATCH_1}" key)
      math(EXPR seconds "${CMAKE_MATCH_2} + 1")
      set(cost_${key} "${seconds}")
    endif()
  endforeach()
endif()

# Suites in listing order, each with its cases: "name" as CTest knows it, and the filter.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
  if(line MATCHES "^Running main|^$")
    continue()
  endif()
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    string(MAKE_C_IDENTIFIER "${suite}" sid)
    list(APPEND suites "${suite}")
    set(cases_${sid} "")
  elseif(line MATCHES "^  ([^ ]+)(.*)$")
    # "Case" or "Case/Param  # GetParam() = ..." (the comment stays in the name, as CTest has had it).
    set(case "${CMAKE_MATCH_1}")
    string(STRIP "${CMAKE_MATCH_1}${CMAKE_MATCH_2}" shown)
    list(APPEND cases_${sid} "${case}")
    set(shown_${sid}_${case} "${shown}")
  endif()
endforeach()

function(seconds_of name out)
  string(MAKE_C_IDENTIFIER "${name}" key)
  if(DEFINED cost_${key})
    set(${out} "${cost_${key}}" PARENT_SCOPE)
  else()
    set(${out} 0 PARENT_SCOPE)
  endif()
endfunction()

set(text "")
foreach(suite IN LISTS suites)
  string(MAKE_C_IDENTIFIER "${suite}" sid)
  seconds_of("${suite}" total)
  foreach(case IN LISTS cases_${sid})
    seconds_of("${suite}.${shown_${sid}_${case}}" one)
    math(EXPR total "${total} + ${one}" OUTPUT_FORMAT DECIMAL)
  endforeach()
  set(entries "")
  if(total GREATER SPLIT_SECONDS)
    foreach(case IN LISTS cases_${sid})
      list(APPEND entries "${suite}.${shown_${sid}_${case}}|${suite}.${case}")
    endforeach()
  else()
    list(APPEND entries "${suite}|${suite}.*")
  endif()
  foreach(entry IN LISTS entries)
    string(FIND "${entry}" "|" bar)
    string(SUBSTRING "${entry}" 0 ${bar} name)
    math(EXPR from "${bar} + 1")
    string(SUBSTRING "${entry}" ${from} -1 filter)
    # Two programs of one folder may hold suites of one name: the second gets its program's name.
    string(APPEND text
      "set(_name [==[${name}]==])\n"
      "list(FIND _orvanel_tests \"\${_name}\" _seen)\n"
      "if(NOT _seen EQUAL -1)\n  set(_name [==[${name} (${EXE_NAME})]==])\nendif()\n"
      "list(APPEND _orvanel_tests \"\${_name}\")\n"
      "add_test(\"\${_name}\" [==[${EXE}]==] [==[--gtest_filter=${filter}]==])\n"
      "set_tests_properties(\"\${_name}\" PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==]"
      " ENVIRONMENT [==[${ENVIRONMENT}]==]")
    if(TIMEOUT)
      string(APPEND text " TIMEOUT ${TIMEOUT}")
    endif()
    string(APPEND text ")\n")
  endforeach()
endforeach()
file(WRITE "${CTEST_FILE}" "${text}")
