# Runs simhost as `make demo` does (the bundled demo, no session named) and
# requires EXPECTED byte for byte.
file(REMOVE ${OUT})
execute_process(COMMAND ${SIMHOST} --svg ${OUT} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "simhost --svg ${OUT} ended with ${status}:\n${out}${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${EXPECTED} RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "${EXPECTED} is not what `make demo` draws now (${OUT}). If the new drawing is "
    "right, refresh it from the checkout's root: make demo && cp trax-demo.svg docs/demo.svg")
endif()
message(STATUS "${EXPECTED} is what `make demo` draws")
