# The library's layers, one object library each, and the static library of
# all of them that the bindings, the tests and the benchmarks link.
#
#   src/elementary  the own correctly rounded exp and atan, their tables,
#                   the extended arithmetic, the lanes and the
#                   floating-point rules                (no other layer)
#   src/module      the module's method: the normal tail, the T term and
#                   its series, the bivariate method     (elementary)
#   src/batch       the batch entries over lanes         (module, elementary)
#   src/accurate    the accurate family                  (elementary)
#
# The two shared libraries take their objects from here: the module is
# module + elementary + its three exports, the accurate library accurate +
# elementary.  Nothing else lists the sources.

set(QUORVANTA_ELEMENTARY_SOURCES
  ${PROJECT_SOURCE_DIR}/src/elementary/exponential.cpp
  ${PROJECT_SOURCE_DIR}/src/elementary/arctangent.cpp)
set(QUORVANTA_METHOD_SOURCES
  ${PROJECT_SOURCE_DIR}/src/module/normal_tail.cpp
  ${PROJECT_SOURCE_DIR}/src/module/owen_t.cpp
  ${PROJECT_SOURCE_DIR}/src/module/owen_series.cpp
  ${PROJECT_SOURCE_DIR}/src/module/bivariate_normal.cpp)
set(QUORVANTA_BATCH_SOURCES
  ${PROJECT_SOURCE_DIR}/src/batch/batch.cpp
  ${PROJECT_SOURCE_DIR}/src/batch/batch_avx2.cpp)
set(QUORVANTA_ACCURATE_SOURCES
  ${PROJECT_SOURCE_DIR}/src/accurate/normal_distribution.cpp
  ${PROJECT_SOURCE_DIR}/src/accurate/logarithm.cpp
  ${PROJECT_SOURCE_DIR}/src/accurate/normal_quantile.cpp
  ${PROJECT_SOURCE_DIR}/src/accurate/log_density.cpp
  ${PROJECT_SOURCE_DIR}/src/accurate/owens_t.cpp
  ${PROJECT_SOURCE_DIR}/src/accurate/bivariate_general.cpp
  ${PROJECT_SOURCE_DIR}/src/accurate/bivariate_short_rule.cpp
  ${PROJECT_SOURCE_DIR}/src/accurate/bivariate_nodes.cpp
  ${PROJECT_SOURCE_DIR}/src/accurate/bivariate_nodes_avx2.cpp
  ${PROJECT_SOURCE_DIR}/src/accurate/bivariate_nodes_avx512.cpp
  ${PROJECT_SOURCE_DIR}/src/accurate/bivariate_conditional.cpp
  ${PROJECT_SOURCE_DIR}/src/accurate/bivariate_distribution.cpp
  ${PROJECT_SOURCE_DIR}/src/accurate/bivariate_gradient.cpp)

# Each layer's own folder, and the folders of the layers it uses.
set(QUORVANTA_ELEMENTARY_INCLUDES ${PROJECT_SOURCE_DIR}/src/elementary)
set(QUORVANTA_METHOD_INCLUDES ${PROJECT_SOURCE_DIR}/src/module ${QUORVANTA_ELEMENTARY_INCLUDES})
set(QUORVANTA_BATCH_INCLUDES ${PROJECT_SOURCE_DIR}/src/batch ${QUORVANTA_METHOD_INCLUDES})
set(QUORVANTA_ACCURATE_INCLUDES ${PROJECT_SOURCE_DIR}/src/accurate ${QUORVANTA_ELEMENTARY_INCLUDES})

# quorvanta_add_layers(<suffix> [LAYERS layer...] [PORTABLE_MATH ON|OFF]
#                      [MATH_HEADER header] [OPTIONS option...])
# makes quorvanta_<layer>_objects<suffix> for each layer asked (elementary, method,
# batch, accurate; all four by default) and quorvanta_static<suffix>, a
# static library of them with their headers.  OPTIONS are extra compile
# options (-march=native, say); PORTABLE_MATH (default
# QUORVANTA_PORTABLE_MATH) and MATH_HEADER choose the exp and atan of the
# module's method and the batch entries; the accurate family always has
# its own.
function(quorvanta_add_layers suffix)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PORTABLE_MATH;MATH_HEADER" "LAYERS;OPTIONS")
  if(NOT arg_LAYERS)
    set(arg_LAYERS elementary method batch accurate)
  endif()
  if(NOT DEFINED arg_PORTABLE_MATH)
    set(arg_PORTABLE_MATH ${QUORVANTA_PORTABLE_MATH})
  endif()
  if(NOT DEFINED arg_MATH_HEADER)
    set(arg_MATH_HEADER ${QUORVANTA_MATH_HEADER})
  endif()
  set(objects "")
  set(includes ${PROJECT_SOURCE_DIR}/include)
  foreach(layer ${arg_LAYERS})
    string(TOUPPER ${layer} LAYER)
    set(target quorvanta_${layer}_objects${suffix})
    add_library(${target} OBJECT ${QUORVANTA_${LAYER}_SOURCES})
    target_link_libraries(${target} PRIVATE quorvanta_module_rules quorvanta_fp_rules)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/include ${QUORVANTA_${LAYER}_INCLUDES})
    target_compile_options(${target} PRIVATE ${arg_OPTIONS})
    # Nothing of a layer is visible outside the library or extension it
    # ends up in but what that one exports, and every layer goes into
    # shared libraries (WebAssembly has no such thing).
    set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    if(NOT CMAKE_SYSTEM_PROCESSOR STREQUAL "wasm32")
      set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    endif()
    if(layer STREQUAL "accurate")
      target_compile_definitions(${target} PRIVATE QUORVANTA_PORTABLE_MATH=1)
    else()
      target_compile_definitions(${target} PRIVATE QUORVANTA_PORTABLE_MATH=$<BOOL:${arg_PORTABLE_MATH}>)
      if(arg_MATH_HEADER)
        target_compile_definitions(${target} PRIVATE "QUORVANTA_MATH_HEADER=\"${arg_MATH_HEADER}\"")
      endif()
    endif()
    list(APPEND objects $<TARGET_OBJECTS:${target}>)
    list(APPEND includes ${QUORVANTA_${LAYER}_INCLUDES})
  endforeach()
  list(REMOVE_DUPLICATES includes)
  set(static quorvanta_static${suffix})
  add_library(${static} STATIC ${objects})
  set_target_properties(${static} PROPERTIES LINKER_LANGUAGE CXX)
  target_include_directories(${static} INTERFACE ${includes})
  target_compile_definitions(${static} INTERFACE QUORVANTA_PORTABLE_MATH=$<BOOL:${arg_PORTABLE_MATH}>)
  # What links the layers may expand the catalogue of functions.
  target_link_libraries(${static} INTERFACE quorvanta_catalogue)
endfunction()
