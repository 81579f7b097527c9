# Run by CPack once it has installed the files into its staging directory and
# before it packs them (CPACK_PRE_BUILD_SCRIPTS): the ZIP takes each member's
# time from its file, so every staged file and folder is dated
# SOURCE_DATE_EPOCH when that is set.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
  execute_process(COMMAND touch -h -d @$ENV{SOURCE_DATE_EPOCH} ${staged}
    COMMAND_ERROR_IS_FATAL ANY)
endif()
