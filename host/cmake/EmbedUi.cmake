# quorvel_embed_ui(<target> <export dir> <blob symbol>)
# Makes a static library holding the export dir as a generated asset table. The file list
# is globbed at every build and kept in a stamp, so adding, removing or changing a file in
# the export regenerates the table; a missing or empty dir gives an empty table.
function(quorvel_embed_ui target dir symbol)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS LIST_DIRECTORIES false "${dir}/*")
  list(SORT files)
  set(gen ${CMAKE_CURRENT_BINARY_DIR}/${target})
  string(REPLACE ";" "\n" listing "${files}")
  file(CONFIGURE OUTPUT ${gen}/files.txt CONTENT "${listing}\n" @ONLY)
  add_custom_command(
    OUTPUT ${gen}/assets.cpp ${gen}/assets.bin
    COMMAND quorvel_embed_assets ${dir} ${gen}/assets.cpp ${gen}/assets.bin ${symbol}
            ${QUORVEL_ASSET_BROTLI_QUALITY}
    DEPENDS quorvel_embed_assets ${gen}/files.txt ${files}
    COMMENT "Embedding ${dir} as ${target}"
    VERBATIM)
  add_library(${target} STATIC ${gen}/assets.cpp)
  target_link_libraries(${target} PUBLIC quorvel_assets)
endfunction()
