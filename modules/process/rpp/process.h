// A started child with its three pipes as streams. Shared by every script value
// (and stream) that refers to it; the last one closes our ends of the pipes,
// and a child still running goes on running (and is reaped when it ends).
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rpp/child.h"
#include "rpp/fd_streams.h"
#include "rpp/pipe_hub.h"
#include "rpp/startup.h"

namespace rpp {

class process {
public:
    struct member_holder {
        explicit member_holder(const rpp_impl::process_info& started);
        ~member_holder();
        member_holder(const member_holder&) = delete;
        member_holder& operator=(const member_holder&) = delete;

        rpp_impl::process_info info;
        rpp_impl::pipe_hub hub;
        rpp_impl::hub_input stdin_sink;
        rpp_impl::hub_output stdout_source;
        rpp_impl::hub_output stderr_source;
        fdostream stdin_stream;
        fdistream stdout_stream;
        fdistream stderr_stream;
        // -1 until a wait has read the code.
        std::int32_t exit_code = -1;
    };

    explicit process(const rpp_impl::process_info& started);

    // command, then every argument; working folder ".", our environment, no merge.
    static std::shared_ptr<process> exec(const std::string& command, const std::vector<std::string>& arguments);
    static std::shared_ptr<process> start(const process_builder& builder);

    std::ostream& in() noexcept { return members->stdin_stream; }
    std::istream& out() noexcept { return members->stdout_stream; }
    std::istream& err() noexcept { return members->stderr_stream; }

    // Closes the child's standard input, waits for its end, returns its exit
    // code (128 + the signal for a child ended by one). Later calls return the
    // same code at once. None when a stop was requested first (rpp/stop.h).
    std::optional<std::int32_t> wait();
    bool has_exited();
    void kill(bool force);

    pid_t id() const noexcept { return members->info.pid; }

private:
    std::unique_ptr<member_holder> members;
};

}  // namespace rpp
