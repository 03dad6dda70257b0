# Turns text files into a C++ source holding them as string constants.
# Arguments: OUTPUT, NAMESPACE, and INPUTS as "name=path,name=path".
set(content "// Generated from script files; do not edit.\n#include <string_view>\nnamespace ${NAMESPACE} {\n")
string(REPLACE "," ";" input_list "${INPUTS}")
foreach(pair ${input_list})
  string(REPLACE "=" ";" parts "${pair}")
  list(GET parts 0 name)
  list(GET parts 1 path)
  file(READ ${path} text)
  string(APPEND content "extern const std::string_view ${name} = R\"QVJS(${text})QVJS\";\n")
endforeach()
string(APPEND content "}\n")
file(WRITE ${OUTPUT} "${content}")
