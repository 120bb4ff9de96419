// The C source and header that cgapcx sprites and tiles write: a record of
// dos/cga_sprite.h and its arrays, laid out as pcxarray lays out its array
// (through the listing's own formatter), with CR LF line ends. Pure.
#ifndef LISTING_C_RECORD_H
#define LISTING_C_RECORD_H

#include <cstdint>
#include <string>
#include <vector>

#include "c_header.h"

// "DECLARATION[N]={", a line break and the values as pcxarray writes them,
// ending in "};" and a line break.
std::string c_array(const std::string& declaration, const std::vector<std::uint8_t>& values);

// The same for values of up to 16 bits, such as a tile map's entries: each
// right-aligned in five places, 17 a line, as the byte listing lays them.
std::string c_word_array(const std::string& declaration, const std::vector<unsigned>& values);

// What the two files say of one record: NAME, its type (cga_sprite or
// cga_tilemap), the arrays and the initialiser of the record, the header's
// file part (for the source's #include and the guard) and a comment line
// for both.
struct c_record {
  std::string name, type, arrays, initialiser, header_name, comment;
};

// The source: the comment, #include of the header, the arrays and the record.
std::string c_record_source(const c_record& r);

// The header: header_guard's guard, #include "cga_sprite.h", NAME_CGA_MODE
// and NAME_CGA_COLOUR_SELECT of the screen, and the record's declaration.
std::string c_record_header(const c_record& r, const header_picture::screen& screen);

#endif
