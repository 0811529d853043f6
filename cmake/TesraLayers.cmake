# Reads cmake/Layers.txt (see there): TESRA_LAYER_FOLDERS lists every folder
# of the table, TESRA_LAYER_ALLOWS_<key> what that folder may include, where
# <key> is the folder's path with "/" written as "__". Used by the build
# (TesraModule.cmake) and by the include test (CheckLayers.cmake).
function(tesra_read_layers file)
  file(STRINGS ${file} lines)
  set(folders "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "#.*$" "" line "${line}")
    string(STRIP "${line}" line)
    if(line STREQUAL "")
      continue()
    endif()
    string(REGEX REPLACE "[ \t]+" ";" words "${line}")
    list(POP_FRONT words folder)
    list(APPEND folders ${folder})
    string(REPLACE "/" "__" key "${folder}")
    set(TESRA_LAYER_ALLOWS_${key} "${words}" PARENT_SCOPE)
  endforeach()
  set(TESRA_LAYER_FOLDERS "${folders}" PARENT_SCOPE)
endfunction()
