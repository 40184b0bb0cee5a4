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
