# Fails when a file includes a header of a layer it may not use. Run by the build before any library is
# compiled (the kelvora_layers target), so a crossing fails the build even where an include path or a
# quoted include next to the file would find the header.
#
#   cmake -DKELVORA_SOURCE_DIR=<repository> -P cmake/CheckLayers.cmake
#
# Platform and Core include no Qt GUI module, nothing of UI/ or App/ (Platform nothing of Core/ either);
# a view model (UI/**/*ViewModel.*, App/AppState.*) includes no Qt GUI module and, of UI/ and App/, only
# other view models and AppState. Tests of those layers keep the same rules.
cmake_minimum_required(VERSION 3.25)

set(_src ${KELVORA_SOURCE_DIR}/src)
set(_gui_modules "Qt(Gui|Widgets|Svg|SvgWidgets|OpenGL|OpenGLWidgets|PrintSupport|Quick|Qml)")
set(_problems "")

function(_layer_of path out)
  file(RELATIVE_PATH _rel ${_src} ${path})
  if(_rel MATCHES "^\\.\\.")
    set(${out} "outside" PARENT_SCOPE)
  elseif(_rel MATCHES "^Platform/")
    set(${out} "platform" PARENT_SCOPE)
  elseif(_rel MATCHES "^Core/")
    set(${out} "core" PARENT_SCOPE)
  elseif(_rel MATCHES "(ViewModel\\.(h|cpp)|^App/AppState\\.(h|cpp))$")
    set(${out} "viewmodels" PARENT_SCOPE)
  else()
    set(${out} "ui" PARENT_SCOPE)
  endif()
endfunction()

# The layers each layer may include.
set(_allowed_platform "platform;outside")
set(_allowed_core "platform;core;outside")
set(_allowed_viewmodels "platform;core;viewmodels;outside")

function(_check file layer)
  file(STRINGS ${file} _lines REGEX "^[ \t]*#[ \t]*include")
  get_filename_component(_here ${file} DIRECTORY)
  foreach(_line IN LISTS _lines)
    if(_line MATCHES "include[ \t]*<(${_gui_modules})[/>]")
      list(APPEND _problems "${file}: ${layer} code includes the Qt GUI module ${CMAKE_MATCH_1}: ${_line}")
      continue()
    endif()
    if(NOT _line MATCHES "include[ \t]*\"([^\"]+)\"")
      continue()
    endif()
    set(_name ${CMAKE_MATCH_1})
    set(_target "")
    if(EXISTS ${_here}/${_name})
      get_filename_component(_target ${_here}/${_name} ABSOLUTE)
    elseif(EXISTS ${_src}/${_name})
      get_filename_component(_target ${_src}/${_name} ABSOLUTE)
    endif()
    if(NOT _target)
      continue()
    endif()
    _layer_of(${_target} _to)
    if(NOT _to IN_LIST _allowed_${layer})
      file(RELATIVE_PATH _shown ${_src} ${_target})
      list(APPEND _problems "${file}: ${layer} code includes ${_shown}, a header of the ${_to} layer: ${_line}")
    endif()
  endforeach()
  set(_problems ${_problems} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE _files ${_src}/*.h ${_src}/*.cpp ${_src}/*.mm)
foreach(_file IN LISTS _files)
  _layer_of(${_file} _layer)
  if(NOT _layer STREQUAL "ui")
    _check(${_file} ${_layer})
  endif()
endforeach()

# Tests of a layer follow its rules.
file(GLOB_RECURSE _tests ${KELVORA_SOURCE_DIR}/tests/Platform/*.cpp ${KELVORA_SOURCE_DIR}/tests/Platform/*.h)
foreach(_file IN LISTS _tests)
  _check(${_file} platform)
endforeach()
file(GLOB_RECURSE _tests ${KELVORA_SOURCE_DIR}/tests/Core/*.cpp ${KELVORA_SOURCE_DIR}/tests/Core/*.h)
foreach(_file IN LISTS _tests)
  _check(${_file} core)
endforeach()
file(GLOB_RECURSE _tests ${KELVORA_SOURCE_DIR}/tests/*ViewModelTests.cpp ${KELVORA_SOURCE_DIR}/tests/*AppStateTests.cpp)
foreach(_file IN LISTS _tests)
  _check(${_file} viewmodels)
endforeach()

if(_problems)
  list(JOIN _problems "\n" _text)
  message(FATAL_ERROR "Layer boundary crossed:\n${_text}")
endif()
