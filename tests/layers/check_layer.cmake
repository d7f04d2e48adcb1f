# A layer of the build, checked with the include root the layer builds with
# (only its own folder is found under it): a file that includes the
# layer's headers compiles, and one that also includes a folder above it
# does not, for want of that header. By default the codecs; the platform,
# the console and the model pass their own files and root.
#   cmake -DCOMPILER=... -DINCLUDE_ROOT=... -DSOURCES=... [-DLAYER=platform
#         -DINSIDE=... -DOUTSIDE=... -DREACHES=console/console.h] -P check_layer.cmake
if(NOT DEFINED LAYER)
  set(LAYER codec)
  set(INSIDE codec_includes_codecs.cpp)
  set(OUTSIDE codec_includes_shell.cpp)
  set(REACHES console/errors.h)
endif()

function(compile source result output)
  execute_process(COMMAND ${COMPILER} -std=c++20 -fsyntax-only -I${INCLUDE_ROOT} ${source}
                  RESULT_VARIABLE status ERROR_VARIABLE errors OUTPUT_QUIET)
  set(${result} ${status} PARENT_SCOPE)
  set(${output} "${errors}" PARENT_SCOPE)
endfunction()

compile(${SOURCES}/${INSIDE} inside_status inside_errors)
if(NOT inside_status EQUAL 0)
  message(FATAL_ERROR "a ${LAYER} file that includes only the headers its layer may reach does not build:\n${inside_errors}")
endif()
compile(${SOURCES}/${OUTSIDE} outside_status outside_errors)
if(outside_status EQUAL 0)
  message(FATAL_ERROR "a ${LAYER} file that includes ${REACHES} builds: the layer is not enforced")
endif()
if(NOT outside_errors MATCHES "${REACHES}")
  message(FATAL_ERROR "the ${LAYER} file that includes ${REACHES} failed for another reason:\n${outside_errors}")
endif()
message(STATUS "${LAYER} layer holds: ${REACHES} is not found from a ${LAYER} file")
