# Shared helpers for the folder libraries, tests and benchmarks.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network DBus Svg Concurrent)
find_package(PkgConfig REQUIRED)

# Links with lld when installed: the tests link many static libraries with debug information,
# which GNU ld takes several times longer for.
find_program(QUIVYX_LLD ld.lld)
if(QUIVYX_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Unity builds: each target's sources compiled in batches, one translation unit per batch. The
# headers every source parses (Qt, the standard library, QCoro, JSON) are then parsed once per batch.
# The batch files name sources relative to the checkout, never by absolute path, so a clone in
# another folder hashes the same for the compiler cache. A source that cannot share a translation
# unit is kept apart with: set_source_files_properties(F PROPERTIES QUIVYX_UNITY_SKIP ON).
option(QUIVYX_UNITY "Compile each target's sources in batches (unity build)" ON)
set(QUIVYX_UNITY_BATCH 16 CACHE STRING "Sources per unity batch")

function(quivyx_unity target)
  if(NOT QUIVYX_UNITY)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  set(batched)
  foreach(source IN LISTS sources)
    get_filename_component(path ${source} ABSOLUTE)
    get_source_file_property(skip ${source} QUIVYX_UNITY_SKIP)
    if(path MATCHES "\\.cpp$" AND NOT skip AND path MATCHES "^${PROJECT_SOURCE_DIR}/")
      list(APPEND batched ${path})
    endif()
  endforeach()
  list(LENGTH batched count)
  if(count LESS 2)
    return()
  endif()
  list(SORT batched)
  # Batches of even size: 17 sources make two of 9 and 8, not one of 16 and one of 1.
  math(EXPR batches "(${count} + ${QUIVYX_UNITY_BATCH} - 1) / ${QUIVYX_UNITY_BATCH}")
  math(EXPR perBatch "(${count} + ${batches} - 1) / ${batches}")
  set(index 0)
  set(inBatch 0)
  set(content "")
  set(unityFiles)
  foreach(path IN LISTS batched)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${path})
    string(APPEND content "#include \"${relative}\"\n")
    math(EXPR inBatch "${inBatch} + 1")
    if(inBatch EQUAL perBatch)
      set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_unity_${index}.cpp)
      file(CONFIGURE OUTPUT ${file} CONTENT "${content}" @ONLY)
      list(APPEND unityFiles ${file})
      math(EXPR index "${index} + 1")
      set(inBatch 0)
      set(content "")
    endif()
  endforeach()
  if(inBatch GREATER 0)
    set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_unity_${index}.cpp)
    file(CONFIGURE OUTPUT ${file} CONTENT "${content}" @ONLY)
    list(APPEND unityFiles ${file})
  endif()
  # Still listed (editors, moc), compiled only through their batch.
  set_source_files_properties(${batched} PROPERTIES HEADER_FILE_ONLY ON)
  target_sources(${target} PRIVATE ${unityFiles})
  # GCC leaves types of the file it compiles out of -Wsubobject-linkage (one definition only), but in
  # a batch every source is an included file: its file-local types (anonymous namespaces, lambdas
  # kept in coroutine frames) would each be reported although each is still defined once.
  set_source_files_properties(${unityFiles} PROPERTIES SKIP_AUTOMOC ON SKIP_AUTOUIC ON
    COMPILE_OPTIONS -Wno-subobject-linkage)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()

