# The codec layer, checked with the include root the codecs build with
# (only codecs/ is found under it): a file that includes codec headers
# compiles, and one that also includes the error messages of the console
# layer (console/errors.h) does not, for want of that header.
#   cmake -DCOMPILER=... -DINCLUDE_ROOT=... -DSOURCES=... -P check_codec_layer.cmake
function(compile source result output)
  execute_process(COMMAND ${COMPILER} -std=c++20 -fsyntax-only -I${INCLUDE_ROOT} ${source}
                  RESULT_VARIABLE status ERROR_VARIABLE errors OUTPUT_QUIET)
  set(${result} ${status} PARENT_SCOPE)
  set(${output} "${errors}" PARENT_SCOPE)
endfunction()

compile(${SOURCES}/codec_includes_codecs.cpp inside_status inside_errors)
if(NOT inside_status EQUAL 0)
  message(FATAL_ERROR "a codec file that includes only codec headers does not build:\n${inside_errors}")
endif()
compile(${SOURCES}/codec_includes_shell.cpp outside_status outside_errors)
if(outside_status EQUAL 0)
  message(FATAL_ERROR "a codec file that includes console/errors.h builds: the layer is not enforced")
endif()
if(NOT outside_errors MATCHES "console/errors.h")
  message(FATAL_ERROR "the codec file that includes the messages failed for another reason:\n${outside_errors}")
endif()
message(STATUS "codec layer holds: console/errors.h is not found from a codec")
