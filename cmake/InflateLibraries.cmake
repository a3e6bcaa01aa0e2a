# The inflate libraries of the HXC reader. zlib is always there (the fixtures and the
# fallback use it); ISA-L inflates the same zlib streams about 1.5 times as fast (measured
# in bench_hxc_inflate_libraries) and is used when it is installed. libdeflate is only compared against them in the benchmarks: it
# inflates whole buffers only, so the reader cannot feed it in bounded steps.
find_package(PkgConfig)
if(PkgConfig_FOUND)
  pkg_check_modules(ISAL IMPORTED_TARGET libisal)
  pkg_check_modules(LIBDEFLATE IMPORTED_TARGET libdeflate)
endif()
if(ISAL_FOUND)
  message(STATUS "HXC channel blocks inflate with ISA-L ${ISAL_VERSION}")
else()
  message(STATUS "ISA-L not found (Debian package libisal-dev): HXC channel blocks inflate "
                 "with zlib, which takes about 1.5 times as long")
endif()
if(NOT LIBDEFLATE_FOUND)
  message(STATUS "libdeflate not found (Debian package libdeflate-dev): the HXC benchmark "
                 "leaves it out of the inflate comparison")
endif()
