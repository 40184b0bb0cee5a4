# A real MariaDB server that a test program starts for itself (see
# mariadb_server.h). Link newsbrief_test_mariadb and label the test "server".
add_library(newsbrief_test_mariadb STATIC ${CMAKE_CURRENT_LIST_DIR}/mariadb_server.cpp)
target_include_directories(newsbrief_test_mariadb PUBLIC ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(newsbrief_test_mariadb PUBLIC PkgConfig::MARIADB Threads::Threads)
