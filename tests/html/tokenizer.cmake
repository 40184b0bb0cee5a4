# The tokenizer's own tests (the html5lib tokenizer suite runs in
# html5lib-conformance), the extractor's tests and the parser fuzz target.
newsbrief_add_test(tokenizer_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tokenizer_test.cpp
  LIBS newsbrief_html
  LABELS unit)

newsbrief_add_test(get_content_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/get_content_test.cpp
  LIBS newsbrief_job
  LABELS unit)
target_compile_definitions(get_content_test
  PRIVATE NEWSBRIEF_HTML_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/fixtures")

# The committed named character reference table is what its generator writes.
find_program(NEWSBRIEF_PYTHON3 python3)
if(NEWSBRIEF_PYTHON3)
  add_test(NAME named_entities_generated
    COMMAND ${CMAKE_COMMAND}
      -DPYTHON=${NEWSBRIEF_PYTHON3}
      -DGENERATOR=${PROJECT_SOURCE_DIR}/src/html/tools/gen_named_entities.py
      -DTABLE=${PROJECT_SOURCE_DIR}/src/html/named_entities.cpp
      -DOUTPUT=${CMAKE_CURRENT_BINARY_DIR}/named_entities.generated.cpp
      -P ${CMAKE_CURRENT_SOURCE_DIR}/named_entities_check.cmake)
  set_tests_properties(named_entities_generated PROPERTIES LABELS style TIMEOUT 60)
else()
  message(WARNING "python3 not found: the check of src/html/named_entities.cpp is left out")
endif()
