# Project-wide build helpers. Every library, test, benchmark, tool and fuzz
# target is declared through one of these so that flags, include roots,
# sanitizer settings and test labels stay in one place.

include_guard(GLOBAL)
include(GoogleTest)

set(MRTH_SANITIZER "" CACHE STRING "Sanitizer build: asan, tsan, fuzz or empty")
option(MRTH_TSAN_SUBSET "Only build and register tests marked TSAN" OFF)
option(MRTH_FUZZ "Build the libFuzzer targets" OFF)
# One ctest entry per test suite instead of per case: a sanitizer process
# takes about 0.2 s to start and to check for leaks at exit, most of an
# average case's time. The test command turns it on; per-case entries stay
# the default for picking single cases with ctest -R.
option(MRTH_TESTS_BY_SUITE "Register one ctest entry per GoogleTest suite" OFF)
# With MRTH_TESTS_BY_SUITE, consecutive suites of a program share one entry
# until it holds this many cases: most suites take milliseconds, and the
# process around them (start-up, leak check) costs far more. Programs with
# GL tests keep a process a suite (their cases take seconds), and so do the
# suites a test declares OWN_PROCESS.
set(MRTH_SUITE_PACK 1 CACHE STRING "Cases per ctest entry of packed GoogleTest suites")
set(MRTH_FUZZ_LIST "${CMAKE_BINARY_DIR}/fuzzers.txt")

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE OFF)
# Executables export their symbols so that crash reports can name our own functions.
set(CMAKE_ENABLE_EXPORTS ON)

# ccache with paths taken relative to the source root, so another clone on
# the same machine reuses the cache; the sloppiness lets it cache compiles
# that use the shared precompiled header.
find_program(MRTH_CCACHE ccache)
if(MRTH_CCACHE)
    set(_mrth_launcher "${CMAKE_COMMAND}" -E env
        "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}" CCACHE_NOHASHDIR=true
        "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
        "${MRTH_CCACHE}")
    set(CMAKE_CXX_COMPILER_LAUNCHER ${_mrth_launcher})
    set(CMAKE_C_COMPILER_LAUNCHER ${_mrth_launcher})
endif()

# Line tables are all a crash report or a sanitizer stack needs; full debug
# information would double compile and link time.
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O2 -g1 -DNDEBUG")
set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O2 -g1 -DNDEBUG")
set(_mrth_san_asan "-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer")
set(CMAKE_CXX_FLAGS_ASAN "-O1 -g1 ${_mrth_san_asan}")
set(CMAKE_C_FLAGS_ASAN "-O1 -g1 ${_mrth_san_asan}")
set(CMAKE_EXE_LINKER_FLAGS_ASAN "${_mrth_san_asan}")
set(CMAKE_SHARED_LINKER_FLAGS_ASAN "${_mrth_san_asan}")
set(CMAKE_CXX_FLAGS_TSAN "-O1 -g1 -fsanitize=thread -fno-omit-frame-pointer")
set(CMAKE_C_FLAGS_TSAN "-O1 -g1 -fsanitize=thread -fno-omit-frame-pointer")
set(CMAKE_EXE_LINKER_FLAGS_TSAN "-fsanitize=thread")
set(CMAKE_SHARED_LINKER_FLAGS_TSAN "-fsanitize=thread")
set(_mrth_san_fuzz "-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer")
set(CMAKE_CXX_FLAGS_FUZZ "-O1 -g1 -fsanitize=fuzzer-no-link ${_mrth_san_fuzz}")
set(CMAKE_C_FLAGS_FUZZ "-O1 -g1 -fsanitize=fuzzer-no-link ${_mrth_san_fuzz}")
set(CMAKE_EXE_LINKER_FLAGS_FUZZ "${_mrth_san_fuzz}")

if(MRTH_SANITIZER STREQUAL "asan" OR MRTH_SANITIZER STREQUAL "fuzz")
    add_compile_definitions(MRTH_ASAN=1)
endif()
if(MRTH_SANITIZER STREQUAL "fuzz")
    # Fuzz-only relaxations (signature checks answer yes, so that what they
    # guard is reached); never in a build that runs or ships.
    add_compile_definitions(MRTH_FUZZ_BUILD=1)
