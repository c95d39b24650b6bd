# Sourced by the build scripts: every build uses as many jobs as the machine has cores, unless
# the caller chose a number in CMAKE_BUILD_PARALLEL_LEVEL.
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
