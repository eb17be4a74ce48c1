# Run by CPack before it builds the package: removes the packages an earlier run left in
# the output directory, so that it holds only the one being built.
file(GLOB old_packages ${CPACK_PACKAGE_DIRECTORY}/*.deb)
if(old_packages)
  file(REMOVE ${old_packages})
endif()
