# One library per folder. A library's headers are reachable as
# "<name>/file.hpp" only from the libraries that link it: the include root
# each library offers holds a link named <name> to its own folder and nothing
# else. So a back end that includes a program header ("app/...") does not
# build, and the links between the libraries state the layering once.
#
# The links are relative and made afresh on every configure: a tree that is
# moved or copied whole, build folder and all, still reaches its own headers,
# and a link left by an earlier configure of another tree is re-pointed.
function(kalvendo_layer target name)
  set(root ${CMAKE_BINARY_DIR}/layers/${target})
  set(link ${root}/${name})
  get_filename_component(parent ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(RELATIVE_PATH to ${parent} ${CMAKE_CURRENT_SOURCE_DIR})
  file(REMOVE ${link})
  file(CREATE_LINK ${to} ${link} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
endfunction()