elseif(MRTH_SANITIZER STREQUAL "tsan")
    add_compile_definitions(MRTH_TSAN=1)
endif()

# Unity builds: each library, tool and test target compiles its sources in
# batches of 32 files, so the shared headers are parsed and their inline code
# and template instances generated once a batch (about half the compile time
# of a library, over a third for tests). 32 rather than 16 takes another fifth
# off a large test program and up to a quarter off a large library; the
# largest batch (world tests, unoptimised) needs about 2.2 GB. Names in
# anonymous namespaces, static functions and file-level aliases must
# therefore be unique within a target, test targets included; a file that
# cannot join a batch sets SKIP_UNITY_BUILD_INCLUSION with its reason.
option(MRTH_UNITY "Compile targets in unity batches" ON)
set(CMAKE_UNITY_BUILD ${MRTH_UNITY})
set(CMAKE_UNITY_BUILD_BATCH_SIZE 32)

set(MRTH_WARNINGS -Wall -Wextra -Werror)
# SDL's pkg-config flags define _REENTRANT; defining it everywhere keeps the
# macro set equal across targets, which a shared precompiled header needs.
add_compile_definitions(_REENTRANT)

# mold links the many test programs in a fraction of ld.bfd's time.
find_program(MRTH_MOLD mold)
if(MRTH_MOLD)
    add_link_options(-fuse-ld=mold)
endif()

# Sanitizer settings every test process gets; suppressions cover system
# libraries only (Mesa, X11, SDL, D-Bus), never our own code.
# intercept_tls_get_addr=0: the leak checker's record of dynamically loaded
# libraries' thread-local blocks sometimes holds a garbage range on this C
# library, and its tracer crashes reading it at exit. The record holds no
# valid range in our processes otherwise, so nothing it scanned is lost.
set(MRTH_TEST_ENVIRONMENT
    "ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=0:check_initialization_order=1:intercept_tls_get_addr=0"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/tsan.supp:halt_on_error=1:second_deadlock_stack=1"
    # Tests run on the virtual X display: a refused connection must fail
    # (and be retried), not fall through to a windowless video driver.
    "SDL_VIDEODRIVER=x11"
    # No test needs a sound card: the audio output plays into SDL's dummy
    # driver unless a trial asks for its disk driver.
    "SDL_AUDIODRIVER=dummy"
    "MRTH_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    "MRTH_BINARY_DIR=${CMAKE_BINARY_DIR}")
# llvmpipe rasterises on the calling thread: ThreadSanitizer then sees our
# threads only, not Mesa's own workers, and the leak check at exit has no
# driver threads to stop (its tracer crashed now and then stopping them).
list(APPEND MRTH_TEST_ENVIRONMENT "LP_NUM_THREADS=0")

function(_mrth_target_common target)
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/libs")
    target_compile_options(${target} PRIVATE ${MRTH_WARNINGS})
    if(MRTH_TSAN_SUBSET)
        set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
    endif()
endfunction()

# The standard headers nearly every library and tool unit includes, compiled
# once a build into a precompiled header that each library (and, with the
# tools' own flags, each tool) reuses: parsing them is about 2 s of every
# unity unit in every build (a sixth of a library build's time). A header
# compiled with other flags than the unit's is not used by GCC and refused by
# clang, so the two holders carry exactly the libraries' and the tools' flags.
option(MRTH_STD_PCH "Reuse a precompiled header of the standard headers in libraries and tools" ON)
set(MRTH_STD_PCH_HEADERS
    <algorithm> <array> <atomic> <chrono> <cmath> <condition_variable> <cstdint> <cstring>
    <deque> <functional> <map> <memory> <mutex> <optional> <set> <span> <string>
    <string_view> <thread> <unordered_map> <unordered_set> <utility> <variant> <vector>)
# With the headers precompiled, GCC 12's optimiser (release and
# ThreadSanitizer builds) no longer treats their inlined code as system code:
# a long chain of std::string temporaries joined by + (string(a) + b + c ...)
# then draws a false -Warray-bounds from char_traits.h. Append the parts to
# one string instead.
# An empty object library that only compiles a precompiled header for other
# targets to reuse; the caller gives it exactly their flags.
function(_mrth_pch_holder holder)
    file(WRITE "${CMAKE_BINARY_DIR}/${holder}.cpp" "// precompiled header holder\n")
    add_library(${holder} OBJECT "${CMAKE_BINARY_DIR}/${holder}.cpp")
endfunction()

function(_mrth_std_pch_holder holder)
    _mrth_pch_holder(${holder})
    target_include_directories(${holder} PRIVATE "${PROJECT_SOURCE_DIR}/libs")
    target_compile_options(${holder} PRIVATE ${MRTH_WARNINGS} ${ARGN})
    target_precompile_headers(${holder} PRIVATE ${MRTH_STD_PCH_HEADERS})
    if(MRTH_TSAN_SUBSET)
        set_target_properties(${holder} PROPERTIES EXCLUDE_FROM_ALL ON)
    endif()
endfunction()

# Libraries and programs under tools/ compile with the tools' flags.
function(_mrth_std_pch target)
    if(NOT MRTH_STD_PCH)
        return()
    endif()
    set(holder mrth_lib_pch)
    if(CMAKE_CURRENT_SOURCE_DIR MATCHES "^${PROJECT_SOURCE_DIR}/tools(/|$)")
        set(holder mrth_tool_pch)
    endif()
    target_precompile_headers(${target} REUSE_FROM ${holder})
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
    _mrth_std_pch(${name})
    set_property(GLOBAL APPEND PROPERTY MRTH_PROGRAM_TARGETS ${name})
    target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
endfunction()

# mrth_add_executable(<name> SOURCES <file>... [DEPS <target>...])
function(mrth_add_executable name)
    cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${A_SOURCES})
    _mrth_target_common(${name})
    _mrth_std_pch(${name})
    target_link_libraries(${name} PRIVATE ${A_DEPS})
    set_property(GLOBAL APPEND PROPERTY MRTH_PROGRAM_TARGETS ${name})
