// The status line and header lines of a relayed response, read line by line
// as the client hands them over, with the limits the relay keeps.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "exchange_headers.hpp"

namespace orvane {

inline constexpr std::size_t kMaxHeaderFields = 100;
inline constexpr std::size_t kMaxLineBytes = 102'400;  // its line end included

struct ResponseHead {
    long status = 0;
    HeaderList fields;          // of the latest response, in order
    bool started = false;       // some line of a response has arrived
    bool awaiting_status = true;
    bool complete = false;      // the header block of a final (non-1xx) response ended
    std::string error;          // a malformed or oversized head

    // Takes one line with its line end; false fails the exchange (see error).
    // Lines after a final head (trailers of a chunked body) are ignored.
    bool take_line(std::string_view line);
};

// The first value of a header, without blanks at its ends; empty when absent.
std::string first_value(const HeaderList& fields, std::string_view name);

// Drops every line with that name.
void remove_fields(HeaderList& fields, std::string_view name);

}  // namespace orvane
