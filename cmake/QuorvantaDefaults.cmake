# quorvanta_target_defaults(<source folder>): what every target this project
# builds shares, set on each target (in the folder given and every folder
# added below it) rather than directory-wide, so that nothing leaks into a
# project that adds this one:
# - the language: ISO C++17 (no GNU dialect, whose defaults differ, among
#   them the contraction of a * b + c) and C99;
# - the output folder: the project's build folder, where the evaluator
#   looks for the module first, for every program and library that does
#   not name its own.
# Called once every target is defined.
function(quorvanta_target_defaults folder)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      set_target_properties(${target} PROPERTIES
        CXX_STANDARD 17
        CXX_STANDARD_REQUIRED ON
        CXX_EXTENSIONS OFF
        C_STANDARD 99)
      foreach(kind RUNTIME LIBRARY)
        get_target_property(output ${target} ${kind}_OUTPUT_DIRECTORY)
        if(NOT output)
          set_target_properties(${target} PROPERTIES ${kind}_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
        endif()
      endforeach()
    endif()
  endforeach()
  get_property(folders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(subfolder IN LISTS folders)
    quorvanta_target_defaults(${subfolder})
  endforeach()
endfunction()
