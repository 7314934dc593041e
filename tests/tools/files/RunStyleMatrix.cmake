# One end-to-end run of torvane style-matrix: runs it on the device folder
# DEVICE with the arguments ARGS (a ;-list, may be empty) inside the empty
# folder WORK, and checks
#   - the exit status is 0 and nothing was written to standard error;
#   - standard output equals the file EXPECTED;
#   - the device folder is unchanged, WORK is left empty, and neither /hd1
#     nor /tmp/merge_style.xml appeared on the machine.
# Arguments (-D): TOOL, DEVICE, EXPECTED, WORK, ARGS.
foreach(var TOOL DEVICE EXPECTED WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "RunStyleMatrix: ${var} is not set")
  endif()
endforeach()

function(folder_digest folder result)
  file(GLOB_RECURSE files RELATIVE "${folder}" "${folder}/*")
  list(SORT files)
  set(digest "")
  foreach(f ${files})
    file(MD5 "${folder}/${f}" sum)
    string(APPEND digest "${f} ${sum}\n")
  endforeach()
  set(${result} "${digest}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(outside /hd1 /tmp/merge_style.xml)
set(present_before "")
foreach(path ${outside})
  if(EXISTS "${path}")
    list(APPEND present_before "${path}")
  endif()
endforeach()
folder_digest("${DEVICE}" device_before)

execute_process(
  COMMAND "${TOOL}" style-matrix --device "${DEVICE}" ${ARGS}
  WORKING_DIRECTORY "${WORK}"
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  TIMEOUT 600)

set(problems "")
if(NOT "${status}" STREQUAL "0")
  string(APPEND problems "exit status ${status}, expected 0\n")
endif()
if(NOT "${errors}" STREQUAL "")
  string(APPEND problems "standard error:\n${errors}\n")
endif()
file(WRITE "${WORK}.out" "${output}")
file(READ "${EXPECTED}" expected)
if(NOT output STREQUAL expected)
  execute_process(COMMAND diff -u "${EXPECTED}" "${WORK}.out" OUTPUT_VARIABLE difference)
  string(APPEND problems "output differs from ${EXPECTED}:\n${difference}\n")
endif()

folder_digest("${DEVICE}" device_after)
if(NOT device_after STREQUAL device_before)
  string(APPEND problems "the device folder ${DEVICE} changed\n")
endif()
file(GLOB left RELATIVE "${WORK}" LIST_DIRECTORIES true "${WORK}/*" "${WORK}/.*")
if(left)
  string(APPEND problems "the run left in its working folder: ${left}\n")
endif()
foreach(path ${outside})
  list(FIND present_before "${path}" known)
  if(EXISTS "${path}" AND known EQUAL -1)
    string(APPEND problems "the run created ${path} on the machine\n")
  endif()
endforeach()

if(NOT problems STREQUAL "")
  message(FATAL_ERROR "torvane style-matrix on ${DEVICE}:\n${problems}")
endif()
