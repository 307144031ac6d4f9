# Included by ctest: registers one test per GoogleTest suite of a program.
# The suite list is read from the program after each build and kept beside it.

function(mrth_add_suites name program list timeout environment labels)
    if(NOT EXISTS "${program}")
        # As the per-case discovery does: a program not built is a failure.
        add_test("${name}_NOT_BUILT" "${name}_NOT_BUILT")
        return()
    endif()
    if(NOT EXISTS "${list}" OR "${program}" IS_NEWER_THAN "${list}")
        execute_process(COMMAND "${program}" --gtest_list_tests
            OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 60)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "${program} --gtest_list_tests failed (${result}):\n${output}${errors}")
        endif()
        string(REPLACE "\n" ";" lines "${output}")
        set(suites "")
        foreach(line IN LISTS lines)
            # "Suite." or "Prefix/Suite.  # TypeParam = ..."; cases are indented.
            if(line MATCHES "^([A-Za-z0-9_/]+)\\.( .*)?$")
                set(suite "${CMAKE_MATCH_1}")
                if(NOT suite MATCHES "(^|/)DISABLED_")
                    list(APPEND suites "${suite}")
                endif()
            endif()
        endforeach()
        file(WRITE "${list}" "${suites}")
    endif()
    file(READ "${list}" suites)
    foreach(suite IN LISTS suites)
        add_test("${name}:${suite}" "${program}" "--gtest_filter=${suite}.*")
        set_tests_properties("${name}:${suite}" PROPERTIES
            ENVIRONMENT "${environment}" LABELS "${labels}" TIMEOUT "${timeout}")
    endforeach()
endfunction()
