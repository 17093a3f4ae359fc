#include "BackgroundJob.h"

#include <FL/Fl.H>

#ifdef __linux__
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace zepris {

namespace {

constexpr double kPollSeconds = 0.04;

// The job's thread runs at a lower priority (nice 10), and so do the worker
// threads the measures start from it, which inherit it: on a machine with
// few cores the toolkit's thread then still gets a core when it has
// something to draw.
void LowerThisThreadsPriority()
{
#ifdef __linux__
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
#endif
}

}  // namespace

BackgroundJob::~BackgroundJob()
{
    Stop();
}

void BackgroundJob::Start(int steps, Work work, Finished finished, Progress progress)
{
    Stop();
    ++generation_;
    control_ = std::make_unique<Control>();
    control_->steps = steps > 0 ? steps : 1;
    done_ = false;
    completed_ = false;
    running_ = true;
    finished_ = std::move(finished);
    progress_ = std::move(progress);
    Control* control = control_.get();
    thread_ = std::thread([this, control, work = std::move(work)] {
        LowerThisThreadsPriority();
        completed_ = work(*control);
        done_.store(true, std::memory_order_release);
    });
    Fl::add_timeout(kPollSeconds, PollCallback, this);
}

void BackgroundJob::Cancel()
{
    if (running_)
        control_->cancel = true;
}

void BackgroundJob::Stop()
{
    if (!running_)
        return;
    control_->cancel = true;
    if (thread_.joinable())
        thread_.join();
    Deliver();
}

void BackgroundJob::Poll()
{
    if (!running_)
        return;
    if (done_.load(std::memory_order_acquire) && !(holdDelivery && holdDelivery())) {
        thread_.join();
        Deliver();
        return;
    }
    if (progress_)
        progress_(double(control_->stepsDone) / control_->steps);
}

void BackgroundJob::Wait()
{
    while (running_) {
        Fl::wait(0.02);
        Poll();
    }
}

void BackgroundJob::PollCallback(void* self)
{
    BackgroundJob* job = static_cast<BackgroundJob*>(self);
    const unsigned polled = job->generation_;
    job->Poll();
    // A job started by the outcome's callback has its own timeout already.
    if (job->running_ && job->generation_ == polled)
        Fl::repeat_timeout(kPollSeconds, PollCallback, self);
}

void BackgroundJob::Deliver()
{
    Fl::remove_timeout(PollCallback, this);
    const bool cancelled = control_->cancel;
    const bool completed = completed_ && !cancelled;
    const double fraction = double(control_->stepsDone) / control_->steps;
    control_.reset();
    running_ = false;
    // The callbacks may start another job: take them out first.
    Finished finished = std::move(finished_);
    Progress progress = std::move(progress_);
    finished_ = nullptr;
    progress_ = nullptr;
    if (progress)
        progress(completed ? 1.0 : fraction);
    if (finished)
        finished(completed, cancelled);
}

}  // namespace zepris
