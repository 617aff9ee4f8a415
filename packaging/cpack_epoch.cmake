# Read by cpack before it packs (CPACK_PROJECT_CONFIG_FILE). The package's
# time stamps come from SOURCE_DATE_EPOCH; unless the caller sets it, it is
# the last commit's time, or this release's date in the changelog where the
# source is not a git checkout, so that packing one commit twice gives the
# same bytes.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(kalvendo_epoch "")
  if(CPACK_KALVENDO_GIT)
    execute_process(
      COMMAND "${CPACK_KALVENDO_GIT}" -C "${CPACK_KALVENDO_SOURCE_DIR}" log -1 --format=%ct
      OUTPUT_VARIABLE kalvendo_epoch
      OUTPUT_STRIP_TRAILING_WHITESPACE
      ERROR_QUIET)
  endif()
  if(NOT kalvendo_epoch MATCHES "^[0-9]+$")
    set(kalvendo_epoch "${CPACK_KALVENDO_RELEASE_EPOCH}")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${kalvendo_epoch}")
endif()
