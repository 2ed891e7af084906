# tovra_library(<name> DIR <dir> [DEPS <targets>...] [EXCLUDE <regex>])
# One library per source folder, built from every .cpp below it (executables'
# entry files, matched by EXCLUDE, stay out). A folder without sources yet is an
# interface library, so its headers can still be used.
function(tovra_library name)
  cmake_parse_arguments(ARG "" "DIR;EXCLUDE" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  if(ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# tovra_test(<name> SOURCES <files>... [LIBS <targets>...] [LABELS <labels>...] [NO_MAIN]
#            [RESOURCE_LOCK <resource>])
# One GoogleTest executable; every TEST becomes its own CTest test with the labels
# (tests sharing a resource lock, such as the one mouse pointer, never overlap).
# A build configured with TOVRA_TEST_LABELS (e.g. "concurrency") keeps only the
# tests carrying one of those labels.
function(tovra_test name)
  cmake_parse_arguments(ARG "NO_MAIN" "RESOURCE_LOCK" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  if(TOVRA_TEST_LABELS)
    set(wanted FALSE)
    foreach(label ${ARG_LABELS})
      if(label IN_LIST TOVRA_TEST_LABELS)
        set(wanted TRUE)
      endif()
    endforeach()
    if(NOT wanted)
      return()
    endif()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest)
  if(NOT ARG_NO_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  set(props LABELS "${ARG_LABELS}")
  if(ARG_RESOURCE_LOCK)
    list(APPEND props RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ${props})
endfunction()

# Adds every immediate sub-folder of the current source folder that has a CMakeLists.txt.
function(tovra_add_subfolders)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
