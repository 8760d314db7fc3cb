# cmake -DPROGRAM=<program> -DARGUMENTS=<list> -DOUTPUT=<file> -P WriteProgramOutput.cmake
#
# Runs the program and writes what it prints to the file, whole or not at
# all: a failed run leaves no file that looks up to date.
execute_process(COMMAND ${PROGRAM} ${ARGUMENTS} OUTPUT_FILE ${OUTPUT}.new RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${OUTPUT}.new)
  message(FATAL_ERROR "${PROGRAM} ${ARGUMENTS}: ${result}")
endif()
file(RENAME ${OUTPUT}.new ${OUTPUT})
