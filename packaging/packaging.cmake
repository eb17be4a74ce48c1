# The licence as the Debian package's copyright file, and the package itself
# (cmake --workflow --preset package).

# Debian's machine-readable copyright format, with the licence text from LICENSE.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license_text)
string(REGEX REPLACE "^MIT License\n\nCopyright \\(c\\) [^\n]*\n\n" "" license_body "${license_text}")
string(REGEX REPLACE "\n+$" "" license_body "${license_body}")
string(REGEX REPLACE "\n\n" "\n.\n" license_body "${license_body}")
string(REGEX REPLACE "\n" "\n " license_body "${license_body}")
file(WRITE ${PROJECT_BINARY_DIR}/copyright
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: ${PROJECT_NAME}\n"
  "\n"
  "Files: *\n"
  "Copyright: The paysetup authors\n"
  "License: Expat\n"
  " ${license_body}\n")
install(FILES ${PROJECT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The changelog of this version, gzipped without a time stamp as Debian keeps it.
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${PROJECT_BINARY_DIR}/changelog @ONLY)
find_program(GZIP gzip REQUIRED)
execute_process(COMMAND ${GZIP} -9 -n -c ${PROJECT_BINARY_DIR}/changelog
  OUTPUT_FILE ${PROJECT_BINARY_DIR}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# A stripped install (cmake --install --strip, and the package) also drops the
# compilers' .comment sections, as Debian's own packages do.
foreach(program IN ITEMS paysetup prompter)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endforeach()

# lintian's overrides for what the package holds on purpose: the package's own, so CPack
# installs them into its staging tree, and cmake --install leaves them out.
set(overrides_script ${PROJECT_BINARY_DIR}/install_lintian_overrides.cmake)
file(WRITE ${overrides_script}
  "set(overrides \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides\")\n"
  "file(MAKE_DIRECTORY \${overrides})\n"
  "file(COPY_FILE ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides \${overrides}/${PROJECT_NAME})\n")
set(CPACK_INSTALL_SCRIPTS ${overrides_script})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "The paysetup authors")
set(CPACK_PACKAGE_CONTACT "The paysetup authors <paysetup@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "set-up kit of a BBS order door")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "paysetup is a full-screen editor for the operator of a bulletin-board"
  "system that runs an order door: it writes the door's settings and menu"
  "options to credit.cnf. prompter writes the door's prompt lines to"
  "credit.txt.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(PAYSETUP_DEBIAN_ARCHITECTURE)
  # A cross build's (cmake/*-linux-gnu*.cmake); otherwise dpkg's own.
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${PAYSETUP_DEBIAN_ARCHITECTURE})
endif()
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# One package in the output directory: an older version's is removed first.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/remove_old_packages.cmake)
include(CPack)
