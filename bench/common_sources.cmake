# The sources shared by the benchmark and the device driver: the pictures, the floor and the
# peers, with the tests' bitmap writer and temporary folders.
get_filename_component(_bench_root ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(TESSORIN_BENCH_COMMON_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/picture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_io.cpp
  ${CMAKE_CURRENT_LIST_DIR}/peers.cpp
  ${_bench_root}/tests/support/bmp_file.cpp
  ${_bench_root}/tests/support/temp_dir.cpp)
