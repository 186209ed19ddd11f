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

# velto_add_test(<name> SOURCES ... LINK ... [TIMEOUT s])
# One Qt Test executable registered with CTest, run on the offscreen platform.
function(velto_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LINK" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${VELTO_WARNINGS})
  # A test is one or two sources, where a precompiled header gains nothing.
  target_link_libraries(${name} PRIVATE ${ARG_LINK} Qt6::Test)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=*.debug=false;XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/xdg-runtime")
endfunction()
