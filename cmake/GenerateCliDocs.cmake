# cmake -DCLI=tessaline-cli -DMAN=FILE -DBASH=FILE -DZSH=FILE -P GenerateCliDocs.cmake
# Writes the manual page and the bash and zsh completions of tessaline-cli, each the output of
# "tessaline-cli --generate KIND", to the files named.
foreach(kind MAN BASH ZSH)
  string(TOLOWER ${kind} name)
  get_filename_component(folder "${${kind}}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  execute_process(COMMAND "${CLI}" --generate ${name}
    OUTPUT_FILE "${${kind}}.new"
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    file(REMOVE "${${kind}}.new")
    message(FATAL_ERROR "${CLI} --generate ${name} failed: ${status}")
  endif()
  file(RENAME "${${kind}}.new" "${${kind}}")
endforeach()
