# The include rules between layers: engine sees only itself, game sees engine,
# content sees game and engine. app (main.cpp) may see everything. Game and
# content reach physics through the engine's components, never Box2D itself.
function(check_layer layer forbidden_regex)
  file(GLOB_RECURSE files ${SRC}/${layer}/*.h ${SRC}/${layer}/*.cpp)
  foreach(f ${files})
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(l ${lines})
      if(l MATCHES "${forbidden_regex}")
        message(SEND_ERROR "${f}: layer '${layer}' must not include: ${l}")
      endif()
    endforeach()
  endforeach()
endfunction()

check_layer(engine "\"(game|content|app)/")
set(box2d "<box2d/|\"engine/physics/box2d_access\\.h\"")
check_layer(game "\"(content|app)/|${box2d}")
check_layer(content "\"app/|${box2d}")
