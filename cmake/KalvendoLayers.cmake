# One library per folder. A library's headers are reachable as
# "<name>/file.hpp" only from the libraries that link it: the include root
# each library offers holds a link named <name> to its own folder and nothing
# else. So a back end that includes a program header ("app/...") does not
# build, and the links between the libraries state the layering once.
function(kalvendo_layer target name)
  set(root ${CMAKE_BINARY_DIR}/layers/${target})
  get_filename_component(parent ${root}/${name} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${root}/${name})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${name} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${root})
endfunction()
