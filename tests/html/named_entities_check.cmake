# Runs the generator of the named character reference table into a file of
# the build tree and fails unless it matches the committed table, byte for
# byte. The generator reads Python's own html.entities, so this stays offline.
#
#   cmake -DPYTHON=... -DGENERATOR=... -DTABLE=... -DOUTPUT=... -P named_entities_check.cmake
execute_process(COMMAND ${PYTHON} ${GENERATOR}
  OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE generator_result)
if(NOT generator_result EQUAL 0)
  message(FATAL_ERROR "${GENERATOR} failed: ${generator_result}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${TABLE}
  RESULT_VARIABLE compare_result)
if(NOT compare_result EQUAL 0)
  message(FATAL_ERROR "${TABLE} is not what ${GENERATOR} writes (see ${OUTPUT}); "
    "run the generator again and commit its output")
endif()
