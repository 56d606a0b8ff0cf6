# Helpers shared by the folder CMakeLists files.

# tessaly_library(<folder> [NAME <name>] [INCLUDE <regex>] [EXCLUDE <regex>]
#                 [DEPS <targets...>])
# Builds the .cpp files under src/<folder> and its concern subfolders (except
# main.cpp) into the static library tessaly_<name> (name defaults to the
# folder), with src/ on the include path so that headers are included as
# "<folder>/<file>.h" or "<folder>/<concern>/<file>.h". INCLUDE and EXCLUDE
# pick the files of a folder that holds two libraries on two floors.
# Dependencies that are not built yet (a later folder) are skipped.
function(tessaly_library folder)
  cmake_parse_arguments(ARG "" "NAME;INCLUDE;EXCLUDE" "DEPS" ${ARGN})
  if(NOT ARG_NAME)
    set(ARG_NAME ${folder})
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(ARG_INCLUDE)
    list(FILTER sources INCLUDE REGEX "${ARG_INCLUDE}")
  endif()
  if(ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  if(NOT sources)
    return()  # a folder still being written
  endif()
  set(deps)
  foreach(dep ${ARG_DEPS})
    if(dep MATCHES "^tessaly_")
      list(APPEND deps $<TARGET_NAME_IF_EXISTS:${dep}>)
    else()
      list(APPEND deps ${dep})
    endif()
  endforeach()
  add_library(tessaly_${ARG_NAME} STATIC ${sources})
  target_include_directories(tessaly_${ARG_NAME} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(tessaly_${ARG_NAME} PUBLIC ${deps} Threads::Threads)
endfunction()

# How long ctest waits for a test program to list its tests. Listing starts
# the program, which under the sanitizers on a runner at load 25-30 took 3-5 s
# for several programs: the default 5 s gave up there and the run ended with
# no test run. An upper bound: a quick listing is not slowed by it.
set(TESSALY_DISCOVERY_TIMEOUT 120)

# tessaly_tests(<folder> [GROUPED] [LIBS <targets...>])
# Builds tests/<folder>/*.cpp into one GoogleTest program whose tests are
# registered with CTest under the label <folder>. GROUPED: the tests sit in
# concern subfolders (except desktop/, whose programs are built on their own)
# and include the folder's fixtures by bare name. Their main (tests/test_main.cpp)
# keeps them on the loopback network and without a window; their pictures go
# to the build folder (tests/shot_path.h).
function(tessaly_tests folder)
  cmake_parse_arguments(ARG "GROUPED" "" "LIBS" ${ARGN})
  if(ARG_GROUPED)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
    list(FILTER sources EXCLUDE REGEX "/tests/${folder}/desktop/")
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
  endif()
  if(NOT sources)
    return()
  endif()
  add_executable(test_${folder} ${sources} ${CMAKE_SOURCE_DIR}/tests/test_main.cpp)
  target_include_directories(test_${folder} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests
                             ${CMAKE_SOURCE_DIR}/tests/${folder})
  target_link_libraries(test_${folder} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  # Pictures of what a test drew land beside the program (tests/shot_path.h).
  target_compile_definitions(test_${folder} PRIVATE TESSALY_SHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  gtest_discover_tests(test_${folder}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT ${TESSALY_DISCOVERY_TIMEOUT}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS ${folder})
endfunction()

# tessaly_program(<target> <sources...>)
# The two programs land side by side in <build>/bin, so that the main program
# finds the updater beside its own executable.
function(tessaly_program target)
  add_executable(${target} ${ARGN})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endfunction()