# quivyx_library(NAME [DIR dir] [SOURCES files...] LIBS targets... [PCH])
# Builds the static library quivyx_NAME with src/ on its include path. Without SOURCES it takes
# every .cpp and .h directly in DIR (default: the current folder), not in its subfolders.
function(quivyx_library name)
  cmake_parse_arguments(ARG "PCH" "DIR" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_SOURCES)
    if(NOT ARG_DIR)
      set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    endif()
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp ${ARG_DIR}/*.h)
  endif()
  add_library(quivyx_${name} STATIC ${ARG_SOURCES})
  target_include_directories(quivyx_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(quivyx_${name} PUBLIC ${ARG_LIBS})
  target_compile_options(quivyx_${name} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  if(ARG_PCH)
    target_precompile_headers(quivyx_${name} REUSE_FROM quivyx_pch)
  endif()
  quivyx_unity(quivyx_${name})
endfunction()

# One precompiled header of the Qt and standard headers every big folder uses.
add_library(quivyx_pch STATIC ${CMAKE_CURRENT_LIST_DIR}/pch.cpp)
target_link_libraries(quivyx_pch PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets)
target_compile_options(quivyx_pch PRIVATE -Wall -Wextra -Wno-unused-parameter)
target_precompile_headers(quivyx_pch PRIVATE
  <QtCore/QObject> <QtCore/QString> <QtCore/QByteArray> <QtCore/QDateTime> <QtCore/QList>
  <QtCore/QHash> <QtCore/QMap> <QtCore/QTimer> <QtCore/QUrl>
  <QtGui/QColor> <QtGui/QPainter> <QtGui/QImage> <QtWidgets/QWidget>
  <string> <vector> <map> <memory> <optional> <functional> <mutex>)

# Environment changes (ENVIRONMENT_MODIFICATION entries) for one test in the sanitized build only.
function(quivyx_sanitized_test_environment name)
  if(QUIVYX_SANITIZE)
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT_MODIFICATION ${ARGN})
  endif()
endfunction()

# Test programs that show web pages. Mesa's llvmpipe compiles its shaders and registers their
# unwind tables while the unwinder's lock is held; the sanitizers' full unwind at that allocation
# takes the same lock and the process hangs. softpipe renders without compiling.
function(quivyx_web_test name)
  quivyx_sanitized_test_environment(${name} GALLIUM_DRIVER=set:softpipe)
endfunction()

# What every test program links: the sanitizers' defaults (also linked into a sanitized application).
add_library(quivyx_test_support OBJECT EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/tests/support/SanitizerOptions.cpp)

# quivyx_test(NAME SOURCES files... LIBS targets... [LABELS labels...] [ENV VAR=value...] [TIMEOUT s])
# Later ENV entries override earlier ones (QT_QPA_PLATFORM=xcb for the X11 end-to-end tests).
# A GoogleTest executable registered with CTest. Tests labelled "display" need the
# Xvfb session that scripts/test starts.
# Without SOURCES it takes every .cpp and .h directly in the current folder.
function(quivyx_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} quivyx_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  # Line tables only for the tests' own code (backtraces keep their lines): full debug information
  # for test bodies costs a fifth of their compile time.
  target_compile_options(${name} PRIVATE $<$<CONFIG:Debug>:-g1>)
  quivyx_unity(${name})
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  if(QUIVYX_SANITIZE)
    # Sanitized code runs several times slower, mostly in the full unwind at every allocation.
    math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * 5")
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QUIVYX_TESTING=1;QUIVYX_SOURCE_DIR=${PROJECT_SOURCE_DIR};${ARG_ENV}")
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
  # Tests on the shared X display (clipboard, focus, input) must not run side by side.
  if("display" IN_LIST ARG_LABELS)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK x11display)
  endif()
endfunction()

# quivyx_soname(VAR NAME LIBRARIES): the soname of the library NAME among the full paths LIBRARIES
# (a pkg-config module's *_LINK_LIBRARIES), for a library loaded on first use instead of linked.
function(quivyx_soname var name libraries)
  foreach(library IN LISTS libraries)
    get_filename_component(file ${library} NAME)
    if(file MATCHES "^lib${name}\\.so")
      execute_process(COMMAND readelf -d ${library} OUTPUT_VARIABLE dynamic RESULT_VARIABLE failed)
      if(NOT failed AND dynamic MATCHES "\\(SONAME\\)[^[]*\\[([^]]+)\\]")
        set(${var} ${CMAKE_MATCH_1} PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
  message(FATAL_ERROR "No soname found for lib${name} in: ${libraries}")
endfunction()
