newsbrief_add_test(str_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/str_test.cpp
  LIBS newsbrief_util
  LABELS unit)
