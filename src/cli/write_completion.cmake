# cmake -DPROGRAM=halvornctl -DOUTPUT=file -P write_completion.cmake
# Writes what "halvornctl completion bash" prints to OUTPUT; the simulation
# of the calling shell plays no part in it.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=HALVORN_SIMULATE --unset=HALVORN_SIM_STATE
                        ${PROGRAM} completion bash
                OUTPUT_FILE ${OUTPUT}.new
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} completion bash failed: ${result}")
endif()
file(RENAME ${OUTPUT}.new ${OUTPUT})
