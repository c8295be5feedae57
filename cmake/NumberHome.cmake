# libphonenumber and its offline geocoder (Debian: libphonenumber-dev). The
# Debian package ships neither a CMake package nor a pkg-config file, so the
# header and the two libraries are looked up directly. Where they are
# missing the program still builds, without the 归属地 column.
#
# The library is not linked into the program: a module (harvelo_geocoder)
# holds it and is loaded on the first lookup, off the start-up path. It
# lives in lib/<multiarch>/harvelo, in the build tree as installed, so that the
# executables (bin/) and the tests (tests/) find it at the same place
# relative to their own folder.
option(HARVELO_NUMBER_HOME "List each number's home (归属地) with libphonenumber's geocoder, where it is installed" ON)

include(GNUInstallDirs)
set(HARVELO_HAS_NUMBER_HOME 0)
if(HARVELO_NUMBER_HOME)
    find_path(PHONENUMBER_INCLUDE_DIR phonenumbers/geocoding/phonenumber_offline_geocoder.h)
    find_library(PHONENUMBER_LIBRARY phonenumber)
    find_library(PHONENUMBER_GEOCODING_LIBRARY geocoding)
    # The metadata's messages, which the module reads for the mobile ranges.
    find_library(PHONENUMBER_PROTOBUF_LIBRARY protobuf)
    if(PHONENUMBER_INCLUDE_DIR AND PHONENUMBER_LIBRARY AND PHONENUMBER_GEOCODING_LIBRARY AND PHONENUMBER_PROTOBUF_LIBRARY)
        set(HARVELO_HAS_NUMBER_HOME 1)
        message(STATUS "Numbers' homes (归属地): libphonenumber at ${PHONENUMBER_GEOCODING_LIBRARY}")
        # The multiarch folder where there is one, as Debian keeps a
        # package's private libraries (and no ldconfig run for them).
        if(CMAKE_LIBRARY_ARCHITECTURE)
            set(HARVELO_GEOCODER_DIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/harvelo)
        else()
            set(HARVELO_GEOCODER_DIR ${CMAKE_INSTALL_LIBDIR}/harvelo)
        endif()
        add_library(harvelo_geocoder MODULE ${CMAKE_SOURCE_DIR}/search/geocoder/GeocoderModule.cpp)
        target_include_directories(harvelo_geocoder SYSTEM PRIVATE ${PHONENUMBER_INCLUDE_DIR})
        target_link_libraries(harvelo_geocoder PRIVATE harvelo_common ${PHONENUMBER_GEOCODING_LIBRARY}
                              ${PHONENUMBER_LIBRARY} ICU::uc)
        set_target_properties(harvelo_geocoder PROPERTIES
            PREFIX ""
            CXX_VISIBILITY_PRESET hidden
            LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${HARVELO_GEOCODER_DIR})
        install(TARGETS harvelo_geocoder LIBRARY DESTINATION ${HARVELO_GEOCODER_DIR})
        # The library's mobile ranges for the complete recognition, beside
        # it, without the geocoder's tables (search/MobileRanges.cpp).
        add_library(harvelo_mobileranges MODULE ${CMAKE_SOURCE_DIR}/search/geocoder/MobilePatternsModule.cpp)
        target_include_directories(harvelo_mobileranges SYSTEM PRIVATE ${PHONENUMBER_INCLUDE_DIR})
        target_link_libraries(harvelo_mobileranges PRIVATE harvelo_common ${PHONENUMBER_LIBRARY}
                              ${PHONENUMBER_PROTOBUF_LIBRARY})
        set_target_properties(harvelo_mobileranges PROPERTIES
            PREFIX ""
            CXX_VISIBILITY_PRESET hidden
            LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${HARVELO_GEOCODER_DIR})
        install(TARGETS harvelo_mobileranges LIBRARY DESTINATION ${HARVELO_GEOCODER_DIR})
        file(RELATIVE_PATH geocoder_from_bin /${CMAKE_INSTALL_BINDIR} /${HARVELO_GEOCODER_DIR})
        target_compile_definitions(harvelo_core PRIVATE HARVELO_GEOCODER_FROM_BIN="${geocoder_from_bin}")
        add_dependencies(harvelo_core harvelo_geocoder harvelo_mobileranges)
    else()
        message(WARNING "libphonenumber's geocoder was not found (Debian: apt-get install libphonenumber-dev): "
                        "Harvelo builds without the 归属地 column and the province summary")
    endif()
else()
    message(STATUS "Numbers' homes (归属地): left out (HARVELO_NUMBER_HOME=OFF)")
endif()
# Public: the window and the tests ask whether the column exists.
target_compile_definitions(harvelo_core PUBLIC HARVELO_HAS_NUMBER_HOME=${HARVELO_HAS_NUMBER_HOME})
