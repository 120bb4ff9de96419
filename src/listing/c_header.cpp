#include "c_header.h"

#include <cctype>
#include <cstdio>

#include "c_writer.h"

namespace {

// A comment must not end early.
std::string in_comment(std::string_view text) {
  std::string out(text);
  for (std::size_t at = out.find("*/"); at != std::string::npos; at = out.find("*/", at + 2))
    out.replace(at, 2, "* /");
  return out;
}

std::string hex_byte(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value & 0xFFu);
  return text;
}

std::string declare(const header_picture& p) {
  const std::string& s = p.symbol;
  std::string text = "\n/* " + in_comment(p.label) + " */\nextern int " + s +
                     "_SIZE;\nextern unsigned char PCXARRAY_FAR " + s + "[];\n";
  if (p.cga)
    return text + "/* " + in_comment(p.cga->description) + " */\n#define " + s + "_CGA_MODE " +
           std::to_string(p.cga->mode) + "\n#define " + s + "_CGA_COLOUR_SELECT " +
           hex_byte(p.cga->colour_select) + "\n";
  return text + "/* No " + s + "_CGA_MODE or " + s + "_CGA_COLOUR_SELECT:\n   " +
         in_comment(p.why_none) + ". */\n";
}

}  // namespace

std::string header_guard(std::string_view header_name) {
  std::string id = c_identifier(header_name);
  for (char& c : id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return "PCXARRAY_" + id.substr(id.find_first_not_of('_') == std::string::npos
                                     ? id.size()
                                     : id.find_first_not_of('_'));
}

std::string format_header(std::string_view header_name,
                          const std::vector<header_picture>& pictures) {
  const std::string guard = header_guard(header_name);
  std::string text = "/* " + in_comment(header_name) +
                     ": the pictures that pcxarray converts, declared by cgapcx header.\n"
                     "   Made with the pictures; do not edit. */\n"
                     "#ifndef " + guard + "\n#define " + guard + "\n"
                     "\n"
                     "/* The arrays are far data on 16-bit DOS compilers, which know the keyword;\n"
                     "   elsewhere, the generated sources are compiled with far defined away. */\n"
                     "#ifndef PCXARRAY_FAR\n"
                     "#if defined(__TURBOC__) || defined(__BORLANDC__) || defined(M_I86) || \\\n"
                     "    (defined(_MSC_VER) && defined(_M_I86)) || (defined(__WATCOMC__) && "
                     "defined(__I86__))\n"
                     "#define PCXARRAY_FAR far\n"
                     "#else\n"
                     "#define PCXARRAY_FAR\n"
                     "#endif\n"
                     "#endif\n";
  for (const header_picture& p : pictures) text += declare(p);
  return text + "\n#endif\n";
}
