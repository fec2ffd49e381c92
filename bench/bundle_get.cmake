# bench/bundle_get: get() of the inbox page from the real bundle.
find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_executable(bundle_get_bench ${PROJECT_SOURCE_DIR}/bench/bundle_get.cpp)
  target_link_libraries(bundle_get_bench PRIVATE orvane_core orvane_bundle benchmark::benchmark)
  set_target_properties(bundle_get_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
else()
  message(STATUS "Google Benchmark not found: bundle_get_bench is not built")
endif()
