# Writes OUTPUT, a C++ source that defines trovik::local::overlayPage() as the bytes of INPUT.
# Run as a build step (cmake -P) so an edited page rebuilds only this source.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
if(digits EQUAL 0)
  message(FATAL_ERROR "embed_overlay_page: ${INPUT} is empty")
endif()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT}.tmp
     "// Generated from ui/dist/overlay.html by embed_overlay_page.cmake; do not edit.\n"
     "#include \"host/local_server/overlay_page.h\"\n\n"
     "namespace trovik::local {\n"
     "namespace {\n"
     "constexpr unsigned char PAGE[] = {${bytes}};\n"
     "}  // namespace\n\n"
     "std::string_view overlayPage() {\n"
     "  return {reinterpret_cast<const char*>(PAGE), sizeof PAGE};\n"
     "}\n\n"
     "}  // namespace trovik::local\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