endfunction()

# Test programs' own sources are built unoptimised in every build: optimising
# test bodies is most of their compile time, and the code under test keeps
# its optimisation. No build compiles them optimised, so no build can show a
# warning in them that the sanitizer builds miss.
set(MRTH_TEST_OPTIONS -O0)
# GCC's collector runs many times over a large test unit for little memory
# back; a larger heap before it starts takes a few hundred MB a unit.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND MRTH_TEST_OPTIONS --param=ggc-min-expand=100 --param=ggc-min-heapsize=1048576)
endif()
# Address checks in test and tool code as calls instead of inline sequences:
# the same checks, a fraction of the code to generate (test bodies and
# fixture builders are long and run little).
set(MRTH_ASAN_CALL_CHECKS "")
if(MRTH_SANITIZER STREQUAL "asan")
    set(MRTH_ASAN_CALL_CHECKS --param=asan-instrumentation-with-call-threshold=0)
    list(APPEND MRTH_TEST_OPTIONS ${MRTH_ASAN_CALL_CHECKS})
    # Unoptimised, the null and alignment checks guard every reference and
    # member access of gtest and standard templates: close to half a test
    # unit's compile time. Library sources keep them; a null access in a test
    # body still faults under ASan.
    list(APPEND MRTH_TEST_OPTIONS -fno-sanitize=alignment,null)
elseif(MRTH_SANITIZER STREQUAL "fuzz")
    set(MRTH_ASAN_CALL_CHECKS "SHELL:-mllvm -asan-instrumentation-with-call-threshold=0")
endif()
# Test tools (fixture builders, fake peers) are test code too: in the
# sanitizer build they compile like test bodies, which halves the time of a
# cache-builder unit. The release build optimises them at -O1 (a quarter
# less time than -O2; the benchmarks' measured code is not in them).
set(MRTH_TOOL_OPTIONS ${MRTH_ASAN_CALL_CHECKS})
if(MRTH_SANITIZER STREQUAL "asan")
    set(MRTH_TOOL_OPTIONS ${MRTH_TEST_OPTIONS})
elseif(NOT MRTH_SANITIZER)
    set(MRTH_TOOL_OPTIONS -O1)
endif()

if(MRTH_STD_PCH)
    _mrth_std_pch_holder(mrth_lib_pch)
    _mrth_std_pch_holder(mrth_tool_pch ${MRTH_TOOL_OPTIONS})
endif()

