# The Debian package is built with the distribution's hardening flags, as dpkg-buildflags
# gives them for the package's architecture with every hardening feature on: the stack
# protector, fortified functions, format checks, read-only relocations bound at start
# (relro, bindnow) and, as Debian's compiler builds by default, PIE. Its -g and -O2 are
# left out: the release build's optimisation stands, and the package is stripped.
option(PAYSETUP_DISTRIBUTION_FLAGS "Build with dpkg-buildflags' hardening flags" OFF)
if(NOT PAYSETUP_DISTRIBUTION_FLAGS)
  return()
endif()

find_program(DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
set(host_architecture)
if(PAYSETUP_DEBIAN_ARCHITECTURE)
  set(host_architecture DEB_HOST_ARCH=${PAYSETUP_DEBIAN_ARCHITECTURE})
endif()

function(distribution_flags kind result)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${host_architecture}
            ${DPKG_BUILDFLAGS} --get ${kind}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(REMOVE_ITEM flags -g -O2)
  set(${result} ${flags} PARENT_SCOPE)
endfunction()

distribution_flags(CPPFLAGS preprocessor_flags)
distribution_flags(CXXFLAGS compiler_flags)
distribution_flags(LDFLAGS linker_flags)
add_compile_options(${preprocessor_flags} ${compiler_flags})
add_link_options(${linker_flags})
