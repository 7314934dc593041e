# One end-to-end run of torvane emu: runs SCRIPT on the sample device DEVICE
# with a fresh state folder "state" inside the empty folder WORK, and checks
#   - the exit status is STATUS and nothing was written to standard error;
#   - standard output, without blank lines and colour codes and with the
#     source line numbers of the library's reports replaced by N, equals the
#     file EXPECTED;
#   - WORK holds nothing but the state folder, and neither /hd1 nor
#     /tmp/merge_style.xml appeared on the machine.
# Arguments (-D): TOOL, EMULATOR (may be empty), DEVICE, SCRIPT, EXPECTED,
# STATUS, WORK.
foreach(var TOOL DEVICE SCRIPT EXPECTED STATUS WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "RunEmuScript: ${var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(outside /hd1 /tmp/merge_style.xml)
set(present_before "")
foreach(path ${outside})
  if(EXISTS "${path}")
    list(APPEND present_before "${path}")
  endif()
endforeach()

execute_process(
  COMMAND ${EMULATOR} "${TOOL}" emu --device "${DEVICE}" --state state --fresh --script "${SCRIPT}"
  WORKING_DIRECTORY "${WORK}"
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  TIMEOUT 600)

set(problems "")
if(NOT "${status}" STREQUAL "${STATUS}")
  string(APPEND problems "exit status ${status}, expected ${STATUS}\n")
endif()
if(NOT "${errors}" STREQUAL "")
  string(APPEND problems "standard error:\n${errors}\n")
endif()

string(ASCII 27 escape)
string(REGEX REPLACE "${escape}\\[[0-9;]*m" "" output "${output}")
string(REGEX REPLACE "line:[0-9]+" "line:N" output "${output}")
string(REGEX REPLACE "\n\n+" "\n" output "${output}")
string(REGEX REPLACE "^\n" "" output "${output}")
file(WRITE "${WORK}.out" "${output}")
file(READ "${EXPECTED}" expected)
if(NOT output STREQUAL expected)
  execute_process(COMMAND diff -u "${EXPECTED}" "${WORK}.out"
                  OUTPUT_VARIABLE difference)
  string(APPEND problems "output differs from ${EXPECTED}:\n${difference}\n")
endif()

file(GLOB left RELATIVE "${WORK}" LIST_DIRECTORIES true "${WORK}/*" "${WORK}/.*")
if(NOT left STREQUAL "state")
  string(APPEND problems "beside the state folder the run left: ${left}\n")
endif()
foreach(path ${outside})
  list(FIND present_before "${path}" known)
  if(EXISTS "${path}" AND known EQUAL -1)
    string(APPEND problems "the run created ${path} on the machine\n")
  endif()
endforeach()

if(NOT problems STREQUAL "")
  message(FATAL_ERROR "torvane emu --script ${SCRIPT} on ${DEVICE}:\n${problems}")
endif()
