# The release this tree builds: its version is project(... VERSION ...), and its date is
# the date of the changelog's newest entry, which must be for that version. The manual
# pages' headers and the package take both from here.
set(PAYSETUP_CHANGELOG ${PROJECT_SOURCE_DIR}/packaging/changelog.in)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PAYSETUP_CHANGELOG})
file(STRINGS ${PAYSETUP_CHANGELOG} newest_version LIMIT_COUNT 1 REGEX "^[a-z]")
if(NOT newest_version MATCHES "^${PROJECT_NAME} \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog.in has no entry for ${PROJECT_VERSION} at its top: "
    "add one when the version changes")
endif()
file(STRINGS ${PAYSETUP_CHANGELOG} newest_trailer LIMIT_COUNT 1 REGEX "^ -- ")
if(NOT newest_trailer MATCHES ", ([0-9][0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "packaging/changelog.in: no date in '${newest_trailer}'")
endif()
set(day ${CMAKE_MATCH_1})
set(year ${CMAKE_MATCH_3})
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months ${CMAKE_MATCH_2} month)
math(EXPR month "${month} + 1" OUTPUT_FORMAT DECIMAL)
if(month LESS 10)
  set(month 0${month})
endif()
set(PAYSETUP_RELEASE_DATE ${year}-${month}-${day})

# What --version prints after the version: the copyright line of LICENSE, and the
# licence that LICENSE holds.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE licence_name LIMIT_COUNT 1)
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE copyright_line LIMIT_COUNT 1 REGEX "^Copyright ")
if(NOT licence_name STREQUAL "MIT License" OR NOT copyright_line)
  message(FATAL_ERROR "LICENSE: expected the MIT licence with its copyright line")
endif()
# Both programs, and the tests of their answers, take these as compile definitions.
set(PAYSETUP_IDENTITY_DEFINITIONS
  PAYSETUP_VERSION="${PROJECT_VERSION}"
  PAYSETUP_COPYRIGHT="${copyright_line}"
  PAYSETUP_LICENCE="License MIT <https://opensource.org/licenses/MIT>: no warranty.")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
