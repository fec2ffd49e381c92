// The C++ source that carries a planned bundle into the program.
#pragma once
#include <string>
#include <string_view>

#include "bundle_plan.hpp"

namespace orvane::bundler {

// A translation unit defining `<ns>::<function>()`, which returns the bundle.
// The streams themselves are linked in separately as the bytes of
// `extern "C" const unsigned char <streams_symbol>[]`. Everything is constant
// data, so nothing runs at start-up.
std::string bundle_source(const BundlePlan& plan, std::string_view streams_symbol, std::string_view ns,
                          std::string_view function);

}  // namespace orvane::bundler
