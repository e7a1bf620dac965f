# Generates the C++ side of the page contract from its declaration: every JSON file in
# ui/src/contract/ declares some of the commands (with their argument members and types) and
# events the page and the host share. The page reads the same files, so the two sides cannot
# drift apart. Runs at configure time; editing a declaration re-runs it.

# "text", "integer", "unsigned integer", "number", "boolean", "list", "object", "any";
# a trailing "?" also accepts null.
function(_trovik_arg_spec name type out)
  set(nullable false)
  if(type MATCHES "\\?$")
    set(nullable true)
    string(REGEX REPLACE "\\?$" "" type "${type}")
  endif()
  set(kinds "text=Text" "integer=Integer" "unsigned integer=UnsignedInteger" "number=Number"
            "boolean=Boolean" "list=List" "object=Object" "any=Any")
  set(kind "")
  foreach(pair ${kinds})
    string(REPLACE "=" ";" parts "${pair}")
    list(GET parts 0 word)
    list(GET parts 1 enum)
    if(type STREQUAL word)
      set(kind ${enum})
    endif()
  endforeach()
  if(kind STREQUAL "")
    message(FATAL_ERROR "page contract: argument ${name} has the unknown type '${type}'")
  endif()
  set(${out} "{\"${name}\", ArgType::${kind}, ${nullable}}" PARENT_SCOPE)
endfunction()

function(_trovik_constant prefix name out)
  string(TOUPPER "${name}" upper)
  string(REGEX REPLACE "[^A-Z0-9]" "_" upper "${upper}")
  set(${out} "${prefix}_${upper}" PARENT_SCOPE)
endfunction()

function(trovik_generate_page_contract output)
  file(GLOB files ${PROJECT_SOURCE_DIR}/ui/src/contract/*.json)
  list(SORT files)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${files})
  set(constants "")
  set(table "")
  set(events "")
  foreach(file ${files})
    file(READ ${file} doc)
    get_filename_component(area ${file} NAME)
    string(APPEND constants "\n// ${area}\n")
    string(JSON count LENGTH "${doc}" commands)
    if(count GREATER 0)
      math(EXPR last "${count} - 1")
      foreach(i RANGE ${last})
        string(JSON name MEMBER "${doc}" commands ${i})
        _trovik_constant(CMD "${name}" constant)
        string(APPEND constants "inline constexpr const char* ${constant} = \"${name}\";\n")
        string(JSON argc LENGTH "${doc}" commands ${name} args)
        set(specs "")
        if(argc GREATER 0)
          math(EXPR alast "${argc} - 1")
          foreach(j RANGE ${alast})
            string(JSON arg MEMBER "${doc}" commands ${name} args ${j})
            string(JSON type GET "${doc}" commands ${name} args ${arg})
            _trovik_arg_spec(${arg} "${type}" spec)
            list(APPEND specs "${spec}")
          endforeach()
        endif()
        list(JOIN specs ", " specs)
        string(APPEND table "      {${constant}, {${specs}}},\n")
      endforeach()
    endif()
    string(JSON count ERROR_VARIABLE no_events LENGTH "${doc}" events)
    if(NOT no_events AND count GREATER 0)
      math(EXPR last "${count} - 1")
      foreach(i RANGE ${last})
        string(JSON name MEMBER "${doc}" events ${i})
        _trovik_constant(EVENT "${name}" constant)
        string(APPEND constants "inline constexpr const char* ${constant} = \"${name}\";\n")
        string(APPEND events "      ${constant},\n")
      endforeach()
    endif()
  endforeach()
  set(text "// Generated from ui/src/contract/*.json by cmake/page_contract.cmake. Do not edit.
#pragma once

#include <vector>

#include \"core/command_table.h\"

namespace trovik::app {
${constants}
struct PageCommand {
  const char* name;
  std::vector<ArgSpec> args;
};

// Every command the page may call, file by file in declaration order.
inline std::vector<PageCommand> pageCommands() {
  return {
${table}  };
}

// Every host event the page listens to.
inline std::vector<const char*> pageEvents() {
  return {
${events}  };
}

}  // namespace trovik::app
")
  file(CONFIGURE OUTPUT ${output} CONTENT "${text}" @ONLY)
endfunction()
