# Checks that no folder of the host includes a header of a folder above it:
#   base -> (db, net, secrets, images, assets, files) -> bridge -> embed -> app
# A folder may include its own headers and those of the folders below it; the
# six service folders stand side by side and include none of each other's.
#
# Run as: cmake -DHOST_DIR=<host> -P layers.cmake

cmake_minimum_required(VERSION 3.22)

if(NOT HOST_DIR)
    message(FATAL_ERROR "HOST_DIR is not set")
endif()

set(below_base "")
set(below_services base)
set(below_bridge base db net secrets images assets files)
set(below_embed ${below_bridge} bridge)
set(below_app ${below_embed} embed)

set(layer_of_base base)
foreach(folder db net secrets images assets files)
    set(layer_of_${folder} services)
endforeach()
set(layer_of_bridge bridge)
set(layer_of_embed embed)
set(layer_of_app app)

set(problems "")
file(GLOB folders LIST_DIRECTORIES true RELATIVE "${HOST_DIR}" "${HOST_DIR}/*")
foreach(folder IN LISTS folders)
    if(NOT IS_DIRECTORY "${HOST_DIR}/${folder}")
        continue()
    endif()
    if(NOT DEFINED layer_of_${folder})
        string(APPEND problems "\n  host/${folder}/ has no place in the layer order")
        continue()
    endif()
    set(allowed ${folder} ${below_${layer_of_${folder}}})
    file(GLOB_RECURSE sources "${HOST_DIR}/${folder}/*.h" "${HOST_DIR}/${folder}/*.cpp" "${HOST_DIR}/${folder}/*.in")
    foreach(source IN LISTS sources)
        file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"/]+)/.*$" "\\1" target "${line}")
            if(NOT target IN_LIST allowed)
                file(RELATIVE_PATH shown "${HOST_DIR}/.." "${source}")
                string(APPEND problems "\n  ${shown}: ${line} (${folder}/ may include only ${allowed})")
            endif()
        endforeach()
    endforeach()
endforeach()

if(problems)
    message(FATAL_ERROR "Headers included against the layer order:${problems}")
endif()
message(STATUS "The host's layers include only downwards.")
