// A small JSON writer for korvel-dxf's machine-readable output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cli {

// `s` as a quoted JSON string. Control characters are escaped; bytes that are not valid UTF-8
// become U+FFFD, so the output is always valid JSON whatever the names in the file hold.
std::string json_string(std::string_view s);

// Writes JSON text with commas placed by nesting level; the caller opens and closes the values.
class JsonWriter {
public:
    void begin_object() { open('{'); }
    void end_object() { close('}'); }
    void begin_array() { open('['); }
    void end_array() { close(']'); }
    // The key of the next value inside an object.
    void key(std::string_view k);
    void value(std::string_view s);
    void value(const char* s) { value(std::string_view(s)); }
    void value(std::int64_t n);
    void null();
    const std::string& text() const noexcept { return out_; }

private:
    void open(char c);
    void close(char c);
    void separate();

    std::string out_;
    std::string first_;   // one flag per open level: '1' while no value has been written in it
    bool after_key_ = false;
};

}  // namespace cli
