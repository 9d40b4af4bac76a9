# Installs the build into a temporary DESTDIR with the prefix /usr and checks that exactly the
# expected files arrive there: the programs (which answer --version), the desktop entry whose
# command and icon exist, the metainfo, and the icon in every size as a PNG of that size.
# cmake -DBUILD_DIR=… -DDESTDIR_ROOT=… -DEXPECTED=a|b|… -DICON_SIZES=16|…|512 -DAPP_ID=…
#       -DVERSION=… -P check_install.cmake

string(REPLACE "|" ";" EXPECTED "${EXPECTED}")
string(REPLACE "|" ";" ICON_SIZES "${ICON_SIZES}")
set(prefix /usr)
set(root ${DESTDIR_ROOT})
file(REMOVE_RECURSE ${root})
file(MAKE_DIRECTORY ${root})

execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${root} ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install failed:\n${out}")
endif()

# Exactly the expected files, nothing more (no test program, library or header).
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${root}${prefix} ${root}/*)
list(SORT installed)
set(expected ${EXPECTED})
list(SORT expected)
if(NOT installed STREQUAL expected)
    set(missing ${expected})
    list(REMOVE_ITEM missing ${installed})
    set(extra ${installed})
    list(REMOVE_ITEM extra ${expected})
    message(FATAL_ERROR "The install is not the expected one.\nmissing: ${missing}\nnot expected: ${extra}")
endif()

# The programs run from where they were installed.
foreach(program pennora pennora-local-server)
    set(path ${root}${prefix}/bin/${program})
    if(NOT EXISTS ${path})
        continue()
    endif()
    execute_process(COMMAND ${path} --version RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0 OR NOT out STREQUAL "${program} ${VERSION}\n")
        message(FATAL_ERROR "${path} --version answered ${rc}: '${out}' ${err}")
    endif()
endforeach()

# The desktop entry starts an installed program and names the installed icon.
file(STRINGS ${root}${prefix}/share/applications/${APP_ID}.desktop entry)
set(exec "")
set(icon "")
foreach(line ${entry})
    if(line MATCHES "^Exec=([^ ]+)")
        set(exec ${CMAKE_MATCH_1})
    elseif(line MATCHES "^Icon=(.+)$")
        set(icon ${CMAKE_MATCH_1})
    endif()
endforeach()
if(NOT EXISTS ${root}${prefix}/bin/${exec})
    message(FATAL_ERROR "The desktop entry starts '${exec}', which is not installed in ${prefix}/bin")
endif()
if(NOT icon STREQUAL APP_ID)
    message(FATAL_ERROR "The desktop entry names the icon '${icon}', installed is '${APP_ID}'")
endif()

# Each PNG is a picture of its folder's size (the IHDR chunk holds width and height).
foreach(size ${ICON_SIZES})
    set(png ${root}${prefix}/share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png)
    file(READ ${png} header LIMIT 24 HEX)
    string(SUBSTRING "${header}" 0 16 signature)
    string(SUBSTRING "${header}" 32 8 width_hex)
    string(SUBSTRING "${header}" 40 8 height_hex)
    math(EXPR width "0x${width_hex}")
    math(EXPR height "0x${height_hex}")
    if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT width EQUAL size OR NOT height EQUAL size)
        message(FATAL_ERROR "${png} is not a ${size}×${size} PNG (signature ${signature}, ${width}×${height})")
    endif()
endforeach()

file(REMOVE_RECURSE ${root})
message(STATUS "The install holds every expected file and nothing else")
