# Checks the household server's systemd unit as the package installs it: systemd-analyze reads
# it without complaint and rates its exposure (`security --offline`) at most MAX_EXPOSURE (on
# its scale of 0.0 to 10.0). Skipped where systemd-analyze is not installed (package systemd).
# cmake -DUNIT_IN=… -DSERVER_BINARY=… -DWORK_DIR=… -DMAX_EXPOSURE=2.0 -P check_service.cmake

find_program(SYSTEMD_ANALYZE systemd-analyze)
if(NOT SYSTEMD_ANALYZE)
    message(STATUS "skipped: systemd-analyze is not installed (package systemd)")
    return()
endif()

file(MAKE_DIRECTORY ${WORK_DIR})
set(unit ${WORK_DIR}/pennora-server.service)
set(PENNORA_SERVER_BINARY ${SERVER_BINARY})
configure_file(${UNIT_IN} ${unit} @ONLY)

# A key it does not know, or a value it cannot read, is only warned about: any word is a fault.
execute_process(COMMAND ${SYSTEMD_ANALYZE} verify ${unit} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
    message(FATAL_ERROR "systemd-analyze verify refuses the unit:\n${out}")
endif()

# The threshold is on a scale of 0 to 100 ("2.0" is 20).
string(REPLACE "." "" threshold "${MAX_EXPOSURE}")
execute_process(COMMAND ${SYSTEMD_ANALYZE} security --offline=true --threshold=${threshold} ${unit}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT out MATCHES "Overall exposure level for pennora-server.service: ([0-9.]+)")
    message(FATAL_ERROR "systemd-analyze security rated nothing:\n${out}")
endif()
set(exposure ${CMAKE_MATCH_1})
if(NOT rc EQUAL 0 OR exposure VERSION_GREATER MAX_EXPOSURE OR out MATCHES "Unknown key|Failed to parse")
    message(FATAL_ERROR "the unit's exposure is ${exposure}, more than ${MAX_EXPOSURE}:\n${out}")
endif()
message(STATUS "pennora-server.service: exposure ${exposure} (at most ${MAX_EXPOSURE})")
