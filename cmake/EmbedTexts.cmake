# mrth_embed_texts(<target> MANIFEST <file> ROOT <folder> NAMESPACE <ns>
#                  FUNCTION <name> [REQUIRE_ALL] [ALLOW_UNRESOLVED])
# Runs tools/shaderembed over a folder of GLSL files and adds the generated
# table, <ns>::<name>() returning an EmbeddedTextTable, to <target>. The
# table is rebuilt when the manifest or any file below the folder changes.
include_guard(GLOBAL)

function(mrth_embed_texts target)
    cmake_parse_arguments(A "REQUIRE_ALL;ALLOW_UNRESOLVED" "MANIFEST;ROOT;NAMESPACE;FUNCTION" "" ${ARGN})
    file(GLOB_RECURSE inputs CONFIGURE_DEPENDS "${A_ROOT}/*")
    set(output "${CMAKE_CURRENT_BINARY_DIR}/generated/${A_FUNCTION}.cpp")
    set(flags "")
    if(A_REQUIRE_ALL)
        list(APPEND flags --require-all)
    endif()
    if(A_ALLOW_UNRESOLVED)
        list(APPEND flags --allow-unresolved)
    endif()
    add_custom_command(
        OUTPUT "${output}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/generated"
        COMMAND shaderembed --manifest "${A_MANIFEST}" --root "${A_ROOT}" --output "${output}"
                --namespace "${A_NAMESPACE}" --function "${A_FUNCTION}" ${flags}
        DEPENDS shaderembed "${A_MANIFEST}" ${inputs}
        COMMENT "Embedding the texts of ${A_MANIFEST}"
        VERBATIM)
    target_sources(${target} PRIVATE "${output}")
endfunction()
