# The views' Objective-C++ over GNUstep's AppKit: .mm files compile as Objective-C++ (C++20,
# manual reference counting) with clang, against GNUstep's headers, gcc's objc headers and our
# one-line objc/blocks_runtime.h; they link GNUstep's gui and base libraries and the blocks
# runtime. Targets take both through the interface library tonvik_objcxx.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "The views build with clang (-fblocks); configure with clang++ or TONVIK_VIEWS=OFF")
endif()
set(CMAKE_OBJCXX_COMPILER "${CMAKE_CXX_COMPILER}")
enable_language(OBJCXX)
set(CMAKE_OBJCXX_STANDARD 20)
set(CMAKE_OBJCXX_STANDARD_REQUIRED ON)
set(CMAKE_OBJCXX_EXTENSIONS OFF)

find_program(TONVIK_GNUSTEP_CONFIG gnustep-config REQUIRED)
find_program(TONVIK_GCC gcc REQUIRED)

# gnustep-config speaks for a whole GNUstep make build: keep its definitions, the constant
# string class and the exception model; its include folders become system folders so that
# its headers keep quiet under our warnings; its dependency, debug and optimisation flags
# are the build type's business.
execute_process(COMMAND "${TONVIK_GNUSTEP_CONFIG}" --objc-flags
                OUTPUT_VARIABLE gnustep_objc_flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${TONVIK_GNUSTEP_CONFIG}" --gui-libs
                OUTPUT_VARIABLE gnustep_gui_libs OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${TONVIK_GCC}" -print-file-name=include
                OUTPUT_VARIABLE gcc_include OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
separate_arguments(gnustep_objc_flags UNIX_COMMAND "${gnustep_objc_flags}")
separate_arguments(gnustep_gui_libs UNIX_COMMAND "${gnustep_gui_libs}")

set(objcxx_options -fobjc-runtime=gcc -fblocks -fno-objc-arc)
set(objcxx_includes "${PROJECT_SOURCE_DIR}/standin/appkit" "${gcc_include}")
foreach(flag IN LISTS gnustep_objc_flags)
  if(flag MATCHES "^-I(.+)$")
    if(NOT CMAKE_MATCH_1 STREQUAL ".")
      list(APPEND objcxx_includes "${CMAKE_MATCH_1}")
    endif()
  elseif(flag MATCHES "^-(D.+|fconstant-string-class=.+|fexceptions|fobjc-exceptions|pthread|fPIC)$")
    list(APPEND objcxx_options "${flag}")
  endif()
endforeach()

add_library(tonvik_objcxx INTERFACE)
target_compile_options(tonvik_objcxx INTERFACE "$<$<COMPILE_LANGUAGE:OBJCXX>:${objcxx_options}>")
foreach(folder IN LISTS objcxx_includes)
  target_compile_options(tonvik_objcxx INTERFACE "$<$<COMPILE_LANGUAGE:OBJCXX>:-isystem${folder}>")
endforeach()
# GNUstep's base library carries a blocks runtime of its own whose Block_copy loses what a block
# captured: the blocks runtime links first, so that its Block_copy and block classes are the
# ones the process uses.
target_link_libraries(tonvik_objcxx INTERFACE BlocksRuntime ${gnustep_gui_libs})
