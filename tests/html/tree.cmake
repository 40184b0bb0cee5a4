# The tree builder's tests, and the tree serializer that they share with the
# tree-construction conformance suite.
target_sources(html5lib-conformance PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tree_dump.cpp)
target_include_directories(html5lib-conformance PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})

newsbrief_add_test(tree_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tree_document_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/tree_builder_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/tree_dump.cpp
  LIBS newsbrief_html
  LABELS unit)
