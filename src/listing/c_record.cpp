/*
 * Builds the text of a C source and its matching header in memory. The array functions make text
 * fit for a record's arrays field, which c_record_source places ahead of the record's definition.
 * Source and header both take header_name from the one record, so #include and guard agree.
 */
#include "c_record.h"

#include <cstdio>

#include "c_writer.h"

std::string c_array(const std::string& declaration, const std::vector<std::uint8_t>& values) {
  std::string text = declaration + "[" + std::to_string(values.size()) + "]={\r\n";
  // Sized for the formatter's 8-byte stores, which run past the last cell; the resize below cuts
  // it to the length returned.
  std::string cells(listing_text_bound(values.size()), '\0');
  listing_state state{static_cast<std::int64_t>(values.size())};
  cells.resize(format_values(values.data(), values.size(), state, cells.data()));
  text += cells;
  // The listing breaks the line after a full one only.
  if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) text += "\r\n";
  return text;
}

std::string c_word_array(const std::string& declaration, const std::vector<unsigned>& values) {
  std::string text = declaration + "[" + std::to_string(values.size()) + "]={\r\n";
  for (std::size_t i = 0; i < values.size(); ++i) {
    char cell[16];
    std::snprintf(cell, sizeof cell, "%5u", values[i]);
    text += cell;
    text += i + 1 == values.size() ? "};" : ", ";
    if (i % VALUES_PER_LINE == VALUES_PER_LINE - 1) text += "\r\n";
  }
  if (values.empty()) text += "};";
  // After 17 values the loop has just broken the line, so nothing is added; an 18th leaves a line
  // open, which ends here.
  if (text.compare(text.size() - 2, 2, "\r\n") != 0) text += "\r\n";
  return text;
}

std::string c_record_source(const c_record& r) {
  return "/* " + r.comment + " */\r\n#include \"" + r.header_name + "\"\r\n\r\n" + r.arrays +
         "\r\nconst " + r.type + " " + r.name + " = {" + r.initialiser + "};\r\n";
}

std::string c_record_header(const c_record& r, const header_picture::screen& screen) {
  const std::string guard = header_guard(r.header_name);
  char colour_select[8];
  // The mask keeps the value to two hex digits: 0x130 gives 0x30.
  std::snprintf(colour_select, sizeof colour_select, "0x%02X", screen.colour_select & 0xFFu);
  return "/* " + r.comment + " */\r\n#ifndef " + guard + "\r\n#define " + guard +
         "\r\n\r\n#include \"cga_sprite.h\"\r\n\r\n/* " + screen.description + " */\r\n#define " +
         r.name + "_CGA_MODE " + std::to_string(screen.mode) + "\r\n#define " + r.name +
         "_CGA_COLOUR_SELECT " + colour_select + "\r\n\r\nextern const " + r.type + " " +
         r.name + ";\r\n\r\n#endif\r\n";
}