# Flags every test program compiles with. The shared precompiled header
# below is only valid for targets that use exactly these.
function(_mrth_test_flags target)
    target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/libs" "${PROJECT_SOURCE_DIR}")
    target_compile_options(${target} PRIVATE ${MRTH_WARNINGS} ${MRTH_TEST_OPTIONS})
    target_compile_definitions(${target} PRIVATE
        MRTH_SOURCE_DIR="${PROJECT_SOURCE_DIR}" MRTH_BINARY_DIR="${CMAKE_BINARY_DIR}")
endfunction()

# GoogleTest and the standard headers most tests include, compiled once for
# every test program.
if(NOT MRTH_FUZZ)
    _mrth_pch_holder(mrth_test_pch)
    _mrth_test_flags(mrth_test_pch)
    target_link_libraries(mrth_test_pch PRIVATE GTest::gtest)
    target_precompile_headers(mrth_test_pch PRIVATE
        <gtest/gtest.h> <algorithm> <array> <atomic> <chrono> <cstdint> <cstring> <filesystem>
        <fstream> <functional> <map> <memory> <mutex> <sstream> <string> <thread> <vector>)
endif()

# mrth_add_test(<name> LABEL unit|gl|net... SOURCES <file>... [DEPS <target>...]
#               [ENVIRONMENT <VAR=value>...] [TIMEOUT <seconds>] [TSAN] [NO_MAIN]
#               [BUILD_DEPENDS <target>...] [DEFINITIONS <NAME=value>...] [ALONE]
#               [OWN_PROCESS <suite>...])
# GoogleTest tests, discovered when ctest runs, each case (or with
# MRTH_TESTS_BY_SUITE each suite, or pack of suites) in its own process.
# TSAN marks them for the ThreadSanitizer build as well. gl tests run on a
# virtual X display of their own process (tools/testsupport/own-display.sh),
# so that no other test moves their focus, pointer or clipboard; they also
# fail any test that makes a GL call on a thread with no context current.
# OWN_PROCESS names suites that test what a process does the first time
# (process-wide state): they never share a packed entry.
#
# The sets of one directory that share an environment and the gl hook are
# built as one program: most sets are one or two files, and compiling each
# alone parses and instantiates the same headers again (most of the test
# build's time). NO_MAIN sets, and ALONE ones (a test that looks at its own
# program, or a target configured after this call), stay programs of their own.
function(mrth_add_test name)
    cmake_parse_arguments(A "TSAN;NO_MAIN;ALONE" "TIMEOUT"
        "LABEL;SOURCES;DEPS;ENVIRONMENT;BUILD_DEPENDS;DEFINITIONS;OWN_PROCESS" ${ARGN})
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
    foreach(source IN LISTS A_SOURCES)
        if(NOT IS_ABSOLUTE "${source}")
            set(source "${CMAKE_CURRENT_SOURCE_DIR}/${source}")
        endif()
        list(APPEND sources "${source}")
    endforeach()
    if(A_NO_MAIN OR A_ALONE)
        _mrth_make_test(${name} "${A_NO_MAIN}" "${A_TIMEOUT}" "${A_LABEL}" "${sources}" "${A_DEPS}"
            "${A_ENVIRONMENT}" "${A_BUILD_DEPENDS}" "${A_DEFINITIONS}" "${A_OWN_PROCESS}")
        return()
    endif()

    # The group: this directory, the environment, and whether GL is checked.
    set(gl "")
    if("gl" IN_LIST A_LABEL)
        set(gl "gl")
    endif()
    string(MD5 key "${gl};${A_ENVIRONMENT}")
    string(SUBSTRING "${key}" 0 8 key)
    get_property(groups DIRECTORY PROPERTY MRTH_TEST_GROUPS)
    if(NOT groups)
        cmake_language(DEFER CALL _mrth_make_test_groups)
    endif()
    if(NOT key IN_LIST groups)
        set_property(DIRECTORY APPEND PROPERTY MRTH_TEST_GROUPS ${key})
        set_property(DIRECTORY PROPERTY MRTH_TEST_${key}_GL "${gl}")
        set_property(DIRECTORY PROPERTY MRTH_TEST_${key}_ENVIRONMENT "${A_ENVIRONMENT}")
        set_property(DIRECTORY PROPERTY MRTH_TEST_${key}_TIMEOUT ${A_TIMEOUT})
    endif()
    set_property(DIRECTORY APPEND PROPERTY MRTH_TEST_${key}_SOURCES ${sources})
    set_property(DIRECTORY APPEND PROPERTY MRTH_TEST_${key}_DEPS ${A_DEPS})
    set_property(DIRECTORY APPEND PROPERTY MRTH_TEST_${key}_LABELS ${A_LABEL})
    set_property(DIRECTORY APPEND PROPERTY MRTH_TEST_${key}_BUILD_DEPENDS ${A_BUILD_DEPENDS})
    set_property(DIRECTORY APPEND PROPERTY MRTH_TEST_${key}_DEFINITIONS ${A_DEFINITIONS})
    set_property(DIRECTORY APPEND PROPERTY MRTH_TEST_${key}_OWN_PROCESS ${A_OWN_PROCESS})
    get_property(timeout DIRECTORY PROPERTY MRTH_TEST_${key}_TIMEOUT)
    if(A_TIMEOUT GREATER timeout)
        set_property(DIRECTORY PROPERTY MRTH_TEST_${key}_TIMEOUT ${A_TIMEOUT})
    endif()
