# Cross-builds the programs for Debian's arm64 (64-bit ARM boards, the Raspberry Pi 3 on).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(PAYSETUP_DEBIAN_ARCHITECTURE arm64)
set(CROSS_TRIPLET aarch64-linux-gnu)
set(QEMU_NAME aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
