// Text encodings of DXF files: code pages before R2007, UTF-8 from R2007 on, \U+XXXX escapes.
#pragma once

#include <string>
#include <string_view>

namespace dxf {

// Converts text read from a file with the code page `codepage` ($DWGCODEPAGE, such as
// "ANSI_1252" or "DOS850") to UTF-8, then resolves \M+nXXXX and \U+XXXX escapes. Unknown code pages fall
// back to Windows-1252, and so do bytes the code page cannot decode. `codepage` "UTF-8" reads
// R2007 and later files (bytes that are not valid UTF-8 are read as Windows-1252). Pure ASCII
// comes back unchanged.
std::string decode_text(std::string_view raw, std::string_view codepage);
// Resolves \U+XXXX escapes in UTF-8 text.
std::string resolve_unicode_escapes(std::string_view utf8);
// Converts UTF-8 text for a file in `codepage`; characters the code page lacks become \U+XXXX.
std::string encode_text(std::string_view utf8, std::string_view codepage);

// Appends one code point as UTF-8.
void append_utf8(std::string& out, char32_t cp);

}  // namespace dxf