endfunction()

# Called once the directory's list file has been read: one program a group,
# named after the library its tests are in.
function(_mrth_make_test_groups)
    get_filename_component(owner "${CMAKE_CURRENT_SOURCE_DIR}" DIRECTORY)
    get_filename_component(owner "${owner}" NAME)
    get_property(groups DIRECTORY PROPERTY MRTH_TEST_GROUPS)
    set(plain 0)
    set(gl_count 0)
    foreach(key IN LISTS groups)
        foreach(field SOURCES DEPS LABELS ENVIRONMENT TIMEOUT GL BUILD_DEPENDS DEFINITIONS OWN_PROCESS)
            get_property(${field} DIRECTORY PROPERTY MRTH_TEST_${key}_${field})
        endforeach()
        list(REMOVE_DUPLICATES SOURCES)
        list(REMOVE_DUPLICATES DEPS)
        list(REMOVE_DUPLICATES LABELS)
        list(REMOVE_DUPLICATES DEFINITIONS)
        if(GL)
            set(name ${owner}_gl_tests)
            math(EXPR gl_count "${gl_count} + 1")
            if(gl_count GREATER 1)
                set(name ${owner}_gl${gl_count}_tests)
            endif()
        else()
            set(name ${owner}_tests)
            math(EXPR plain "${plain} + 1")
            if(plain GREATER 1)
                set(name ${owner}${plain}_tests)
            endif()
        endif()
        _mrth_make_test(${name} "" "${TIMEOUT}" "${LABELS}" "${SOURCES}" "${DEPS}"
            "${ENVIRONMENT}" "${BUILD_DEPENDS}" "${DEFINITIONS}" "${OWN_PROCESS}")
    endforeach()
endfunction()

