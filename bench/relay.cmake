# bench/relay: one relayed 64 MiB body (wall time, peak memory) and Base64 throughput.
add_executable(relay_bench ${PROJECT_SOURCE_DIR}/bench/relay_bench.cpp)
target_link_libraries(relay_bench PRIVATE orvane_relay)
set_target_properties(relay_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
