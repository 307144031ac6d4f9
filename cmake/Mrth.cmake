# Project-wide build helpers. Every library, test, benchmark, tool and fuzz
# target is declared through one of these so that flags, include roots,
# sanitizer settings and test labels stay in one place.

include_guard(GLOBAL)
include(GoogleTest)

set(MRTH_SANITIZER "" CACHE STRING "Sanitizer build: asan, tsan, fuzz or empty")
option(MRTH_TSAN_SUBSET "Only build and register tests marked TSAN" OFF)
option(MRTH_FUZZ "Build the libFuzzer targets" OFF)
set(MRTH_FUZZ_LIST "${CMAKE_BINARY_DIR}/fuzzers.txt")

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE OFF)
# Executables export their symbols so that crash reports can name our own functions.
set(CMAKE_ENABLE_EXPORTS ON)

find_program(MRTH_CCACHE ccache)
if(MRTH_CCACHE)
    set(CMAKE_CXX_COMPILER_LAUNCHER "${MRTH_CCACHE}")
    set(CMAKE_C_COMPILER_LAUNCHER "${MRTH_CCACHE}")
endif()

set(_mrth_san_asan "-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer")
set(CMAKE_CXX_FLAGS_ASAN "-O1 -g ${_mrth_san_asan}")
set(CMAKE_C_FLAGS_ASAN "-O1 -g ${_mrth_san_asan}")
set(CMAKE_EXE_LINKER_FLAGS_ASAN "${_mrth_san_asan}")
set(CMAKE_SHARED_LINKER_FLAGS_ASAN "${_mrth_san_asan}")
set(CMAKE_CXX_FLAGS_TSAN "-O1 -g -fsanitize=thread -fno-omit-frame-pointer")
set(CMAKE_C_FLAGS_TSAN "-O1 -g -fsanitize=thread -fno-omit-frame-pointer")
set(CMAKE_EXE_LINKER_FLAGS_TSAN "-fsanitize=thread")
set(CMAKE_SHARED_LINKER_FLAGS_TSAN "-fsanitize=thread")
set(_mrth_san_fuzz "-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer")
set(CMAKE_CXX_FLAGS_FUZZ "-O1 -g -fsanitize=fuzzer-no-link ${_mrth_san_fuzz}")
set(CMAKE_C_FLAGS_FUZZ "-O1 -g -fsanitize=fuzzer-no-link ${_mrth_san_fuzz}")
set(CMAKE_EXE_LINKER_FLAGS_FUZZ "${_mrth_san_fuzz}")

if(MRTH_SANITIZER STREQUAL "asan" OR MRTH_SANITIZER STREQUAL "fuzz")
    add_compile_definitions(MRTH_ASAN=1)
elseif(MRTH_SANITIZER STREQUAL "tsan")
    add_compile_definitions(MRTH_TSAN=1)
endif()

set(MRTH_WARNINGS -Wall -Wextra -Werror)