function(_mrth_make_test name no_main timeout labels sources deps environment build_depends
         definitions own_process)
    set(launcher "")
    if("gl" IN_LIST labels)
        # Every GL test fails on a GL call from a thread with no context.
        list(APPEND sources "${PROJECT_SOURCE_DIR}/tools/rendertest/testhook/GlContextCheckTestHook.cpp")
        list(APPEND deps mrth_rendertest)
        set(launcher "${PROJECT_SOURCE_DIR}/tools/testsupport/own-display.sh")
    endif()
    add_executable(${name} ${sources})
    # Test sources compile in unity batches too: each file alone would parse
    # and instantiate the same headers and gtest templates again. Names in
    # test files' anonymous namespaces must be unique per test target.
    set_target_properties(${name} PROPERTIES UNITY_BUILD ${MRTH_UNITY})
    _mrth_test_flags(${name})
    target_precompile_headers(${name} REUSE_FROM mrth_test_pch)
    set(main GTest::gtest_main)
    if(no_main)
        set(main "")
    endif()
    target_link_libraries(${name} PRIVATE ${deps} GTest::gmock GTest::gtest ${main})
    if(MRTH_SANITIZER STREQUAL "asan")
        # Every case starts its own process; a position-dependent program has
        # no relocations to apply at start-up (about a third of an empty
        # case's time in the large programs).
        target_link_options(${name} PRIVATE -no-pie)
    endif()
    if(build_depends)
        add_dependencies(${name} ${build_depends})
    endif()
    if(definitions)
        target_compile_definitions(${name} PRIVATE ${definitions})
    endif()
    set(environment ${MRTH_TEST_ENVIRONMENT} ${environment})
    if(MRTH_TESTS_BY_SUITE)
        # Until ctest has timed a run, it starts the entries of highest cost
        # (weight times cases) first: GL cases take seconds, loopback ones
        # tenths, the rest less.
        set(pack ${MRTH_SUITE_PACK})
        set(weight 1)
        if("gl" IN_LIST labels)
            set(pack 1)
            set(weight 20)
        elseif("net" IN_LIST labels)
            set(weight 4)
        endif()
        # Read when ctest runs, like the discovery below: the program lists
        # its suites once after each build.
        string(CONCAT content
            "include([==[${PROJECT_SOURCE_DIR}/cmake/MrthSuites.cmake]==])\n"
            "mrth_add_suites([==[${name}]==] [==[$<TARGET_FILE:${name}>]==]\n"
            "    [==[${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.txt]==] [==[${timeout}]==]\n"
            "    [==[${environment}]==] [==[${labels}]==] [==[${pack}]==] [==[${weight}]==]\n"
            "    [==[${own_process}]==] [==[${launcher}]==])\n")
        file(GENERATE OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake" CONTENT "${content}")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES
            "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake")
        return()
    endif()
    # gtest_discover_tests runs the program and its cases through the
    # target's emulator, which prints a hung case's stacks before its limit.
    if(launcher)
        set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${launcher}")
        math(EXPR hang "${timeout} - ${timeout} / 10")
        list(APPEND environment "MRTH_HANG_SECONDS=${hang}")
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES
            TIMEOUT ${timeout})
    # The environment and the labels are lists, and gtest_discover_tests
    # splits list values of PROPERTIES into separate arguments (only the
    # first item would arrive). Set them from a file ctest reads after the
    # discovered tests.
    set(environment_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake")
    file(WRITE "${environment_file}"
        "if(DEFINED ${name}_TESTS)\n"
        "  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT [==[${environment}]==]\n"
        "    LABELS [==[${labels}]==])\n"
        "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${environment_file}")
endfunction()

# mrth_add_benchmark(<name> SOURCES <file>... [DEPS <target>...])
# A Google Benchmark binary in bench/; never run by ctest, so built only
# where its figures mean something (not in the sanitizer builds).
function(mrth_add_benchmark name)
    cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
    if(MRTH_SANITIZER)
        return()
    endif()
    # Google Benchmark's header and the standard headers, compiled once for
    # every benchmark (about a third of a benchmark unit's time).
    if(NOT TARGET mrth_bench_pch)
        _mrth_std_pch_holder(mrth_bench_pch)
        target_link_libraries(mrth_bench_pch PRIVATE benchmark::benchmark)
        target_precompile_headers(mrth_bench_pch PRIVATE <benchmark/benchmark.h>)
    endif()
    add_executable(${name} ${A_SOURCES})
    target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/libs")
    target_compile_options(${name} PRIVATE ${MRTH_WARNINGS})
    target_precompile_headers(${name} REUSE_FROM mrth_bench_pch)
    target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark)
    set_property(GLOBAL APPEND PROPERTY MRTH_PROGRAM_TARGETS ${name})
endfunction()

# The target `programs`: everything but the test programs (libraries, tools,
# the client, benchmarks). CI builds it in the release build, where the
# optimiser's own warnings show; the tests' sources are compiled unoptimised
# everywhere and are checked by the sanitizer builds.
function(mrth_add_programs_target)
    get_property(targets GLOBAL PROPERTY MRTH_PROGRAM_TARGETS)
    add_custom_target(programs)
    if(targets)
        add_dependencies(programs ${targets})
    endif()
endfunction()

