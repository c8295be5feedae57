# One place for the settings every target shares.
add_library(harvelo_common INTERFACE)
target_compile_features(harvelo_common INTERFACE cxx_std_20)
target_compile_options(harvelo_common INTERFACE -Wall -Wextra -Wpedantic)
target_compile_definitions(harvelo_common INTERFACE
    # Every byte-to-text step must go through the GBK conversion.
    QT_NO_CAST_FROM_ASCII
    QT_NO_CONTEXTLESS_CONNECT
    QT_USE_QSTRINGBUILDER
)

option(HARVELO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(HARVELO_SANITIZE)
    target_compile_options(harvelo_common INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(harvelo_common INTERFACE -fsanitize=address,undefined)
endif()

if(HARVELO_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "HARVELO_FUZZ needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++")
    endif()
    # Everything is instrumented for coverage and checked; only the fuzz
    # targets themselves link libFuzzer's main.
    target_compile_options(harvelo_common INTERFACE
        -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(harvelo_common INTERFACE -fsanitize=address,undefined)
endif()
