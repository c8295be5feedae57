# Every test is one file tst_<name>.cpp, built into one executable and
# registered with CTest under its folder's tier (unit, gui, e2e).
function(harvelo_add_tests tier)
    cmake_parse_arguments(ARG "" "" "LIBS;LABELS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
    foreach(source IN LISTS sources)
        get_filename_component(name ${source} NAME_WE)
        set(target ${tier}_${name})
        add_executable(${target} ${source})
        target_link_libraries(${target} PRIVATE ${ARG_LIBS} Qt6::Test)
        target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
        target_compile_definitions(${target} PRIVATE
            HARVELO_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
            HARVELO_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
        set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
        add_test(NAME ${tier}/${name} COMMAND ${target})
        set_tests_properties(${tier}/${name} PROPERTIES LABELS "${tier};${ARG_LABELS}")
    endforeach()
endfunction()
