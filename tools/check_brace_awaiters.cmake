# Fails when a source awaits a brace-initialised temporary (co_await Type{...}): g++ 12
# destroys such an awaiter once more than it builds it. Await a named variable or a
# temporary made with parentheses instead.
#   cmake -DROOT=<source folder> -P check_brace_awaiters.cmake

if(NOT ROOT)
    message(FATAL_ERROR "ROOT (the source folder) is not set")
endif()

set(folders src tests server bench fuzz)
set(sources "")
foreach(folder ${folders})
    file(GLOB_RECURSE found "${ROOT}/${folder}/*.cpp" "${ROOT}/${folder}/*.h")
    list(APPEND sources ${found})
endforeach()

set(pattern "co_await[ \t\r\n]+[A-Za-z_][A-Za-z0-9_:]*(<[^;{}()]*>)?[ \t\r\n]*{")
set(faults 0)
foreach(source ${sources})
    file(READ "${source}" text)
    string(REGEX MATCHALL "${pattern}" hits "${text}")
    foreach(hit ${hits})
        file(RELATIVE_PATH name "${ROOT}" "${source}")
        string(REGEX REPLACE "[ \t\r\n]+" " " hit "${hit}")
        message("${name}: ${hit}...}")
        math(EXPR faults "${faults} + 1")
    endforeach()
endforeach()

list(LENGTH sources count)
if(faults GREATER 0)
    message(FATAL_ERROR "${faults} brace-initialised awaiter(s) in co_await; await a named variable")
endif()
message(STATUS "${count} sources, no brace-initialised awaiter in co_await")
