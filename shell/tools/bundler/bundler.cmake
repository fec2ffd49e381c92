# The web files of dist/, compressed into the program when it is built.

file(GLOB BUNDLER_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tools/bundler/*.cpp)
list(REMOVE_ITEM BUNDLER_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tools/bundler/main.cpp)
add_library(orvane_bundler_lib STATIC ${BUNDLER_SOURCES})
target_include_directories(orvane_bundler_lib PUBLIC tools/bundler src/bundle)
target_link_libraries(orvane_bundler_lib PUBLIC PkgConfig::BROTLIENC PkgConfig::BROTLIDEC PkgConfig::CRYPTO)

add_executable(orvane-bundler tools/bundler/main.cpp)
target_link_libraries(orvane-bundler PRIVATE orvane_bundler_lib)

# orvane_bundle_library(<target> <folder> <streams-symbol> <namespace> <function> [deps...]):
# a static library whose <namespace>::<function>() returns the bundle of <folder>.
function(orvane_bundle_library target folder symbol ns fn)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}")
  add_custom_command(OUTPUT "${out}.cpp" "${out}.bin"
    COMMAND orvane-bundler "${folder}" "${out}.cpp" "${out}.bin" ${symbol} ${ns} ${fn}
    DEPENDS orvane-bundler ${ARGN}
    COMMENT "Bundling ${folder}"
    VERBATIM)
  add_library(${target} STATIC "${out}.cpp")
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src/bundle)
  orvane_embed(${target} ${symbol} "${out}.bin")
endfunction()

# dist/ is staged first, with the configured settings written into its text
# files. The list of files is a dependency too, so that a removed file leaves
# the staged folder as well.
file(GLOB_RECURSE DIST_FILES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/dist/*")
set(DIST_LIST "${CMAKE_CURRENT_BINARY_DIR}/dist-files.txt")
string(REPLACE ";" "\n" dist_list_text "${DIST_FILES}")
file(CONFIGURE OUTPUT "${DIST_LIST}" CONTENT "${dist_list_text}\n" @ONLY)
set(ORVANE_WEB_DIR "${CMAKE_CURRENT_BINARY_DIR}/web")
add_custom_command(OUTPUT "${ORVANE_WEB_DIR}.stamp"
  COMMAND ${CMAKE_COMMAND} -DSRC=${PROJECT_SOURCE_DIR}/dist -DDST=${ORVANE_WEB_DIR} -DPAIRS=${PAIRS_FILE}
          -P ${PROJECT_SOURCE_DIR}/cmake/stage.cmake
  COMMAND ${CMAKE_COMMAND} -E touch "${ORVANE_WEB_DIR}.stamp"
  DEPENDS ${DIST_FILES} "${DIST_LIST}" "${PAIRS_FILE}" ${PROJECT_SOURCE_DIR}/cmake/stage.cmake
  COMMENT "Staging dist/"
  VERBATIM)

orvane_bundle_library(orvane_bundle "${ORVANE_WEB_DIR}" orvane_bundle_streams orvane embedded_bundle
  "${ORVANE_WEB_DIR}.stamp")
