newsbrief_add_test(util_http_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/http_test.cpp
                   LIBS newsbrief_util newsbrief_test_http_server LABELS server)
