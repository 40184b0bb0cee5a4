# Running the built program as a separate process (see process.h).
add_library(newsbrief_test_process STATIC ${CMAKE_CURRENT_LIST_DIR}/process.cpp)
target_include_directories(newsbrief_test_process PUBLIC ${PROJECT_SOURCE_DIR}/tests)
