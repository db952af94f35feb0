# Writes one C++ source that holds every file under a folder as a byte array, addressed by its
# path relative to that folder ("templates/home.html", "static/app.js").
function(oxa_embed out_file base_dir files)
  set(script ${CMAKE_SOURCE_DIR}/cmake/embed_run.cmake)
  add_custom_command(
    OUTPUT ${out_file}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out_file} -DBASE=${base_dir} -P ${script}
    DEPENDS ${files} ${script}
    COMMENT "Embedding web assets")
endfunction()
