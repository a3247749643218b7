// The tags of a DXF input for the reader. A large ASCII input is split on a second thread a few
// thousand tags ahead of the reader: splitting the lines and parsing the numbers is most of the
// time of a read, and the reader's own work then runs beside it. Smaller inputs, and binary ones
// (whose string values do not outlive the next tag), are split in line. Either way the reader
// sees the same tags, the same positions and the same errors at the same tag.
#pragma once

#include "tokenizer.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace dxf {

class TokenSource {
public:
    // From this size on, an ASCII input is split on a second thread.
    static constexpr std::size_t THREADED_FROM = std::size_t(2) << 20;

    explicit TokenSource(std::string_view data);
    ~TokenSource();
    TokenSource(const TokenSource&) = delete;
    TokenSource& operator=(const TokenSource&) = delete;

    bool binary() const noexcept { return tok_.binary(); }
    bool threaded() const noexcept { return worker_.joinable(); }
    // The next tag; false at the end of the data. Throws what the tokenizer threw at this tag.
    bool next(Token& t);
    // As Tokenizer::where for the last tag returned.
    std::uint64_t where() const noexcept;
    // The share of the input already split, from 0 to 1.
    double done() const noexcept;

private:
    struct Batch {
        std::vector<Token> tokens;
        double done = 0;
    };
    void split();
    // Waits for the splitter's next batch; false when it has ended.
    bool take_batch();

    Tokenizer tok_;
    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Batch> full_;
    std::vector<Batch> spare_;
    bool finished_ = false;
    bool stop_ = false;
    std::exception_ptr error_;
    std::uint64_t end_where_ = 0;

    // The reader's side.
    Batch current_;
    std::size_t at_ = 0;
    std::uint64_t taken_ = 0;
    bool ended_ = false;
};

}  // namespace dxf
