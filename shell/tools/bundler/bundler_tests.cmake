# Tests of the bundle: a small fixture bundle made by the same tool, and the
# real bundle checked against its staged folder.
file(GLOB_RECURSE BUNDLE_FIXTURE_FILES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/data/bundle/*")
orvane_bundle_library(orvane_bundle_fixture "${CMAKE_CURRENT_SOURCE_DIR}/tests/data/bundle"
  orvane_fixture_streams orvane_test fixture_bundle ${BUNDLE_FIXTURE_FILES})
target_link_libraries(orvane_tests PRIVATE orvane_bundle_fixture orvane_bundle orvane_bundler_lib)
target_compile_definitions(orvane_tests PRIVATE ORVANE_STAGED_WEB="${ORVANE_WEB_DIR}")
