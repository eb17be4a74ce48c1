# Cross-builds the programs for Debian's armhf (32-bit ARM boards with hardware floating
# point).
set(CMAKE_SYSTEM_PROCESSOR arm)
set(PAYSETUP_DEBIAN_ARCHITECTURE armhf)
set(CROSS_TRIPLET arm-linux-gnueabihf)
set(QEMU_NAME arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
