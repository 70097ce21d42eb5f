# g++ 12 reports about 140 -Wdangling-pointer warnings inside JUCE's own
# ListenerList. They are the framework's, so they are turned off for the
# framework's sources only; our own code keeps every warning.
include(CheckCXXCompilerFlag)
check_cxx_compiler_flag(-Wdangling-pointer KORVALEN_COMPILER_HAS_DANGLING_POINTER_WARNING)
file(GLOB KORVALEN_FRAMEWORK_SOURCES ${JUCE_MODULES_DIR}/*/*.cpp ${JUCE_MODULES_DIR}/*/*.mm)

# For every target given: the framework sources it compiles get the flag.
function(korvalen_quiet_framework_warnings)
    if(KORVALEN_COMPILER_HAS_DANGLING_POINTER_WARNING AND KORVALEN_FRAMEWORK_SOURCES)
        set_property(SOURCE ${KORVALEN_FRAMEWORK_SOURCES} TARGET_DIRECTORY ${ARGN}
                     APPEND PROPERTY COMPILE_OPTIONS -Wno-dangling-pointer)
    endif()
endfunction()
