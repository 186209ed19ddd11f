# Helpers shared by every folder's CMakeLists.

set(VELTO_WARNINGS -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)

# Headers every translation unit of the project uses; precompiled once per target.
set(VELTO_PCH_CORE
  <QtCore/QString> <QtCore/QStringList> <QtCore/QVariant> <QtCore/QList> <QtCore/QHash>
  <QtCore/QObject> <QtCore/QDateTime> <QtCore/QJsonObject> <QtCore/QJsonArray>
  <QtCore/QJsonDocument> <QtCore/QPointer> <memory> <optional> <variant> <functional>)
set(VELTO_PCH_WIDGETS ${VELTO_PCH_CORE}
  <QtWidgets/QWidget> <QtWidgets/QLabel> <QtWidgets/QPushButton> <QtWidgets/QLineEdit>
  <QtWidgets/QBoxLayout> <QtGui/QPainter>)

# velto_add_library(<name> [WIDGETS] SOURCES ... LINK ...)
# A layer's static library. Without WIDGETS the target links no Qt::Widgets and the Widgets
# include directories are absent, so a widget include in logic fails to compile.
function(velto_add_library name)
  cmake_parse_arguments(ARG "WIDGETS" "" "SOURCES;LINK" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${VELTO_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_LINK})
  # A precompiled header pays off only over several sources; for a small library it costs a
  # compile and a large file of its own.
  list(FILTER ARG_SOURCES INCLUDE REGEX "\\.cpp$")
  list(LENGTH ARG_SOURCES source_count)
  set(use_pch OFF)
  if(source_count GREATER_EQUAL 4)
    set(use_pch ON)
  endif()
  if(ARG_WIDGETS)
    target_link_libraries(${name} PUBLIC Qt6::Widgets)
    if(use_pch)
      target_precompile_headers(${name} PRIVATE ${VELTO_PCH_WIDGETS})
    endif()
  else()
    target_include_directories(${name} BEFORE PRIVATE ${PROJECT_SOURCE_DIR}/cmake/no-widgets)
    if(use_pch)
      target_precompile_headers(${name} PRIVATE ${VELTO_PCH_CORE})
    endif()
  endif()
endfunction()

# The tests share three precompiled headers: for tests with widgets, with the GUI module (images,
# colours) and with neither.
# A test is one or two sources, so a header of its own would gain nothing; shared, it saves each
# test a third of its compile. g++ takes a precompiled header only when every macro it was made
# with is defined alike, and Qt Test defines the test's own folders: every test gets one build
# folder and no source folder (our tests find no data files through them). The build folder is
# named relatively, so a fresh checkout elsewhere compiles the same text and the compiler cache
# serves it.
set(VELTO_TEST_PCH_CORE ${VELTO_PCH_CORE} <QtTest/QTest> <QtTest/QSignalSpy>)
set(VELTO_TEST_PCH_WIDGETS ${VELTO_PCH_WIDGETS} <QtTest/QTest> <QtTest/QSignalSpy>)
set(VELTO_TEST_FLAGS ${VELTO_WARNINGS} -UQT_TESTCASE_SOURCEDIR -Winvalid-pch)

function(_velto_test_defaults name)
  target_compile_options(${name} PRIVATE ${VELTO_TEST_FLAGS})
  set_target_properties(${name} PROPERTIES QT_TESTCASE_BUILDDIR tests)
endfunction()

# The carriers of the shared headers; velto_add_test takes its header from one of them.
function(velto_add_test_headers)
  set(source ${CMAKE_BINARY_DIR}/velto_test_pch.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "// Carries the tests' shared precompiled header.\n")
  endif()
  add_library(velto_test_pch_core OBJECT ${source})
  target_link_libraries(velto_test_pch_core PRIVATE Qt6::Core Qt6::Test)
  _velto_test_defaults(velto_test_pch_core)
  target_precompile_headers(velto_test_pch_core PRIVATE ${VELTO_TEST_PCH_CORE})
  add_library(velto_test_pch_gui OBJECT ${source})
  target_link_libraries(velto_test_pch_gui PRIVATE Qt6::Gui Qt6::Test)
  _velto_test_defaults(velto_test_pch_gui)
  target_precompile_headers(velto_test_pch_gui PRIVATE ${VELTO_TEST_PCH_CORE})
  add_library(velto_test_pch_widgets OBJECT ${source})
  target_link_libraries(velto_test_pch_widgets PRIVATE Qt6::Widgets Qt6::Test)
  _velto_test_defaults(velto_test_pch_widgets)
  target_precompile_headers(velto_test_pch_widgets PRIVATE ${VELTO_TEST_PCH_WIDGETS})
endfunction()

# Which Qt modules a target reaches through its links: sets <prefix>_GUI and <prefix>_WIDGETS.
function(_velto_qt_reach prefix)
  set(seen "")
  set(queue ${ARGN})
  set(gui OFF)
  set(widgets OFF)
  while(queue)
    list(POP_FRONT queue item)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    if(NOT TARGET "${item}" OR item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    get_target_property(real ${item} ALIASED_TARGET)
    if(real)
      set(item ${real})
    endif()
    if(item STREQUAL "Qt6::Widgets")
      set(widgets ON)
    elseif(item STREQUAL "Qt6::Gui")
      set(gui ON)
    endif()
    get_target_property(links ${item} INTERFACE_LINK_LIBRARIES)
    if(links)
      list(APPEND queue ${links})
    endif()
    get_target_property(type ${item} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(imported ${item} IMPORTED)
      if(NOT imported)
        get_target_property(links ${item} LINK_LIBRARIES)
        if(links)
          list(APPEND queue ${links})
        endif()
      endif()
    endif()
  endwhile()
  if(widgets)
    set(gui ON)
  endif()
  set(${prefix}_GUI ${gui} PARENT_SCOPE)
  set(${prefix}_WIDGETS ${widgets} PARENT_SCOPE)
endfunction()

# velto_add_test(<name> SOURCES ... LINK ... [TIMEOUT s])
# One Qt Test executable registered with CTest, run on the offscreen platform.
function(velto_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LINK" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} Qt6::Test)
  _velto_test_defaults(${name})
  # The shared header whose macros match the test's.
  _velto_qt_reach(reach ${ARG_LINK})
  if(reach_WIDGETS)
    target_precompile_headers(${name} REUSE_FROM velto_test_pch_widgets)
  elseif(reach_GUI)
    target_precompile_headers(${name} REUSE_FROM velto_test_pch_gui)
  else()
    target_precompile_headers(${name} REUSE_FROM velto_test_pch_core)
  endif()
  # A test includes its own moc output, which leaves the target's moc collection all but empty:
  # with the shared header it would load the whole header to compile nothing.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
    TARGET_DIRECTORY ${name} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=*.debug=false;XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/xdg-runtime")
endfunction()
