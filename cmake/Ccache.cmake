# ccache keeps CI fast as the project grows. The sloppiness settings let it cache objects built
# with precompiled headers; the base directory lets a fresh clone in another folder reuse them.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(_launcher ${CMAKE_COMMAND} -E env
      "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
      "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}" "CCACHE_NOHASHDIR=1"
      # Qt Test names each test's folders in its definitions; ours read no data through them (the
      # source folder is undefined again, the build folder is a relative name), so a checkout in
      # another folder would otherwise miss the cache for every test.
      "CCACHE_IGNOREOPTIONS=-DQT_TESTCASE_SOURCEDIR=* -DQT_TESTCASE_BUILDDIR=*"
      ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})
  message(STATUS "Using ccache: ${CCACHE_PROGRAM}")
endif()
