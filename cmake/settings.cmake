# The program's own settings. Each has exactly this one place; the relay prefix,
# the page constants, the integration script and the links all derive from them.
# The web files and scripts are committed with the shipped values written in, so
# a browser can open them as they are. These are those written-in values; the
# build rewrites them to the configured settings.
set(ORVANE_WRITTEN_SERVICE_BASE "https://hafenlager.bramlin-studios-nord.example")
set(ORVANE_WRITTEN_MAKER_SITE "https://www.bramlin-studios-nord.example/")
set(ORVANE_WRITTEN_PROVIDER_PAGE "https://elevenlabs.io/app/conversational-ai/phone-numbers")

set(ORVANE_IDENTIFIER "example.bramlin-studios-nord.orvanevoiceassistant" CACHE STRING
    "Reverse-domain identifier; names the web view's data folder, so it never changes")
set(ORVANE_MAKER_SITE "${ORVANE_WRITTEN_MAKER_SITE}" CACHE STRING
    "Maker's web site, opened by the logo links")
set(ORVANE_SERVICE_BASE "${ORVANE_WRITTEN_SERVICE_BASE}" CACHE STRING
    "Origin of the Hafenlager service, without a trailing slash")
set(ORVANE_PROVIDER_PAGE "${ORVANE_WRITTEN_PROVIDER_PAGE}" CACHE STRING
    "Provider's phone-number page, linked from the connections panel")
option(ORVANE_TEST_HOOKS "Compile in the automation and test-certificate switches (test builds only)" OFF)
set(ORVANE_TEST_CERT "" CACHE FILEPATH "Test build only: a server certificate the web view accepts")
set(ORVANE_TEST_RELAY_STALL_SECONDS "60" CACHE STRING
    "Test build only: seconds a relayed exchange waits for a silent server")

if(ORVANE_SERVICE_BASE MATCHES "/$")
  message(FATAL_ERROR "ORVANE_SERVICE_BASE must not end in '/'")
endif()

string(REGEX REPLACE "^[a-z]+://([^/:]+).*$" "\\1" ORVANE_MAKER_HOST "${ORVANE_MAKER_SITE}")
string(REGEX REPLACE "^[a-z]+://([^/:]+).*$" "\\1" ORVANE_WRITTEN_MAKER_HOST "${ORVANE_WRITTEN_MAKER_SITE}")

# Pairs "written value;configured value" applied to every embedded text file.
# Longest first, so the site address is replaced before its bare host name.
set(ORVANE_SUBSTITUTIONS
  "${ORVANE_WRITTEN_PROVIDER_PAGE}" "${ORVANE_PROVIDER_PAGE}"
  "${ORVANE_WRITTEN_SERVICE_BASE}" "${ORVANE_SERVICE_BASE}"
  "${ORVANE_WRITTEN_MAKER_SITE}" "${ORVANE_MAKER_SITE}"
  "${ORVANE_WRITTEN_MAKER_HOST}" "${ORVANE_MAKER_HOST}")
