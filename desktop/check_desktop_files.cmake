# Validates the desktop entry (desktop-file-validate) and the AppStream metainfo (appstreamcli,
# without network) and checks that the metainfo's newest release is the project's version.
# A validator that is not installed is skipped; with neither, the test reports itself skipped.
# cmake -DDESKTOP_FILE=… -DMETAINFO_FILE=… -DVERSION=… -P check_desktop_files.cmake

set(ran 0)

find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
if(DESKTOP_FILE_VALIDATE)
    execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} ${DESKTOP_FILE}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    # It exits with 0 on hints too; a hint names a key that should be mended all the same.
    if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
        message(FATAL_ERROR "desktop-file-validate refuses ${DESKTOP_FILE}:\n${out}")
    endif()
    message(STATUS "desktop-file-validate: ${DESKTOP_FILE} is valid")
    math(EXPR ran "${ran} + 1")
else()
    message(STATUS "desktop-file-validate is not installed (package desktop-file-utils): not checked")
endif()

find_program(APPSTREAMCLI appstreamcli)
if(APPSTREAMCLI)
    execute_process(COMMAND ${APPSTREAMCLI} validate --no-net --no-color ${METAINFO_FILE}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "appstreamcli refuses ${METAINFO_FILE}:\n${out}")
    endif()
    message(STATUS "appstreamcli: ${METAINFO_FILE} is valid")
    math(EXPR ran "${ran} + 1")
else()
    message(STATUS "appstreamcli is not installed (package appstream): not checked")
endif()

# The releases are listed newest first.
file(READ ${METAINFO_FILE} metainfo)
if(NOT metainfo MATCHES "<release version=\"([^\"]+)\"")
    message(FATAL_ERROR "${METAINFO_FILE} lists no release")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
    message(FATAL_ERROR "The newest release in ${METAINFO_FILE} is ${CMAKE_MATCH_1}, the project's version is "
                        "${VERSION}: add a <release> for it")
endif()

if(ran EQUAL 0)
    message("skipped: neither desktop-file-validate nor appstreamcli is installed")
endif()
