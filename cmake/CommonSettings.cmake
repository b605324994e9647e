# What every target of the project shares: language level, warnings, Qt's safety
# defines and, when asked for, the sanitizers.
add_library(tovalune_common INTERFACE)
target_compile_features(tovalune_common INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)
target_compile_definitions(tovalune_common INTERFACE
    QT_NO_CAST_FROM_ASCII
    # Known to Qt 6.7 and later, where it rejects connect() without a receiver; Qt 6.4
    # ignores it. It stays so that a build against a newer Qt keeps the code to that rule.
    QT_NO_CONTEXTLESS_CONNECT
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_NO_KEYWORDS)
if(MSVC)
    target_compile_options(tovalune_common INTERFACE /W4 /utf-8 /permissive-)
else()
    target_compile_options(tovalune_common INTERFACE -Wall -Wextra -Wpedantic)
endif()

if(TOVALUNE_WARNINGS_AS_ERRORS)
    if(MSVC)
        target_compile_options(tovalune_common INTERFACE /WX)
    else()
        target_compile_options(tovalune_common INTERFACE -Werror)
    endif()
endif()

if(TOVALUNE_SANITIZE)
    target_compile_options(tovalune_common INTERFACE
        -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(tovalune_common INTERFACE -fsanitize=address,undefined)
endif()
