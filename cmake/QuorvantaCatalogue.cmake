# The catalogue of functions (src/catalogue/functions.json) as the C and
# C++ sources and the linker read it:
#   quorvanta_catalogue.inc   one QUORVANTA_FUNCTION(name, symbol, family,
#                             shape, python, js, (arguments...), summary) a
#                             function, for the evaluator and the bindings
#                             to expand;
#   accurate_exports.map      the accurate library's dynamic symbols;
# and, in QUORVANTA_CATALOGUE_ACCURATE_SYMBOLS, the accurate family's C
# symbols, in QUORVANTA_CATALOGUE_JS_SYMBOLS those that JavaScript calls
# (the WebAssembly module exports them).
#
# In a project: include() this file and call quorvanta_write_catalogue(DIR).
# As a script (the R package, made without CMake's project):
#   cmake -DOUT=DIR -P cmake/QuorvantaCatalogue.cmake

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()

set(QUORVANTA_CATALOGUE_FILE ${CMAKE_CURRENT_LIST_DIR}/../src/catalogue/functions.json)

function(quorvanta_c_string out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

function(quorvanta_write_catalogue dir)
  file(READ ${QUORVANTA_CATALOGUE_FILE} json)
  string(JSON count LENGTH "${json}" functions)
  math(EXPR last "${count} - 1")
  set(rows "")
  set(map_symbols "")
  set(accurate_symbols "")
  set(js_symbols "")
  set(shapes alnorm orthant lower_orthant by_reference unary binary ternary quinary gradient)
  foreach(i RANGE ${last})
    string(JSON name GET "${json}" functions ${i} name)
    string(JSON symbol GET "${json}" functions ${i} symbol)
    string(JSON family GET "${json}" functions ${i} family)
    string(JSON shape GET "${json}" functions ${i} shape)
    string(JSON summary GET "${json}" functions ${i} summary)
    if(NOT shape IN_LIST shapes)
      message(FATAL_ERROR "${QUORVANTA_CATALOGUE_FILE}: ${name} has an unknown shape '${shape}'")
    endif()
    if(NOT family MATCHES "^(module|accurate)$")
      message(FATAL_ERROR "${QUORVANTA_CATALOGUE_FILE}: ${name} has an unknown family '${family}'")
    endif()
    foreach(front_end python js)
      string(JSON type TYPE "${json}" functions ${i} ${front_end})
      if(type STREQUAL "NULL")
        set(${front_end} "\"\"")
      else()
        string(JSON ${front_end} GET "${json}" functions ${i} ${front_end})
        if(family STREQUAL "accurate" AND front_end STREQUAL "js")
          list(APPEND js_symbols ${symbol})
        endif()
        quorvanta_c_string(${front_end} "${${front_end}}")
      endif()
    endforeach()
    string(JSON arity LENGTH "${json}" functions ${i} arguments)
    math(EXPR last_argument "${arity} - 1")
    set(arguments "")
    foreach(j RANGE ${last_argument})
      string(JSON argument GET "${json}" functions ${i} arguments ${j} 0)
      list(APPEND arguments "\"${argument}\"")
    endforeach()
    list(JOIN arguments ", " arguments)
    quorvanta_c_string(summary "${summary}")
    string(APPEND rows "QUORVANTA_FUNCTION(${name}, ${symbol}, ${family}, ${shape}, ${python}, ${js}, (${arguments}),\n"
                       "                   ${summary})\n")
    if(family STREQUAL "accurate")
      string(APPEND map_symbols "    ${symbol};\n")
      list(APPEND accurate_symbols ${symbol})
    endif()
  endforeach()
  file(MAKE_DIRECTORY ${dir})
  file(CONFIGURE OUTPUT ${dir}/quorvanta_catalogue.inc CONTENT
"// The library's functions, made from src/catalogue/functions.json by
// cmake/QuorvantaCatalogue.cmake: edit the table, not this file.
// QUORVANTA_FUNCTION(name, symbol, family, shape, Python name or \"\",
//                    JavaScript name or \"\", (argument names), summary)
${rows}" @ONLY)
  file(CONFIGURE OUTPUT ${dir}/accurate_exports.map CONTENT
"/* The dynamic symbol table of libquorvanta_accurate.so: the accurate
   family's functions (src/catalogue/functions.json) and nothing else. */
{
  global:
${map_symbols}  local:
    *;
};
" @ONLY)
  set(QUORVANTA_CATALOGUE_ACCURATE_SYMBOLS ${accurate_symbols} PARENT_SCOPE)
  set(QUORVANTA_CATALOGUE_JS_SYMBOLS ${js_symbols} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT OUT)
    message(FATAL_ERROR "usage: cmake -DOUT=DIR -P cmake/QuorvantaCatalogue.cmake")
  endif()
  quorvanta_write_catalogue(${OUT})
endif()
