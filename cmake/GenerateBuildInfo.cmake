# Run at build time (cmake -P): writes OUTPUT from INPUT with the project version and the
# current git revision. configure_file leaves OUTPUT untouched when nothing changed, so only a
# new commit recompiles it.
#   -DINPUT=… -DOUTPUT=… -DDORVELLE_VERSION=… -DSOURCE_DIR=…
set(DORVELLE_GIT_REVISION "")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(
    COMMAND ${GIT_EXECUTABLE} rev-parse --short=10 HEAD
    WORKING_DIRECTORY ${SOURCE_DIR}
    OUTPUT_VARIABLE DORVELLE_GIT_REVISION
    OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET)
endif()
configure_file(${INPUT} ${OUTPUT} @ONLY)