# libFuzzer's input splitter is a header of clang's. The replay builds (g++)
# get a copy of it alone: clang's include folder holds clang's own system
# headers too.
file(GLOB _mrth_fuzzer_headers "/usr/lib/llvm-14/lib/clang/*/include/fuzzer/FuzzedDataProvider.h")
set(MRTH_FUZZER_INCLUDE_DIR "")
if(_mrth_fuzzer_headers)
    list(GET _mrth_fuzzer_headers 0 _mrth_fuzzer_header)
    set(MRTH_FUZZER_INCLUDE_DIR "${CMAKE_BINARY_DIR}/fuzzer_include")
    configure_file("${_mrth_fuzzer_header}" "${MRTH_FUZZER_INCLUDE_DIR}/fuzzer/FuzzedDataProvider.h" COPYONLY)
endif()

# mrth_add_fuzzer(<name> SOURCE <file> [DEPS <target>...] [CORPUS <dir>]
#                 [RUNS <n>] [SECONDS <n>] [LABEL unit|net])
# A libFuzzer target from one source file, built by the fuzz preset;
# scripts/run-fuzz runs it over its seed corpus for RUNS iterations (20000)
# or SECONDS seconds (10), whichever ends first: CI runs every target, so
# each stays short.
# Every other build (but the ThreadSanitizer subset) compiles the same source
# with a replay main into <name>_replay, and ctest runs it over the corpus
# (fuzz_replay.<name>, label unit, or net for a target with a loopback peer):
# each seed, and each input a finding left there, stays a regression test of
# the same entry point.
function(mrth_add_fuzzer name)
    cmake_parse_arguments(A "" "SOURCE;CORPUS;RUNS;SECONDS;LABEL" "DEPS" ${ARGN})
    if(MRTH_TSAN_SUBSET)
        return()
    endif()
    if(NOT A_RUNS)
        set(A_RUNS 20000)
    endif()
    if(NOT A_SECONDS)
        set(A_SECONDS 10)
    endif()
    if(NOT A_LABEL)
        set(A_LABEL unit)
    endif()
    if(NOT MRTH_FUZZ)
        if(NOT A_CORPUS)
            return()
        endif()
        # One replay main for every target, compiled once.
        if(NOT TARGET mrth_fuzz_replay_main)
            add_library(mrth_fuzz_replay_main STATIC "${PROJECT_SOURCE_DIR}/tools/fuzzreplay/FuzzReplayMain.cpp")
            target_compile_options(mrth_fuzz_replay_main PRIVATE ${MRTH_WARNINGS})
        endif()
        add_executable(${name}_replay ${A_SOURCE})
        target_include_directories(${name}_replay PRIVATE "${PROJECT_SOURCE_DIR}/libs" "${PROJECT_SOURCE_DIR}/tools")
        if(MRTH_FUZZER_INCLUDE_DIR)
            target_include_directories(${name}_replay SYSTEM PRIVATE "${MRTH_FUZZER_INCLUDE_DIR}")
        endif()
        # The entry point is test code: compiled like the tools, the decoders
        # it drives keep the libraries' flags.
        target_compile_options(${name}_replay PRIVATE ${MRTH_WARNINGS} ${MRTH_TOOL_OPTIONS})
        if(MRTH_STD_PCH)
            target_precompile_headers(${name}_replay REUSE_FROM mrth_tool_pch)
        endif()
        target_link_libraries(${name}_replay PRIVATE ${A_DEPS} mrth_fuzz_replay_main)
        add_test(NAME fuzz_replay.${name} COMMAND ${name}_replay "${A_CORPUS}")
        set_tests_properties(fuzz_replay.${name} PROPERTIES
            LABELS ${A_LABEL} TIMEOUT 300 ENVIRONMENT "${MRTH_TEST_ENVIRONMENT}")
        return()
    endif()
    add_executable(${name} ${A_SOURCE})
    target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/libs" "${PROJECT_SOURCE_DIR}/tools")
    target_compile_options(${name} PRIVATE ${MRTH_WARNINGS})
    if(MRTH_STD_PCH)
        target_precompile_headers(${name} REUSE_FROM mrth_lib_pch)
    endif()
    target_link_libraries(${name} PRIVATE ${A_DEPS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")
    add_dependencies(fuzzers ${name})
    set(corpus "")
    if(A_CORPUS)
        set(corpus "${A_CORPUS}")
    endif()
    file(APPEND "${MRTH_FUZZ_LIST}" "${CMAKE_BINARY_DIR}/fuzz/${name}\t${A_RUNS}\t${A_SECONDS}\t${corpus}\n")
endfunction()