# Sanitizer settings every test process gets; suppressions cover system
# libraries only (Mesa, X11, SDL, D-Bus), never our own code.
set(MRTH_TEST_ENVIRONMENT
    "ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=0:check_initialization_order=1"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/tsan.supp:halt_on_error=1:second_deadlock_stack=1"
    "MRTH_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    "MRTH_BINARY_DIR=${CMAKE_BINARY_DIR}")
if(MRTH_SANITIZER STREQUAL "tsan")
    # llvmpipe rasterises on the calling thread: ThreadSanitizer then sees
    # our threads only, not Mesa's own workers.
    list(APPEND MRTH_TEST_ENVIRONMENT "LP_NUM_THREADS=0")
endif()

function(_mrth_target_common target)
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/libs")
    target_compile_options(${target} PRIVATE ${MRTH_WARNINGS})
    if(MRTH_TSAN_SUBSET)
        set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
    endif()
endfunction()

# mrth_add_library(<name> DIRS <dir>... [DEPS <target>...] [PRIVATE_DEPS <target>...])
# A static library made of every .cpp directly inside the given folders
# (tests/, fuzz/ and other sub-folders are not included).
function(mrth_add_library name)
    cmake_parse_arguments(A "" "" "DIRS;DEPS;PRIVATE_DEPS;SOURCES" ${ARGN})
    set(sources ${A_SOURCES})
    foreach(dir IN LISTS A_DIRS)
        file(GLOB found CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${dir}/*.cpp")
        list(APPEND sources ${found})
    endforeach()
    if(NOT sources)
        # A library whose first source has not been written yet.
        set(placeholder "${CMAKE_CURRENT_BINARY_DIR}/${name}_placeholder.cpp")
        file(WRITE "${placeholder}" "// no sources yet\n")
        set(sources "${placeholder}")
    endif()
    add_library(${name} STATIC ${sources})
    _mrth_target_common(${name})
    target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
endfunction()

# mrth_add_executable(<name> SOURCES <file>... [DEPS <target>...])
function(mrth_add_executable name)
    cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${A_SOURCES})
    _mrth_target_common(${name})
    target_link_libraries(${name} PRIVATE ${A_DEPS})
endfunction()

# mrth_add_test(<name> LABEL unit|gl|net... SOURCES <file>... [DEPS <target>...]
#               [ENVIRONMENT <VAR=value>...] [TIMEOUT <seconds>] [TSAN] [NO_MAIN])
# One GoogleTest binary; its tests are discovered when ctest runs. TSAN marks
# the binary for the ThreadSanitizer build as well. A gl binary also fails
# any test that makes a GL call on a thread with no context current.
function(mrth_add_test name)
    cmake_parse_arguments(A "TSAN;NO_MAIN" "TIMEOUT" "LABEL;SOURCES;DEPS;ENVIRONMENT" ${ARGN})
    if(NOT A_LABEL)
        message(FATAL_ERROR "mrth_add_test(${name}): LABEL must be unit, gl or net")
    endif()
    foreach(label IN LISTS A_LABEL)
        if(NOT label MATCHES "^(unit|gl|net)$")
            message(FATAL_ERROR "mrth_add_test(${name}): LABEL must be unit, gl or net")
        endif()
    endforeach()
    if(MRTH_TSAN_SUBSET AND NOT A_TSAN)
        return()
    endif()
    if(MRTH_FUZZ)
        return()
    endif()
    if(NOT A_TIMEOUT)
        set(A_TIMEOUT 300)
    endif()
    if("gl" IN_LIST A_LABEL)
        # Every GL test fails on a GL call from a thread with no context.
        list(APPEND A_SOURCES "${PROJECT_SOURCE_DIR}/tools/rendertest/testhook/GlContextCheckTestHook.cpp")
        list(APPEND A_DEPS mrth_rendertest)
    endif()
    add_executable(${name} ${A_SOURCES})
    target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/libs" "${PROJECT_SOURCE_DIR}")
    target_compile_options(${name} PRIVATE ${MRTH_WARNINGS})
    target_compile_definitions(${name} PRIVATE
        MRTH_SOURCE_DIR="${PROJECT_SOURCE_DIR}" MRTH_BINARY_DIR="${CMAKE_BINARY_DIR}")
    set(main GTest::gtest_main)
    if(A_NO_MAIN)
        set(main "")
    endif()
    target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gmock GTest::gtest ${main})
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES
            TIMEOUT ${A_TIMEOUT})
    # The environment and the labels are lists, and gtest_discover_tests
    # splits list values of PROPERTIES into separate arguments (only the
    # first item would arrive). Set them from a file ctest reads after the
    # discovered tests.
    set(environment ${MRTH_TEST_ENVIRONMENT} ${A_ENVIRONMENT})
    set(environment_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake")
    file(WRITE "${environment_file}"
        "if(DEFINED ${name}_TESTS)\n"
        "  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT [==[${environment}]==]\n"
        "    LABELS [==[${A_LABEL}]==])\n"
        "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${environment_file}")
endfunction()

# mrth_add_benchmark(<name> SOURCES <file>... [DEPS <target>...])
# A Google Benchmark binary in bench/; never run by ctest.
function(mrth_add_benchmark name)
    cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
    if(MRTH_FUZZ OR MRTH_TSAN_SUBSET)
        return()
    endif()
    add_executable(${name} ${A_SOURCES})
    target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/libs")
    target_compile_options(${name} PRIVATE ${MRTH_WARNINGS})
    target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark)
endfunction()

# mrth_add_fuzzer(<name> SOURCE <file> [DEPS <target>...] [CORPUS <dir>] [RUNS <n>])
# A libFuzzer target from one source file, built only by the fuzz preset.
# .ci/run runs each for a bounded number of iterations over its seed corpus.
function(mrth_add_fuzzer name)
    cmake_parse_arguments(A "" "SOURCE;CORPUS;RUNS" "DEPS" ${ARGN})
    if(NOT MRTH_FUZZ)
        return()
    endif()
    if(NOT A_RUNS)
        set(A_RUNS 20000)
    endif()
    add_executable(${name} ${A_SOURCE})
    target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/libs")
    target_compile_options(${name} PRIVATE ${MRTH_WARNINGS})
    target_link_libraries(${name} PRIVATE ${A_DEPS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")
    add_dependencies(fuzzers ${name})
    set(corpus "")
    if(A_CORPUS)
        set(corpus "${A_CORPUS}")
    endif()
    file(APPEND "${MRTH_FUZZ_LIST}" "${CMAKE_BINARY_DIR}/fuzz/${name}\t${A_RUNS}\t${corpus}\n")
endfunction()
