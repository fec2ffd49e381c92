# ORVANE_SANITIZE: a build of the native unit tests alone (no GTK program, no
# packaging, no benchmarks) with the standard library's own checks,
# AddressSanitizer (leaks included) and UndefinedBehaviorSanitizer. Every
# finding ends the process, so a test with undefined behaviour fails instead of
# passing by luck. The build-time tools (the bundler) are built the same way
# and so are checked every time they run.
option(ORVANE_SANITIZE "Build only the native unit tests, under _GLIBCXX_ASSERTIONS, ASan and UBSan" OFF)

if(ORVANE_SANITIZE)
  set(ORVANE_SANITIZERS -fsanitize=address -fsanitize=undefined)
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
  add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:${ORVANE_SANITIZERS};-fno-sanitize-recover=all;-fno-omit-frame-pointer>")
  add_link_options(${ORVANE_SANITIZERS})
endif()
