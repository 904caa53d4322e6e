# Run by CPack on its staging tree before it packs: strips the program as Debian's own
# tools do, dropping the compiler's .comment and .note sections along with the symbols.
set(program "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PSR_INSTALLED_PROGRAM}")
if(NOT EXISTS "${program}")
  message(FATAL_ERROR "no program to strip at ${program}")
endif()
execute_process(
  COMMAND "${CPACK_PSR_STRIP}" --remove-section=.comment --remove-section=.note "${program}"
  COMMAND_ERROR_IS_FATAL ANY)
