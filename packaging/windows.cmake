# The Windows programs as a ZIP (cmake --workflow --preset windows):
# paysetup-<version>-win64.zip, the two programs with the README and the licence, all in
# one folder, as a Windows user unpacks and runs them.
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_SYSTEM_NAME win64)
set(CPACK_STRIP_FILES ON)
include(CPack)
