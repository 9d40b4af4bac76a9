# Values that act as keys or addresses are build settings, never literals in the code.
# They are written into a generated header (pennora/build_settings.h) that core reads.

set(PENNORA_DEFAULT_API_HOST "https://api.pennora.app/" CACHE STRING
    "API host used until the settings store holds another one")

set(PENNORA_BUILD_SETTINGS_DIR "${CMAKE_BINARY_DIR}/generated/pennora")
configure_file("${CMAKE_SOURCE_DIR}/src/core/build_settings.h.in"
               "${PENNORA_BUILD_SETTINGS_DIR}/build_settings.h" @ONLY)
