/*
 * Supplies the reader's tags either straight from the tokenizer or, for large ASCII input, from a
 * worker thread that fills 4096-tag batches into a bounded queue under one mutex and condition
 * variable. The reader drains its current batch, hands the emptied storage back as a spare, and
 * waits for the next one. When the worker stops, it records its end position and any exception so
 * the reader can reproduce them after the last tag.
 */
#include "token_source.h"

#include <utility>

namespace dxf {

namespace {

// With AHEAD, at most 16 full batches wait in the queue, which is up to 65,536 tags ahead of the
// reader.
constexpr std::size_t BATCH = 4096;
// How many batches the splitter may run ahead of the reader.
constexpr std::size_t AHEAD = 16;

}  // namespace

TokenSource::TokenSource(std::string_view data) : tok_(data)
{
    // Binary input stays in line because chunk views point into the tokenizer's reused buffer,
    // which the next chunk overwrites.
    if (!tok_.binary() && data.size() >= THREADED_FROM) worker_ = std::thread([this] { split(); });
}

TokenSource::~TokenSource()
{
    if (!worker_.joinable()) return;
    {
        const std::lock_guard lock(mutex_);
        // Set under the lock so a worker between its predicate check and its sleep cannot miss it.
        stop_ = true;
    }
    ready_.notify_all();
    worker_.join();
}

void TokenSource::split()
{
    for (;;) {
        Batch batch;
        {
            std::unique_lock lock(mutex_);
            // Blocks while 16 batches are queued; take_batch notifies after taking one.
            ready_.wait(lock, [this] { return stop_ || full_.size() < AHEAD; });
            if (stop_) return;
            if (!spare_.empty()) {
                batch = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        batch.tokens.clear();
        batch.tokens.reserve(BATCH);
        bool more = true;
        std::exception_ptr error;
        try {
            Token t;
            while (batch.tokens.size() < BATCH && (more = tok_.next(t))) batch.tokens.push_back(t);
        } catch (...) {
            error = std::current_exception();
            more = false;
        }
        // Progress is sampled once per batch, so done() on the reader's side advances in batch
        // steps.
        batch.done = tok_.done();
        {
            const std::lock_guard lock(mutex_);
            if (!batch.tokens.empty()) full_.push_back(std::move(batch));
            if (!more) {
                finished_ = true;
                error_ = error;
                end_where_ = tok_.where();
            }
        }
        ready_.notify_all();
        if (!more) return;
    }
}

bool TokenSource::take_batch()
{
    std::unique_lock lock(mutex_);
    // Returning the drained vector keeps its capacity for the worker's next batch.
    if (!current_.tokens.empty()) spare_.push_back(std::move(current_));
    ready_.notify_all();
    ready_.wait(lock, [this] { return !full_.empty() || finished_; });
    if (full_.empty()) return false;
    current_ = std::move(full_.front());
    full_.pop_front();
    at_ = 0;
    return true;
}

bool TokenSource::next(Token& t)
{
    if (!worker_.joinable()) return tok_.next(t);
    if (ended_) return false;
    while (at_ >= current_.tokens.size()) {
        if (take_batch()) continue;
        ended_ = true;
        // The splitter is done: its error, if any, belongs right after the last tag it gave.
        if (error_) std::rethrow_exception(error_);
        return false;
    }
    t = current_.tokens[at_++];
    ++taken_;
    return true;
}

std::uint64_t TokenSource::where() const noexcept
{
    if (!worker_.joinable()) return tok_.where();
    if (ended_) return end_where_;
    return taken_ == 0 ? 0 : 2 * taken_ - 1;
}

double TokenSource::done() const noexcept { return worker_.joinable() ? current_.done : tok_.done(); }

}  // namespace dxf
