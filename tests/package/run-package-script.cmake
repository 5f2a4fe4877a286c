# Runs scripts/build-package.sh BUILD_DIR as a user would and checks what it
# prints: its last line is the path of the package it built.
execute_process(COMMAND "${SCRIPT}" "${BUILD_DIR}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "build-package.sh ended with ${result}:\n${errors}")
endif()
string(STRIP "${output}" output)
string(REGEX REPLACE ".*\n" "" last "${output}")
if(NOT last MATCHES "/varnet_[^/]*\\.deb$" OR NOT EXISTS "${last}")
  message(FATAL_ERROR "build-package.sh did not print the path of its package, but:\n${output}")
endif()
message(STATUS "build-package.sh built ${last}")
