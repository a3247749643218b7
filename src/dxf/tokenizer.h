// Splitting a DXF file, ASCII or binary, into group code / value pairs without copying:
// string values are views into the input (or into one reused buffer for binary chunks).
#pragma once

#include "types.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace dxf {

struct Token {
    int code = 0;
    Kind kind = Kind::String;
    // Raw bytes of a string value (not decoded). Valid until the next call to next() when
    // `stable` is false, else as long as the input.
    std::string_view str;
    double real = 0.0;
    std::int64_t integer = 0;
    bool stable = true;
};

class Tokenizer {
public:
    explicit Tokenizer(std::string_view data);

    static bool is_binary(std::string_view data) noexcept;
    bool binary() const noexcept { return binary_; }
    // The next tag; false at the end of the data. Throws dxf::Error on what cannot be read.
    bool next(Token& t);
    // The line of the last tag's group code (ASCII) or its byte offset (binary).
    std::uint64_t where() const noexcept { return binary_ ? tag_offset_ : 2 * tag_index_ - 1; }
    [[noreturn]] void fail(const std::string& reason) const;
    // The share of the input already split, from 0 to 1.
    double done() const noexcept
    {
        return end_ == begin_ ? 1.0 : static_cast<double>(pos_ - begin_) / static_cast<double>(end_ - begin_);
    }

private:
    bool next_ascii(Token& t);
    bool next_binary(Token& t);
    [[noreturn]] void fail_at(const std::string& reason, std::uint64_t where) const;
    bool read_line(std::string_view& line);

    const char* begin_;
    const char* pos_;
    const char* end_;
    bool binary_ = false;
    bool short_codes_ = false;   // R12 binary: 1-byte codes, 255 escapes a 2-byte code
    char eol_ = '\n';
    std::uint64_t tag_index_ = 0;
    std::uint64_t tag_offset_ = 0;
    std::string chunk_;   // hex text of the last binary chunk
};

// The kind of a group code through a table (the hot path of the tokenizer).
Kind fast_kind(int code) noexcept;

}  // namespace dxf
