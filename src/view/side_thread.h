// One thread kept for work handed over from the caller's thread, one job at a time. It lives as
// long as its owner: what a thread keeps of its own (glyph caches, fonts) stays warm between jobs.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace korvel {

class SideThread {
public:
    SideThread();
    ~SideThread();
    SideThread(const SideThread&) = delete;
    SideThread& operator=(const SideThread&) = delete;

    // Runs `job` on the thread; the previous job must have been waited for.
    void start(std::function<void()> job);
    // Returns once the job started last has finished.
    void wait();

private:
    void run();

    std::mutex lock_;
    std::condition_variable changed_;
    std::function<void()> job_;
    bool busy_ = false, quit_ = false;
    std::thread thread_;
};

}  // namespace korvel
