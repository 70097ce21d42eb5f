# Sanitizer flags for the targets the sanitizer runs build.
option(KORVALEN_FUZZ "Build the fuzzing targets with libFuzzer coverage, AddressSanitizer and UBSan (clang)" OFF)

function(korvalen_sanitize target)
    if(KORVALEN_SANITIZE)
        target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
        target_link_options(${target} PUBLIC -fsanitize=address,undefined -fno-sanitize-recover=undefined)
    elseif(KORVALEN_TSAN)
        target_compile_options(${target} PRIVATE -fsanitize=thread -fno-omit-frame-pointer)
        target_link_options(${target} PUBLIC -fsanitize=thread)
    elseif(KORVALEN_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        # Coverage for the fuzzer everywhere (JUCE's XML parser included);
        # only the fuzz target itself links the libFuzzer runtime.
        target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
        target_link_options(${target} PUBLIC -fsanitize=address,undefined -fno-sanitize-recover=undefined)
    endif()
endfunction()

# JUCE's recommended flags build Debug at -O0 with full debug information. The sanitizer builds stay
# Debug, for JUCE's assertions and leak detector, but at -O1 with line tables only: they build and link
# sooner and run their tests several times faster, and the reports still name file and line.
if(KORVALEN_SANITIZE OR KORVALEN_TSAN)
    set_property(TARGET juce_recommended_config_flags PROPERTY
        INTERFACE_COMPILE_OPTIONS "$<$<CONFIG:Debug>:-g1>;$<$<CONFIG:Debug>:-O1>")
endif()
