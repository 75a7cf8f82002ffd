# Helpers for the build files. Each folder under src/ lists its sources in its own
# CMakeLists.txt; the checks below stop the configure step when a file or a folder is left out
# of those lists, so nothing silently stays out of the build.

# velmora_add_library(<name> DEPS <targets...>): an empty static library that takes its sources
# from target_sources() in the folders that make it up. Includes are rooted at src/.
function(velmora_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_library(${name} STATIC)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC velmora_options ${ARG_DEPS})
endfunction()

# velmora_require_listed(<targets...> [EXCEPT <files...>]): every .cpp and .h of the current
# folder is among the sources of one of the targets.
function(velmora_require_listed)
  cmake_parse_arguments(ARG "" "" "EXCEPT" ${ARGN})
  file(GLOB present RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  set(listed "")
  foreach(target IN LISTS ARG_UNPARSED_ARGUMENTS)
    get_target_property(sources ${target} SOURCES)
    foreach(s IN LISTS sources)
      get_filename_component(s "${s}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      list(APPEND listed "${s}")
    endforeach()
  endforeach()
  foreach(f IN LISTS present)
    if(NOT f IN_LIST ARG_EXCEPT AND NOT "${CMAKE_CURRENT_SOURCE_DIR}/${f}" IN_LIST listed)
      message(FATAL_ERROR
        "${CMAKE_CURRENT_SOURCE_DIR}/${f} is not listed in the CMakeLists.txt beside it")
    endif()
  endforeach()
endfunction()

# velmora_require_subdirectories(<dir>): every folder below <dir> has a CMakeLists.txt.
function(velmora_require_subdirectories dir)
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS "${dir}/*")
  foreach(child IN LISTS children)
    if(IS_DIRECTORY "${child}" AND NOT EXISTS "${child}/CMakeLists.txt")
      message(FATAL_ERROR "${child} has no CMakeLists.txt: give it one and add it to its parent's")
    endif()
  endforeach()
endfunction()

# velmora_add_tests(<label> LIBS <targets...> [WIDGETS]): every tests/<label>/test_*.cpp becomes
# one test executable named after its file (adding the file registers the test), linked with
# the libraries it tests, the test support and the test main: a QApplication with the desktop
# services registered for WIDGETS folders, a QCoreApplication otherwise.
# velmora_test_links(<test> <targets...>) adds what one test needs beyond its folder's.
# What every test runs with. The sanitizers' settings reach the program the end-to-end tests
# start, too: it inherits the environment.
set(VELMORA_TEST_ENVIRONMENT
  "QT_QPA_PLATFORM=offscreen;TZ=UTC;LANG=C.UTF-8;LC_ALL=C.UTF-8;VELMORA_SOURCE_DIR=${PROJECT_SOURCE_DIR};VELMORA_BINARY_DIR=${PROJECT_BINARY_DIR}")
set(VELMORA_TEST_TIMEOUT 300)
if(VELMORA_SANITIZE)
  list(APPEND VELMORA_TEST_ENVIRONMENT
    "ASAN_OPTIONS=detect_leaks=1"
    "UBSAN_OPTIONS=print_stacktrace=1"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/scripts/lsan.supp:print_suppressions=0")
  # Instrumented code runs two to three times slower.
  set(VELMORA_TEST_TIMEOUT 900)
endif()

function(velmora_add_tests label)
  cmake_parse_arguments(ARG "WIDGETS" "" "LIBS" ${ARGN})
  if(ARG_WIDGETS)
    set(main velmora_testmain_widgets)
  else()
    set(main velmora_testmain)
  endif()
  file(GLOB test_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp")
  foreach(src IN LISTS test_sources)
    get_filename_component(exe ${src} NAME_WE)
    add_executable(${exe} ${src})
    target_link_libraries(${exe} PRIVATE ${ARG_LIBS} velmora_testsupport ${main})
    add_test(NAME ${exe} COMMAND ${exe})
    set_tests_properties(${exe} PROPERTIES
      LABELS ${label}
      TIMEOUT ${VELMORA_TEST_TIMEOUT}
      ENVIRONMENT "${VELMORA_TEST_ENVIRONMENT}")
  endforeach()
endfunction()

function(velmora_test_links test)
  target_link_libraries(${test} PRIVATE ${ARGN})
endfunction()
