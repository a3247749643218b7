/*
 * Runs one worker thread from construction until destruction. start stores the job and sets busy_
 * under the lock; the worker takes the job, runs it unlocked, then clears busy_ and notifies,
 * which is what wait blocks on.
 */
#include "side_thread.h"
#include "logging.h"

#include <exception>

namespace korvel {

SideThread::SideThread() : thread_([this] { run(); }) {}

SideThread::~SideThread()
{
    {
        const std::lock_guard lock(lock_);
        quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void SideThread::start(std::function<void()> job)
{
    {
        const std::lock_guard lock(lock_);
        Q_ASSERT(!busy_);
        job_ = std::move(job);
        busy_ = true;
    }
    changed_.notify_all();
}

void SideThread::wait()
{
    std::unique_lock lock(lock_);
    changed_.wait(lock, [this] { return !busy_; });
}

void SideThread::run()
{
    std::unique_lock lock(lock_);
    for (;;) {
        // quit_ is checked first, so a job started but not yet taken is dropped at destruction.
        changed_.wait(lock, [this] { return quit_ || (busy_ && job_); });
        if (quit_) return;
        std::function<void()> job = std::move(job_);
        job_ = nullptr;
        lock.unlock();
        // Exceptions are logged here, so the thread keeps running and busy_ is still cleared.
        try {
            job();
        } catch (const std::exception& e) {
            qCWarning(view_log) << "Tâche de fond :" << e.what();
        } catch (...) {
            qCWarning(view_log) << "Tâche de fond : erreur inconnue";
        }
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

}  // namespace korvel
