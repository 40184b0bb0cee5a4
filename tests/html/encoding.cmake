# Encoding labels, sniffing and decoding of pages in legacy encodings.
newsbrief_add_test(encoding_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/encoding_test.cpp
  LIBS newsbrief_html
  LABELS unit)
