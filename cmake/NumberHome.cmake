# libphonenumber and its offline geocoder (Debian: libphonenumber-dev). The
# Debian package ships neither a CMake package nor a pkg-config file, so the
# header and the two libraries are looked up directly. Where they are
# missing the program still builds, without the 归属地 column.
option(HARVELO_NUMBER_HOME "List each number's home (归属地) with libphonenumber's geocoder, where it is installed" ON)

set(HARVELO_HAS_NUMBER_HOME 0)
if(HARVELO_NUMBER_HOME)
    find_path(PHONENUMBER_INCLUDE_DIR phonenumbers/geocoding/phonenumber_offline_geocoder.h)
    find_library(PHONENUMBER_LIBRARY phonenumber)
    find_library(PHONENUMBER_GEOCODING_LIBRARY geocoding)
    if(PHONENUMBER_INCLUDE_DIR AND PHONENUMBER_LIBRARY AND PHONENUMBER_GEOCODING_LIBRARY)
        set(HARVELO_HAS_NUMBER_HOME 1)
        message(STATUS "Numbers' homes (归属地): libphonenumber at ${PHONENUMBER_GEOCODING_LIBRARY}")
        target_include_directories(harvelo_core SYSTEM PRIVATE ${PHONENUMBER_INCLUDE_DIR})
        target_link_libraries(harvelo_core PRIVATE ${PHONENUMBER_GEOCODING_LIBRARY} ${PHONENUMBER_LIBRARY})
    else()
        message(WARNING "libphonenumber's geocoder was not found (Debian: apt-get install libphonenumber-dev): "
                        "Harvelo builds without the 归属地 column and the province summary")
    endif()
else()
    message(STATUS "Numbers' homes (归属地): left out (HARVELO_NUMBER_HOME=OFF)")
endif()
# Public: the window and the tests ask whether the column exists.
target_compile_definitions(harvelo_core PUBLIC HARVELO_HAS_NUMBER_HOME=${HARVELO_HAS_NUMBER_HOME})
