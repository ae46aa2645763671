# SPDX-License-Identifier: MIT
# The npm package kavrel-player, under emscripten: the element, its sound,
# the decoder, kavrel.wasm, their declarations and README staged in NPM_DIR/package with
# package.json at the project's version, packed by `npm pack` into
# NPM_DIR/kavrel-player-<version>.tgz.
set(npm_dir ${CMAKE_BINARY_DIR}/npm)
set(stage ${npm_dir}/package)
configure_file(${CMAKE_CURRENT_LIST_DIR}/package.json.in ${stage}/package.json @ONLY)
set(staged ${stage}/package.json)
foreach(f kavrel-player.js kavrel-decoder.js kavrel-sound.js npm/kavrel-player.d.ts npm/kavrel-decoder.d.ts npm/README.md)
  get_filename_component(name ${f} NAME)
  add_custom_command(OUTPUT ${stage}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/${f} ${stage}/${name}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${f})
  list(APPEND staged ${stage}/${name})
endforeach()
add_custom_command(OUTPUT ${stage}/kavrel.wasm
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:kavrel-wasm> ${stage}/kavrel.wasm
  DEPENDS kavrel-wasm)
list(APPEND staged ${stage}/kavrel.wasm)

find_program(KAVREL_NPM npm)
if(NOT KAVREL_NPM)
  message(STATUS "No npm: the package is staged in ${stage} but not packed")
  add_custom_target(kavrel-npm ALL DEPENDS ${staged})
  return()
endif()
set(tarball ${npm_dir}/kavrel-player-${PROJECT_VERSION}.tgz)
add_custom_command(OUTPUT ${tarball}
  COMMAND ${KAVREL_NPM} pack --silent --pack-destination ${npm_dir}
  WORKING_DIRECTORY ${stage}
  DEPENDS ${staged})
add_custom_target(kavrel-npm ALL DEPENDS ${tarball})
