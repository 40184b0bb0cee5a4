# The test HTTP server: a real HTTP/1.1 server on 127.0.0.1 for tests.
add_library(newsbrief_test_http_server STATIC ${CMAKE_CURRENT_LIST_DIR}/http_server.cpp)
target_include_directories(newsbrief_test_http_server PUBLIC ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(newsbrief_test_http_server PUBLIC Threads::Threads)

newsbrief_add_test(http_server_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/http_server_test.cpp
                   LIBS newsbrief_test_http_server LABELS unit)
