# Embeds the built page into the binary: one assembler file of .incbin blobs
# and a C++ table naming them. Every file under dist_dir goes in (the start
# script, the style sheet, modules loaded later, fonts); a build re-reads the
# folder, so a page build that adds or renames files is picked up.
function(kelvor_embed_assets target dist_dir)
  set(files index.html assets/app.js assets/app.css)
  if(EXISTS ${dist_dir}/index.html)
    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${dist_dir} CONFIGURE_DEPENDS ${dist_dir}/*)
    list(SORT files)
  endif()
  set(gen ${CMAKE_CURRENT_BINARY_DIR}/embedded)
  file(MAKE_DIRECTORY ${gen})
  set(asm ".section .rodata\n")
  set(table "")
  set(decls "")
  set(deps "")
  set(i 0)
  foreach(f ${files})
    if(EXISTS ${dist_dir}/index.html)
      set(src ${dist_dir}/${f})
    elseif(f STREQUAL "index.html")
      set(src ${CMAKE_SOURCE_DIR}/cmake/placeholder.html)
    else()
      set(src ${CMAKE_SOURCE_DIR}/cmake/empty.txt)
    endif()
    list(APPEND deps ${src})
    string(APPEND asm ".global kelvor_asset_${i}_start\n.global kelvor_asset_${i}_end\n.balign 16\n"
                      "kelvor_asset_${i}_start:\n.incbin \"${src}\"\nkelvor_asset_${i}_end:\n.byte 0\n")
    string(APPEND decls "extern const char kelvor_asset_${i}_start[];\nextern const char kelvor_asset_${i}_end[];\n")
    string(APPEND table "    {\"/${f}\", {kelvor_asset_${i}_start, static_cast<size_t>(kelvor_asset_${i}_end - kelvor_asset_${i}_start)}},\n")
    math(EXPR i "${i} + 1")
  endforeach()
  string(APPEND asm ".section .note.GNU-stack,\"\",@progbits\n")
  file(WRITE ${gen}/assets_data.S "${asm}")
  file(WRITE ${gen}/assets_table.cpp
    "#include \"bridge/assets.h\"\n\nextern \"C\" {\n${decls}}\n\nnamespace kelvor::bridge {\n\n"
    "const std::vector<std::pair<std::string_view, std::string_view>>& embeddedFiles() {\n"
    "  static const std::vector<std::pair<std::string_view, std::string_view>> files = {\n${table}  };\n"
    "  return files;\n}\n\n}  // namespace kelvor::bridge\n")
  set_source_files_properties(${gen}/assets_data.S PROPERTIES OBJECT_DEPENDS "${deps}")
  target_sources(${target} PRIVATE ${gen}/assets_data.S ${gen}/assets_table.cpp)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${dist_dir}/index.html)
endfunction()
