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
# its headers keep quiet under our warnings, except the compiler's own system folders (Debian
# 13's names /usr/include), which must keep their place after the C++ library's: ahead of it,
# the C++ library's #include_next of the C headers finds nothing. Its dependency, debug and
# optimisation flags are the build type's business. gcc's include folder supplies the objc
# headers clang lacks, after clang's own folders so that clang's stddef.h and the like stay.
execute_process(COMMAND "${TONVIK_GNUSTEP_CONFIG}" --objc-flags
                OUTPUT_VARIABLE gnustep_objc_flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${TONVIK_GNUSTEP_CONFIG}" --gui-libs
                OUTPUT_VARIABLE gnustep_gui_libs OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${TONVIK_GCC}" -print-file-name=include
                OUTPUT_VARIABLE gcc_include OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
separate_arguments(gnustep_objc_flags UNIX_COMMAND "${gnustep_objc_flags}")
separate_arguments(gnustep_gui_libs UNIX_COMMAND "${gnustep_gui_libs}")

set(system_folders)
foreach(folder IN LISTS CMAKE_OBJCXX_IMPLICIT_INCLUDE_DIRECTORIES CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
  get_filename_component(folder "${folder}" REALPATH)
  list(APPEND system_folders "${folder}")
endforeach()

set(objcxx_options -fobjc-runtime=gcc -fblocks -fno-objc-arc)
set(objcxx_includes "-isystem${PROJECT_SOURCE_DIR}/standin/appkit")
foreach(flag IN LISTS gnustep_objc_flags)
  if(flag MATCHES "^-I(.+)$")
    get_filename_component(folder "${CMAKE_MATCH_1}" REALPATH)
    if(NOT CMAKE_MATCH_1 STREQUAL "." AND NOT folder IN_LIST system_folders)
      list(APPEND objcxx_includes "-isystem${CMAKE_MATCH_1}")
    endif()
  elseif(flag MATCHES "^-(D.+|fconstant-string-class=.+|fexceptions|fobjc-exceptions|pthread|fPIC)$")
    list(APPEND objcxx_options "${flag}")
  endif()
endforeach()
list(APPEND objcxx_includes "-idirafter${gcc_include}")

# Our AppKit fill-ins (standin/appkit/) supply names GNUstep's AppKit lacks, each only where the
# installed one does not declare it: its headers, preprocessed once with the views' flags, are
# searched for each name, and a name found gets TONVIK_GNUSTEP_HAS_<name>.
set(appkit_fill_ins CGPoint CGRect NSEventModifierFlagCapsLock NSEventModifierFlagShift
    NSEventModifierFlagControl NSEventModifierFlagOption NSEventModifierFlagCommand NSEventMaskAny
    NSEventTypeKeyDown NSEventTypeLeftMouseDragged NSEventMaskKeyDown
    NSCompositingOperationSourceOver NSCompositingOperationCopy NSButtonTypeSwitch
    NSButtonTypeMomentaryPushIn NSBezelStyleRounded NSBezelStyleRegularSquare NSBezelStyleInline
    NSBitmapImageFileTypePNG)
set(appkit_probe "${PROJECT_BINARY_DIR}/CMakeFiles/TonvikAppKitNames.mm")
file(WRITE "${appkit_probe}" "#import <AppKit/AppKit.h>\n")
execute_process(COMMAND "${CMAKE_OBJCXX_COMPILER}" -x objective-c++ -std=c++20 -E -P ${objcxx_options}
                        ${objcxx_includes} "${appkit_probe}"
                OUTPUT_VARIABLE appkit_declarations ERROR_VARIABLE appkit_errors RESULT_VARIABLE appkit_status)
if(NOT appkit_status EQUAL 0)
  message(FATAL_ERROR "GNUstep's AppKit headers do not preprocess:\n${appkit_errors}")
endif()
set(gnustep_declares)
foreach(name IN LISTS appkit_fill_ins)
  if(appkit_declarations MATCHES "[^A-Za-z0-9_]${name}[^A-Za-z0-9_]")
    list(APPEND gnustep_declares "TONVIK_GNUSTEP_HAS_${name}")
  endif()
endforeach()
message(STATUS "GNUstep's AppKit declares of our fill-ins: ${gnustep_declares}")

# The gui library's version, as its headers declare it, for what differs between its releases.
set(gui_version_probe "${PROJECT_BINARY_DIR}/CMakeFiles/TonvikGuiVersion.mm")
file(WRITE "${gui_version_probe}"
     "#import <GNUstepGUI/GSVersion.h>\ntonvik_gui_version GNUSTEP_GUI_MAJOR_VERSION GNUSTEP_GUI_MINOR_VERSION\n")
execute_process(COMMAND "${CMAKE_OBJCXX_COMPILER}" -x objective-c++ -std=c++20 -E -P ${objcxx_options}
                        ${objcxx_includes} "${gui_version_probe}"
                OUTPUT_VARIABLE gui_version_text RESULT_VARIABLE gui_version_status)
if(NOT gui_version_status EQUAL 0 OR NOT gui_version_text MATCHES "tonvik_gui_version ([0-9]+) ([0-9]+)")
  message(FATAL_ERROR "GNUstep's gui headers declare no version (GNUstepGUI/GSVersion.h)")
endif()
set(TONVIK_GNUSTEP_GUI_VERSION "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}")
message(STATUS "GNUstep gui ${TONVIK_GNUSTEP_GUI_VERSION}")

add_library(tonvik_objcxx INTERFACE)
target_compile_options(tonvik_objcxx INTERFACE "$<$<COMPILE_LANGUAGE:OBJCXX>:${objcxx_options}>"
                       "$<$<COMPILE_LANGUAGE:OBJCXX>:${objcxx_includes}>")
target_compile_definitions(tonvik_objcxx INTERFACE "$<$<COMPILE_LANGUAGE:OBJCXX>:${gnustep_declares}>")
# GNUstep's base library carries a blocks runtime of its own whose Block_copy loses what a block
# captured: the blocks runtime links first, so that its Block_copy and block classes are the
# ones the process uses.
target_link_libraries(tonvik_objcxx INTERFACE BlocksRuntime ${gnustep_gui_libs})
